#include "sim/core/diag_tp_endpoint.h"

#include <algorithm>
#include <utility>

#include "protocol/diag_transport.h"

namespace zorv::aldrith::sim {
namespace {

namespace diag = protocol::diag;

// Flow-control status in the low nibble of its first byte.
constexpr uint8_t kFlowContinue = 0;
constexpr uint8_t kFlowWait = 1;

}  // namespace

std::optional<std::vector<uint8_t>> DiagTpEndpoint::OnFrame(const uint8_t* data, uint8_t len) {
    if (data == nullptr || len == 0) return std::nullopt;
    const uint8_t type = data[0] >> 4;
    const uint8_t low = data[0] & 0x0F;
    switch (type) {
        case diag::kTpSingleFrame: {
            if (low == 0 || low > diag::kTpSingleFrameMax || low > len - 1) return std::nullopt;
            DropRequest();
            tx_ = Tx::Idle;
            return std::vector<uint8_t>(data + 1, data + 1 + low);
        }
        case diag::kTpFirstFrame: {
            if (len < 2) return std::nullopt;
            const size_t total = (size_t{low} << 8) | data[1];
            if (total == 0) return std::nullopt;
            DropRequest();
            tx_ = Tx::Idle;
            const size_t first = std::min({total, size_t{diag::kTpFirstFrameData}, size_t(len - 2)});
            rx_.assign(data + 2, data + 2 + first);
            rxExpected_ = total;
            SendFlowControl();
            if (rx_.size() == rxExpected_) return std::exchange(rx_, {});
            receiving_ = true;
            rxIdleMs_ = 0;
            return std::nullopt;
        }
        case diag::kTpConsecutiveFrame: {
            if (!receiving_) return std::nullopt;
            const size_t take =
                std::min({size_t{diag::kTpConsecutiveFrameData}, rxExpected_ - rx_.size(), size_t(len - 1)});
            rx_.insert(rx_.end(), data + 1, data + 1 + take);
            rxIdleMs_ = 0;
            if (rx_.size() < rxExpected_) return std::nullopt;
            receiving_ = false;
            return std::exchange(rx_, {});
        }
        case diag::kTpFlowControl: {
            if (tx_ != Tx::AwaitingFlowControl || low == kFlowWait) return std::nullopt;
            if (low != kFlowContinue) {  // overflow or a status we do not know: the reply is abandoned
                tx_ = Tx::Idle;
                return std::nullopt;
            }
            blockSize_ = len > 1 ? data[1] : 0;
            blockLeft_ = blockSize_;
            separationMs_ = std::min<int>(len > 2 ? data[2] : 0, kMaxSeparationMs);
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
        SendFrame(static_cast<uint8_t>(length), message.first(length));
        tx_ = Tx::Idle;
        return;
    }
    reply_.assign(message.begin(), message.begin() + static_cast<std::ptrdiff_t>(length));
    SendFrame(static_cast<uint8_t>((diag::kTpFirstFrame << 4) | (length >> 8)),
              std::span<const uint8_t>(reply_).first(diag::kTpFirstFrameData), static_cast<uint8_t>(length & 0xFF),
              true);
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
    while (tx_ == Tx::Sending && dueMs_ >= separationMs_) {
        dueMs_ -= separationMs_;
        SendConsecutive();
    }
}

void DiagTpEndpoint::SendConsecutive() {
    const size_t take = std::min(reply_.size() - sent_, size_t{diag::kTpConsecutiveFrameData});
    SendFrame(static_cast<uint8_t>((diag::kTpConsecutiveFrame << 4) | sequence_),
              std::span<const uint8_t>(reply_).subspan(sent_, take));
    sent_ += take;
    sequence_ = (sequence_ + 1) & 0x0F;
    if (sent_ >= reply_.size()) {
        tx_ = Tx::Idle;
        reply_.clear();
        return;
    }
    if (blockSize_ > 0 && --blockLeft_ == 0) tx_ = Tx::AwaitingFlowControl;
}

void DiagTpEndpoint::SendFrame(uint8_t pci, std::span<const uint8_t> bytes, uint8_t second, bool hasSecond) {
    uint8_t frame[diag::kTpFrameLength];
    std::fill(std::begin(frame), std::end(frame), diag::kTpPad);
    frame[0] = pci;
    size_t at = 1;
    if (hasSecond) frame[at++] = second;
    std::copy_n(bytes.begin(), std::min(bytes.size(), sizeof frame - at), frame + at);
    sink_.Send(replyId_, frame, diag::kTpFrameLength);
}

void DiagTpEndpoint::SendFlowControl() {
    // Block size 0 and separation time 0: the host may send the rest back to back.
    const uint8_t rest[] = {0x00};
    SendFrame(static_cast<uint8_t>(diag::kTpFlowControl << 4), rest, 0x00, true);
}

void DiagTpEndpoint::DropRequest() {
    receiving_ = false;
    rx_.clear();
    rxExpected_ = 0;
    rxIdleMs_ = 0;
}

}  // namespace zorv::aldrith::sim
