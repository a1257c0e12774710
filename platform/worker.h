#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace zorv::aldrith::platform {

// How a stop ended.
enum class StopOutcome {
    kNotRunning,  // no thread was held: nothing to stop
    kClean,       // the body returned within the bound
    kNotClean,    // the body returned late (the thread was joined all the same), or the worker was
                  // asked to stop from its own thread and could not wait for itself
};

// A long-lived background thread of the library: every periodic or looping thread (bus, engine,
// diagnostics, the TCP server's accept loop) is a Worker. The TCP server's connection threads are
// not: each serves one connection and ends with it, and is joined once ended (ConnectionThreads). An
// owner keeps one Worker per thread as a member and starts it with the body to run once the owner
// is fully constructed. The body paces itself with WaitForStop, which ends at a stop request, so a
// stop sets a flag, notifies, waits a bounded time for the body to return and then joins the thread
// in any case, reporting whether the body was in time. Owners stop their workers in their own
// destructor, before the members the body uses go; they never stop one while holding a mutex its
// body takes.
//
// Start, Stop and the destructor are serialised. IsRunning, RequestStop, Wake and the body's calls
// take only a short internal lock, so a body may call any of them, Start and Stop included (see
// there), without waiting for a stop in progress.
class Worker {
public:
    Worker();
    // Stops a held thread (see Stop) with kDestructorWait; from the worker's own thread the thread is
    // left to end by itself.
    ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    static constexpr std::chrono::milliseconds kDestructorWait{100};

    // Runs body on a new thread unless one is held: true when launched. A thread whose body already
    // returned on its own is joined first and a new one launched. Clears any earlier stop request.
    // From the worker's own thread: false, nothing changes. Throws std::system_error, and holds
    // nothing, when no thread can be created.
    bool Start(std::function<void()> body);
    // Sets the stop flag and wakes the body; returns at once.
    void RequestStop();
    // RequestStop, then waits up to `bound` for the body to return, then joins the thread.
    // From the worker's own thread it only requests the stop and says kNotClean: the body ends when
    // it returns, and the next Start or Stop from another thread (or the destructor) joins it.
    StopOutcome Stop(std::chrono::milliseconds bound);
    // True from Start until the Stop that joins the thread, even when the body returned earlier.
    bool IsRunning() const;

    // For the body.
    bool StopRequested() const;
    // Sleeps up to `timeout`, or until a stop request or a Wake; true once a stop was requested.
    // Spurious wake-ups of the underlying condition variable change nothing.
    bool WaitForStop(std::chrono::nanoseconds timeout) const;
    // Ends the body's current WaitForStop early, or its next one when it is not waiting, without a
    // stop: for owners whose body should look at new work at once.
    void Wake();

private:
    friend class WorkerTestPeer;

    // What the thread shares with the worker; the thread keeps its own reference, so a worker
    // destroyed from its own thread leaves nothing dangling behind.
    struct State {
        mutable std::mutex mutex;
        std::condition_variable cv;  // stop requests, wakes and the body's exit
        bool held = false;           // a thread was started and not yet joined
        bool stopRequested = false;
        bool woken = false;
        bool exited = true;
        std::thread::id threadId;  // of the running body; empty once it returned
    };

    static void Run(const std::shared_ptr<State>& state, const std::function<void()>& body);
    bool OnOwnThread() const;
    // With controlMutex_ held: joins a thread whose body returned on its own.
    void JoinExitedLocked();

    const std::shared_ptr<State> state_;
    std::mutex controlMutex_;  // serialises Start, Stop and the destructor; never taken by the body
    std::thread thread_;
};

}  // namespace zorv::aldrith::platform
