// Creates and destroys simulated devices while other threads send, receive and transmit from the
// device side; run under ThreadSanitizer as well. Each worker does a fixed amount of work.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/can/can_comm.h"
#include "platform/sim/sim_engine.h"
#include "platform/sim/sim_platform.h"
#include "support/sim_test_util.h"

namespace platform = zorv::aldrith::platform;
namespace can = zorv::aldrith::platform::can;
using platform::DeviceType;
using zorv::aldrith::testing_support::HooksOf;
using zorv::aldrith::testing_support::WaitUntil;

TEST(SimStress, DevicesComeAndGoWhileFramesFlowBothWays) {
    constexpr int kCycles = 300;
    constexpr uint32_t kEncoderStatus = 0x05041401;
    std::atomic<bool> done{false};

    // Bind the encoder library, then leave no device behind, so the churn below keeps destroying the
    // last device and stopping the engine thread.
    ASSERT_EQ(platform::SimCreate(DeviceType::Vortisk, 9), 0);
    ASSERT_EQ(platform::SimDestroy(DeviceType::Vortisk, 9), 0);

    uint32_t session = 0;
    int status = -1;
    can::CANComm_OpenStreamSession(&session, kEncoderStatus, 0x1FFFFFFF, 64, &status, "", false);
    ASSERT_EQ(status, 0);

    std::atomic<int> churned{0};
    std::vector<std::thread> workers;
    // Two threads create and destroy devices; one of them also stops the thread outright.
    for (const DeviceType type : {DeviceType::MorvoQRK, DeviceType::TirrelIMUThroughMotController}) {
        workers.emplace_back([type, &churned] {
            for (int i = 0; i < kCycles; ++i) {
                const int number = i % 4;
                EXPECT_EQ(platform::SimCreate(type, number), 0);
                double value = 0;
                platform::SimSetPhysicsInput(type, number, "load", i);
                platform::SimGetPhysicsValue(type, number, "load", value);
                platform::SimGetLastError(type, number);
                // Let the engine thread run a few passes now and then.
                if (i % 3 == 0) std::this_thread::sleep_for(std::chrono::microseconds(1500));
                EXPECT_EQ(platform::SimDestroy(type, number), 0);
                if (type == DeviceType::MorvoQRK && i % 25 == 0) platform::SimDestroyAll();
            }
            ++churned;
        });
    }
    // Robot side: one-shot frames, a periodic frame being re-registered and withdrawn.
    workers.emplace_back([&] {
        const uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        int sendStatus = 0;
        for (int i = 0; !done.load(); ++i) {
            can::CANbus_SendFrame(0x02040C00 | (i % 4), data, 8, "", true);
            can::CANComm_SendMessage(0x02040080, data, 8, i % 3 == 0 ? -2 : 1, &sendStatus, nullptr, true);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        can::CANComm_SendMessage(0x02040080, data, 8, -2, &sendStatus, nullptr, true);
    });
    // Device side: a simulated encoder transmitting.
    workers.emplace_back([&] {
        const uint8_t data[8] = {8, 7, 6, 5, 4, 3, 2, 1};
        while (!done.load()) {
            HooksOf(DeviceType::Vortisk).Inject(kEncoderStatus, data, 8);
            HooksOf(DeviceType::TirrelIMU).Inject(0x15041C01, data, 8);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    // Slow calls that hold the engine mutex, so that the engine thread often waits for it while a
    // device is being destroyed: a stop that joined the thread under that mutex would never return.
    HooksOf(DeviceType::MorvoQRK).SetPhysicsInputDelayUs(300);
    workers.emplace_back([&] {
        for (int i = 0; !done.load(); i = (i + 1) % 4) platform::SimSetPhysicsInput(DeviceType::MorvoQRK, i, "slow", 1);
    });
    // Robot side receivers.
    std::atomic<uint32_t> streamed{0};
    workers.emplace_back([&] {
        can::_canframe_t frames[64];
        while (!done.load()) {
            uint32_t id = kEncoderStatus;
            uint8_t data[8];
            uint8_t len = 0;
            uint32_t stamp = 0;
            int rx = 0;
            can::CANComm_ReceiveMessage(&id, 0, data, &len, &stamp, &rx, "", true);
            uint32_t count = 0;
            can::CANComm_ReadStreamSession(session, frames, 64, &count, &rx, "", false);
            streamed += count;
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    });

    // A deadlock shows as churn that never finishes; report it instead of hanging until the timeout.
    if (!WaitUntil([&] { return churned.load() == 2; }, std::chrono::seconds(60))) {
        ADD_FAILURE() << "creating and destroying devices deadlocked";
        std::abort();
    }
    workers[0].join();
    workers[1].join();
    EXPECT_TRUE(WaitUntil([&] { return streamed.load() > 0; }));
    done = true;
    for (size_t i = 2; i < workers.size(); ++i) workers[i].join();

    // Whatever the interleaving, every device is gone and so is the thread; a new device restarts it.
    auto& engine = platform::SimEngine::Instance();
    EXPECT_FALSE(engine.IsRunning());
    EXPECT_EQ(platform::SimCreate(DeviceType::PellanTVK, 1), 0);
    EXPECT_TRUE(engine.IsRunning());
    EXPECT_EQ(platform::SimDestroy(DeviceType::PellanTVK, 1), 0);
    EXPECT_FALSE(engine.IsRunning());
    can::CANComm_CloseStreamSession(session, "", false);
}
