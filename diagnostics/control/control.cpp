/*
 * Turns drive requests into a CAN frame that is repeated on a timer until the requests stop.
 * HandleRequest packs the query, stores the frame with its bus, ID and enable flags under the
 * mutex and sets the age to zero; it sends nothing itself. Step, run by the worker or called
 * directly, finishes a changed frame with its check bit, ages the request and sends while the age
 * is below the limit. NextRest reads the same age to choose between ticking and a long rest.
 */
#include "diagnostics/control/control.h"

#include <chrono>

#include "diagnostics/backend/diag_error_code.h"
#include "diagnostics/control/motor_controller_target.h"
#include "protocol/bit_field.h"
#include "protocol/control_frame_check_bit.h"

namespace zorv::aldrith::diagnostics {
namespace {

namespace dc = protocol::mot_controller::diagnostic_control;
using protocol::BitField;

// How a requested number goes into its field.
enum class Fit {
    kLowBits,     // flags and slots: the low bits of the value
    kSaturate,    // demands: clamped to the field's signed range, so a large demand never wraps
    kModeOrNeutral,  // a mode the field cannot hold asks for neutral
};

struct KeyRow {
    const char* key;
    BitField field;
    Fit fit;
};

// A flag becomes an unsigned field one bit wide, so flags and numbers share one table and one
// write path.
constexpr BitField AsField(protocol::Flag flag) { return BitField{flag.byte, flag.bit, 1, false}; }

// Every frame key of the request and where it goes.
constexpr KeyRow kKeyRows[] = {
    {"demand0", dc::kDemand0, Fit::kSaturate},
    {"demand1", dc::kDemand1, Fit::kSaturate},
    {"controlmode", dc::kMode, Fit::kModeOrNeutral},
    {"enablevoltagecompen", AsField(dc::kVoltageCompensation), Fit::kLowBits},
    {"overridesensorphase", AsField(dc::kOverrideSensorPhase), Fit::kLowBits},
    {"overrideinvert", AsField(dc::kOverrideInvert), Fit::kLowBits},
    {"invertstrategy", AsField(dc::kInvertStrategy), Fit::kLowBits},
    {"enableauxpid1", AsField(dc::kAuxPid1), Fit::kLowBits},
    {"enablearbfeedfwddem1", AsField(dc::kArbFeedFwdOnDemand1), Fit::kLowBits},
    {"profileslotselect0", dc::kProfileSlot0, Fit::kLowBits},
    {"profileslotselect1", dc::kProfileSlot1, Fit::kLowBits},
    {"encurrentlimit", AsField(dc::kCurrentLimit), Fit::kLowBits},
    {"invertdirection", AsField(dc::kInvertDirection), Fit::kLowBits},
    {"sensorphase0", AsField(dc::kSensorPhase0), Fit::kLowBits},
};

constexpr const char* kControlEnableKey = "controlen";
constexpr const char* kRobotEnableKey = "nonfrcroboten";

int64_t Fitted(const KeyRow& row, int value) {
    switch (row.fit) {
        case Fit::kLowBits:
            // For a one-bit flag the mask is 1, so 1 and -1 set it while 2 clears it. The shift
            // needs a width below 32.
            return static_cast<uint32_t>(value) & ((uint32_t{1} << row.field.width) - 1);
        case Fit::kModeOrNeutral:
            // Cutting an oversized mode to its low bits could select another valid mode and drive
            // the motor, hence the range check first.
            return protocol::Fits(row.field, value) ? value : dc::kNeutralMode;
        case Fit::kSaturate:
            break;
    }
    return value;  // WriteField saturates
}

}  // namespace

Control::Control(DiagCanPort& port, bool startWorker) : port_(port) {
    if (!startWorker) return;
    // The rest comes before the tick and is chosen anew on every pass, so the worker changes pace
    // as soon as the age crosses the limit.
    worker_.Start([this] {
        while (!worker_.WaitForStop(NextRest())) Step();
    });
}

Control::~Control() { Stop(); }

void Control::Stop() { worker_.Stop(std::chrono::milliseconds(kDeadmanMs)); }

Control::Frame Control::PackFrame(const QueryMap& query) {
    Frame frame{};
    for (const KeyRow& row : kKeyRows) {
        // A key absent from the query is written as 0 and does not keep its earlier value: a
        // request without "demand0" sets that demand to zero.
        protocol::WriteField(frame.data(), row.field, Fitted(row, QueryGetInt(query, row.key, 0)));
    }
    return frame;
}

Control::Frame Control::WithCheckBit(Frame frame) {
    // The bit is computed before it is written, and on a copy, so latched_ keeps it clear and
    // stays comparable with the next packed request.
    protocol::WriteFlag(frame.data(), dc::kCheckBit, protocol::ControlFrameCheckBit(frame.data()));
    return frame;
}

int Control::HandleRequest(const DeviceEntry& device, const QueryMap& query) {
    const Frame requested = PackFrame(query);
    const bool controlEnable = QueryGetBool(query, kControlEnableKey, false);
    const bool robotEnable = QueryGetBool(query, kRobotEnableKey, false);
    if (!IsMotorControllerId(device.keyId)) return ZORV_DI_FeatureNotSupported;

    bool workerIdle;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        bus_ = EntryText(device.busName);
        arbId_ = DiagnosticControlId(device.keyId);
        robotEnable_ = robotEnable;
        controlEnable_ = controlEnable;
        // The first request is finished even when it packs to all zeros and equals the initial
        // latched_, because dirty_ starts out true.
        if (requested != latched_) {
            latched_ = requested;
            dirty_ = true;
        }
        // Must be read before the age is reset. Afterwards it would be false every time, and a
        // resting worker would not be woken for the new request.
        workerIdle = ageMs_ >= kDeadmanMs;
        ageMs_ = 0;
    }
    // A ticking worker takes the request up at its next tick; waking it would add ticks and age the
    // request faster than every 10 ms.
    if (workerIdle) worker_.Wake();
    return ZORV_DI_OKAY;
}

std::chrono::milliseconds Control::NextRest() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return ageMs_ < kDeadmanMs ? std::chrono::milliseconds(kTickMs) : kIdleRest;
}

void Control::Step() {
    std::string bus;
    uint32_t age;
    bool robotEnable;
    bool controlEnable;
    uint32_t arbId;
    Frame outgoing;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (dirty_) {
            dirty_ = false;
            outgoing_ = WithCheckBit(latched_);
        }
        // The age stops growing once it reaches the start value, so it can never wrap round to a
        // small number and pass for a fresh request. The initial 65535 therefore stays put.
        if (ageMs_ < kAgeAtStart) ageMs_ += kTickMs;
        bus = bus_;
        age = ageMs_;
        robotEnable = robotEnable_;
        controlEnable = controlEnable_;
        arbId = arbId_;
        outgoing = outgoing_;
    }
    // Ageing comes before this test: after a request at age 0 the ticks see 10, 20 and so on, so
    // nine send and the tenth, at 100, does not. Sending works on the copies with the mutex
    // released, so a slow port does not hold up HandleRequest.
    if (age >= kDeadmanMs) return;
    // Send results are not looked at: the next tick sends again while the deadman allows.
    if (controlEnable) port_.Send(arbId, outgoing.data(), static_cast<uint8_t>(outgoing.size()), bus);
    if (robotEnable) {
        port_.Send(kRobotEnableId, kRobotEnableData.data(), static_cast<uint8_t>(kRobotEnableData.size()), bus);
    }
}

Control::Frame Control::LatchedFrame() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return latched_;
}

// Lags behind LatchedFrame until the next Step after a changed request.
Control::Frame Control::OutgoingFrame() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return outgoing_;
}

uint32_t Control::RequestAgeMs() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return ageMs_;
}

}  // namespace zorv::aldrith::diagnostics
