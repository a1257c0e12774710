#pragma once

#include <cstdint>
#include <mutex>

namespace zorv::aldrith::networking {

// The diagnostics server's TCP transport: one listening socket on all IPv4 addresses.
class TCPServer {
public:
    // Setup results.
    static constexpr int kSetupOk = 0;
    static constexpr int kSetupSocketFailed = -1;
    static constexpr int kSetupOptionFailed = -2;
    static constexpr int kSetupBindFailed = -3;
    static constexpr int kSetupListenFailed = -4;
    static constexpr int kListenBacklog = 5;

    TCPServer() = default;
    virtual ~TCPServer();
    TCPServer(const TCPServer&) = delete;
    TCPServer& operator=(const TCPServer&) = delete;

    // Opens the listening socket (closing a previous one first). 0 or a negative Setup result.
    int Setup(uint32_t port);
    // Closes the listening socket.
    void Close();
    // Close, and refuse further work.
    void Stop();
    bool IsOpen() const;
    // The local port of the listening socket (the kernel's choice when Setup got 0); 0 when closed.
    uint16_t BoundPort() const;

private:
    void CloseLocked();

    mutable std::mutex mutex_;  // serialises Setup, Close and Stop
    int listenSocket_ = -1;
    bool stopped_ = false;
};

}  // namespace zorv::aldrith::networking
