/*
 * Turns the physical quantities of a MotorControllerStatus into the eight raw bytes of one status
 * frame. EncodeMotorControllerStatus clears the buffer, then the API part picks one encoder, which
 * converts each value to wire units and writes it at the place its field row gives. Most writes go
 * through Put, whose overload follows the row's type, and numbers pass through Whole on the way.
 * Nothing is kept between calls, so the same status gives the same bytes.
 */
#include "sim/core/motor_controller_status_frames.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "protocol/bit_field.h"
#include "protocol/mot_controller_frames.h"

namespace zorv::aldrith::sim {
namespace {

using Status = MotorControllerStatus;

// A reported quantity as the whole number the frame carries (nearest; NaN reads 0).
int64_t Whole(double v) {
    // NaN fails both comparisons and so gives 0, while an infinity becomes the 32-bit limit of its
    // sign.
    if (!std::isfinite(v)) return v > 0 ? INT32_MAX : (v < 0 ? INT32_MIN : 0);
    // The clamp keeps llround inside the 64-bit range, where its result would otherwise be
    // unspecified. Halves round away from zero, so -511.5 becomes -512.
    return static_cast<int64_t>(std::llround(std::clamp(v, -9.0e15, 9.0e15)));
}

namespace mc = protocol::mot_controller;
using protocol::BitField;
using protocol::Flag;
using protocol::ScaledField;

bool Bit(uint32_t bits, int index) { return ((bits >> index) & 1u) != 0; }

// Frame-row writes of a reported quantity: rounded to the whole number the frame carries, then
// saturated (or sent in eighths) by the row's own write.
void Put(uint8_t (&data)[8], BitField f, double v) { protocol::WriteField(data, f, Whole(v)); }
void Put(uint8_t (&data)[8], ScaledField f, double v) { protocol::WriteScaled(data, f, Whole(v)); }
void Put(uint8_t (&data)[8], Flag f, bool v) { protocol::WriteFlag(data, f, v); }

// Fault fields first..first+N-1 of `bits` into their flags.
template <size_t N>
void PutFaults(uint8_t (&data)[8], uint32_t bits, const std::array<Flag, N>& flags, int first) {
    // The array's length sets how many bits are read, so flags[0] takes bit `first` and the flags
    // must be listed in fault order without gaps.
    for (size_t i = 0; i < N; ++i) Put(data, flags[i], Bit(bits, first + static_cast<int>(i)));
}

void EncodeGeneral(const Status& s, uint8_t (&data)[8]) {
    // Clamping before scaling holds the field to -1023..1023: 0.5 gives 511.5 and is sent as 512,
    // and 1.7 is sent as 1023. A NaN passes through the clamp and is sent as 0 by Whole.
    Put(data, mc::general::kOutputPercent, std::clamp(s.outputPercent, -1.0, 1.0) * 1023.0);
    PutFaults(data, s.faults, mc::general::kFaults, 0);
    // The wire flags say "open" while the status says "closed", hence the negation here and for
    // the reverse switch. A default status, with both switches open, therefore sets both bits.
    Put(data, mc::general::kForwardLimitOpen, !s.forwardLimitClosed);
    Put(data, mc::general::kReverseLimitOpen, !s.reverseLimitClosed);
    Put(data, mc::general::kInverted, s.inverted);
    Put(data, mc::general::kAppliedMode, s.appliedMode);
    Put(data, mc::general::kRobotEnabled, s.robotEnabled);
    Put(data, mc::general::kBrakeInNeutral, s.brakeInNeutral);
    Put(data, mc::general::kVoltageCompensation, s.voltageCompensation);
    Put(data, mc::general::kProfileSlot0, s.profileSlot[0]);
    Put(data, mc::general::kProfileSlot1, s.profileSlot[1]);
    Put(data, mc::general::kLimitSwitchesOff, s.limitSwitchesOff);
}

void EncodeFeedback0(const Status& s, uint8_t (&data)[8]) {
    namespace f = mc::sensor0;
    Put(data, f::kPosition, s.selected[0].position);
    Put(data, f::kVelocity, s.selected[0].velocity);
    // Dividing by the size of one unit turns amperes into a count of units, which Put then rounds.
    Put(data, f::kSupplyCurrent, s.supplyCurrentA / f::kAmpsPerSupplyCurrentUnit);
    for (size_t i = 0; i < f::kStickyFaults.size(); ++i) {
        // Entries are optional because this frame has no place for some sticky faults. The index
        // is still the sticky bit number, so an empty entry must stay in the array to keep the
        // later ones aligned.
        if (f::kStickyFaults[i]) Put(data, *f::kStickyFaults[i], Bit(s.stickyFaults, static_cast<int>(i)));
    }
}

void EncodeQuadrature(const Status& s, uint8_t (&data)[8]) {
    namespace f = mc::quadrature;
    Put(data, f::kPosition, s.quadrature.position);
    Put(data, f::kVelocity, s.quadrature.velocity);
    Put(data, f::kPinA, s.pinA);
    Put(data, f::kPinB, s.pinB);
    Put(data, f::kPinIndex, s.pinIndex);
}

void EncodeAnalogTempVbat(const Status& s, uint8_t (&data)[8]) {
    namespace f = mc::analog_temp_vbat;
    // The field counts from the offset voltage, not from zero, so the offset comes off before
    // scaling. A bus voltage below the offset gives a negative count, which is left to the row's
    // write to saturate.
    Put(data, f::kBusVoltage, (s.busVolts - f::kBusVoltageOffsetVolts) / f::kVoltsPerBusVoltageUnit);
    Put(data, f::kAnalogPosition, s.analog.position);
    Put(data, f::kAnalogVelocity, s.analog.velocity);
    Put(data, f::kTemperature, s.temperatureC / f::kDegreesPerTemperatureUnit);
    Put(data, f::kFeedbackDevice, s.feedbackDevice);
}

void EncodePulseWidth(const Status& s, uint8_t (&data)[8]) {
    namespace f = mc::pulse_width;
    Put(data, f::kPosition, s.pulseWidth.position);
    Put(data, f::kRiseToRise, s.pulseWidthRiseToRiseUs / f::kUsPerRiseToRiseUnit);
    Put(data, f::kVelocity, s.pulseWidth.velocity);
}

// Inverts the host's formula to find the byte that reads back closest to f. For 0.5 the magnitude
// is (511.5 - 7) / 8 = 63.06, sent as 63, which the host reads as 511 / 1023. Values under about
// 11 / 1023 in size round to 0, and 1.0 gives exactly 127.
int8_t ArbFeedForwardByte(double f) {
    if (!std::isfinite(f) || f == 0) return 0;
    // Full reverse takes the lowest byte value directly, since the magnitude below stops at 127.
    if (f <= -1.0) return -128;
    // The host reads v as (8v + 7) / 1023 (v > 0) or (8v - 7) / 1023 (v < 0).
    const int64_t magnitude = std::clamp<int64_t>(Whole((std::fabs(f) * 1023.0 - 7.0) / 8.0), 0, 127);
    return static_cast<int8_t>(f > 0 ? magnitude : -magnitude);
}

void EncodeTrajectory(const Status::Trajectory& t, uint8_t (&data)[8]) {
    namespace f = mc::trajectory;
    Put(data, f::kPosition, t.position);
    Put(data, f::kVelocity, t.velocity);
    protocol::WriteField(data, f::kArbFeedFwd, ArbFeedForwardByte(t.arbFeedForward));
}

void EncodeFeedback1(const Status& s, uint8_t (&data)[8]) {
    namespace f = mc::sensor1;
    Put(data, f::kPosition, s.selected[1].position);
    Put(data, f::kVelocity, s.selected[1].velocity);
    Put(data, f::kStickyFault10, Bit(s.stickyFaults, 10));
    // Tells the reader how to unpack the closed-loop frames. It must come from the same
    // compactLayout that EncodeClosedLoop is given, or the error and integral would be read from
    // the wrong bits.
    Put(data, f::kCompactClosedLoopLayout, s.compactLayout);
    Put(data, f::kFeedbackDevice, s.feedbackDevice);
}

void EncodeClosedLoop(const Status::ClosedLoop& c, bool compact, uint8_t (&data)[8]) {
    namespace f = mc::closed_loop;
    if (!compact) {
        // The wide layout: the error is not scaled (bit 5 of byte 3 belongs to the integral here). It
        // fills bytes 0-2 sign-extended, held to the 22 bits that the device layer reads.
        Put(data, f::kWideErrorAllBits,
            std::clamp<double>(c.error, protocol::FieldMin(f::kError), protocol::FieldMax(f::kError)));
        // The integral is written after the error, into the part of the payload the wide error
        // leaves free.
        Put(data, f::kWideIntegral, c.integral);
        Put(data, f::kWideDerivative, c.derivative);
        return;
    }
    Put(data, f::kCompactError, c.error);
    Put(data, f::kCompactIntegral, c.integral);
    Put(data, f::kCompactDerivative, c.derivative);
}

void EncodeExtraFaults(const Status& s, uint8_t (&data)[8]) {
    namespace f = mc::extra_faults;
    // This frame carries only a run of each fault word, so each call passes the bit number at
    // which its flags start. Live and sticky faults are numbered differently and cannot share a
    // start.
    PutFaults(data, s.faults, f::kFaults, f::kFirstFault);
    PutFaults(data, s.stickyFaults, f::kStickyFaults, f::kFirstStickyFault);
}

void EncodeIntegratedSensor(const Status& s, uint8_t (&data)[8]) {
    namespace f = mc::integrated_sensor;
    Put(data, f::kPosition, s.integrated.position);
    Put(data, f::kVelocity, s.integrated.velocity);
    Put(data, f::kAbsolutePosition, s.integratedAbsolute);
}

void EncodeTemperatures(const Status& s, uint8_t (&data)[8]) {
    namespace f = mc::temperatures;
    Put(data, f::kDevice, s.temperatureC);
    Put(data, f::kProcessor, s.temperatureC);
}

void EncodeCurrents(const Status& s, uint8_t (&data)[8]) {
    namespace f = mc::currents;
    constexpr double kUnitsPerAmp = 1.0 / f::kAmpsPerUnit;
    // The stator current keeps its sign, so a braking motor reports a negative value.
    protocol::WriteLe(data, f::kStator, Whole(s.statorCurrentA * kUnitsPerAmp));
    protocol::WriteLe(data, f::kSupply, Whole(s.supplyCurrentA * kUnitsPerAmp));
}

}  // namespace

bool EncodeMotorControllerStatus(uint32_t apiPart, const MotorControllerStatus& status, uint8_t (&data)[8]) {
    // The encoders write only their own fields, so clearing first keeps bytes of an earlier frame
    // out of the unused bits. It also means a false return leaves an all-zero buffer.
    std::fill(std::begin(data), std::end(data), uint8_t{0});
    switch (apiPart) {
        case mc::api::kStatusGeneral:
            EncodeGeneral(status, data);
            return true;
        case mc::api::kStatusFeedback0:
            EncodeFeedback0(status, data);
            return true;
        case mc::api::kStatusQuadrature:
            EncodeQuadrature(status, data);
            return true;
        case mc::api::kStatusAinTempVbat:
            EncodeAnalogTempVbat(status, data);
            return true;
        case mc::api::kStatusPulseWidth:
            EncodePulseWidth(status, data);
            return true;
        // Both trajectory frames have one layout and differ only in the loop index, as do the two
        // PID loop frames below.
        case mc::api::kStatusTrajectory0:
            EncodeTrajectory(status.trajectory[0], data);
            return true;
        case mc::api::kStatusTrajectory1:
            EncodeTrajectory(status.trajectory[1], data);
            return true;
        case mc::api::kStatusFeedback1:
            EncodeFeedback1(status, data);
            return true;
        case mc::api::kStatusPidLoop0:
            EncodeClosedLoop(status.closedLoop[0], status.compactLayout, data);
            return true;
        case mc::api::kStatusPidLoop1:
            EncodeClosedLoop(status.closedLoop[1], status.compactLayout, data);
            return true;
        case mc::api::kStatusExtraFaults:
            EncodeExtraFaults(status, data);
            return true;
        case mc::api::kStatusIntegratedSensor:
            EncodeIntegratedSensor(status, data);
            return true;
        case mc::api::kStatusCurrents:
            EncodeCurrents(status, data);
            return true;
        case mc::api::kStatusTemperatures:
            EncodeTemperatures(status, data);
            return true;
        // Returning true makes the all-zero payload a valid frame, unlike an unknown part, which
        // returns false.
        case mc::api::kStatusAccessoryPort:
            // Nothing is ever plugged into a simulated controller's accessory port.
            return true;
        default:
            return false;
    }
}

}  // namespace zorv::aldrith::sim
