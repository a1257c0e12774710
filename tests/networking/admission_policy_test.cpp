// Who gives way when a connection arrives: every rule, and every pair of rules that meet, as a table.
#include "networking/admission_policy.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace zorv::aldrith::networking {
namespace {

using Phase = ConnectionActivity::Phase;
using Rule = AdmissionRule;

constexpr PeerAddress kA = 0x7F000002;
constexpr PeerAddress kB = 0x7F000003;
constexpr PeerAddress kC = 0x7F000004;

Standing Receiving(PeerAddress peer, int64_t dueMs) { return {peer, Phase::kReceiving, dueMs, false}; }
Standing Sending(PeerAddress peer, int64_t dueMs) { return {peer, Phase::kSending, dueMs, false}; }
Standing Handling(PeerAddress peer) { return {peer, Phase::kHandling, ConnectionActivity::kNeverDue, false}; }
Standing Ending(PeerAddress peer) { return {peer, Phase::kEnding, 0, false}; }
Standing ClosedByPeer(PeerAddress peer, int64_t dueMs, Phase phase = Phase::kReceiving) {
    return {peer, phase, dueMs, true};
}

struct AdmissionCase {
    std::string name;
    std::vector<Standing> held;
    PeerAddress newcomer;
    Rule rule;
    std::optional<std::size_t> givesWay;  // nullopt: admitted to a free slot, or turned away
    bool admitted;
};

void PrintTo(const AdmissionCase& c, std::ostream* out) { *out << c.name; }

// Three slots, two of them for one address at most; decided at 0 ms, when a connection due at
// kFarEnoughAheadMs or later is far enough ahead.
constexpr AdmissionCaps kCaps{3, 2, 8};
constexpr int64_t kNowMs = 0;
constexpr int64_t kFarAhead = kFarEnoughAheadMs;

class AdmissionPolicyTest : public testing::TestWithParam<AdmissionCase> {};

TEST_P(AdmissionPolicyTest, DecidesWhoGivesWay) {
    const AdmissionCase& c = GetParam();
    const Admission admission = Admit(c.held, c.newcomer, kCaps, kNowMs);
    EXPECT_EQ(admission.rule, c.rule);
    EXPECT_EQ(admission.admitted, c.admitted);
    EXPECT_EQ(admission.givesWay, c.givesWay);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, AdmissionPolicyTest,
    testing::Values(
        // A free slot is taken.
        AdmissionCase{"AFreeSlotIsTaken", {Receiving(kA, 100)}, kB, Rule::kFreeSlot, std::nullopt, true},
        // Every slot taken: the connection furthest behind gives way, whatever its phase or address,
        // and whether its due time has passed or not.
        AdmissionCase{"FullTheFurthestBehindGivesWay",
                      {Receiving(kA, 500), Sending(kB, 300), Receiving(kC, 700)}, kC, Rule::kFurthestBehind, 1, true},
        AdmissionCase{"FullTheNewcomersOwnMayGiveWayBelowItsCap",
                      {Receiving(kA, 200), Receiving(kB, 300), Receiving(kC, 400)}, kA, Rule::kFurthestBehind, 0, true},
        AdmissionCase{"EquallyFarBehindTheOneHeldFirstGivesWay",
                      {Receiving(kA, 500), Receiving(kB, 300), Receiving(kC, 300)}, kC, Rule::kFurthestBehind, 1, true},
        // Far enough ahead, all count alike: the one held first gives way, not the one least ahead.
        // A newcomer within its header's second of grace and a body two seconds from falling behind
        // are alike, so the newcomer does not give way for its shorter grace.
        AdmissionCase{"ANewcomerInItsGraceCountsAlikeWithAConnectionDueLater",
                      {Receiving(kA, 2000), Receiving(kB, 1000), Sending(kC, 3000)}, kC, Rule::kFurthestBehind, 0,
                      true},
        AdmissionCase{"FarEnoughAheadTheOneHeldFirstGivesWay",
                      {Receiving(kA, kFarAhead + 5000), Sending(kB, kFarAhead), Receiving(kC, kFarAhead + 1)}, kC,
                      Rule::kFurthestBehind, 0, true},
        AdmissionCase{"OneNotFarEnoughAheadGivesWayBeforeThoseThatAre",
                      {Receiving(kA, kFarAhead + 5000), Sending(kB, kFarAhead), Receiving(kC, kFarAhead - 1)}, kC,
                      Rule::kFurthestBehind, 2, true},
        // A handler at work is never behind: it counts as far enough ahead, and gives way when it is
        // the one held first.
        AdmissionCase{"AHandlerAtWorkIsNeverBehind",
                      {Handling(kA), Receiving(kB, kFarAhead - 1), Handling(kC)}, kC, Rule::kFurthestBehind, 1, true},
        AdmissionCase{"AHandlerAtWorkHeldFirstGivesWayBeforeOneFarEnoughAhead",
                      {Handling(kA), Receiving(kB, kFarAhead + 900), Handling(kC)}, kC, Rule::kFurthestBehind, 0,
                      true},
        AdmissionCase{"EveryConnectionAtWorkTheOneHeldFirstGivesWay",
                      {Handling(kA), Handling(kB), Handling(kC)}, kC, Rule::kFurthestBehind, 0, true},
        // Connections on their way out, or done with a peer that has closed, take no slot.
        AdmissionCase{"AnEndingConnectionLeavesItsSlotFree",
                      {Receiving(kA, 100), Ending(kB), Receiving(kC, 200)}, kB, Rule::kFreeSlot, std::nullopt, true},
        AdmissionCase{"AConnectionClosedByItsPeerLeavesItsSlotFree",
                      {ClosedByPeer(kA, 100), Handling(kB), Handling(kC)}, kC, Rule::kFreeSlot, std::nullopt, true},
        // A peer that closes its side after its request keeps its slot while its handler is at work.
        AdmissionCase{"AHandlerAtWorkForAPeerThatHasClosedKeepsItsSlot",
                      {ClosedByPeer(kA, ConnectionActivity::kNeverDue, Phase::kHandling),
                       ClosedByPeer(kB, 100, Phase::kSending), Receiving(kC, 300), Receiving(kC, 400)},
                      kA, Rule::kFurthestBehind, 2, true},
        AdmissionCase{"AConnectionClosedByItsPeerDoesNotGiveWayAgain",
                      {ClosedByPeer(kA, 100), Receiving(kB, 450), Receiving(kB, 400), Receiving(kC, 300)}, kC,
                      Rule::kFurthestBehind, 3, true},
        // An address at its cap takes only its own connection's slot, even when a slot is free or
        // another's connection is further behind.
        AdmissionCase{"AtItsCapItsOwnFurthestBehindGivesWay",
                      {Receiving(kA, 500), Receiving(kA, 400), Receiving(kB, 100)}, kA, Rule::kOwnCap, 1, true},
        AdmissionCase{"AtItsCapAFreeSlotIsNotTaken", {Receiving(kA, 500), Receiving(kA, 400)}, kA, Rule::kOwnCap, 1,
                      true},
        AdmissionCase{"AtItsCapWithItsOwnAllAtWorkItsOwnHeldFirstGivesWay",
                      {Receiving(kB, 100), Handling(kA), Handling(kA)}, kA, Rule::kOwnCap, 1, true},
        AdmissionCase{"ItsOwnConnectionsEndingDoNotCountTowardsItsCap",
                      {Ending(kA), Receiving(kA, 400), ClosedByPeer(kA, 100)}, kA, Rule::kFreeSlot, std::nullopt,
                      true},
        AdmissionCase{"AnotherAddressAtItsCapDoesNotKeepItsConnectionsFromGivingWay",
                      {Receiving(kA, 500), Receiving(kA, 400), Receiving(kB, 600)}, kC, Rule::kFurthestBehind, 1,
                      true}),
    [](const testing::TestParamInfo<AdmissionCase>& info) { return info.param.name; });

}  // namespace
}  // namespace zorv::aldrith::networking
