#include "diagnostics/backend/files/version_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <string_view>
#include <vector>

#include "diagnostics/backend/files/trusted_directory.h"
#include "protocol/device_families.h"

namespace zorv::aldrith::diagnostics {
namespace {

constexpr std::string_view ModelOf(protocol::DeviceFamilyId family) { return protocol::FamilyRow(family).modelName; }

// The models whose version files these are, in the order they are tested: the families' model names,
// and one model of no family.
constexpr std::string_view kVersionFileModels[] = {
    ModelOf(protocol::DeviceFamilyId::kPneumatics), ModelOf(protocol::DeviceFamilyId::kPowerPanel),
    ModelOf(protocol::DeviceFamilyId::kMorvoQrk),   ModelOf(protocol::DeviceFamilyId::kMorvoZd),
    "Jaguar",                                       ModelOf(protocol::DeviceFamilyId::kPellanTvk)};
constexpr std::string_view kTooOldModel = ModelOf(protocol::DeviceFamilyId::kMorvoZd);
constexpr const char* kLogTag = "versions";
constexpr unsigned kFirstSupportedVersion = (20u << 8) | 3u;

// True when `name` in the folder is a regular file (never followed through a link, never waited
// on) holding exactly `text`.
bool FileHolds(const TrustedDirectory& folder, const std::string& name, const std::string& text) {
    struct stat st {};
    DirectoryTrust distrust = DirectoryTrust::kTrusted;  // a file not to be trusted is replaced, if it may be
    const platform::UniqueFd fd = OpenTrustedFile(folder, name, st, distrust);
    if (!fd.valid() || static_cast<std::size_t>(st.st_size) != text.size() || text.size() > kVersionFileReadLimit) {
        return false;
    }
    std::vector<char> content(text.size() + 1);
    std::size_t got = 0;
    while (got < content.size()) {
        const ssize_t n = ::read(fd.get(), content.data() + got, content.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    return got == text.size() && text.compare(0, got, content.data(), got) == 0;
}

bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// A fresh, exclusively created temporary file in the folder; its name goes to `name`.
platform::UniqueFd CreateTemporary(int folder, std::string& name) {
    thread_local std::mt19937_64 random{std::random_device{}()};
    for (int attempt = 0; attempt < 16; ++attempt) {
        char suffix[24];
        std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(random()));
        name = std::string(".versions-") + suffix;
        platform::UniqueFd fd(::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
        if (fd.valid() || errno != EEXIST) return fd;
    }
    return platform::UniqueFd();
}

// Writes a fresh file beside `name` and renames it over the name: whatever sat there (a file, a
// planted link or FIFO) is replaced, never followed or opened.
bool ReplaceFile(int folder, const std::string& name, const std::string& text) {
    std::string temp;
    platform::UniqueFd fd = CreateTemporary(folder, temp);
    if (!fd.valid()) return false;
    bool ok = ::fchmod(fd.get(), 0644) == 0 && WriteAll(fd.get(), text);
    ok = ::close(fd.Release()) == 0 && ok;  // a failed close can mean the data never reached the disk
    if (ok && ::renameat(folder, temp.c_str(), folder, name.c_str()) == 0) return true;
    ::unlinkat(folder, temp.c_str(), 0);
    return false;
}

}  // namespace

std::string SanitiseVersionText(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '/' || u < 0x20 || u == 0x7F) c = '_';
    }
    return out;
}

std::string VersionFileName(const DeviceEntry& entry) {
    return SanitiseVersionText(EntryText(entry.model)) + "-" +
           std::to_string(protocol::arbid::DeviceNumber(entry.keyId)) +
           "-versions.ini";
}

std::string VersionFileText(const DeviceEntry& entry) {
    char id[16];
    std::snprintf(id, sizeof id, "%x", entry.keyId);
    const auto line = [](const char* key, const std::string& value) {
        return std::string(key) + "=" + SanitiseVersionText(value) + "\n";
    };
    return "[Version]\n" + line("deviceID", id) + line("currentVersion", EntryText(entry.firmwareVersion)) +
           line("softwareStatus", EntryText(entry.softwareStatus)) + line("model", EntryText(entry.model)) +
           line("hardwareRev", EntryText(entry.hardwareRev)) + line("bootloaderRev", EntryText(entry.bootloaderRev)) +
           line("manufactureDate", EntryText(entry.manufactureDate));
}

void WriteVersionFiles(uint32_t& filesWritten, const DeviceEntry* entries, int count, const std::string& directory) {
    if (entries == nullptr || count < 1) return;
    const TrustedDirectory folder = OpenTrustedDirectory(directory);
    if (folder.trust != DirectoryTrust::kTrusted) {
        if (folder.trust != DirectoryTrust::kMissing) WarnOnce(kLogTag, directory, folder.trust, "no version files written");
        return;
    }
    for (int i = 0; i < count; ++i) {
        const std::string name = VersionFileName(entries[i]);
        const std::string text = VersionFileText(entries[i]);
        if (FileHolds(folder, name, text)) continue;
        // In a shared folder another user's file keeps its name: it is neither read nor replaced.
        if (!MayReplace(folder, name)) {
            WarnOnce(kLogTag, directory + name, DirectoryTrust::kForeignOwner, "not replaced");
            continue;
        }
        if (ReplaceFile(folder.fd.get(), name, text)) ++filesWritten;
    }
}

bool IsVersionFileName(const std::string& name) {
    if (name.find(".ini") == std::string::npos) return false;
    for (const std::string_view model : kVersionFileModels) {
        if (name.find(model) != std::string::npos) return true;
    }
    return false;
}

bool IsFirmwareTooOld(const std::string& model, uint8_t firmwareMajor, uint8_t firmwareMinor) {
    return model == kTooOldModel && ((static_cast<unsigned>(firmwareMajor) << 8) | firmwareMinor) < kFirstSupportedVersion;
}

bool IsFirmwareTooOld(const DeviceRecord& record) {
    return IsFirmwareTooOld(EntryText(record.entry.model), record.firmwareMajor, record.firmwareMinor);
}

}  // namespace zorv::aldrith::diagnostics
