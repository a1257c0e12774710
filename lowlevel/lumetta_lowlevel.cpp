/*
 * Drives an LED controller by editing periodic control frames that the network state manager
 * keeps, and reads it back through status frames. A write fetches the stored frame, changes only
 * its own fields and hands the bytes back, so the rest of the frame survives from one call to the
 * next. Reads go through ReadStatus, which also stores the timestamp, and their outputs are
 * decoded even when the receive failed. The public calls begin with a firmware check whose outcome
 * does not stop them. Animation writes are further gated by the slot number and by the animation
 * count the controller reports.
 */
#include "lowlevel/lumetta_lowlevel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/can/network_state_manager.h"
#include "protocol/lumetta_frames.h"

namespace zorv::aldrith::lowlevel {

namespace proto = protocol;
namespace led = protocol::lumetta;
namespace api = protocol::lumetta::api;
using platform::can::NetworkStateManager;

namespace {

constexpr ErrorCode kFrameNotRegistered = error::kUnexpectedArbId;  // -5
constexpr ErrorCode kSlotOutOfBounds = -506;
constexpr ErrorCode kLedFirmwareTooOld = -705;

// The LED commands need 22.1; everything else 22.0.
constexpr int kFirmMajor = 22;
constexpr int kLedFirmMinor = 1;
constexpr int kFirmMinor = 0;

constexpr int kUsageKind = 7;
constexpr int32_t kStatusMaxAgeMs = 250;
// Given to SetControlFrame in place of a period, this withdraws the frame.
constexpr int32_t kPeriodWithdraw = -2;
// The slot limit a clear assumes when the controller has not said how many animations it runs.
constexpr int kAssumedAnimationCount = 10;
constexpr int kMaxControlFramePeriodMs = 255;

// A fraction 0..1 as a field value 0..max: below 0 (and NaN) gives 0, above 1 gives max, else the
// product truncated.
int64_t FractionToField(double fraction, int64_t max) {
    // NaN needs its own test: it fails both comparisons and would reach the integer cast, which is
    // undefined for it. In range the product is truncated, so 0.5 with a max of 1023 gives 511.
    if (std::isnan(fraction) || fraction < 0.0) return 0;
    if (fraction > 1.0) return max;
    return static_cast<int64_t>(fraction * static_cast<double>(max));
}

// Copies the word in host byte order, so data[0] is its low byte on a little-endian machine.
void ToBytes(uint64_t word, uint8_t data[8]) { std::memcpy(data, &word, 8); }

// Used for the constructor's base-class arguments, where FrameId cannot serve because it needs
// GetBaseID from a base that is not built yet.
constexpr uint32_t LedId(uint32_t apiPart, int deviceNumber) {
    return protocol::arbid::MakeId(led::kFamilyBase, apiPart, static_cast<uint32_t>(deviceNumber));
}

}  // namespace

Lumetta_LowLevel::Lumetta_LowLevel(int deviceNumber, const std::string& canbus)
    : Device_LowLevel(LedId(0, deviceNumber), LedId(api::kResetStatus, deviceNumber),
                      LedId(api::kParamRequest, deviceNumber), LedId(api::kParamResponse, deviceNumber),
                      LedId(api::kParamSet, deviceNumber),
                      static_cast<int32_t>(LedId(api::kFirmwareVersion, deviceNumber)), canbus) {
    NetworkStateManager& manager = NetworkStateManager::GetInstance();
    // Both frames have to be registered here: BlockSet and ModulateVBatOutput only edit a stored
    // frame and return -5 when there is none.
    manager.StartControlFrame(GetCANbus(), FrameId(api::kBlockSet), led::kBlockSetPeriodMs);
    manager.StartControlFrame(GetCANbus(), FrameId(api::kModulation), led::kModulationPeriodMs);
    const int n = static_cast<int>(DeviceNumber());
    // The reported number counts from one, so device 0 is reported as 1.
    ReportUsageHook(kUsageKind, n + 1, "");
    // Named before the firmware check, so that what it logs says which controller it is about.
    std::string description = "Lumetta " + std::to_string(n);
    // The bus is named only when one was given: device 3 on bus "rio" becomes "Lumetta 3 (rio)",
    // and with an empty name just "Lumetta 3".
    if (!canbus.empty()) description += " (" + canbus + ")";
    SetDescription(description);
    CheckFirmVers(kFirmMajor, kFirmMinor, error::kFirmwareTooOld);
}

Lumetta_LowLevel::~Lumetta_LowLevel() {
    NetworkStateManager& manager = NetworkStateManager::GetInstance();
    for (const uint32_t part : {api::kBlockSet, api::kModulation}) {
        manager.SetControlFrame(GetCANbus(), FrameId(part), kPeriodWithdraw, 0, nullptr);
    }
}

// ---- Status frames ----

ErrorCode Lumetta_LowLevel::ReadStatus(uint32_t apiPart, uint8_t data[8]) {
    // Starts at zero because the word is unpacked whatever the receive code, and callers count on
    // zeros when no frame came.
    uint64_t word = 0;
    uint8_t len = 0;
    uint32_t timestamp = 0;
    const ErrorCode rc = NetworkStateManager::GetInstance().GetRxFrame(GetCANbus(), FrameId(apiPart), word, len,
                                                                       kStatusMaxAgeMs, true, timestamp);
    ToBytes(word, data);
    // Stored on failure too, so the last timestamp always belongs to the latest read attempt, not
    // to the last good one.
    SetLastTimestamp(static_cast<int>(timestamp));
    return rc;
}

// Leaves the last error alone, unlike the public getters, because WriteAnimation and
// ClearAnimation turn a failed read into a result of their own.
ErrorCode Lumetta_LowLevel::ReadAnimationCount(int* count) {
    uint8_t data[8];
    const ErrorCode rc = ReadStatus(api::kStatusAnimations, data);
    *count = proto::ReadField(data, led::status_animations::kMaxSimultaneous);
    return rc;
}


// Shared path of the power getters. The receive code is stored after the firmware check, so it is
// the result the caller finds as the last error; decode then runs on the bytes even if that code
// is a failure.
template <typename Decode>
ErrorCode Lumetta_LowLevel::ReadPower(double* out, Decode&& decode) {
    CheckFirmVers(kFirmMajor, kFirmMinor, error::kFirmwareTooOld);
    uint8_t data[8];
    const ErrorCode rc = SetLastError(ReadStatus(api::kStatusPower, data));
    *out = decode(data);
    return rc;
}

ErrorCode Lumetta_LowLevel::GetMaxSimultaneousAnimationCount(int* count) {
    CheckFirmVers(kFirmMajor, kLedFirmMinor, kLedFirmwareTooOld);
    return SetLastError(ReadAnimationCount(count));
}

ErrorCode Lumetta_LowLevel::GetBusVoltage(double* volts) {
    return ReadPower(volts, [](const uint8_t* data) {
        return proto::ReadLe(data, led::status_power::kBusVoltage) / led::status_power::kMillivoltsPerVolt;
    });
}

ErrorCode Lumetta_LowLevel::Get5VRailVoltage(double* volts) {
    return ReadPower(volts, [](const uint8_t* data) {
        // Converts in two steps, raw units to millivolts and then millivolts to volts.
        return proto::ReadField(data, led::status_power::kRailVoltage) * led::status_power::kRailMillivoltsPerUnit /
               led::status_power::kMillivoltsPerVolt;
    });
}

ErrorCode Lumetta_LowLevel::GetCurrent(double* amps) {
    return ReadPower(amps, [](const uint8_t* data) {
        return proto::ReadField(data, led::status_power::kCurrent) * led::status_power::kAmpsPerUnit;
    });
}

ErrorCode Lumetta_LowLevel::GetTemperature(double* degreesC) {
    return ReadPower(degreesC, [](const uint8_t* data) {
        return static_cast<double>(proto::ReadField(data, led::status_power::kTemperature));
    });
}

// The decoder is a dummy: the read is made for its receive code and timestamp. The record is not
// written, so a caller that wants cleared flags must pass it in cleared.
ErrorCode Lumetta_LowLevel::GetFaults(LumettaFaults* /*faults*/) {
    double ignored = 0;
    return ReadPower(&ignored, [](const uint8_t*) { return 0.0; });
}

ErrorCode Lumetta_LowLevel::GetStickyFaults(LumettaFaults* faults) { return GetFaults(faults); }

ErrorCode Lumetta_LowLevel::GetVBatModulation(double* modulation) {
    namespace status = led::status_modulation;
    CheckFirmVers(kFirmMajor, kFirmMinor, error::kFirmwareTooOld);
    uint8_t data[8];
    const ErrorCode rc = SetLastError(ReadStatus(api::kStatusModulation, data));
    // Without a frame the mode is decoded from zeros, so *modulation may be set although the
    // receive failed; the return code has to be looked at first.
    switch (proto::ReadField(data, status::kMode)) {
        case status::kModeFull:
            *modulation = 1.0;
            break;
        case status::kModeOff:
            *modulation = 0.0;
            break;
        // Dividing by the field's largest value makes a full-scale reading exactly 1.0; the cast
        // keeps this from being an integer division.
        case status::kModeDutyCycle:
            *modulation = proto::ReadField(data, status::kDutyCycle) / static_cast<double>(FieldMax(status::kDutyCycle));
            break;
        // The caller's value stays while the result can still be 0, so *modulation should be
        // initialised before the call.
        default:
            break;
    }
    return rc;
}

// ---- Block set and modulation ----

ErrorCode Lumetta_LowLevel::BlockSet(int r, int g, int b, int w, int startIdx, int count) {
    namespace frame = led::block_set;
    CheckFirmVers(kFirmMajor, kLedFirmMinor, kLedFirmwareTooOld);
    NetworkStateManager& manager = NetworkStateManager::GetInstance();
    uint64_t word = 0;
    // The stored frame is the starting point of the edit; without it there is nothing to change
    // and no periodic sending to carry the colour.
    if (manager.GetControlFrame(GetCANbus(), FrameId(api::kBlockSet), word) != 0) {
        return SetLastError(kFrameNotRegistered);
    }
    uint8_t data[8];
    ToBytes(word, data);
    proto::WriteField(data, frame::kCommand, frame::kCommandValue);
    // Unlike the fractions elsewhere, colours, start and count are handed on as given, with no
    // clamping at this level.
    proto::WriteField(data, frame::kRed, r);
    proto::WriteField(data, frame::kGreen, g);
    proto::WriteField(data, frame::kBlue, b);
    proto::WriteField(data, frame::kWhite, w);
    proto::WriteSplit(data, frame::kStartIndex, startIdx);
    proto::WriteSplit(data, frame::kCount, count);
    // The final true asks for an immediate send; the modulation and animation writes pass false
    // and leave it to the periodic schedule.
    manager.ChangeControlFrameData(GetCANbus(), FrameId(api::kBlockSet), data, true);
    return SetLastError(error::kOk);
}

ErrorCode Lumetta_LowLevel::ModulateVBatOutput(double dutyCycle) {
    namespace frame = led::modulation;
    CheckFirmVers(kFirmMajor, kFirmMinor, error::kFirmwareTooOld);
    NetworkStateManager& manager = NetworkStateManager::GetInstance();
    uint64_t word = 0;
    // Reporting success for a frame that is no longer sent would hide that nothing changes.
    if (manager.GetControlFrame(GetCANbus(), FrameId(api::kModulation), word) != 0) {
        return SetLastError(kFrameNotRegistered);
    }
    uint8_t data[8];
    ToBytes(word, data);
    // Out-of-range requests saturate: -0.2 and NaN give 0, and 1.5 gives the field's maximum.
    proto::WriteField(data, frame::kDutyCycle, FractionToField(dutyCycle, FieldMax(frame::kDutyCycle)));
    manager.ChangeControlFrameData(GetCANbus(), FrameId(api::kModulation), data, false);
    return SetLastError(error::kOk);
}

// ---- Animation slots ----

bool Lumetta_LowLevel::ReadSlotFrame(int slot, uint8_t data[8]) {
    NetworkStateManager& manager = NetworkStateManager::GetInstance();
    const uint32_t id = FrameId(led::AnimationSlotApiPart(slot));
    uint64_t word = 0;
    // The first use of a slot finds no frame, so one is registered and read again; the second read
    // decides whether the slot is usable. Callers must have checked the slot number already, since
    // it selects the frame ID that gets registered.
    if (manager.GetControlFrame(GetCANbus(), id, word) != 0) {
        manager.StartControlFrame(GetCANbus(), id, led::kAnimationPeriodMs);
        if (manager.GetControlFrame(GetCANbus(), id, word) != 0) return false;
    }
    ToBytes(word, data);
    return true;
}

// Expects a preceding successful ReadSlotFrame for the same slot, which guarantees that the frame
// is registered.
void Lumetta_LowLevel::WriteSlotFrame(int slot, const uint8_t data[8]) {
    NetworkStateManager::GetInstance().ChangeControlFrameData(GetCANbus(), FrameId(led::AnimationSlotApiPart(slot)),
                                                              data, false);
}

// Common path of the animation setters, which differ only in the fields that pack fills in. The
// slot range is tested before anything is received or registered, and the animation count only
// afterwards.
template <typename Pack>
ErrorCode Lumetta_LowLevel::WriteAnimation(int slot, Pack&& pack) {
    CheckFirmVers(kFirmMajor, kLedFirmMinor, kLedFirmwareTooOld);
    // Another slot number would address another API of the controller: nothing is touched.
    if (!led::IsAnimationSlot(slot)) return SetLastError(kSlotOutOfBounds);
    int max = 0;
    ReadAnimationCount(&max);  // a missing count frame reads as 0
    // With a count of 8, slot 7 gives 0 and slot 8 gives -506. When the count could not be read it
    // is 0, so each slot gives -506 although its frame is still written.
    const ErrorCode result = max > slot ? error::kOk : kSlotOutOfBounds;
    // Within 0..15 the frame is written also at or beyond the count; only the result says so.
    uint8_t data[8];
    if (ReadSlotFrame(slot, data)) {
        // The data still holds the slot's previous contents, so pack must set every field its
        // animation depends on.
        pack(data);
        WriteSlotFrame(slot, data);
    }
    return SetLastError(result);
}

ErrorCode Lumetta_LowLevel::SetStandardAnimation(int animIdx, int numLed, int ledOffset, bool flag, int slot,
                                                 double value1, double value2, double value3, double value4) {
    namespace frame = led::standard_animation;
    // Capturing by reference is sound because WriteAnimation calls the lambda before it returns
    // and does not keep it.
    return WriteAnimation(slot, [&](uint8_t data[8]) {
        proto::WriteField(data, frame::kIndex, animIdx);
        proto::WriteField(data, frame::kValue1, FractionToField(value1, FieldMax(frame::kValue1)));
        proto::WriteField(data, frame::kValue2, FractionToField(value2, FieldMax(frame::kValue2)));
        proto::WriteField(data, frame::kValue3, FractionToField(value3, FieldMax(frame::kValue3)));
        proto::WriteField(data, frame::kValue4, FractionToField(value4, FieldMax(frame::kValue4)));
        proto::WriteSplit(data, frame::kLedCount, numLed);
        proto::WriteSplit(data, frame::kLedOffset, ledOffset);
        proto::WriteFlag(data, frame::kFlag, flag);
    });
}

ErrorCode Lumetta_LowLevel::SetTwoSizeAnimation(int animIdx, int r, int g, int b, int w, int numLed, int ledOffset,
                                                int direction, int size, int slot, double speed) {
    namespace frame = led::two_colour_animation;
    return WriteAnimation(slot, [&](uint8_t data[8]) {
        proto::WriteField(data, frame::kIndex, animIdx);
        proto::WriteSplit(data, frame::kRedValue, r);
        proto::WriteSplit(data, frame::kGreenValue, g);
        proto::WriteSplit(data, frame::kBlueValue, b);
        proto::WriteSplit(data, frame::kWhiteValue, w);
        // Speed is the one fraction here and is scaled to the field's full range; the other
        // arguments are raw field values.
        proto::WriteSplit(data, frame::kSpeed, FractionToField(speed, FieldMax(frame::kSpeed)));
        proto::WriteSplit(data, frame::kLedCount, numLed);
        proto::WriteSplit(data, frame::kLedOffset, ledOffset);
        proto::WriteField(data, frame::kSize, size);
        proto::WriteField(data, frame::kDirection, direction);
    });
}

// Stricter than the setters: a slot at or above the count is refused before its frame is read or
// registered.
ErrorCode Lumetta_LowLevel::ClearAnimation(int slot) {
    CheckFirmVers(kFirmMajor, kLedFirmMinor, kLedFirmwareTooOld);
    if (!led::IsAnimationSlot(slot)) return SetLastError(kSlotOutOfBounds);
    int max = 0;
    // An unknown count becomes 10, so slot 9 can still be cleared while slot 10 is refused. A
    // count of 0 that did arrive is taken at its word and refuses every slot.
    if (ReadAnimationCount(&max) != error::kOk) max = kAssumedAnimationCount;
    if (slot >= max) return SetLastError(kSlotOutOfBounds);
    uint8_t data[8];
    // Registers the frame if need be, so a slot that was never written through this program can be
    // cleared as well.
    if (ReadSlotFrame(slot, data)) {
        // Clearing is a command inside the frame, not a withdrawal: only the index field changes,
        // and the frame stays registered for the next animation.
        proto::WriteField(data, led::animation::kIndex, led::animation::kClearCommand);
        WriteSlotFrame(slot, data);
    }
    return SetLastError(error::kOk);
}

// ---- Configuration ----

ErrorCode Lumetta_LowLevel::ClearStickyFaults(int timeoutMs) {
    CheckFirmVers(kFirmMajor, kFirmMinor, error::kFirmwareTooOld);
    // No SetLastError here, because the parameter protocol stores the result itself.
    return ConfigSetParameterRaw(led::param::kClearStickyFaults, 0, 0, 0, timeoutMs);
}

ErrorCode Lumetta_LowLevel::ConfigFactoryDefault(int timeoutMs) {
    CheckFirmVers(kFirmMajor, kFirmMinor, error::kFirmwareTooOld);
    return ConfigSetParameterRaw(led::param::kFactoryDefault, led::param::kFactoryDefaultValue, 0, 0, timeoutMs);
}

ErrorCode Lumetta_LowLevel::SetStatusFramePeriod(int frame, uint8_t periodMs, int timeoutMs) {
    CheckFirmVers(kFirmMajor, kFirmMinor, error::kFirmwareTooOld);
    // OR-ing the base ID in accepts a bare API part as well as a full ID of this controller, whose
    // base bits are already set. The qualified name picks the base-class method, which takes the
    // full ID.
    return Device_LowLevel::SetStatusFramePeriod(FrameId(static_cast<uint32_t>(frame)), periodMs, timeoutMs);
}

ErrorCode Lumetta_LowLevel::GetStatusFramePeriod(int frame, int* periodMs, int timeoutMs) {
    CheckFirmVers(kFirmMajor, kFirmMinor, error::kFirmwareTooOld);
    const ErrorCode rc = Device_LowLevel::GetStatusFramePeriod(FrameId(static_cast<uint32_t>(frame)), periodMs, timeoutMs);
    // Runs after the request, so no timestamp from it or from an earlier status read remains.
    ClearLastTimestamp();
    return rc;
}

ErrorCode Lumetta_LowLevel::SetControlFramePeriod(int frame, int periodMs) {
    CheckFirmVers(kFirmMajor, kFirmMinor, error::kFirmwareTooOld);
    // The clamp turns 400 into 255 and -2 into 0, so a caller cannot pass the withdraw value
    // through here.
    const bool changed = NetworkStateManager::GetInstance().ChangeControlFramePeriod(
        GetCANbus(), FrameId(static_cast<uint32_t>(frame)), std::clamp(periodMs, 0, kMaxControlFramePeriodMs));
    return SetLastError(changed ? error::kOk : error::kCouldNotChangePeriod);
}

}  // namespace zorv::aldrith::lowlevel
