/*
 * Drives an IO board through two periodic control frames and reads its inputs from status frames.
 * An output call fetches the stored frame from the NetworkStateManager, changes its own fields and
 * writes the frame back, so the other fields survive. The main control frame starts in the
 * constructor and the PWM frame at the first valid PWM call; the destructor withdraws both. Input
 * calls decode a received frame, descrambled where needed, and pass on the receive code. Settings
 * use the base class's parameter exchange, and firmware checks only log, so they do not stop a
 * call.
 */
#include "lowlevel/gantrel_lowlevel.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/can/network_state_manager.h"
#include "protocol/gantrel_frames.h"
#include "protocol/status_frame_scrambling.h"

namespace zorv::aldrith::lowlevel {

namespace gantrel = protocol::gantrel;
namespace api = protocol::gantrel::api;
using platform::can::NetworkStateManager;

namespace {

// Usage-report kind of the IO board.
constexpr int kUsageKind = 2;
// Given in place of a period, with no data, when the destructor withdraws a control frame.
constexpr int32_t kPeriodWithdraw = -2;

// Minimum firmware of the board's frames, and of its quadrature and factory-default parameters.
constexpr int kFramesMinMajor = 22;
// Passed with major 0, so the minimum named in the log is 0.42, far below the 22.0 asked for the
// frames.
constexpr int kQuadratureMinMinor = 42;
constexpr int kFactoryDefaultMinMinor = 43;
// ConfigFactoryDefault logs with this code too, although its minimum is 0.43.
constexpr ErrorCode kQuadratureFirmwareCode = -700;

bool InRange(int value, int count) { return value >= 0 && value < count; }

// The API part is left at 0 so that the constructor can OR in each frame's own.
uint32_t ControlFrameBase(int deviceNumber) {
    return protocol::arbid::MakeId(gantrel::kFamilyBase, 0, static_cast<uint32_t>(deviceNumber));
}

}  // namespace

// Fills the whole record whatever happens; data is meaningful only when record.code is kOk, so
// callers must pass that code on.
void Gantrel_ReceiveStatusFrame(const std::string& canbus, uint32_t arbId, bool scrambled,
                                GantrelStatusRecord& record) {
    uint64_t word = 0;
    record.code = NetworkStateManager::GetInstance().GetRxFrame(canbus, arbId, word, record.len,
                                                                gantrel::kStatusMaxAgeMs, true, record.timestampUs);
    std::memcpy(record.data, &word, sizeof record.data);
    if (scrambled) {
        // The device number is an input to the descrambling and is taken from arbId, so the ID
        // must be the full one of the board that sent the frame.
        protocol::DescrambleStatusFrame(record.data, gantrel::kSelector, protocol::ScrambleKeyKind::kIoBoard,
                                        static_cast<int>(protocol::arbid::DeviceNumber(arbId)));
    }
}

LowLevelGantrel::LowLevelGantrel(int deviceNumber)
    : Device_LowLevel(ControlFrameBase(deviceNumber), ControlFrameBase(deviceNumber) | api::kResetStatus,
                      ControlFrameBase(deviceNumber) | api::kParamRequest,
                      ControlFrameBase(deviceNumber) | api::kParamResponse,
                      ControlFrameBase(deviceNumber) | api::kParamSet,
                      static_cast<int32_t>(ControlFrameBase(deviceNumber) | api::kFirmwareVersion), "") {
    // Read back from the built ID rather than taken from the argument, so the description and the
    // usage report name the number the frames use.
    const int n = static_cast<int>(DeviceNumber());
    // The output calls and EnableFirmStatusFrame edit this stored frame and fail or do nothing
    // without it, so it is started before the object can be used.
    NetworkStateManager::GetInstance().StartControlFrame(GetCANbus(), FrameId(api::kMainControl),
                                                         static_cast<int32_t>(gantrel::kControlPeriodMs));
    SetDescription("Gantrel " + std::to_string(n));
    ReportUsageHook(kUsageKind, n + 1, "");
}

LowLevelGantrel::~LowLevelGantrel() {
    NetworkStateManager& manager = NetworkStateManager::GetInstance();
    manager.SetControlFrame(GetCANbus(), FrameId(api::kMainControl), kPeriodWithdraw, 0, nullptr);
    // The PWM frame exists only if a PWM call started it, so it is withdrawn only then.
    if (pwmFrameStarted_) manager.SetControlFrame(GetCANbus(), FrameId(api::kPwmControl), kPeriodWithdraw, 0, nullptr);
}

// ---- Control-frame plumbing ----

ErrorCode LowLevelGantrel::ReadControlFrame(uint32_t apiPart, uint8_t frame[8]) const {
    uint64_t word = 0;
    const int rc = NetworkStateManager::GetInstance().GetControlFrame(GetCANbus(), FrameId(apiPart), word);
    std::memcpy(frame, &word, 8);
    // Every manager failure is folded into kUnexpectedArbId. Callers must stop on it, as writing
    // back a frame that was not read would wipe the other fields.
    return rc == 0 ? error::kOk : error::kUnexpectedArbId;
}

// Replaces all eight bytes, so the frame passed in should come from ReadControlFrame just before.
// The period set at the start is not touched.
void LowLevelGantrel::WriteControlFrame(uint32_t apiPart, const uint8_t frame[8]) const {
    NetworkStateManager::GetInstance().ChangeControlFrameData(GetCANbus(), FrameId(apiPart), frame, false);
}

void LowLevelGantrel::StartPwmFrame() {
    // The frame is started once. A failed start leaves the flag false, so the next PWM call tries
    // again, while the current one relies on its ReadControlFrame to report the missing frame.
    if (pwmFrameStarted_) return;
    const int rc = NetworkStateManager::GetInstance().StartControlFrame(
        GetCANbus(), FrameId(api::kPwmControl), static_cast<int32_t>(gantrel::kControlPeriodMs));
    pwmFrameStarted_ = rc == 0;
}

void LowLevelGantrel::CheckOutputFirmware() { CheckFirmVers(kFramesMinMajor, 0, error::kFirmwareTooOld); }

GantrelStatusRecord LowLevelGantrel::Receive(uint32_t apiPart, bool scrambled) const {
    GantrelStatusRecord record;
    Gantrel_ReceiveStatusFrame(GetCANbus(), FrameId(apiPart), scrambled, record);
    return record;
}

void LowLevelGantrel::EnableFirmStatusFrame(bool enable) {
    uint8_t frame[8];
    if (ReadControlFrame(api::kMainControl, frame) != error::kOk) return;
    // The bit means "off", hence the negation: enable == false writes 1. The base class asks for
    // that once it has read the version.
    protocol::WriteFlag(frame, gantrel::main_control::kFirmStatusFrameOff, !enable);
    WriteControlFrame(api::kMainControl, frame);
}

// ---- Outputs ----

ErrorCode LowLevelGantrel::SetLEDOutput(int duty, int channel) {
    CheckOutputFirmware();
    // The channel indexes the kLed table below, so it has to be checked first.
    if (!InRange(channel, gantrel::kLedChannels)) return SetLastError(error::kInvalidParam);
    uint8_t frame[8];
    if (ReadControlFrame(api::kMainControl, frame) != error::kOk) return SetLastError(error::kUnexpectedArbId);
    // A duty outside the range is pulled to the nearest end, not refused: -5 is sent as 0.
    protocol::WriteField(frame, gantrel::main_control::kLed[channel], std::clamp(duty, 0, gantrel::kMaxDuty));
    WriteControlFrame(api::kMainControl, frame);
    return SetLastError(error::kOk);
}

ErrorCode LowLevelGantrel::SetGeneralOutputs(uint32_t outputBits, uint32_t enableBits) {
    CheckOutputFirmware();
    // The masked bits are remembered because SetGeneralOutput builds its next words from them.
    // They are stored before the frame is read, so they change even when that read fails.
    outputBits_ = outputBits & gantrel::kPinMask;
    enableBits_ = enableBits & gantrel::kPinMask;
    uint8_t frame[8];
    if (ReadControlFrame(api::kMainControl, frame) != error::kOk) return SetLastError(error::kUnexpectedArbId);
    protocol::WriteField(frame, gantrel::main_control::kOutputs, outputBits_);
    protocol::WriteField(frame, gantrel::main_control::kOutputEnables, enableBits_);
    WriteControlFrame(api::kMainControl, frame);
    return SetLastError(error::kOk);
}

ErrorCode LowLevelGantrel::SetGeneralOutput(int pin, bool value, bool outputEnable) {
    if (!InRange(pin, gantrel::kPins)) {
        // The valid path gets its firmware check inside SetGeneralOutputs; calling it here keeps
        // the check at one per call on both paths.
        CheckOutputFirmware();
        return SetLastError(error::kInvalidParam);
    }
    const uint32_t bit = 1u << pin;
    // With outputBits_ at 0b0101, setting pin 1 gives 0b0111 and clearing pin 2 gives 0b0001; the
    // other pins keep their last values.
    const uint32_t outputs = value ? (outputBits_ | bit) : (outputBits_ & ~bit);
    const uint32_t enables = outputEnable ? (enableBits_ | bit) : (enableBits_ & ~bit);
    return SetLastError(SetGeneralOutputs(outputs, enables));
}

ErrorCode LowLevelGantrel::SetPWMOutput(int channel, int duty) {
    CheckOutputFirmware();
    if (!InRange(channel, gantrel::kPwmChannels)) return SetLastError(error::kInvalidParam);
    // Must come before ReadControlFrame, which finds no PWM frame until it has been started.
    StartPwmFrame();
    uint8_t frame[8];
    if (ReadControlFrame(api::kPwmControl, frame) != error::kOk) return SetLastError(error::kUnexpectedArbId);
    // Sets the duty only. The channel's enable flag is a separate field of the same frame, written
    // by EnablePWMOutput, and either call leaves the other's field as it was.
    protocol::WriteField(frame, gantrel::pwm_control::kDuty[channel], std::clamp(duty, 0, gantrel::kMaxDuty));
    WriteControlFrame(api::kPwmControl, frame);
    return SetLastError(error::kOk);
}

ErrorCode LowLevelGantrel::EnablePWMOutput(int channel, bool enable) {
    CheckOutputFirmware();
    if (!InRange(channel, gantrel::kPwmChannels)) return SetLastError(error::kInvalidParam);
    // Enabling may come before any duty is set, so this call can also be the one that starts the
    // frame.
    StartPwmFrame();
    uint8_t frame[8];
    if (ReadControlFrame(api::kPwmControl, frame) != error::kOk) return error::kUnexpectedArbId;
    protocol::WriteFlag(frame, gantrel::pwm_control::kEnable[channel], enable);
    WriteControlFrame(api::kPwmControl, frame);
    return SetLastError(error::kOk);
}

// ---- Inputs ----

ErrorCode LowLevelGantrel::GetBusVoltage(double* volts) {
    CheckOutputFirmware();
    // This frame is read without descrambling. A raw field of 0 converts to kOffsetVolts rather
    // than to 0 V.
    const GantrelStatusRecord rx = Receive(api::kBusVoltage, false);
    *volts = protocol::ReadField(rx.data, gantrel::bus_voltage::kRaw) * gantrel::bus_voltage::kVoltsPerBit +
             gantrel::bus_voltage::kOffsetVolts;
    return SetLastError(rx.code);
}

ErrorCode LowLevelGantrel::GetGeneralInputs(bool* out, int capacity) {
    CheckOutputFirmware();
    const GantrelStatusRecord rx = Receive(api::kInputs, true);
    const auto levels = static_cast<uint32_t>(protocol::ReadField(rx.data, gantrel::inputs::kLevels));
    // A negative capacity becomes 0 and writes nothing; entries of out beyond kPins are left
    // alone.
    const int count = std::clamp(capacity, 0, gantrel::kPins);
    // Bit n is pin n: levels of 0b101 make out[0] and out[2] true and out[1] false.
    for (int pin = 0; pin < count; ++pin) out[pin] = ((levels >> pin) & 1u) != 0;
    return SetLastError(rx.code);
}

ErrorCode LowLevelGantrel::GetGeneralInput(int pin, bool* value) {
    CheckOutputFirmware();
    *value = false;
    // *value is already false here, so a bad pin still leaves a defined result.
    if (!InRange(pin, gantrel::kPins)) return SetLastError(error::kInvalidParam);
    const GantrelStatusRecord rx = Receive(api::kInputs, true);
    const auto levels = static_cast<uint32_t>(protocol::ReadField(rx.data, gantrel::inputs::kLevels));
    *value = ((levels >> pin) & 1u) != 0;
    return SetLastError(rx.code);
}

ErrorCode LowLevelGantrel::GetQuadraturePosition(int* position) {
    // The velocity is decoded as well and dropped. Separate calls for position and velocity may
    // see different frames; GetQuadratureSensor takes both from one.
    int velocity = 0;
    return GetQuadratureSensor(position, &velocity);
}

ErrorCode LowLevelGantrel::GetQuadratureVelocity(int* velocity) {
    int position = 0;
    return GetQuadratureSensor(&position, velocity);
}

ErrorCode LowLevelGantrel::GetQuadratureSensor(int* position, int* velocity) {
    CheckFirmVers(0, kQuadratureMinMinor, kQuadratureFirmwareCode);
    // Position and velocity share the status frame that also carries the pin levels.
    const GantrelStatusRecord rx = Receive(api::kInputs, true);
    *position = static_cast<int>(protocol::ReadScaled(rx.data, gantrel::inputs::kPosition));
    *velocity = static_cast<int>(protocol::ReadScaled(rx.data, gantrel::inputs::kVelocity));
    return SetLastError(rx.code);
}

ErrorCode LowLevelGantrel::GetPWMInput(int channel, double out[2]) {
    CheckOutputFirmware();
    // A bad channel returns before out is written.
    if (!InRange(channel, gantrel::kPwmChannels)) return SetLastError(error::kInvalidParam);
    const GantrelStatusRecord rx = Receive(api::kPwmInput[channel], true);
    const double period =
        protocol::ReadField(rx.data, gantrel::pwm_input::kPeriodCount) * gantrel::pwm_input::kMicrosecondsPerCount;
    const double fraction =
        protocol::ReadField(rx.data, gantrel::pwm_input::kDutyFraction) * gantrel::pwm_input::kDutyFractionScale;
    // out[0] is the high time and out[1] the period, both in microseconds: a fraction of 0.075 of
    // a 20000 us period gives 1500 us.
    out[0] = fraction * period;
    out[1] = period;
    return SetLastError(rx.code);
}

// ---- Parameters ----

ErrorCode LowLevelGantrel::SetQuadraturePosition(int position, int timeoutMs) {
    CheckFirmVers(0, kQuadratureMinMinor, kQuadratureFirmwareCode);
    // The raw set sends the integer as it is, without the per-parameter conversion that
    // ConfigSetParameter applies; the other settings below do the same.
    return ConfigSetParameterRaw(gantrel::param::kQuadraturePosition, position, 0, 0, timeoutMs);
}

ErrorCode LowLevelGantrel::ConfigVelocityMeasurementPeriod(int period, int timeoutMs) {
    return ConfigSetParameterRaw(gantrel::param::kVelocityMeasurementPeriod, period, 0, 0, timeoutMs);
}

ErrorCode LowLevelGantrel::ConfigVelocityMeasurementWindow(int window, int timeoutMs) {
    return ConfigSetParameterRaw(gantrel::param::kVelocityMeasurementWindow, window, 0, 0, timeoutMs);
}

ErrorCode LowLevelGantrel::ConfigClearPositionOnLimitF(bool clear, int timeoutMs) {
    // The flag travels as the integer 1 or 0.
    return ConfigSetParameterRaw(gantrel::param::kClearPositionOnLimitF, clear ? 1 : 0, 0, 0, timeoutMs);
}

ErrorCode LowLevelGantrel::ConfigClearPositionOnLimitR(bool clear, int timeoutMs) {
    return ConfigSetParameterRaw(gantrel::param::kClearPositionOnLimitR, clear ? 1 : 0, 0, 0, timeoutMs);
}

ErrorCode LowLevelGantrel::ConfigClearPositionOnQuadIdx(bool clear, int timeoutMs) {
    return ConfigSetParameterRaw(gantrel::param::kClearPositionOnQuadIdx, clear ? 1 : 0, 0, 0, timeoutMs);
}

ErrorCode LowLevelGantrel::ConfigFactoryDefault(int timeoutMs) {
    // An old or unknown version at most adds a log entry; the set below is sent either way.
    CheckFirmVers(0, kFactoryDefaultMinMinor, kQuadratureFirmwareCode);
    return ConfigSetParameterRaw(gantrel::param::kFactoryDefault, gantrel::param::kFactoryDefaultValue, 0, 0,
                                 timeoutMs);
}

// ---- Faults ----

ErrorCode LowLevelGantrel::GetFaults(int* faultBits) {
    *faultBits = 0;
    // No frame is read: the bits are always 0, and the code, not the 0, is what tells the caller
    // that faults are unavailable.
    return SetLastError(error::kFeatureNotSupported);
}

ErrorCode LowLevelGantrel::GetStickyFaults(int* faultBits) {
    *faultBits = 0;
    return SetLastError(error::kFeatureNotSupported);
}

// The timeout is ignored and nothing is sent.
ErrorCode LowLevelGantrel::ClearStickyFaults(int) { return SetLastError(error::kFeatureNotSupported); }

// ---- Frame periods ----

ErrorCode LowLevelGantrel::SetStatusFramePeriod(int frame, uint8_t periodMs, int timeoutMs) {
    CheckOutputFirmware();
    // frame is just the API part; FrameId makes it the full ID that the base class expects. The
    // explicit base name is needed because this method hides the one it calls.
    return Device_LowLevel::SetStatusFramePeriod(FrameId(static_cast<uint32_t>(frame)), periodMs, timeoutMs);
}

ErrorCode LowLevelGantrel::GetStatusFramePeriod(int frame, int* periodMs, int timeoutMs) {
    CheckOutputFirmware();
    return Device_LowLevel::GetStatusFramePeriod(FrameId(static_cast<uint32_t>(frame)), periodMs, timeoutMs);
}

ErrorCode LowLevelGantrel::SetControlFramePeriod(int frame, int periodMs) {
    CheckOutputFirmware();
    // The period is held to 0..255, so 300 becomes 255; a change the manager refuses is reported
    // as kCouldNotChangePeriod.
    const bool changed = NetworkStateManager::GetInstance().ChangeControlFramePeriod(
        GetCANbus(), FrameId(static_cast<uint32_t>(frame)), std::clamp(periodMs, 0, 255));
    return SetLastError(changed ? error::kOk : error::kCouldNotChangePeriod);
}

}  // namespace zorv::aldrith::lowlevel
