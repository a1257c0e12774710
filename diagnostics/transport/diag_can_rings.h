#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <string>

#include "diagnostics/transport/diag_frame_rings.h"
#include "diagnostics/transport/diag_stream_kind.h"
#include "diagnostics/transport/tp_session.h"
#include "platform/can/can_comm.h"
#include "protocol/diag_transport.h"

namespace zorv::aldrith::diagnostics {

// The process's one pair of diagnostic frame rings: a receive ring filled from one stream session of
// the bus, whose filter depends on the kind of work being done, and a transmit ring drained through
// single sends. Used only by the device list's operations, one at a time under the backend's call
// mutex, so it has no lock of its own.
class DiagCanRings {
public:
    using ReceiveCallback = void (*)(const char* bus, uint32_t arbId, const uint8_t* bytes, uint16_t length,
                                     void* context);

    static constexpr uint32_t kErrorStreamStatus = 0x1;  // a stream read reported a non-zero status
    static constexpr uint32_t kErrorRxOverflow = 0x2;    // a frame was dropped: the receive ring was full
    static constexpr int kMaxSendFailuresPerPass = 10;
    static constexpr std::chrono::milliseconds kSendRetryPause{5};
    static constexpr int kReopenDrainReads = 10;
    static constexpr uint32_t kReadBatch = 64;
    // Frames the bus keeps for the stream while nobody reads it. A device at separation time 0 sends
    // a whole reply without waiting, so a reader that the machine deschedules for a moment must find
    // every frame of the longest one still there (first frame and 585 consecutive frames), with room
    // to spare for the other transport traffic the filter lets through.
    static constexpr uint32_t kStreamDepth = 1024;
    static constexpr uint32_t kLongestReplyFrames = 1 + (protocol::diag::kTpMaxMessageLength - 6 + 6) / 7;
    static_assert(kStreamDepth >= kLongestReplyFrames + 256, "the stream holds the longest reply and more");

    static DiagCanRings& Instance();

    // Resets both rings and opens the stream of `kind` for `deviceNumber` on `bus`. A stream still
    // open (an earlier operation that returned early) is closed first, so sessions never pile up on
    // the bus. Returns the platform's status; a failed open leaves no session.
    int OpenStream(const char* bus, uint8_t kind, uint32_t deviceNumber);
    // Closes and reopens the stream with the stored kind and number, emptying the receive ring, then
    // reads and discards what was already waiting.
    void ReopenStream();
    void CloseStream();
    // Moves up to 64 waiting frames into the receive ring.
    void ReadStream();

    DiagRxRing& Rx() { return rx_; }
    DiagTxRing& Tx() { return tx_; }

    // Queues a plain frame: 1 when queued, 0 when the transmit ring is full. Lengths 1-8 copy that
    // many bytes; 0 or more than 8 copy none but the frame is still queued.
    int PushFrame(uint32_t arbId, uint8_t length, const uint8_t* data);

    // One pass of traffic: the session's next frame, the transmit ring sent (up to 10 failed sends),
    // the stream read, and every received frame through the session; a completed message goes to
    // `callback` and is released.
    void Pump(TpSession& session, ReceiveCallback callback, void* context);

    uint32_t StreamSession() const { return session_; }
    int LastStreamStatus() const { return lastStatus_; }
    uint32_t ErrorBits() const { return errorBits_; }
    void ClearErrorBits() { errorBits_ = 0; }
    uint8_t StreamKind() const { return kind_; }
    uint32_t StreamDeviceNumber() const { return deviceNumber_; }
    const std::string& StreamBus() const { return bus_; }
    // Pump passes run since the process started.
    uint64_t PassCount() const { return passes_; }

private:
    DiagCanRings() = default;
    int Open();

    std::string bus_;
    uint32_t session_ = 0;
    int lastStatus_ = 0;
    uint32_t errorBits_ = 0;
    uint8_t kind_ = 0;
    uint32_t deviceNumber_ = 0;
    std::array<platform::can::_canframe_t, kReadBatch> readBuffer_{};
    DiagRxRing rx_;
    DiagTxRing tx_;
    uint64_t passes_ = 0;
};

// Keeps the diagnostic stream open for one operation and closes it on every way out.
class ScopedDiagStream {
public:
    ScopedDiagStream(const char* bus, uint8_t kind, uint32_t deviceNumber) {
        status_ = DiagCanRings::Instance().OpenStream(bus, kind, deviceNumber);
    }
    ~ScopedDiagStream() { DiagCanRings::Instance().CloseStream(); }
    ScopedDiagStream(const ScopedDiagStream&) = delete;
    ScopedDiagStream& operator=(const ScopedDiagStream&) = delete;

    int Status() const { return status_; }

private:
    int status_ = 0;
};

}  // namespace zorv::aldrith::diagnostics
