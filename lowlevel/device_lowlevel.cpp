/*
 * Carries out the bus work common to the devices: firmware and reset readings, frame sends and the
 * parameter exchange. A get, or a set with a positive timeout, opens a stream session on the
 * response ID, forgets the cached answer, sends its frame and then polls about once a millisecond.
 * A poll drains the session into three maps keyed by parameter number and looks for the answer
 * there; the session is closed at the end. Status reads and frame sends go through the shared
 * NetworkStateManager. All of it runs on the caller's thread, so a waiting set or get blocks that
 * thread.
 */
#include "lowlevel/device_lowlevel.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "lowlevel/config_param_conversions.h"
#include "lowlevel/config_param_frame.h"
#include "protocol/arbitration_id.h"
#include "protocol/common_frames.h"
#include "platform/can/network_state_manager.h"
#include "platform/console_print.h"
#include "platform/logger.h"

namespace zorv::aldrith::lowlevel {

namespace frames = protocol::common_frames;

namespace {

using platform::can::NetworkStateManager;

// A get polls at least this many times, about 4 ms, even when its timeout is 0 or negative; a set
// with such a timeout does not wait.
constexpr int kMinGetAttempts = 4;
constexpr uint32_t kMaxParam = 0xFFF;  // the frame's 12-bit field

void SleepOneMs() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

// The bytes are copied in memory order, so on a little-endian host data[0] is the low byte of the
// word.
void FromWord(uint64_t word, uint8_t data[8]) { std::memcpy(data, &word, 8); }

// Ordinals and parameter numbers travel in 4- and 12-bit fields; anything wider would alias
// another parameter or ordinal, so it is refused instead of being cut.
bool FitsParamFrame(int param, int ordinal) {
    return param >= 0 && static_cast<uint32_t>(param) <= kMaxParam && ordinal >= 0 &&
           ordinal <= Device_LowLevel::kMaxOrdinal;
}

}  // namespace

// paramRespId must be the complete ID for this device, because answers are compared with it as it
// stands, while the request and set IDs get the device number OR-ed in at each send. A negative
// firmVersStatusId marks a device without a firmware-version frame.
Device_LowLevel::Device_LowLevel(uint32_t baseArbId, uint32_t resetStatusId, uint32_t paramReqId, uint32_t paramRespId,
                                 uint32_t paramSetId, int32_t firmVersStatusId, const std::string& canbus)
    : baseArbId_(baseArbId),
      canbus_(canbus),
      deviceNumber_(protocol::arbid::DeviceNumber(baseArbId)),
      resetStatusId_(resetStatusId),
      firmVersStatusId_(firmVersStatusId),
      paramReqId_(paramReqId),
      paramRespId_(paramRespId),
      paramSetId_(paramSetId) {}

Device_LowLevel::~Device_LowLevel() {
    // A session is open only during one set or get; close one left behind by an exception.
    CloseParamStream();
}

// ---- Identity ----

ErrorCode Device_LowLevel::GetDeviceNumber(int* out) const {
    *out = static_cast<int>(deviceNumber_);
    return error::kOk;
}

ErrorCode Device_LowLevel::GetDescription(char* buf, int capacity, size_t* written) const {
    // Tested before the cast below, which would turn -1 into the largest size_t and so lift the
    // limit on the copy.
    if (capacity < 0) {
        *written = 0;
        return error::kInvalidParam;
    }
    *written = platform::CopyStringToCharBuffer(buf, static_cast<size_t>(capacity), description_);
    return error::kOk;
}

// ---- Firmware ----

ErrorCode Device_LowLevel::ReadFirmVers() {
    if (firmVersStatusId_ < 0) return error::kRxTimeout;
    uint8_t data[8];
    uint8_t len = 0;
    const ErrorCode rc = ReceiveFrame(canbus_, static_cast<uint32_t>(firmVersStatusId_), data, &len, true);
    if (rc == error::kOk) {
        // Written only after a good receive, so a failed read keeps the version and flag known
        // before.
        firmVers_ = protocol::ReadField(data, frames::kFirmwareVersion);
        firmVersFlag_ = protocol::ReadFlag(data, frames::kFirmwareFlag);
    }
    return rc;
}

int Device_LowLevel::GetFirmVers() {
    // Once a version is known it is served from firmVers_, where -1 stands for unknown. The first
    // successful read made here also asks the device class to turn the firmware frame off, as
    // later calls no longer need it.
    if (firmVers_ != -1 || firmVersStatusId_ < 0) return firmVers_;
    if (ReadFirmVers() == error::kOk) EnableFirmStatusFrame(false);
    return firmVers_;
}

ErrorCode Device_LowLevel::GetFirmwareVersion(int* version) {
    *version = -1;
    const int known = GetFirmVers();
    if (known == -1) return error::kFirmVersCouldNotBeRetrieved;
    *version = known;
    return error::kOk;
}

void Device_LowLevel::LogFirmware(ErrorCode code, const std::string& text) const {
    const std::string trace = platform::GetStackTrace(1);
    platform::Logger::GetInstance().Log(code, text.c_str(), "", 0, trace.c_str());
}

// The two version tests are independent: 10.5 checked against a minimum of 22.0 logs both the
// errorCode entry and the unsupported-version entry.
void Device_LowLevel::CheckFirmVers(int minMajor, int minMinor, ErrorCode errorCode) {
    const int version = GetFirmVers();
    if (version == -1) {
        // The count stops at 1000, so endless polling cannot overflow it. It rises before the test
        // below, so 100 failures in a row stay silent and the 101st is the first to log; one known
        // version starts the count again.
        if (firmReadFailures_ < kFirmReadFailureCeiling) ++firmReadFailures_;
        if (firmReadFailures_ > kSilentFirmReadFailures) {
            LogFirmware(error::kFirmVersCouldNotBeRetrieved, description_);
        }
        return;
    }
    firmReadFailures_ = 0;
    if (version < frames::VersionWord(minMajor, minMinor)) {
        LogFirmware(errorCode,
                    description_ + ", firm must be >= " + std::to_string(minMajor) + "." + std::to_string(minMinor));
    }
    // The major number sits in the high byte: 0x0A00 is 10.0 and 0x13FF is 19.255.
    if (version >= 0x0A00 && version <= 0x13FF) {
        LogFirmware(error::kFirmwareNonFrc, description_ + " has unsupported firmware version:" +
                                                std::to_string(frames::VersionMajor(version)) + "." +
                                                std::to_string(frames::VersionMinor(version)));
    }
}

// ---- Reset tracking ----

void Device_LowLevel::DecodeResetFrame(const uint8_t data[8]) {
    resetCount_ = static_cast<uint32_t>(protocol::ReadField(data, frames::kResetCount));
    resetFlags_ = static_cast<uint32_t>(protocol::ReadField(data, frames::kResetFlags));
}

// GetResetCount and GetResetFlags read through here, so a success in either also sets the latch
// and makes the next TakeResetOccurred report true.
ErrorCode Device_LowLevel::ReadResetStatus() {
    uint8_t data[8];
    uint8_t len = 0;
    const ErrorCode rc = ReceiveFrame(canbus_, resetStatusId_, data, &len, false);
    if (rc == error::kOk) {
        DecodeResetFrame(data);
        resetSeen_ = true;
    }
    return rc;
}

// The count is written even when the receive fails; it is then the last one decoded, or 0 if there
// was none. The return code tells whether it is fresh.
ErrorCode Device_LowLevel::GetResetCount(int* count) {
    const ErrorCode rc = ReadResetStatus();
    *count = static_cast<int>(resetCount_);
    return rc;
}

ErrorCode Device_LowLevel::GetResetFlags(int* flags) {
    const ErrorCode rc = ReadResetStatus();
    *flags = static_cast<int>(resetFlags_);
    return rc;
}

// Reads and clears the latch. The result is true when the latch was set or when a reset frame is
// received now; the arrival alone decides, and the contents only update the count and flags. A
// second call therefore gives false unless another receive succeeds.
bool Device_LowLevel::TakeResetOccurred() {
    uint8_t data[8];
    uint8_t len = 0;
    bool occurred = resetSeen_;
    if (ReceiveFrame(canbus_, resetStatusId_, data, &len, false) == error::kOk) {
        DecodeResetFrame(data);
        occurred = true;
    }
    resetSeen_ = false;
    return occurred;
}

ErrorCode Device_LowLevel::HasResetOccurred(bool* out) {
    *out = TakeResetOccurred();
    return error::kOk;
}

// ---- Parameter protocol ----

void Device_LowLevel::OpenParamStream() {
    streamStatus_ = 0;
    // Session 0 means that none is open; a session already running is kept rather than opened
    // twice.
    if (streamSession_ != 0) return;
    platform::can::CANComm_OpenStreamSession(&streamSession_, paramRespId_, protocol::arbid::kExactIdFilterMask,
                                             kRxBufferFrames, &streamStatus_, canbus_.c_str(), false);
    // With the session left at 0, DrainParamResponses does nothing: the request is still sent, but
    // a waiting call finds no answer and runs its full time.
    if (streamStatus_ != 0) streamSession_ = 0;
}

void Device_LowLevel::CloseParamStream() {
    streamStatus_ = 0;
    // Makes a repeated close harmless, so the destructor can call this after a set or get has
    // already closed its session.
    if (streamSession_ == 0) return;
    platform::can::CANComm_CloseStreamSession(streamSession_, canbus_.c_str(), false);
    streamSession_ = 0;
}

void Device_LowLevel::DrainParamResponses() {
    if (streamSession_ == 0) return;
    uint32_t count = 0;
    platform::can::CANComm_ReadStreamSession(streamSession_, rxBuffer_, kRxBufferFrames, &count, &streamStatus_,
                                             canbus_.c_str(), false);
    // Holds the reported count to the buffer's 20 records so that the loop cannot read past its
    // end.
    count = std::min(count, kRxBufferFrames);
    for (uint32_t i = 0; i < count; ++i) {
        const platform::can::_canframe_t& record = rxBuffer_[i];
        if (record.arbID != paramRespId_) continue;
        const ConfigParamFrame answer = ConfigParamFrame::Decode(record.data);
        // The key is the parameter alone, so answers for ordinals 0 and 1 of one parameter share
        // an entry and the later one wins. That is why the ordinal is cached too and compared by
        // ConfigGetParameterRaw.
        valueCache_[answer.param] = answer.value;
        subValueCache_[answer.param] = answer.subValue;
        ordinalCache_[answer.param] = static_cast<int32_t>(answer.ordinal);
    }
}

ErrorCode Device_LowLevel::LookupParam(int param, int* value, uint8_t* subValue, int* ordinal) {
    DrainParamResponses();
    const uint32_t key = static_cast<uint32_t>(param);
    const auto v = valueCache_.find(key);
    const auto s = subValueCache_.find(key);
    const auto o = ordinalCache_.find(key);
    // The three maps are filled and erased together. On a miss only *value is written; *subValue
    // and *ordinal keep what the caller put there.
    if (v == valueCache_.end() || s == subValueCache_.end() || o == ordinalCache_.end()) {
        *value = 0;
        return error::kSigNotUpdated;
    }
    *value = v->second;
    *subValue = s->second;
    *ordinal = o->second;
    return error::kOk;
}

void Device_LowLevel::EraseCachedParam(int param) {
    const uint32_t key = static_cast<uint32_t>(param);
    valueCache_.erase(key);
    subValueCache_.erase(key);
    ordinalCache_.erase(key);
}

namespace {

ErrorCode SendParamFrame(const std::string& canbus, uint32_t id, int param, int value, uint8_t subValue, int ordinal) {
    ConfigParamFrame frame;
    frame.param = static_cast<uint32_t>(param);
    frame.ordinal = static_cast<uint32_t>(ordinal);
    frame.value = value;
    frame.subValue = subValue;
    uint8_t data[ConfigParamFrame::kLength];
    frame.Encode(data);
    return Device_LowLevel::SendOrUpdateFrame(canbus, id, data, ConfigParamFrame::kLength, 0);
}

}  // namespace

ErrorCode Device_LowLevel::RequestParam(int param, int valueToSend, uint8_t subValue, int ordinal) {
    // Draining comes before the range check, so even a refused call moves waiting answers into the
    // caches.
    DrainParamResponses();
    if (!FitsParamFrame(param, ordinal)) return error::kInvalidParam;
    // OR-ing in the device number changes nothing when the ID already carries it.
    return SendParamFrame(canbus_, paramReqId_ | deviceNumber_, param, valueToSend, subValue, ordinal);
}

ErrorCode Device_LowLevel::SendParamSet(int param, int value, uint8_t subValue, int ordinal) {
    DrainParamResponses();
    if (!FitsParamFrame(param, ordinal)) return error::kInvalidParam;
    return SendParamFrame(canbus_, paramSetId_ | deviceNumber_, param, value, subValue, ordinal);
}

// Only a positive timeout waits for an echo; with 0 the result is just that of the send. A
// parameter or ordinal that does not fit the frame returns kInvalidParam without waiting.
ErrorCode Device_LowLevel::ConfigSetParameterRaw(int param, int value, uint8_t subValue, int ordinal, int timeoutMs) {
    OpenParamStream();
    // An answer left from an earlier exchange would otherwise pass for the echo on the first poll.
    if (timeoutMs != 0) EraseCachedParam(param);
    ErrorCode result = SendParamSet(param, value, subValue, ordinal);
    if (FitsParamFrame(param, ordinal) && timeoutMs > 0) {
        // Any answer for the parameter counts as the echo; its value is not compared.
        bool echoed = false;
        // One poll follows each sleep of at least 1 ms, so a timeout of 50 means up to 50 polls
        // and may last somewhat longer than 50 ms.
        for (int attempt = 0; attempt < timeoutMs && !echoed; ++attempt) {
            SleepOneMs();
            int cachedValue = 0;
            uint8_t cachedSub = 0;
            int cachedOrdinal = 0;
            echoed = LookupParam(param, &cachedValue, &cachedSub, &cachedOrdinal) == error::kOk;
        }
        // A missing echo replaces the send's code; when the echo arrives, the send's code stands.
        if (!echoed) result = error::kSigNotUpdated;
    }
    CloseParamStream();
    return SetLastError(result);
}

ErrorCode Device_LowLevel::ConfigSetParameter(int param, double value, uint8_t subValue, int ordinal, int timeoutMs) {
    return ConfigSetParameterRaw(param, ParamValueToRaw(param, value), subValue, ordinal, timeoutMs);
}

// Without a matching answer *out is 0 and *subValue still holds what was sent, so the return code
// must be checked before either is used.
ErrorCode Device_LowLevel::ConfigGetParameterRaw(int param, int valueToSend, int* out, uint8_t* subValue, int ordinal,
                                                 int timeoutMs) {
    OpenParamStream();
    // Erased whatever the timeout, because a get always polls and must not end on an old value.
    EraseCachedParam(param);
    const ErrorCode sendResult = RequestParam(param, valueToSend, *subValue, ordinal);
    *out = 0;
    ErrorCode waitResult = error::kSigNotUpdated;
    // Nothing was asked when the request could not be encoded, so there is nothing to wait for.
    if (FitsParamFrame(param, ordinal)) {
        // A timeout of 0 gives 4 polls, and one of 50 gives 50.
        const int attempts = std::max(timeoutMs, kMinGetAttempts);
        for (int attempt = 0; attempt < attempts; ++attempt) {
            SleepOneMs();
            int cachedValue = 0;
            uint8_t cachedSub = 0;
            int cachedOrdinal = 0;
            // An answer for another ordinal of the same parameter is not this request's answer.
            if (LookupParam(param, &cachedValue, &cachedSub, &cachedOrdinal) == error::kOk &&
                cachedOrdinal == ordinal) {
                *out = cachedValue;
                *subValue = cachedSub;
                waitResult = error::kOk;
                break;
            }
        }
    }
    CloseParamStream();
    // A send error outranks the wait result, even if an answer came and *out was filled.
    return SetLastError(sendResult != error::kOk ? sendResult : waitResult);
}

ErrorCode Device_LowLevel::ConfigGetParameterInt(int param, int* out, int ordinal, int timeoutMs) {
    uint8_t subValue = 0;
    return ConfigGetParameterRaw(param, 0, out, &subValue, ordinal, timeoutMs);
}

ErrorCode Device_LowLevel::ConfigGetParameter(int param, double* out, int ordinal, int timeoutMs) {
    int raw = 0;
    uint8_t subValue = 0;
    // After a failure raw is 0, so *out becomes the conversion of 0 for this parameter.
    const ErrorCode rc = ConfigGetParameterRaw(param, 0, &raw, &subValue, ordinal, timeoutMs);
    *out = ParamRawToValue(param, raw);
    return rc;
}

ErrorCode Device_LowLevel::ConfigSetCustomParam(int value, int paramIndex, int timeoutMs) {
    // The index travels as the ordinal, so it must lie in 0..15; 16 returns kInvalidParam and
    // nothing is sent.
    return ConfigSetParameterRaw(kParamCustom, value, 0, paramIndex, timeoutMs);
}

ErrorCode Device_LowLevel::ConfigGetCustomParam(int* out, int paramIndex, int timeoutMs) {
    uint8_t subValue = 0;
    return ConfigGetParameterRaw(kParamCustom, 0, out, &subValue, paramIndex, timeoutMs);
}

ErrorCode Device_LowLevel::SetStatusFramePeriod(uint32_t statusFrameArbId, uint8_t periodMs, int timeoutMs) {
    // A period of 0 is raised to 1 ms.
    const uint8_t period = periodMs == 0 ? 1 : periodMs;
    // The local manager learns the new period before the device is asked, and keeps it whatever
    // the set returns. In the set itself the value carries the frame ID and the sub-value carries
    // the period.
    NetworkStateManager::GetInstance().SetRxFramePeriod(canbus_, statusFrameArbId, period);
    return ConfigSetParameterRaw(kParamStatusFramePeriod, static_cast<int>(statusFrameArbId), period, 0, timeoutMs);
}

ErrorCode Device_LowLevel::GetStatusFramePeriod(uint32_t statusFrameArbId, int* periodMs, int timeoutMs) {
    int echoedId = 0;
    uint8_t subValue = 0;
    // The frame ID goes out as the value to say which frame is meant, and the period comes back in
    // the sub-value. With no answer the sub-value stays 0, so *periodMs is 0.
    const ErrorCode rc = ConfigGetParameterRaw(kParamStatusFramePeriod, static_cast<int>(statusFrameArbId), &echoedId,
                                               &subValue, 0, timeoutMs);
    *periodMs = subValue;
    return rc;
}

// The namespace qualifier is needed: a bare name would find this member function and call itself
// forever.
double Device_LowLevel::RampRawToSeconds(int raw) { return lowlevel::RampRawToSeconds(raw); }

// ---- Last error, unit string, timestamp ----

ErrorCode Device_LowLevel::GetLastUnitString(char* buf, int capacity, size_t* written) const {
    // Returns before *written is touched, and keeps the index below from becoming negative.
    if (capacity < 1) return error::kInvalidParam;
    buf[capacity - 1] = 0;
    const std::string copy = lastUnitString_;
    *written = platform::CopyStringToCharBuffer(buf, static_cast<size_t>(capacity), copy);
    return error::kOk;
}

// 2500000 us gives 2.5 s. A 32-bit microsecond count holds at most about 4295 s, so differences
// between timestamps must allow for a wrap.
ErrorCode Device_LowLevel::GetLastTimestamp(double* seconds) const {
    *seconds = lastTimestampUs_ * 1e-6;
    return error::kOk;
}

// ---- Frame functions ----

ErrorCode Device_LowLevel::ReceiveFrame(const std::string& canbus, uint32_t arbId, uint8_t data[8], uint8_t* len,
                                        bool allowCache, uint32_t* timestampUs) {
    // Starts at zero and is copied to data whatever the receive returns, so the caller does not
    // see uninitialised bytes.
    uint64_t word = 0;
    uint32_t timestamp = 0;
    const ErrorCode rc = NetworkStateManager::GetInstance().GetRxFrame(canbus, arbId, word, *len, kStatusFrameMaxAgeMs,
                                                                       allowCache, timestamp);
    FromWord(word, data);
    if (timestampUs != nullptr) *timestampUs = timestamp;
    return rc;
}

ErrorCode Device_LowLevel::ReceiveFrame(uint32_t arbId, uint8_t data[8], uint8_t* len, bool allowCache,
                                        uint32_t* timestampUs) const {
    return ReceiveFrame(arbId, kStatusFrameMaxAgeMs, data, len, allowCache, timestampUs);
}

ErrorCode Device_LowLevel::ReceiveFrame(uint32_t arbId, int32_t maxAgeMs, uint8_t data[8], uint8_t* len,
                                        bool allowCache, uint32_t* timestampUs) const {
    NetworkStateManager& manager = NetworkStateManager::GetInstance();
    NetworkStateManager::RxSlot* slot = nullptr;
    // An ID is added only after this search misses, so it appears at most once and the missing
    // early exit does not change the result.
    for (const auto& [id, known] : rxSlots_) {
        if (id == arbId) slot = known;
    }
    if (slot == nullptr) {
        slot = &manager.FindRxSlot(canbus_, arbId);
        // The pointer is kept for the life of the device, so the manager's slots must not move or
        // vanish before then. This list also changes inside a const method, so even const reads of
        // one object must not overlap.
        rxSlots_.emplace_back(arbId, slot);
    }
    uint64_t word = 0;
    uint32_t timestamp = 0;
    const ErrorCode rc = manager.GetRxFrame(*slot, word, *len, maxAgeMs, allowCache, timestamp);
    FromWord(word, data);
    if (timestampUs != nullptr) *timestampUs = timestamp;
    return rc;
}

ErrorCode Device_LowLevel::SendOrUpdateFrame(const std::string& canbus, uint32_t arbId, const uint8_t data[8],
                                             uint8_t dlc, int periodMs) {
    NetworkStateManager& manager = NetworkStateManager::GetInstance();
    uint64_t stored = 0;
    // For a frame that is already stored only the data changes; dlc and periodMs are ignored, so a
    // new period does not take effect through here.
    if (manager.GetControlFrame(canbus, arbId, stored) == 0) {
        return manager.ChangeControlFrameData(canbus, arbId, data, false);
    }
    return manager.SetControlFrame(canbus, arbId, periodMs, dlc, data);
}

ErrorCode Device_LowLevel::GetTxFrameData(const std::string& canbus, uint32_t arbId, uint8_t out[8]) {
    uint64_t word = 0;
    // A missing frame reads as zeros with kOk, so callers cannot tell it from a stored frame of
    // zeros.
    if (NetworkStateManager::GetInstance().GetControlFrame(canbus, arbId, word) != 0) word = 0;
    FromWord(word, out);
    return error::kOk;
}

// Ignores its arguments and reports nothing.
ErrorCode Device_LowLevel::ReportUsageHook(int /*kind*/, int /*numberPlusOne*/, const std::string& /*text*/) {
    return error::kOk;
}

}  // namespace zorv::aldrith::lowlevel
