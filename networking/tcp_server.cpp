#include "networking/tcp_server.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "diagnostics/diag_log.h"

namespace zorv::aldrith::networking {
namespace {

using diagnostics::DiagLog;
using diagnostics::kLogVerbose;

}  // namespace

TCPServer::~TCPServer() { Stop(); }

int TCPServer::Setup(uint32_t port) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (listenSocket_ >= 0) CloseLocked();

    int code = kSetupOk;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        code = kSetupSocketFailed;
    } else {
        const int one = 1;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        address.sin_port = htons(static_cast<uint16_t>(port));
        if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0) {
            code = kSetupOptionFailed;
        } else if (port > 0xFFFF || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            code = kSetupBindFailed;
        } else if (::listen(fd, kListenBacklog) != 0) {
            code = kSetupListenFailed;
        }
    }
    if (code != kSetupOk) {
        if (fd >= 0) ::close(fd);
        listenSocket_ = -1;
        DiagLog::Logf(kLogVerbose, "tcp", "Setup failed with error: %d\r\n", code);
        return code;
    }
    listenSocket_ = fd;
    return kSetupOk;
}

void TCPServer::Close() {
    std::lock_guard<std::mutex> lock(mutex_);
    CloseLocked();
}

void TCPServer::Stop() {
    std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = true;
    CloseLocked();
}

bool TCPServer::IsOpen() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return listenSocket_ >= 0;
}

uint16_t TCPServer::BoundPort() const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (listenSocket_ < 0) return 0;
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getsockname(listenSocket_, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
    return ntohs(address.sin_port);
}

void TCPServer::CloseLocked() {
    DiagLog::LogText(kLogVerbose, "tcp", "close()");
    if (listenSocket_ >= 0) {
        ::shutdown(listenSocket_, SHUT_RD);
        ::close(listenSocket_);
    }
    listenSocket_ = -1;
}

}  // namespace zorv::aldrith::networking
