/*
 * Separates what a platform's CAN layer must provide from what it may leave out. Bus list, status,
 * frame, message and stream calls are pure virtual; the others have default bodies. The simulated
 * dispatcher overrides exactly the pure ones, so the defaults answer for the rest. Callers share
 * one dispatcher object, obtained through Instance.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/can/can_comm.h"

namespace zorv::aldrith::platform::can {

// Turns a bus name into the bus manager and calls it or its driver. The defaults of the base are
// what a platform without the feature answers.
class BaseCANbusDispatcher {
public:
    virtual ~BaseCANbusDispatcher() = default;

    // Empty by default, so a dispatcher with nothing to release need not override it.
    virtual void Dispose() {}
    // The default returns kFeatureNotSupported and leaves out unwritten.
    virtual int BusquillDiagTransaction(uint8_t* buffer, uint32_t a, uint32_t b, uint32_t& out, uint32_t c,
                                        const char* bus, bool fromNetworkMgr);
    // The default returns kNotImplemented rather than success, so a caller can tell that no bus
    // was registered.
    virtual int RegisterCANbus(const char* name);
    virtual std::string GetBusquillDevName(const char* bus);
    virtual std::vector<std::string> GetCANbusList() = 0;
    // Has no return value: the figures and the status code all come back through the references,
    // so the caller must supply a variable for each.
    virtual void CANbus_GetStatus(float& busUtilization, uint32_t& busOffCount, uint32_t& txFullCount,
                                  uint32_t& receiveErrorCount, uint32_t& transmitErrorCount, int& status,
                                  const char* bus, bool fromNetworkMgr) = 0;
    // Returns its result code directly, unlike the CANComm_ calls for messages and streams, which
    // report through a status pointer.
    virtual int CANbus_SendFrame(uint32_t arbId, const uint8_t* data, uint8_t len, const char* bus,
                                 bool fromNetworkMgr) = 0;
    virtual void CANComm_SendMessage(uint32_t arbId, const uint8_t* data, uint8_t len, int periodMs, int* status,
                                     const char* bus, bool fromNetworkMgr) = 0;
    virtual void CANComm_ReceiveMessage(uint32_t* arbId, uint32_t mask, uint8_t* data, uint8_t* len,
                                        uint32_t* timestamp, int* status, const char* bus, bool fromNetworkMgr) = 0;
    // The value stored through session is what the read and close calls take to name the stream,
    // so the caller keeps it until the close.
    virtual void CANComm_OpenStreamSession(uint32_t* session, uint32_t arbId, uint32_t mask, uint32_t maxMessages,
                                           int* status, const char* bus, bool fromNetworkMgr) = 0;
    // Reports nothing back, so a caller cannot learn from it whether the session existed.
    virtual void CANComm_CloseStreamSession(uint32_t session, const char* bus, bool fromNetworkMgr) = 0;
    virtual void CANComm_ReadStreamSession(uint32_t session, _canframe_t* out, uint32_t max, uint32_t* count,
                                           int* status, const char* bus, bool fromNetworkMgr) = 0;
    virtual int CANComm_GetTxSchedulerStatus(void* status, const char* bus, bool fromNetworkMgr) = 0;
};

// The simulated platform's dispatcher: every bus name, null included, reaches the one bus manager.
class CANbusDispatcher final : public BaseCANbusDispatcher {
public:
    // The reference stays valid until the process ends; callers must not delete the object.
    static CANbusDispatcher& Instance();

    std::vector<std::string> GetCANbusList() override;
    void CANbus_GetStatus(float& busUtilization, uint32_t& busOffCount, uint32_t& txFullCount,
                          uint32_t& receiveErrorCount, uint32_t& transmitErrorCount, int& status, const char* bus,
                          bool fromNetworkMgr) override;
    int CANbus_SendFrame(uint32_t arbId, const uint8_t* data, uint8_t len, const char* bus,
                         bool fromNetworkMgr) override;
    void CANComm_SendMessage(uint32_t arbId, const uint8_t* data, uint8_t len, int periodMs, int* status,
                             const char* bus, bool fromNetworkMgr) override;
    // A null arbId gives kInvalidParam, and a null status is accepted.
    void CANComm_ReceiveMessage(uint32_t* arbId, uint32_t mask, uint8_t* data, uint8_t* len, uint32_t* timestamp,
                                int* status, const char* bus, bool fromNetworkMgr) override;
    void CANComm_OpenStreamSession(uint32_t* session, uint32_t arbId, uint32_t mask, uint32_t maxMessages, int* status,
                                   const char* bus, bool fromNetworkMgr) override;
    void CANComm_CloseStreamSession(uint32_t session, const char* bus, bool fromNetworkMgr) override;
    // The result code goes to status and the number of frames to count, two separate pointers;
    // only status is checked for null here.
    void CANComm_ReadStreamSession(uint32_t session, _canframe_t* out, uint32_t max, uint32_t* count, int* status,
                                   const char* bus, bool fromNetworkMgr) override;
    int CANComm_GetTxSchedulerStatus(void* status, const char* bus, bool fromNetworkMgr) override;

private:
    // Private, so that callers go through Instance instead of building a dispatcher of their own.
    CANbusDispatcher() = default;
};

}  // namespace zorv::aldrith::platform::can
