/*
 * Runs each body on its own thread and joins the thread after the body returns. A thread ends by
 * adding its id to the shared finished list; the joining calls move the matching threads out of
 * the map under the lock. They join only after releasing it, because a thread still needs that
 * lock to report its end.
 */
#include "networking/connection_threads.h"

#include <utility>

namespace zorv::aldrith::networking {
namespace {

void JoinEach(std::vector<std::thread>& threads) {
    for (std::thread& thread : threads) thread.join();
}

}  // namespace

ConnectionThreads::~ConnectionThreads() { JoinAll(); }

void ConnectionThreads::Launch(std::function<void()> body) {
    // Held while the thread starts, so that its end is reported only once it is in the map.
    std::lock_guard<std::mutex> lock(ends_->mutex);
    const uint64_t id = nextId_++;
    threads_.emplace(id, std::thread([ends = ends_, id, body = std::move(body)] {
        // Must not throw: an exception that leaves a thread's function terminates the process.
        body();
        std::lock_guard<std::mutex> ended(ends->mutex);
        ends->finished.push_back(id);
        ends->cv.notify_all();
    }));
}

std::size_t ConnectionThreads::Alive() const {
    std::lock_guard<std::mutex> lock(ends_->mutex);
    return threads_.size();
}

std::vector<std::thread> ConnectionThreads::TakeFinishedLocked() {
    std::vector<std::thread> taken;
    taken.reserve(ends_->finished.size());
    for (const uint64_t id : ends_->finished) {
        const auto it = threads_.find(id);
        if (it == threads_.end()) continue;  // joined by JoinAll, or let go
        taken.push_back(std::move(it->second));
        threads_.erase(it);
    }
    ends_->finished.clear();
    return taken;
}

void ConnectionThreads::JoinFinished() { JoinNextFinished(std::chrono::milliseconds(0)); }

bool ConnectionThreads::JoinNextFinished(std::chrono::milliseconds bound) {
    std::vector<std::thread> taken;
    {
        std::unique_lock<std::mutex> lock(ends_->mutex);
        ends_->cv.wait_for(lock, bound, [this] { return !ends_->finished.empty(); });
        taken = TakeFinishedLocked();
    }
    JoinEach(taken);
    // False too when the list held only ids whose threads JoinAll had already taken.
    return !taken.empty();
}

void ConnectionThreads::JoinAll() {
    std::vector<std::thread> taken;
    {
        std::lock_guard<std::mutex> lock(ends_->mutex);
        for (auto& [id, thread] : threads_) taken.push_back(std::move(thread));
        threads_.clear();
    }
    JoinEach(taken);
}

void ConnectionThreads::LetGo() {
    std::vector<std::thread> taken;
    {
        std::lock_guard<std::mutex> lock(ends_->mutex);
        taken = TakeFinishedLocked();
        // Finished threads were taken out above, so only the rest are detached. This must precede
        // clear(), since destroying a joinable std::thread terminates the process.
        for (auto& [id, thread] : threads_) thread.detach();
        threads_.clear();
    }
    JoinEach(taken);
}

}  // namespace zorv::aldrith::networking
