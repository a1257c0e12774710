/*
 * Receives and answers diagnostic messages that are split over 8-byte frames. OnFrame gathers a
 * multi-frame request in rx_ and returns the finished message to its caller; the answer goes in
 * through Reply and leaves through the sink. Update has to be called regularly, since it alone
 * sends consecutive frames and drops a stalled request. Receiving and sending keep separate state,
 * but an accepted single or first frame resets both.
 */
#include "sim/core/diag_tp_endpoint.h"

#include <algorithm>
#include <utility>

#include "protocol/diag_transport.h"

namespace zorv::aldrith::sim {
namespace {

namespace diag = protocol::diag;

}  // namespace

std::optional<std::vector<uint8_t>> DiagTpEndpoint::OnFrame(const uint8_t* data, uint8_t len) {
    if (data == nullptr || len == 0) return std::nullopt;
    const uint8_t type = diag::TpType(data);
    const uint8_t low = diag::TpLowNibble(data);
    switch (type) {
        case diag::kTpSingleFrame: {
            // The length nibble has to fit the bytes that arrived: 5 in a 4-byte frame is refused,
            // as only 3 follow the header. This comes before DropRequest, so a malformed frame
            // leaves a partial request and a running reply as they were.
            if (low == 0 || low > diag::kTpSingleFrameMax || low > len - 1) return std::nullopt;
            DropRequest();
            tx_ = Tx::Idle;
            const uint8_t* payload = data + diag::kTpSingleHeaderLength;
            return std::vector<uint8_t>(payload, payload + low);
        }
        case diag::kTpFirstFrame: {
            if (len < diag::kTpFirstHeaderLength) return std::nullopt;
            const size_t total = diag::TpFirstFrameLength(data);
            if (total == 0) return std::nullopt;
            DropRequest();
            tx_ = Tx::Idle;
            // The first piece is cut to the announced length, the room in the frame and the bytes
            // received, so padding is not taken for data.
            const size_t first =
                std::min({total, size_t{diag::kTpFirstFrameData}, size_t(len - diag::kTpFirstHeaderLength)});
            const uint8_t* payload = data + diag::kTpFirstHeaderLength;
            rx_.assign(payload, payload + first);
            rxExpected_ = total;
            SendFlowControl();
            // A message that fits the first frame is finished here, still after its flow control,
            // and receiving_ stays false.
            if (rx_.size() == rxExpected_) return std::exchange(rx_, {});
            receiving_ = true;
            rxIdleMs_ = 0;
            return std::nullopt;
        }
        case diag::kTpConsecutiveFrame: {
            if (!receiving_) return std::nullopt;
            // The bytes still missing set the limit that cuts off padding: a 10-byte request takes
            // 6 from its first frame and 4 from the next. The subtraction cannot wrap, because
            // receiving_ is true only while rx_ is shorter than rxExpected_.
            const size_t take =
                std::min({size_t{diag::kTpConsecutiveFrameData}, rxExpected_ - rx_.size(), size_t(len - 1)});
            const uint8_t* payload = data + diag::kTpSingleHeaderLength;
            rx_.insert(rx_.end(), payload, payload + take);
            rxIdleMs_ = 0;
            if (rx_.size() < rxExpected_) return std::nullopt;
            receiving_ = false;
            return std::exchange(rx_, {});
        }
        case diag::kTpFlowControl: {
            // Wait keeps the state, so a later flow control can still start the sending. One that
            // comes when none is awaited is ignored.
            if (tx_ != Tx::AwaitingFlowControl || low == diag::kTpFlowWait) return std::nullopt;
            if (low != diag::kTpFlowContinue) {  // overflow or a status we do not know: the reply is abandoned
                tx_ = Tx::Idle;
                return std::nullopt;
            }
            // A short flow control reads its missing bytes as 0.
            uint8_t flow[diag::kTpFlowControlLength] = {};
            std::copy_n(data, std::min<int>(len, diag::kTpFlowControlLength), flow);
            blockSize_ = diag::TpFlowBlockSize(flow);
            blockLeft_ = blockSize_;
            separationMs_ = std::min<int>(diag::TpFlowSeparationTime(flow), kMaxSeparationMs);
            // Counting from 0 makes the first frame of a block wait a full separation time and
            // discards time left from the block before.
            dueMs_ = 0;
            tx_ = Tx::Sending;
            return std::nullopt;
        }
        default:
            return std::nullopt;
    }
}

void DiagTpEndpoint::Reply(std::span<const uint8_t> message) {
    const size_t length = std::min(message.size(), size_t{diag::kTpMaxMessageLength});
    if (length == 0) return;
    if (length <= static_cast<size_t>(diag::kTpSingleFrameMax)) {
        const uint8_t header[] = {diag::TpSingleHeader(length)};
        SendFrame(header, message.first(length));
        tx_ = Tx::Idle;
        return;
    }
    // The bytes are copied because the rest leaves in later Update calls, when the caller's buffer
    // may be gone.
    reply_.assign(message.begin(), message.begin() + static_cast<std::ptrdiff_t>(length));
    uint8_t header[diag::kTpFirstHeaderLength];
    diag::WriteTpFirstHeader(header, length);
    SendFrame(header, std::span<const uint8_t>(reply_).first(diag::kTpFirstFrameData));
    sent_ = diag::kTpFirstFrameData;
    sequence_ = 1;
    tx_ = Tx::AwaitingFlowControl;
}

void DiagTpEndpoint::Update(int elapsedMs) {
    const int elapsed = std::max(elapsedMs, 0);
    if (receiving_) {
        rxIdleMs_ += elapsed;
        if (rxIdleMs_ >= kIdleDropMs) DropRequest();
    }
    if (tx_ != Tx::Sending) return;
    if (separationMs_ == 0) {
        for (int i = 0; i < kFramesPerUpdateAtSt0 && tx_ == Tx::Sending; ++i) SendConsecutive();
        return;
    }
    dueMs_ += elapsed;
    // At a separation of 5 ms, an Update of 12 ms sends two frames and carries 2 ms over. The loop
    // also stops when a frame ends the reply or its block.
    while (tx_ == Tx::Sending && dueMs_ >= separationMs_) {
        dueMs_ -= separationMs_;
        SendConsecutive();
    }
}

void DiagTpEndpoint::SendConsecutive() {
    const size_t take = std::min(reply_.size() - sent_, size_t{diag::kTpConsecutiveFrameData});
    const uint8_t header[] = {diag::TpConsecutiveHeader(static_cast<uint8_t>(sequence_))};
    SendFrame(header, std::span<const uint8_t>(reply_).subspan(sent_, take));
    sent_ += take;
    sequence_ = (sequence_ + 1) & 0x0F;
    if (sent_ >= reply_.size()) {
        tx_ = Tx::Idle;
        reply_.clear();
        return;
    }
    // A finished reply has returned above, so it never waits for another flow control. With block
    // size 2, blockLeft_ runs 2, 1, 0 and the second frame pauses the sending; block size 0 sets
    // no limit.
    if (blockSize_ > 0 && --blockLeft_ == 0) tx_ = Tx::AwaitingFlowControl;
}

void DiagTpEndpoint::SendFrame(std::span<const uint8_t> header, std::span<const uint8_t> bytes) {
    uint8_t frame[diag::kTpFrameLength];
    std::fill(std::begin(frame), std::end(frame), diag::kTpPad);
    std::copy(header.begin(), header.end(), frame);
    const size_t at = header.size();
    std::copy_n(bytes.begin(), std::min(bytes.size(), sizeof frame - at), frame + at);
    sink_.Send(replyId_, frame, diag::kTpFrameLength);
}

void DiagTpEndpoint::SendFlowControl() {
    // Block size 0 and separation time 0: the host may send the rest back to back.
    uint8_t flow[diag::kTpFlowControlLength];
    diag::WriteTpFlowControl(flow, diag::kTpFlowContinue, 0x00, 0x00);
    SendFrame(flow, {});
}

void DiagTpEndpoint::DropRequest() {
    receiving_ = false;
    rx_.clear();
    rxExpected_ = 0;
    rxIdleMs_ = 0;
}

}  // namespace zorv::aldrith::sim
