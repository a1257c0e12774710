#pragma once

// A plain blocking HTTP/1.1 client for tests: one socket to 127.0.0.1, replies framed by their
// Content-Length, every wait bounded by a receive timeout.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace testing_support {

struct Reply {
    bool ok = false;
    std::string header;  // through the blank line
    std::string body;
};

class TestClient {
public:
    // With connectNow false, the socket exists but connects only on Connect().
    explicit TestClient(uint16_t port, int timeoutMs = 10'000, bool connectNow = true) : port_(port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
        if (connectNow) Connect();
    }

    // Makes the connection come from another loopback address (any of 127.0.0.0/8); before Connect.
    bool BindSource(uint32_t hostOrderAddress) {
        sockaddr_in source{};
        source.sin_family = AF_INET;
        source.sin_addr.s_addr = htonl(hostOrderAddress);
        return ::bind(fd_, reinterpret_cast<sockaddr*>(&source), sizeof source) == 0;
    }

    bool Connect() {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port_);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        return connected_;
    }
    ~TestClient() { Close(); }
    TestClient(const TestClient&) = delete;
    TestClient& operator=(const TestClient&) = delete;

    bool connected() const { return connected_; }
    int fd() const { return fd_; }

    void Close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

    bool Send(const std::string& data) {
        size_t done = 0;
        while (done < data.size()) {
            const ssize_t n = ::send(fd_, data.data() + done, data.size() - done, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }

    // With headersOnly, the reply to a HEAD request: its Content-Length counts no bytes that follow.
    Reply ReadReply(bool headersOnly = false) {
        Reply reply;
        size_t end;
        while ((end = buffer_.find("\r\n\r\n")) == std::string::npos) {
            if (!Fill()) return reply;
        }
        reply.header = buffer_.substr(0, end + 4);
        buffer_.erase(0, end + 4);
        const size_t at = reply.header.find("Content-Length: ");
        const size_t length =
            at == std::string::npos || headersOnly ? 0 : std::strtoul(reply.header.c_str() + at + 16, nullptr, 10);
        while (buffer_.size() < length) {
            if (!Fill()) return reply;
        }
        reply.body = buffer_.substr(0, length);
        buffer_.erase(0, length);
        reply.ok = true;
        return reply;
    }

    // True when the server closed the connection (end of stream or reset) before the timeout;
    // whatever arrived before is dropped (and counted into *received when given).
    bool WaitForClose(size_t* received = nullptr) {
        char scratch[4096];
        for (;;) {
            const ssize_t n = ::recv(fd_, scratch, sizeof scratch, 0);
            if (n > 0 && received != nullptr) *received += static_cast<size_t>(n);
            if (n > 0) continue;
            if (n == 0) return true;
            if (errno == EINTR) continue;
            return errno == ECONNRESET;
        }
    }

private:
    bool Fill() {
        char scratch[4096];
        for (;;) {
            const ssize_t n = ::recv(fd_, scratch, sizeof scratch, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            buffer_.append(scratch, static_cast<size_t>(n));
            return true;
        }
    }

    uint16_t port_;
    int fd_ = -1;
    bool connected_ = false;
    std::string buffer_;
};

inline std::string Get(const std::string& target) { return "GET " + target + " HTTP/1.1\r\nHost: test\r\n\r\n"; }

}  // namespace testing_support
