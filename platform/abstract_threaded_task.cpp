/*
 * Runs one worker thread with a handshake for stopping it. Stop raises stopRequested_ and wakes
 * the worker's WaitForStop; once Run returns, ThreadMain raises exited_ and wakes Stop, which then
 * joins. Start resets both flags before it launches a thread.
 */
#include "platform/abstract_threaded_task.h"

#include <chrono>

namespace zorv::aldrith::threading {

AbstractThreadedTask::~AbstractThreadedTask() {
    // Derived classes stop their worker in their own destructor; this only avoids std::terminate.
    Stop(100);
}

void AbstractThreadedTask::Start() {
    std::lock_guard<std::mutex> startStop(startStopMutex_);
    if (worker_.joinable()) {
        {
            std::lock_guard<std::mutex> lock(exitedMutex_);
            // A thread that has finished stays joinable until it is joined, so exited_ is what
            // tells a running worker from an ended one.
            if (!exited_) return;  // already running
        }
        worker_.join();
    }
    {
        std::lock_guard<std::mutex> lock(stopMutex_);
        // Left set by an earlier Stop, the flag would end the new worker at its first wait.
        stopRequested_ = false;
    }
    stopCv_.notify_all();
    {
        std::lock_guard<std::mutex> lock(exitedMutex_);
        exited_ = false;
    }
    exitedCv_.notify_all();
    worker_ = std::thread([this] { ThreadMain(); });
}

bool AbstractThreadedTask::Stop(int timeoutMs) {
    std::lock_guard<std::mutex> startStop(startStopMutex_);
    if (!worker_.joinable()) return true;
    {
        std::lock_guard<std::mutex> lock(stopMutex_);
        stopRequested_ = true;
    }
    stopCv_.notify_all();
    bool exitedInTime;
    {
        std::unique_lock<std::mutex> lock(exitedMutex_);
        exitedInTime = exitedCv_.wait_for(lock, std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs),
                                          [this] { return exited_; });
    }
    // startStopMutex_ is held through the join, so the worker must not call Start, Stop or
    // IsRunning.
    worker_.join();  // joined whatever the wait said
    return exitedInTime;
}

bool AbstractThreadedTask::IsRunning() const {
    std::lock_guard<std::mutex> startStop(startStopMutex_);
    return worker_.joinable();
}

void AbstractThreadedTask::Run() {
    while (!WaitForStop(periodMs_)) OnPeriod();
}

bool AbstractThreadedTask::StopRequested() const {
    std::lock_guard<std::mutex> lock(stopMutex_);
    return stopRequested_;
}

bool AbstractThreadedTask::WaitForStop(int ms) {
    std::unique_lock<std::mutex> lock(stopMutex_);
    // A request made before the wait counts too: the predicate is tested first, so this returns
    // true at once.
    return stopCv_.wait_for(lock, std::chrono::milliseconds(ms < 0 ? 0 : ms), [this] { return stopRequested_; });
}

void AbstractThreadedTask::ThreadMain() {
    Run();
    {
        std::lock_guard<std::mutex> lock(exitedMutex_);
        exited_ = true;
    }
    exitedCv_.notify_all();
}

}  // namespace zorv::aldrith::threading
