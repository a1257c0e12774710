#pragma once

// The small messages of the diagnostic side, besides the device-information reply: what each one
// carries and where, for the diagnostics backend and the simulated devices alike. Multi-byte numbers
// are big-endian.
//   name reply         {kReplyName, length u16, text}
//   set-name request   {kOpSetName, 0, length, text}
//   app-status reply   {kReplyAppStatus, application present, minimum application version u16}
//   flash write        {kOpFlashWrite, address u32, data}
//   upload piece       {kOpUpload, offset u16, 0, length, data}; upload end {kOpUploadEnd, address u32}
//   discovery reply    {kReplyDiscovery, four bytes whose low six bits build the sender's ID, 255: none}
//   slot offer/confirm 8 bytes, the offer counter u16 in bytes 6-7
//   inventory report   8 bytes, the device ID in the low six bits of byte 7

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "protocol/diag_transport.h"
#include "protocol/frame_codec.h"

namespace zorv::aldrith::protocol::diag {

// Every request starts with its op code, every reply with its reply code; a config command's
// argument, a query reply's application-running byte and a set-ID confirmation's mark follow it.
inline constexpr size_t kOpAt = 0;
inline constexpr size_t kArgAt = 1;

// ---- Query reply: {kReplyQuery, application running, feature bits} ----
inline constexpr size_t kQueryRunningAt = 1;
inline constexpr size_t kQueryFeaturesAt = 2;

// ---- Set ID: {kOpSetId, x, number, kSetIdAsk} asks for a number, {kOpSetId, kSetIdConfirm} takes it ----
inline constexpr size_t kSetIdRequestLength = 4;
inline constexpr size_t kSetIdNumberAt = 2;
inline constexpr size_t kSetIdAskAt = 3;
inline constexpr uint8_t kSetIdAsk = 0xFF;

// ---- Config images: {kOpConfigWrite, image} and {kReplyConfigData, image} ----
inline constexpr size_t kConfigImageAt = 1;

// ---- Names ----
inline constexpr size_t kNameTextAt = 3;
inline constexpr size_t kSetNameLengthAt = 2;

inline std::vector<uint8_t> EncodeNameReply(std::string_view name) {
    std::vector<uint8_t> reply(kNameTextAt, 0);
    reply[0] = kReplyName;
    codec::Write(reply.data(), 1, 2, static_cast<uint32_t>(name.size()));
    reply.insert(reply.end(), name.begin(), name.end());
    return reply;
}

// The length a name reply states; 0 for a reply too short to state one.
constexpr size_t NameReplyLength(const uint8_t* reply, size_t length) {
    return length >= kNameTextAt ? codec::ReadU(reply, 1, 2) : 0;
}

// ---- Application status ----
inline constexpr size_t kAppPresentAt = 1;
inline constexpr size_t kMinAppVersionAt = 2;
inline constexpr size_t kAppStatusLength = 4;

inline std::vector<uint8_t> EncodeAppStatus(bool present, uint16_t minAppVersion) {
    std::vector<uint8_t> reply(kAppStatusLength, 0);
    reply[0] = kReplyAppStatus;
    reply[kAppPresentAt] = present ? 1 : 0;
    codec::Write(reply.data(), kMinAppVersionAt, 2, minAppVersion);
    return reply;
}

// The minimum application version as kept from a reply: its two bytes, most significant first.
constexpr uint16_t MinAppVersion(const uint8_t bytes[2]) { return static_cast<uint16_t>(codec::ReadU(bytes, 0, 2)); }

// ---- Flashing ----
inline constexpr size_t kFlashWriteHeader = 5;  // op and address
inline constexpr size_t kUploadPieceHeader = 5;  // op, offset, 0, length

constexpr void WriteFlashHeader(uint8_t* out, uint8_t op, uint32_t address) {
    out[0] = op;
    codec::Write(out, 1, 4, address);
}

constexpr uint32_t FlashAddress(const uint8_t* request) { return codec::ReadU(request, 1, 4); }

constexpr void WriteUploadPieceHeader(uint8_t* out, uint32_t offset, uint32_t pieceLength) {
    out[0] = kOpUpload;
    codec::Write(out, 1, 2, offset);
    out[3] = 0x00;
    codec::Write(out, 4, 1, pieceLength);
}

// ---- Discovery, slots and inventory ----
inline constexpr size_t kDiscoveryReplyLength = 6;
inline constexpr uint8_t kDiscoveryNoSender = 255;
// A discovery reply names its sender on the real-number channel of manufacturer 4.
inline constexpr uint32_t kDiscoverySenderBase = arbid::kManufacturerBits | kRealClassPart;

// The ID a discovery reply names, or nullopt when it names none.
constexpr std::optional<uint32_t> DiscoverySenderId(const uint8_t* reply, size_t length) {
    if (reply == nullptr || length < kDiscoveryReplyLength || reply[0] != kReplyDiscovery ||
        reply[5] == kDiscoveryNoSender) {
        return std::nullopt;
    }
    uint32_t id = 0;
    for (int i = 1; i <= 4; ++i) id = (id << 8) | codec::Bits(reply[i], 0, 6);
    return id | kDiscoverySenderBase;
}

inline constexpr int kSlotCounterAt = 6;

constexpr void WriteSlotCounter(uint8_t frame[8], uint16_t counter) { codec::Write(frame, kSlotCounterAt, 2, counter); }
constexpr uint16_t SlotCounter(const uint8_t frame[8]) {
    return static_cast<uint16_t>(codec::ReadU(frame, kSlotCounterAt, 2));
}

inline constexpr int kReportIdAt = 7;

constexpr void WriteReportId(uint8_t frame[8], uint8_t deviceId) { frame[kReportIdAt] = deviceId; }
constexpr uint8_t ReportId(const uint8_t frame[8]) { return static_cast<uint8_t>(codec::Bits(frame[kReportIdAt], 0, 6)); }

}  // namespace zorv::aldrith::protocol::diag
