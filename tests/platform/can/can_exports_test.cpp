// The exported bus functions, end to end over the simulated bus: the bus manager's threads, the
// simulation engine and our simulation libraries.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/can/can_comm.h"
#include "platform/sim/sim_engine.h"
#include "platform/sim/sim_platform.h"
#include "support/sim_test_util.h"

namespace platform = zorv::aldrith::platform;
namespace can = zorv::aldrith::platform::can;
using platform::DeviceType;
using zorv::aldrith::sim::RecordedEvent;
using zorv::aldrith::testing_support::EventsOfKind;
using zorv::aldrith::testing_support::HooksOf;
using zorv::aldrith::testing_support::kAllKinds;
using zorv::aldrith::testing_support::WaitUntil;

namespace {

std::vector<RecordedEvent> RobotFramesWithId(DeviceType type, uint32_t id) {
    std::vector<RecordedEvent> out;
    for (auto& e : EventsOfKind(HooksOf(type), RecordedEvent::Kind::FrameFromRobot)) {
        if (e.arbId == id) out.push_back(e);
    }
    return out;
}

}  // namespace

TEST(CanExports, BusAdministrationAnswersOfTheSimulatedPlatform) {
    EXPECT_EQ(can::GetCANbusList(), std::vector<std::string>{""});
    EXPECT_EQ(can::RegisterCANbus("can1"), 102);
    EXPECT_EQ(can::GetBusquillDevName("can1"), "");
    int txStatus = 55;
    EXPECT_EQ(can::CANComm_GetTxSchedulerStatus(&txStatus, "", true), 0);
    EXPECT_EQ(txStatus, 55);
    uint8_t buffer[4] = {1, 2, 3, 4};
    uint32_t out = 66;
    EXPECT_EQ(can::BusquillDiagTransaction(buffer, 4, 0, out, 0, "", false), 101);
    EXPECT_EQ(out, 66u);
    EXPECT_EQ(buffer[0], 1);

    float utilization = 0.5f;
    uint32_t busOff = 1, txFull = 2, rxErrors = 3, txErrors = 4;
    int status = 5;
    can::CANbus_GetStatus(utilization, busOff, txFull, rxErrors, txErrors, status, nullptr, true);
    EXPECT_EQ(utilization, 0.5f);
    EXPECT_EQ(busOff + txFull + rxErrors + txErrors, 10u);
    EXPECT_EQ(status, 5);
}

TEST(CanExports, EveryBusNameReachesTheSameBusManager) {
    uint32_t session = 0;
    int status = -1;
    can::CANComm_OpenStreamSession(&session, 0, 0, 4, &status, "can0", false);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(session, 900u);
    can::_canframe_t frames[4];
    uint32_t count = 0;
    for (const char* bus : {"", "can0", "anything", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(bus == nullptr ? "(null)" : bus);
        status = -1;
        can::CANComm_ReadStreamSession(session, frames, 4, &count, &status, bus, false);
        EXPECT_EQ(status, 0) << "the session opened on can0 is known";
    }
    can::CANComm_CloseStreamSession(session, nullptr, false);
    can::CANComm_ReadStreamSession(session, frames, 4, &count, &status, "", false);
    EXPECT_EQ(status, -601);
}

TEST(CanExports, ARobotFrameReachesEveryBoundLibrary) {
    for (DeviceType type : kAllKinds) {
        HooksOf(type).StartRecording();
        ASSERT_EQ(platform::SimCreate(type, 1), 0);
    }
    const uint8_t data[8] = {8, 7, 6, 5, 4, 3, 2, 1};
    EXPECT_EQ(can::CANbus_SendFrame(0x0A0B0C01, data, 8, "", true), 0);
    int status = -1;
    can::CANComm_SendMessage(0x0A0B0C02, data, 8, 0, &status, "", true);
    EXPECT_EQ(status, 0);
    for (DeviceType type : kAllKinds) {
        SCOPED_TRACE(static_cast<int>(type));
        // Once each, also for the IMU library that both IMU kinds bound.
        EXPECT_EQ(RobotFramesWithId(type, 0x0A0B0C01).size(), 1u);
        EXPECT_EQ(RobotFramesWithId(type, 0x0A0B0C02).size(), 1u);
    }

    // A periodic frame goes out from the transmit thread, and stops once withdrawn.
    can::CANComm_SendMessage(0x0A0B0C03, data, 8, 1, &status, "", true);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(WaitUntil([] { return RobotFramesWithId(DeviceType::Vortisk, 0x0A0B0C03).size() >= 3; }));
    can::CANComm_SendMessage(0x0A0B0C03, data, 8, -2, &status, "", true);
    // A marker frame scheduled after the withdrawal: once it has gone out, the transmit passes that
    // began before the withdrawal are over, and each later pass would also have sent a withdrawn frame.
    constexpr uint32_t kMarker = 0x0A0B0C04;
    can::CANComm_SendMessage(kMarker, data, 8, 1, &status, "", true);
    ASSERT_TRUE(WaitUntil([] { return RobotFramesWithId(DeviceType::Vortisk, kMarker).size() >= 1; }));
    const auto sent = RobotFramesWithId(DeviceType::Vortisk, 0x0A0B0C03).size();
    ASSERT_TRUE(WaitUntil([] { return RobotFramesWithId(DeviceType::Vortisk, kMarker).size() >= 4; }));
    EXPECT_EQ(RobotFramesWithId(DeviceType::Vortisk, 0x0A0B0C03).size(), sent);
    can::CANComm_SendMessage(kMarker, data, 8, -2, &status, "", true);
}

TEST(CanExports, ADeviceFrameComesBackThroughTheCacheTheSessionsAndToSubscribers) {
    // The encoder sends status frames of its own; the test's frame takes an API part it never uses.
    ASSERT_EQ(platform::SimCreate(DeviceType::Vortisk, 3), 0);
    ASSERT_EQ(platform::SimCreate(DeviceType::MorvoQRK, 1), 0);
    auto& controller = HooksOf(DeviceType::MorvoQRK);
    controller.Subscribe(1, 0x05041383);
    controller.StartRecording();

    uint32_t matching = 0, other = 0;
    int status = -1;
    can::CANComm_OpenStreamSession(&matching, 0x05041380, 0x1FFFFFC0, 8, &status, "", false);
    can::CANComm_OpenStreamSession(&other, 0x02041400, 0x1FFFFFC0, 8, &status, "", false);

    const std::vector<uint8_t> payload = {0xDE, 0xAD, 0xBE, 0xEF};
    ASSERT_EQ(HooksOf(DeviceType::Vortisk).Inject(0x05041383, payload), 0);

    // The latest-frame cache: exact ID only, whatever the mask says.
    uint8_t data[8] = {};
    uint8_t len = 0;
    uint32_t stamp = 0;
    uint32_t wrongId = 0x05041380;
    can::CANComm_ReceiveMessage(&wrongId, 0, data, &len, &stamp, &status, "", true);
    EXPECT_EQ(status, -3);
    uint32_t id = 0x05041383;
    EXPECT_TRUE(WaitUntil([&] {
        can::CANComm_ReceiveMessage(&id, 0xFFFFFFFF, data, &len, &stamp, &status, "", true);
        return status == 0;
    }));
    EXPECT_EQ(len, 4);
    EXPECT_EQ(std::vector<uint8_t>(data, data + 4), payload);
    EXPECT_EQ(id, 0x05041383u);

    // The matching session has it (the receive thread fills the sessions just after the cache); the
    // other one has nothing.
    can::_canframe_t frames[8];
    uint32_t count = 0;
    EXPECT_TRUE(WaitUntil([&] {
        can::CANComm_ReadStreamSession(matching, frames, 8, &count, &status, "", false);
        return count > 0;
    }));
    EXPECT_EQ(status, 0);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(frames[0].arbID, 0x05041383u);
    EXPECT_EQ(frames[0].len, 4);
    can::CANComm_ReadStreamSession(other, frames, 8, &count, &status, "", false);
    EXPECT_EQ(count, 0u);

    // The subscribing simulated controller is handed the frame by the engine thread.
    EXPECT_TRUE(WaitUntil([&] { return !EventsOfKind(controller, RecordedEvent::Kind::DeliveredFrame).empty(); }));
    const auto delivered = EventsOfKind(controller, RecordedEvent::Kind::DeliveredFrame);
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].arbId, 0x05041383u);
    EXPECT_EQ(delivered[0].deviceNumber, 1u);
    EXPECT_EQ(delivered[0].data, payload);
}
