/*
 * Turns command frames into the motion of a simulated motor and reports the result through status
 * frames and named physics values. Received frames are kept as a main and a diagnostic command,
 * each with an age, and SelectActiveControl copies the one that ranks first into control_, which
 * the rest of the code reads. Every millisecond StepOneMs takes a demand from ModeOutput, passes
 * it through ShapeOutput to the motor model, and adds the shaft movement to the sensor counts that
 * the next step regulates on. ModeOutput and ShapeOutput dereference control_ unchecked, so they
 * may run only after Driving() has returned true.
 */
#include "sim/core/motor_controller_device.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "protocol/error_codes.h"
#include "protocol/mot_controller_control_modes.h"
#include "protocol/mot_controller_frames.h"
#include "sim/core/frame_layouts.h"
#include "sim/core/motor_controller_parameters.h"

namespace zorv::aldrith::sim {
namespace {

namespace mc = protocol::mot_controller;

// The control modes the simulation acts on (below); the others hold the motor in neutral.
using namespace protocol::mot_controller::control_mode;

// Values of a command's neutralMode. Only kNeutralBrake is tested for, so any other value, 0
// included, lets the motor coast.
enum NeutralMode : int { kNeutralCoast = 1, kNeutralBrake = 2 };

constexpr std::string_view kFaultPrefix = "Fault";

// The index must be 0 to 31, since a shift by a negative or larger count is undefined. Callers
// therefore test FaultIndex's -1 before they come here.
uint32_t Bit(int index) { return uint32_t{1} << index; }
uint32_t Bit(MotorFault fault) { return Bit(static_cast<int>(fault)); }

// Index of a fault by its physics name ("Fault" + name), or -1.
int FaultIndex(std::string_view name) {
    // The prefix alone does not make a fault: "Faults" passes this test and leaves "s", so it
    // reaches the value table of GetPhysicsValue only as long as no fault is named "s".
    if (!name.starts_with(kFaultPrefix)) return -1;
    name.remove_prefix(kFaultPrefix.size());
    for (int i = 0; i < kMotorFaultCount; ++i) {
        if (name == kMotorFaultNames[i]) return i;
    }
    return -1;
}

double Finite(double v, double fallback) { return std::isfinite(v) ? v : fallback; }

}  // namespace

// The base class is built before model_, so the frame table has to be chosen from the parameter
// and not from the member.
MotorControllerDevice::MotorControllerDevice(const MotorControllerModel& model, uint32_t deviceNumber,
                                             uint32_t familyBase, FrameSink& sink)
    : ProtocolDevice(deviceNumber, familyBase, sink,
                     model.integratedSensor
                         ? std::span<const protocol::FrameRow>(mc::kBrushlessStatusFrames)
                         : std::span<const protocol::FrameRow>(mc::kStatusFrames),
                     mcparam::kDefaults, protocol::ScrambleKeyKind::kMotController),
      model_(model) {}

// Unknown frames and rejected control frames also return kOk; a rejected one shows only in
// controlFramesRejected_.
int MotorControllerDevice::OnDeviceFrame(uint32_t apiPart, const uint8_t* data, uint8_t len) {
    switch (apiPart) {
        case mc::api::kMainControl:
            OnControlFrame(data, len);
            break;
        case mc::api::kDiagnosticControl:
            OnDiagnosticControlFrame(data, len);
            break;
        case mc::api::kMotionProfilePoint:
        case mc::api::kMotionProfileAuxPoint:
            OnMotionProfilePoint(apiPart, data, len);
            break;
        default:
            break;
    }
    return error::kOk;
}

void MotorControllerDevice::OnControlFrame(const uint8_t* data, uint8_t len) {
    const std::optional<MotorControlFrame> frame = DecodeMotorControlFrame(data, len);
    if (!frame) {
        // A frame that fails its check keeps the last good command (and its age).
        ++controlFramesRejected_;
        return;
    }
    // The frame and its zero age must both be stored before SelectActiveControl runs, because it
    // ranks the commands by age and copies the winner.
    mainControl_ = frame;
    mainControlAgeMs_ = 0;
    SelectActiveControl();
    // Follows the main command only, even while a diagnostic command is the active one.
    EnableFirmwareFrame(!frame->firmwareFrameOff);
}

void MotorControllerDevice::OnDiagnosticControlFrame(const uint8_t* data, uint8_t len) {
    // mainControl_ is passed as the optional itself: it is empty when a diagnostic frame arrives
    // before any main frame or just after a reset.
    const std::optional<MotorControlFrame> frame = DecodeDiagnosticControlFrame(data, len, mainControl_);
    if (!frame) {
        ++controlFramesRejected_;
        return;
    }
    diagnosticControl_ = frame;
    diagnosticControlAgeMs_ = 0;
    SelectActiveControl();
}

// Runs for each accepted frame and again every millisecond, since ageing alone can change the
// winner. A diagnostic command is still chosen at age 99 and gives way to the main one at age 100;
// if there is no main command, control_ becomes empty.
void MotorControllerDevice::SelectActiveControl() {
    // A fresh diagnostic command wins: the tool drives the motor while it keeps sending.
    const bool diagnostic = diagnosticControl_ && diagnosticControlAgeMs_ < kDiagnosticPrecedenceMs;
    const std::optional<MotorControlFrame>& active = diagnostic ? diagnosticControl_ : mainControl_;
    // Has to be worked out before control_ is overwritten. A new demand in the same mode keeps the
    // integral and the running trapezoid, while a new mode drops both so that no state of the old
    // loop leaks into the new one.
    const bool modeChanged = active && (!control_ || control_->mode != active->mode);
    control_ = active;
    controlAgeMs_ = diagnostic ? diagnosticControlAgeMs_ : mainControlAgeMs_;
    if (modeChanged) {
        pid_.Reset();
        profileActive_ = false;
    }
}

void MotorControllerDevice::OnMotionProfilePoint(uint32_t apiPart, const uint8_t* data, uint8_t len) {
    motionProfile_.OnPointFrame(apiPart, data, len);
}

protocol::motion::MotionProfileOutput MotorControllerDevice::MotionProfileDemand() const {
    if (!Driving() || (control_->mode != kMotionProfile && control_->mode != kMotionProfileArc)) {
        return protocol::motion::MotionProfileOutput::kDisable;
    }
    // In these two modes demand0 carries the profile state instead of a setpoint. Values other
    // than enable and hold count as disable, so an unexpected number cannot start a profile.
    switch (control_->demand0) {
        case static_cast<int>(protocol::motion::MotionProfileOutput::kEnable):
            return protocol::motion::MotionProfileOutput::kEnable;
        case static_cast<int>(protocol::motion::MotionProfileOutput::kHold):
            return protocol::motion::MotionProfileOutput::kHold;
        default:
            return protocol::motion::MotionProfileOutput::kDisable;
    }
}

void MotorControllerDevice::Advance(int elapsedMs) {
    const double analogBefore = sensors_.analog;
    // Time is stepped in single milliseconds, so ages, ramps and loops see the same step size
    // however the caller batches it. Zero or negative time runs no step.
    for (int i = 0; i < elapsedMs; ++i) StepOneMs();
    if (elapsedMs > 0) sensors_.analogVelocity = (sensors_.analog - analogBefore) * 100.0 / elapsedMs;
}

// A command of age 100 still drives and one of age 101 does not. A true result also guarantees
// that control_ holds a value, which callers rely on.
bool MotorControllerDevice::Driving() const { return control_ && controlAgeMs_ <= kControlTimeoutMs && RobotEnabled(); }

void MotorControllerDevice::StepOneMs() {
    constexpr double kStepS = 0.001;
    // Ages stop at 101, just past the timeout: a stale command stays stale and the counter cannot
    // overflow in a long run.
    mainControlAgeMs_ = std::min(mainControlAgeMs_ + 1, kControlTimeoutMs + 1);
    diagnosticControlAgeMs_ = std::min(diagnosticControlAgeMs_ + 1, kControlTimeoutMs + 1);
    // Selection follows the ageing so that an expired diagnostic command loses the motor in this
    // same step.
    SelectActiveControl();
    // Comes before ModeOutput, which reads the current profile point and the selected position; a
    // position zeroed here is what the loop sees in this step.
    if (motionProfile_.Update(1, MotionProfileDemand())) sensors_.selected = 0;
    bool closedLoop = false;
    // Empty in two cases: nothing may drive, or the mode itself yields no output, such as an
    // unsimulated mode or a motion profile without a point.
    const std::optional<double> wanted = Driving() ? ModeOutput(closedLoop) : std::nullopt;
    closedLoopActive_ = wanted.has_value() && closedLoop;
    // Taken before either branch because an idling motor can still turn, and FollowShaft needs
    // that movement too.
    const double before = motor_.PositionRotations();
    if (wanted) {
        output1023_ = ShapeOutput(*wanted, closedLoop);
        double fraction = output1023_ / 1023.0;
        // Rescales the output so that full output means the configured voltage, stored in 1/256 V.
        // With 3072 (12 V) and a 10 V bus, 0.5 becomes 0.5 * 12 / 10 = 0.6, and 0.9 is cut from
        // 1.08 to 1. output1023_ keeps the uncompensated value, which the status reports. A bus at
        // 0 V skips the division.
        if (control_->voltageCompensation && busVolts_ > 0) {
            const double saturation = Parameters().Value(mcparam::kVoltageCompSaturation) / 256.0;
            fraction = std::clamp(fraction * saturation / busVolts_, -1.0, 1.0);
        }
        // Inversion comes last, so ramps, peaks and limits all work in the controller's own
        // direction, whichever way the motor is mounted.
        motor_.Drive(control_->invertOutput ? -fraction : fraction, busVolts_, kStepS);
    } else {
        // Clearing the output, the loop and the trapezoid makes the next drive ramp up from zero
        // and plan from the position measured then.
        output1023_ = 0;
        pid_.Reset();
        profileActive_ = false;
        // A timed-out command stays in control_, so its neutral mode still applies after the host
        // goes silent. After a reset there is no command and the motor coasts.
        const bool brake = control_ && control_->neutralMode == kNeutralBrake;
        motor_.Idle(brake ? MotorModel::Neutral::kBrake : MotorModel::Neutral::kCoast, kStepS);
    }
    FollowShaft(motor_.PositionRotations() - before);
    // Latched after the sensors have moved, so a soft limit crossed in this step is caught. Live
    // faults are worked out afresh at each call; only this mask remembers them.
    stickyFaults_ |= StickyFaultsOf(LiveFaults());
}

// Sets closedLoop only for the modes that use pid_. Current mode leaves it false, so ShapeOutput
// gives it the open-loop deadband and ramp.
std::optional<double> MotorControllerDevice::ModeOutput(bool& closedLoop) {
    const MotorControlFrame& c = *control_;
    closedLoop = false;
    switch (c.mode) {
        case kPercentOutput:
            return std::clamp<double>(c.demand0, -1023, 1023);
        case kPosition:
            closedLoop = true;
            return pid_.Step(c.demand0, sensors_.selected, 0, GainsOf(c.profileSlot[0], false));
        case kVelocity:
            closedLoop = true;
            return pid_.Step(c.demand0, SelectedVelocity(), c.demand0, GainsOf(c.profileSlot[0], true));
        case kCurrent: {
            // The output that drives demand0 milliamps through the windings at the present speed.
            const MotorModel::Characteristics& m = motor_.Spec();
            // Expresses the motor's speed in the controller's direction, because the result is
            // inverted again on its way to the motor.
            const double direction = c.invertOutput ? -1.0 : 1.0;
            const double drive =
                c.demand0 / 1000.0 / m.stallCurrentA + direction * motor_.VelocityRps() / m.freeSpeedRps;
            // The drive is a share of the nominal voltage and is converted to a share of the bus.
            // With a 100 A stall current, 20000 mA at half the free speed needs 0.2 + 0.5 = 0.7;
            // at 12 V nominal on a 10 V bus that is 0.84, or about 859 of 1023. Without bus
            // voltage the output is 0.
            return busVolts_ > 0 ? std::clamp(drive * m.nominalVolts / busVolts_, -1.0, 1.0) * 1023.0 : 0.0;
        }
        case kTrapezoidMove: {
            closedLoop = true;
            // The first step after a mode change, neutral, a reset or a written sensor position
            // starts from the measured position and speed. Otherwise the profile would go on from
            // an old position and the loop would see a jump.
            if (!profileActive_) {
                profile_.Restart(sensors_.selected, SelectedVelocity());
                profileActive_ = true;
            }
            double cruise = Parameters().Value(mcparam::kMotionCruiseVelocity);
            double accel = Parameters().Value(mcparam::kMotionAcceleration);
            // One unset value replaces both, so a configured cruise speed is ignored without an
            // acceleration. With 100 rotations per second and 4096 units, the cruise is 100 * 4096
            // / 10 / 2 = 20480 units per 100 ms and the acceleration 40960 per second.
            if (cruise <= 0 || accel <= 0) {
                // Unconfigured: half the free speed, reached in half a second.
                cruise = motor_.Spec().freeSpeedRps * SelectedUnitsPerRotation() / 10.0 / 2.0;
                accel = cruise * 2.0;
            }
            // The loop follows the profile's moving position, not demand0, so the profile must
            // advance before it is read.
            profile_.Step(c.demand0, cruise, accel);
            return pid_.Step(profile_.Position(), sensors_.selected, profile_.VelocityPer100Ms(),
                             GainsOf(c.profileSlot[0], false));
        }
        case kMotionProfile:
        case kMotionProfileArc: {
            // The active point's position and velocity, held once the profile's last point is reached.
            const std::optional<MotionProfileBuffer::Target> target = motionProfile_.CurrentTarget();
            // Without a point there is nothing to hold, so the motor goes to neutral instead of
            // being driven to position 0.
            if (!target) return std::nullopt;
            closedLoop = true;
            // The gain slot comes from the point and not from the control frame. The point's
            // feed-forward is a fraction of full output: 0.1 adds 102.3. The sum may pass 1023 and
            // is bounded by the peaks in ShapeOutput.
            return pid_.Step(target->position, sensors_.selected, target->velocity,
                             GainsOf(static_cast<int>(target->profileSlotSelect0), false)) +
                   target->arbFeedFwd * 1023.0;
        }
        default:
            // Follower and tone modes are not simulated: neutral.
            return std::nullopt;
    }
}

// The order matters: the limits come after the ramp, so a closing limit cuts the output at once
// instead of letting it ramp down. The caller must store the result in output1023_, as the next
// ramp starts from it.
double MotorControllerDevice::ShapeOutput(double output, bool closedLoop) {
    const ParameterStore& p = Parameters();
    // Closed loops skip the deadband, as it would swallow their small corrections near the target.
    // An output zeroed here stays zero, because the nominal minimums below apply only to nonzero
    // values.
    if (!closedLoop && std::fabs(output) < p.Value(mcparam::kNeutralDeadband)) output = 0;
    // Lifts a small demand to the minimum for its direction: with a forward nominal of 100, an
    // output of 30 becomes 100.
    if (output > 0) output = std::max<double>(output, p.Value(mcparam::kNominalOutputForward));
    if (output < 0) output = std::min<double>(output, p.Value(mcparam::kNominalOutputReverse));
    // Bounding the peaks by 0 keeps the lower bound at or below the upper one, which std::clamp
    // requires. A peak with the wrong sign thus blocks its direction: a forward peak of -200
    // counts as 0.
    output = std::clamp<double>(output, std::min(0, p.Value(mcparam::kPeakOutputReverse)),
                                std::max(0, p.Value(mcparam::kPeakOutputForward)));
    // A ramp is the output change allowed per 10 ms.
    const int32_t ramp = p.Value(closedLoop ? mcparam::kClosedLoopRamp : mcparam::kOpenLoopRamp);
    // A ramp of 40 allows 4 per millisecond, so a request for 500 from an output of 100 gives 104.
    // It slows a falling output as well as a rising one.
    if (ramp > 0) {
        const double step = ramp / 10.0;
        output = std::clamp(output, output1023_ - step, output1023_ + step);
    }
    const MotorControlFrame& c = *control_;
    // Each limit blocks only the direction that leads further into it, so the motor can still be
    // driven away.
    if (!c.limitSwitchesOff) {
        if (forwardLimitClosed_) output = std::min(output, 0.0);
        if (reverseLimitClosed_) output = std::max(output, 0.0);
    }
    if (!c.softLimitsOff) {
        // Reaching the threshold already counts. LiveFaults repeats these conditions, so the two
        // must change together for the fault to match the blocked output.
        if (p.Value(mcparam::kForwardSoftLimitEnable) != 0 &&
            sensors_.selected >= p.Value(mcparam::kForwardSoftLimitThreshold)) {
            output = std::min(output, 0.0);
        }
        if (p.Value(mcparam::kReverseSoftLimitEnable) != 0 &&
            sensors_.selected <= p.Value(mcparam::kReverseSoftLimitThreshold)) {
            output = std::max(output, 0.0);
        }
    }
    return output;
}

PidGains MotorControllerDevice::GainsOf(int slot, bool velocityLoop) const {
    const auto ordinal = static_cast<uint32_t>(slot);
    const ParameterStore& p = Parameters();
    PidGains g;
    g.kP = p.Value(mcparam::kSlotP, ordinal) / mcparam::kGainScale;
    g.kI = p.Value(mcparam::kSlotI, ordinal) / mcparam::kGainScale;
    g.kD = p.Value(mcparam::kSlotD, ordinal) / mcparam::kGainScale;
    g.kF = p.Value(mcparam::kSlotF, ordinal) / mcparam::kGainScale;
    g.integralZone = p.Value(mcparam::kSlotIntegralZone, ordinal);
    g.maxIntegral = p.Value(mcparam::kSlotMaxIntegralAccumulator, ordinal);
    g.peakOutput = p.Value(mcparam::kSlotPeakOutput, ordinal);
    // Only these four gains decide whether a slot is untuned; one nonzero value keeps them all as
    // configured. The integral zone, integral limit and peak output come from the slot in both
    // cases.
    if (g.kP == 0 && g.kI == 0 && g.kD == 0 && g.kF == 0) {
        // A slot nobody tuned gets gains that suit the simulated motor, so closed loops work out of the
        // box: feed-forward to the free speed for velocity, a well-damped proportional term for position.
        const MotorModel::Characteristics& m = motor_.Spec();
        // At 100 rotations per second and 4096 units per rotation this is 40960 units per 100 ms,
        // so kF becomes 1023 / 40960, about 0.025: a target at free speed asks for full output.
        const double fullSpeedPer100Ms = m.freeSpeedRps * SelectedUnitsPerRotation() / 10.0;
        if (velocityLoop) {
            g.kF = 1023.0 / fullSpeedPer100Ms;
            g.kP = g.kF;
        } else {
            constexpr double kDamping = 0.8;
            // A first-order motor under proportional position control is a second-order system
            // with 2 * damping * frequency = 1 / timeConstant. A time constant of 0.1 s gives 1 /
            // 0.16 = 6.25 rad/s, and kP follows from the square of that frequency. The factor 1023
            // over the free speed in units per second converts it to output per unit of error.
            const double naturalFrequency = 1.0 / (2.0 * kDamping * m.timeConstantS);
            g.kP = 1023.0 * naturalFrequency * naturalFrequency * m.timeConstantS /
                   (m.freeSpeedRps * SelectedUnitsPerRotation());
            g.kF = 1023.0 / fullSpeedPer100Ms;
        }
    }
    return g;
}

// The other counts follow the shaft itself; only the selected one carries the sign of phase and
// inversion. Since movement is added up, a change of sign affects later movement and leaves the
// count reached so far.
void MotorControllerDevice::FollowShaft(double deltaRotations) {
    sensors_.quadrature += deltaRotations * kQuadratureUnitsPerRotation;
    sensors_.pulseWidth += deltaRotations * kPulseWidthUnitsPerRotation;
    sensors_.integrated += deltaRotations * kIntegratedUnitsPerRotation;
    sensors_.selected += deltaRotations * SelectedUnitsPerRotation() * SelectedSign();
}

double MotorControllerDevice::SelectedUnitsPerRotation() const {
    return model_.integratedSensor ? kIntegratedUnitsPerRotation : kQuadratureUnitsPerRotation;
}

double MotorControllerDevice::SelectedSign() const {
    // Inverting the output turns the sensor with it, so a closed loop stays closed; the sensor phase
    // says whether the sensor counts against the motor.
    const bool phase = control_ && control_->sensorPhase;
    const bool inverted = control_ && control_->invertOutput;
    // Phase and inversion cancel when both are set. With inversion alone, a positive output turns
    // the shaft backwards, and the -1 makes the selected count rise all the same.
    return (phase != inverted) ? -1.0 : 1.0;
}

// In units per 100 ms, hence the division by 10: 10 rotations per second at 4096 units read as
// 4096.
double MotorControllerDevice::SelectedVelocity() const {
    return motor_.VelocityRps() * SelectedUnitsPerRotation() / 10.0 * SelectedSign();
}

uint32_t MotorControllerDevice::LiveFaults() const {
    uint32_t faults = forcedFaults_;
    if (busVolts_ < kUnderVoltageThreshold) faults |= Bit(MotorFault::kUnderVoltage);
    // Without a command the limits count as switched on, so a closed switch is reported even
    // before the first frame.
    const bool limitsOn = !(control_ && control_->limitSwitchesOff);
    if (limitsOn && forwardLimitClosed_) faults |= Bit(MotorFault::kForwardLimitSwitch);
    if (limitsOn && reverseLimitClosed_) faults |= Bit(MotorFault::kReverseLimitSwitch);
    if (!(control_ && control_->softLimitsOff)) {
        const ParameterStore& p = Parameters();
        if (p.Value(mcparam::kForwardSoftLimitEnable) != 0 &&
            sensors_.selected >= p.Value(mcparam::kForwardSoftLimitThreshold)) {
            faults |= Bit(MotorFault::kForwardSoftLimit);
        }
        if (p.Value(mcparam::kReverseSoftLimitEnable) != 0 &&
            sensors_.selected <= p.Value(mcparam::kReverseSoftLimitThreshold)) {
            faults |= Bit(MotorFault::kReverseSoftLimit);
        }
    }
    return faults;
}

MotorControllerStatus MotorControllerDevice::Status() const {
    MotorControllerStatus s;
    // Unlike Driving(), this ignores the robot state: a disabled robot still reports the commanded
    // mode until the command times out.
    const bool fresh = control_ && controlAgeMs_ <= kControlTimeoutMs;
    s.outputPercent = output1023_ / 1023.0;
    s.forwardLimitClosed = forwardLimitClosed_;
    s.reverseLimitClosed = reverseLimitClosed_;
    s.appliedMode = fresh ? control_->mode : kDisabled;
    s.inverted = control_ && control_->invertOutput;
    s.robotEnabled = RobotEnabled();
    if (control_) {
        s.brakeInNeutral = control_->neutralMode == kNeutralBrake;
        s.voltageCompensation = control_->voltageCompensation;
        s.profileSlot[0] = control_->profileSlot[0];
        s.profileSlot[1] = control_->profileSlot[1];
        s.limitSwitchesOff = control_->limitSwitchesOff;
    }
    s.feedbackDevice = model_.integratedSensor ? kFeedbackIntegratedSensor : kFeedbackQuadrature;
    s.faults = LiveFaults();
    s.stickyFaults = stickyFaults_;
    s.selected[0] = {sensors_.selected, SelectedVelocity()};
    s.selected[1] = s.selected[0];
    s.supplyCurrentA = motor_.SupplyCurrentA();
    s.statorCurrentA = motor_.StatorCurrentA();
    s.quadrature = {sensors_.quadrature, motor_.VelocityRps() * kQuadratureUnitsPerRotation / 10.0};
    const auto quadCount = static_cast<int64_t>(std::floor(sensors_.quadrature));
    // The double remainder keeps negative counts in 0 to 3: -1 gives ((-1) + 4) % 4 = 3, so B is
    // high and A low. From one phase to the next exactly one pin changes, as in a real quadrature
    // signal.
    const int64_t phase = ((quadCount % 4) + 4) % 4;  // the A/B pattern repeats every four counts
    s.pinA = phase == 1 || phase == 2;
    s.pinB = phase == 2 || phase == 3;
    // The index pulse is one count wide and comes once per 4096 counts, in either direction.
    s.pinIndex = ((quadCount % 4096) + 4096) % 4096 == 0;
    s.busVolts = busVolts_;
    s.temperatureC = temperatureC_;
    s.analog = {sensors_.analog, sensors_.analogVelocity};
    s.pulseWidth = {sensors_.pulseWidth, motor_.VelocityRps() * kPulseWidthUnitsPerRotation / 10.0};
    s.pulseWidthRiseToRiseUs = riseToRiseUs_;
    if (profileActive_) s.trajectory[0] = {profile_.Position(), profile_.VelocityPer100Ms(), 0};
    // Written after the trapezoid, so a current profile point takes the place of its values.
    if (const std::optional<MotionProfileBuffer::Target> target = motionProfile_.CurrentTarget()) {
        s.trajectory[0] = {target->position, target->velocity, target->arbFeedFwd};
    }
    if (closedLoopActive_) s.closedLoop[0] = {pid_.Error(), pid_.Integral(), pid_.Derivative()};
    s.compactLayout = compactLayout_;
    s.integrated = {sensors_.integrated, motor_.VelocityRps() * kIntegratedUnitsPerRotation / 10.0};
    // std::fmod keeps the sign of its first argument, so a negative remainder is moved up one
    // turn: -100 becomes 1948.
    const double turn = std::fmod(sensors_.integrated, kIntegratedUnitsPerRotation);
    s.integratedAbsolute = turn < 0 ? turn + kIntegratedUnitsPerRotation : turn;
    return s;
}

bool MotorControllerDevice::BuildDeviceStatusFrame(uint32_t apiPart, uint8_t (&data)[kMaxPayload], uint8_t& len,
                                                   std::optional<protocol::ScrambleSelectorBits>& selector) {
    // This frame comes straight from the point buffer and needs no status snapshot.
    if (apiPart == mc::api::kStatusMotionProfile) {
        motionProfile_.BuildStatusFrame(data);
        len = kMaxPayload;
        return true;
    }
    const MotorControllerStatus status = Status();
    // On false, len and selector are left as the caller passed them.
    if (!EncodeMotorControllerStatus(apiPart, status, data)) return false;
    // In the wide layout the closed-loop frames have no room for a selector: they go out plain.
    if (!status.compactLayout &&
        (apiPart == mc::api::kStatusPidLoop0 || apiPart == mc::api::kStatusPidLoop1)) {
        selector.reset();
    }
    len = kMaxPayload;
    return true;
}

// Ages are set past the timeout, so the motor stays in neutral until a new control frame arrives.
// Physics inputs such as bus voltage, limit switches and forced faults are kept, and so are sticky
// faults already latched.
void MotorControllerDevice::OnReset(bool whileEnabled) {
    control_.reset();
    controlAgeMs_ = kControlTimeoutMs + 1;
    mainControl_.reset();
    mainControlAgeMs_ = kControlTimeoutMs + 1;
    diagnosticControl_.reset();
    diagnosticControlAgeMs_ = kControlTimeoutMs + 1;
    pid_.Reset();
    closedLoopActive_ = false;
    profileActive_ = false;
    output1023_ = 0;
    motionProfile_.Reset();
    // Relative sensors start from zero again; the absolute ones keep their reading.
    sensors_.selected = 0;
    sensors_.quadrature = 0;
    if (whileEnabled) stickyFaults_ |= StickyFaultsOf(MotorFault::kResetDuringEnable);
}

void MotorControllerDevice::OnParameterChanged(const ConfigParam& param) {
    // The parameters handled here act on ordinal 0 only; changes to other ordinals have no
    // immediate effect.
    if (param.ordinal != 0) return;
    const double value = param.value;
    switch (param.param) {
        case mcparam::kSelectedSensorPosition:
            sensors_.selected = value;
            // Makes the trapezoid start again from the position just written, not from one in the
            // old coordinates.
            profileActive_ = false;
            break;
        case mcparam::kIntegralAccumulator:
            pid_.SetIntegral(value);
            break;
        case mcparam::kClearStickyFaults:
            // A fault whose cause persists can be latched again by the next millisecond step.
            stickyFaults_ = 0;
            break;
        case mcparam::kMotionProfileClearHasUnderrun:
            motionProfile_.ClearHasUnderrun();
            break;
        case mcparam::kMotionProfileBasePeriod:
            motionProfile_.SetBasePeriodMs(static_cast<int>(value));
            break;
        case mcparam::kAnalogPosition:
            sensors_.analog = value;
            break;
        case mcparam::kQuadraturePosition:
            sensors_.quadrature = value;
            break;
        case mcparam::kPulseWidthPosition:
            sensors_.pulseWidth = value;
            break;
        case mcparam::kIntegratedSensorPosition:
            if (model_.integratedSensor) sensors_.integrated = value;
            break;
        case mcparam::kIntegratedSensorPositionToAbsolute:
            if (model_.integratedSensor) {
                // The absolute angle of the rotor, shifted by the configured offset (degrees).
                const double offset =
                    Parameters().Value(mcparam::kIntegratedSensorOffset) / 360.0 * kIntegratedUnitsPerRotation;
                // Only the part of a turn counts: at 1.25 rotations this is 512, and an offset of
                // 90 degrees adds 512, so the sensor reads 1024.
                const double turn = std::fmod(motor_.PositionRotations(), 1.0) * kIntegratedUnitsPerRotation;
                sensors_.integrated = std::fmod(turn + offset, kIntegratedUnitsPerRotation);
            }
            break;
        default:
            break;
    }
}

int MotorControllerDevice::SetPhysicsInput(const std::string& name, double value) {
    // Fault names are handled before the finite check, so NaN counts as nonzero and forces the
    // fault.
    if (const int fault = FaultIndex(name); fault >= 0) {
        // Forces or releases one fault and leaves the others alone. Releasing it does not clear a
        // sticky bit that was latched meanwhile.
        forcedFaults_ = value != 0 ? (forcedFaults_ | Bit(fault)) : (forcedFaults_ & ~Bit(fault));
        return error::kOk;
    }
    // The sensor counts are running sums, so a NaN let in here would stay in them through every
    // later step.
    if (!std::isfinite(value)) return error::kInvalidParam;
    if (name == "BusVoltage") {
        busVolts_ = std::max(value, 0.0);
    } else if (name == "Load") {
        motor_.SetLoad(value);
    } else if (name == "Temperature") {
        temperatureC_ = value;
    } else if (name == "SensorPosition") {
        sensors_.selected = value;
    } else if (name == "QuadraturePosition") {
        sensors_.quadrature = value;
    } else if (name == "PulseWidthPosition") {
        sensors_.pulseWidth = value;
    } else if (name == "IntegratedSensorPosition") {
        sensors_.integrated = value;
    } else if (name == "AnalogPosition") {
        sensors_.analog = value;
    } else if (name == "PulseWidthRiseToRiseUs") {
        riseToRiseUs_ = std::max(value, 0.0);
    } else if (name == "LimitSwitchForward") {
        forwardLimitClosed_ = value != 0;
    } else if (name == "LimitSwitchReverse") {
        reverseLimitClosed_ = value != 0;
    } else if (name == "CompactClosedLoopLayout") {
        compactLayout_ = value != 0;
    } else if (name == "TirrelAttached") {
        tirrelAttached_ = value != 0;
    } else {
        return ProtocolDevice::SetPhysicsInput(name, value);
    }
    return error::kOk;
}

int MotorControllerDevice::GetPhysicsValue(const std::string& name, double& value) {
    if (const int fault = FaultIndex(name); fault >= 0) {
        // Reads back only what was forced by name. Faults that the simulation raises itself appear
        // in the "Faults" mask.
        value = (forcedFaults_ & Bit(fault)) != 0 ? 1 : 0;
        return error::kOk;
    }
    const MotorControllerStatus s = Status();
    // Built anew for each call, so all values belong to the same moment. "Position" and "Velocity"
    // are in shaft rotations, while the sensor entries are in sensor units.
    const struct {
        const char* name;
        double value;
    } values[] = {
        {"BusVoltage", busVolts_},
        {"Load", motor_.Load()},
        {"Temperature", temperatureC_},
        {"Position", motor_.PositionRotations()},
        {"Velocity", motor_.VelocityRps()},
        {"MotorOutput", motor_.AppliedOutput()},
        {"OutputPercent", s.outputPercent},
        {"CurrentStator", motor_.StatorCurrentA()},
        {"CurrentSupply", motor_.SupplyCurrentA()},
        {"SensorPosition", sensors_.selected},
        {"SensorVelocity", SelectedVelocity()},
        {"QuadraturePosition", sensors_.quadrature},
        {"QuadratureVelocity", s.quadrature.velocity},
        {"PulseWidthPosition", sensors_.pulseWidth},
        {"PulseWidthRiseToRiseUs", riseToRiseUs_},
        {"IntegratedSensorPosition", sensors_.integrated},
        {"IntegratedSensorVelocity", s.integrated.velocity},
        {"AnalogPosition", sensors_.analog},
        {"LimitSwitchForward", forwardLimitClosed_ ? 1.0 : 0.0},
        {"LimitSwitchReverse", reverseLimitClosed_ ? 1.0 : 0.0},
        {"CompactClosedLoopLayout", compactLayout_ ? 1.0 : 0.0},
        {"TirrelAttached", tirrelAttached_ ? 1.0 : 0.0},
        {"AppliedMode", static_cast<double>(s.appliedMode)},
        {"Demand0", control_ ? static_cast<double>(control_->demand0) : 0.0},
        {"Demand1", control_ ? static_cast<double>(control_->demand1) : 0.0},
        {"NeutralMode", control_ ? static_cast<double>(control_->neutralMode) : 0.0},
        {"Inverted", s.inverted ? 1.0 : 0.0},
        {"SensorPhase", control_ && control_->sensorPhase ? 1.0 : 0.0},
        {"ClosedLoopError", s.closedLoop[0].error},
        {"Faults", static_cast<double>(s.faults)},
        {"StickyFaults", static_cast<double>(s.stickyFaults)},
        {"ControlFramesRejected", static_cast<double>(controlFramesRejected_)},
    };
    for (const auto& v : values) {
        if (name == v.name) {
            value = Finite(v.value, 0.0);
            return error::kOk;
        }
    }
    return ProtocolDevice::GetPhysicsValue(name, value);
}

std::span<const std::span<const PhysicsName>> MotorControllerDevice::PhysicsNameTables() const {
    // Static because the returned span only points at the array; a local one would be gone when
    // the caller reads it.
    static constexpr std::span<const PhysicsName> kTables[] = {
        physics_names::kMotorController, physics_names::kProtocolDevice, physics_names::kDiagnostic};
    return kTables;
}

std::unique_ptr<SimDevice> MakeMorvoQrkDevice(uint32_t deviceNumber, uint32_t familyBase, FrameSink& sink) {
    return std::make_unique<MotorControllerDevice>(kMorvoQrkModel, deviceNumber, familyBase, sink);
}

std::unique_ptr<SimDevice> MakePellanTvkDevice(uint32_t deviceNumber, uint32_t familyBase, FrameSink& sink) {
    return std::make_unique<MotorControllerDevice>(kPellanTvkModel, deviceNumber, familyBase, sink);
}

// Of the three factories, only this one passes a model with the integrated sensor, so its loops
// count 2048 units per rotation instead of 4096 and it sends the brushless status frames.
std::unique_ptr<SimDevice> MakeMorvoZdDevice(uint32_t deviceNumber, uint32_t familyBase, FrameSink& sink) {
    return std::make_unique<MotorControllerDevice>(kMorvoZdModel, deviceNumber, familyBase, sink);
}

}  // namespace zorv::aldrith::sim
