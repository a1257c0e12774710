#include "diagnostics/backend/files/trusted_directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace zorv::aldrith::diagnostics {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
        Reset();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

void UniqueFd::Reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

TrustedDirectory OpenTrustedDirectory(const std::string& path) {
    std::string name = path;
    while (name.size() > 1 && name.back() == '/') name.pop_back();
    TrustedDirectory result;
    // O_NOFOLLOW refuses a link at the last step; O_DIRECTORY anything that is not a directory.
    UniqueFd fd(::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid()) {
        result.trust = errno == ENOENT ? DirectoryTrust::kMissing : DirectoryTrust::kNotADirectory;
        return result;
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        result.trust = DirectoryTrust::kNotADirectory;
        return result;
    }
    if (info.st_uid != ::geteuid() && info.st_uid != 0) {
        result.trust = DirectoryTrust::kForeignOwner;
        return result;
    }
    result.fd = std::move(fd);
    result.trust = DirectoryTrust::kTrusted;
    return result;
}

const char* DescribeDistrust(DirectoryTrust trust) {
    switch (trust) {
        case DirectoryTrust::kTrusted: return "trusted";
        case DirectoryTrust::kMissing: return "missing";
        case DirectoryTrust::kNotADirectory: return "a link or not a directory";
        case DirectoryTrust::kForeignOwner: return "owned by another user";
    }
    return "unknown";
}

}  // namespace zorv::aldrith::diagnostics
