#include "diagnostics/http/device_queue.h"

#include <utility>

namespace zorv::aldrith::diagnostics {

DeviceQueue::Turn::Turn(Turn&& other) noexcept
    : queue_(std::exchange(other.queue_, nullptr)), peer_(other.peer_) {}

DeviceQueue::Turn::~Turn() {
    if (queue_ != nullptr) queue_->End(peer_);
}

DeviceQueue::Turn DeviceQueue::Wait(networking::PeerAddress peer, std::stop_token givingWay) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!peers_.insert(peer).second) return {};
    const uint64_t ticket = nextTicket_++;
    line_.push_back(ticket);
    changed_.wait(lock, givingWay, [&] { return !running_ && line_.front() == ticket; });
    // Asked to give way, even as its turn came: the connection is going, and its request with it.
    if (givingWay.stop_requested()) {
        std::erase(line_, ticket);
        peers_.erase(peer);
        changed_.notify_all();  // it may have been first in line
        return {};
    }
    line_.pop_front();
    running_ = true;
    return Turn(this, peer);
}

std::size_t DeviceQueue::Waiting() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return line_.size();
}

void DeviceQueue::End(networking::PeerAddress peer) {
    std::lock_guard<std::mutex> lock(mutex_);
    running_ = false;
    peers_.erase(peer);
    // Every waiter looks: only the first in line goes.
    changed_.notify_all();
}

}  // namespace zorv::aldrith::diagnostics
