// Fuzzes the transport's reassembly of what a device sends back: any sequence of frames (single,
// first, consecutive, flow control, of the session's IDs or others), timer ticks, sends and
// releases. The reply buffer is exactly its capacity on the heap, so a write past it is a finding;
// a completed message never claims more than the buffer holds, and every frame queued for the bus
// is at most 8 bytes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "diagnostics/transport/diag_frame_rings.h"
#include "diagnostics/transport/tp_session.h"
#include "fuzz/fuzz_support.h"
#include "protocol/diag_transport.h"
#include "protocol/mot_controller_frames.h"

namespace {

using zorv::aldrith::diagnostics::DiagRxSlot;
using zorv::aldrith::diagnostics::DiagTxRing;
using zorv::aldrith::diagnostics::kFrameFlag29Bit;
using zorv::aldrith::diagnostics::TpSession;

namespace tp = zorv::aldrith::protocol::diag;

// Motor controller 3 on its slot, with its real-number reply channel as the secondary receive ID.
constexpr uint32_t kFamily = zorv::aldrith::protocol::mot_controller::kFamilyBase;
constexpr uint32_t kPrimaryRxId = tp::DiagId(kFamily, tp::kTpReplyPart, 3);
constexpr uint32_t kSecondaryRxId = tp::DiagId(kFamily, tp::kDiscoveryReplyPart, 3);
constexpr uint32_t kTxId = tp::DiagId(kFamily, tp::kTpRequestPart, 3);
constexpr uint32_t kOtherDeviceReplyId = tp::DiagId(kFamily, tp::kTpReplyPart, 0);
constexpr uint32_t kNoChannelId = 0x123;  // no diagnostic channel's

void Require(bool condition, const char* what) { fuzz_support::Require(condition, "tp_session", what); }

// Reads the input a byte at a time; zero once it is used up.
class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool More() const { return at_ < size_; }
    uint8_t Next() { return at_ < size_ ? data_[at_++] : 0; }
    uint16_t Next16() { return static_cast<uint16_t>(Next() | (Next() << 8)); }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

uint32_t FrameId(uint8_t choice) {
    switch (choice % 4) {
        case 0: return kPrimaryRxId;
        case 1: return kSecondaryRxId;
        case 2: return kOtherDeviceReplyId;
        default: return kNoChannelId;
    }
}

void CheckMessage(const TpSession& session, uint16_t capacity, const uint8_t* buffer) {
    if (!session.MessageComplete()) return;
    Require(session.MessageLength() <= capacity, "a message longer than its buffer");
    Require(session.MessageData() == buffer || session.MessageLength() == 0, "a message outside its buffer");
    unsigned sum = 0;
    for (uint16_t i = 0; i < session.MessageLength(); ++i) sum += session.MessageData()[i];  // read it all
    (void)sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Bytes in(data, size);
    const uint16_t capacity = static_cast<uint16_t>(in.Next16() % 4097);
    const std::unique_ptr<uint8_t[]> buffer(capacity > 0 ? new uint8_t[capacity] : nullptr);
    const std::vector<uint8_t> request(4096, 0x5A);
    TpSession session;
    session.Init(buffer.get(), capacity, kSecondaryRxId, kPrimaryRxId, kTxId, in.Next() % 4);
    DiagTxRing ring;

    while (in.More()) {
        const uint8_t op = in.Next();
        switch (op % 6) {
            case 0:
            case 1: {  // a frame from the bus
                DiagRxSlot frame;
                frame.length = static_cast<uint8_t>(in.Next() % 9);
                for (uint8_t& b : frame.data) b = in.Next();
                for (uint8_t i = frame.length; i < frame.data.size(); ++i) frame.data[i] = 0;
                const uint8_t idChoice = in.Next();
                frame.arbId = FrameId(idChoice);
                frame.flags = (idChoice & 0x80) != 0 ? 0 : kFrameFlag29Bit;
                session.OnFrame(frame);
                break;
            }
            case 2:
                for (uint8_t n = in.Next(); n > 0; --n) session.Tick();
                break;
            case 3: {
                session.Service(ring);
                while (ring.Count() > 0) {
                    Require(ring.Oldest().length <= 8, "a frame longer than 8 bytes was queued");
                    ring.Pop();
                }
                break;
            }
            case 4:
                session.StartSend("can0", request.data(), in.Next16() % (request.size() + 2) % request.size(),
                                  (in.Next() & 1) != 0);
                break;
            default:
                session.ReleaseMessage();
                break;
        }
        CheckMessage(session, capacity, buffer.get());
    }
    return 0;
}
