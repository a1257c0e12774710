#pragma once

#include <cstdint>

namespace zorv::aldrith::diagnostics {

// What a transport reply's arbitration ID says about its way back: on the alternate channel the
// device is reached through the bus's inventory; routed replies come through another channel class
// than the one asked on.
struct TpIdInfo {
    uint32_t arbId = 0;
    bool alternateChannel = false;
    bool routed = false;
};

// True when arbId is a transport reply (manufacturer 4, one of the four reply channels of any device
// number); `info` gets the ID and its two bits, both false when it is not a reply.
bool ClassifyTpId(uint32_t arbId, TpIdInfo& info);

}  // namespace zorv::aldrith::diagnostics
