/*
 * Keeps the magnet as an angle in turns and works out counts from it only when a frame or a
 * physics read asks for them. Advance adds the velocity to that angle. The position is the angle,
 * signed by the direction parameter, plus offsetCounts_; the absolute position uses neither of
 * these, only the angle and the magnet offset. Re-zeroing the position therefore goes through
 * MovePositionTo, which changes the offset and leaves the magnet where it is. Faults given as a
 * physics input also latch into stickyFaults_, which holds them until the clear parameter is
 * written.
 */
#include "sim/core/vortisk_device.h"

#include <array>
#include <cmath>
#include <string_view>

#include "protocol/error_codes.h"
#include "protocol/bit_field.h"
#include "protocol/frame_codec.h"
#include "protocol/unit_names.h"
#include "protocol/vortisk_frames.h"

namespace zorv::aldrith::sim {
namespace {

namespace wire = protocol::vortisk;

// What the parameters read until set, and again after a factory default: a coefficient of
// 360/4096 degrees per count, the unit "degrees" and velocities per second.
constexpr std::string_view kDefaultUnit = "degrees";
constexpr auto kDefaultCoefficient =
    static_cast<int32_t>(wire::kDegreesPerTurn / wire::kCountsPerTurn * wire::kCoefficientScale);
constexpr ParameterDefault kDefaults[] = {
    {wire::param::kFeedbackCoefficient, kDefaultCoefficient, std::nullopt},
    {wire::param::kUnitCode, static_cast<int32_t>(protocol::units::UnitCodeWord(kDefaultUnit, 0)), 0},
    {wire::param::kUnitCode, static_cast<int32_t>(protocol::units::UnitCodeWord(kDefaultUnit, 1)), 1},
    {wire::param::kFeedbackTimeBase, 1, std::nullopt},
};

// The fault bits the host packs: flags 0-3 in bits 0-3, flag 4 in bit 7.
constexpr std::array<uint32_t, wire::health::kFaultCount> kFaultBits{1u << 0, 1u << 1, 1u << 2, 1u << 3, 1u << 7};
// The union of kFaultBits: 0x0F for flags 0-3 plus 0x80 for flag 4. Bits 4-6 belong to no flag.
constexpr uint32_t kAllFaultBits = 0x8F;

// Callers cast to an integer only after this passes, so the conversion cannot overflow or drop a
// fraction: 2.5 fails because trunc gives 2, and NaN and infinity fail first.
bool WholeInRange(double value, double min, double max) {
    return std::isfinite(value) && value >= min && value <= max && std::trunc(value) == value;
}

// The % operator keeps the sign of the dividend, so the second step lifts negative remainders: -1
// with modulus 4096 gives -1, then 4095.
int64_t FloorMod(int64_t value, int64_t modulus) { return ((value % modulus) + modulus) % modulus; }

}  // namespace

VortiskDevice::VortiskDevice(uint32_t deviceNumber, uint32_t familyBase, FrameSink& sink)
    : ProtocolDevice(deviceNumber, familyBase, sink, wire::kStatusFrames, kDefaults,
                     protocol::ScrambleKeyKind::kEncoder) {}

int VortiskDevice::SetPhysicsInput(const std::string& name, double value) {
    double* const measured = name == "Position"     ? &turns_
                             : name == "Velocity"   ? &turnsPerSecond_
                             : name == "BusVoltage" ? &busVolts_
                                                    : nullptr;
    if (measured != nullptr) {
        if (!std::isfinite(value)) return error::kInvalidParam;
        *measured = value;
    } else if (name == "MagnetStrength") {
        if (!WholeInRange(value, 0, 3)) return error::kInvalidParam;
        magnetStrength_ = static_cast<int>(value);
    } else if (name == "Faults") {
        // The range check alone lets unused bits through: 0x10 is below 0x8F but names no flag, so
        // the mask refuses it.
        if (!WholeInRange(value, 0, kAllFaultBits) || (static_cast<uint32_t>(value) & ~kAllFaultBits) != 0) {
            return error::kInvalidParam;
        }
        faults_ = static_cast<uint32_t>(value);
        // Latched here as well as in Advance, so a fault raised and cleared with no time step in
        // between still shows as sticky.
        stickyFaults_ |= faults_;
    } else {
        return ProtocolDevice::SetPhysicsInput(name, value);
    }
    return error::kOk;
}

int VortiskDevice::GetPhysicsValue(const std::string& name, double& value) {
    if (name == "Position") {
        value = turns_;
    } else if (name == "Velocity") {
        value = turnsPerSecond_;
    } else if (name == "BusVoltage") {
        value = busVolts_;
    } else if (name == "MagnetStrength") {
        value = magnetStrength_;
    } else if (name == "Faults") {
        value = faults_;
    } else if (name == "StickyFaults") {
        value = stickyFaults_;
    } else if (name == "PositionCounts") {
        value = PositionCounts();
    } else {
        return ProtocolDevice::GetPhysicsValue(name, value);
    }
    return error::kOk;
}

std::span<const std::span<const PhysicsName>> VortiskDevice::PhysicsNameTables() const {
    // Static because the returned span only points at this array, which must outlive the call.
    static constexpr std::span<const PhysicsName> kTables[] = {physics_names::kVortisk, physics_names::kProtocolDevice,
                                                               physics_names::kDiagnostic};
    return kTables;
}

void VortiskDevice::Advance(int elapsedMs) {
    // Milliseconds to seconds: 2 turns per second for 10 ms adds 0.02 turns. The angle is not
    // wrapped at a full turn.
    turns_ += turnsPerSecond_ * elapsedMs / 1000.0;
    stickyFaults_ |= faults_;
}

int64_t VortiskDevice::AngleCounts() const { return std::llround(turns_ * wire::kCountsPerTurn); }

int64_t VortiskDevice::DirectedCounts() const {
    return Parameters().Value(wire::param::kSensorDirection) != 0 ? -AngleCounts() : AngleCounts();
}

int32_t VortiskDevice::PositionCounts() const {
    // The low 27 bits are kept and bit 26 becomes the sign, so the position runs from -67108864 to
    // 67108863 and one count past the top reads as the bottom.
    constexpr int64_t kMask = (int64_t{1} << wire::kPositionBits) - 1;
    const auto low = static_cast<uint32_t>((DirectedCounts() + offsetCounts_) & kMask);
    return protocol::codec::SignExtend(low, wire::kPositionBits);
}

int32_t VortiskDevice::AbsoluteCounts() const {
    // The direction parameter plays no part here. With no magnet offset, an angle of -1 count
    // reads 4095.
    return static_cast<int32_t>(
        FloorMod(AngleCounts() - Parameters().Value(wire::param::kMagnetOffset), wire::kCountsPerTurn));
}

// Solves position = directed + offset for the offset: at 1000 directed counts, a wanted position
// of 0 stores -1000, and later turning counts on from 0.
void VortiskDevice::MovePositionTo(int64_t counts) { offsetCounts_ = counts - DirectedCounts(); }

bool VortiskDevice::BuildDeviceStatusFrame(uint32_t apiPart, uint8_t (&data)[kMaxPayload], uint8_t& len,
                                           std::optional<protocol::ScrambleSelectorBits>&) {
    len = kMaxPayload;
    const ParameterStore& params = Parameters();
    switch (apiPart) {
        case wire::kStatusMotionApi: {
            // The velocity field counts per 100 ms: one turn per second is 409.6 counts, sent as
            // 410 after rounding.
            const double countsPer100Ms = turnsPerSecond_ * wire::kCountsPerTurn / 10.0;
            // The same sign rule as in DirectedCounts, so that velocity and position agree on
            // which way is forward.
            const double directed = params.Value(wire::param::kSensorDirection) != 0 ? -countsPer100Ms : countsPer100Ms;
            protocol::WriteField(data, wire::motion::kPosition, PositionCounts());
            protocol::WriteField(data, wire::motion::kVelocity, std::llround(directed));
            protocol::WriteFlag(data, wire::motion::kAbsoluteSigned,
                                params.Value(wire::param::kAbsoluteSensorRange) != 0);
            protocol::WriteField(data, wire::motion::kAbsolute, AbsoluteCounts());
            return true;
        }
        case wire::kStatusHealthApi: {
            // The field holds steps above an offset voltage, so the offset is taken off before
            // dividing by the step size.
            const double units =
                (busVolts_ - wire::health::kBusVoltageOffsetVolts) / wire::health::kVoltsPerBusVoltageUnit;
            protocol::WriteField(data, wire::health::kBusVoltage, std::llround(units));
            protocol::WriteField(data, wire::health::kMagnetStrength, magnetStrength_);
            protocol::WriteField(data, wire::health::kInitStrategy,
                                 params.Value(wire::param::kSensorInitializationStrategy));
            // kFaultBits maps flag index to stored bit, so index 4 tests bit 7 and not bit 4.
            for (size_t i = 0; i < kFaultBits.size(); ++i) {
                protocol::WriteFlag(data, wire::health::kFaults[i], (faults_ & kFaultBits[i]) != 0);
                protocol::WriteFlag(data, wire::health::kStickyFaults[i], (stickyFaults_ & kFaultBits[i]) != 0);
            }
            return true;
        }
        case wire::kStatusUnitCodeApi:
            protocol::WriteLe(data, wire::unit_code::kWord0,
                              static_cast<uint32_t>(params.Value(wire::param::kUnitCode, 0)));
            protocol::WriteLe(data, wire::unit_code::kWord1,
                              static_cast<uint32_t>(params.Value(wire::param::kUnitCode, 1)));
            return true;
        case wire::kStatusCoefficientApi:
            protocol::WriteField(data, wire::coefficient::kCoefficient,
                                 static_cast<uint32_t>(params.Value(wire::param::kFeedbackCoefficient)));
            protocol::WriteField(data, wire::coefficient::kTimeBase,
                                 static_cast<uint32_t>(params.Value(wire::param::kFeedbackTimeBase)));
            return true;
        default:
            return false;
    }
}

void VortiskDevice::OnReset(bool) {
    // At power-up the position reads 0, or the absolute position when the strategy says so.
    const bool startAtAbsolute = Parameters().Value(wire::param::kSensorInitializationStrategy) == 1;
    // The parameters survive in the store and are read here, so a strategy set earlier decides
    // where the position starts. Strategy 1 uses the absolute position; other values start at 0.
    MovePositionTo(startAtAbsolute ? AbsoluteCounts() : 0);
}

void VortiskDevice::OnParameterChanged(const ConfigParam& param) {
    switch (param.param) {
        case wire::param::kSetPosition:
            MovePositionTo(param.value);
            break;
        case wire::param::kSetPositionToAbsolute:
            MovePositionTo(AbsoluteCounts());
            break;
        case wire::param::kClearStickyFaults:
            // A fault still present in faults_ latches again at the next Advance, so clearing
            // lasts only once the fault itself is gone.
            stickyFaults_ = 0;
            break;
        default:
            break;
    }
}

std::unique_ptr<SimDevice> MakeVortiskDevice(uint32_t deviceNumber, uint32_t familyBase, FrameSink& sink) {
    return std::make_unique<VortiskDevice>(deviceNumber, familyBase, sink);
}

}  // namespace zorv::aldrith::sim
