/*
 * Turns the encoder's status frames into values in user units and writes or reads its settings as
 * raw integer parameters. A getter receives a frame, descrambles it where its table row calls for
 * that, extracts fields and stores time, unit text and error code for the caller to query.
 * Position-type reads and SetPosition first refresh the cached coefficients and unit names, since
 * raw counts mean nothing without them. Outputs of the status getters are written even when a
 * frame is missing, so the returned code decides whether a value counts.
 */
#include "lowlevel/vortisk_lowlevel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "lowlevel/fixed_point.h"
#include "lowlevel/simulated_counterpart.h"
#include "lowlevel/vortisk_unit_codes.h"
#include "platform/can/network_state_manager.h"
#include "platform/console_print.h"
#include "protocol/bit_field.h"
#include "protocol/vortisk_frames.h"
#include "protocol/unit_names.h"

namespace zorv::aldrith::sensors::lowlevel {
namespace {

namespace wire = protocol::vortisk;
using platform::can::NetworkStateManager;

// The usage kind the encoder reports itself with.
constexpr int kUsageKind = 5;

// The family base with the device number kept to its six bits.
constexpr uint32_t BaseOf(int deviceNumber) {
    // The cast lets a negative number wrap before it is cut to six bits, so 64 becomes 0 and -1
    // becomes 63.
    return protocol::arbid::MakeId(wire::kFamilyBase, 0, static_cast<uint32_t>(deviceNumber));
}

// Reads a frame through the manager's latest-frame lookup; the data stays zero when none arrived.
VortiskStatusFrame ReceiveLatest(const std::string& canbus, uint32_t arbId, int32_t maxAgeMs, bool allowCache) {
    VortiskStatusFrame frame;
    uint64_t word = 0;
    frame.code = NetworkStateManager::GetInstance().GetRxFrame(canbus, arbId, word, frame.len, maxAgeMs, allowCache,
                                                               frame.timestampUs);
    std::memcpy(frame.data, &word, sizeof frame.data);
    return frame;
}

// Undoes the scheme the frame's selector names; scheme 2 is keyed by the device number.
void Descramble(VortiskStatusFrame& frame, protocol::ScrambleSelectorBits selector, uint32_t arbId) {
    protocol::DescrambleStatusFrame(frame.data, selector, protocol::ScrambleKeyKind::kEncoder,
                                    static_cast<int>(protocol::arbid::DeviceNumber(arbId)));
}

// Device 3 on a bus named "can1" gives "Vortisk 3 (can1)"; without a bus name the brackets are
// left out.
std::string DescriptionOf(uint32_t number, const std::string& canbus) {
    std::string text = "Vortisk " + std::to_string(number);
    if (!canbus.empty()) text += " (" + canbus + ")";
    return text;
}

}  // namespace

VortiskStatusFrame Vortisk_ReceiveStatusFrame(const std::string& canbus, uint32_t arbId, int32_t maxAgeMs,
                                              bool allowCache) {
    VortiskStatusFrame frame = ReceiveLatest(canbus, arbId, maxAgeMs, allowCache);
    // The motion frame's selector position is used whatever arbId is, and dereferencing it relies
    // on that table row having a selector.
    Descramble(frame, *wire::kMotionFrame.selector, arbId);
    return frame;
}

Vortisk_LowLevel::Vortisk_LowLevel(int deviceNumber, const std::string& canbus)
    : Device_LowLevel(BaseOf(deviceNumber), BaseOf(deviceNumber) | wire::kResetStatusApi,
                      BaseOf(deviceNumber) | wire::kParamRequestApi, BaseOf(deviceNumber) | wire::kParamResponseApi,
                      BaseOf(deviceNumber) | wire::kParamSetApi,
                      static_cast<int32_t>(BaseOf(deviceNumber) | wire::kFirmwareVersionApi), canbus) {
    // Taken from the base class and not from the raw argument, which may exceed six bits, so
    // description, simulated encoder and usage report agree on one number.
    const auto n = static_cast<int>(DeviceNumber());
    SetDescription(DescriptionOf(DeviceNumber(), canbus));
    zorv::aldrith::lowlevel::CreateSimulatedCounterpart(platform::DeviceType::Vortisk, n);
    // The usage number is one-based: device 0 is reported as 1.
    ReportUsageHook(kUsageKind, n + 1, "");
}

// ---- Frames ----

VortiskStatusFrame Vortisk_LowLevel::Receive(uint32_t apiPart, int32_t maxAgeMs) const {
    const uint32_t arbId = GetBaseID() | apiPart;
    VortiskStatusFrame frame;
    frame.code = ReceiveFrame(arbId, maxAgeMs, frame.data, &frame.len, true, &frame.timestampUs);
    // A frame with no table row or no selector stays as received, because reading its plain data
    // as a scheme number could corrupt it.
    const protocol::FrameRow* row = protocol::FindFrameRow(wire::kStatusFrames, apiPart);
    if (row != nullptr && row->selector) Descramble(frame, *row->selector, arbId);
    return frame;
}

ErrorCode Vortisk_LowLevel::Finish(const VortiskStatusFrame& frame, ErrorCode code) {
    SetLastTimestamp(frame.timestampUs);
    return SetLastError(code);
}

// Both frames are received before any decision, and the code is worked out first so that a failed
// receive is reported even when the cached values are kept. A frame that never arrived counts as
// eight zero bytes; after good frames that differs from the cache and rebuilds the coefficients
// from zeros.
ErrorCode Vortisk_LowLevel::RefreshUnitConfig() {
    const VortiskStatusFrame unit = Receive(wire::kStatusUnitCodeApi, kStatusMaxAgeMs);
    const VortiskStatusFrame scale = Receive(wire::kStatusCoefficientApi, kStatusMaxAgeMs);
    const ErrorCode result = unit.code != 0 ? unit.code : scale.code;
    // Every position-type read comes here; the names and coefficients change only with the bytes.
    if (unitConfigKnown_ && std::memcmp(unitBytes_, unit.data, sizeof unitBytes_) == 0 &&
        std::memcmp(scaleBytes_, scale.data, sizeof scaleBytes_) == 0) {
        return result;
    }
    // The flag matters on the first call: the cached arrays start as zeros, so all-zero frames
    // would otherwise look unchanged and the unit strings would never be built.
    std::memcpy(unitBytes_, unit.data, sizeof unitBytes_);
    std::memcpy(scaleBytes_, scale.data, sizeof scaleBytes_);
    unitConfigKnown_ = true;

    const char* bytes = reinterpret_cast<const char*>(unit.data);
    // A code that fills its whole field has no terminating NUL, so the length is bounded by the
    // field and not left to the string constructor.
    const std::string code(bytes, strnlen(bytes, wire::unit_code::kLength));
    positionUnit_ = protocol::units::UnitCodeToName(code, protocol::units::kUnitCodeWidth);

    // The raw field is fixed-point with 27 fractional bits: 11796480 / 134217728 gives 0.087890625
    // user units per count.
    positionCoefficient_ = protocol::ReadField(scale.data, wire::coefficient::kCoefficient) / wire::kCoefficientScale;
    std::string timeBaseText;
    // TimeBaseToText returns the velocity factor and also fills timeBaseText, so this has to run
    // before velocityUnit_ is put together below.
    velocityCoefficient_ =
        positionCoefficient_ *
        protocol::units::TimeBaseToText(protocol::ReadField(scale.data, wire::coefficient::kTimeBase), timeBaseText);
    velocityUnit_ = positionUnit_ + " " + timeBaseText;
    return result;
}

// ---- Status ----

ErrorCode Vortisk_LowLevel::GetBusVoltage(double* volts) {
    // With no frame the raw field is 0 and the output becomes the offset voltage alone, which can
    // look like a reading unless the code is checked.
    const VortiskStatusFrame frame = Receive(wire::kStatusHealthApi, kStatusMaxAgeMs);
    *volts = protocol::ReadField(frame.data, wire::health::kBusVoltage) * wire::health::kVoltsPerBusVoltageUnit +
             wire::health::kBusVoltageOffsetVolts;
    SetLastUnitString("Volts");
    return Finish(frame, frame.code);
}

ErrorCode Vortisk_LowLevel::GetMagnetFieldStrength(int* strength) {
    const VortiskStatusFrame frame = Receive(wire::kStatusHealthApi, kStatusMaxAgeMs);
    *strength = protocol::ReadField(frame.data, wire::health::kMagnetStrength);
    // The strength has no unit, and clearing the string keeps the unit of an earlier getter from
    // being taken for this value's.
    ClearLastUnitString();
    return Finish(frame, frame.code);
}

ErrorCode Vortisk_LowLevel::ReadMotion(MotionValue which, double* out) {
    // The refresh must come before the conversions below, which multiply by the coefficients it
    // rebuilds. Its failure does not stop the read; the code is only merged in at the end.
    const ErrorCode refresh = RefreshUnitConfig();
    const VortiskStatusFrame frame = Receive(wire::kStatusMotionApi, kStatusMaxAgeMs);
    switch (which) {
        case MotionValue::kPosition:
            *out = protocol::ReadField(frame.data, wire::motion::kPosition) * positionCoefficient_;
            break;
        case MotionValue::kVelocity:
            *out = protocol::ReadField(frame.data, wire::motion::kVelocity) * velocityCoefficient_;
            break;
        case MotionValue::kAbsolutePosition: {
            int32_t counts = protocol::ReadField(frame.data, wire::motion::kAbsolute);
            // In signed mode the upper half of the turn maps to negative counts. With N counts per
            // turn, N/2 becomes -N/2 and N-1 becomes -1, while N/2-1 stays positive.
            if (protocol::ReadFlag(frame.data, wire::motion::kAbsoluteSigned) && counts >= wire::kCountsPerTurn / 2) {
                counts -= wire::kCountsPerTurn;
            }
            *out = counts * positionCoefficient_;
            break;
        }
    }
    SetLastUnitString(which == MotionValue::kVelocity ? velocityUnit_ : positionUnit_);
    // The time stored is that of the motion frame; the two unit frames leave no timestamp, so the
    // caller gets the age of the value itself.
    SetLastTimestamp(frame.timestampUs);
    // The motion frame's code wins over the refresh's, so a refresh failure shows only when the
    // motion frame itself was received without error.
    return SetLastErrorFirstNonZero(frame.code, refresh);
}

ErrorCode Vortisk_LowLevel::GetPosition(double* position) { return ReadMotion(MotionValue::kPosition, position); }

ErrorCode Vortisk_LowLevel::GetVelocity(double* velocity) { return ReadMotion(MotionValue::kVelocity, velocity); }

ErrorCode Vortisk_LowLevel::GetAbsolutePosition(double* position) {
    return ReadMotion(MotionValue::kAbsolutePosition, position);
}

ErrorCode Vortisk_LowLevel::ReadFaultFrame(const char* location, VortiskFaultFlags& flags, bool sticky) {
    // A version below 1 counts as unknown: nothing is printed and the flag stays unset, so a later
    // call can still warn once a version is available.
    int version = -1;
    GetFirmwareVersion(&version);
    // The major version sits in the high byte: 0x1400 is 20.0 and still warns, 0x1401 is 20.1 and
    // does not. The warning does not stop the read below.
    if (!faultWarningGiven_ && version >= 1 && version <= kLastFirmwareWithoutFullFaults) {
        platform::ConsolePrint(false, error::kFirmwareTooOld, false, kOldFirmwareFaultWarning, location, "");
        // Both fault getters share this flag, so the text is printed at most once per object,
        // under the name of whichever getter got there first.
        faultWarningGiven_ = true;
    }
    const VortiskStatusFrame frame = Receive(wire::kStatusHealthApi, kFaultFrameMaxAgeMs);
    // Current and sticky faults come from the same health frame and differ only in bit positions.
    // A missing frame leaves all flags false, which looks like no faults unless the code is
    // checked.
    const auto& positions = sticky ? wire::health::kStickyFaults : wire::health::kFaults;
    for (size_t i = 0; i < flags.size(); ++i) flags[i] = protocol::ReadFlag(frame.data, positions[i]);
    ClearLastUnitString();
    return Finish(frame, frame.code);
}

ErrorCode Vortisk_LowLevel::GetFaults(VortiskFaultFlags& flags) { return ReadFaultFrame("GetFaults", flags, false); }

ErrorCode Vortisk_LowLevel::GetStickyFaults(VortiskFaultFlags& flags) {
    return ReadFaultFrame("GetStickyFaults", flags, true);
}

// ---- Settings ----

ErrorCode Vortisk_LowLevel::SetPosition(int timeoutMs, double position) {
    const ErrorCode refresh = RefreshUnitConfig();
    // Without a usable coefficient the quotient is no count at all; sending it would move the
    // position to one end of the range.
    const double counts = position / positionCoefficient_;
    // The cast below drops the fraction, so anything strictly between -2147483649 and 2147483648
    // still fits: 2147483647.5 becomes 2147483647. A zero coefficient gives infinity, or NaN for
    // position 0, and isfinite stops both. At a coefficient of 0.5, position 90 is 180 counts.
    if (!std::isfinite(counts) || counts >= 2147483648.0 || counts <= -2147483649.0) {
        return SetLastError(refresh != 0 ? refresh : error::kInvalidParam);
    }
    const ErrorCode set =
        ConfigSetParameterRaw(wire::param::kSetPosition, static_cast<int32_t>(counts), 0, 0, timeoutMs);
    // The write's own code comes first. A refresh failure is still reported when the write
    // succeeded, because the count was then based on a doubtful coefficient.
    return SetLastErrorFirstNonZero(set, refresh);
}

// No user-unit value is passed, so unlike SetPosition this needs neither the coefficient nor a
// refresh.
ErrorCode Vortisk_LowLevel::SetPositionToAbsolute(int timeoutMs) {
    return ConfigSetParameterRaw(wire::param::kSetPositionToAbsolute, 0, 0, 0, timeoutMs);
}

ErrorCode Vortisk_LowLevel::ConfigSensorDirection(bool clockwise, int timeoutMs) {
    return ConfigSetParameterRaw(wire::param::kSensorDirection, clockwise ? 1 : 0, 0, 0, timeoutMs);
}

ErrorCode Vortisk_LowLevel::ConfigVelocityMeasurementPeriod(int period, int timeoutMs) {
    return ConfigSetParameterRaw(wire::param::kVelocityMeasurementPeriod, period, 0, 0, timeoutMs);
}

ErrorCode Vortisk_LowLevel::ConfigVelocityMeasurementWindow(int windowSize, int timeoutMs) {
    return ConfigSetParameterRaw(wire::param::kVelocityMeasurementWindow, windowSize, 0, 0, timeoutMs);
}

ErrorCode Vortisk_LowLevel::ConfigAbsoluteSensorRange(int range, int timeoutMs) {
    return ConfigSetParameterRaw(wire::param::kAbsoluteSensorRange, range, 0, 0, timeoutMs);
}

ErrorCode Vortisk_LowLevel::ConfigMagnetOffset(int timeoutMs, double degrees) {
    // The fraction of a count is dropped toward zero, so ConfigGetMagnetOffset can return an angle
    // slightly nearer zero than the one given here.
    const int32_t counts =
        zorv::aldrith::lowlevel::TruncToInt32(degrees * wire::kCountsPerTurn / wire::kDegreesPerTurn);
    return ConfigSetParameterRaw(wire::param::kMagnetOffset, counts, 0, 0, timeoutMs);
}

ErrorCode Vortisk_LowLevel::ConfigSensorInitializationStrategy(int strategy, int timeoutMs) {
    return ConfigSetParameterRaw(wire::param::kSensorInitializationStrategy, strategy, 0, 0, timeoutMs);
}

// The isfinite test is needed for NaN, which passes both range comparisons and would reach the
// integer cast. The cached coefficients and names are not touched here: they follow once the
// status frames carry the new bytes, so a position read straight after this call may still be in
// the old units.
ErrorCode Vortisk_LowLevel::ConfigFeedbackCoefficient(const char* unit, int timeBase, int timeoutMs,
                                                      double coefficient) {
    // The encoder holds the coefficient in 29 unsigned bits of 2^-27 and the time base as 0-2:
    // anything else would read back as another value.
    if (!std::isfinite(coefficient) || coefficient < 0.0 || coefficient >= wire::kCoefficientLimit || timeBase < 0 ||
        timeBase >= wire::param::kTimeBaseCount) {
        return SetLastError(error::kInvalidParam);
    }
    // The whole name is looked up, so a long name in the table is stored as its code.
    const std::string code = UnitNameToCode(unit != nullptr ? unit : "", protocol::units::kUnitCodeWidth);
    // The unit code is longer than one 32-bit parameter value, so it travels as two words under
    // the same parameter, told apart by ordinals 0 and 1.
    uint32_t word0 = 0;
    uint32_t word1 = 0;
    protocol::units::PackUnitCode(code, word0, word1);

    // The limit of 4 keeps the product below 2^29, well inside int32_t; 0.087890625 becomes
    // 11796480. Finer fractions are cut off, not rounded.
    const auto raw = static_cast<int32_t>(coefficient * wire::kCoefficientScale);
    // A braced list is evaluated left to right, so the four writes go out in this order, each with
    // the full timeoutMs. An early failure does not stop the later ones, and a failed call can
    // leave old and new settings mixed.
    const ErrorCode results[] = {
        ConfigSetParameterRaw(wire::param::kFeedbackCoefficient, raw, 0, 0, timeoutMs),
        ConfigSetParameterRaw(wire::param::kUnitCode, static_cast<int32_t>(word0), 0, 0, timeoutMs),
        ConfigSetParameterRaw(wire::param::kUnitCode, static_cast<int32_t>(word1), 0, 1, timeoutMs),
        ConfigSetParameterRaw(wire::param::kFeedbackTimeBase, timeBase, 0, 0, timeoutMs),
    };
    // The search covers only the first three codes. If they are all 0 it stops on the fourth,
    // whose code is returned whether it is 0 or not, so the end is never dereferenced: {0, -3, 0,
    // 5} gives -3 and {0, 0, 0, 5} gives 5.
    const auto* firstFailure =
        std::find_if(std::begin(results), std::end(results) - 1, [](ErrorCode c) { return c != 0; });
    return SetLastError(*firstFailure);
}

ErrorCode Vortisk_LowLevel::ConfigFactoryDefault(int timeoutMs) {
    return ConfigSetParameterRaw(wire::param::kFactoryDefault, wire::param::kFactoryDefaultKey, 0, 0, timeoutMs);
}

ErrorCode Vortisk_LowLevel::ClearStickyFaults(int timeoutMs) {
    return ConfigSetParameterRaw(wire::param::kClearStickyFaults, 0, 0, 0, timeoutMs);
}

ErrorCode Vortisk_LowLevel::SetStatusFramePeriod(uint32_t frame, uint8_t periodMs, int timeoutMs) {
    // The base-class name must be spelled out, since an unqualified call would find this method
    // again and recurse. The OR turns the API part into this encoder's full frame ID.
    return Device_LowLevel::SetStatusFramePeriod(frame | GetBaseID(), periodMs, timeoutMs);
}

ErrorCode Vortisk_LowLevel::GetStatusFramePeriod(uint32_t frame, int* periodMs, int timeoutMs) {
    const ErrorCode rc = Device_LowLevel::GetStatusFramePeriod(frame | GetBaseID(), periodMs, timeoutMs);
    // A period has neither a unit nor a receive time, so what an earlier getter stored is cleared.
    ClearLastUnitString();
    ClearLastTimestamp();
    return rc;
}

// ---- Settings read back ----

ErrorCode Vortisk_LowLevel::ConfigGetVelocityMeasurementPeriod(int* period, int timeoutMs) {
    return ConfigGetParameterInt(wire::param::kVelocityMeasurementPeriod, period, 0, timeoutMs);
}

ErrorCode Vortisk_LowLevel::ConfigGetVelocityMeasurementWindow(int* windowSize, int timeoutMs) {
    return ConfigGetParameterInt(wire::param::kVelocityMeasurementWindow, windowSize, 0, timeoutMs);
}

ErrorCode Vortisk_LowLevel::ConfigGetAbsoluteSensorRange(int* range, int timeoutMs) {
    return ConfigGetParameterInt(wire::param::kAbsoluteSensorRange, range, 0, timeoutMs);
}

ErrorCode Vortisk_LowLevel::ConfigGetSensorInitializationStrategy(int* strategy, int timeoutMs) {
    return ConfigGetParameterInt(wire::param::kSensorInitializationStrategy, strategy, 0, timeoutMs);
}

ErrorCode Vortisk_LowLevel::ConfigGetFeedbackTimeBase(int* timeBase, int timeoutMs) {
    return ConfigGetParameterInt(wire::param::kFeedbackTimeBase, timeBase, 0, timeoutMs);
}

ErrorCode Vortisk_LowLevel::ConfigGetSensorDirection(bool* clockwise, int timeoutMs) {
    // Starting from 0 means that a read which fails without writing raw yields false, so only the
    // returned code tells that from a real setting.
    int raw = 0;
    const ErrorCode rc = ConfigGetParameterInt(wire::param::kSensorDirection, &raw, 0, timeoutMs);
    *clockwise = raw != 0;
    return rc;
}

ErrorCode Vortisk_LowLevel::ConfigGetMagnetOffset(double* degrees, int timeoutMs) {
    int raw = 0;
    const ErrorCode rc = ConfigGetParameterInt(wire::param::kMagnetOffset, &raw, 0, timeoutMs);
    *degrees = raw * wire::kDegreesPerTurn / wire::kCountsPerTurn;
    return rc;
}

ErrorCode Vortisk_LowLevel::ConfigGetFeedbackCoefficient(double* coefficient, int timeoutMs) {
    // The reverse of the scaling in ConfigFeedbackCoefficient: 11796480 reads back as 0.087890625.
    int raw = 0;
    const ErrorCode rc = ConfigGetParameterInt(wire::param::kFeedbackCoefficient, &raw, 0, timeoutMs);
    *coefficient = raw / wire::kCoefficientScale;
    return rc;
}

ErrorCode Vortisk_LowLevel::ConfigGetFeedbackUnitString(char* buf, int capacity, int* length, int timeoutMs) {
    // The early return also protects the size computation below, where capacity 0 would turn
    // capacity - 1 into a huge unsigned count.
    if (capacity < 1) return SetLastError(error::kInvalidParam);
    int word0 = 0;
    int word1 = 0;
    const ErrorCode first = ConfigGetParameterInt(wire::param::kUnitCode, &word0, 0, timeoutMs);
    // The second word is requested even if the first failed, and a name is built from whatever the
    // two words hold.
    const ErrorCode second = ConfigGetParameterInt(wire::param::kUnitCode, &word1, 1, timeoutMs);
    const std::string name = protocol::units::UnitCodeToName(
        protocol::units::UnpackUnitCode(static_cast<uint32_t>(word0), static_cast<uint32_t>(word1)),
        protocol::units::kUnitCodeWidth);
    // One byte is kept for the NUL: with capacity 4, "degrees" is copied as "deg" and the length
    // is 3. The caller gets the copied length, not the full one, and no error for the cut.
    const size_t count = std::min(name.size(), static_cast<size_t>(capacity - 1));
    std::memcpy(buf, name.data(), count);
    buf[count] = '\0';
    *length = static_cast<int>(count);
    return SetLastErrorFirstNonZero(first, second);
}

}  // namespace zorv::aldrith::sensors::lowlevel
