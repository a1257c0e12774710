#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "sim/core/frame_sink.h"

namespace zorv::aldrith::sim {

// The device end of the multi-frame diagnostic transport. Requests arrive as a single frame, or as a
// first frame (answered at once by a flow control) and consecutive frames whose sequence numbers are
// not checked. Replies of up to 7 bytes leave as a single frame; longer ones as a first frame, then,
// after the host's flow control, consecutive frames paced by its separation time in Update time.
// Every frame is 8 bytes padded with 0xAA.
class DiagTpEndpoint {
public:
    static constexpr int kIdleDropMs = 1000;
    // At separation time 0 a reply still leaves at most this many frames per Update.
    static constexpr int kFramesPerUpdateAtSt0 = 8;
    // Separation times above this (the microsecond codes included) count as this many ms.
    static constexpr int kMaxSeparationMs = 127;

    DiagTpEndpoint(FrameSink& sink, uint32_t replyId) : sink_(sink), replyId_(replyId) {}

    // A frame of the request channel; returns the request once it is whole. A new single or first
    // frame drops a partial request and an unsent reply.
    std::optional<std::vector<uint8_t>> OnFrame(const uint8_t* data, uint8_t len);
    // Starts sending a reply of 1 to 4095 bytes; the first frame leaves at once.
    void Reply(std::span<const uint8_t> message);
    // Drops a request idle for 1000 ms and sends the consecutive frames that fall due.
    void Update(int elapsedMs);

    bool ReplyPending() const { return tx_ != Tx::Idle; }

private:
    enum class Tx { Idle, AwaitingFlowControl, Sending };

    void SendFrame(std::span<const uint8_t> header, std::span<const uint8_t> bytes);
    void SendFlowControl();
    void SendConsecutive();
    void DropRequest();

    FrameSink& sink_;
    const uint32_t replyId_;

    bool receiving_ = false;
    std::vector<uint8_t> rx_;
    size_t rxExpected_ = 0;
    int rxIdleMs_ = 0;

    Tx tx_ = Tx::Idle;
    std::vector<uint8_t> reply_;
    size_t sent_ = 0;
    uint8_t sequence_ = 1;
    int blockSize_ = 0;
    int blockLeft_ = 0;
    int separationMs_ = 0;
    int dueMs_ = 0;
};

}  // namespace zorv::aldrith::sim
