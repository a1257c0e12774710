/*
 * Recognises a transport reply by comparing the ID's manufacturer and API part with a small table,
 * whose matching row also supplies the two bits about its way back.
 */
#include "diagnostics/transport/tp_reply_id.h"

#include "protocol/arbitration_id.h"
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

}  // namespace

bool ClassifyTpId(uint32_t arbId, TpIdInfo& info) {
    // Filled before the checks, so a caller that ignores the result never reads bits left from an
    // earlier ID.
    info = TpIdInfo{arbId, false, false};
    if (protocol::arbid::Manufacturer(arbId) != protocol::arbid::kManufacturer) return false;
    const uint32_t part = protocol::arbid::ApiPart(arbId);
    for (const ReplyChannel& channel : kReplyChannels) {
        if (channel.apiPart != part) continue;
        info.alternateChannel = channel.alternateChannel;
        info.routed = channel.routed;
        return true;
    }
    return false;
}

}  // namespace zorv::aldrith::diagnostics
