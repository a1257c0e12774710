#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace zorv::aldrith::networking {

// The threads that serve connections, one per connection, each ending with its connection. They
// are joined, not detached: a detached thread lives on unseen for a while after its last statement
// (longer still on a loaded machine), and with peers coming and going thousands of times a second
// such threads would add up past any bound the server keeps. Joined, the threads alive are exactly
// those counted by Alive().
//
// One owner thread launches and joins (the accept loop, then whoever stops the server once it has
// ended); the threads themselves only report their end, to a state they share, so that a thread let
// go (LetGo) may outlive this object.
class ConnectionThreads {
public:
    ConnectionThreads() = default;
    // Joins every thread not let go.
    ~ConnectionThreads();
    ConnectionThreads(const ConnectionThreads&) = delete;
    ConnectionThreads& operator=(const ConnectionThreads&) = delete;

    // Runs body on a new thread; throws std::system_error, and counts nothing, when none can be
    // started.
    void Launch(std::function<void()> body);
    // Threads launched and neither joined nor let go.
    std::size_t Alive() const;
    // Joins the threads whose body has returned.
    void JoinFinished();
    // Waits up to `bound` until a body has returned, then joins those that have: false when none
    // had by then.
    bool JoinNextFinished(std::chrono::milliseconds bound);
    // Waits for every body to return and joins its thread.
    void JoinAll();
    // Joins the threads whose body has returned and lets the others end by themselves, unjoined:
    // for a server stopping without waiting for its connections, as a process does at its exit.
    void LetGo();

private:
    struct Ends {
        std::mutex mutex;  // also guards threads_
        std::condition_variable cv;
        std::vector<uint64_t> finished;  // threads whose body returned, by launch
    };
    // With the lock held: moves the finished threads out, for joining without it.
    std::vector<std::thread> TakeFinishedLocked();

    const std::shared_ptr<Ends> ends_ = std::make_shared<Ends>();
    std::map<uint64_t, std::thread> threads_;  // every thread neither joined nor let go, by launch
    uint64_t nextId_ = 0;
};

}  // namespace zorv::aldrith::networking
