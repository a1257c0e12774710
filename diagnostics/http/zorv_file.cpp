#include "diagnostics/http/zorv_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace zorv::aldrith::diagnostics {
namespace {

bool IsNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
}

// Closes the descriptor on every path out.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// The directory, opened without following a link at its last step and only when it belongs to
// this process's user or to root: anyone else could have planted it (or a link in its place) to
// have other files read.
int OpenTrustedDirectory(const std::string& directory) {
    std::string path = directory;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISDIR(info.st_mode) || (info.st_uid != ::geteuid() && info.st_uid != 0)) {
        ::close(fd);
        return -1;
    }
    return fd;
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
    const Descriptor folder(OpenTrustedDirectory(directory));
    if (folder.get() < 0) return std::nullopt;
    // No link is followed and a pipe does not block the open; the checks below and the read use
    // this one descriptor, so the file cannot be swapped in between.
    const Descriptor fd(::openat(folder.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) return std::nullopt;
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0 ||
        static_cast<std::size_t>(info.st_size) > kZorvFileMaxBytes) {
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

}  // namespace zorv::aldrith::diagnostics
