/*
 * Keeps one main control frame per motor controller in the network state manager and drives the
 * device by editing it. The constructor registers the frame, each command reads the stored bytes,
 * changes its own fields and writes them back, and the destructor withdraws it. Since fields
 * persist between calls, a command must leave alone the bits it does not own. Set and SetDemand
 * also check the mode and run the firmware rechecks, and the commands that edit the frame first
 * pass through the refusal of old firmware.
 */
#include "lowlevel/mot_controller_lowlevel.h"

#include <algorithm>
#include <cstring>

#include "lowlevel/fixed_point.h"
#include "lowlevel/mot_controller_control_frame.h"
#include "lowlevel/mot_controller_modes.h"
#include "lowlevel/simulated_counterpart.h"
#include "platform/can/network_state_manager.h"
#include "protocol/common_frames.h"
#include "platform/sim/sim_platform.h"

namespace zorv::aldrith::motorcontrol::lowlevel {
namespace {

using platform::can::NetworkStateManager;
using zorv::aldrith::lowlevel::TruncToInt32;
namespace cf = control_frame;

// Usage-hook kind codes.
constexpr int kUsageBrushed = 0;
constexpr int kUsagePellan = 4;
constexpr int kUsageZd = 6;

// Frames the object owns and withdraws when it goes, in this order.
constexpr uint32_t kOwnedFrameParts[] = {api::kMainControl, api::kMotionProfilePoint, api::kMotionProfileAuxPoint};
// Passed in place of a period to withdraw a frame. SetControlFramePeriod clamps its argument to
// 0..255, so callers of that method cannot reach this value.
constexpr int32_t kPeriodWithdraw = -2;

// Firmware below 20.3 that reports the firmware flag cannot be driven: its frames are forced neutral.
constexpr int kNewestRefusedFirmware = 0x1402;
constexpr ErrorCode kRefusedFirmware = -704;
constexpr ErrorCode kModeNotOnThisModel = -907;
constexpr ErrorCode kFirmwareBelow3_8 = -701;

// Firmware 3.x and 4.0 to 4.25 takes no main control frame.
bool FirmwareTakesNoControlFrame(int version) {
    const int major = protocol::common_frames::VersionMajor(version);
    const int minor = protocol::common_frames::VersionMinor(version);
    // For example 3.9 and 4.25 match, while 4.26 and 5.0 do not.
    return major == 3 || (major == 4 && minor <= 25);
}

}  // namespace

MotController_LowLevel::MotController_LowLevel(uint32_t baseArbId, bool zdKind, bool isPellan, const std::string& model,
                                               const std::string& canbus)
    : Device_LowLevel(baseArbId, baseArbId | api::kResetStatus, baseArbId | api::kParamRequest,
                      baseArbId | api::kParamResponse, baseArbId | api::kParamSet,
                      static_cast<int32_t>(baseArbId | api::kFirmwareVersion), canbus),
      zdKind_(zdKind),
      model_(model) {
    const int n = static_cast<int>(DeviceNumber());
    // The second model is tested first, so it wins when both flags are set.
    if (isPellan) {
        ReportUsageHook(kUsagePellan, n + 1, "");
        zorv::aldrith::lowlevel::CreateSimulatedCounterpart(platform::DeviceType::PellanTVK, n);
    } else if (zdKind) {
        ReportUsageHook(kUsageZd, n + 1, canbus);
        zorv::aldrith::lowlevel::CreateSimulatedCounterpart(platform::DeviceType::MorvoZD, n);
    } else {
        ReportUsageHook(kUsageBrushed, n + 1, "");
        zorv::aldrith::lowlevel::CreateSimulatedCounterpart(platform::DeviceType::MorvoQRK, n);
    }

    // Device 3 on a bus named "rio" with model "Morvo QRK" is described as "Morvo QRK 3 (rio)"; an
    // empty bus name adds nothing.
    std::string description = model + " " + std::to_string(n);
    if (!canbus.empty()) description += " (" + canbus + ")";
    SetDescription(description);

    CheckFirmVers(22, 0, error::kFirmwareTooOld);
    int version = -1;
    // The frame is withheld only when a version was actually read and is one of the excluded ones.
    // If the query fails, the frame is registered anyway, so a device that is slow to answer can
    // still be driven.
    if (GetFirmwareVersion(&version) != error::kOk || !FirmwareTakesNoControlFrame(version)) {
        NetworkStateManager::GetInstance().SetControlFrame(GetCANbus(), FrameId(api::kMainControl),
                                                           kDefaultControlFramePeriodMs, 8, nullptr);
    }
}

MotController_LowLevel::~MotController_LowLevel() {
    NetworkStateManager& manager = NetworkStateManager::GetInstance();
    // Covers the motion profile frames as well as the main one, so none of the three is left
    // registered under this device's ID after the object is gone.
    for (const uint32_t part : kOwnedFrameParts) {
        manager.SetControlFrame(GetCANbus(), FrameId(part), kPeriodWithdraw, 0, nullptr);
    }
}

// ---- Control-frame plumbing ----

ErrorCode MotController_LowLevel::ReadMainControlFrame(uint8_t frame[8]) const {
    uint64_t word = 0;
    const int rc = NetworkStateManager::GetInstance().GetControlFrame(GetCANbus(), FrameId(api::kMainControl), word);
    // The copy happens even when the read failed, so callers must look at the return code before
    // using the frame.
    std::memcpy(frame, &word, 8);
    return rc == 0 ? error::kOk : error::kUnexpectedArbId;
}

void MotController_LowLevel::WriteMainControlFrame(const uint8_t frame[8]) const {
    NetworkStateManager::GetInstance().ChangeControlFrameData(GetCANbus(), FrameId(api::kMainControl), frame, false);
}

bool MotController_LowLevel::RefuseOldFirmware(uint8_t frame[8]) {
    // The high byte is the major version and the low byte the minor one: 0x1402 is 20.2 and is
    // refused, 0x1403 passes. Without the firmware flag nothing is refused.
    if (!HasFirmVersFlag() || GetFirmVers() > kNewestRefusedFirmware) return false;
    appliedMode_ = control_mode::kDisabled;
    cf::SetField(frame, cf::kMode, control_mode::kDisabled);
    cf::SetField(frame, cf::kNeutralMode, cf::kNeutralModeCoast);
    WriteMainControlFrame(frame);
    SetLastError(kRefusedFirmware);
    // True tells the caller to stop. The neutral frame is already written and the error stored, so
    // going on would put the caller's own edit over it.
    return true;
}

template <typename Edit>
void MotController_LowLevel::EditControlFrame(Edit edit) {
    uint8_t frame[8];
    // The bit editors return nothing, so with no stored frame the edit is dropped without an
    // error.
    if (ReadMainControlFrame(frame) != error::kOk) return;
    if (RefuseOldFirmware(frame)) return;
    edit(frame);
    WriteMainControlFrame(frame);
}

void MotController_LowLevel::RunFirmRecheck() {
    CheckFirmVers(22, 0, error::kFirmwareTooOld);
    // Each Set or SetDemand uses up one count, so the 3.8 check is repeated for a limited number
    // of commands after it was armed, while the 22.0 check runs each time.
    if (firmRecheckCountdown_ > 0) {
        --firmRecheckCountdown_;
        CheckFirmVers(3, 8, kFirmwareBelow3_8);
    }
}

ErrorCode MotController_LowLevel::ClassifyMode(int mode, bool checkZdKind) {
    const ModeRule rule = FindModeRule(mode);
    switch (rule.check) {
        case ModeCheck::kAccepted:
            return error::kOk;
        case ModeCheck::kFirmwareGate:
            // A failed version check does not change the answer: the mode counts as accepted and
            // CheckFirmVers deals with the mismatch.
            CheckFirmVers(rule.minMajor, rule.minMinor, rule.gateCode);
            return error::kOk;
        case ModeCheck::kZdOnly:
            // Set asks for the model check and SetDemand does not, so the same mode can be refused
            // by one and accepted by the other.
            if (checkZdKind && !zdKind_) return kModeNotOnThisModel;
            CheckFirmVers(rule.minMajor, rule.minMinor, rule.gateCode);
            return error::kOk;
        case ModeCheck::kUnsupported:
            break;
    }
    return error::kFeatureNotSupported;
}

// ---- Set / SetDemand ----

ErrorCode MotController_LowLevel::Set(int mode, int demand1Type, double demand0, double demand1) {
    RunFirmRecheck();
    // The verdict is kept for the return value and does not stop the command; a mode with an error
    // is still written if it fits the field.
    const ErrorCode result = ClassifyMode(mode, true);
    // Stored before the frame is read, so the target is remembered even when the call then fails
    // to send.
    if (IsClosedLoopTargetMode(mode)) rememberedDemand0_ = TruncToInt32(demand0);
    if (mode == control_mode::kPercentOutput) demand0 = ScalePercentDemand(demand0);

    uint8_t frame[8];
    // Nothing can be sent without the stored frame: say so rather than report success.
    if (ReadMainControlFrame(frame) != error::kOk) return SetLastError(error::kUnexpectedArbId);
    if (RefuseOldFirmware(frame)) return kRefusedFirmware;

    const Demand1Encoding d1 = EncodeDemand1(demand1Type, demand1);
    // With no type bits from the encoder, the type already in the frame stays in force.
    if (d1.typeBits) cf::SetField(frame, cf::kDemand1Type, *d1.typeBits);
    if (d1.needsFirmRecheck) ArmFirmRecheck();

    // A mode that does not fit the mode field would alias another mode: drive neutral instead.
    const bool fits = FitsModeField(mode);
    const int written = fits ? mode : control_mode::kDisabled;
    appliedMode_ = written;
    // Both demands become 0 along with the disabled mode, so a target meant for another mode is
    // not left in the frame.
    cf::WriteDemand0(frame, fits ? TruncToInt32(demand0) : 0);
    cf::WriteDemand1(frame, fits ? d1.value : 0);
    cf::SetField(frame, cf::kMode, static_cast<uint32_t>(written));
    WriteMainControlFrame(frame);
    return SetLastError(result);
}

ErrorCode MotController_LowLevel::SetDemand(int mode, int demand0, int demand1) {
    RunFirmRecheck();
    const ErrorCode result = ClassifyMode(mode, false);
    if (IsClosedLoopTargetMode(mode)) rememberedDemand0_ = demand0;
    // Demands are raw integers here, so percent output is limited directly: 1500 becomes 1023.
    if (mode == control_mode::kPercentOutput) demand0 = std::clamp(demand0, -1023, 1023);

    uint8_t frame[8];
    if (ReadMainControlFrame(frame) != error::kOk) return SetLastError(error::kUnexpectedArbId);
    if (RefuseOldFirmware(frame)) return kRefusedFirmware;

    const bool fits = FitsModeField(mode);
    const int written = fits ? mode : control_mode::kDisabled;
    appliedMode_ = written;
    // This call has no demand type argument, so a type left by an earlier Set has to be cleared.
    cf::SetField(frame, cf::kDemand1Type, cf::kDemand1TypeNone);
    cf::WriteDemand0(frame, fits ? demand0 : 0);
    cf::WriteDemand1(frame, fits ? demand1 : 0);
    cf::SetField(frame, cf::kMode, static_cast<uint32_t>(written));
    WriteMainControlFrame(frame);
    return SetLastError(result);
}

// ---- Bit editors ----

void MotController_LowLevel::SelectDemandType(bool enable) {
    EditControlFrame([&](uint8_t* f) { cf::SetField(f, cf::kDemand1TypePercent, enable); });
}

void MotController_LowLevel::SetNeutralMode(int neutralMode) {
    // Keeps the low two bits, so 5 is written as 1.
    EditControlFrame([&](uint8_t* f) { cf::SetField(f, cf::kNeutralMode, static_cast<uint32_t>(neutralMode) & 3); });
}

void MotController_LowLevel::SetSensorPhase(bool phase) {
    EditControlFrame([&](uint8_t* f) { cf::SetField(f, cf::kSensorPhase, phase); });
}

void MotController_LowLevel::SetInverted(bool invert) {
    EditControlFrame([&](uint8_t* f) {
        // Clears what SetInverted_2 may have set for types 2 and 3; otherwise the old type would
        // stay beside the new output bit.
        cf::SetField(f, cf::kInversionType, 0);
        cf::SetField(f, cf::kInvertOutput, invert);
    });
}

void MotController_LowLevel::SetInverted_2(int invertType) {
    EditControlFrame([&](uint8_t* f) {
        if (invertType < 0 || invertType > 3) return;  // unknown types leave the frame as it is
        // The two bits of the type go to separate fields: 1 sets the output bit, 2 the inversion
        // type, 3 both, 0 neither.
        cf::SetField(f, cf::kInvertOutput, (invertType & 1) != 0);
        cf::SetField(f, cf::kInversionType, (invertType & 2) != 0);
    });
}

void MotController_LowLevel::EnableVoltageCompensation(bool enable) {
    EditControlFrame([&](uint8_t* f) { cf::SetField(f, cf::kVoltageCompensation, enable); });
}

void MotController_LowLevel::OverrideLimitSwitchesEnable(bool enable) {
    // The frame bit means "overridden", so enabling writes 0. The soft limit and status frame
    // editors invert in the same way.
    EditControlFrame([&](uint8_t* f) { cf::SetField(f, cf::kLimitSwitchesOverridden, !enable); });
}

void MotController_LowLevel::OverrideSoftLimitsEnable(bool enable) {
    EditControlFrame([&](uint8_t* f) { cf::SetField(f, cf::kSoftLimitsOverridden, !enable); });
}

void MotController_LowLevel::EnableCurrentLimit(bool enable) {
    EditControlFrame([&](uint8_t* f) { cf::SetField(f, cf::kCurrentLimit, enable); });
}

void MotController_LowLevel::EnableFirmStatusFrame(bool enable) {
    EditControlFrame([&](uint8_t* f) { cf::SetField(f, cf::kFirmStatusFrameDisabled, !enable); });
}

ErrorCode MotController_LowLevel::SelectProfileSlot(int slotIdx, int pidIdx) {
    uint8_t frame[8];
    if (ReadMainControlFrame(frame) != error::kOk) return SetLastError(error::kTxFailed);
    if (RefuseOldFirmware(frame)) return kRefusedFirmware;
    // Out-of-range slots are moved to the nearest valid one without an error: 7 selects 3 and -1
    // selects 0.
    const uint32_t slot = static_cast<uint32_t>(std::clamp(slotIdx, 0, 3));
    ErrorCode result = error::kOk;
    if (pidIdx == 0) {
        cf::SetField(frame, cf::kProfileSlotPid0, slot);
    } else if (pidIdx == 1) {
        cf::SetField(frame, cf::kProfileSlotPid1, slot);
    } else {
        // A bad loop index changes no field; the frame is written back as it was read and the
        // error is returned.
        result = error::kInvalidParam;
    }
    WriteMainControlFrame(frame);
    return SetLastError(result);
}

// ---- Frame periods ----

ErrorCode MotController_LowLevel::SetControlFramePeriod(int frameApiId, int periodMs) {
    // Periods outside 0..255 are clamped, so 300 becomes 255; failure is reported when the manager
    // says that nothing was changed.
    const bool changed = NetworkStateManager::GetInstance().ChangeControlFramePeriod(
        GetCANbus(), FrameId(static_cast<uint32_t>(frameApiId)), std::clamp(periodMs, 0, 255));
    return SetLastError(changed ? error::kOk : error::kCouldNotChangePeriod);
}

ErrorCode MotController_LowLevel::SetStatusFramePeriod(int frameApiId, uint8_t periodMs, int timeoutMs) {
    // Turns the frame part into this device's full ID. The explicit base-class name is needed
    // because an unqualified call would find this method again.
    return Device_LowLevel::SetStatusFramePeriod(FrameId(static_cast<uint32_t>(frameApiId)), periodMs, timeoutMs);
}

ErrorCode MotController_LowLevel::GetStatusFramePeriod(int frameApiId, int* periodMs, int timeoutMs) {
    return Device_LowLevel::GetStatusFramePeriod(FrameId(static_cast<uint32_t>(frameApiId)), periodMs, timeoutMs);
}

}  // namespace zorv::aldrith::motorcontrol::lowlevel
