#pragma once

#include <cstddef>
#include <cstdint>

#include "diagnostics/transport/diag_frame_rings.h"

namespace zorv::aldrith::diagnostics {

// One channel of the multi-frame diagnostic transport to one device: a request leaves as a single
// frame, or as a first frame, the peer's flow control and consecutive frames; a reply comes back the
// same way into the caller's buffer. The refresh and each command keep one on their stack for the
// duration of their work; the rings it reads from and writes to are passed in.
class TpSession {
public:
    enum RxState : uint32_t { kRxIdle = 0, kRxFlowControlOwed = 1, kRxConsecutive = 2, kRxComplete = 3 };
    enum TxState : uint32_t {
        kTxIdle = 0,
        kTxFailed = 1,
        kTxSingleQueued = 2,
        kTxFirstQueued = 3,
        kTxAwaitFlowControl = 4,
        kTxConsecutive = 5,
    };
    // StartSend results.
    enum SendResult : int { kSendAccepted = 0, kSendBusy = 1, kSendTooLong = 2, kSendDisabled = 3 };
    // GetTxStatus results.
    enum TxStatus : int { kTxStatusIdle = 0, kTxStatusBusy = 1, kTxStatusFailed = 2 };

    static constexpr uint8_t kOptionEnabled = 0x1;
    static constexpr uint8_t kOption29BitRx = 0x2;
    static constexpr uint8_t kOption29BitTx = 0x4;
    static constexpr uint8_t kOptionAcceptAnyReply = 0x8;

    static constexpr uint16_t kFlowControlTimeoutTicks = 100;
    static constexpr uint32_t kReceiveStallTicks = 500;

    // Clears every field, stores these and enables the session with 29-bit IDs both ways.
    void Init(uint8_t* rxBuffer, uint16_t rxCapacity, uint32_t secondaryRxId, uint32_t primaryRxId, uint32_t txId,
              uint8_t separationTime);

    // Queues `data` (not copied: it must outlive the send) for `bus`. Refused with kSendTooLong above
    // the 4095 bytes a first frame can announce, so a longer request never leaves with a wrapped
    // length; nothing is queued then.
    int StartSend(const char* bus, const uint8_t* data, size_t length, bool acceptAnyReply);
    // One- and two-byte requests from the session's own scratch payload.
    int SendOp(const char* bus, uint8_t op);
    int SendOp2(const char* bus, uint8_t op, uint8_t argument);

    // Receive step for one frame of the receive ring.
    void OnFrame(const DiagRxSlot& frame);
    // Transmit step: queues at most one frame into `ring`, nothing while it is full.
    void Service(DiagTxRing& ring);
    // Advances both timers by one tick (about 1 ms).
    void Tick();

    int GetTxStatus() const;

    bool MessageComplete() const { return rxState_ == kRxComplete; }
    uint32_t MessageArbId() const { return messageArbId_; }
    const uint8_t* MessageData() const { return rxBuffer_; }
    uint16_t MessageLength() const { return rxReceived_; }
    void ReleaseMessage() {
        if (rxState_ == kRxComplete) rxState_ = kRxIdle;
    }

    const char* Bus() const { return bus_; }
    uint32_t TxId() const { return txId_; }
    uint32_t PrimaryRxId() const { return primaryRxId_; }
    uint32_t SecondaryRxId() const { return secondaryRxId_; }
    uint8_t SeparationTime() const { return separationTime_; }
    uint32_t RxState() const { return rxState_; }
    uint32_t TxStateValue() const { return txState_; }
    uint8_t PeerBlockSize() const { return peerBlockSize_; }
    uint8_t PeerSeparationTime() const { return peerSeparationTime_; }

private:
    bool Accepts(const DiagRxSlot& frame) const;
    void ResetReceive();
    // Appends one 8-byte frame for the transmit ID: `headLength` header bytes, `n` payload bytes,
    // the rest padded.
    void Queue(DiagTxRing& ring, const uint8_t* head, size_t headLength, const uint8_t* bytes, size_t n);

    uint32_t rxState_ = kRxIdle;
    uint32_t txState_ = kTxIdle;
    uint8_t* rxBuffer_ = nullptr;
    uint16_t rxCapacity_ = 0;
    const uint8_t* txData_ = nullptr;
    const char* bus_ = nullptr;
    uint32_t primaryRxId_ = 0;
    uint32_t txId_ = 0;
    uint32_t secondaryRxId_ = 0;
    uint32_t rxTimer_ = 0;
    uint16_t rxReceived_ = 0;
    uint16_t rxExpected_ = 0;
    uint16_t txLength_ = 0;
    uint16_t txSent_ = 0;
    uint8_t txSequence_ = 0;
    uint8_t separationTime_ = 0;
    uint32_t messageArbId_ = 0;
    uint8_t messageFlags_ = 0;
    uint8_t scratch_[2] = {};
    uint8_t peerBlockSize_ = 0;
    uint8_t peerSeparationTime_ = 0;
    uint16_t txTimer_ = 0;
    uint8_t options_ = 0;
};

}  // namespace zorv::aldrith::diagnostics
