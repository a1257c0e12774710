// The periodic control frames the manager keeps per bus: what is stored, what is sent, at which
// period, and the check bit of the motor controllers' main control frame.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/can/network_state_manager.h"
#include "platform/nsm/fake_bus.h"
#include "support/network_state_manager_test_peer.h"

using zorv::aldrith::platform::can::NetworkStateManager;
using zorv::aldrith::platform::can::NetworkStateManagerTestPeer;
using zorv::aldrith::testing_support::FakeBus;
using Bytes = std::vector<uint8_t>;

namespace {

constexpr uint32_t kControllerFrame = 0x02040083;  // carries the check bit
constexpr uint32_t kPlainFrame = 0x020400C3;       // does not

Bytes Stored(NetworkStateManager& nsm, uint32_t arbId, const std::string& bus = "") {
    uint64_t raw = 0;
    if (nsm.GetControlFrame(bus, arbId, raw) != 0) return {};
    Bytes out(8);
    std::memcpy(out.data(), &raw, 8);
    return out;
}

class ControlFrames : public ::testing::Test {
protected:
    FakeBus bus;
    NetworkStateManagerTestPeer::Owned nsm = NetworkStateManagerTestPeer::Make(bus);
};

}  // namespace

TEST(CheckBit, FollowsTheTableNotTheParity) {
    struct Case {
        uint32_t arbId;
        Bytes in;
        uint8_t byte6;
    };
    const Case cases[] = {
        // x = 0x4D, n = 0x4 ^ 0xD = 9, T[9] = 1.
        {0x02040083, {0, 0, 0, 0, 0, 0, 0, 0}, 0x10},
        // Any device number of either motor-controller family.
        {0x01040080, {0, 0, 0, 0, 0, 0, 0, 0}, 0x10},
        {0x010400BF, {0, 0, 0, 0, 0, 0, 0, 0}, 0x10},
        // x = 0x01, n = 1: T[1] = 0 although the parity of 1 is 1.
        {0x02040083, {0x4C, 0, 0, 0, 0, 0, 0, 0}, 0x00},
        // x = 0x03, n = 3: T[3] = 1 although the parity of 3 is 0.
        {0x02040083, {0x4E, 0, 0, 0, 0, 0, 0, 0}, 0x10},
        // Byte 6's other bits count and stay: x = 0xA2, n = 8, T[8] = 0.
        {0x02040083, {0, 0, 0, 0, 0, 0, 0xEF, 0}, 0xEF},
        // The old check bit counts for nothing and is replaced.
        {0x02040083, {0, 0, 0, 0, 0, 0, 0xFF, 0}, 0xEF},
        // Every byte counts: x = 0x5D, n = 8.
        {0x01040085, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0}, 0xCE},
        // Other IDs are left alone.
        {0x020400C3, {0, 0, 0, 0, 0, 0, 0, 0}, 0x00},
        {0x03040080, {0, 0, 0, 0, 0, 0, 0x10, 0}, 0x10},
        {0x02040040, {0, 0, 0, 0, 0, 0, 0x00, 0}, 0x00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.arbId << " byte6 in " << int(c.in[6]));
        Bytes data = c.in;
        NetworkStateManager::ApplyCheckBit(c.arbId, data.data());
        EXPECT_EQ(data[6], c.byte6);
        for (int i : {0, 1, 2, 3, 4, 5, 7}) EXPECT_EQ(data[i], c.in[i]);
    }
}

TEST_F(ControlFrames, SetStoresAndSendsAtTheGivenPeriod) {
    const uint8_t data[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    EXPECT_EQ(nsm->SetControlFrame("", 0x04041401, 20, 12, data), 0);
    EXPECT_EQ(Stored(*nsm, 0x04041401), (Bytes{1, 2, 3, 4, 5, 6, 7, 8})) << "len is cut to 8";
    auto sent = bus.Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].arbId, 0x04041401u);
    EXPECT_EQ(sent[0].data, (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(sent[0].periodMs, 20);
    EXPECT_EQ(sent[0].bus, "");
    EXPECT_TRUE(sent[0].fromNetworkMgr);

    // A short frame keeps its length; the rest of the stored bytes are zero.
    EXPECT_EQ(nsm->SetControlFrame("can1", 0x04041401, 50, 3, data), 0);
    EXPECT_EQ(Stored(*nsm, 0x04041401, "can1"), (Bytes{1, 2, 3, 0, 0, 0, 0, 0}));
    EXPECT_EQ(bus.Sent().back().data, (Bytes{1, 2, 3}));
    EXPECT_EQ(bus.Sent().back().bus, "can1");
    EXPECT_EQ(Stored(*nsm, 0x04041401), (Bytes{1, 2, 3, 4, 5, 6, 7, 8})) << "buses are kept apart";
}

TEST_F(ControlFrames, NullDataStoresZerosWithTheCheckBit) {
    EXPECT_EQ(nsm->StartControlFrame("", kControllerFrame, 10), 0);
    EXPECT_EQ(Stored(*nsm, kControllerFrame), (Bytes{0, 0, 0, 0, 0, 0, 0x10, 0}));
    EXPECT_EQ(bus.Sent().back().data, (Bytes{0, 0, 0, 0, 0, 0, 0x10, 0}));
    EXPECT_EQ(nsm->SetControlFrame("", kPlainFrame, 10, 8, nullptr), 0);
    EXPECT_EQ(Stored(*nsm, kPlainFrame), Bytes(8, 0));
}

TEST_F(ControlFrames, SpecialPeriods) {
    const uint8_t a[8] = {0xA};
    const uint8_t b[8] = {0xB};
    struct Case {
        const char* what;
        bool storedBefore;
        int32_t period;
        int sentPeriod;
        bool storedAfter;
        Bytes storedData;
    };
    const Case cases[] = {
        {"-1 without a stored frame sends once and stores nothing", false, -1, 0, false, {}},
        {"-1 keeps the stored period and takes the new data", true, -1, 40, true, {0xB, 0, 0, 0, 0, 0, 0, 0}},
        {"0 withdraws and sends once", true, 0, 0, false, {}},
        {"-2 withdraws and sends once", true, -2, 0, false, {}},
        {"-2 without a stored frame still sends once", false, -2, 0, false, {}},
        {"a new period replaces the old", true, 15, 15, true, {0xB, 0, 0, 0, 0, 0, 0, 0}},
    };
    uint32_t id = 0x04041500;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++id;
        if (c.storedBefore) {
            ASSERT_EQ(nsm->SetControlFrame("", id, 40, 8, a), 0);
        }
        bus.ClearSent();
        EXPECT_EQ(nsm->SetControlFrame("", id, c.period, 8, b), 0);
        const auto sent = bus.Sent();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].periodMs, c.sentPeriod);
        EXPECT_EQ(sent[0].data[0], 0xB);
        uint64_t raw = 0;
        EXPECT_EQ(nsm->GetControlFrame("", id, raw), c.storedAfter ? 0 : -1);
        if (c.storedAfter) {
            EXPECT_EQ(Stored(*nsm, id), c.storedData);
        }
    }
}

TEST_F(ControlFrames, ARejectedSendIsReportedAndTheFrameStaysStored) {
    bus.FailNextSends({-4});
    const uint8_t data[8] = {7};
    EXPECT_EQ(nsm->SetControlFrame("", 0x04041401, 20, 8, data), -1);
    EXPECT_EQ(Stored(*nsm, 0x04041401)[0], 7);
}

TEST_F(ControlFrames, GetOfAnUnknownIdLeavesTheOutputAlone) {
    uint64_t raw = 0x1122334455667788ull;
    EXPECT_EQ(nsm->GetControlFrame("", 0x123, raw), -1);
    EXPECT_EQ(raw, 0x1122334455667788ull);
    EXPECT_TRUE(bus.Sent().empty());
}

TEST_F(ControlFrames, ChangeDataSendsOnlyWhatTheBusNeeds) {
    const uint8_t first[8] = {1, 2, 3};
    const uint8_t second[8] = {4, 5, 6};
    ASSERT_EQ(nsm->SetControlFrame("", 0x04041401, 20, 8, first), 0);
    ASSERT_EQ(nsm->SetControlFrame("", 0x04041402, 0, 8, first), 0);  // period 0: not stored
    ASSERT_EQ(nsm->SetControlFrame("", 0x04041403, 10, 8, first), 0);
    ASSERT_TRUE(nsm->ChangeControlFramePeriod("", 0x04041403, 0));  // stored with period 0
    bus.ClearSent();

    // Unchanged data at a non-zero period: nothing to send.
    EXPECT_EQ(nsm->ChangeControlFrameData("", 0x04041401, first, false), 0);
    EXPECT_TRUE(bus.Sent().empty());
    // Changed data: sent at the stored period and stored.
    EXPECT_EQ(nsm->ChangeControlFrameData("", 0x04041401, second, false), 0);
    ASSERT_EQ(bus.Sent().size(), 1u);
    EXPECT_EQ(bus.Sent()[0].periodMs, 20);
    EXPECT_EQ(Stored(*nsm, 0x04041401)[0], 4);
    // sendNow: one shot, the stored period stays.
    bus.ClearSent();
    EXPECT_EQ(nsm->ChangeControlFrameData("", 0x04041401, second, true), 0);
    ASSERT_EQ(bus.Sent().size(), 1u);
    EXPECT_EQ(bus.Sent()[0].periodMs, 0);
    EXPECT_TRUE(nsm->ChangeControlFramePeriod("", 0x04041401, 20));
    EXPECT_EQ(bus.Sent().back().periodMs, 20);

    // A stored period of 0 sends every time, even unchanged data.
    bus.ClearSent();
    EXPECT_EQ(nsm->ChangeControlFrameData("", 0x04041403, first, false), 0);
    EXPECT_EQ(nsm->ChangeControlFrameData("", 0x04041403, first, false), 0);
    EXPECT_EQ(bus.Sent().size(), 2u);

    // Not stored: nothing stored, nothing sent.
    bus.ClearSent();
    EXPECT_EQ(nsm->ChangeControlFrameData("", 0x04041402, second, true), 0);
    EXPECT_TRUE(bus.Sent().empty());
    uint64_t raw = 0;
    EXPECT_EQ(nsm->GetControlFrame("", 0x04041402, raw), -1);

    // The raw status of a rejected send.
    bus.FailNextSends({-4});
    EXPECT_EQ(nsm->ChangeControlFrameData("", 0x04041401, first, false), -4);
}

TEST_F(ControlFrames, ChangeDataAppliesTheCheckBit) {
    ASSERT_EQ(nsm->StartControlFrame("", kControllerFrame, 10), 0);
    bus.ClearSent();
    // Data whose check bit is already right is unchanged, and so not sent again.
    const uint8_t same[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(nsm->ChangeControlFrameData("", kControllerFrame, same, false), 0);
    EXPECT_TRUE(bus.Sent().empty());
    const uint8_t other[8] = {0x4C};
    EXPECT_EQ(nsm->ChangeControlFrameData("", kControllerFrame, other, false), 0);
    EXPECT_EQ(Stored(*nsm, kControllerFrame), (Bytes{0x4C, 0, 0, 0, 0, 0, 0x00, 0}));
}

TEST_F(ControlFrames, PeriodChangeAndClear) {
    EXPECT_FALSE(nsm->ChangeControlFramePeriod("", 0x04041401, 10)) << "not stored";
    nsm->ClearControlFrame("", 0x04041401);
    EXPECT_TRUE(bus.Sent().empty()) << "clearing an unknown ID sends nothing";

    const uint8_t data[8] = {9};
    ASSERT_EQ(nsm->SetControlFrame("", 0x04041401, 10, 8, data), 0);
    bus.FailNextSends({-4});
    EXPECT_FALSE(nsm->ChangeControlFramePeriod("", 0x04041401, 30)) << "the send was rejected";
    bus.ClearSent();
    nsm->ClearControlFrame("", 0x04041401);
    const auto sent = bus.Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].periodMs, 0) << "one last one-shot send ends the periodic transmission";
    EXPECT_EQ(sent[0].data[0], 9);
    uint64_t raw = 0;
    EXPECT_EQ(nsm->GetControlFrame("", 0x04041401, raw), -1);
}
