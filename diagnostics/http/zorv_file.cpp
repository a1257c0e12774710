#include "diagnostics/http/zorv_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "diagnostics/backend/files/trusted_directory.h"
#include "diagnostics/http/multipart.h"

namespace zorv::aldrith::diagnostics {
namespace {

constexpr const char* kLogTag = "files";

bool IsNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
}

}  // namespace

bool IsZorvFileName(const std::string& name) {
    if (name.empty() || name.size() > kZorvFileNameMaxLength || name.front() == '.') return false;
    for (const char c : name) {
        if (!IsNameCharacter(c)) return false;
    }
    return true;
}

std::optional<std::string> ReadZorvFile(const std::string& name, const std::string& directory) {
    if (!IsZorvFileName(name)) return std::nullopt;
    const TrustedDirectory folder = OpenTrustedDirectory(directory);
    if (folder.trust != DirectoryTrust::kTrusted) {
        if (folder.trust != DirectoryTrust::kMissing) WarnOnce(kLogTag, directory, folder.trust, "no file read");
        return std::nullopt;
    }
    // No link is followed and a pipe does not block the open; the checks below and the read use
    // this one descriptor, so the file cannot be swapped in between.
    struct stat info {};
    DirectoryTrust distrust = DirectoryTrust::kTrusted;
    const platform::UniqueFd fd = OpenTrustedFile(folder, name, info, distrust);
    if (distrust != DirectoryTrust::kTrusted) WarnOnce(kLogTag, directory + name, distrust, "not read");
    if (!fd.valid() || info.st_size < 0 || static_cast<std::size_t>(info.st_size) > kZorvFileMaxBytes) {
        return std::nullopt;
    }
    std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t got = 0;
    // A file that grew since the check is read only up to the size checked, plus one byte to see it.
    char probe = 0;
    while (true) {
        char* into = got < bytes.size() ? bytes.data() + got : &probe;
        const std::size_t room = got < bytes.size() ? bytes.size() - got : 1;
        const ssize_t n = ::read(fd.get(), into, room);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        if (got >= bytes.size()) return std::nullopt;  // longer than its checked size
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return bytes;
}

std::optional<std::string_view> UploadedZorvFile(std::string_view body, std::string_view delimiter) {
    const std::optional<std::string_view> part = FindFilePart(body, delimiter);
    if (!part || part->size() > kZorvFileMaxBytes) return std::nullopt;
    return part;
}

}  // namespace zorv::aldrith::diagnostics
