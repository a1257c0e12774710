// Whole road of a command: a motor-controller object drives its simulated motor through the control
// frame, gated by the robot-enable frame.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "lowlevel/mot_controller_factory.h"
#include "support/sim_bus_fixture.h"
#include "zorv_aldrith/global.h"
#include "zorv_aldrith/sim.h"

namespace {

using zorv::aldrith::motorcontrol::lowlevel::CreateMotControllerLowLevel;
using zorv::aldrith::testing_support::KeepDiagnosticsServerQuiet;
using zorv::aldrith::testing_support::WaitUntil;

struct ModelCase {
    const char* model;
    int simKind;
};

class MotControllerSimTest : public ::testing::TestWithParam<ModelCase> {
protected:
    // v starts as NAN so that a failed read cannot satisfy a wait: each comparison with NAN is
    // false. EXPECT is used because ASSERT cannot return from a function with a result.
    double Value(const char* name) {
        double v = NAN;
        EXPECT_EQ(c_SimGetPhysicsValue(GetParam().simKind, kNumber, name, v), 0) << name;
        return v;
    }
    static constexpr int kNumber = 2;
};

TEST_P(MotControllerSimTest, HalfOutputTurnsTheMotorWhileEnabledAndStopsItWhenDisabled) {
    KeepDiagnosticsServerQuiet();
    auto mc = CreateMotControllerLowLevel(kNumber, GetParam().model, "");
    c_FeedEnable(60000);
    ASSERT_EQ(mc->Set(0, 0, 0.5, 0), 0);

    // The command reaches the simulated motor asynchronously, so the output is read only once the
    // motor moves.
    ASSERT_TRUE(WaitUntil([&] { return Value("Velocity") > 0.0; }));
    EXPECT_DOUBLE_EQ(Value("AppliedMode"), 0.0);
    // 0.5 travels as the integer 511, so the motor sees 511 / 1023, about 0.4995. The tolerance is
    // roughly one count.
    EXPECT_NEAR(Value("MotorOutput"), 511.0 / 1023.0, 1e-3);
    const double position = Value("Position");
    ASSERT_TRUE(WaitUntil([&] { return Value("Position") > position + 0.01; })) << "the motor turns";

    // The controller object stays alive and its last command still asks for half output, so the
    // drop to neutral comes from the enable signal alone. Velocity is awaited separately because
    // it decays after the output is gone.
    c_FeedEnable(0);
    ASSERT_TRUE(WaitUntil([&] { return Value("MotorOutput") == 0.0; })) << "neutral once disabled";
    ASSERT_TRUE(WaitUntil([&] { return std::abs(Value("Velocity")) < 1e-3; })) << "and it comes to rest";
}

INSTANTIATE_TEST_SUITE_P(Models, MotControllerSimTest,
                         ::testing::Values(ModelCase{"Morvo QRK", ZA_SIM_MORVO_QRK},
                                           ModelCase{"Pellan TVK", ZA_SIM_PELLAN_TVK},
                                           ModelCase{"Morvo ZD", ZA_SIM_MORVO_ZD}),
                         [](const ::testing::TestParamInfo<ModelCase>& info) {
                             // GoogleTest allows no spaces in parameter names, so "Morvo QRK"
                             // becomes "MorvoQRK".
                             std::string name = info.param.model;
                             std::erase(name, ' ');
                             return name;
                         });

}  // namespace
