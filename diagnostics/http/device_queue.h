#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <set>
#include <stop_token>

#include "networking/peer_address.h"

namespace zorv::aldrith::diagnostics {

// The line in which requests that need the devices take their turn. The backend runs one device
// operation at a time under its call mutex, and an operation takes up to seconds; here the requests
// wait for it in the order they came, one at a time, instead of all at once on that mutex.
//
// One request per peer address may wait or run: another from that address is refused at once, so
// that a client asking many things together cannot fill the line, and the line is never longer than
// the addresses holding a connection slot. A client that asks one thing at a time is never refused.
// A waiter whose request is asked to give way (its connection's slot is wanted, or the server stops)
// leaves the line at once.
class DeviceQueue {
public:
    // The right to run a device operation, held while it lives; its end lets the next in line run.
    // An empty turn (false) is a refusal.
    class Turn {
    public:
        Turn() = default;
        Turn(Turn&& other) noexcept;
        Turn& operator=(Turn&&) = delete;
        ~Turn();
        explicit operator bool() const { return queue_ != nullptr; }

    private:
        friend class DeviceQueue;
        Turn(DeviceQueue* queue, networking::PeerAddress peer) : queue_(queue), peer_(peer) {}
        DeviceQueue* queue_ = nullptr;
        networking::PeerAddress peer_ = 0;
    };

    // Waits for the turn of a request from peer, behind those that came before it. Refuses at once
    // when peer already has a request waiting or running, and as soon as givingWay is requested.
    Turn Wait(networking::PeerAddress peer, std::stop_token givingWay);
    // The requests waiting for their turn.
    std::size_t Waiting() const;

private:
    void End(networking::PeerAddress peer);

    mutable std::mutex mutex_;
    std::condition_variable_any changed_;
    std::deque<uint64_t> line_;                // the waiters' tickets, first come first
    std::set<networking::PeerAddress> peers_;  // addresses with a request waiting or running
    uint64_t nextTicket_ = 0;
    bool running_ = false;
};

}  // namespace zorv::aldrith::diagnostics
