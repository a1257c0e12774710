#pragma once

// The process-wide owner of what the device layer keeps on the bus between calls: the periodic
// control frames of every device (per bus), the receive cache with its auto-cache rule, the table of
// expected status-frame periods, and the robot-enable frame. One worker thread ticks every 10 ms.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "platform/event.h"

namespace zorv::aldrith::platform::can {

class NetworkStateManager {
public:
    static constexpr uint32_t kEnableFrameId = 0x000401BF;
    static constexpr int32_t kTickMs = 10;
    static constexpr int32_t kInitTicks = 300;

    // The singleton; the first call builds it, starts its worker and creates the diagnostics server.
    static NetworkStateManager& GetInstance();
    // The singleton when it exists, else nullptr; never creates it.
    static NetworkStateManager* ExistingInstance();

    NetworkStateManager(const NetworkStateManager&) = delete;
    NetworkStateManager& operator=(const NetworkStateManager&) = delete;

    // Stores (period > 0) or withdraws (0, -2) a periodic control frame and sends it; -1 keeps the
    // stored period. 0, or -1 when the bus layer reported an error.
    int SetControlFrame(const std::string& bus, uint32_t arbId, int32_t periodMs, uint8_t len, const uint8_t* data);
    int StartControlFrame(const std::string& bus, uint32_t arbId, int32_t periodMs);
    // 0 and the 8 stored bytes (memory order), or -1 when no frame of that ID is stored.
    int GetControlFrame(const std::string& bus, uint32_t arbId, uint64_t& data);
    // The send status, or 0 when nothing was sent (also when no frame of that ID is stored).
    int ChangeControlFrameData(const std::string& bus, uint32_t arbId, const uint8_t data[8], bool sendNow);
    bool ChangeControlFramePeriod(const std::string& bus, uint32_t arbId, int32_t periodMs);
    void ClearControlFrame(const std::string& bus, uint32_t arbId);

    // 0, or -3 (not received / too stale); see the auto-cache rule in the implementation.
    int GetRxFrame(const std::string& bus, uint32_t arbId, uint64_t& data, uint8_t& len, int32_t maxAgeMs,
                   bool allowCache, uint32_t& timestamp);
    void SetRxFramePeriod(const std::string& bus, uint32_t arbId, uint8_t periodMs);
    // Expected period in ms of a status frame, 0 when unknown. Takes no lock.
    uint8_t GetExpectedPeriod(uint32_t arbId) const;
    void SetAutocacheLevel(int32_t level);

    // Stops the worker, drops every bus record and disposes the diagnostics server. The manager stays.
    void Dispose();

    // The check bit of the motor controllers' main control frame, applied in place when arbId is of
    // one of the two families that carry it.
    static void ApplyCheckBit(uint32_t arbId, uint8_t data[8]);

private:
    NetworkStateManager();
    ~NetworkStateManager() = default;

    // (private state: the bus records, the expected-period table, the enable debounce, the worker)
};

}  // namespace zorv::aldrith::platform::can
