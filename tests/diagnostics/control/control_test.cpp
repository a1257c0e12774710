// The control worker stepped directly: every tick is one Step call, so nothing here waits on time.
#include "diagnostics/control/control.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "diagnostics/backend/diag_error_code.h"
#include "support/fake_diag_can_port.h"
#include "support/sim_test_util.h"
#include "support/wait_until.h"

namespace control_test {

using zorv::aldrith::diagnostics::Control;
using zorv::aldrith::diagnostics::DeviceEntry;
using zorv::aldrith::diagnostics::QueryMap;
using zorv::aldrith::diagnostics::SetEntryText;
using zorv::aldrith::testing_support::FakeDiagCanPort;
using Frame = Control::Frame;

namespace {

constexpr uint32_t kMotorKey = 0x0204'0005;
// The key's type, manufacturer and number 5 with 0x0200 added; number 9 of type 1 likewise gives
// 0x0104'0209 further down.
constexpr uint32_t kMotorControlId = 0x0204'0205;
constexpr uint32_t kRobotEnableId = 0x0004'01BF;

// Fields other than the key and the bus stay zero from the value initialisation.
DeviceEntry Device(uint32_t keyId, const std::string& bus = "can0") {
    DeviceEntry entry{};
    entry.keyId = keyId;
    SetEntryText(entry.busName, bus);
    return entry;
}

// The false argument leaves the worker out, so ticks happen only where a test calls Step and frame
// counts are exact. port_ is declared first because control_ is built on it and has to be
// destroyed before it.
class ControlTest : public testing::Test {
protected:
    // Steps n ticks; returns how many frames went out on each.
    std::vector<size_t> StepAndCount(int n) {
        std::vector<size_t> perTick;
        for (int i = 0; i < n; ++i) {
            control_.Step();
            // TakeSent hands over the frames since its last call and empties the list, so each
            // entry counts one tick only.
            perTick.push_back(port_.TakeSent().size());
        }
        return perTick;
    }

    FakeDiagCanPort port_;
    Control control_{port_, false};
};

// demand0 is a big-endian 24-bit field: 1193046 is 0x123456. demand1 is 18 bits wide, split 8, 8
// and 2: 74565 is 0x12345, so byte 3 is 0x12345 >> 10 = 0x48, byte 4 is the next eight bits, 0xD1,
// and the low two bits 01 land in byte 5 bits 7-6 as 0x40. The saturated 131071 gives 0x7F, 0xFF
// and 0xC0 in the same way.
TEST(ControlFrame, EachKeyGoesToItsBits) {
    const struct {
        const char* name;
        QueryMap query;
        Frame frame;
    } cases[] = {
        {"demand0", {{"demand0", "1193046"}}, {0x12, 0x34, 0x56, 0, 0, 0, 0, 0}},
        {"demand1 spans bytes 3-4 and byte 5 bits 7-6", {{"demand1", "74565"}}, {0, 0, 0, 0x48, 0xD1, 0x40, 0, 0}},
        {"demand1 bit 1 is byte 5 bit 7", {{"demand1", "2"}}, {0, 0, 0, 0, 0, 0x80, 0, 0}},
        {"controlmode", {{"controlmode", "5"}}, {0, 0, 0, 0, 0, 0x05, 0, 0}},
        {"enablevoltagecompen", {{"enablevoltagecompen", "1"}}, {0, 0, 0, 0, 0, 0x10, 0, 0}},
        {"overridesensorphase", {{"overridesensorphase", "1"}}, {0, 0, 0, 0, 0, 0, 0x01, 0}},
        {"overrideinvert", {{"overrideinvert", "1"}}, {0, 0, 0, 0, 0, 0, 0x02, 0}},
        {"invertstrategy", {{"invertstrategy", "1"}}, {0, 0, 0, 0, 0, 0, 0x04, 0}},
        {"enableauxpid1", {{"enableauxpid1", "1"}}, {0, 0, 0, 0, 0, 0, 0x20, 0}},
        {"enablearbfeedfwddem1", {{"enablearbfeedfwddem1", "1"}}, {0, 0, 0, 0, 0, 0, 0x40, 0}},
        {"profileslotselect0", {{"profileslotselect0", "3"}}, {0, 0, 0, 0, 0, 0, 0, 0x03}},
        {"profileslotselect1", {{"profileslotselect1", "2"}}, {0, 0, 0, 0, 0, 0, 0, 0x08}},
        {"encurrentlimit", {{"encurrentlimit", "1"}}, {0, 0, 0, 0, 0, 0, 0, 0x10}},
        {"invertdirection", {{"invertdirection", "1"}}, {0, 0, 0, 0, 0, 0, 0, 0x40}},
        {"sensorphase0", {{"sensorphase0", "1"}}, {0, 0, 0, 0, 0, 0, 0, 0x80}},
        {"a flag takes bit 0 of its value", {{"overrideinvert", "2"}, {"encurrentlimit", "3"}}, {0, 0, 0, 0, 0, 0, 0, 0x10}},
        {"a slot takes its low two bits", {{"profileslotselect0", "5"}}, {0, 0, 0, 0, 0, 0, 0, 0x01}},
        {"-1 demands fill their fields", {{"demand0", "-1"}, {"demand1", "-1"}}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xC0, 0, 0}},
        {"unparsable values read as 0", {{"demand0", "fast"}, {"controlmode", "x"}}, {0, 0, 0, 0, 0, 0, 0, 0}},
        // A demand beyond its field saturates instead of wrapping to the other direction.
        {"demand0 2^23 saturates", {{"demand0", "8388608"}}, {0x7F, 0xFF, 0xFF, 0, 0, 0, 0, 0}},
        {"demand0 below -2^23 saturates", {{"demand0", "-9000000"}}, {0x80, 0x00, 0x00, 0, 0, 0, 0, 0}},
        {"demand1 2^17 saturates", {{"demand1", "131072"}}, {0, 0, 0, 0x7F, 0xFF, 0xC0, 0, 0}},
        {"demand1 below -2^17 saturates", {{"demand1", "-200000"}}, {0, 0, 0, 0x80, 0x00, 0x00, 0, 0}},
        // A mode the field cannot hold asks for neutral rather than another mode.
        {"mode 16 is neutral", {{"controlmode", "16"}}, {0, 0, 0, 0, 0, 0x0F, 0, 0}},
        {"mode 17 is neutral", {{"controlmode", "17"}}, {0, 0, 0, 0, 0, 0x0F, 0, 0}},
        {"mode -1 is neutral", {{"controlmode", "-1"}}, {0, 0, 0, 0, 0, 0x0F, 0, 0}},
        {"mode 15 stays", {{"controlmode", "15"}}, {0, 0, 0, 0, 0, 0x0F, 0, 0}},
    };
    // PackFrame leaves byte 6 bit 4 clear; the check bit is added separately by WithCheckBit. The
    // row of unparsable values shows it: all eight bytes are 0, whereas the same frame goes out
    // with 0x10 in byte 6.
    for (const auto& c : cases) EXPECT_EQ(Control::PackFrame(c.query), c.frame) << c.name;
}

// n runs through every index of the table: n = 0 puts 0x4D in byte 0 and n = 15 puts 0x42 there.
TEST(ControlFrame, CheckBitFollowsTheFrameFormatTableForEveryNibble) {
    constexpr int kTable[16] = {1, 0, 0, 1, 1, 0, 1, 1, 0, 1, 1, 0, 0, 1, 0, 0};
    for (int n = 0; n < 16; ++n) {
        // With only byte 0 set to 0x4D ^ n the folded nibble is n.
        Frame frame{static_cast<uint8_t>(0x4D ^ n), 0, 0, 0, 0, 0, 0, 0};
        // The bit sits at bit 4 of byte 6, so a table entry of 1 reads as 0x10.
        EXPECT_EQ(Control::WithCheckBit(frame)[6], kTable[n] << 4) << "nibble " << n;
        frame[6] = 0x10;  // a set check bit takes no part in its own value
        EXPECT_EQ(Control::WithCheckBit(frame)[6], kTable[n] << 4) << "nibble " << n << ", bit set before";
    }
    // Every byte takes part.
    Frame frame{0, 0, 0, 0, 0, 0, 0, 0x4D ^ 0x01};  // nibble 1
    // Byte 7 is 0x4C here. Were it left out, the frame would count as all zero, whose check bit is
    // set, and byte 6 would read 0x10.
    EXPECT_EQ(Control::WithCheckBit(frame)[6], 0x00);
}

// Two frames are kept: HandleRequest packs the latched one without a check bit, and the next Step
// derives the outgoing one from it. That happens even when sending is disabled, so the outgoing
// frame can be checked although nothing reaches the bus.
TEST_F(ControlTest, NoKeysLatchesAZeroFrameWithItsCheckBitAndSendsNothing) {
    EXPECT_EQ(control_.HandleRequest(Device(kMotorKey), {}), 0);
    EXPECT_EQ(control_.LatchedFrame(), Frame{});
    control_.Step();
    EXPECT_EQ(control_.OutgoingFrame(), (Frame{0, 0, 0, 0, 0, 0, 0x10, 0}));
    EXPECT_EQ(StepAndCount(12), std::vector<size_t>(12, 0)) << "controlen defaults to false";
}

TEST_F(ControlTest, NothingIsSentBeforeTheFirstRequest) {
    // 65535 is the age reported while there has been no request, well past the sending window.
    EXPECT_EQ(control_.RequestAgeMs(), 65535u);
    EXPECT_EQ(StepAndCount(20), std::vector<size_t>(20, 0));
}

// The age restarts at 0 with the request and grows by 10 ms per Step. Ticks 1 to 9 see ages of 10
// to 90 ms and send; tick 10 reaches 100 ms and the deadman holds the frame back.
TEST_F(ControlTest, OneRequestGivesNineSendsOnTheFollowingTicksThenNone) {
    const QueryMap query = {{"controlen", "true"}, {"controlmode", "0"}, {"demand0", "-1"}};
    // 0xF3C5 has 5 in its low six bits, so this key addresses the same device as kMotorKey; the
    // bits between the number and the manufacturer must not leak into the arbitration id.
    ASSERT_EQ(control_.HandleRequest(Device(0x0204'F3C5), query), 0);  // only type and number count
    EXPECT_EQ(control_.RequestAgeMs(), 0u);

    std::vector<FakeDiagCanPort::Sent> all;
    std::vector<size_t> perTick;
    for (int tick = 1; tick <= 15; ++tick) {
        control_.Step();
        const auto sent = port_.TakeSent();
        perTick.push_back(sent.size());
        all.insert(all.end(), sent.begin(), sent.end());
    }
    EXPECT_EQ(perTick, (std::vector<size_t>{1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0}));
    // demand0 = -1 fills bytes 0 to 2. The check bit is taken from WithCheckBit, which has its own
    // test, so this one is about what is sent and when.
    const std::vector<uint8_t> expected = {0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0};
    Frame withBit{};
    std::copy(expected.begin(), expected.end(), withBit.begin());
    withBit = Control::WithCheckBit(withBit);
    for (const auto& s : all) {
        EXPECT_EQ(s.arbId, kMotorControlId);
        EXPECT_EQ(s.data, std::vector<uint8_t>(withBit.begin(), withBit.end()));
        EXPECT_EQ(s.bus, "can0");
    }
    // The age keeps counting after the sends have ended: 15 ticks of 10 ms.
    EXPECT_EQ(control_.RequestAgeMs(), 150u);
}

// The two flags are independent: controlen false holds back the motor frame but not the enable
// frame, and the enable frame is bound by the same deadman of nine ticks.
TEST_F(ControlTest, RobotEnableAloneSendsOnlyTheEnableFrameInTheSameWindow) {
    ASSERT_EQ(control_.HandleRequest(Device(kMotorKey), {{"nonfrcroboten", "true"}, {"controlen", "false"}}), 0);
    std::vector<size_t> perTick;
    for (int tick = 0; tick < 12; ++tick) {
        control_.Step();
        const auto sent = port_.TakeSent();
        perTick.push_back(sent.size());
        for (const auto& s : sent) {
            EXPECT_EQ(s.arbId, kRobotEnableId);
            EXPECT_EQ(s.data, (std::vector<uint8_t>{0x01, 0x00}));
        }
    }
    EXPECT_EQ(perTick, (std::vector<size_t>{1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0}));
}

// The order within a tick is fixed, the motor frame first, so the list is checked by position.
TEST_F(ControlTest, BothFlagsSendTheControlFrameThenTheEnableFrame) {
    ASSERT_EQ(control_.HandleRequest(Device(kMotorKey), {{"nonfrcroboten", "true"}, {"controlen", "true"}}), 0);
    control_.Step();
    const auto sent = port_.TakeSent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].arbId, kMotorControlId);
    EXPECT_EQ(sent[1].arbId, kRobotEnableId);
}

// "1" and "yes" count as false here, yet the request itself is accepted with 0. The number fields
// are different: there "1" sets a flag.
TEST_F(ControlTest, OnlyWordBooleansEnable) {
    ASSERT_EQ(control_.HandleRequest(Device(kMotorKey), {{"nonfrcroboten", "1"}, {"controlen", "yes"}}), 0);
    EXPECT_EQ(StepAndCount(3), std::vector<size_t>(3, 0));
}

// The second request comes at an age of 50 ms and restarts it, so nine more sends follow the first
// five: 14 ticks with a frame and the 15th without.
TEST_F(ControlTest, RepeatedRequestsKeepTheFrameGoingWithoutAPause) {
    const QueryMap query = {{"controlen", "true"}, {"demand0", "300"}};
    ASSERT_EQ(control_.HandleRequest(Device(kMotorKey), query), 0);
    std::vector<size_t> perTick = StepAndCount(5);
    const Frame outgoing = control_.OutgoingFrame();
    ASSERT_EQ(control_.HandleRequest(Device(kMotorKey), query), 0);
    EXPECT_EQ(control_.RequestAgeMs(), 0u);
    const std::vector<size_t> more = StepAndCount(10);
    perTick.insert(perTick.end(), more.begin(), more.end());
    EXPECT_EQ(perTick, (std::vector<size_t>{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0}));
    EXPECT_EQ(control_.OutgoingFrame(), outgoing);
}

// The zero frame carries a set check bit and the new one a clear bit, so a bit carried over from
// the earlier frame would show as 0x10. 4980736 is 0x4C0000, which puts 0x4C in byte 0.
TEST_F(ControlTest, AChangedFrameGetsItsOwnCheckBitAtTheNextTick) {
    ASSERT_EQ(control_.HandleRequest(Device(kMotorKey), {{"controlen", "true"}}), 0);
    control_.Step();
    EXPECT_EQ(control_.OutgoingFrame()[6], 0x10);
    // Byte 0 = 0x4C folds to nibble 1, whose check bit is 0.
    ASSERT_EQ(control_.HandleRequest(Device(kMotorKey), {{"controlen", "true"}, {"demand0", "4980736"}}), 0);
    control_.Step();
    EXPECT_EQ(control_.OutgoingFrame(), (Frame{0x4C, 0, 0, 0, 0, 0, 0x00, 0}));
    // Nothing was taken after the first Step, so the list holds both frames and the new one is the
    // last.
    const auto sent = port_.TakeSent();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().data, (std::vector<uint8_t>{0x4C, 0, 0, 0, 0, 0, 0x00, 0}));
}

// The rest is read before each Step. Ten ticks are needed for nine sends, because the tenth is the
// one that brings the age to 100 ms and ends the window; only after it does the worker go back to
// its idle rest.
TEST_F(ControlTest, TheWorkerTicksOnlyWhileARequestIsLive) {
    using std::chrono::milliseconds;
    EXPECT_EQ(control_.NextRest(), Control::kIdleRest) << "before any request";
    ASSERT_EQ(control_.HandleRequest(Device(kMotorKey), {{"controlen", "true"}}), 0);
    std::vector<milliseconds> rests;
    for (int tick = 0; tick < 12; ++tick) {
        rests.push_back(control_.NextRest());
        control_.Step();
    }
    std::vector<milliseconds> expected(10, milliseconds(Control::kTickMs));
    expected.resize(12, Control::kIdleRest);  // the deadman ended the sends: nothing left to tick for
    EXPECT_EQ(rests, expected);
    // Type 0 is no motor controller. The refusal must not restart the age, or the worker would
    // tick again with nothing to send.
    EXPECT_EQ(control_.HandleRequest(Device(0x0004'0005), {{"controlen", "true"}}), -125);
    EXPECT_EQ(control_.NextRest(), Control::kIdleRest) << "a refused request is no request";
}

// Here the worker thread runs by itself, so results are waited for instead of counted. The second
// round starts with the worker in its idle rest, the state the first round ended in.
TEST(ControlWorker, ARequestWakesTheRestingWorkerAndTheDeadmanLetsItRestAgain) {
    using zorv::aldrith::testing_support::WaitUntil;
    FakeDiagCanPort port;
    Control control(port);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(control.HandleRequest(Device(kMotorKey), {{"controlen", "true"}}), 0);
        EXPECT_TRUE(WaitUntil([&] { return !port.TakeSent().empty(); }));
        EXPECT_TRUE(WaitUntil([&] { return control.NextRest() == Control::kIdleRest; }));
    }
    // Ends the worker while the port it sends on still exists.
    control.Stop();
}

// The refused requests carry another bus, controlen false and a new demand, so accepting any part
// of one would show: in the latched frame, in the age or in the frame sent afterwards.
TEST_F(ControlTest, ADeviceThatIsNoMotorControllerIsRefusedAndChangesNothing) {
    ASSERT_EQ(control_.HandleRequest(Device(kMotorKey), {{"controlen", "true"}, {"demand0", "7"}}), 0);
    control_.Step();
    control_.Step();
    // Empties the list so that the size checked at the end counts the last Step alone.
    port_.TakeSent();
    const Frame latched = control_.LatchedFrame();
    // The type is the top byte of the key. 0x00, 0x03, 0x15 and 0xFF are refused; 0x01 and 0x02
    // are the types the other tests drive.
    for (const uint32_t key : {0x0004'0005u, 0x0304'0005u, 0x1504'0005u, 0xFF04'0005u}) {
        EXPECT_EQ(control_.HandleRequest(Device(key, "other"), {{"controlen", "false"}, {"demand0", "9"}}), -125)
            << std::hex << key;
        EXPECT_EQ(control_.LatchedFrame(), latched);
        // Two steps of 10 ms. A refused request that restarted the age would keep an old command
        // alive past its deadman.
        EXPECT_EQ(control_.RequestAgeMs(), 20u);
    }
    control_.Step();
    const auto sent = port_.TakeSent();
    ASSERT_EQ(sent.size(), 1u) << "still driving the first device";
    EXPECT_EQ(sent[0].arbId, kMotorControlId);
    EXPECT_EQ(sent[0].bus, "can0");
}

// The type and number of the request carry over into the id, so 0x0104'0009 becomes 0x0104'0209.
TEST_F(ControlTest, BothMotorControllerTypesAreDriven) {
    ASSERT_EQ(control_.HandleRequest(Device(0x0104'0009), {{"controlen", "true"}}), 0);
    control_.Step();
    const auto sent = port_.TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].arbId, 0x0104'0209u);
}

// One request is good for exactly nine frames, however the worker's ticks fall against the
// polling.
TEST(ControlWorker, TheWorkerSendsEveryTickAndStopsOnStop) {
    FakeDiagCanPort port;
    Control control(port);
    ASSERT_EQ(control.HandleRequest(Device(kMotorKey), {{"controlen", "true"}}), 0);
    size_t sent = 0;
    EXPECT_TRUE(zorv::aldrith::testing_support::WaitUntil([&] {
        // Each poll empties the port, so the counts have to be added up.
        sent += port.TakeSent().size();
        return sent >= 9;
    }));
    EXPECT_EQ(sent, 9u);
    control.Stop();
    // Requests are still accepted after Stop, but no thread acts on them; the single Step by hand
    // accounts for the one frame.
    EXPECT_EQ(control.HandleRequest(Device(kMotorKey), {{"controlen", "true"}}), 0);
    control.Step();  // a stopped worker leaves stepping to the owner
    EXPECT_EQ(port.TakeSent().size(), 1u);
}

}  // namespace

}  // namespace control_test
