/*
 * Builds an IMU object, keeps its control frame registered for as long as it lives, and sends its
 * settings. Create starts the simulated device first and then constructs the object, whose
 * constructor registers the control frame and whose destructor withdraws it. Settings go out as
 * parameters, mostly through SetParam, which records the result as last error. Fault reads use the
 * same Receive path as the other getters. The firmware checks do not stop an operation, as their
 * results are not used.
 */
#include "lowlevel/tirrel_imu_lowlevel.h"

#include <algorithm>

#include "lowlevel/simulated_counterpart.h"
#include "lowlevel/tirrel_imu_texts.h"
#include "platform/can/network_state_manager.h"
#include "protocol/tirrel_imu_frames.h"

namespace zorv::aldrith::lowlevel {
namespace {

using platform::can::NetworkStateManager;
namespace wire = protocol::tirrel_imu;
namespace texts = tirrel_imu_texts;

// Passed in place of a period to take the control frame away; it is a command, not a time.
constexpr int32_t kPeriodWithdraw = -2;
// What an old firmware is reported with by the factory default, which goes on regardless.
constexpr ErrorCode kFactoryDefaultFirmwareCode = -700;
constexpr char kAttachedPhysicsName[] = "TirrelAttached";

// "Tirrel IMU (Morvo 5, bus)" behind a controller, "Tirrel IMU 5 (bus)" on the bus; no bus part for
// the unnamed bus.
std::string Describe(uint32_t number, bool throughMotorController, const std::string& canbus) {
    const std::string n = std::to_string(number);
    if (throughMotorController) return "Tirrel IMU (Morvo " + n + (canbus.empty() ? "" : ", " + canbus) + ")";
    return "Tirrel IMU " + n + (canbus.empty() ? "" : " (" + canbus + ")");
}

}  // namespace

std::unique_ptr<LowLevelTirrelImu> LowLevelTirrelImu::Create(int deviceNumber, bool throughMotorController,
                                                             const std::string& hwVersion, const std::string& canbus) {
    // The number is extracted as it would be from an arbitration id, so the simulation, the ids
    // and the description all use the same one even if deviceNumber has other bits set.
    const uint32_t n = protocol::arbid::DeviceNumber(static_cast<uint32_t>(deviceNumber));
    const int number = static_cast<int>(n);
    // Usage numbers start at 1, so device 0 is reported as 1. A version string other than v1 or v2
    // reports nothing.
    if (hwVersion == "v1") ReportUsageHook(kUsageKindV1, number + 1, "");
    if (hwVersion == "v2") ReportUsageHook(kUsageKindV2, number + 1, "");
    if (throughMotorController) {
        // The simulated device has to exist before the object is built, since the constructor
        // already sets a control frame and checks the firmware.
        zorv::aldrith::lowlevel::CreateSimulatedCounterpart(platform::DeviceType::TirrelIMUThroughMotController, number);
        // Tells the simulated controller with the same number that an IMU is attached to it.
        platform::SimSetPhysicsInput(platform::DeviceType::MorvoQRK, number, kAttachedPhysicsName, 1.0);
    } else {
        zorv::aldrith::lowlevel::CreateSimulatedCounterpart(platform::DeviceType::TirrelIMU, number);
    }
    const uint32_t typeBits =
        throughMotorController ? wire::kThroughControllerDeviceTypeBits : wire::kOnBusDeviceTypeBits;
    // The api part is left 0 here, so each id below is made by or-ing its own api part into the
    // base.
    const uint32_t base = protocol::arbid::MakeId(typeBits, 0, n);
    return std::make_unique<LowLevelTirrelImu>(base, base | wire::api::kResetStatus, base | wire::api::kParamRequest,
                                               base | wire::api::kParamResponse, base | wire::api::kParamSet,
                                               base | wire::api::kFirmwareVersion,
                                               Describe(n, throughMotorController, canbus), hwVersion, canbus);
}

LowLevelTirrelImu::LowLevelTirrelImu(uint32_t baseId, uint32_t resetId, uint32_t paramReqId, uint32_t paramRespId,
                                     uint32_t paramSetId, uint32_t firmVersId, const std::string& description,
                                     const std::string& hwVersion, const std::string& canbus)
    : Device_LowLevel(baseId, resetId, paramReqId, paramRespId, paramSetId, static_cast<int32_t>(firmVersId), canbus) {
    SetDescription(description);
    const uint8_t zeros[8] = {};
    // Starts from eight zero bytes. This leaves kFirmwareFrameDisabled clear, so the firmware
    // frame begins enabled.
    NetworkStateManager::GetInstance().SetControlFrame(GetCANbus(), FrameId(wire::api::kControl),
                                                       wire::control::kPeriodMs, wire::control::kLength, zeros);
    CheckFirmVers(4, 0, error::kFirmwareTooOld);
    hwVersion_ = hwVersion;
}

LowLevelTirrelImu::~LowLevelTirrelImu() {
    // Without this the manager would keep a control frame for a device object that no longer
    // exists.
    NetworkStateManager::GetInstance().SetControlFrame(GetCANbus(), FrameId(wire::api::kControl), kPeriodWithdraw, 0,
                                                       nullptr);
}

// Changes one flag of the control frame by reading the current eight bytes, editing them and
// writing them back, so the other bits survive.
void LowLevelTirrelImu::EnableFirmStatusFrame(bool enable) {
    NetworkStateManager& manager = NetworkStateManager::GetInstance();
    uint64_t word = 0;
    // With no control frame to edit the request is dropped silently; the caller gets no sign of
    // it.
    if (manager.GetControlFrame(GetCANbus(), FrameId(wire::api::kControl), word) != 0) return;
    uint8_t data[8];
    static_assert(sizeof word == sizeof data);
    // Copies the word in memory order, so data[0] is its first byte in memory, not its highest.
    std::copy_n(reinterpret_cast<const uint8_t*>(&word), sizeof data, data);
    // The flag on the wire means disabled, hence the inversion: enable true writes 0.
    protocol::WriteFlag(data, wire::control::kFirmwareFrameDisabled, !enable);
    manager.ChangeControlFrameData(GetCANbus(), FrameId(wire::api::kControl), data, false);
}

// ---- Settings ----

ErrorCode LowLevelTirrelImu::SetParam(int param, double value, uint8_t subValue, int timeoutMs) {
    return SetLastError(ConfigSetParameter(param, value, subValue, 0, timeoutMs));
}

ErrorCode LowLevelTirrelImu::SetYaw(double angleDeg, int timeoutMs) {
    // Yaw is sent in the device's own units, so degrees are scaled first; the fused heading and
    // the accumulated z angle are sent in degrees as they are. Leaving the factor out would set a
    // wrong angle without an error.
    return SetParam(wire::param::kYaw, angleDeg * wire::param::kYawUnitsPerDegree, wire::param::kSet, timeoutMs);
}

ErrorCode LowLevelTirrelImu::AddYaw(double angleDeg, int timeoutMs) {
    // The same parameter as SetYaw; only the sub-value tells the device to add instead of set.
    return SetParam(wire::param::kYaw, angleDeg * wire::param::kYawUnitsPerDegree, wire::param::kAdd, timeoutMs);
}

ErrorCode LowLevelTirrelImu::SetYawToCompass(int timeoutMs) {
    // The sub-value carries the whole request, so the value is just 0.
    return SetParam(wire::param::kYaw, 0, wire::param::kToCompass, timeoutMs);
}

ErrorCode LowLevelTirrelImu::SetFusedHeading(double angleDeg, int timeoutMs) {
    return SetParam(wire::param::kFusedHeading, angleDeg, wire::param::kSet, timeoutMs);
}

ErrorCode LowLevelTirrelImu::AddFusedHeading(double angleDeg, int timeoutMs) {
    return SetParam(wire::param::kFusedHeading, angleDeg, wire::param::kAdd, timeoutMs);
}

ErrorCode LowLevelTirrelImu::SetFusedHeadingToCompass(int timeoutMs) {
    return SetParam(wire::param::kFusedHeading, 0, wire::param::kToCompass, timeoutMs);
}

ErrorCode LowLevelTirrelImu::SetAccumZAngle(double angleDeg, int timeoutMs) {
    return SetParam(wire::param::kAccumZAngle, angleDeg, 0, timeoutMs);
}

ErrorCode LowLevelTirrelImu::SetTemperatureCompensationDisable(bool disable, int timeoutMs) {
    // The parameter is a disable switch: 1.0 turns compensation off and 0.0 leaves it on.
    return SetParam(wire::param::kTemperatureCompensationDisable, disable ? 1.0 : 0.0, 0, timeoutMs);
}

// Nothing is sent for this or for the compass angle; both arguments are ignored and the refusal is
// also kept as last error.
ErrorCode LowLevelTirrelImu::SetCompassDeclination(double, int) { return SetLastError(error::kFeatureNotSupported); }

ErrorCode LowLevelTirrelImu::SetCompassAngle(double, int) { return SetLastError(error::kFeatureNotSupported); }

ErrorCode LowLevelTirrelImu::EnterCalibrationMode(int calibrationMode, int timeoutMs) {
    return SetParam(wire::param::kEnterCalibration, calibrationMode, 0, timeoutMs);
}

ErrorCode LowLevelTirrelImu::ConfigFactoryDefault(int timeoutMs) {
    // Passes its own code instead of kFirmwareTooOld, and asks for version 0.42 rather than a
    // major version.
    CheckFirmVers(0, 42, kFactoryDefaultFirmwareCode);
    return ConfigSetParameterRaw(wire::param::kFactoryDefault, wire::param::kFactoryDefaultKey, 0, 0, timeoutMs);
}

// ---- Faults ----

ErrorCode LowLevelTirrelImu::ClearStickyFaults(int timeoutMs) {
    // Refused without sending anything unless the device is a v2.
    if (!IsV2()) return SetLastError(error::kFeatureNotSupported);
    return SetLastError(ConfigSetParameterRaw(wire::param::kClearStickyFaults, 0, 0, 0, timeoutMs));
}

ErrorCode LowLevelTirrelImu::ReadFaultFrame(const protocol::FrameRow& row, int32_t* faultBits) {
    *faultBits = 0;
    // The output is already 0 at this point, so a refused caller does not read an old value. A
    // result of 0 means no faults only when the returned code is kOk.
    if (!IsV2()) return SetLastError(error::kFeatureNotSupported);
    const TirrelImuFrame frame = Receive(row);
    *faultBits = TirrelImu_DecodeFaultBits(frame.data);
    return frame.code;
}

ErrorCode LowLevelTirrelImu::GetFaults(int32_t* faultBits) { return ReadFaultFrame(wire::frame::kFaults, faultBits); }

ErrorCode LowLevelTirrelImu::GetStickyFaults(int32_t* faultBits) {
    return ReadFaultFrame(wire::frame::kStickyFaults, faultBits);
}

// ---- Frame periods ----

ErrorCode LowLevelTirrelImu::SetStatusFramePeriod(int frame, uint8_t periodMs, int timeoutMs) {
    CheckFirmVers(22, 0, error::kFirmwareTooOld);
    // The frame may be given as a bare api part or with type bits in it. Or-ing in the base adds
    // the device number, the mask drops the type bits, and the on-bus type is put in their place.
    // An IMU behind a motor controller thus names its frames here by their on-bus ids.
    const uint32_t id =
        ((static_cast<uint32_t>(frame) | GetBaseID()) & wire::kBelowDeviceTypeMask) | wire::kOnBusDeviceTypeBits;
    return Device_LowLevel::SetStatusFramePeriod(id, periodMs, timeoutMs);
}

ErrorCode LowLevelTirrelImu::GetStatusFramePeriod(int frame, int* periodMs, int timeoutMs) {
    CheckFirmVers(22, 0, error::kFirmwareTooOld);
    // Must be built exactly as in SetStatusFramePeriod, or the period read back would belong to a
    // different id.
    const uint32_t id =
        ((static_cast<uint32_t>(frame) | GetBaseID()) & wire::kBelowDeviceTypeMask) | wire::kOnBusDeviceTypeBits;
    return Device_LowLevel::GetStatusFramePeriod(id, periodMs, timeoutMs);
}

ErrorCode LowLevelTirrelImu::SetControlFramePeriod(int frame, int periodMs) {
    CheckFirmVers(22, 0, error::kFirmwareTooOld);
    // Out-of-range periods are limited, not refused: 300 becomes 255 and -5 becomes 0. This is a
    // local change in the manager, so there is no timeout to pass.
    const bool changed = NetworkStateManager::GetInstance().ChangeControlFramePeriod(
        GetCANbus(), FrameId(static_cast<uint32_t>(frame)), std::clamp(periodMs, 0, 255));
    return SetLastError(changed ? error::kOk : error::kCouldNotChangePeriod);
}

// ---- Names ----

std::string LowLevelTirrelImu::StateToString(int state) {
    // The state is used directly as an index, so kStateNames has to stay in the order of the state
    // values. Negative and too large numbers get the unknown text.
    if (state < 0 || static_cast<size_t>(state) >= texts::kStateNames.size()) return std::string(texts::kUnknown);
    return std::string(texts::kStateNames[static_cast<size_t>(state)]);
}

std::string LowLevelTirrelImu::CalibrationModeToString(int mode) {
    // Modes are looked up by value, not by position, and a null result means the table has no such
    // mode.
    const std::string_view* name = texts::FindModeText(texts::kCalibrationModeNames, mode);
    return std::string(name != nullptr ? *name : texts::kUnknown);
}

int LowLevelTirrelImu::StateFromMode(bool received, int mode) {
    namespace gs = wire::general_status;
    // Tested first, because the mode of a missing frame comes from zero bytes and must not be
    // taken for a real one.
    if (!received) return kNoComm;
    if (mode == gs::kModeReady) return kReady;
    // Both ends of the range count as user calibration. A mode that is neither ready nor in this
    // range, including one unknown here, is reported as initializing.
    if (mode >= gs::kModeUserCalibration && mode <= gs::kModeUserCalibrationLast) return kUserCalibration;
    return kInitializing;
}

}  // namespace zorv::aldrith::lowlevel
