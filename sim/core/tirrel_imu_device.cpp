/*
 * Simulates an IMU as one set of physical values, in degrees, degrees per second and the like, and
 * turns them into status frames on request. Tests write the values through SetPhysicsInput, the
 * host changes some of them through parameters, and Advance integrates the rates into the angles.
 * BuildDeviceStatusFrame only reads this shared state and scales it to each frame's units. A
 * switch selects a second model, which differs in its diagnostic profile and in the format of its
 * config image, not in its status frames.
 */
#include "sim/core/tirrel_imu_device.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string_view>

#include "protocol/error_codes.h"
#include "protocol/tirrel_imu_frames.h"
#include "sim/core/schema_config_image.h"

namespace zorv::aldrith::sim {
namespace {

namespace wire = protocol::tirrel_imu;

constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;
constexpr double kDegreesPerRadian = 180.0 / std::numbers::pi;
// One bit for each row of the fault table, from bit 0 up: three rows would give (1 << 3) - 1 = 7.
constexpr int32_t kFaultMask = (1 << wire::kFaultRows.size()) - 1;
constexpr double kAccelerometerUnitsPerG = 16384.0;
constexpr int kMaxUpTimeSeconds = 255;

constexpr frames::ProtocolApiParts kImuProtocolApi{wire::api::kResetStatus,  wire::api::kFirmwareVersion,
                                                   wire::api::kParamRequest, wire::api::kParamResponse,
                                                   wire::api::kParamSet,     wire::kFirmwareVersionPeriodMs};

// The second model's config parameters, ascending: features 800, 818, 820; pose 824-826; gyro
// sensitivities 828-830; custom 831, 832.
constexpr uint16_t kSecondModelParams[] = {800, 818, 820, 824, 825, 826, 828, 829, 830, 831, 832};
constexpr const char* kSecondModelName = "tirrel 2";
// The read-back switch changes "Custom Param 0" (831).
constexpr size_t kSecondModelDiffRecord = 9;

// A value rounded to whole units; the field saturates what does not fit.
int64_t Units(double value) { return std::llround(std::clamp(value, -1e15, 1e15)); }

// The caller scales the value to the field's units first. Units bounds it to 1e15 either way
// before rounding, since llround has no defined result for a value outside its integer range.
void Put(uint8_t data[8], const protocol::BitField& field, double value) {
    protocol::WriteField(data, field, Units(value));
}

void Put(uint8_t data[8], const wire::JoinedField& field, double value) {
    wire::WriteJoined(data, field, Units(value));
}

void PutXyz(uint8_t data[8], const std::array<double, 3>& xyz) {
    for (size_t i = 0; i < xyz.size(); ++i) Put(data, wire::kXyz16[i], xyz[i]);
}

double HeadingUnits(double degrees) { return degrees / wire::kDegreesPerHeadingUnit; }

// Gravity in the IMU's own axes, in g: (0, 0, 1) when level.
std::array<double, 3> Gravity(const TirrelImuDevice::State& s) {
    // Yaw plays no part, as turning about the vertical leaves gravity where it was. The vector's
    // length is 1 for every attitude: pitch 90 with roll 0 gives (0, 1, 0), roll 90 with pitch 0
    // gives (-1, 0, 0).
    const double pitch = s.pitch * kRadiansPerDegree;  // about x
    const double roll = s.roll * kRadiansPerDegree;    // about y
    return {-std::sin(roll), std::sin(pitch) * std::cos(roll), std::cos(pitch) * std::cos(roll)};
}

// w, x, y, z of yaw about z, then roll about y, then pitch about x.
std::array<double, 4> Quaternion(const TirrelImuDevice::State& s) {
    // A quaternion holds half of each angle. Yaw 90 alone gives hz = 45 degrees, so the result is
    // (0.707, 0, 0, 0.707). The products below belong to this one order of rotations; another
    // order needs other signs.
    const double hx = s.pitch * kRadiansPerDegree / 2, hy = s.roll * kRadiansPerDegree / 2,
                 hz = s.yaw * kRadiansPerDegree / 2;
    const double cx = std::cos(hx), sx = std::sin(hx), cy = std::cos(hy), sy = std::sin(hy), cz = std::cos(hz),
                 sz = std::sin(hz);
    return {cx * cy * cz + sx * sy * sz, sx * cy * cz - cx * sy * sz, cx * sy * cz + sx * cy * sz,
            cx * cy * sz - sx * sy * cz};
}

// The horizontal field in raw magnetometer units, pointing along the compass heading.
std::array<double, 3> Magnetometer(const TirrelImuDevice::State& s) {
    // Pitch and roll are left out, so z stays 0. Heading 0 gives (raw, 0, 0) and heading 90 gives
    // (0, -raw, 0).
    const double raw = s.compassFieldStrength / wire::compass::kMicroteslaPerUnit;
    const double heading = s.compassHeading * kRadiansPerDegree;
    return {raw * std::cos(heading), -raw * std::sin(heading), 0.0};
}

// Ties a physics name to a member of State, so one table serves both reading and writing. A row
// that is not settable can be read, but a write to it is refused.
struct Input {
    std::string_view name;
    double TirrelImuDevice::State::*member;
    bool settable;
};

constexpr std::array<Input, 16> kInputs{{
    {"Yaw", &TirrelImuDevice::State::yaw, true},
    {"Pitch", &TirrelImuDevice::State::pitch, true},
    {"Roll", &TirrelImuDevice::State::roll, true},
    {"YawRate", &TirrelImuDevice::State::yawRate, true},
    {"PitchRate", &TirrelImuDevice::State::pitchRate, true},
    {"RollRate", &TirrelImuDevice::State::rollRate, true},
    {"CompassHeading", &TirrelImuDevice::State::compassHeading, true},
    {"CompassFieldStrength", &TirrelImuDevice::State::compassFieldStrength, true},
    {"Temperature", &TirrelImuDevice::State::temperature, true},
    {"Mode", &TirrelImuDevice::State::mode, true},
    {"BootCalibrating", &TirrelImuDevice::State::bootCalibrating, true},
    {"CalibrationError", &TirrelImuDevice::State::calibrationError, true},
    {"Faults", &TirrelImuDevice::State::faults, true},
    {"StickyFaults", &TirrelImuDevice::State::stickyFaults, false},
    {"FusedHeading", &TirrelImuDevice::State::fusedHeading, false},
    {"AccumZ", &TirrelImuDevice::State::accumZ, false},
}};

// Null means the name is not in this table; the callers then pass it on to ProtocolDevice.
const Input* FindInput(const std::string& name) {
    const auto found = std::find_if(kInputs.begin(), kInputs.end(), [&](const Input& i) { return i.name == name; });
    return found == kInputs.end() ? nullptr : &*found;
}

}  // namespace

TirrelImuDevice::TirrelImuDevice(uint32_t deviceNumber, uint32_t familyBase, FrameSink& sink)
    : ProtocolDevice(deviceNumber, familyBase, sink, wire::kStatusFrames, {}, protocol::ScrambleKeyKind::kImu,
                     kImuProtocolApi) {}

// The model switch is handled before the table because it is not part of State. A refused value
// returns before anything has changed.
int TirrelImuDevice::SetPhysicsInput(const std::string& name, double value) {
    if (name == "Tirrel2") {
        if (value != 0 && value != 1) return error::kInvalidParam;
        secondModel_ = value == 1;
        return error::kOk;
    }
    const Input* input = FindInput(name);
    if (input == nullptr) return ProtocolDevice::SetPhysicsInput(name, value);
    if (!input->settable || !std::isfinite(value)) return error::kInvalidParam;
    // These three lines need the old angle, so they come before the assignment below. Moving yaw
    // from 10 to 25 turns fusedHeading and accumZ by 15 and keeps whatever offset they already had
    // from yaw.
    if (input->member == &State::yaw) TurnYaw(value - state_.yaw);
    if (input->member == &State::pitch) state_.accumX += value - state_.pitch;
    if (input->member == &State::roll) state_.accumY += value - state_.roll;
    // A mode set by hand ends a running calibration; otherwise Advance would overwrite it with the
    // ready mode when the countdown ran out.
    if (input->member == &State::mode) calibrationLeftMs_ = 0;
    state_.*(input->member) = value;
    if (input->member == &State::faults) {
        // Bits without a fault row are dropped. Latching here rather than at the next Advance
        // keeps a fault that is set and cleared between two steps visible in the sticky faults.
        state_.faults = static_cast<double>(static_cast<int32_t>(value) & kFaultMask);
        LatchFaults();
    }
    return error::kOk;
}

int TirrelImuDevice::GetPhysicsValue(const std::string& name, double& value) {
    if (name == "Tirrel2") {
        value = secondModel_ ? 1 : 0;
        return error::kOk;
    }
    const Input* input = FindInput(name);
    if (input == nullptr) return ProtocolDevice::GetPhysicsValue(name, value);
    value = state_.*(input->member);
    return error::kOk;
}

std::span<const std::span<const PhysicsName>> TirrelImuDevice::PhysicsNameTables() const {
    // Static storage, because the returned span only points at the table and must stay valid after
    // the call.
    static constexpr std::span<const PhysicsName> kTables[] = {physics_names::kTirrelImu, physics_names::kProtocolDevice,
                                                               physics_names::kDiagnostic};
    return kTables;
}

SimDevice::DiagProfile TirrelImuDevice::DiagnosticProfile() const {
    DiagProfile profile = ProtocolDevice::DiagnosticProfile();
    if (!secondModel_) return profile;
    profile.productName = kSecondModelName;
    profile.queryFeatures |= kQuerySchemaCoded;
    // The index counts from 0 through kSecondModelParams, where 831 is record 9. A parameter
    // inserted before it shifts the index.
    profile.readBackDiffOffset = schema_image::ValueOffset(kSecondModelDiffRecord);
    return profile;
}

// Reading and writing have to use the same parameter list and the same model, or an image that was
// read could not be written back.
std::vector<uint8_t> TirrelImuDevice::ReadConfigImage() const {
    return secondModel_ ? schema_image::Encode(kSecondModelParams, Parameters()) : ProtocolDevice::ReadConfigImage();
}

bool TirrelImuDevice::WriteConfigImage(std::span<const uint8_t> image) {
    return secondModel_ ? schema_image::Decode(image, kSecondModelParams, Parameters())
                        : ProtocolDevice::WriteConfigImage(image);
}

int TirrelImuDevice::OnDeviceFrame(uint32_t apiPart, const uint8_t* data, uint8_t len) {
    // The host's destructor withdraws the frame with no data: that says nothing about the firmware frame.
    if (apiPart != wire::api::kControl || len == 0) return error::kOk;
    // A short frame is padded with zeros, so the flag is read from a full-size buffer whatever the
    // length. len must not exceed kMaxPayload, as the copy does not check it.
    uint8_t frame[kMaxPayload] = {};
    std::copy_n(data, len, frame);
    EnableFirmwareFrame(!protocol::ReadFlag(frame, wire::control::kFirmwareFrameDisabled));
    return error::kOk;
}

// Each angle grows by rate times time: 90 degrees per second over 20 ms adds 1.8 degrees. Nothing
// is wrapped at 360, so the angles keep counting over several turns.
void TirrelImuDevice::Advance(int elapsedMs) {
    const double seconds = elapsedMs / 1000.0;
    TurnYaw(state_.yawRate * seconds);
    state_.yaw += state_.yawRate * seconds;
    state_.pitch += state_.pitchRate * seconds;
    state_.accumX += state_.pitchRate * seconds;
    state_.roll += state_.rollRate * seconds;
    state_.accumY += state_.rollRate * seconds;
    upTimeMs_ += elapsedMs;
    // A countdown of 0 means no calibration is running, and the mode is then left alone. The step
    // that reaches or passes 0 sets the ready mode once.
    if (calibrationLeftMs_ > 0) {
        calibrationLeftMs_ -= elapsedMs;
        if (calibrationLeftMs_ <= 0) {
            calibrationLeftMs_ = 0;
            state_.mode = wire::general_status::kModeReady;
        }
    }
    LatchFaults();
}

// Moves the two angles that follow yaw but not yaw itself, which the callers change. They are
// stored apart because the host can set each of them on its own.
void TirrelImuDevice::TurnYaw(double degrees) {
    state_.fusedHeading += degrees;
    state_.accumZ += degrees;
}

void TirrelImuDevice::LatchFaults() {
    // The values are stored as doubles, so they become integers for the bitwise OR. Sticky 5 with
    // active 2 gives 7; active 0 leaves the sticky bits as they were.
    state_.stickyFaults =
        static_cast<double>(static_cast<int32_t>(state_.stickyFaults) | static_cast<int32_t>(state_.faults));
}

// Restarts the up time and drops a running calibration countdown; the angles are not touched here.
void TirrelImuDevice::OnReset(bool) {
    upTimeMs_ = 0;
    calibrationLeftMs_ = 0;
}

void TirrelImuDevice::OnParameterChanged(const ConfigParam& p) {
    namespace prm = wire::param;
    const auto param = static_cast<int>(p.param);
    if (param == prm::kYaw) {
        // Written straight to yaw, without TurnYaw: a new yaw from the host is a change of
        // reference, not a movement, so fusedHeading and accumZ stay put. A subValue other than
        // these three changes nothing.
        const double degrees = p.value / prm::kYawUnitsPerDegree;
        if (p.subValue == prm::kSet) state_.yaw = degrees;
        if (p.subValue == prm::kAdd) state_.yaw += degrees;
        if (p.subValue == prm::kToCompass) state_.yaw = state_.compassHeading;
    } else if (param == prm::kFusedHeading) {
        if (p.subValue == prm::kSet) state_.fusedHeading = p.value;
        if (p.subValue == prm::kAdd) state_.fusedHeading += p.value;
        if (p.subValue == prm::kToCompass) state_.fusedHeading = state_.compassHeading;
    } else if (param == prm::kAccumZAngle) {
        state_.accumZ = p.value;
    } else if (param == prm::kEnterCalibration) {
        // The mode is assigned directly, since setting it through SetPhysicsInput would clear the
        // countdown just started. Advance restores the ready mode after kCalibrationMs of
        // simulated time.
        calibrationMode_ = p.value;
        calibrationLeftMs_ = kCalibrationMs;
        state_.mode = wire::general_status::kModeUserCalibration;
    } else if (param == prm::kClearStickyFaults) {
        // What is still active latches again at once.
        state_.stickyFaults = state_.faults;
    }
}

bool TirrelImuDevice::BuildDeviceStatusFrame(uint32_t apiPart, uint8_t (&data)[kMaxPayload], uint8_t& len,
                                             std::optional<protocol::ScrambleSelectorBits>&) {
    len = kMaxPayload;
    const State& s = state_;
    switch (apiPart) {
        case wire::api::kGeneralStatus: {
            namespace gs = wire::general_status;
            Put(data, gs::kTemperature, s.temperature / gs::kDegreesCPerUnit);
            // Keeps the low five bits, so a mode of 33 would go out as 1.
            protocol::WriteField(data, gs::kMode, static_cast<int32_t>(s.mode) & 31);
            protocol::WriteFlag(data, gs::kBootCalibrating, s.bootCalibrating != 0);
            Put(data, gs::kCalibrationMode, calibrationMode_);
            Put(data, gs::kCalibrationError, s.calibrationError);
            // Stops at the cap instead of wrapping: 300000 ms is 300 s and goes out as 255.
            Put(data, gs::kUpTimeSeconds, std::min<int64_t>(upTimeMs_ / 1000, kMaxUpTimeSeconds));
            return true;
        }
        case wire::api::kCompass:
            Put(data, wire::compass::kFieldStrength, s.compassFieldStrength / wire::compass::kMicroteslaPerUnit);
            Put(data, wire::compass::kHeading, HeadingUnits(s.compassHeading));
            return true;
        // No bias is modelled, so both frames carry the same values.
        case wire::api::kRawMagnetometer:
        case wire::api::kBiasedMagnetometer:
            PutXyz(data, Magnetometer(s));
            return true;
        case wire::api::kRawGyro: {
            constexpr double k = 1.0 / wire::raw_gyro::kDegreesPerSecondPerUnit;
            // The order is x, y, z: pitch turns about x, roll about y and yaw about z, as in
            // Gravity.
            PutXyz(data, {s.pitchRate * k, s.rollRate * k, s.yawRate * k});
            return true;
        }
        case wire::api::kBiasedAccelerometer: {
            const auto g = Gravity(s);
            PutXyz(data,
                   {g[0] * kAccelerometerUnitsPerG, g[1] * kAccelerometerUnitsPerG, g[2] * kAccelerometerUnitsPerG});
            return true;
        }
        case wire::api::kAccelerometerAngles: {
            const auto g = Gravity(s);
            constexpr double k = kDegreesPerRadian / wire::accelerometer_angles::kDegreesPerUnit;
            // atan2 needs no guard against a zero divisor. Level gives 0 for all three angles;
            // pitch 30 with roll 0 gives 30 degrees for the second.
            PutXyz(data, {std::atan2(g[0], g[2]) * k, std::atan2(g[1], g[2]) * k, std::atan2(g[0], g[1]) * k});
            return true;
        }
        case wire::api::kFusedHeading:
            Put(data, wire::fused_heading::kHeading, HeadingUnits(s.fusedHeading));
            // Tied to the mode, so the heading is marked invalid during a user calibration and
            // valid again once Advance restores the ready mode.
            protocol::WriteFlag(data, wire::fused_heading::kValid,
                                static_cast<int>(s.mode) == wire::general_status::kModeReady);
            return true;
        case wire::api::kYawPitchRoll: {
            namespace ypr = wire::yaw_pitch_roll;
            // The flag announces the wide yaw layout, so it has to change together with the field
            // written next.
            protocol::WriteFlag(data, ypr::kWideYaw, true);
            Put(data, ypr::kWideYaw28, s.yaw / ypr::kDegreesPerWideYawUnit);
            Put(data, ypr::kPitch, HeadingUnits(s.pitch));
            Put(data, ypr::kRoll, HeadingUnits(s.roll));
            return true;
        }
        case wire::api::kQuaternion: {
            namespace q = wire::quaternion;
            protocol::WriteFlag(data, q::kWide, true);
            const auto wxyz = Quaternion(s);
            // Pairs by index, so the w, x, y, z order returned by Quaternion must match the order
            // of kWideFields. A component of 1.0 becomes kWideFullScale.
            for (size_t i = 0; i < wxyz.size(); ++i) Put(data, q::kWideFields[i], wxyz[i] * q::kWideFullScale);
            return true;
        }
        case wire::api::kAccumGyro: {
            namespace ag = wire::accum_gyro;
            protocol::WriteFlag(data, ag::kWide, true);
            // accumX follows pitch and accumY follows roll, matching the axes of the gyro frame.
            Put(data, ag::kWideXy[0], HeadingUnits(s.accumX));
            Put(data, ag::kWideXy[1], HeadingUnits(s.accumY));
            Put(data, ag::kZ, HeadingUnits(s.accumZ));
            return true;
        }
        case wire::api::kGravityVector: {
            const auto g = Gravity(s);
            constexpr double k = wire::gravity_vector::kFullScale;
            // The same vector as in the accelerometer frame, only with another scale.
            PutXyz(data, {g[0] * k, g[1] * k, g[2] * k});
            return true;
        }
        case wire::api::kFaults:
        case wire::api::kStickyFaults: {
            // Bit i belongs to row i of kFaultRows, for both frames: a mask of 5 sets the flags of
            // rows 0 and 2.
            const auto bits = static_cast<int32_t>(apiPart == wire::api::kFaults ? s.faults : s.stickyFaults);
            for (size_t i = 0; i < wire::kFaultRows.size(); ++i)
                protocol::WriteFlag(data, wire::kFaultRows[i], ((bits >> i) & 1) != 0);
            return true;
        }
        default:
            // Tells the caller that this class builds no such frame; len has already been set by
            // then.
            return false;
    }
}

// The caller owns the device and sees it only as a SimDevice.
std::unique_ptr<SimDevice> MakeTirrelImuDevice(uint32_t deviceNumber, uint32_t familyBase, FrameSink& sink) {
    return std::make_unique<TirrelImuDevice>(deviceNumber, familyBase, sink);
}

}  // namespace zorv::aldrith::sim
