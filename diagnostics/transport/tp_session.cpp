/*
 * Runs one exchange as two state machines, one sending and one receiving, that share the transmit
 * ring. StartSend records the request, Service turns it into frames one call at a time, and
 * OnFrame both collects the reply and picks up the flow control that lets a long request continue.
 * Tick ends waits that last too long. Init comes first, since a session without it refuses sends
 * and ignores frames. A finished message stays in the caller's buffer until ReleaseMessage, and
 * new messages are ignored until then.
 */
#include "diagnostics/transport/tp_session.h"

#include <algorithm>
#include <cstring>

#include "protocol/diag_transport.h"

namespace zorv::aldrith::diagnostics {

namespace tp = protocol::diag;

void TpSession::Init(uint8_t* rxBuffer, uint16_t rxCapacity, uint32_t secondaryRxId, uint32_t primaryRxId,
                     uint32_t txId, uint8_t separationTime) {
    *this = TpSession{};
    rxBuffer_ = rxBuffer;
    // With no buffer the capacity is 0, so a single frame still completes, with length 0, and no
    // byte is written.
    rxCapacity_ = rxBuffer == nullptr ? 0 : rxCapacity;
    secondaryRxId_ = secondaryRxId;
    primaryRxId_ = primaryRxId;
    txId_ = txId;
    separationTime_ = separationTime;
    options_ = kOptionEnabled | kOption29BitRx | kOption29BitTx;
}

int TpSession::StartSend(const char* bus, const uint8_t* data, size_t length, bool acceptAnyReply) {
    if ((options_ & kOptionEnabled) == 0) return kSendDisabled;
    // Idle and failed sort below the queued states, so a new request is taken after a timeout and
    // clears the failure, while a running one is left untouched.
    if (txState_ >= kTxSingleQueued) return kSendBusy;
    if (length > tp::kTpMaxMessageLength || (length > 0 && data == nullptr)) return kSendTooLong;
    bus_ = bus;
    txData_ = data;
    txLength_ = static_cast<uint16_t>(length);
    txSent_ = 0;
    txSequence_ = 0;
    txTimer_ = 0;
    options_ = static_cast<uint8_t>(acceptAnyReply ? options_ | kOptionAcceptAnyReply
                                                   : options_ & ~kOptionAcceptAnyReply);
    txState_ = length <= static_cast<size_t>(tp::kTpSendSingleFrameMax) ? kTxSingleQueued : kTxFirstQueued;
    return kSendAccepted;
}

// The scratch payload is what a running send reads from: it is written only once the send is sure
// to be taken.
int TpSession::SendOp(const char* bus, uint8_t op) {
    if ((options_ & kOptionEnabled) == 0) return kSendDisabled;
    if (txState_ >= kTxSingleQueued) return kSendBusy;
    scratch_[0] = op;
    return StartSend(bus, scratch_, 1, false);
}

int TpSession::SendOp2(const char* bus, uint8_t op, uint8_t argument) {
    if ((options_ & kOptionEnabled) == 0) return kSendDisabled;
    if (txState_ >= kTxSingleQueued) return kSendBusy;
    scratch_[0] = op;
    scratch_[1] = argument;
    return StartSend(bus, scratch_, 2, false);
}

bool TpSession::Accepts(const DiagRxSlot& frame) const {
    if ((options_ & kOptionEnabled) == 0 || frame.length == 0) return false;
    const bool frame29 = (frame.flags & kFrameFlag29Bit) != 0;
    const bool session29 = (options_ & kOption29BitRx) != 0;
    // The same number can be an 11-bit or a 29-bit ID, so the width has to agree as well.
    if ((frame.arbId == primaryRxId_ || frame.arbId == secondaryRxId_) && frame29 == session29) return true;
    return (options_ & kOptionAcceptAnyReply) != 0 && (frame.arbId & tp::kTpAnyReplyBits) != 0;
}

void TpSession::ResetReceive() {
    rxState_ = kRxIdle;
    rxReceived_ = 0;
    rxExpected_ = 0;
    rxTimer_ = 0;
}

void TpSession::OnFrame(const DiagRxSlot& frame) {
    if (!Accepts(frame)) return;
    const uint8_t* bytes = frame.data.data();
    const uint8_t type = tp::TpType(bytes);

    if (rxState_ == kRxIdle && type == tp::kTpSingleFrame) {
        // A message longer than the buffer is cut to fit: a length nibble of 5 with a capacity of
        // 3 completes with 3 bytes.
        uint16_t length = std::min<uint16_t>(tp::TpLowNibble(bytes), rxCapacity_);
        if (length >= 8) length = tp::kTpSingleFrameMax;
        messageArbId_ = frame.arbId;
        messageFlags_ = frame.flags;
        if (length > 0) std::memcpy(rxBuffer_, bytes + tp::kTpSingleHeaderLength, length);
        rxReceived_ = length;
        rxExpected_ = length;
        rxState_ = kRxComplete;
    } else if (rxState_ == kRxIdle && type == tp::kTpFirstFrame) {
        const uint16_t total = tp::TpFirstFrameLength(bytes);
        messageArbId_ = frame.arbId;
        messageFlags_ = frame.flags;
        rxReceived_ = 0;
        // A message larger than the buffer is not taken at all: no flow control invites the rest.
        if (total <= rxCapacity_) {
            const uint16_t n = std::min<uint16_t>(total, tp::kTpFirstFrameData);
            if (n > 0) std::memcpy(rxBuffer_, bytes + tp::kTpFirstHeaderLength, n);
            rxReceived_ = n;
            rxExpected_ = total;
            rxState_ = kRxFlowControlOwed;
            rxTimer_ = kReceiveStallTicks;
        }
    } else if (rxState_ == kRxConsecutive && type == tp::kTpConsecutiveFrame) {
        // The sequence nibble is not checked: frames arrive in bus order.
        const uint16_t stillExpected = static_cast<uint16_t>(rxExpected_ - rxReceived_);
        const uint16_t room = static_cast<uint16_t>(rxCapacity_ - rxReceived_);
        // The limit by what is still expected keeps padding out: a 15-byte message takes 6 bytes
        // from the first frame, then 7, then only 2.
        const uint16_t n = std::min<uint16_t>({tp::kTpConsecutiveFrameData, stillExpected, room});
        if (n > 0) std::memcpy(rxBuffer_ + rxReceived_, bytes + tp::kTpSingleHeaderLength, n);
        rxReceived_ = static_cast<uint16_t>(rxReceived_ + n);
        messageFlags_ |= frame.flags;
        if (rxReceived_ >= rxExpected_) {
            rxTimer_ = 0;
            rxState_ = kRxComplete;
        }
    } else if (rxState_ > kRxComplete) {
        ResetReceive();
    }

    // Kept apart from the receive chain above, so flow control counts in any receive state.
    // Stopping the timer keeps a long run of consecutive frames from being marked failed.
    if (txState_ == kTxAwaitFlowControl && type == tp::kTpFlowControl) {
        peerBlockSize_ = tp::TpFlowBlockSize(bytes);
        peerSeparationTime_ = tp::TpFlowSeparationTime(bytes);
        txState_ = kTxConsecutive;
        txTimer_ = 0;
    }
}

// The caller has checked that the ring has room, and header plus payload must fit the 8 data
// bytes: 1 + 7 or 2 + 6.
void TpSession::Queue(DiagTxRing& ring, const uint8_t* head, size_t headLength, const uint8_t* bytes, size_t n) {
    DiagTxSlot& slot = ring.NextFree();
    slot.data.fill(tp::kTpPad);
    std::memcpy(slot.data.data(), head, headLength);
    if (n > 0) std::memcpy(slot.data.data() + headLength, bytes, n);
    slot.arbId = txId_;
    slot.length = tp::kTpFrameLength;
    slot.flags = (options_ & kOption29BitTx) != 0 ? kFrameFlag29Bit : 0;
    ring.Commit();
}

void TpSession::Service(DiagTxRing& ring) {
    // NextFree on a full ring would clear the oldest waiting frame. Returning before any state
    // changes means the same step is tried again on the next call.
    if (ring.Full()) return;
    // The owed flow control goes ahead of the session's own request, since the peer holds back the
    // rest of its reply until it arrives.
    if (rxState_ == kRxFlowControlOwed) {
        uint8_t flowControl[tp::kTpFlowControlLength];
        tp::WriteTpFlowControl(flowControl, tp::kTpFlowContinue, 0x00, separationTime_);
        Queue(ring, flowControl, sizeof flowControl, nullptr, 0);
        rxState_ = kRxConsecutive;
        rxTimer_ = kReceiveStallTicks;
        return;
    }
    if (rxState_ > kRxComplete) ResetReceive();

    if (txState_ == kTxFirstQueued) {
        uint8_t head[tp::kTpFirstHeaderLength];
        tp::WriteTpFirstHeader(head, txLength_);
        // A 20-byte request leaves as 6 bytes here, then 7 and 7 with sequence numbers 1 and 2;
        // after 15 the number wraps to 0.
        Queue(ring, head, sizeof head, txData_, tp::kTpFirstFrameData);
        txSent_ = tp::kTpFirstFrameData;
        txSequence_ = 1;
        txState_ = kTxAwaitFlowControl;
        txTimer_ = kFlowControlTimeoutTicks;
    } else if (txState_ == kTxConsecutive) {
        const uint8_t head = tp::TpConsecutiveHeader(txSequence_);
        const size_t n = std::min<size_t>(tp::kTpConsecutiveFrameData, txLength_ - txSent_);
        Queue(ring, &head, 1, txData_ + txSent_, n);
        txSent_ = static_cast<uint16_t>(txSent_ + n);
        txSequence_ = static_cast<uint8_t>((txSequence_ + 1) & 0x0F);
        // Idle means the last frame is in the ring, not that it has reached the bus.
        if (txSent_ >= txLength_) txState_ = kTxIdle;
    } else if (txState_ == kTxSingleQueued) {
        const uint8_t head = tp::TpSingleHeader(txLength_);
        Queue(ring, &head, 1, txData_, txLength_);
        txState_ = kTxIdle;
    }
}

void TpSession::Tick() {
    // A timer at 0 is stopped, and one set to 100 expires on the hundredth tick. Expiry drops a
    // partly received message, but leaves a send in the failed state for GetTxStatus to report.
    if (rxTimer_ != 0 && --rxTimer_ == 0) ResetReceive();
    if (txTimer_ != 0 && --txTimer_ == 0) txState_ = kTxFailed;
}

int TpSession::GetTxStatus() const {
    if (txState_ == kTxFailed) return kTxStatusFailed;
    return txState_ == kTxIdle ? kTxStatusIdle : kTxStatusBusy;
}

}  // namespace zorv::aldrith::diagnostics
