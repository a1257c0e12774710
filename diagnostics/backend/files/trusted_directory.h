#pragma once

#include <string>

// The folders the diagnostics server reads files from and writes files into are shared places such as
// /tmp: anyone could have made one first, or could swap it for a link while the server works in it.
// So a folder is opened once, as a descriptor, without following a link, and trusted only when it
// belongs to this process's user or to root; every file operation then goes through that
// descriptor, so the folder checked is the folder used.
namespace zorv::aldrith::diagnostics {

// Owns one open descriptor (or none) and closes it.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() { Reset(); }
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    void Reset();
    // Gives the descriptor up without closing it.
    int Release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_ = -1;
};

enum class DirectoryTrust {
    kTrusted,
    kMissing,        // nothing there (nothing to warn about: the folder is optional)
    kNotADirectory,  // a link, a file or anything else that is not a plain directory
    kForeignOwner,   // a directory owned by another user
};

struct TrustedDirectory {
    UniqueFd fd;  // valid only when trust is kTrusted
    DirectoryTrust trust = DirectoryTrust::kMissing;
};

// Opens path (trailing slashes ignored) as described above.
TrustedDirectory OpenTrustedDirectory(const std::string& path);

// A few words for a log line: why the folder was not used.
const char* DescribeDistrust(DirectoryTrust trust);

}  // namespace zorv::aldrith::diagnostics
