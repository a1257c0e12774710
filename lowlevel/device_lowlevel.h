#pragma once

// The base of every device object: the device's identity on the bus, its firmware version and
// resets, the numbered-parameter protocol (set and get by request/response frames), the last error,
// unit string and receive timestamp of the last getter, and the small frame functions through which
// every device class reads status frames and sends one-shot or periodic frames.
//
// No lock of its own: callers serialise every call on one object (the C API's per-handle mutex).

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/can/can_comm.h"
#include "platform/can/network_state_manager.h"
#include "platform/error_table.h"
#include "protocol/arbitration_id.h"

namespace zorv::aldrith::lowlevel {

class Device_LowLevel {
public:
    // Parameters the base itself uses.
    static constexpr int kParamStatusFramePeriod = 300;
    static constexpr int kParamCustom = 380;

    static constexpr int kMaxOrdinal = 15;
    static constexpr uint32_t kRxBufferFrames = 20;
    static constexpr int kFirmReadFailureCeiling = 1000;
    // Unknown-firmware checks that stay silent before every further one logs.
    static constexpr int kSilentFirmReadFailures = 100;
    static constexpr int32_t kStatusFrameMaxAgeMs = 255;

    // Stores the IDs and the bus name; no bus traffic.
    Device_LowLevel(uint32_t baseArbId, uint32_t resetStatusId, uint32_t paramReqId, uint32_t paramRespId,
                    uint32_t paramSetId, int32_t firmVersStatusId, const std::string& canbus);
    virtual ~Device_LowLevel();

    Device_LowLevel(const Device_LowLevel&) = delete;
    Device_LowLevel& operator=(const Device_LowLevel&) = delete;

    // Each device class writes !enable into one bit of its own periodic control frame.
    virtual void EnableFirmStatusFrame(bool enable) = 0;

    // ---- Identity ----
    ErrorCode GetDeviceNumber(int* out) const;
    uint32_t DeviceNumber() const { return deviceNumber_; }
    uint32_t GetBaseID() const { return baseArbId_; }
    const std::string& GetCANbus() const { return canbus_; }
    void CopyCANbus(std::string& out) const { out = canbus_; }
    void SetDescription(const std::string& description) { description_ = description; }
    const std::string& DescriptionString() const { return description_; }
    // *written = bytes written including the terminating NUL.
    ErrorCode GetDescription(char* buf, int capacity, size_t* written) const;

    // ---- Firmware and reset ----
    // Writes -1, then the version when known; 0 when known, else 103.
    ErrorCode GetFirmwareVersion(int* version);
    // The version, or -1 while unknown (reads the firmware-version frame when still unknown).
    int GetFirmVers();
    bool HasFirmVersFlag() const { return firmVersFlag_ > 0; }
    // Logs only: 103 after 100 silent unknown-version checks, errorCode when the version is below
    // minMajor.minMinor, -11 for versions 10.x to 19.x.
    void CheckFirmVers(int minMajor, int minMinor, ErrorCode errorCode);
    // Reads the firmware-version frame into the version and flag; -3 when the device has none.
    ErrorCode ReadFirmVers();

    ErrorCode GetResetCount(int* count);
    ErrorCode GetResetFlags(int* flags);
    ErrorCode HasResetOccurred(bool* out);
    bool TakeResetOccurred();
    // Decodes a received reset status frame and sets the reset latch; the receive code.
    ErrorCode ReadResetStatus();

    // ---- Config parameters (each result is stored as the last error) ----
    ErrorCode ConfigSetParameterRaw(int param, int value, uint8_t subValue, int ordinal, int timeoutMs);
    ErrorCode ConfigSetParameter(int param, double value, uint8_t subValue, int ordinal, int timeoutMs);
    // *subValue is sent with the request and receives the answer's sub-value.
    ErrorCode ConfigGetParameterRaw(int param, int valueToSend, int* out, uint8_t* subValue, int ordinal,
                                    int timeoutMs);
    ErrorCode ConfigGetParameterInt(int param, int* out, int ordinal, int timeoutMs);
    ErrorCode ConfigGetParameter(int param, double* out, int ordinal, int timeoutMs);
    ErrorCode ConfigSetCustomParam(int value, int paramIndex, int timeoutMs);
    ErrorCode ConfigGetCustomParam(int* out, int paramIndex, int timeoutMs);
    // statusFrameArbId is the full frame ID (base | API part).
    ErrorCode SetStatusFramePeriod(uint32_t statusFrameArbId, uint8_t periodMs, int timeoutMs);
    ErrorCode GetStatusFramePeriod(uint32_t statusFrameArbId, int* periodMs, int timeoutMs);

    // Single steps of the protocol: drain, then send without opening a session or waiting.
    // ordinal > 15 -> -2 and nothing sent.
    ErrorCode RequestParam(int param, int valueToSend, uint8_t subValue, int ordinal);
    ErrorCode SendParamSet(int param, int value, uint8_t subValue, int ordinal);
    void OpenParamStream();
    void CloseParamStream();
    // Ramp parameters 301/302: 0.0 when raw < 1, else seconds from full scale.
    static double RampRawToSeconds(int raw);

    // ---- Last error, unit string, timestamp ----
    ErrorCode GetLastError() const { return lastError_; }
    ErrorCode SetLastError(ErrorCode code) { return lastError_ = code; }
    ErrorCode SetLastErrorFirstNonZero(ErrorCode code1, ErrorCode code2) {
        return SetLastError(code1 != 0 ? code1 : code2);
    }
    void SetLastUnitString(const std::string& unit) { lastUnitString_ = unit; }
    void ClearLastUnitString() { lastUnitString_.clear(); }
    ErrorCode GetLastUnitString(char* buf, int capacity, size_t* written) const;
    void SetLastTimestamp(uint32_t us) { lastTimestampUs_ = us; }
    void ClearLastTimestamp() { lastTimestampUs_ = 0; }
    ErrorCode GetLastTimestamp(double* seconds) const;

    // ---- Frame functions shared by every device class ----
    // The latest frame of arbId (at most 255 ms old), 0 or -3. data starts as zeros.
    static ErrorCode ReceiveFrame(const std::string& canbus, uint32_t arbId, uint8_t data[8], uint8_t* len,
                                  bool allowCache, uint32_t* timestampUs = nullptr);
    // The same on the device's own bus. The device finds the manager's slot of each ID once and
    // keeps it, so a read answered from the cache takes no lock but that slot's.
    ErrorCode ReceiveFrame(uint32_t arbId, uint8_t data[8], uint8_t* len, bool allowCache,
                           uint32_t* timestampUs = nullptr) const;
    // The same with another staleness limit than the 255 ms every status frame has by default.
    ErrorCode ReceiveFrame(uint32_t arbId, int32_t maxAgeMs, uint8_t data[8], uint8_t* len, bool allowCache,
                           uint32_t* timestampUs) const;
    // Changes the data of a stored periodic frame, or stores (period > 0) / sends once (period 0).
    static ErrorCode SendOrUpdateFrame(const std::string& canbus, uint32_t arbId, const uint8_t data[8], uint8_t dlc,
                                       int periodMs);
    // The stored control frame's data, zeros when none; 0.
    static ErrorCode GetTxFrameData(const std::string& canbus, uint32_t arbId, uint8_t out[8]);

    // Called once by each device constructor with a kind code and device number + 1. Motor-controller
    // kinds: 0 brushed model, 4 second model, 6 brushless model.
    static ErrorCode ReportUsageHook(int kind, int numberPlusOne, const std::string& text);

protected:
    const std::string& Description() const { return description_; }
    int32_t FirmVersFlag() const { return firmVersFlag_; }

private:
    // Drains the response stream into the caches.
    void DrainParamResponses();
    // 0 with the cached answer of param, else value 0 and -200.
    ErrorCode LookupParam(int param, int* value, uint8_t* subValue, int* ordinal);
    void EraseCachedParam(int param);
    void DecodeResetFrame(const uint8_t data[8]);
    void LogFirmware(ErrorCode code, const std::string& text) const;

    uint32_t baseArbId_;
    std::string description_;
    std::string canbus_;
    uint32_t deviceNumber_;
    uint32_t resetStatusId_;
    int32_t firmVersStatusId_;
    uint32_t paramReqId_;
    uint32_t paramRespId_;
    uint32_t paramSetId_;
    uint32_t streamSession_ = 0;
    int streamStatus_ = 0;
    platform::can::_canframe_t rxBuffer_[kRxBufferFrames] = {};
    uint32_t resetCount_ = 0;
    uint32_t resetFlags_ = 0;
    bool resetSeen_ = false;
    int32_t firmVers_ = -1;
    int32_t firmVersFlag_ = -1;
    std::map<uint32_t, int32_t> valueCache_;
    std::map<uint32_t, uint8_t> subValueCache_;
    std::map<uint32_t, int32_t> ordinalCache_;
    int firmReadFailures_ = 0;
    ErrorCode lastError_ = 0;
    std::string lastUnitString_;
    uint32_t lastTimestampUs_ = 0;  // the bus layer's u32 microseconds
    // The receive slots found so far, by frame ID (a device reads a handful of IDs).
    mutable std::vector<std::pair<uint32_t, platform::can::NetworkStateManager::RxSlot*>> rxSlots_;
};

}  // namespace zorv::aldrith::lowlevel
