/*
 * Forwards each port operation to the platform's CAN functions, turning their output parameters
 * into return values and marking the traffic as not the network manager's. The object holds no
 * state, so callers keep the session handle and name the bus on every call.
 */
#include "diagnostics/transport/diag_can_port.h"

namespace zorv::aldrith::diagnostics {
namespace {

namespace can = platform::can;

// Diagnostics traffic is not the network manager's own.
constexpr bool kFromNetworkManager = false;
// A period of 0 sends the frame once instead of repeating it.
constexpr int kSendOnce = 0;

class PlatformPort final : public DiagCanPort {
public:
    int Send(uint32_t arbId, const uint8_t* data, uint8_t len, const std::string& bus) override {
        int status = 0;
        can::CANComm_SendMessage(arbId, data, len, kSendOnce, &status, bus.c_str(), kFromNetworkManager);
        return status;
    }
    int SendNow(uint32_t arbId, const uint8_t* data, uint8_t len, const std::string& bus) override {
        return can::CANbus_SendFrame(arbId, data, len, bus.c_str(), kFromNetworkManager);
    }
    int OpenStream(uint32_t& session, uint32_t id, uint32_t mask, uint32_t depth, const std::string& bus) override {
        int status = 0;
        // Cleared before the call, so that a failed open does not leave the caller holding an
        // earlier handle.
        session = 0;
        can::CANComm_OpenStreamSession(&session, id, mask, depth, &status, bus.c_str(), kFromNetworkManager);
        return status;
    }
    int ReadStream(uint32_t session, can::_canframe_t* out, uint32_t max, uint32_t& count,
                   const std::string& bus) override {
        int status = 0;
        // Zeroed first, so a read that delivers nothing does not leave an old count.
        count = 0;
        can::CANComm_ReadStreamSession(session, out, max, &count, &status, bus.c_str(), kFromNetworkManager);
        return status;
    }
    void CloseStream(uint32_t session, const std::string& bus) override {
        can::CANComm_CloseStreamSession(session, bus.c_str(), kFromNetworkManager);
    }
};

}  // namespace

DiagCanPort& PlatformCanPort() {
    // Held by a pointer that is never deleted, so no destructor runs at process exit while a
    // worker might still use the port.
    static PlatformPort* const port = new PlatformPort();
    return *port;
}

}  // namespace zorv::aldrith::diagnostics
