#pragma once

#include <cstdint>
#include <string>

#include "platform/can/can_comm.h"

namespace zorv::aldrith::diagnostics {

// The bus operations the control and plot workers use. Production goes to the platform's bus;
// tests hand in a port that records sends and serves stream frames, so a worker can be stepped
// without a bus or a clock.
class DiagCanPort {
public:
    virtual ~DiagCanPort() = default;

    // One single send (no period); the result is the driver's.
    virtual int Send(uint32_t arbId, const uint8_t* data, uint8_t len, const std::string& bus) = 0;
    // One frame straight to the bus driver, past the bus manager's queue; 0 when it was taken. A port
    // that has no such distinction sends it as Send does.
    virtual int SendNow(uint32_t arbId, const uint8_t* data, uint8_t len, const std::string& bus) {
        return Send(arbId, data, len, bus);
    }
    // Opens a stream session of every frame whose masked ID equals id & mask; returns the status,
    // and the handle (0 when none was returned).
    virtual int OpenStream(uint32_t& session, uint32_t id, uint32_t mask, uint32_t depth, const std::string& bus) = 0;
    // Reads up to max frames; returns the status (-601 once the session is no longer valid).
    virtual int ReadStream(uint32_t session, platform::can::_canframe_t* out, uint32_t max, uint32_t& count,
                           const std::string& bus) = 0;
    virtual void CloseStream(uint32_t session, const std::string& bus) = 0;
};

// The port over the platform's bus; a process-wide object that is never freed.
DiagCanPort& PlatformCanPort();

}  // namespace zorv::aldrith::diagnostics
