#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

namespace zorv::aldrith::networking {

// What a connection thread is doing, as it reports it; read when a slot has to be freed.
class ConnectionActivity {
public:
    // Between requests (or before the first), since sinceMs.
    void Idle(int64_t sinceMs);
    // A request under way since startMs, with bytes of it received so far.
    void Receiving(int64_t startMs, uint64_t bytes);
    // Running the handler or sending the reply: never taken away.
    void Handling();

private:
    friend class ConnectionLimits;
    enum Phase : uint8_t { kIdle, kReceiving, kHandling };
    std::atomic<uint8_t> phase_{kIdle};
    std::atomic<int64_t> sinceMs_{0};
    std::atomic<uint64_t> bytes_{0};
};

// Decides which connections a server keeps, so that idle connections cannot lock others out and no
// one peer address can hold every slot: a peer has at most a few connections; when every slot is
// taken, a newcomer gets the slot of the connection idle longest (no request in progress) among
// the peers that hold at least as many as the newcomer's peer (its own included); when none is
// idle, a peer holding fewer than its share of the slots gets one by closing the slowest receiving
// connection of the peer that holds the most.
class ConnectionLimits {
public:
    struct Caps {
        std::size_t maxConnections = 32;
        std::size_t maxPerPeer = 8;
    };
    using Peer = uint32_t;  // IPv4 address

    // evict ends a connection from outside (by default: shuts its socket down both ways, which its
    // thread sees as the end of the stream). It runs under the table's lock, while the connection
    // is still registered, so its socket is still open.
    explicit ConnectionLimits(std::function<void(int socket)> evict = {});

    // Registers an accepted socket from peer, or returns false when it may not be served.
    bool Admit(const Caps& caps, int socket, Peer peer, int64_t nowMs);
    // Admit with the peer address of the socket.
    bool Admit(const Caps& caps, int socket, int64_t nowMs);
    // The activity record of a registered socket; valid until Leave(socket).
    ConnectionActivity* ActivityOf(int socket);
    // Unregisters the socket. Call before closing it.
    void Leave(int socket);
    // Registered connections that have not been evicted.
    std::size_t Count() const;

private:
    struct Entry {
        explicit Entry(Peer p) : peer(p) {}
        Peer peer;
        bool evicted = false;
        ConnectionActivity activity;
    };
    using Table = std::map<int, Entry>;

    bool Register(int socket, Peer peer, int64_t nowMs);
    // The connection idle longest of a peer holding at least atLeast connections (held counts them
    // per peer); end() when there is none.
    Table::iterator ChooseIdle(const std::map<Peer, std::size_t>& held, std::size_t atLeast);
    Table::iterator ChooseVictim(Peer fromPeer, int64_t nowMs);

    std::function<void(int)> evict_;
    mutable std::mutex mutex_;
    Table entries_;
};

}  // namespace zorv::aldrith::networking
