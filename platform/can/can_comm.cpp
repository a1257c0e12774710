/*
 * Offers the dispatcher's methods as free functions, so that callers need neither a dispatcher
 * object nor its class. Each function passes its arguments on unchanged and in the same order. No
 * state, check or lock is added at this level: error codes and the handling of null pointers come
 * from the dispatcher.
 */
#include "platform/can/can_comm.h"

#include "platform/can/can_bus_dispatcher.h"

namespace zorv::aldrith::platform::can {
namespace {

// The one place that names the concrete dispatcher. Returning the base type keeps the functions
// below to the interface, so another implementation can be put in here without changing them.
BaseCANbusDispatcher& Dispatcher() { return CANbusDispatcher::Instance(); }

}  // namespace

int CANbus_SendFrame(uint32_t arbId, const uint8_t* data, uint8_t len, const char* bus, bool fromNetworkMgr) {
    return Dispatcher().CANbus_SendFrame(arbId, data, len, bus, fromNetworkMgr);
}

// The outcome is visible only through status; a caller that passes null sends without learning
// whether it worked.
void CANComm_SendMessage(uint32_t arbId, const uint8_t* data, uint8_t len, int periodMs, int* status, const char* bus,
                         bool fromNetworkMgr) {
    Dispatcher().CANComm_SendMessage(arbId, data, len, periodMs, status, bus, fromNetworkMgr);
}

void CANComm_ReceiveMessage(uint32_t* arbId, uint32_t mask, uint8_t* data, uint8_t* len, uint32_t* timestamp,
                            int* status, const char* bus, bool fromNetworkMgr) {
    Dispatcher().CANComm_ReceiveMessage(arbId, mask, data, len, timestamp, status, bus, fromNetworkMgr);
}

// A session opened here is ended with CANComm_CloseStreamSession, using the number stored through
// session.
void CANComm_OpenStreamSession(uint32_t* session, uint32_t arbId, uint32_t mask, uint32_t maxMessages, int* status,
                               const char* bus, bool fromNetworkMgr) {
    Dispatcher().CANComm_OpenStreamSession(session, arbId, mask, maxMessages, status, bus, fromNetworkMgr);
}

void CANComm_CloseStreamSession(uint32_t session, const char* bus, bool fromNetworkMgr) {
    Dispatcher().CANComm_CloseStreamSession(session, bus, fromNetworkMgr);
}

void CANComm_ReadStreamSession(uint32_t session, _canframe_t* out, uint32_t max, uint32_t* count, int* status,
                               const char* bus, bool fromNetworkMgr) {
    Dispatcher().CANComm_ReadStreamSession(session, out, max, count, status, bus, fromNetworkMgr);
}

int CANComm_GetTxSchedulerStatus(void* status, const char* bus, bool fromNetworkMgr) {
    return Dispatcher().CANComm_GetTxSchedulerStatus(status, bus, fromNetworkMgr);
}

void CANbus_GetStatus(float& busUtilization, uint32_t& busOffCount, uint32_t& txFullCount, uint32_t& receiveErrorCount,
                      uint32_t& transmitErrorCount, int& status, const char* bus, bool fromNetworkMgr) {
    Dispatcher().CANbus_GetStatus(busUtilization, busOffCount, txFullCount, receiveErrorCount, transmitErrorCount,
                                  status, bus, fromNetworkMgr);
}

// The simulated dispatcher has no override for this, so the call ends in the base class and
// returns kNotImplemented.
int RegisterCANbus(const char* name) { return Dispatcher().RegisterCANbus(name); }

std::vector<std::string> GetCANbusList() { return Dispatcher().GetCANbusList(); }

std::string GetBusquillDevName(const char* bus) { return Dispatcher().GetBusquillDevName(bus); }

// This too ends in the base class: the result is kFeatureNotSupported and out keeps the value the
// caller gave it.
int BusquillDiagTransaction(uint8_t* buffer, uint32_t a, uint32_t b, uint32_t& out, uint32_t c, const char* bus,
                            bool fromNetworkMgr) {
    return Dispatcher().BusquillDiagTransaction(buffer, a, b, out, c, bus, fromNetworkMgr);
}

}  // namespace zorv::aldrith::platform::can
