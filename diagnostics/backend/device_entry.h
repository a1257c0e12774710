#pragma once

#include <cstdint>
#include <string>

namespace zorv::aldrith::diagnostics {

// The public part of a device record: what the backend copies out for the server and what
// "getdevices" serves. Texts are fixed, NUL-padded fields; read them with EntryText.
struct DeviceEntry {
    static constexpr std::size_t kTextSize = 64;

    uint32_t keyId;          // low 6 bits: the device number
    uint32_t recordNumber;
    uint32_t tpBaseId;
    char name[kTextSize];
    char model[kTextSize];
    char firmwareVersion[kTextSize];
    uint32_t versionFormat;  // 2 or 4 version parts
    char hardwareRev[kTextSize];
    char vendor[kTextSize];
    char bootloaderRev[kTextSize];
    char manufactureDate[kTextSize];
    char softwareStatus[kTextSize];
    char serialNumber[kTextSize];
    char busName[kTextSize];
    uint8_t SupportsConfigs;
    uint8_t UsesConfigSchema;
    uint32_t linkFlags;
    uint32_t replyFlags;
    uint32_t seenFlags;
};

static_assert(sizeof(DeviceEntry) == 672, "device entries are copied whole between the backend and the server");

// A text field up to its first NUL, never past the field.
template <std::size_t N>
std::string EntryText(const char (&field)[N]) {
    std::size_t n = 0;
    while (n < N && field[n] != '\0') ++n;
    return std::string(field, n);
}

// Stores text NUL-terminated, cut to the field.
template <std::size_t N>
void SetEntryText(char (&field)[N], const std::string& text) {
    std::size_t n = text.size() < N - 1 ? text.size() : N - 1;
    text.copy(field, n);
    for (std::size_t i = n; i < N; ++i) field[i] = '\0';
}

}  // namespace zorv::aldrith::diagnostics
