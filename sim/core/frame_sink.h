#pragma once

#include <cstdint>

namespace zorv::aldrith::sim {

// Where a simulated device transmits its frames (toward the robot side).
class FrameSink {
public:
    virtual void Send(uint32_t arbId, const uint8_t* data, uint8_t len) = 0;

protected:
    ~FrameSink() = default;
};

}  // namespace zorv::aldrith::sim
