/*
 * Runs one restartable background thread whose flags live in a shared block that both the owner
 * and the thread hold. Start resets the flags and launches Run, which records the thread's id,
 * calls the body and marks the exit. Stop raises the stop flag, waits for that mark and joins. One
 * mutex orders starting and stopping, while the block's own mutex guards the flags and is held
 * only briefly, so the body can still reach them during a stop.
 */
#include "platform/worker.h"

#include <utility>

namespace zorv::aldrith::platform {

Worker::Worker() : state_(std::make_shared<State>()) {}

Worker::~Worker() {
    if (OnOwnThread()) {
        // A thread cannot join itself: it ends on its own, keeping the shared state alive.
        RequestStop();
        std::lock_guard<std::mutex> control(controlMutex_);
        if (thread_.joinable()) thread_.detach();
        return;
    }
    Stop(kDestructorWait);
}

// A default id equals no running thread's id, so this is false before the first start and after
// the body returned.
bool Worker::OnOwnThread() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->threadId == std::this_thread::get_id();
}

// Joins before taking the state mutex: an exiting thread needs that mutex in Run, so holding it
// here could deadlock.
void Worker::JoinExitedLocked() {
    thread_.join();
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->held = false;
}

bool Worker::Start(std::function<void()> body) {
    // Checked before controlMutex_ is taken, because a Stop holding that mutex may be joining this
    // very thread.
    if (OnOwnThread()) return false;
    std::lock_guard<std::mutex> control(controlMutex_);
    if (thread_.joinable()) {
        {
            std::lock_guard<std::mutex> lock(state_->mutex);
            if (!state_->exited) return false;
        }
        JoinExitedLocked();
    }
    {
        // Reset before the launch, so a stop or wake arriving once the thread runs is not erased.
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->held = true;
        state_->stopRequested = false;
        state_->woken = false;
        state_->exited = false;
    }
    try {
        thread_ = std::thread([state = state_, body = std::move(body)] { Run(state, body); });
    } catch (...) {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->held = false;
        state_->exited = true;
        throw;
    }
    return true;
}

void Worker::Run(const std::shared_ptr<State>& state, const std::function<void()>& body) {
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->threadId = std::this_thread::get_id();
    }
    try {
        body();
    } catch (...) {
        // A body that fails ends like one that returns: the process must not terminate for it.
    }
    {
        // The id is cleared because the system may give it to a later thread, which OnOwnThread
        // would then mistake for this one.
        std::lock_guard<std::mutex> lock(state->mutex);
        state->threadId = std::thread::id();
        state->exited = true;
    }
    state->cv.notify_all();
}

void Worker::RequestStop() {
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->stopRequested = true;
    }
    state_->cv.notify_all();
}

StopOutcome Worker::Stop(std::chrono::milliseconds bound) {
    if (OnOwnThread()) {
        RequestStop();
        return StopOutcome::kNotClean;
    }
    std::lock_guard<std::mutex> control(controlMutex_);
    if (!thread_.joinable()) return StopOutcome::kNotRunning;
    RequestStop();
    bool exitedInTime;
    {
        std::unique_lock<std::mutex> lock(state_->mutex);
        exitedInTime = state_->cv.wait_for(lock, bound < bound.zero() ? bound.zero() : bound,
                                           [this] { return state_->exited; });
    }
    // With a bound of 100 ms and a body that returns after 250 ms, this blocks for the remaining
    // 150 ms.
    JoinExitedLocked();  // joined whatever the wait said
    return exitedInTime ? StopOutcome::kClean : StopOutcome::kNotClean;
}

bool Worker::IsRunning() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->held;
}

bool Worker::StopRequested() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->stopRequested;
}

bool Worker::WaitForStop(std::chrono::nanoseconds timeout) const {
    std::unique_lock<std::mutex> lock(state_->mutex);
    state_->cv.wait_for(lock, timeout < timeout.zero() ? timeout.zero() : timeout,
                        [this] { return state_->stopRequested || state_->woken; });
    // Several wakes before this point count as one, whereas the stop flag stays set until the next
    // Start.
    state_->woken = false;
    return state_->stopRequested;
}

void Worker::Wake() {
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->woken = true;
    }
    state_->cv.notify_all();
}

}  // namespace zorv::aldrith::platform
