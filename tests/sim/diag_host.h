#pragma once

// Test-only: the host end of the simulated devices' diagnostic channels, driving one simulation
// library through its init function and C interface with raw frames. Time passes only through
// Update, so pacing is exact.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "protocol/sim_library_api.h"
#include "sim/emitted_frames.h"

namespace zorv::aldrith::testing_support {

using Bytes = std::vector<uint8_t>;

// A frame as 8 bytes padded with 0xAA.
inline Bytes Padded(const Bytes& head) {
    Bytes frame = head;
    frame.resize(8, 0xAA);
    return frame;
}

class DiagHost {
public:
    using InitFn = int (*)(const protocol::_SimLibInterface_t&, protocol::_SimApiInterface_t&);

    DiagHost(InitFn init, uint32_t familyBase) : base_(familyBase) {
        EXPECT_EQ(init(protocol::_SimLibInterface_t{&RecordEmitted, &SilentLog}, api_), 0);
        EmittedFrames().clear();
    }

    uint32_t RequestId(uint32_t n) const { return base_ | 0x4F900 | n; }
    uint32_t ReplyId(uint32_t n) const { return base_ | 0x4F940 | n; }
    uint32_t ReportId(uint32_t n) const { return base_ | 0x4F9C0 | n; }
    uint32_t DiscoveryReplyId(uint32_t d) const { return base_ | 0x4FC40 | d; }
    const protocol::_SimApiInterface_t& Api() const { return api_; }

    // Creates and initialises device n; its frames so far are dropped.
    uint64_t Create(int n) {
        uint64_t handle = 0;
        EXPECT_EQ(api_.Create(n, &handle), 0);
        EXPECT_EQ(api_.Init(handle), 0);
        handles_.push_back(handle);
        return handle;
    }
    void Input(uint64_t handle, const std::string& name, double value) {
        ASSERT_EQ(api_.SetPhysicsInput(handle, name, value), 0) << name;
    }
    double Value(uint64_t handle, const std::string& name) {
        double value = -1;
        EXPECT_EQ(api_.GetPhysicsValue(handle, name, value), 0) << name;
        return value;
    }

    int Send(uint32_t id, const Bytes& data) {
        return api_.OnFrameFromRobot(id, static_cast<uint8_t>(data.size()), data.data());
    }
    // Every created device advances `ms` in passes of `stepMs`.
    void Run(int ms, int stepMs = 1) {
        for (int t = 0; t < ms; t += stepMs) {
            for (const uint64_t handle : handles_) api_.Update(handle, stepMs);
        }
    }
    // Frames the devices sent since the last call, all or those of one ID.
    std::vector<Emitted> Take() { return std::exchange(EmittedFrames(), {}); }
    std::vector<Emitted> Take(uint32_t id) {
        std::vector<Emitted> all = Take();
        std::erase_if(all, [id](const Emitted& f) { return f.arbId != id; });
        return all;
    }

    // Sends a request to device n as the host's transport does: up to 6 bytes as a single frame,
    // more as a first frame, then (after the device's flow control) the consecutive frames.
    void SendRequest(uint32_t n, const Bytes& message) {
        if (message.size() <= 6) {
            Bytes head{static_cast<uint8_t>(message.size())};
            head.insert(head.end(), message.begin(), message.end());
            Send(RequestId(n), Padded(head));
            return;
        }
        Bytes first{static_cast<uint8_t>(0x10 | (message.size() >> 8)), static_cast<uint8_t>(message.size() & 0xFF)};
        first.insert(first.end(), message.begin(), message.begin() + 6);
        Send(RequestId(n), first);
        const auto flow = Take(ReplyId(n));
        ASSERT_EQ(flow.size(), 1u);
        EXPECT_EQ(flow[0].data, Padded({0x30, 0x00, 0x00}));
        uint8_t sequence = 1;
        for (size_t at = 6; at < message.size(); at += 7, sequence = (sequence + 1) & 15) {
            Bytes frame{static_cast<uint8_t>(0x20 | sequence)};
            frame.insert(frame.end(), message.begin() + static_cast<std::ptrdiff_t>(at),
                         message.begin() + static_cast<std::ptrdiff_t>(std::min(at + 7, message.size())));
            Send(RequestId(n), Padded(frame));
        }
    }

    // Collects device n's reply: a single frame at once, or a first frame answered by a flow control
    // {30, blockSize 0, st} and consecutive frames while time passes in 1 ms passes. nullopt when no
    // reply started or it did not finish within `maxMs`.
    std::optional<Bytes> ReceiveReply(uint32_t n, uint8_t st = 0, int maxMs = 20000) {
        std::vector<Emitted> frames = Take(ReplyId(n));
        if (frames.empty()) return std::nullopt;
        const Bytes& first = frames[0].data;
        EXPECT_EQ(first.size(), 8u);
        if ((first[0] >> 4) == 0) {
            EXPECT_EQ(frames.size(), 1u);
            return Bytes(first.begin() + 1, first.begin() + 1 + (first[0] & 0x0F));
        }
        EXPECT_EQ(first[0] >> 4, 1);
        const size_t total = (size_t{first[0] & 0x0Fu} << 8) | first[1];
        Bytes message(first.begin() + 2, first.end());
        Send(RequestId(n), Padded({0x30, 0x00, st}));
        uint8_t sequence = 1;
        for (int ms = 0; message.size() < total && ms < maxMs; ++ms) {
            Run(1);
            for (const Emitted& frame : Take(ReplyId(n))) {
                EXPECT_EQ(frame.data[0], 0x20 | sequence);
                sequence = (sequence + 1) & 15;
                message.insert(message.end(), frame.data.begin() + 1, frame.data.end());
            }
        }
        if (message.size() < total) return std::nullopt;
        message.resize(total);
        return message;
    }

    std::optional<Bytes> Exchange(uint32_t n, const Bytes& request, uint8_t st = 0) {
        Take();
        SendRequest(n, request);
        return ReceiveReply(n, st);
    }

private:
    const uint32_t base_;
    protocol::_SimApiInterface_t api_{};
    std::vector<uint64_t> handles_;
};

}  // namespace zorv::aldrith::testing_support
