#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "diagnostics/backend/records/device_record.h"

// What one complete transport reply does to the record of the device that sent it. Finding that
// record (keys, the alternate channel through the bus's inventory, creating records on discovery)
// is the device list's; this is the part that needs only the record and the bytes.
namespace zorv::aldrith::diagnostics {

// What the routing knows about the reply beyond its bytes.
struct ReplyContext {
    uint8_t deviceType = 0;          // bits 24-28 of the reply's arbitration ID (used by 0xF0)
    bool inventoryKnowsKey = true;   // the bus's inventory knows the record's key (used by 0xF0)
};

enum class ReplyOutcome {
    kApplied,     // the record took the reply
    kIgnored,     // a known reply too short to carry what it must, or an empty message
    kUnexpected,  // an unknown reply code: the caller logs it with LogUnexpectedMessage
};

ReplyOutcome ApplyReply(DeviceRecord& record, const uint8_t* bytes, std::size_t length,
                        const ReplyContext& context = {});

// Stores config data into the record's image: bounded by the image's capacity (and its storage);
// data that do not fit fill the image and set no flag, so the waiting command times out.
void StoreConfigData(DeviceRecord& record, const uint8_t* data, std::size_t length);

// The device's own name (reply 0x08): L from bytes 1-2, bounded by the bytes the message carries
// and by the name field, so a reply that overstates L never reads or writes past either.
void StoreDeviceName(DeviceRecord& record, const uint8_t* bytes, std::size_t length);

// The sender a discovery reply on the alternate channel names (bytes 1-4 on the real-number channel,
// protocol::diag::DiscoverySenderId), or none when the message is not such a reply.
std::optional<uint32_t> DiscoverySender(const uint8_t* bytes, std::size_t length);

// "Unexpected message: ..." on the transport category, tag "diag"; bytes past the message read 0.
void LogUnexpectedMessage(const std::string& busName, uint32_t arbitrationId, const uint8_t* bytes,
                          std::size_t length);

}  // namespace zorv::aldrith::diagnostics
