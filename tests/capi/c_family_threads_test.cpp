// Eight threads read cached status of their own motor controllers while another thread keeps
// creating and destroying motor controllers and calling through the handles it destroyed.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "support/wait_until.h"
#include "zorv_aldrith/diagnostics.h"
#include "zorv_aldrith/mot_controller.h"
#include "zorv_aldrith/sim.h"

namespace {

using zorv::aldrith::testing_support::WaitUntil;

constexpr int kReaders = 8;

TEST(CFamilyThreads, GettersRunWhileAnotherThreadCreatesAndDestroysDevices) {
    c_Aldrith_Diagnostics_Create1(0);  // never the real port
    c_Aldrith_Diagnostics_SetSecondsToStart(3600);
    std::vector<void*> handles;
    for (int n = 1; n <= kReaders; ++n) {
        ASSERT_EQ(c_SimCreate(ZA_SIM_MORVO_QRK, n), 0);
        handles.push_back(c_MotController_Create2(n, "Morvo QRK", ""));
    }

    std::atomic<bool> done{false};
    std::atomic<int> readersWithAnswer{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < kReaders; ++i) {
        readers.emplace_back([&, i] {
            bool answered = false;
            while (!done) {
                int32_t position = 0;
                double volts = 0;
                const int32_t code = c_MotController_GetSelectedSensorPosition(handles[i], &position, 0);
                EXPECT_TRUE(code == 0 || code == -3) << code;
                EXPECT_NE(c_MotController_GetBusVoltage(handles[i], &volts), -601);
                if (code == 0 && !answered) {
                    answered = true;
                    ++readersWithAnswer;
                }
            }
        });
    }
    std::thread churn([&] {
        for (int round = 0; round < 200; ++round) {
            void* h = c_MotController_Create2(20 + round % 8, "Morvo QRK", "");
            int32_t number = 0;
            EXPECT_EQ(c_MotController_GetDeviceNumber(h, &number), 0);
            EXPECT_EQ(c_MotController_Destroy(h), 0);
            EXPECT_EQ(c_MotController_GetDeviceNumber(h, &number), -601);
        }
    });
    churn.join();
    // The readers go on until each has an answer, or the wait gives up on a failing test.
    WaitUntil([&] { return readersWithAnswer.load() == kReaders; });
    done = true;
    for (auto& t : readers) t.join();
    EXPECT_EQ(readersWithAnswer.load(), kReaders) << "every reader got its device's status";
    for (void* h : handles) EXPECT_EQ(c_MotController_Destroy(h), 0);
}

}  // namespace
