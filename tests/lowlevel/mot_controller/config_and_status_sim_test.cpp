// The motor controller against its simulated device, as a robot program uses it: parameters set and
// read back through the parameter protocol, an output commanded through the control frame, and the
// status getters compared with the simulation's own physics values. Status frames carry quantised
// values and arrive periodically, so values are compared within one step of their wire resolution,
// and waits poll until the next frame shows a change (the waits only bound a failing test).

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "lowlevel/mot_controller_lowlevel.h"
#include "platform/sim/sim_platform.h"
#include "protocol/mot_controller_frames.h"
#include "support/lockstep_clock.h"
#include "support/sim_test_util.h"
#include "zorv_aldrith/global.h"

namespace {

namespace ll = zorv::aldrith::motorcontrol::lowlevel;
namespace platform = zorv::aldrith::platform;
using platform::DeviceType;

constexpr int kTimeoutMs = 1000;
constexpr int kFirmware22_0 = 0x1600;

struct Model {
    const char* name;
    DeviceType simType;
    uint32_t familyBase;
    bool zdKind;
    bool isPellan;
};
constexpr Model kMorvoQrk{"Morvo QRK", DeviceType::MorvoQRK, 0x02040000, false, false};
constexpr Model kPellanTvk{"Pellan TVK", DeviceType::PellanTVK, 0x01040000, false, true};
constexpr Model kMorvoZd{"Morvo ZD", DeviceType::MorvoZD, 0x02040000, true, false};

// Installs the manual clock before anything the fixture makes reads the time.
struct ManualClockFirst {
    ManualClockFirst() { zorv::aldrith::testing_support::InstallManualClock(); }
};

// The simulation runs in lockstep with the host's control frames (see LockstepClock): a device that
// stopped driving because a loaded machine held those frames back would coast, and its speed and
// currents would no longer be the steady ones compared here.
class MotControllerWithSimulatedDevice : private ManualClockFirst, public ::testing::Test {
protected:
    static constexpr int kDeviceNumber = 3;
    // Bounds every wait in simulated time; only a failing test reaches it.
    static constexpr int kWaitLimitMs = 10000;

    explicit MotControllerWithSimulatedDevice(const Model& model = kMorvoQrk)
        : model_(model),
          time_(zorv::aldrith::testing_support::HooksOf(model.simType),
                {model.familyBase | kDeviceNumber | zorv::aldrith::protocol::mot_controller::api::kMainControl}) {
        c_FeedEnable(600000);
        device_ = std::make_unique<ll::MotController_LowLevel>(model.familyBase | kDeviceNumber, model.zdKind,
                                                               model.isPellan, model.name, std::string());
    }

    void SetUp() override {
        int version = -1;
        ASSERT_TRUE(Await([&] { return device_->GetFirmwareVersion(&version) == 0; }));
        ASSERT_EQ(version, kFirmware22_0);
        ASSERT_TRUE(Await([&] { return Physics("RobotEnabled") == 1.0; }));
    }

    double Physics(const std::string& name) const {
        double value = NAN;
        EXPECT_EQ(platform::SimGetPhysicsValue(model_.simType, kDeviceNumber, name, value), 0) << name;
        return value;
    }
    void SetPhysics(const std::string& name, double value) const {
        ASSERT_EQ(platform::SimSetPhysicsInput(model_.simType, kDeviceNumber, name, value), 0) << name;
    }

    // Polls `done`, moving simulated time on between looks, until it holds.
    template <typename Pred>
    bool Await(Pred done) {
        return time_.AdvanceUntil(done, kWaitLimitMs);
    }

    // Drives the motor open-loop and waits until its speed has settled: two samples 50 ms of
    // simulated running apart differ by less than 0.1 %.
    void DriveToSteadySpeed(double output) {
        ASSERT_EQ(Device().Set(0, 0, output, 0), 0);
        double last = 0;
        ASSERT_TRUE(Await([&] {
            if (!time_.Advance(50)) return false;
            const double now = Physics("Velocity");
            const bool settled = std::fabs(now) > 1.0 && std::fabs(now - last) < 0.001 * std::fabs(now);
            last = now;
            return settled;
        }));
    }

    // Polls until the getter's value is within `tolerance` of the simulation's physics value.
    template <typename Getter>
    bool Matches(Getter getter, const std::string& physicsName, double tolerance) {
        return Await([&] {
            double value = 0;
            return getter(value) == 0 && std::fabs(value - Physics(physicsName)) <= tolerance;
        });
    }

    ll::MotController_LowLevel& Device() { return *device_; }

    Model model_;
    zorv::aldrith::testing_support::LockstepClock time_;
    std::unique_ptr<ll::MotController_LowLevel> device_;
};

TEST_F(MotControllerWithSimulatedDevice, ConfigurationReadsBackThroughTheParameterProtocol) {
    ll::MotController_LowLevel& d = Device();
    ASSERT_EQ(d.Config_kP(0, kTimeoutMs, 0.25), 0);
    ASSERT_EQ(d.Config_kF(1, kTimeoutMs, -1.5), 0);
    ASSERT_EQ(d.ConfigOpenLoopRamp(kTimeoutMs, 0.5), 0);
    ASSERT_EQ(d.ConfigPeakOutputForward(kTimeoutMs, 0.75), 0);
    ASSERT_EQ(d.ConfigPeakOutputReverse(kTimeoutMs, -0.6), 0);
    ASSERT_EQ(d.ConfigNeutralDeadband(kTimeoutMs, 0.04), 0);
    ASSERT_EQ(d.ConfigVoltageCompSaturation(kTimeoutMs, 11.0), 0);
    ASSERT_EQ(d.ConfigForwardSoftLimitThreshold(4000, kTimeoutMs), 0);
    ASSERT_EQ(d.ConfigReverseSoftLimitThreshold(-4000, kTimeoutMs), 0);
    ASSERT_EQ(d.ConfigForwardSoftLimitEnable(true, kTimeoutMs), 0);
    const ll::CurrentLimitConfiguration supply{true, 40.0, 60.0, 0.5};
    const ll::CurrentLimitConfiguration stator{false, 30.0, 35.0, 0.25};
    ASSERT_EQ(d.ConfigSupplyCurrentLimit(supply, kTimeoutMs), 0);
    ASSERT_EQ(d.ConfigStatorCurrentLimit(stator, kTimeoutMs), 0);

    struct ReadBack {
        int param, ordinal;
        double expected;
    };
    const ReadBack readBacks[] = {
        {310, 0, 0.25},
        {313, 1, -1.5},
        {301, 0, 1023 / 2000.0},  // the ramp is sent in steps
        {305, 0, 767 / 1023.0},
        {307, 0, -613 / 1023.0},
        {303, 0, 40 / 1023.0},
        {350, 0, 11.0},
        {340, 0, 4000},
        {341, 0, -4000},
        {342, 0, 1},
        {343, 0, 0},
    };
    for (const ReadBack& r : readBacks) {
        SCOPED_TRACE(r.param);
        double value = NAN;
        EXPECT_EQ(d.ConfigGetParameter(r.param, &value, r.ordinal, kTimeoutMs), 0);
        EXPECT_DOUBLE_EQ(value, r.expected);
    }
    for (const auto& [config, ordinal] : {std::pair{supply, 0}, std::pair{stator, 1}}) {
        SCOPED_TRACE(ordinal);
        ll::CurrentLimitConfiguration got{!config.enable, -1, -1, -1};
        EXPECT_EQ(ordinal == 0 ? d.ConfigGetSupplyCurrentLimit(&got, kTimeoutMs)
                               : d.ConfigGetStatorCurrentLimit(&got, kTimeoutMs),
                  0);
        EXPECT_EQ(got.enable, config.enable);
        EXPECT_EQ(got.currentLimit, config.currentLimit);
        EXPECT_EQ(got.triggerThresholdCurrent, config.triggerThresholdCurrent);
        EXPECT_EQ(got.triggerThresholdTime, config.triggerThresholdTime);
    }
}

TEST_F(MotControllerWithSimulatedDevice, SensorInputsBusVoltageAndTemperatureMatchTheSimulation) {
    ll::MotController_LowLevel& d = Device();
    SetPhysics("BusVoltage", 11.5);
    SetPhysics("Temperature", 40.0);
    SetPhysics("SensorPosition", 12345);
    SetPhysics("QuadraturePosition", -2222);
    SetPhysics("AnalogPosition", 300);
    SetPhysics("PulseWidthPosition", 1500);

    double volts = 0, temperature = 0;
    EXPECT_TRUE(Await([&] { return d.GetBusVoltage(&volts) == 0 && std::fabs(volts - 11.5) < 0.025; }));
    EXPECT_TRUE(Await([&] { return d.GetTemperature(&temperature) == 0 && temperature == 40.0; }));
    int selected = 0, quadrature = 0, analog = 0, pulseWidth = 0;
    EXPECT_TRUE(Await([&] { return d.GetSelectedSensorPosition(&selected, 0) == 0 && selected == 12345; }));
    EXPECT_TRUE(Await([&] { return d.GetQuadraturePosition(&quadrature) == 0 && quadrature == -2222; }));
    EXPECT_TRUE(Await([&] { return d.GetAnalogIn(&analog) == 0 && analog == 300; }));
    EXPECT_TRUE(Await([&] { return d.GetPulseWidthPosition(&pulseWidth) == 0 && pulseWidth == 1500; }));
    EXPECT_EQ(Physics("BusVoltage"), 11.5);
    EXPECT_EQ(Physics("Temperature"), 40.0);
}

TEST_F(MotControllerWithSimulatedDevice, DrivenMotorsSpeedOutputAndCurrentsMatchTheSimulation) {
    DriveToSteadySpeed(0.5);
    ll::MotController_LowLevel& d = Device();

    double output = 0;
    EXPECT_TRUE(Await([&] { return d.GetMotorOutputPercent(&output) == 0 && output == 511 / 1023.0; }));
    int mode = -1;
    EXPECT_EQ(d.GetAppliedControlMode(&mode), 0);
    EXPECT_EQ(mode, 0);

    // At a steady speed the frames and the physics values agree to within a frame's resolution and
    // the little the speed still changes while a frame is on its way.
    const auto velocity = [&](double& v) {
        int i = 0;
        const auto code = d.GetSelectedSensorVelocity(&i, 0);
        v = i;
        return code;
    };
    const auto quadVelocity = [&](double& v) {
        int i = 0;
        const auto code = d.GetQuadratureVelocity(&i);
        v = i;
        return code;
    };
    const double speed = Physics("SensorVelocity");
    ASSERT_GT(speed, 100.0);
    EXPECT_TRUE(Matches(velocity, "SensorVelocity", 1.0 + 0.01 * speed));
    EXPECT_TRUE(Matches(quadVelocity, "QuadratureVelocity", 1.0 + 0.01 * speed));
    const double supplyAmps = Physics("CurrentSupply");
    const double statorAmps = Physics("CurrentStator");
    ASSERT_GT(statorAmps, 0.0);
    EXPECT_TRUE(Matches([&](double& v) { return d.GetSupplyCurrent(&v); }, "CurrentSupply", 0.125 + 0.01 * supplyAmps));
    EXPECT_TRUE(Matches([&](double& v) { return d.GetOutputCurrent(&v); }, "CurrentSupply", 0.125 + 0.01 * supplyAmps));
    // Without a current frame the stator current is the simulation's own value.
    EXPECT_TRUE(Matches([&](double& v) { return d.GetStatorCurrent(&v); }, "CurrentStator", 0.001 * statorAmps));

    // Stopped with the brake, the position stands still and reads the same from both sides.
    d.SetNeutralMode(2);
    ASSERT_EQ(d.Set(0, 0, 0.0, 0), 0);
    ASSERT_TRUE(Await([&] { return std::fabs(Physics("Velocity")) < 1e-6; }));
    int position = 0;
    EXPECT_TRUE(Await([&] {
        return d.GetSelectedSensorPosition(&position, 0) == 0 && std::fabs(position - Physics("SensorPosition")) < 1.0;
    }));
    EXPECT_GT(position, 0);
}

TEST_F(MotControllerWithSimulatedDevice, FaultsSetInTheSimulationAppearInBothFaultRecords) {
    ll::MotController_LowLevel& d = Device();
    ll::MotControllerFaults faults;
    ll::MotControllerStickyFaults sticky;
    // A status read fails while the device's latest frame is older than its age limit, which a loaded
    // machine can make it; the check is what the frame says once one is read.
    ASSERT_TRUE(Await([&] { return d.GetFaults(&faults) == 0; }));
    ASSERT_EQ(faults.bits, ll::MotControllerFaults{}.bits) << "a fresh device has no faults";

    // Under-voltage is fault and sticky field 0; supply over-voltage fault field 12, sticky field 11.
    SetPhysics("FaultUnderVoltage", 1);
    SetPhysics("FaultSupplyOverVoltage", 1);
    EXPECT_TRUE(Await([&] { return d.GetFaults(&faults) == 0 && faults.bits[0] && faults.bits[12]; }));
    EXPECT_TRUE(Await([&] { return d.GetStickyFaults(&sticky) == 0 && sticky.bits[0] && sticky.bits[11]; }));

    SetPhysics("FaultUnderVoltage", 0);
    SetPhysics("FaultSupplyOverVoltage", 0);
    EXPECT_TRUE(Await([&] { return d.GetFaults(&faults) == 0 && !faults.bits[0] && !faults.bits[12]; }));
    ASSERT_TRUE(Await([&] { return d.GetStickyFaults(&sticky) == 0; }));
    EXPECT_TRUE(sticky.bits[0] && sticky.bits[11]) << "sticky faults stay until cleared";
    ASSERT_EQ(d.ClearStickyFaults(kTimeoutMs), 0);
    EXPECT_TRUE(Await(
        [&] { return d.GetStickyFaults(&sticky) == 0 && sticky.bits == ll::MotControllerStickyFaults{}.bits; }));

    SetPhysics("LimitSwitchForward", 1);
    int fwd = 0, rev = 0;
    EXPECT_TRUE(Await([&] { return d.GetLimitSwitchState(&fwd, &rev) == 0 && fwd == 1; }));
    EXPECT_EQ(rev, 0);
}

// A closed forward limit switch holds the motor while a position loop asks for forward motion, so
// the loop's error stays put and can be compared in both layouts of the closed-loop frame.
TEST_F(MotControllerWithSimulatedDevice, ClosedLoopErrorMatchesTheSimulationInBothLayouts) {
    ll::MotController_LowLevel& d = Device();
    SetPhysics("LimitSwitchForward", 1);
    ASSERT_EQ(d.Set(1, 0, 5000, 0), 0);
    int target = 0;
    EXPECT_EQ(d.GetClosedLoopTarget(&target, 0), 0);
    EXPECT_EQ(target, 5000);
    for (const double compact : {1.0, 0.0}) {
        SCOPED_TRACE(compact);
        SetPhysics("CompactClosedLoopLayout", compact);
        int error = 0;
        EXPECT_TRUE(Await([&] { return d.GetClosedLoopError(&error, 0) == 0 && error == 5000; }));
        EXPECT_EQ(Physics("ClosedLoopError"), 5000);
    }
}

class PellanWithSimulatedDevice : public MotControllerWithSimulatedDevice {
protected:
    PellanWithSimulatedDevice() : MotControllerWithSimulatedDevice(kPellanTvk) {}
};

TEST_F(PellanWithSimulatedDevice, StatorCurrentIsTheSecondModelsOwnSimulatedValue) {
    DriveToSteadySpeed(0.4);
    const double amps = Physics("CurrentStator");
    ASSERT_GT(amps, 0.0);
    EXPECT_TRUE(Matches([&](double& v) { return Device().GetStatorCurrent(&v); }, "CurrentStator", 0.001 * amps));
}

class ZdWithSimulatedDevice : public MotControllerWithSimulatedDevice {
protected:
    ZdWithSimulatedDevice() : MotControllerWithSimulatedDevice(kMorvoZd) {}
};

TEST_F(ZdWithSimulatedDevice, CurrentsAndIntegratedSensorComeFromItsOwnFrames) {
    SetPhysics("IntegratedSensorPosition", 777);
    double pos = 0, abs = 0, vel = 0;
    EXPECT_TRUE(Await([&] { return Device().GetIntegratedSensor(&pos, &abs, &vel) == 0 && pos == 777; }));
    EXPECT_EQ(abs, 777);

    DriveToSteadySpeed(0.5);
    const double stator = Physics("CurrentStator");
    const double supply = Physics("CurrentSupply");
    const double speed = Physics("IntegratedSensorVelocity");
    ASSERT_GT(stator, 0.0);
    // Hundredths of an ampere on the wire.
    EXPECT_TRUE(
        Matches([&](double& v) { return Device().GetStatorCurrent(&v); }, "CurrentStator", 0.01 + 0.01 * stator));
    EXPECT_TRUE(
        Matches([&](double& v) { return Device().GetSupplyCurrent(&v); }, "CurrentSupply", 0.01 + 0.01 * supply));
    EXPECT_TRUE(
        Matches([&](double& v) { return Device().GetOutputCurrent(&v); }, "CurrentStator", 0.01 + 0.01 * stator));
    EXPECT_TRUE(Matches(
        [&](double& v) {
            double p = 0, a = 0;
            return Device().GetIntegratedSensor(&p, &a, &v);
        },
        "IntegratedSensorVelocity", 1.0 + 0.01 * speed));
}

}  // namespace
