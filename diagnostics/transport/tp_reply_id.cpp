#include "diagnostics/transport/tp_reply_id.h"

#include "protocol/diag_transport.h"

namespace zorv::aldrith::diagnostics {
namespace {

namespace tp = protocol::diag;

struct ReplyChannel {
    uint32_t apiPart;
    bool alternateChannel;
    bool routed;
};

constexpr ReplyChannel kReplyChannels[] = {
    {tp::kDiscoveryReplyPart, false, false},
    {tp::kTpRoutedReplyPart, false, true},
    {tp::kTpReplyPart, true, false},
    {tp::kTpSlotReplyPart, true, true},
};

constexpr uint32_t kManufacturerByteMask = 0x00FF0000;

}  // namespace

bool ClassifyTpId(uint32_t arbId, TpIdInfo& info) {
    info = TpIdInfo{arbId, false, false};
    if ((arbId & kManufacturerByteMask) != tp::kManufacturerBits) return false;
    const uint32_t part = arbId & tp::kApiPartMask;
    for (const ReplyChannel& channel : kReplyChannels) {
        if (channel.apiPart != part) continue;
        info.alternateChannel = channel.alternateChannel;
        info.routed = channel.routed;
        return true;
    }
    return false;
}

}  // namespace zorv::aldrith::diagnostics
