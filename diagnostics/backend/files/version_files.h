#pragma once

#include <cstdint>
#include <string>

#include "diagnostics/backend/device_entry.h"
#include "diagnostics/backend/records/device_record.h"

// One small INI file per listed device, so other tools on the controller can read firmware versions
// without talking to the server; plus the two model tests that go with them.
namespace zorv::aldrith::diagnostics {

inline constexpr const char* kVersionFileDirectory = "/tmp/frc_versions/";
// A file at a version-file name larger than this is not ours and is simply replaced.
inline constexpr std::size_t kVersionFileReadLimit = 4096;

// Device texts as they may appear in a file name and an INI line: "/", bytes below 0x20 and 0x7F
// become "_", so a model text can neither leave the directory nor add keys.
std::string SanitiseVersionText(const std::string& text);

// "<model>-<device number>-versions.ini", the model sanitised.
std::string VersionFileName(const DeviceEntry& entry);
// The file's whole text, every line ended by "\n".
std::string VersionFileText(const DeviceEntry& entry);

// Writes the files of the first `count` entries into `directory`, each only when its text changed;
// `filesWritten` counts the files put in place. The directory must already exist, be a directory
// (not a link to one) and belong to this process's user or to root; it is opened once per pass and
// every file is created, renamed and removed relative to that descriptor, so swapping the folder
// for a link mid-pass redirects nothing. A folder refused for its kind or owner is logged once per
// process; other failures are silent and leave the previous file as it was.
void WriteVersionFiles(uint32_t& filesWritten, const DeviceEntry* entries, int count,
                       const std::string& directory = kVersionFileDirectory);

// True for an ".ini" name that carries one of the version-file model texts.
bool IsVersionFileName(const std::string& name);

// True for a "Morvo ZD" (exactly) whose firmware major.minor is below 20.3.
bool IsFirmwareTooOld(const std::string& model, uint8_t firmwareMajor, uint8_t firmwareMinor);
bool IsFirmwareTooOld(const DeviceRecord& record);

}  // namespace zorv::aldrith::diagnostics
