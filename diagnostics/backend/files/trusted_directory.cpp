/*
 * Opens folders and the files in them by descriptor and grades them by owner and mode bits.
 * OpenTrustedDirectory hands back the descriptor with a shared flag, which OpenTrustedFile and
 * MayReplace read to decide whether a file's own owner has to be checked too. A refusal comes back
 * as a DirectoryTrust value, which WarnOnce turns into a log line.
 */
#include "diagnostics/backend/files/trusted_directory.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <set>
#include <tuple>

#include "diagnostics/backend/diag_log.h"

namespace zorv::aldrith::diagnostics {
namespace {

bool OwnedByUserOrRoot(const struct stat& info) { return info.st_uid == ::geteuid() || info.st_uid == 0; }
// Group write counts as well as world write: 0775 is writable by others, 0755 is not.
bool WritableByOthers(const struct stat& info) { return (info.st_mode & (S_IWGRP | S_IWOTH)) != 0; }

}  // namespace

TrustedDirectory OpenTrustedDirectory(const std::string& path) {
    // With a trailing slash the kernel would follow a link at the last step in spite of
    // O_NOFOLLOW. A lone "/" is kept.
    std::string name = path;
    while (name.size() > 1 && name.back() == '/') name.pop_back();
    TrustedDirectory result;
    // O_NOFOLLOW refuses a link at the last step; O_DIRECTORY anything that is not a directory.
    platform::UniqueFd fd(::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid()) {
        // Failures other than ENOENT, a denied permission included, are reported as
        // kNotADirectory.
        result.trust = errno == ENOENT ? DirectoryTrust::kMissing : DirectoryTrust::kNotADirectory;
        return result;
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        result.trust = DirectoryTrust::kNotADirectory;
        return result;
    }
    if (!OwnedByUserOrRoot(info)) {
        result.trust = DirectoryTrust::kForeignOwner;
        return result;
    }
    const bool writableByOthers = WritableByOthers(info);
    // Mode 1777 passes here and ends as shared, 0777 is refused, and 0755 passes unshared.
    if (writableByOthers && (info.st_mode & S_ISVTX) == 0) {
        result.trust = DirectoryTrust::kWritableByOthers;
        return result;
    }
    result.fd = std::move(fd);
    result.trust = DirectoryTrust::kTrusted;
    result.shared = writableByOthers;
    return result;
}

platform::UniqueFd OpenTrustedFile(const TrustedDirectory& folder, const std::string& name, struct stat& info,
                                   DirectoryTrust& distrust) {
    distrust = DirectoryTrust::kTrusted;
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; the S_ISREG test below then
    // refuses it.
    platform::UniqueFd fd(::openat(folder.fd.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) return fd;
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return platform::UniqueFd();
    if (!folder.shared) return fd;
    // Anyone may have put a file in a shared folder, or may rewrite one that all may write.
    if (!OwnedByUserOrRoot(info)) distrust = DirectoryTrust::kForeignOwner;
    else if (WritableByOthers(info)) distrust = DirectoryTrust::kFileWritableByOthers;
    return distrust == DirectoryTrust::kTrusted ? std::move(fd) : platform::UniqueFd();
}

bool MayReplace(const TrustedDirectory& folder, const std::string& name) {
    if (!folder.shared) return true;  // only the user and root can have put anything there
    struct stat info {};
    // A link is judged by its own owner, not its target's. If the lookup fails for a reason other
    // than absence, the answer is no.
    if (::fstatat(folder.fd.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
    return OwnedByUserOrRoot(info);
}

const char* DescribeDistrust(DirectoryTrust trust) {
    switch (trust) {
        case DirectoryTrust::kTrusted: return "trusted";
        case DirectoryTrust::kMissing: return "missing";
        case DirectoryTrust::kNotADirectory: return "a link or not a directory";
        case DirectoryTrust::kForeignOwner: return "owned by another user";
        case DirectoryTrust::kWritableByOthers: return "writable by others and not sticky";
        case DirectoryTrust::kFileWritableByOthers: return "writable by others";
    }
    return "unknown";
}

void WarnOnce(const char* tag, const std::string& path, DirectoryTrust trust, const char* consequence) {
    static std::mutex* const mutex = new std::mutex;  // threads may outlive main
    static auto* const warned = new std::set<std::tuple<std::string, std::string, DirectoryTrust>>;
    // Files found foreign are named by requests: past this many the log says no more.
    constexpr std::size_t kMaxWarnings = 256;
    {
        std::lock_guard<std::mutex> lock(*mutex);
        // The reason is part of the key, so a path refused for a new reason is logged again.
        if (warned->size() >= kMaxWarnings || !warned->emplace(tag, path, trust).second) return;
    }
    // Logged after the lock is released, so a slow log does not hold up other threads.
    DiagLog::Logf(kLogGeneral, tag, "%.96s is %s: %s", path.c_str(), DescribeDistrust(trust), consequence);
}

}  // namespace zorv::aldrith::diagnostics
