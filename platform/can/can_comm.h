#pragma once

// The platform's CAN bus as every other part of the library sees it: free functions that reach the
// one bus manager. In this build the bus is simulated inside the process.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "zorv_aldrith/export.h"

namespace zorv::aldrith::platform::can {

// Frame record of stream sessions, the receive cache and the simulation's frame queue.
// Its layout is part of the exported interface: 80 bytes, little-endian.
struct _canframe_t {
    uint32_t arbID;        // arbitration ID
    uint32_t timeStampUs;  // receive time, microseconds of simulated time
    uint8_t data[64];      // payload; only the first `len` bytes mean anything (at most 8 on this bus)
    uint32_t flags;        // always 0
    uint8_t len;           // payload length
    uint8_t padding[3];
};
static_assert(sizeof(_canframe_t) == 80, "_canframe_t is 80 bytes");
static_assert(offsetof(_canframe_t, arbID) == 0);
static_assert(offsetof(_canframe_t, timeStampUs) == 4);
static_assert(offsetof(_canframe_t, data) == 8);
static_assert(offsetof(_canframe_t, flags) == 72);
static_assert(offsetof(_canframe_t, len) == 76);

// Sends a frame once, outside any schedule; the driver's result.
ZA_API int CANbus_SendFrame(uint32_t arbId, const uint8_t* data, uint8_t len, const char* bus, bool fromNetworkMgr);
// periodMs 0: withdraw any periodic entry and send once now; -1: update data, keep the period;
// -2: withdraw; other: the new period. *status = the send result.
ZA_API void CANComm_SendMessage(uint32_t arbId, const uint8_t* data, uint8_t len, int periodMs, int* status,
                                const char* bus, bool fromNetworkMgr);
// Takes the latest frame of the exact ID *arbId (mask unused); *status 0 or -3.
ZA_API void CANComm_ReceiveMessage(uint32_t* arbId, uint32_t mask, uint8_t* data, uint8_t* len, uint32_t* timestamp,
                                   int* status, const char* bus, bool fromNetworkMgr);
ZA_API void CANComm_OpenStreamSession(uint32_t* session, uint32_t arbId, uint32_t mask, uint32_t maxMessages,
                                      int* status, const char* bus, bool fromNetworkMgr);
ZA_API void CANComm_CloseStreamSession(uint32_t session, const char* bus, bool fromNetworkMgr);
// *status 0, -6 (overflow since the last read; frames still delivered) or -601 (unknown session).
ZA_API void CANComm_ReadStreamSession(uint32_t session, _canframe_t* out, uint32_t max, uint32_t* count, int* status,
                                      const char* bus, bool fromNetworkMgr);
ZA_API int CANComm_GetTxSchedulerStatus(void* status, const char* bus, bool fromNetworkMgr);
ZA_API void CANbus_GetStatus(float& busUtilization, uint32_t& busOffCount, uint32_t& txFullCount,
                             uint32_t& receiveErrorCount, uint32_t& transmitErrorCount, int& status, const char* bus,
                             bool fromNetworkMgr);
ZA_API int RegisterCANbus(const char* name);
ZA_API std::vector<std::string> GetCANbusList();
ZA_API std::string GetBusquillDevName(const char* bus);
ZA_API int BusquillDiagTransaction(uint8_t* buffer, uint32_t a, uint32_t b, uint32_t& out, uint32_t c,
                                   const char* bus, bool fromNetworkMgr);

}  // namespace zorv::aldrith::platform::can
