#include "diagnostics/backend/files/version_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace zorv::aldrith::diagnostics {
namespace {

constexpr const char* kVersionFileModels[] = {"VXM", "KMB", "Morvo QRK", "Morvo ZD", "Jaguar", "Pellan TVK"};
constexpr const char* kTooOldModel = "Morvo ZD";
constexpr unsigned kFirstSupportedVersion = (20u << 8) | 3u;

// The directory without trailing slashes, so lstat looks at it and not at what a link names.
std::string WithoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

bool IsRealDirectory(const std::string& directory) {
    struct stat st {};
    return ::lstat(directory.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// True when `path` is a regular file (never followed through a link, never waited on) holding
// exactly `text`.
bool FileHolds(const std::string& path, const std::string& text) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    bool same = false;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::size_t>(st.st_size) == text.size() &&
        text.size() <= kVersionFileReadLimit) {
        std::vector<char> content(text.size() + 1);
        std::size_t got = 0;
        while (got < content.size()) {
            const ssize_t n = ::read(fd, content.data() + got, content.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        same = got == text.size() && text.compare(0, got, content.data(), got) == 0;
    }
    ::close(fd);
    return same;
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

// Writes a fresh file beside `path` and renames it over the name: whatever sat there (a file, a
// planted link or FIFO) is replaced, never followed or opened.
bool ReplaceFile(const std::string& directory, const std::string& path, const std::string& text) {
    std::string temp = directory + "/.versions-XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fchmod(fd, 0644) == 0 && WriteAll(fd, text);
    ok = (::close(fd) == 0) && ok;
    if (ok && ::rename(temp.c_str(), path.c_str()) == 0) return true;
    ::unlink(temp.c_str());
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
    const std::string dir = WithoutTrailingSlashes(directory);
    if (!IsRealDirectory(dir)) return;
    for (int i = 0; i < count; ++i) {
        const std::string path = dir + "/" + VersionFileName(entries[i]);
        const std::string text = VersionFileText(entries[i]);
        if (FileHolds(path, text)) continue;
        if (ReplaceFile(dir, path, text)) ++filesWritten;
    }
}

bool IsVersionFileName(const std::string& name) {
    if (name.find(".ini") == std::string::npos) return false;
    for (const char* model : kVersionFileModels) {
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
