/*
 * Routes CAN calls to the bus manager that the simulation engine holds. Status queries and single
 * frames go past the manager to its driver, while messages and stream sessions go through the
 * manager itself. Result codes are passed on as they come, either returned or written through a
 * status pointer. The base class bodies answer for features without an override.
 */
#include "platform/can/can_bus_dispatcher.h"

#include <memory>

#include "platform/canutil/bus_mgr.h"
#include "platform/error_table.h"
#include "platform/sim/sim_engine.h"

namespace zorv::aldrith::platform::can {
namespace {

// The bus manager of a bus name. Every name reaches the one bus manager, which the engine holds
// until the process ends, so a call needs no reference of its own to keep it alive.
canutil::BusMgr& BusFor(const char*) { return SimEngine::Instance().BusManager(); }

}  // namespace

// Fails without touching the buffer or the output reference, so a caller must check the result
// before it reads either.
int BaseCANbusDispatcher::BusquillDiagTransaction(uint8_t*, uint32_t, uint32_t, uint32_t&, uint32_t, const char*,
                                                  bool) {
    return error::kFeatureNotSupported;
}

int BaseCANbusDispatcher::RegisterCANbus(const char*) { return error::kNotImplemented; }

std::string BaseCANbusDispatcher::GetBusquillDevName(const char*) { return std::string(); }

CANbusDispatcher& CANbusDispatcher::Instance() {
    // Created once, even when threads race to the first call, and never deleted, so code that
    // still runs during process exit can use it.
    static CANbusDispatcher* const instance = new CANbusDispatcher();
    return *instance;
}

// One entry, matching the one bus manager behind every name.
std::vector<std::string> CANbusDispatcher::GetCANbusList() { return {std::string()}; }

void CANbusDispatcher::CANbus_GetStatus(float& busUtilization, uint32_t& busOffCount, uint32_t& txFullCount,
                                        uint32_t& receiveErrorCount, uint32_t& transmitErrorCount, int& status,
                                        const char* bus, bool) {
    canutil::BusMgr& busMgr = BusFor(bus);
    // The driver gets the manager's own bus name, not the caller's, so a null name from the caller
    // does not reach it.
    busMgr.Driver().GetStatus(busUtilization, busOffCount, txFullCount, receiveErrorCount, transmitErrorCount, status,
                               busMgr.GetBusName());
}

int CANbusDispatcher::CANbus_SendFrame(uint32_t arbId, const uint8_t* data, uint8_t len, const char* bus, bool) {
    canutil::BusMgr& busMgr = BusFor(bus);
    return busMgr.Driver().SendFrame(arbId, data, len, busMgr.GetBusName());
}

void CANbusDispatcher::CANComm_SendMessage(uint32_t arbId, const uint8_t* data, uint8_t len, int periodMs, int* status,
                                           const char* bus, bool) {
    // The period goes to the manager along with the message; CANbus_SendFrame has none and hands
    // its frame straight to the driver.
    const int result = BusFor(bus).SendMessage(arbId, data, len, periodMs);
    if (status != nullptr) *status = result;
}

void CANbusDispatcher::CANComm_ReceiveMessage(uint32_t* arbId, uint32_t, uint8_t* data, uint8_t* len,
                                              uint32_t* timestamp, int* status, const char* bus, bool) {
    // arbId is dereferenced for the call, so null is turned into an error code before the manager
    // is reached.
    const int result =
        arbId == nullptr ? error::kInvalidParam : BusFor(bus).ReceiveMessage(*arbId, data, len, timestamp);
    if (status != nullptr) *status = result;
}

void CANbusDispatcher::CANComm_OpenStreamSession(uint32_t* session, uint32_t arbId, uint32_t mask, uint32_t maxMessages,
                                                 int* status, const char* bus, bool) {
    const int result = BusFor(bus).OpenStreamSession(session, arbId, mask, maxMessages);
    // The status pointer is optional: with null the session is still opened, and just the result
    // code is lost.
    if (status != nullptr) *status = result;
}

void CANbusDispatcher::CANComm_CloseStreamSession(uint32_t session, const char* bus, bool) {
    BusFor(bus).CloseStreamSession(session);
}

void CANbusDispatcher::CANComm_ReadStreamSession(uint32_t session, _canframe_t* out, uint32_t max, uint32_t* count,
                                                 int* status, const char* bus, bool) {
    const int result = BusFor(bus).ReadStreamSession(session, out, max, count);
    if (status != nullptr) *status = result;
}

int CANbusDispatcher::CANComm_GetTxSchedulerStatus(void*, const char*, bool) { return error::kOk; }

}  // namespace zorv::aldrith::platform::can
