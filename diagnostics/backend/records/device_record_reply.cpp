/*
 * Turns one transport reply into changes to a DeviceRecord: reply flags, and for some replies a
 * name, version bytes or the config image. ApplyReply picks the handler by the op byte, trying the
 * flag-only table before its switch, and reports the outcome. The handlers in this code add reply
 * flags and clear none, so whoever waits for a fresh reply must clear its flag beforehand. Config
 * data arrives by two routes, its own reply and a config command, and both end in StoreConfigData.
 */
#include "diagnostics/backend/records/device_record_reply.h"

#include <algorithm>
#include <cstring>

#include "diagnostics/backend/diag_log.h"
#include "diagnostics/backend/records/device_info.h"
#include "diagnostics/backend/reply_flags.h"
#include "protocol/diag_messages.h"
#include "protocol/diag_transport.h"

namespace zorv::aldrith::diagnostics {
namespace {

namespace wire = protocol::diag;

// One row of the table ApplyReply searches first. The first row with the code wins and ends the
// call, so a code listed here never reaches the switch. Several codes may share a flag, as both
// upload replies and the flash write do; the flag alone then cannot tell which one came.
struct ReplyFlag {
    uint8_t code;
    uint32_t flag;
};

// Replies whose only effect is one flag.
constexpr ReplyFlag kFlagOnlyReplies[] = {
    {wire::kReplyConfigWritten, kFlagConfigWritten},
    {wire::kReplyNameSet, kFlagNameSet},
    {wire::kReply0A, kFlag0A},
    {wire::kReply0F, kFlag0F},
    {wire::kReplyUpload, kFlagFlashWrite},
    {wire::kReplyUploadEnd, kFlagFlashWrite},
    {wire::kReplyFlashWrite, kFlagFlashWrite},
    {wire::kReplyErase, kFlagErase},
    {wire::kReplyLeaveBootloader, kFlagLeaveBootloader},
    {wire::kReplyEnterBootloader, kFlagEnterBootloader},
    {wire::kReplySetId, kFlagSetId},
    {wire::kReplyDiscovery, kFlagDiscovered},
};

// Query reply byte 2: bit -> flag.
struct QueryBit {
    uint8_t bit;
    uint32_t flag;
};
constexpr QueryBit kQueryBits[] = {
    {0x08, kFlagQueryBit3},
    {0x10, kFlagQueryBit4},
    {0x20, kFlagBlinkMode},
    {0x40, kFlagSimulated},
};

constexpr uint8_t kQuerySupportsConfigs = 0x01;
constexpr uint8_t kQueryConfigWritable = 0x02;
constexpr uint8_t kQueryUsesSchema = 0x80;

// Firmware major 10 predates config writes although it is numerically new.
bool FirmwareWritesConfigs(const DeviceRecord& record) {
    // Format 4 passes whatever the major. Otherwise major 3 fails, 4 and 11 pass, and 10 fails.
    // Both values come from the record, so the firmware version must be stored before the query
    // reply is applied.
    return record.entry.versionFormat == 4 || (record.firmwareMajor >= 4 && record.firmwareMajor != 10);
}

// Needs two bytes for the running state; the feature byte is optional. For example, features 0x83
// set SupportsConfigs and UsesConfigSchema to 1, and add the writable flag only if
// FirmwareWritesConfigs agrees.
ReplyOutcome ApplyQueryReply(DeviceRecord& record, const uint8_t* bytes, std::size_t length) {
    if (length < 2) return ReplyOutcome::kIgnored;
    DeviceEntry& entry = record.entry;
    entry.replyFlags |= kFlagQuery;
    if (bytes[wire::kQueryRunningAt] != 0) entry.replyFlags |= kFlagAppRunning;
    // No feature byte to read: the two entry fields drop to 0, while feature flags from an earlier
    // reply stay set.
    if (length == 2) {
        entry.SupportsConfigs = 0;
        entry.UsesConfigSchema = 0;
        return ReplyOutcome::kApplied;
    }
    const uint8_t b = bytes[wire::kQueryFeaturesAt];
    entry.SupportsConfigs = (b & kQuerySupportsConfigs) != 0 ? 1 : 0;
    if (entry.SupportsConfigs) entry.replyFlags |= kFlagSupportsConfigs;
    if ((b & kQueryConfigWritable) != 0 && FirmwareWritesConfigs(record)) entry.replyFlags |= kFlagConfigWritable;
    // Bits are independent, so 0x50 adds both kFlagQueryBit4 and kFlagSimulated.
    for (const QueryBit& q : kQueryBits) {
        if ((b & q.bit) != 0) entry.replyFlags |= q.flag;
    }
    entry.UsesConfigSchema = (b & kQueryUsesSchema) != 0 ? 1 : 0;
    return ReplyOutcome::kApplied;
}

ReplyOutcome ApplyAppStatus(DeviceRecord& record, const uint8_t* bytes, std::size_t length) {
    if (length < 2) return ReplyOutcome::kIgnored;
    record.entry.replyFlags |= kFlagAppStatus;
    if (bytes[wire::kAppPresentAt] != 0) record.entry.replyFlags |= kFlagAppPresent;
    // A shorter status still counts as applied, but leaves the stored version bytes alone and does
    // not add kFlagMinAppVersion, which is what marks them as received.
    if (length >= wire::kAppStatusLength) {
        record.minAppVersion[0] = bytes[wire::kMinAppVersionAt];
        record.minAppVersion[1] = bytes[wire::kMinAppVersionAt + 1];
        record.entry.replyFlags |= kFlagMinAppVersion;
    }
    return ReplyOutcome::kApplied;
}

ReplyOutcome ApplyConfigCommand(DeviceRecord& record, const uint8_t* bytes, std::size_t length) {
    if (length < 2) return ReplyOutcome::kIgnored;
    switch (bytes[wire::kArgAt]) {
        case 0:
        case 1:
            record.entry.replyFlags |= kFlagConfigCommand;
            return ReplyOutcome::kApplied;
        // The config bytes start right after the sub-code. StoreConfigData decides on the flag, so
        // kApplied here does not mean that the image is complete.
        case 2:
            StoreConfigData(record, bytes + wire::kArgAt + 1, length - wire::kArgAt - 1);
            return ReplyOutcome::kApplied;
        case 3:
            record.entry.replyFlags |= kFlagConfigWritten;
            return ReplyOutcome::kApplied;
        default:
            return ReplyOutcome::kIgnored;
    }
}

}  // namespace

void StoreConfigData(DeviceRecord& record, const uint8_t* data, std::size_t length) {
    config2::DeviceConfigImage& image = record.configImage;
    const std::size_t room = std::min<std::size_t>(image.capacity, image.data.size());
    // With room for 100 bytes and 120 arriving, the first 100 are kept and length becomes 100, but
    // the image is marked incomplete.
    if (length > room) {
        std::memcpy(image.data.data(), data, room);
        image.length = static_cast<uint32_t>(room);
        record.configImageComplete = false;
        return;
    }
    // An empty read is valid: length becomes 0 and the image still counts as complete. Bytes
    // beyond the new length are not cleared, so readers must go by image.length.
    if (length > 0) std::memcpy(image.data.data(), data, length);
    image.length = static_cast<uint32_t>(length);
    record.entry.replyFlags |= kFlagConfigData;
    record.configImageComplete = true;
}

void StoreDeviceName(DeviceRecord& record, const uint8_t* bytes, std::size_t length) {
    constexpr std::size_t kTextStart = wire::kNameTextAt;
    const std::size_t stated = wire::NameReplyLength(bytes, length);
    const std::size_t carried = length > kTextStart ? length - kTextStart : 0;
    // The smallest bound wins: a stated 200 with 150 carried is cut to 129, which leaves the last
    // byte for the NUL.
    const std::size_t n = std::min({stated, carried, sizeof record.nameText - 1});
    // Clearing the whole field first ends the text and removes the tail of a longer old name. An
    // empty reply thus erases the name yet still sets kFlagName.
    std::memset(record.nameText, 0, sizeof record.nameText);
    if (n > 0) std::memcpy(record.nameText, bytes + kTextStart, n);
    record.entry.replyFlags |= kFlagName;
}

ReplyOutcome ApplyReply(DeviceRecord& record, const uint8_t* bytes, std::size_t length,
                        const ReplyContext& context) {
    if (bytes == nullptr || length == 0) return ReplyOutcome::kIgnored;
    const uint8_t code = bytes[wire::kOpAt];
    for (const ReplyFlag& row : kFlagOnlyReplies) {
        if (row.code == code) {
            record.entry.replyFlags |= row.flag;
            return ReplyOutcome::kApplied;
        }
    }
    switch (code) {
        case wire::kReplyDeviceInfo:
            DecodeDeviceInfo(record, bytes, length, context.deviceType, context.inventoryKnowsKey);
            return ReplyOutcome::kApplied;
        case wire::kReplyQuery:
            return ApplyQueryReply(record, bytes, length);
        case wire::kReplyAppStatus:
            return ApplyAppStatus(record, bytes, length);
        case wire::kReplyConfigData:
            StoreConfigData(record, bytes + wire::kConfigImageAt, length - wire::kConfigImageAt);
            return ReplyOutcome::kApplied;
        case wire::kReplyConfigCommand:
            return ApplyConfigCommand(record, bytes, length);
        case wire::kReplyName:
            StoreDeviceName(record, bytes, length);
            return ReplyOutcome::kApplied;
        default:
            return ReplyOutcome::kUnexpected;
    }
}

std::optional<uint32_t> DiscoverySender(const uint8_t* bytes, std::size_t length) {
    return wire::DiscoverySenderId(bytes, length);
}

void LogUnexpectedMessage(const std::string& busName, uint32_t arbitrationId, const uint8_t* bytes,
                          std::size_t length) {
    // Zero-filled so that a short message still supplies all eight values. The logged length is
    // the message's own: a 20-byte message shows 20 but only its first eight bytes.
    uint8_t b[8]{};
    if (bytes != nullptr) std::memcpy(b, bytes, std::min<std::size_t>(length, sizeof b));
    DiagLog::Logf(kLogTransport, "diag", "Unexpected message: %s $%x %i %x %x %x %x %x %x %x %x", busName.c_str(),
                  arbitrationId, static_cast<int>(length), b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7]);
}

}  // namespace zorv::aldrith::diagnostics
