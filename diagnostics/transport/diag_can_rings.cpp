/*
 * Moves diagnostics frames between the CAN bus and a transport session through two rings, one for
 * each direction. Pump is one pass: the session queues what it wants to send, the transmit ring is
 * emptied to the bus, then the stream is read into the receive ring and fed to the session frame
 * by frame. A stream must have been opened for anything to be received; without one, Pump still
 * sends.
 */
#include "diagnostics/transport/diag_can_rings.h"

#include <cstring>

#include "diagnostics/transport/transport_sleep.h"

namespace zorv::aldrith::diagnostics {

namespace can = platform::can;

DiagCanRings& DiagCanRings::Instance() {
    static DiagCanRings* const instance = new DiagCanRings();
    return *instance;
}

int DiagCanRings::Open() {
    const DiagStreamFilter filter = DiagStreamFilterFor(kind_, deviceNumber_);
    uint32_t session = 0;
    int status = 0;
    can::CANComm_OpenStreamSession(&session, filter.id, filter.mask, kStreamDepth, &status, bus_.c_str(), false);
    lastStatus_ = status;
    // A handle is kept only on success, because the other methods take a nonzero session_ to mean
    // an open stream.
    session_ = status == 0 ? session : 0;
    return status;
}

int DiagCanRings::OpenStream(const char* bus, uint8_t kind, uint32_t deviceNumber) {
    // Must precede the assignment of bus_, since the old session is closed on the bus it was
    // opened on.
    CloseStream();
    rx_.Reset();
    tx_.Reset();
    bus_ = bus == nullptr ? "" : bus;
    kind_ = kind;
    deviceNumber_ = deviceNumber;
    return Open();
}

// Keeps the bus, kind and device number, and also the frames waiting to be sent. The reads after
// the open throw their frames away, so that the session starts with what arrives from then on.
void DiagCanRings::ReopenStream() {
    CloseStream();
    rx_.Reset();
    Open();
    for (int i = 0; i < kReopenDrainReads && session_ != 0; ++i) {
        uint32_t count = 0;
        int status = 0;
        can::CANComm_ReadStreamSession(session_, readBuffer_.data(), kReadBatch, &count, &status, bus_.c_str(), false);
    }
}

void DiagCanRings::CloseStream() {
    if (session_ != 0) can::CANComm_CloseStreamSession(session_, bus_.c_str(), false);
    session_ = 0;
}

void DiagCanRings::ReadStream() {
    if (session_ == 0) return;
    uint32_t count = 0;
    int status = 0;
    can::CANComm_ReadStreamSession(session_, readBuffer_.data(), kReadBatch, &count, &status, bus_.c_str(), false);
    lastStatus_ = status;
    // The error bit is added to those already set, and frames delivered along with a bad status
    // are still processed.
    if (status != 0) errorBits_ |= kErrorStreamStatus;
    if (count > kReadBatch) count = kReadBatch;
    for (uint32_t i = 0; i < count; ++i) {
        // A full ring keeps its older frames and drops the new one; the loop goes on through the
        // rest of the batch.
        if (rx_.Full()) {
            errorBits_ |= kErrorRxOverflow;
            continue;
        }
        const can::_canframe_t& frame = readBuffer_[i];
        DiagRxSlot& slot = rx_.NextFree();
        slot.length = frame.len > 8 ? 8 : frame.len;
        std::memcpy(slot.data.data(), frame.data, slot.length);
        slot.arbId = frame.arbID;
        slot.flags = kFrameFlag29Bit;
        rx_.Commit();
    }
}

// Returns 1 when the frame was queued and 0 when the ring is full. It only queues: the frame
// leaves in a later Pump.
int DiagCanRings::PushFrame(uint32_t arbId, uint8_t length, const uint8_t* data) {
    if (tx_.Full()) return 0;
    DiagTxSlot& slot = tx_.NextFree();
    if (length >= 1 && length <= 8 && data != nullptr) std::memcpy(slot.data.data(), data, length);
    slot.arbId = arbId;
    slot.length = length;
    slot.flags = kFrameFlag29Bit;
    tx_.Commit();
    return 1;
}

void DiagCanRings::Pump(TpSession& session, ReceiveCallback callback, void* context) {
    ++passes_;
    const char* bus = session.Bus() != nullptr ? session.Bus() : bus_.c_str();

    session.Service(tx_);
    int failures = 0;
    // The failure count covers the whole pass and is not reset by a success, which bounds the time
    // spent on a bus that refuses frames. A refused frame stays at the front, so the order holds
    // and the next pass resumes with it.
    while (tx_.Count() > 0 && failures < kMaxSendFailuresPerPass) {
        const DiagTxSlot& frame = tx_.Oldest();
        const uint8_t length = frame.length > 8 ? 8 : frame.length;
        if (can::CANbus_SendFrame(frame.arbId, frame.data.data(), length, bus, false) == 0) {
            tx_.Pop();
            // Once the flow control has come, every consecutive frame leaves in this same pass.
            session.Service(tx_);
        } else {
            TransportSleep(kSendRetryPause);
            ++failures;
        }
    }

    // Receiving comes after sending, so whatever the session wants to send in answer to these
    // frames waits for the next pass.
    ReadStream();
    while (rx_.Count() > 0) {
        session.OnFrame(rx_.Oldest());
        if (session.MessageComplete()) {
            // Without a callback a complete message is still released, so that it does not stay in
            // the session; with one, the release waits until the callback has returned.
            if (callback != nullptr) {
                callback(bus, session.MessageArbId(), session.MessageData(), session.MessageLength(), context);
            }
            session.ReleaseMessage();
        }
        rx_.Pop();
    }
}

}  // namespace zorv::aldrith::diagnostics
