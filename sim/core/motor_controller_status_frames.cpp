#include "sim/core/motor_controller_status_frames.h"

#include <algorithm>
#include <cmath>

#include "protocol/frame_codec.h"
#include "sim/core/frame_layouts.h"

namespace zorv::aldrith::sim {
namespace {

namespace codec = protocol::codec;
using Status = MotorControllerStatus;

// A reported quantity as the whole number the frame carries (nearest; NaN reads 0).
int64_t Whole(double v) {
    if (!std::isfinite(v)) return v > 0 ? INT32_MAX : (v < 0 ? INT32_MIN : 0);
    return static_cast<int64_t>(std::llround(std::clamp(v, -9.0e15, 9.0e15)));
}

uint32_t Signed(double v, int bits) {
    const uint32_t mask = bits >= 32 ? 0xFFFFFFFFu : ((uint32_t{1} << bits) - 1);
    return static_cast<uint32_t>(codec::SaturateSigned(Whole(v), bits)) & mask;
}

// A signed field that carries value / 8 and sets its flag when the value itself does not fit.
struct ScaledField {
    uint32_t raw;
    bool timesEight;
};

ScaledField Scaled(double v, int bits) {
    const int64_t whole = Whole(v);
    const int64_t max = (int64_t{1} << (bits - 1)) - 1;
    const uint32_t mask = (uint32_t{1} << bits) - 1;
    if (whole <= max && whole >= -max - 1) return {static_cast<uint32_t>(whole) & mask, false};
    return {static_cast<uint32_t>(codec::SaturateSigned(whole / 8, bits)) & mask, true};
}

bool Bit(uint32_t bits, int index) { return ((bits >> index) & 1u) != 0; }

void Flag(uint8_t& byte, int bit, bool value) { codec::SetBits(byte, bit, 1, value ? 1 : 0); }

// Where a fault field sits: byte and bit of its frame.
struct BitPlace {
    int field;
    int byte;
    int bit;
};

constexpr BitPlace kGeneralFaultBits[] = {{0, 0, 3}, {1, 0, 2}, {2, 0, 1}, {3, 3, 4}, {4, 3, 3},  {5, 0, 0},
                                          {6, 0, 4}, {7, 0, 6}, {8, 0, 5}, {9, 3, 5}, {10, 6, 4}, {11, 0, 7}};
constexpr BitPlace kExtraFaultBits[] = {{12, 2, 6}, {13, 2, 5}};
constexpr BitPlace kFeedback0StickyBits[] = {{0, 6, 4}, {1, 6, 3}, {2, 6, 2}, {3, 6, 1}, {4, 6, 0},
                                             {5, 7, 2}, {6, 7, 6}, {7, 7, 5}, {9, 6, 5}};
constexpr BitPlace kFeedback1StickyBits[] = {{10, 5, 5}};
constexpr BitPlace kExtraStickyBits[] = {{11, 6, 6}, {12, 6, 5}};

template <size_t N>
void PlaceBits(uint8_t (&data)[8], uint32_t fields, const BitPlace (&places)[N]) {
    for (const BitPlace& p : places) Flag(data[p.byte], p.bit, Bit(fields, p.field));
}

// Position s24 in bytes 0-2 and velocity s16 in bytes 3-4, each with its x8 flag where given.
void PutSensor(uint8_t (&data)[8], const Status::Sensor& s, uint8_t& posFlagByte, int posFlagBit, uint8_t& velFlagByte,
               int velFlagBit) {
    const ScaledField pos = Scaled(s.position, 24);
    const ScaledField vel = Scaled(s.velocity, 16);
    codec::Write(data, 0, 3, pos.raw);
    codec::Write(data, 3, 2, vel.raw);
    Flag(posFlagByte, posFlagBit, pos.timesEight);
    Flag(velFlagByte, velFlagBit, vel.timesEight);
}

void EncodeGeneral(const Status& s, uint8_t (&data)[8]) {
    const uint32_t output = Signed(std::clamp(s.outputPercent, -1.0, 1.0) * 1023.0, 11);
    PlaceBits(data, s.faults, kGeneralFaultBits);
    Flag(data[3], 7, !s.forwardLimitClosed);
    Flag(data[3], 6, !s.reverseLimitClosed);
    codec::SetBits(data[3], 0, 3, output >> 8);
    data[4] = static_cast<uint8_t>(output & 0xFF);
    Flag(data[5], 7, s.inverted);
    codec::SetBits(data[5], 0, 4, static_cast<uint32_t>(s.appliedMode));
}

void EncodeFeedback0(const Status& s, uint8_t (&data)[8]) {
    PutSensor(data, s.selected[0], data[7], 4, data[7], 3);
    const uint32_t current = codec::SaturateUnsigned(Whole(s.supplyCurrentA / 0.125), 10);
    data[5] = static_cast<uint8_t>(current >> 2);
    codec::SetBits(data[6], 6, 2, current & 3);
    PlaceBits(data, s.stickyFaults, kFeedback0StickyBits);
}

void EncodeQuadrature(const Status& s, uint8_t (&data)[8]) {
    PutSensor(data, s.quadrature, data[6], 2, data[6], 1);
    Flag(data[7], 7, s.pinA);
    Flag(data[7], 6, s.pinB);
    Flag(data[7], 5, s.pinIndex);
}

void EncodeAnalogTempVbat(const Status& s, uint8_t (&data)[8]) {
    data[0] = static_cast<uint8_t>(codec::SaturateUnsigned(Whole((s.busVolts - 4.0) / 0.05), 8));
    codec::Write(data, 2, 3, Signed(s.analog.position, 24));
    codec::Write(data, 5, 2, Signed(s.analog.velocity, 16));
    codec::SetBits(data[7], 0, 6, codec::SaturateUnsigned(Whole(s.temperatureC / 2.0), 6));
}

void EncodePulseWidth(const Status& s, uint8_t (&data)[8]) {
    codec::Write(data, 0, 3, Signed(s.pulseWidth.position, 24));
    const uint32_t riseToRise = Signed(s.pulseWidthRiseToRiseUs / 0.256, 19);
    data[3] = static_cast<uint8_t>(riseToRise >> 11);
    data[4] = static_cast<uint8_t>((riseToRise >> 3) & 0xFF);
    codec::SetBits(data[5], 5, 3, riseToRise & 7);
    const uint32_t velocity = Signed(s.pulseWidth.velocity, 16);
    codec::SetBits(data[5], 0, 5, velocity >> 11);
    data[6] = static_cast<uint8_t>((velocity >> 3) & 0xFF);
    codec::SetBits(data[7], 5, 3, velocity & 7);
}

int8_t ArbFeedForwardByte(double f) {
    if (!std::isfinite(f) || f == 0) return 0;
    if (f <= -1.0) return -128;
    // The host reads v as (8v + 7) / 1023 (v > 0) or (8v - 7) / 1023 (v < 0).
    const int64_t magnitude = std::clamp<int64_t>(Whole((std::fabs(f) * 1023.0 - 7.0) / 8.0), 0, 127);
    return static_cast<int8_t>(f > 0 ? magnitude : -magnitude);
}

void EncodeTrajectory(const Status::Trajectory& t, uint8_t (&data)[8]) {
    PutSensor(data, {t.position, t.velocity}, data[7], 1, data[7], 0);
    data[5] = static_cast<uint8_t>(ArbFeedForwardByte(t.arbFeedForward));
}

void EncodeFeedback1(const Status& s, uint8_t (&data)[8]) {
    PutSensor(data, s.selected[1], data[5], 7, data[5], 6);
    PlaceBits(data, s.stickyFaults, kFeedback1StickyBits);
    Flag(data[7], 4, s.compactLayout);
}

void EncodeClosedLoop(const Status::ClosedLoop& c, bool compact, uint8_t (&data)[8]) {
    if (!compact) {
        // The wide layout: the error is not scaled (bit 5 of byte 3 belongs to the integral here).
        codec::Write(data, 0, 3, Signed(c.error, 22));
        codec::Write(data, 3, 3, Signed(c.integral, 24));
        codec::Write(data, 6, 2, Signed(c.derivative, 16));
        return;
    }
    const ScaledField error = Scaled(c.error, 22);
    const ScaledField integral = Scaled(c.integral, 21);
    const ScaledField derivative = Scaled(c.derivative, 13);
    codec::Write(data, 0, 3, error.raw);
    codec::Write(data, 3, 3, integral.raw);
    Flag(data[3], 5, error.timesEight);
    Flag(data[3], 6, integral.timesEight);
    Flag(data[3], 7, derivative.timesEight);
    data[6] = static_cast<uint8_t>(derivative.raw >> 5);
    codec::SetBits(data[7], 3, 5, derivative.raw & 31);
}

void EncodeExtraFaults(const Status& s, uint8_t (&data)[8]) {
    PlaceBits(data, s.faults, kExtraFaultBits);
    PlaceBits(data, s.stickyFaults, kExtraStickyBits);
}

void EncodeIntegratedSensor(const Status& s, uint8_t (&data)[8]) {
    const uint32_t pos = Signed(s.integrated.position, 27);
    const uint32_t vel = Signed(s.integrated.velocity, 19);
    const uint32_t absolute = codec::SaturateUnsigned(Whole(s.integratedAbsolute), 11);
    data[0] = static_cast<uint8_t>(pos >> 19);
    data[1] = static_cast<uint8_t>((pos >> 11) & 0xFF);
    data[2] = static_cast<uint8_t>((pos >> 3) & 0xFF);
    data[3] = static_cast<uint8_t>(((pos & 7) << 5) | (vel >> 14));
    data[4] = static_cast<uint8_t>((vel >> 6) & 0xFF);
    data[5] = static_cast<uint8_t>((vel & 63) << 2);
    data[6] = static_cast<uint8_t>(absolute >> 4);
    codec::SetBits(data[7], 4, 4, absolute & 15);
}

void EncodeCurrents(const Status& s, uint8_t (&data)[8]) {
    codec::WriteLe(data, 4, 2, Signed(s.statorCurrentA * 100.0, 16));
    codec::WriteLe(data, 6, 2, Signed(s.supplyCurrentA * 100.0, 16));
}

}  // namespace

bool EncodeMotorControllerStatus(uint32_t apiPart, const MotorControllerStatus& status, uint8_t (&data)[8]) {
    std::fill(std::begin(data), std::end(data), uint8_t{0});
    switch (apiPart) {
        case frames::kStatusGeneralApi:
            EncodeGeneral(status, data);
            return true;
        case frames::kStatusFeedback0Api:
            EncodeFeedback0(status, data);
            return true;
        case frames::kStatusQuadratureApi:
            EncodeQuadrature(status, data);
            return true;
        case frames::kStatusAnalogTempVbatApi:
            EncodeAnalogTempVbat(status, data);
            return true;
        case frames::kStatusPulseWidthApi:
            EncodePulseWidth(status, data);
            return true;
        case frames::kStatusTrajectory0Api:
            EncodeTrajectory(status.trajectory[0], data);
            return true;
        case frames::kStatusTrajectory1Api:
            EncodeTrajectory(status.trajectory[1], data);
            return true;
        case frames::kStatusFeedback1Api:
            EncodeFeedback1(status, data);
            return true;
        case frames::kStatusClosedLoop0Api:
            EncodeClosedLoop(status.closedLoop[0], status.compactLayout, data);
            return true;
        case frames::kStatusClosedLoop1Api:
            EncodeClosedLoop(status.closedLoop[1], status.compactLayout, data);
            return true;
        case frames::kStatusExtraFaultsApi:
            EncodeExtraFaults(status, data);
            return true;
        case frames::kStatusIntegratedSensorApi:
            EncodeIntegratedSensor(status, data);
            return true;
        case frames::kStatusCurrentsApi:
            EncodeCurrents(status, data);
            return true;
        default:
            return false;
    }
}

}  // namespace zorv::aldrith::sim
