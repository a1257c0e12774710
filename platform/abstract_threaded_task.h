#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

namespace zorv::aldrith::threading {

// Base of periodic workers: one thread, a stop request, a period hook and a bounded stop.
// Start and Stop are serialised, so a running worker is never replaced and a stop never joins a
// worker that a concurrent start has just launched.
class AbstractThreadedTask {
public:
    explicit AbstractThreadedTask(int periodMs = 10) : periodMs_(periodMs) {}
    virtual ~AbstractThreadedTask();
    AbstractThreadedTask(const AbstractThreadedTask&) = delete;
    AbstractThreadedTask& operator=(const AbstractThreadedTask&) = delete;

    // Launches the worker unless one is running. A worker that has exited on its own is joined first.
    void Start();
    // Requests a stop, waits up to timeoutMs for the worker to report its exit, then joins it.
    // True when it exited within the wait or no worker was running.
    bool Stop(int timeoutMs);
    // True while a worker has been started and not yet stopped.
    bool IsRunning() const;

protected:
    // Called once per period by the default Run loop.
    virtual void OnPeriod() {}
    // The worker's body. The default waits one period at a time and calls OnPeriod until stopped.
    virtual void Run();

    // For Run overrides: true once a stop was requested.
    bool StopRequested() const;
    // For Run overrides: sleeps up to `ms` or until a stop request; true when a stop was requested.
    bool WaitForStop(int ms);

    int PeriodMs() const { return periodMs_; }

private:
    void ThreadMain();

    std::thread worker_;
    mutable std::mutex stopMutex_;
    std::condition_variable stopCv_;
    bool stopRequested_ = false;
    std::mutex exitedMutex_;
    std::condition_variable exitedCv_;
    bool exited_ = false;
    mutable std::mutex startStopMutex_;
    const int periodMs_;
};

}  // namespace zorv::aldrith::threading
