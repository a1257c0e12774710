#pragma once

// An encoder created through the C API with its simulated counterpart: the test moves the magnet and
// sets faults through physics inputs, reads through the C functions, and sees every frame the host
// sent in the simulation library's recorder.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "support/sim_bus_fixture.h"
#include "support/sim_test_util.h"
#include "sim/sim_test_hooks.h"
#include "zorv_aldrith/sim.h"
#include "zorv_aldrith/vortisk.h"

namespace zorv::aldrith::testing_support {

inline constexpr uint32_t kVortiskBase = 0x05040000;
inline constexpr uint32_t kVortiskParamSetApi = 0x41880;
inline constexpr uint32_t kVortiskParamRequestApi = 0x41800;
inline constexpr int32_t kConfigTimeoutMs = 1000;

inline sim::TestHooks& VortiskHooks() { return *ZorvSimVortisk_TestHooks(); }

// A parameter frame as the host sent it.
struct SentParam {
    int param;
    int ordinal;
    int32_t value;
};

// The parameter set (or request) frames the host sent to encoder `number` since recording started.
inline std::vector<SentParam> SentVortiskParams(uint32_t apiPart, int32_t number) {
    std::vector<SentParam> sent;
    for (const Payload& d : FramesSentTo(VortiskHooks(), kVortiskBase | apiPart | static_cast<uint32_t>(number))) {
        sent.push_back(
            {d[0] << 4 | d[1] >> 4, d[1] & 15,
             static_cast<int32_t>(uint32_t{d[2]} << 24 | uint32_t{d[3]} << 16 | uint32_t{d[4]} << 8 | d[5])});
    }
    return sent;
}

class VortiskSimTest : public ::testing::Test {
protected:
    static constexpr int32_t kNumber = 4;

    void SetUp() override {
        KeepDiagnosticsServerQuiet();
        handle_ = c_Vortisk_Create1(kNumber, "");
        ASSERT_NE(handle_, nullptr);
        VortiskHooks().StartRecording();
        ASSERT_TRUE(WaitUntil([&] {
            double position = 0;
            return c_Vortisk_GetPosition(handle_, &position) == 0;
        })) << "every status frame arrives";
    }
    void TearDown() override { c_Vortisk_Destroy(handle_); }

    static int SetPhysics(const char* name, double value, int32_t number = kNumber) {
        return c_SimSetPhysicsInput(ZA_SIM_VORTISK, number, name, value);
    }
    static double Physics(const char* name, int32_t number = kNumber) {
        double value = NAN;
        EXPECT_EQ(c_SimGetPhysicsValue(ZA_SIM_VORTISK, number, name, &value), 0) << name;
        return value;
    }

    // Waits until getter(handle, &value) answers 0 with `expected`.
    template <typename T, typename Getter>
    bool WaitFor(Getter getter, T expected, void* handle = nullptr) {
        void* h = handle != nullptr ? handle : handle_;
        return WaitUntil([&] {
            T value{};
            return getter(h, &value) == 0 && value == expected;
        });
    }

    // The coefficient and the unit name arrive in two status frames of their own, so right after a
    // unit change a reading can carry the new scale with the old name: waits until both agree.
    template <typename Getter>
    bool WaitForReading(Getter getter, double expected, const std::string& unit) {
        return WaitUntil([&] {
            double value = 0;
            char name[64] = {};
            int32_t length = 0;
            return getter(handle_, &value) == 0 && value == expected &&
                   c_Vortisk_GetLastUnitString(handle_, name, sizeof name, &length) == 0 && unit == name;
        });
    }

    static std::vector<SentParam> SentParams(uint32_t apiPart = kVortiskParamSetApi) {
        return SentVortiskParams(apiPart, kNumber);
    }

    void* handle_ = nullptr;
};

}  // namespace zorv::aldrith::testing_support
