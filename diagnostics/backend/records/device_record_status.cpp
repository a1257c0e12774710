/*
 * Derives the status, name and stale marks of a record from what its replies left there, changing
 * only the record. ApplyQueryStatus replaces the status text, so PrefixDuplicateIdStatus has to
 * run after it, once per refresh, or the prefix is lost or repeated.
 */
#include "diagnostics/backend/records/device_record_status.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "diagnostics/backend/files/version_files.h"
#include "diagnostics/backend/reply_flags.h"

namespace zorv::aldrith::diagnostics {
namespace {

std::string Lower(std::string text) {
    // The unsigned char parameter matters: tolower is undefined for negative char values.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

// Also true before any query reply has come, so ask only after an answered query.
bool QueryShowsBootloader(const DeviceRecord& record) { return !HasFlags(record, kFlagAppRunning); }

std::string StatusText(const DeviceRecord& record) {
    if (QueryShowsBootloader(record)) {
        std::string text = kStatusBootloader;
        if (HasFlags(record, kFlagAppStatus | kFlagAppPresent)) text += kStatusBootloaderWithApp;
        return text;
    }
    // Tested before the firmware age, so a simulated device with old firmware still reads as
    // simulated.
    if (HasFlags(record, kFlagSimulated)) {
        std::string text = kStatusSimulated;
        if (Lower(EntryText(record.entry.model)).find("tirrel") != std::string::npos) text += kStatusSimulatedTirrel;
        return text;
    }
    return IsFirmwareTooOld(record) ? kStatusTooOld : kStatusRunning;
}

void ApplyQueryStatus(DeviceRecord& record, bool queryAnswered) {
    if (!queryAnswered) {
        SetEntryText(record.entry.softwareStatus, "");
        return;
    }
    record.entry.linkFlags |= kLinkStatusKnown;
    SetEntryText(record.entry.softwareStatus, StatusText(record));
}

void PrefixDuplicateIdStatus(DeviceRecord& record, int claims) {
    if (claims >= 0 && claims <= 1) return;
    char prefix[64];
    std::snprintf(prefix, sizeof prefix, "There are %i devices with this Device ID. ", claims);
    SetEntryText(record.entry.softwareStatus, prefix + EntryText(record.entry.softwareStatus));
}

void TakeDeviceNameIfAny(DeviceRecord& record) {
    const std::string deviceName = EntryText(record.nameText);
    // Either flag is enough, which is why HasFlags, needing both, is not used.
    const bool named = (record.entry.replyFlags & (kFlagSupportsConfigs | kFlagName)) != 0;
    if (named && !deviceName.empty()) {
        SetEntryText(record.entry.name, deviceName);
        record.entry.replyFlags |= kFlagNameFromDevice;
    } else {
        record.entry.replyFlags &= ~kFlagNameFromDevice;
    }
}

// The word "stale" in this text is what IsStale searches for, and IsListed then hides the record;
// keep the wordings in step. Firmware 4.2 becomes "4.2 (Device is not responding, this is stale)".
bool MarkStale(DeviceRecord& record) {
    if (EntryText(record.entry.model).empty()) return false;
    char text[DeviceEntry::kTextSize];
    std::snprintf(text, sizeof text, "%i.%i (Device is not responding, this is stale)", record.firmwareMajor,
                  record.firmwareMinor);
    SetEntryText(record.entry.firmwareVersion, text);
    return true;
}

bool IsStale(const DeviceRecord& record) {
    const std::string firmware = EntryText(record.entry.firmwareVersion);
    return firmware.find("stopped responding") != std::string::npos || firmware.find("stale") != std::string::npos;
}

}  // namespace zorv::aldrith::diagnostics
