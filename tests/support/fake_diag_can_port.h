/*
 * Stands in for the diagnostics bus with in-memory queues and logs, so no frame leaves the
 * process. The test fills the frame and status queues, the code under test drains them through the
 * port calls, and the test then inspects what was recorded. One mutex guards all of this state, so
 * the test and worker threads may call in concurrently. Frames and scripted statuses are consumed
 * first in, first out, and are shared by all sessions rather than kept per session.
 */
#pragma once

// A bus for the diagnostics workers that a test reads and feeds: sends are recorded, stream
// sessions hand out the frames the test queued and the statuses it scripted.

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "diagnostics/transport/diag_can_port.h"

namespace zorv::aldrith::testing_support {

class FakeDiagCanPort final : public diagnostics::DiagCanPort {
public:
    struct Sent {
        uint32_t arbId;
        std::vector<uint8_t> data;
        std::string bus;
    };
    struct Opened {
        uint32_t id;
        uint32_t mask;
        uint32_t depth;
        std::string bus;
    };

    int Send(uint32_t arbId, const uint8_t* data, uint8_t len, const std::string& bus) override {
        std::lock_guard<std::mutex> lock(mutex_);
        // Copies the bytes, so the record stays valid after the caller reuses its buffer.
        sent_.push_back({arbId, std::vector<uint8_t>(data, data + len), bus});
        return 0;
    }
    int OpenStream(uint32_t& session, uint32_t id, uint32_t mask, uint32_t depth, const std::string& bus) override {
        std::lock_guard<std::mutex> lock(mutex_);
        // The attempt is logged and a session number used up before the scripted status is looked
        // at, so a failed open also appears in OpenedSessions().
        opened_.push_back({id, mask, depth, bus});
        session = nextSession_++;
        if (!openStatuses_.empty()) {
            const int status = openStatuses_.front();
            openStatuses_.pop_front();
            return status;
        }
        return 0;
    }
    int ReadStream(uint32_t session, platform::can::_canframe_t* out, uint32_t max, uint32_t& count,
                   const std::string&) override {
        std::lock_guard<std::mutex> lock(mutex_);
        reads_.push_back(session);
        // Set before any early return, so a failing read reports zero frames.
        count = 0;
        if (!readStatuses_.empty()) {
            const int status = readStatuses_.front();
            readStatuses_.pop_front();
            // A non-zero status leaves the queued frames for a later read; a scripted 0 is used up
            // and the read goes on to deliver. Scripting 0 then 5 makes the first read succeed and
            // the second return 5.
            if (status != 0) return status;
        }
        // With five frames queued and max 4, this read yields four and the next one yields the
        // last.
        while (count < max && !frames_.empty()) {
            out[count++] = frames_.front();
            frames_.pop_front();
        }
        return 0;
    }
    void CloseStream(uint32_t session, const std::string& bus) override {
        std::lock_guard<std::mutex> lock(mutex_);
        closed_.push_back({session, bus});
    }

    // A frame the next read hands out (8 data bytes).
    void Queue(uint32_t arbId, const std::vector<uint8_t>& data, uint32_t timeStampUs) {
        platform::can::_canframe_t f{};
        f.arbID = arbId;
        f.timeStampUs = timeStampUs;
        for (size_t i = 0; i < data.size() && i < 8; ++i) f.data[i] = data[i];
        f.len = static_cast<uint8_t>(data.size());
        std::lock_guard<std::mutex> lock(mutex_);
        frames_.push_back(f);
    }
    void ScriptOpenStatus(int status) {
        std::lock_guard<std::mutex> lock(mutex_);
        openStatuses_.push_back(status);
    }
    void ScriptReadStatus(int status) {
        std::lock_guard<std::mutex> lock(mutex_);
        readStatuses_.push_back(status);
    }

    // Swapping empties the log, so each call returns just the sends since the previous one; the
    // opened and closed logs keep accumulating instead.
    std::vector<Sent> TakeSent() {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<Sent> out;
        out.swap(sent_);
        return out;
    }
    std::vector<Opened> OpenedSessions() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return opened_;
    }
    std::vector<std::pair<uint32_t, std::string>> ClosedSessions() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return closed_;
    }

private:
    // Mutable so that the const getters can lock it while copying.
    mutable std::mutex mutex_;
    std::vector<Sent> sent_;
    std::vector<Opened> opened_;
    std::vector<std::pair<uint32_t, std::string>> closed_;
    std::vector<uint32_t> reads_;
    std::deque<platform::can::_canframe_t> frames_;
    std::deque<int> openStatuses_;
    std::deque<int> readStatuses_;
    uint32_t nextSession_ = 1;
};

}  // namespace zorv::aldrith::testing_support
