// The simulated IMU on its own, driven by Update only: which frames it sends and how often, the
// firmware-frame switch of its control frame, its scrambling, and the parameters that act on it.

#include "sim/core/tirrel_imu_device.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <vector>

#include "protocol/bit_field.h"
#include "protocol/status_frame_scrambling.h"
#include "protocol/tirrel_imu_frames.h"
#include "sim/core/config_param_frame.h"

namespace tirrel_imu_device_test {

namespace {

namespace sim = zorv::aldrith::sim;
namespace protocol = zorv::aldrith::protocol;
namespace wire = protocol::tirrel_imu;
using Frame = std::array<uint8_t, 8>;

constexpr uint32_t kNumber = 4;
// The base, an API part and the device number are joined with OR to make a full arbitration ID.
constexpr uint32_t kBase = 0x15040000;

struct Sent {
    uint32_t arbId;
    Frame data;
    uint8_t len;
};

class RecordingSink final : public sim::FrameSink {
public:
    void Send(uint32_t arbId, const uint8_t* data, uint8_t len) override {
        // Shorter frames are padded with zeros. The array holds eight bytes, so len must not
        // exceed 8.
        Frame f{};
        std::copy_n(data, len, f.begin());
        sent.push_back({arbId, f, len});
    }
    size_t Count(uint32_t apiPart) const {
        size_t n = 0;
        for (const Sent& s : sent) n += s.arbId == (kBase | apiPart | kNumber) ? 1 : 0;
        return n;
    }
    // Searches from the newest frame back and returns a copy, so a test can descramble it without
    // changing the record. If none matches, the test is marked failed but runs on with a frame of
    // zeros.
    Frame Last(uint32_t apiPart) const {
        for (auto it = sent.rbegin(); it != sent.rend(); ++it) {
            if (it->arbId == (kBase | apiPart | kNumber)) return it->data;
        }
        ADD_FAILURE() << "no frame " << std::hex << apiPart;
        return {};
    }
    std::vector<Sent> sent;
};

class ImuDevice : public ::testing::Test {
protected:
    ImuDevice() : imu_(kNumber, kBase, sink_) { imu_.Init(); }

    // Sends the parameter as a robot frame instead of calling a setter, so the device's own
    // decoding is part of what is tested.
    void Set(int param, int32_t value, uint8_t subValue) {
        uint8_t frame[8];
        sim::EncodeConfigParam(sim::ConfigParam{static_cast<uint32_t>(param), 0, value, subValue}, frame);
        imu_.OnFrameFromRobot(kBase | wire::api::kParamSet | kNumber, frame, 8);
    }
    double Value(const char* name) {
        double v = 0;
        EXPECT_EQ(imu_.GetPhysicsValue(name, v), 0) << name;
        return v;
    }

    // Must stay declared before imu_: members are built in declaration order, and the device is
    // given the sink in its constructor.
    RecordingSink sink_;
    sim::TirrelImuDevice imu_;
};

TEST_F(ImuDevice, SendsEveryStatusFrameAtItsExpectedPeriod) {
    // Drops whatever was recorded during setup, so the counts cover exactly the 1000 ms that
    // follow.
    sink_.sent.clear();
    for (int ms = 0; ms < 1000; ++ms) imu_.Update(1);
    // The division rounds down to whole periods: a period of 30 ms would give 33 frames, the last
    // at 990 ms.
    for (const protocol::FrameRow& row : wire::kStatusFrames) {
        EXPECT_EQ(sink_.Count(row.apiPart), 1000 / row.periodMs) << row.name;
    }
    EXPECT_EQ(sink_.Count(wire::api::kFirmwareVersion), 1000 / wire::kFirmwareVersionPeriodMs);
}

TEST_F(ImuDevice, ControlFrameSwitchesTheFirmwareFrameAndAnEmptyOneChangesNothing) {
    const uint32_t control = kBase | wire::api::kControl | kNumber;
    // The top bit of the first byte switches the firmware frame off; with the bit clear it is
    // sent.
    const uint8_t off[2] = {0x80, 0};
    const uint8_t on[2] = {0x00, 0};
    struct Step {
        const uint8_t* data;
        uint8_t len;
        bool firmwareFrames;
    };
    // An empty frame follows both the off and the on step, so it has to keep either state and not
    // fall back to a default.
    for (const Step& step : {Step{off, 2, false}, Step{nullptr, 0, false}, Step{on, 2, true}, Step{nullptr, 0, true}}) {
        imu_.OnFrameFromRobot(control, step.data, step.len);
        // Cleared after the control frame and before time passes, so only frames sent under the
        // new setting are counted.
        sink_.sent.clear();
        imu_.Update(500);
        EXPECT_EQ(sink_.Count(wire::api::kFirmwareVersion) != 0, step.firmwareFrames) << int(step.len);
    }
}

TEST_F(ImuDevice, ScramblesTheScrambledFramesOnlyAndByTheSelector) {
    ASSERT_EQ(imu_.SetPhysicsInput("Yaw", 90.0), 0);
    ASSERT_EQ(imu_.SetPhysicsInput("Temperature", 25.5), 0);
    for (int selector = 0; selector < 4; ++selector) {
        SCOPED_TRACE(selector);
        ASSERT_EQ(imu_.SetPhysicsInput("ScrambleSelector", selector), 0);
        sink_.sent.clear();
        imu_.Update(100);
        Frame ypr = sink_.Last(wire::api::kYawPitchRoll);
        // The selector sits in the low two bits of byte 7 and is readable before descrambling,
        // which is why four values are tried.
        EXPECT_EQ(ypr[7] & 3, selector);
        protocol::DescrambleStatusFrame(ypr.data(), wire::kSelectorBits, protocol::ScrambleKeyKind::kImu, kNumber);
        // A full turn is 131072 units, so 90 degrees is 32768.
        EXPECT_EQ(wire::ReadJoined(ypr.data(), wire::yaw_pitch_roll::kWideYaw28), 90 * 131072 / 360);
        // Never scrambled: its byte 7 is the up time.
        const Frame status = sink_.Last(wire::api::kGeneralStatus);
        // Temperature is in 1/256 degree: 25.5 * 256 = 6528 = 0x1980. It is read without
        // descrambling.
        EXPECT_EQ(protocol::ReadField(status.data(), wire::general_status::kTemperature), 0x1980);
    }
}

TEST_F(ImuDevice, YawParametersAndTheFusedHeadingAndAccumulatedAngle) {
    ASSERT_EQ(imu_.SetPhysicsInput("CompassHeading", 123.0), 0);
    // The yaw parameter counts 1/64 degree: 640 sets 10.0, and adding -32 takes off half a degree,
    // leaving 9.5.
    Set(wire::param::kYaw, 10 * 64, wire::param::kSet);
    EXPECT_EQ(Value("Yaw"), 10.0);
    Set(wire::param::kYaw, -32, wire::param::kAdd);
    EXPECT_EQ(Value("Yaw"), 9.5);
    Set(wire::param::kYaw, 0, wire::param::kToCompass);
    EXPECT_EQ(Value("Yaw"), 123.0);
    // Setting yaw by parameter leaves the fused heading; a yaw input or a rate turns it.
    EXPECT_EQ(Value("FusedHeading"), 0.0);
    // The input moves yaw from 123 to 133, which turns the heading by 10. Then 2 degrees/s for 500
    // ms adds 1, giving 11 for both the heading and the accumulated angle.
    ASSERT_EQ(imu_.SetPhysicsInput("Yaw", 133.0), 0);
    ASSERT_EQ(imu_.SetPhysicsInput("YawRate", 2.0), 0);
    imu_.Update(500);
    EXPECT_DOUBLE_EQ(Value("FusedHeading"), 11.0);
    EXPECT_DOUBLE_EQ(Value("AccumZ"), 11.0);
    // Unlike yaw, this parameter is in whole degrees, so 40 and then -5 give 35.
    Set(wire::param::kFusedHeading, 40, wire::param::kSet);
    Set(wire::param::kFusedHeading, -5, wire::param::kAdd);
    EXPECT_EQ(Value("FusedHeading"), 35.0);
    Set(wire::param::kFusedHeading, 0, wire::param::kToCompass);
    EXPECT_EQ(Value("FusedHeading"), 123.0);
    Set(wire::param::kAccumZAngle, -7, 0);
    EXPECT_EQ(Value("AccumZ"), -7.0);
}

TEST_F(ImuDevice, CalibrationLastsTwoSecondsInItsMode) {
    Set(wire::param::kEnterCalibration, 2, 0);
    // One millisecond short of the two seconds, so the last status frame must still show the
    // calibration mode.
    imu_.Update(1999);
    Frame status = sink_.Last(wire::api::kGeneralStatus);
    EXPECT_EQ(protocol::ReadField(status.data(), wire::general_status::kMode), 15);
    EXPECT_EQ(protocol::ReadField(status.data(), wire::general_status::kCalibrationMode), 2);
    imu_.Update(1);
    // The mode ends with the millisecond before; this further time lets a new general status frame
    // go out, since Last only sees frames already sent.
    imu_.Update(100);
    status = sink_.Last(wire::api::kGeneralStatus);
    EXPECT_EQ(protocol::ReadField(status.data(), wire::general_status::kMode), 14);
}

TEST_F(ImuDevice, FaultsLatchUntilCleared) {
    ASSERT_EQ(imu_.SetPhysicsInput("Faults", 0x201), 0);
    // Replaces the active faults with 0x004, while the sticky value keeps both inputs: 0x201 |
    // 0x004 = 0x205.
    ASSERT_EQ(imu_.SetPhysicsInput("Faults", 0x004), 0);
    EXPECT_EQ(Value("StickyFaults"), 0x205);
    imu_.Update(100);
    Frame sticky = sink_.Last(wire::api::kStickyFaults);
    protocol::DescrambleStatusFrame(sticky.data(), wire::kSelectorBits, protocol::ScrambleKeyKind::kImu, kNumber);
    // This flag came from the first input and is no longer active, so finding it set shows that
    // the frame carries latched faults.
    EXPECT_TRUE(protocol::ReadFlag(sticky.data(), wire::kFaultRows[9]));
    Set(wire::param::kClearStickyFaults, 0, 0);
    EXPECT_EQ(Value("StickyFaults"), 0x004) << "what is still active latches again";
    EXPECT_NE(imu_.SetPhysicsInput("StickyFaults", 1), 0) << "a value, not an input";
}

}  // namespace

}  // namespace tirrel_imu_device_test
