// Set ID for a device the bus inventory has no claim on: the device is asked on its real channel,
// takes the confirmation on its new number and still answers from its old one until it has moved.
// A scripted peer plays the device, so the IDs of every frame are the ones checked.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <vector>

#include "diagnostics/backend/device_list.h"
#include "diagnostics/backend/diag_error_code.h"
#include "diagnostics/diag_bus_peer.h"

namespace zorv::aldrith::diagnostics {
namespace {

using testing_support::DiagBusPeer;
using testing_support::InjectedFrame;
using testing_support::Payload;

constexpr const char* kBus = "";
constexpr uint32_t kOldKey = 0x0204FC05;      // motor controller 5 on its real channel
constexpr uint32_t kOldReplyId = 0x0204FC45;  // its replies
constexpr uint32_t kNewNumber = 9;
constexpr uint32_t kNewKey = 0x0204FC09;

// The device: answers the query and the set-ID request where it is now, and the confirmation that
// reaches it on its new number, from its old number, once `confirms` allows it.
class UnclaimedDevice {
public:
    explicit UnclaimedDevice(DiagBusPeer& peer)
        : responder_(peer.Hooks(), [this](uint32_t arbId, const Payload& data) { return Answer(arbId, data); }) {}

    std::atomic<bool> confirms{true};

private:
    std::vector<InjectedFrame> Answer(uint32_t arbId, const Payload& data) {
        const bool query = data[0] == 0x01 && data[1] == 0xBB;
        const bool request = data[0] == 0x04 && data[1] == 0xBD && data[2] == 0x00 && data[3] == kNewNumber;
        const bool confirmation = data[0] == 0x02 && data[1] == 0xBD && data[2] == 0x02;
        if ((arbId == kOldKey && (query || request)) || (arbId == kNewKey && confirmation && confirms)) {
            if (query) return {{kOldReplyId, {0x02, 0xFB, 0x01, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}}};
            return {{kOldReplyId, {0x01, 0xFD, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}}};
        }
        return {};
    }

    testing_support::FrameResponder responder_;
};

class UnclaimedSetIdTest : public testing::Test {
protected:
    void SetUp() override {
        const uint8_t discovery[] = {0x7E};
        list_.OnReply(kBus, kOldReplyId, discovery, sizeof discovery);
        DeviceRecord* record = list_.FindRecord(kBus, kOldKey);
        ASSERT_NE(record, nullptr);
        record->entry.tpBaseId = kOldKey;
        entry_ = record->entry;
    }

    DiagBusPeer peer_;
    DeviceList list_;
    DeviceEntry entry_{};
};

TEST_F(UnclaimedSetIdTest, TheConfirmationGoesToTheNewNumberAndItsReplyMovesTheRecord) {
    UnclaimedDevice device(peer_);
    ASSERT_EQ(list_.SetDeviceId(entry_, kNewNumber), ZORV_DI_OKAY);
    EXPECT_EQ(entry_.keyId, kNewKey);
    EXPECT_EQ(list_.FindRecord(kBus, kOldKey), nullptr);
    ASSERT_NE(list_.FindRecord(kBus, kNewKey), nullptr);

    const std::vector<Payload> toNew = peer_.SentTo(kNewKey);
    ASSERT_EQ(toNew.size(), 1u) << "only the confirmation";
    EXPECT_EQ(toNew[0], (Payload{0x02, 0xBD, 0x02, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}));
    const std::vector<Payload> toOld = peer_.SentTo(kOldKey);
    EXPECT_NE(std::find(toOld.begin(), toOld.end(), Payload{0x04, 0xBD, 0x00, kNewNumber, 0xFF, 0xAA, 0xAA, 0xAA}),
              toOld.end());
}

TEST_F(UnclaimedSetIdTest, AnUnconfirmedMoveKeepsTheRecordWhereTheDeviceStillIs) {
    UnclaimedDevice device(peer_);
    device.confirms = false;
    EXPECT_EQ(list_.SetDeviceId(entry_, kNewNumber), ZORV_DI_CouldNotConfirmId);
    EXPECT_NE(list_.FindRecord(kBus, kOldKey), nullptr);
    EXPECT_EQ(list_.FindRecord(kBus, kNewKey), nullptr);
}

}  // namespace
}  // namespace zorv::aldrith::diagnostics
