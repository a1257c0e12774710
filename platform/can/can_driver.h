#pragma once

#include <cstdint>
#include <string>

#include "platform/can/can_comm.h"

namespace zorv::aldrith::platform::can {

// The bus hardware as the bus manager sees it. `bus` is the bus manager's name, null when it has none.
class BaseCANDriver {
public:
    virtual ~BaseCANDriver() = default;
    virtual void GetStatus(float& busUtilization, uint32_t& busOffCount, uint32_t& txFullCount,
                           uint32_t& receiveErrorCount, uint32_t& transmitErrorCount, int& status,
                           const std::string* bus) = 0;
    virtual int SendFrame(uint32_t arbId, const uint8_t* data, uint8_t len, const std::string* bus) = 0;
    // How many frames one ReadFrames call can return at most.
    virtual uint32_t GetRxCapacity() = 0;
    // Moves up to `capacity` received frames into `out`; may wait a short while for the first one.
    virtual int ReadFrames(_canframe_t* out, uint32_t capacity, uint32_t* count, const std::string* bus) = 0;
};

// The simulated driver: transmitted frames go to the simulation libraries, received frames come from
// the simulation engine's device-to-robot queue. The bus name is ignored.
class CANDriver final : public BaseCANDriver {
public:
    static CANDriver& Instance();

    // Leaves every output as it was: the simulated bus has no error counters.
    void GetStatus(float& busUtilization, uint32_t& busOffCount, uint32_t& txFullCount, uint32_t& receiveErrorCount,
                   uint32_t& transmitErrorCount, int& status, const std::string* bus) override;
    int SendFrame(uint32_t arbId, const uint8_t* data, uint8_t len, const std::string* bus) override;
    uint32_t GetRxCapacity() override;
    int ReadFrames(_canframe_t* out, uint32_t capacity, uint32_t* count, const std::string* bus) override;

private:
    CANDriver() = default;
};

}  // namespace zorv::aldrith::platform::can
