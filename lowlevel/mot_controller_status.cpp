// The motor controller's status getters. Every getter receives the newest copy of its status frame,
// undoes the frame's scrambling, decodes its fields through the rows of the protocol layer's
// frame table (protocol/mot_controller_frames.h) and returns the receive result (also kept as the last error). When
// no frame arrived, the outputs are still written, decoded from eight zero bytes.

#include <initializer_list>
#include <optional>

#include "lowlevel/fixed_point.h"
#include "lowlevel/mot_controller_lowlevel.h"
#include "protocol/bit_field.h"
#include "protocol/mot_controller_frames.h"
#include "protocol/status_frame_scrambling.h"
#include "platform/sim/sim_platform.h"

namespace zorv::aldrith::motorcontrol::lowlevel {

namespace st = protocol::mot_controller;
using protocol::FrameRow;
using zorv::aldrith::protocol::ScrambleKeyKind;
using zorv::aldrith::protocol::ScrambleSelectorBits;
using zorv::aldrith::lowlevel::TruncToInt32;

namespace {

// Answered for loop 0 when the applied mode is percent output, 5 or disabled; the target output is
// then 0.
constexpr ErrorCode kNoTargetInThisMode = 105;
// Answered for loop 1 outside the two motion-profile modes, the only ones in which that loop's
// target is read.
constexpr ErrorCode kNoAuxiliaryTarget = 102;
// Lookup key handed to the simulator, so it has to match the name the value is stored under there.
constexpr char kStatorCurrentPhysicsName[] = "CurrentStator";

// One received status frame, descrambled.
struct Received {
    ErrorCode code = 0;
    // Zeroed so that the decoders below read defined bytes even if a receive writes nothing.
    uint8_t data[8] = {};

    bool Flag(protocol::Flag f) const { return protocol::ReadFlag(data, f); }
    int32_t Field(protocol::BitField f) const { return protocol::ReadField(data, f); }
    // The result is a 32-bit integer: any fraction left by the scale is dropped toward zero, so
    // 2.9 becomes 2 and -2.9 becomes -2.
    int32_t Scaled(protocol::ScaledField f) const { return static_cast<int32_t>(protocol::ReadScaled(data, f)); }
    int32_t Le(protocol::LeField f) const { return protocol::ReadLe(data, f); }
};

// Fetches one frame and returns its bytes ready for decoding, with the receive code beside them.
// The code is only carried here; it becomes the last error when the getter passes it to
// SetLastError.
Received Receive(const MotController_LowLevel& device, uint32_t apiPart, std::optional<ScrambleSelectorBits> selector) {
    Received rx;
    // The OR works as an addition because the API part carries no device number of its own; the
    // base ID supplies it.
    const uint32_t id = device.GetBaseID() | apiPart;
    uint8_t len = 0;
    rx.code = device.ReceiveFrame(id, rx.data, &len, true);
    // Frames without a selector are used as received. For the others the device number enters the
    // descrambling, so it is taken from the same ID that was received on. This step must come
    // before any field is read.
    if (selector)
        zorv::aldrith::protocol::DescrambleStatusFrame(
            rx.data, *selector, ScrambleKeyKind::kMotController,
            static_cast<int>(protocol::arbid::DeviceNumber(id)));
    return rx;
}

// A row keeps the API part and its selector together, so a getter cannot pair a frame with the
// wrong scrambling. The fields it then reads must belong to that same row.
Received Receive(const MotController_LowLevel& device, const FrameRow& frame) {
    return Receive(device, frame.apiPart, frame.selector);
}

// The argument order is the priority: codes 0, -3, 5 give -3. An empty list or all zeros gives 0.
constexpr ErrorCode FirstNonZero(std::initializer_list<ErrorCode> codes) {
    for (const ErrorCode code : codes)
        if (code != 0) return code;
    return 0;
}

// The closed-loop frame of one PID loop together with the layout flag that says how to read it.
// Only the compact layout has room for a scramble selector; the wide one fills byte 7 with data,
// which must not be mistaken for a selector.
struct ClosedLoopFrame {
    Received values;
    bool compact = false;
    ErrorCode code = 0;  // the first failure of the two receives
};

// Takes two receives, because the layout flag sits in the sensor1 frame for both loops. Any pidIdx
// other than 0 selects the second loop.
ClosedLoopFrame ReceiveClosedLoop(const MotController_LowLevel& device, int pidIdx) {
    ClosedLoopFrame frame;
    const Received layout = Receive(device, st::sensor1::kFrame);
    // The flag must be known before the next receive, since the layouts use different frames. If
    // the layout receive fails, the second one still runs with the layout the flag decodes to, and
    // the failure is reported through the combined code.
    frame.compact = layout.Flag(st::sensor1::kCompactClosedLoopLayout);
    const FrameRow& compact = pidIdx == 0 ? st::closed_loop::kFrame0 : st::closed_loop::kFrame1;
    const FrameRow& wide = pidIdx == 0 ? st::closed_loop::kWideFrame0 : st::closed_loop::kWideFrame1;
    frame.values = Receive(device, frame.compact ? compact : wide);
    // The layout code comes first, because a failure there puts the reading of the values in doubt
    // as well.
    frame.code = FirstNonZero({layout.code, frame.values.code});
    return frame;
}

int RiseToRiseUs(const Received& rx) {
    // Adding 0.5 before truncating rounds to the nearest microsecond: a product of 99.6 becomes
    // 100.1 and then 100, while 99.4 becomes 99.9 and then 99.
    return TruncToInt32(rx.Field(st::pulse_width::kRiseToRise) * st::pulse_width::kUsPerRiseToRiseUnit + 0.5);
}

int RiseToFallUs(int riseToRiseUs, int32_t position) {
    // The masked bits of the position are the high time as a share of the period, so a quarter of
    // full scale in a 4000 us period gives 1000 us. Multiplying first matters: in integer
    // arithmetic, dividing a share below full scale first would give 0.
    return riseToRiseUs * (position & st::pulse_width::kDutyMask) / st::pulse_width::kDutyFullScale;
}

// The arbitrary feed-forward travels as the top eight bits of an 11-bit percentage; the missing
// low bits are filled with their midpoint, and the most negative value is full reverse.
double ArbFeedFwd(const Received& rx) {
    const int32_t v = rx.Field(st::trajectory::kArbFeedFwd);
    // Without this case -128 would give 8 * -128 - 7 = -1031, which is beyond full reverse.
    if (v == -128) return -1.0;
    // Zero needs its own case, since the formula below would turn it into -7 / 1023, a small
    // reverse output.
    if (v == 0) return 0.0;
    // The midpoint is added away from zero, which keeps both signs symmetric: 127 gives 1023 /
    // 1023 = 1.0, -127 gives -1.0, and 1 gives 15 / 1023, about 0.015.
    return (v > 0 ? 8 * v + 7 : 8 * v - 7) / 1023.0;
}

// A null result marks a loop index other than 0 or 1; callers test for it before they dereference
// the row.
const FrameRow* TrajectoryFrame(int pidIdx) {
    if (pidIdx == 0) return &st::trajectory::kFrame0;
    if (pidIdx == 1) return &st::trajectory::kFrame1;
    return nullptr;
}

// The simulated device of this object's own model (the models without a current frame).
platform::DeviceType SimDeviceKindOf(const MotController_LowLevel& device) {
    namespace arbid = protocol::arbid;
    // Only the device type fields are compared, because the base ID also holds the device number.
    // This test comes first, so the zd kind is consulted only for the other family.
    if (arbid::DeviceTypeField(device.GetBaseID()) == arbid::DeviceTypeField(kPellanFamilyBase))
        return platform::DeviceType::PellanTVK;
    return device.IsZdKind() ? platform::DeviceType::MorvoZD : platform::DeviceType::MorvoQRK;
}

}  // namespace

// ---- kStatusGeneral: output, limit switches, mode, faults ---------------------------------------------------------

ErrorCode MotController_LowLevel::GetInverted(bool* out) {
    // The getters that follow share this shape: one receive, decoding into the outputs, then the
    // code through SetLastError. Each call receives again, so values from separate calls can come
    // from different frames.
    const Received rx = Receive(*this, st::general::kFrame);
    *out = rx.Flag(st::general::kInverted);
    return SetLastError(rx.code);
}

ErrorCode MotController_LowLevel::GetMotorOutputPercent(double* out) {
    // The result is a fraction of full output, not a number up to 100: a field value of 1023 gives
    // 1.0 and -512 gives about -0.5.
    const Received rx = Receive(*this, st::general::kFrame);
    *out = rx.Field(st::general::kOutputPercent) / 1023.0;
    return SetLastError(rx.code);
}

ErrorCode MotController_LowLevel::GetAppliedControlMode(int* out) {
    // This is the mode the device reports. GetClosedLoopTarget uses the mode held on the host side
    // instead, so the two can differ for a while.
    const Received rx = Receive(*this, st::general::kFrame);
    *out = rx.Field(st::general::kAppliedMode);
    return SetLastError(rx.code);
}

ErrorCode MotController_LowLevel::IsFwdLimitSwitchClosed(int* out) {
    // The frame flags an open switch, so the sense is turned round: a clear flag answers 1. A
    // frame of clear bits therefore reads as closed, and only the return code tells it from a real
    // one.
    const Received rx = Receive(*this, st::general::kFrame);
    *out = rx.Flag(st::general::kForwardLimitOpen) ? 0 : 1;
    return SetLastError(rx.code);
}

ErrorCode MotController_LowLevel::IsRevLimitSwitchClosed(int* out) {
    const Received rx = Receive(*this, st::general::kFrame);
    *out = rx.Flag(st::general::kReverseLimitOpen) ? 0 : 1;
    return SetLastError(rx.code);
}

ErrorCode MotController_LowLevel::GetLimitSwitchState(int* fwd, int* rev) {
    // Both switches are decoded from one frame, so they describe the same moment, which two single
    // calls would not ensure.
    const Received rx = Receive(*this, st::general::kFrame);
    *fwd = rx.Flag(st::general::kForwardLimitOpen) ? 0 : 1;
    *rev = rx.Flag(st::general::kReverseLimitOpen) ? 0 : 1;
    return SetLastError(rx.code);
}

// Entries 12 and 13 exist only on firmware that sets the firmware flag; otherwise they keep the
// caller's values.
ErrorCode MotController_LowLevel::GetFaults(MotControllerFaults* out) {
    const Received rx = Receive(*this, st::general::kFrame);
    // The table's order fixes the meaning of each entry, and through it the bit the C API packs it
    // into. Reordering the rows changes what callers see.
    for (size_t i = 0; i < st::general::kFaults.size(); ++i) out->bits[i] = rx.Flag(st::general::kFaults[i]);
    if (HasFirmVersFlag()) {
        // These faults travel in a frame of their own, so they may be from a slightly different
        // moment than the entries above.
        const Received extra = Receive(*this, st::extra_faults::kFrame);
        for (size_t i = 0; i < st::extra_faults::kFaults.size(); ++i)
            out->bits[st::extra_faults::kFirstFault + i] = extra.Flag(st::extra_faults::kFaults[i]);
    }
    // The result speaks for the general frame alone.
    return SetLastError(rx.code);
}

// ---- kStatusAinTempVbat: bus voltage, temperature, analog input ---------------------------------------------------

ErrorCode MotController_LowLevel::GetBusVoltage(double* out) {
    namespace f = st::analog_temp_vbat;
    // The scale has an offset, so a raw field of 0 decodes to the offset voltage and not to 0 V.
    const Received rx = Receive(*this, f::kFrame);
    *out = rx.Field(f::kBusVoltage) * f::kVoltsPerBusVoltageUnit + f::kBusVoltageOffsetVolts;
    return SetLastError(rx.code);
}

ErrorCode MotController_LowLevel::GetTemperature(double* out) {
    namespace f = st::analog_temp_vbat;
    // Unlike the bus voltage, this scale has no offset: a raw 0 is 0 degrees.
    const Received rx = Receive(*this, f::kFrame);
    *out = rx.Field(f::kTemperature) * f::kDegreesPerTemperatureUnit;
    return SetLastError(rx.code);
}

ErrorCode MotController_LowLevel::GetAnalogIn(int* out) {
    const Received rx = Receive(*this, st::analog_temp_vbat::kFrame);
    *out = rx.Field(st::analog_temp_vbat::kAnalogPosition);
    return SetLastError(rx.code);
}

ErrorCode MotController_LowLevel::GetAnalogInVel(int* out) {
    const Received rx = Receive(*this, st::analog_temp_vbat::kFrame);
    *out = rx.Field(st::analog_temp_vbat::kAnalogVelocity);
    return SetLastError(rx.code);
}

ErrorCode MotController_LowLevel::GetAnalogInAll(int* pos, int* raw, int* vel) {
    namespace f = st::analog_temp_vbat;
    // The raw reading is no field of its own but the masked low part of the position, so pos must
    // be written first. The mask also removes the sign: a position of -1 gives a raw value equal
    // to the whole mask.
    const Received rx = Receive(*this, f::kFrame);
    *pos = rx.Field(f::kAnalogPosition);
    *raw = *pos & f::kAnalogRawMask;
    *vel = rx.Field(f::kAnalogVelocity);
    return SetLastError(rx.code);
}

// ---- kStatusQuadrature: quadrature input --------------------------------------------------------------------------

ErrorCode MotController_LowLevel::GetQuadraturePosition(int* out) {
    // Quadrature values go through a scaled row, so the decoded bits are multiplied up before they
    // are narrowed to an integer.
    const Received rx = Receive(*this, st::quadrature::kFrame);
    *out = rx.Scaled(st::quadrature::kPosition);
    return SetLastError(rx.code);
}

ErrorCode MotController_LowLevel::GetQuadratureVelocity(int* out) {
    const Received rx = Receive(*this, st::quadrature::kFrame);
    *out = rx.Scaled(st::quadrature::kVelocity);
    return SetLastError(rx.code);
}

ErrorCode MotController_LowLevel::GetQuadratureSensor(int* pos, int* vel) {
    // One receive serves both outputs, which keeps the position and the velocity from the same
    // sample.
    const Received rx = Receive(*this, st::quadrature::kFrame);
    *pos = rx.Scaled(st::quadrature::kPosition);
    *vel = rx.Scaled(st::quadrature::kVelocity);
    return SetLastError(rx.code);
}

ErrorCode MotController_LowLevel::GetPinStateQuadA(int* out) {
    const Received rx = Receive(*this, st::quadrature::kFrame);
    *out = rx.Flag(st::quadrature::kPinA) ? 1 : 0;
    return SetLastError(rx.code);
}

ErrorCode MotController_LowLevel::GetPinStateQuadB(int* out) {
    const Received rx = Receive(*this, st::quadrature::kFrame);
    *out = rx.Flag(st::quadrature::kPinB) ? 1 : 0;
    return SetLastError(rx.code);
}

ErrorCode MotController_LowLevel::GetPinStateQuadIdx(int* out) {
    const Received rx = Receive(*this, st::quadrature::kFrame);
    *out = rx.Flag(st::quadrature::kPinIndex) ? 1 : 0;
    return SetLastError(rx.code);
}

ErrorCode MotController_LowLevel::GetQuadPinStates(int* a, int* b, int* idx) {
    // The three pin levels come from a single frame, so their combination is one that was sent
    // together. Reading them through the single-pin getters could mix two frames.
    const Received rx = Receive(*this, st::quadrature::kFrame);
    *a = rx.Flag(st::quadrature::kPinA) ? 1 : 0;
    *b = rx.Flag(st::quadrature::kPinB) ? 1 : 0;
    *idx = rx.Flag(st::quadrature::kPinIndex) ? 1 : 0;
    return SetLastError(rx.code);
}

// ---- kStatusPulseWidth: pulse-width input -------------------------------------------------------------------------

ErrorCode MotController_LowLevel::GetPulseWidthPosition(int* out) {
    // This is the whole position field. The time getters below use only its masked bits for the
    // duty share.
    const Received rx = Receive(*this, st::pulse_width::kFrame);
    *out = rx.Field(st::pulse_width::kPosition);
    return SetLastError(rx.code);
}

ErrorCode MotController_LowLevel::GetPulseWidthVelocity(int* out) {
    const Received rx = Receive(*this, st::pulse_width::kFrame);
    *out = rx.Field(st::pulse_width::kVelocity);
    return SetLastError(rx.code);
}

ErrorCode MotController_LowLevel::GetPulseWidthRiseToRiseUs(int* out) {
    const Received rx = Receive(*this, st::pulse_width::kFrame);
    *out = RiseToRiseUs(rx);
    return SetLastError(rx.code);
}

// The high time is computed from the period and the position, not read from a field. They come
// from two receives here; GetPulseWidthAll takes both from one frame.
ErrorCode MotController_LowLevel::GetPulseWidthRiseToFallUs(int* out) {
    int riseToRise = 0;
    const ErrorCode riseCode = GetPulseWidthRiseToRiseUs(&riseToRise);
    const Received rx = Receive(*this, st::pulse_width::kFrame);
    *out = RiseToFallUs(riseToRise, rx.Field(st::pulse_width::kPosition));
    // The inner getter has already set the last error, and this call replaces it. Merging the
    // codes keeps an earlier failure: a riseCode of -3 followed by 0 still answers -3.
    return SetLastError(FirstNonZero({riseCode, rx.code}));
}

ErrorCode MotController_LowLevel::GetPulseWidthAll(int* pos, int* vel, int* riseToRise, int* riseToFall) {
    // The order of the writes matters, because the high time is computed by reading riseToRise and
    // pos back through the caller's pointers. These need to point to separate integers.
    const Received rx = Receive(*this, st::pulse_width::kFrame);
    *pos = rx.Field(st::pulse_width::kPosition);
    *vel = rx.Field(st::pulse_width::kVelocity);
    *riseToRise = RiseToRiseUs(rx);
    *riseToFall = RiseToFallUs(*riseToRise, *pos);
    return SetLastError(rx.code);
}

// ---- kStatusFeedback0 / kStatusFeedback1: selected sensors and sticky faults --------------------------------------

ErrorCode MotController_LowLevel::GetSelectedSensorPosition(int* out, int pidIdx) {
    // The frame and the field are picked by the same condition and must stay in step. Any pidIdx
    // other than 0 reads the second sensor.
    const Received rx = Receive(*this, pidIdx == 0 ? st::sensor0::kFrame : st::sensor1::kFrame);
    *out = rx.Scaled(pidIdx == 0 ? st::sensor0::kPosition : st::sensor1::kPosition);
    return SetLastError(rx.code);
}

ErrorCode MotController_LowLevel::GetSelectedSensorVelocity(int* out, int pidIdx) {
    // Other indexes are refused before anything is received, with 0 as the velocity.
    if (pidIdx != 0 && pidIdx != 1) {
        *out = 0;
        return SetLastError(error::kInvalidParam);
    }
    const Received rx = Receive(*this, pidIdx == 0 ? st::sensor0::kFrame : st::sensor1::kFrame);
    *out = rx.Scaled(pidIdx == 0 ? st::sensor0::kVelocity : st::sensor1::kVelocity);
    return SetLastError(rx.code);
}

// Entries 11 and 12 exist only on firmware that sets the firmware flag; otherwise they keep the
// caller's values.
ErrorCode MotController_LowLevel::GetStickyFaults(MotControllerStickyFaults* out) {
    const Received rx = Receive(*this, st::sensor0::kFrame);
    // The table's entries are optional, and a position without a flag has no bit in this frame.
    for (size_t i = 0; i < st::sensor0::kStickyFaults.size(); ++i) {
        const std::optional<protocol::Flag> flag = st::sensor0::kStickyFaults[i];
        // The test of flag comes first, so an empty entry gives false and is never dereferenced.
        out->bits[i] = flag && rx.Flag(*flag);
    }
    const Received aux = Receive(*this, st::sensor1::kFrame);
    // This entry goes directly after the table's positions, so changing the table's length would
    // move it. Its bit travels in the other sensor frame, which is why a second receive is needed.
    out->bits[st::sensor0::kStickyFaults.size()] = aux.Flag(st::sensor1::kStickyFault10);
    if (HasFirmVersFlag()) {
        const Received extra = Receive(*this, st::extra_faults::kFrame);
        for (size_t i = 0; i < st::extra_faults::kStickyFaults.size(); ++i)
            out->bits[st::extra_faults::kFirstStickyFault + i] = extra.Flag(st::extra_faults::kStickyFaults[i]);
    }
    // As with GetFaults, the result is that of the first frame.
    return SetLastError(rx.code);
}

// ---- kStatusPidLoop0 / kStatusPidLoop1: closed-loop state ---------------------------------------------------------

ErrorCode MotController_LowLevel::GetClosedLoopError(int* out, int pidIdx) {
    // The layout decides the field as well as the frame: the compact form is scaled, the wide form
    // is read as it stands. Mixing them would decode unrelated bits.
    const ClosedLoopFrame frame = ReceiveClosedLoop(*this, pidIdx);
    *out = frame.compact ? frame.values.Scaled(st::closed_loop::kCompactError)
                         : frame.values.Field(st::closed_loop::kError);
    return SetLastError(frame.code);
}

ErrorCode MotController_LowLevel::GetIntegralAccumulator(double* out, int pidIdx) {
    // Although the output is a double, both branches pass through a 32-bit integer, so the
    // accumulator has no fractional part.
    const ClosedLoopFrame frame = ReceiveClosedLoop(*this, pidIdx);
    *out = frame.compact ? frame.values.Scaled(st::closed_loop::kCompactIntegral)
                         : frame.values.Field(st::closed_loop::kWideIntegral);
    return SetLastError(frame.code);
}

ErrorCode MotController_LowLevel::GetErrorDerivative(double* out, int pidIdx) {
    // Same path as the accumulator, again giving whole numbers only.
    const ClosedLoopFrame frame = ReceiveClosedLoop(*this, pidIdx);
    *out = frame.compact ? frame.values.Scaled(st::closed_loop::kCompactDerivative)
                         : frame.values.Field(st::closed_loop::kWideDerivative);
    return SetLastError(frame.code);
}

// In the closed-loop modes the target is the demand the host last sent; in the motion-profile modes
// it is the device's active trajectory point; the open-loop and neutral modes have none.
ErrorCode MotController_LowLevel::GetClosedLoopTarget(int* out, int pidIdx) {
    *out = 0;
    // The host-side mode decides, so no frame is needed to choose the source. It starts as
    // disabled, and a fresh object therefore answers 105 for loop 0.
    const int mode = GetAppliedMode();
    const bool followsTrajectory = mode == control_mode::kMotionProfile || mode == control_mode::kMotionProfileArc;
    // Loop 1 is settled first, because the remembered demand belongs to loop 0 alone.
    if (pidIdx == 1) {
        if (!followsTrajectory) return SetLastError(kNoAuxiliaryTarget);
        // The called getter records its own receive result, so nothing is added here.
        return GetActiveTrajectoryPosition(out, 1);
    }
    if (pidIdx != 0) return SetLastError(error::kInvalidParam);
    switch (mode) {
        case control_mode::kPercentOutput:
        case 5:
        case control_mode::kDisabled:
            return SetLastError(kNoTargetInThisMode);
        case control_mode::kMotionProfile:
        case control_mode::kMotionProfileArc:
            return GetActiveTrajectoryPosition(out, 0);
        case 1:
        case 2:
        case 3:
        case 7:
            *out = RememberedDemand0();
            // Nothing was received, so the last error is left as an earlier call set it.
            return 0;
        default:
            return SetLastError(error::kInvalidParam);
    }
}

// ---- kStatusTrajectory0 / kStatusTrajectory1: active trajectory ---------------------------------------------------

ErrorCode MotController_LowLevel::GetActiveTrajectoryPosition(int* out, int pidIdx) {
    *out = 0;
    const FrameRow* frame = TrajectoryFrame(pidIdx);
    // An unknown loop is refused before any receive, and the output keeps the 0 written above.
    if (frame == nullptr) return error::kInvalidParam;
    // The frame row differs between the loops but the field layout does not, so one position field
    // serves both.
    const Received rx = Receive(*this, *frame);
    *out = rx.Scaled(st::trajectory::kPosition);
    return SetLastError(rx.code);
}

ErrorCode MotController_LowLevel::GetActiveTrajectoryVelocity(int* out, int pidIdx) {
    *out = 0;
    const FrameRow* frame = TrajectoryFrame(pidIdx);
    if (frame == nullptr) return error::kInvalidParam;
    const Received rx = Receive(*this, *frame);
    *out = rx.Scaled(st::trajectory::kVelocity);
    return SetLastError(rx.code);
}

ErrorCode MotController_LowLevel::GetActiveTrajectoryArbFeedFwd(double* out, int pidIdx) {
    *out = 0.0;
    const FrameRow* frame = TrajectoryFrame(pidIdx);
    if (frame == nullptr) return error::kInvalidParam;
    // Type conversion is left to ArbFeedFwd, whose result lies between -1.0 and 1.0.
    const Received rx = Receive(*this, *frame);
    *out = ArbFeedFwd(rx);
    return SetLastError(rx.code);
}

ErrorCode MotController_LowLevel::GetActiveTrajectoryHeading(double* out) {
    *out = 0.0;
    // The heading is the position field of the second loop's trajectory frame. It passes through
    // an integer, so the double holds a whole number.
    const Received rx = Receive(*this, st::trajectory::kFrame1);
    *out = rx.Scaled(st::trajectory::kPosition);
    return SetLastError(rx.code);
}

// A failed receive is kept as the last error and reported, so a caller never takes values decoded
// from a missing frame for fresh ones.
ErrorCode MotController_LowLevel::GetActiveTrajectoryAll(int* vel, int* pos, double* heading) {
    *vel = 0;
    *pos = 0;
    *heading = 0.0;
    // Velocity and position belong to loop 0, while the heading needs the second loop's frame,
    // hence two receives. The second one runs even when the first fails.
    const Received rx0 = Receive(*this, st::trajectory::kFrame0);
    *vel = rx0.Scaled(st::trajectory::kVelocity);
    *pos = rx0.Scaled(st::trajectory::kPosition);
    const Received rx1 = Receive(*this, st::trajectory::kFrame1);
    *heading = rx1.Scaled(st::trajectory::kPosition);
    // If both receives fail, the code of the loop 0 frame is the one reported.
    const ErrorCode code = FirstNonZero({rx0.code, rx1.code});
    // On success the last error is not touched, unlike in the single-value getters, which pass
    // their 0 to SetLastError.
    return code != 0 ? SetLastError(code) : 0;
}

ErrorCode MotController_LowLevel::GetActiveTrajectoryAll_5(int* vel, int* pos, double* arbFeedFwd, int pidIdx) {
    *vel = 0;
    *pos = 0;
    *arbFeedFwd = 0.0;
    const FrameRow* frame = TrajectoryFrame(pidIdx);
    if (frame == nullptr) return SetLastError(error::kInvalidParam);
    // One frame supplies all three values for either loop, so they describe the same trajectory
    // point.
    const Received rx = Receive(*this, *frame);
    *vel = rx.Scaled(st::trajectory::kVelocity);
    *pos = rx.Scaled(st::trajectory::kPosition);
    *arbFeedFwd = ArbFeedFwd(rx);
    return rx.code != 0 ? SetLastError(rx.code) : 0;
}

// ---- kStatusIntegratedSensor: integrated sensor -------------------------------------------------------------------

ErrorCode MotController_LowLevel::GetIntegratedSensor(double* pos, double* absPos, double* vel) {
    namespace f = st::integrated_sensor;
    // The three fields are stored without a scale, so the doubles hold whole sensor units.
    const Received rx = Receive(*this, f::kFrame);
    *pos = rx.Field(f::kPosition);
    *absPos = rx.Field(f::kAbsolutePosition);
    *vel = rx.Field(f::kVelocity);
    return SetLastError(rx.code);
}

// ---- Currents ----------------------------------------------------------------------------------------------------

// The brushless model reports its stator current; the other models have no such frame, so the value
// comes from the simulated device of the object's own model.
ErrorCode MotController_LowLevel::GetStatorCurrent(double* out) {
    if (IsZdKind()) {
        // The stator and supply currents share this frame; each is a raw count times the same
        // amperes per unit.
        const Received rx = Receive(*this, st::currents::kFrame);
        *out = rx.Le(st::currents::kStator) * st::currents::kAmpsPerUnit;
        return SetLastError(rx.code);
    }
    // Starting from 0 gives the caller a defined current if the lookup fails without setting a
    // value.
    double amps = 0.0;
    // The device kind and number together pick the simulated device, so controllers of different
    // models may share a number.
    const ErrorCode code = platform::SimGetPhysicsValue(SimDeviceKindOf(*this), static_cast<int>(DeviceNumber()),
                                                        kStatorCurrentPhysicsName, amps);
    *out = amps;
    return SetLastError(code);
}

ErrorCode MotController_LowLevel::GetSupplyCurrent(double* out) {
    if (IsZdKind()) {
        const Received rx = Receive(*this, st::currents::kFrame);
        *out = rx.Le(st::currents::kSupply) * st::currents::kAmpsPerUnit;
        return SetLastError(rx.code);
    }
    // The other models carry their supply current in the first sensor frame, next to the selected
    // sensor's position and velocity, with a unit of its own.
    const Received rx = Receive(*this, st::sensor0::kFrame);
    *out = rx.Field(st::sensor0::kSupplyCurrent) * st::sensor0::kAmpsPerSupplyCurrentUnit;
    return SetLastError(rx.code);
}

ErrorCode MotController_LowLevel::GetOutputCurrent(double* out) {
    // The brushless model answers its stator current and the others their supply current, so
    // figures from different models are not directly comparable. The chosen getter also sets the
    // last error.
    return IsZdKind() ? GetStatorCurrent(out) : GetSupplyCurrent(out);
}

}  // namespace zorv::aldrith::motorcontrol::lowlevel
