// The plotter stepped directly over a bus the test feeds: frames are queued on the fake port and
// each Step is one tick.
#include "diagnostics/control/plotter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "protocol/status_frame_scrambling.h"
#include "support/fake_diag_can_port.h"
#include "support/sim_test_util.h"

namespace plotter_test {

using nlohmann::json;
using zorv::aldrith::diagnostics::DeviceEntry;
using zorv::aldrith::diagnostics::Plotter;
using zorv::aldrith::diagnostics::PlotStore;
using zorv::aldrith::diagnostics::QueryMap;
using zorv::aldrith::diagnostics::SetEntryText;
using zorv::aldrith::testing_support::FakeDiagCanPort;
namespace protocol = zorv::aldrith::protocol;

namespace {

constexpr uint32_t kKey = 0x0204'0005;
constexpr uint32_t kBase = 0x0204'0005;  // type, manufacturer and number of every frame of the device
// Ten channels, bits 0 to 9. Bits 6 and 7 are the closed-loop errors, bits 8 and 9 the trajectory
// position and velocity.
constexpr uint32_t kAllChannels = 0x3FF;

DeviceEntry Device(uint32_t keyId, const std::string& bus = "can0") {
    DeviceEntry entry{};
    entry.keyId = keyId;
    SetEntryText(entry.busName, bus);
    return entry;
}

// Frames written out by hand, plain unless a test scrambles them.
const std::vector<uint8_t> kGeneral = {0, 0, 0, 0x04, 0x00, 0, 0, 0};                 // output -1024
// Position FF FF FE is -2, times 8 is -16. Velocity 0x1000 is 4096, times 8 is 32768. The current
// is the ten bits of byte 5 and the top of byte 6, 0x12 << 2 | 2 = 74, and 74 / 8 = 9.25.
const std::vector<uint8_t> kSensor0 = {0xFF, 0xFF, 0xFE, 0x10, 0x00, 0x12, 0x80, 0x18};  // pos, vel x8
// Differs from the wide frame below only in bytes 5 and 7. This one makes the plotter report
// layout 0, the wide one layout 1. Position 256 and velocity -1 are both scaled by 8.
const std::vector<uint8_t> kSensor1Compact = {0x00, 0x01, 0x00, 0xFF, 0xFF, 0xC0, 0, 0x10};
const std::vector<uint8_t> kSensor1Wide = {0x00, 0x01, 0x00, 0xFF, 0xFF, 0x00, 0, 0x00};
// Position 16 and velocity 4096, both times 8.
const std::vector<uint8_t> kTrajectory = {0x00, 0x00, 0x10, 0x10, 0x00, 0, 0, 0x03};

// As in the control tests, false leaves the worker out and each Step is made by the test. plotter_
// is built on port_, so port_ has to come first.
class PlotterTest : public testing::Test {
protected:
    // Checks the status of each request on the way. The reply is returned after a refusal too,
    // since it is filled in that case as well.
    json Request(const DeviceEntry& device, const QueryMap& query, int expected = 0) {
        json reply = json::object();
        EXPECT_EQ(plotter_.HandleRequest(device, query, reply), expected);
        return reply;
    }
    json Request(const QueryMap& query = {}) { return Request(Device(kKey), query); }
    // Only the low 16 bits of apiPart are used; type, manufacturer and number come from kBase.
    // 0x41440 therefore becomes 0x0204'1445. The default time of 1,500,000 us reads back as 1.5 s.
    void Queue(uint32_t apiPart, const std::vector<uint8_t>& data, uint32_t us = 1'500'000) {
        port_.Queue(kBase | (apiPart & 0xFFFF), data, us);
    }
    // The points of one more request, without changing anything.
    json Points() { return Request()["Points"]; }

    FakeDiagCanPort port_;
    Plotter plotter_{port_, false};
};

// One frame gives one point, however many of its fields are selected: six frames, six points, in
// the order they were queued.
TEST_F(PlotterTest, EveryChannelIsDecodedFromItsFrame) {
    Request({{"channels", std::to_string(kAllChannels)}});
    Queue(0x401C0, kGeneral, 1'500'000);
    Queue(0x41440, kSensor0, 1'510'000);
    // Has to be queued before the two closed-loop frames, which cannot be decoded until this frame
    // has told the layout.
    Queue(0x416C0, kSensor1Compact, 1'520'000);
    Queue(0x41700, {0x3F, 0xFF, 0xFE, 0x20, 0, 0, 0, 0});  // compact: 22 bits, x8
    Queue(0x41740, {0x00, 0x00, 0x05, 0x00, 0, 0, 0, 0});
    Queue(0x41640, kTrajectory);
    plotter_.Step();
    const json points = Points();
    ASSERT_EQ(points.size(), 6u) << points.dump();
    // The raw field is 0x400, the sign bit of an 11-bit number, hence -1024. Divided by 1023 it
    // lies slightly below -1 and is not clamped.
    EXPECT_DOUBLE_EQ(points[0]["MotorOutput"].get<double>(), -1024.0 / 1023.0);
    EXPECT_DOUBLE_EQ(points[0]["Time"].get<double>(), 1.5);
    EXPECT_EQ(points[0].size(), 3u) << "Ordinal, Time and the one value";
    EXPECT_EQ(points[1]["SensorPos"], -16.0);
    EXPECT_EQ(points[1]["SensorVel"], 32768.0);
    EXPECT_EQ(points[1]["Current"], 9.25);
    EXPECT_DOUBLE_EQ(points[1]["Time"].get<double>(), 1.51);
    EXPECT_EQ(points[2]["SensorPos1"], 2048.0);
    EXPECT_EQ(points[2]["SensorVel1"], -8.0);
    EXPECT_EQ(points[3]["CloseLoopErr0"], -16.0);
    EXPECT_EQ(points[4]["CloseLoopErr1"], 5.0);
    EXPECT_EQ(points[5]["ActTrajPos"], 128.0);
    EXPECT_EQ(points[5]["ActTrajVel"], 32768.0) << "the product is kept, not cut to 16 bits";
    for (size_t i = 1; i < points.size(); ++i) {
        EXPECT_EQ(points[i]["Ordinal"].get<int>(), points[i - 1]["Ordinal"].get<int>() + 1);
    }
}

// The same bytes mean different things in the two layouts: wide is a 24-bit number, compact is 22
// bits with a times-8 flag in byte 3 bit 5. Until a frame has told which applies, the error frames
// cannot be read.
TEST_F(PlotterTest, ClosedLoopFramesWaitForTheLayoutAndFollowIt) {
    Request({{"channels", "192"}});  // both closed-loop errors
    const std::vector<uint8_t> error = {0xFF, 0xFF, 0xFE, 0x00, 0, 0, 0, 0};
    Queue(0x41700, error);
    plotter_.Step();
    // -1 stands for a layout not seen yet.
    EXPECT_EQ(plotter_.ClosedLoopLayout(), -1);
    EXPECT_TRUE(Points().empty()) << "layout still unknown";

    Queue(0x416C0, kSensor1Wide);  // not selected, but it sets the layout
    Queue(0x41700, error);
    std::vector<uint8_t> scaleBitSet = error;
    scaleBitSet[3] = 0x20;
    Queue(0x41700, scaleBitSet);
    plotter_.Step();
    EXPECT_EQ(plotter_.ClosedLoopLayout(), 1);
    json points = Points();
    // Two points, not three: the error frame that came before the layout was dropped, not kept for
    // later decoding.
    ASSERT_EQ(points.size(), 2u) << points.dump();
    EXPECT_EQ(points[0]["CloseLoopErr0"], -2.0);
    EXPECT_EQ(points[1]["CloseLoopErr0"], -2.0) << "the wide layout has no scale bit";

    // The layout may change while sampling goes on, and it applies to the frames that follow in
    // the same tick. Points already stored keep their values, so the new ones are at 2 and 3.
    Queue(0x416C0, kSensor1Compact);
    // 0x3FFFFE is -2 in 22 bits; with the flag of the next frame it becomes -16.
    Queue(0x41700, {0x3F, 0xFF, 0xFE, 0x00, 0, 0, 0, 0});
    Queue(0x41700, {0x3F, 0xFF, 0xFE, 0x20, 0, 0, 0, 0});
    plotter_.Step();
    EXPECT_EQ(plotter_.ClosedLoopLayout(), 0);
    points = Points();
    ASSERT_EQ(points.size(), 4u);
    EXPECT_EQ(points[2]["CloseLoopErr0"], -2.0);
    EXPECT_EQ(points[3]["CloseLoopErr0"], -16.0);
}

// The selector position differs per frame kind, so a decoder using one position for all of them
// would fail on at least two of the three.
TEST_F(PlotterTest, BothScramblingSchemesAreUndoneBeforeTheFieldsAreRead) {
    Request({{"channels", std::to_string(kAllChannels)}});
    const struct {
        uint32_t apiPart;
        std::vector<uint8_t> plain;
        protocol::ScrambleSelectorBits position;
    } frames[] = {
        {0x41440, kSensor0, protocol::ScrambleSelectorBits::kBits1_0},
        {0x401C0, kGeneral, protocol::ScrambleSelectorBits::kBits6_5},
        {0x41640, kTrajectory, protocol::ScrambleSelectorBits::kBits7_6},
    };
    for (const auto selector : {protocol::ScrambleSelector::kScheme1, protocol::ScrambleSelector::kScheme2}) {
        for (const auto& f : frames) {
            uint8_t data[8];
            std::copy(f.plain.begin(), f.plain.end(), data);
            // The last argument is the device number, the 5 in kKey; unscrambling depends on the
            // same number and key kind.
            protocol::ScrambleStatusFrame(data, f.position, selector, protocol::ScrambleKeyKind::kMotController, 5);
            // Makes sure the frame really was altered; otherwise the test would pass without any
            // unscrambling.
            ASSERT_NE(std::vector<uint8_t>(data, data + 7), std::vector<uint8_t>(f.plain.begin(), f.plain.begin() + 7));
            Queue(f.apiPart, std::vector<uint8_t>(data, data + 8));
        }
    }
    plotter_.Step();
    const json points = Points();
    ASSERT_EQ(points.size(), 6u);
    for (size_t scheme = 0; scheme < 2; ++scheme) {
        // Three points per scheme, in the order of frames[]. The elements of a json array lie next
        // to each other in a vector, so p[1] and p[2] are the following points.
        const json* p = &points[scheme * 3];
        EXPECT_EQ(p[0]["SensorPos"], -16.0) << scheme;
        EXPECT_EQ(p[0]["SensorVel"], 32768.0) << scheme;
        EXPECT_EQ(p[0]["Current"], 9.25) << scheme;
        EXPECT_DOUBLE_EQ(p[1]["MotorOutput"].get<double>(), -1024.0 / 1023.0) << scheme;
        EXPECT_EQ(p[2]["ActTrajPos"], 128.0) << scheme;
        EXPECT_EQ(p[2]["ActTrajVel"], 32768.0) << scheme;
    }
}

// Five frames are queued and one becomes a sample: two belong to channels not selected, one to no
// channel, and one is a trajectory frame of three bytes.
TEST_F(PlotterTest, OnlySelectedGroupsAndFramesOfKnownPartsBecomeSamples) {
    const json first = Request({{"channels", "768"}});  // 0x300: the trajectory only
    // The reply is made before the new mask takes effect, so a client sees its own selection only
    // in the next reply.
    EXPECT_EQ(first["Channels"], 3u) << "the mask before the request";
    EXPECT_EQ(plotter_.Store().Capacity(), 100u);
    Queue(0x401C0, kGeneral);
    Queue(0x41440, kSensor0);
    Queue(0x41640, kTrajectory);
    Queue(0x41480, kSensor0);                  // a frame no channel reads
    port_.Queue(kBase | 0x1640, {1, 2, 3}, 0);  // too short
    plotter_.Step();
    const json reply = Request();
    EXPECT_EQ(reply["Channels"], 768u);
    ASSERT_EQ(reply["Count"], 1u);
    EXPECT_TRUE(reply["Points"][0].contains("ActTrajPos"));
    EXPECT_TRUE(reply["Points"][0].contains("ActTrajVel"));
}

// The store holds 50 points per set bit of the mask: 3 has two bits, hence 100. The resize comes
// with the first request, even one that leaves the mask alone.
TEST_F(PlotterTest, FirstRequestWithoutChannelsKeepsTheDefaultAndSizesTheStore) {
    EXPECT_EQ(plotter_.Store().Capacity(), 50u);
    const json reply = Request();
    EXPECT_EQ(reply["Channels"], 3u);
    EXPECT_EQ(reply["Count"], 0u);
    EXPECT_EQ(reply["Points"], json::array());
    EXPECT_EQ(plotter_.ChannelMask(), 3u);
    EXPECT_EQ(plotter_.Store().Capacity(), 100u);
    Request({{"channels", "-4"}});
    EXPECT_EQ(plotter_.ChannelMask(), 3u) << "a negative value keeps the selection";
    // 1024 is bit 10 alone: no channel reads it, but it is one set bit and so makes room for 50.
    Request({{"channels", "1024"}});
    EXPECT_EQ(plotter_.Store().Capacity(), 50u) << "bits above 9 select nothing but count";
}

// 140 frames are queued. With 64 per tick, three ticks take 64, 64 and 12, and the oldest 40
// points drop out of the 100 places.
TEST_F(PlotterTest, TheStoreKeepsTheNewestAndTrimsAtOnceWhenTheMaskShrinks) {
    Request();  // mask 3, capacity 100
    for (int i = 0; i < 70; ++i) {
        Queue(0x401C0, kGeneral, static_cast<uint32_t>(i));
        Queue(0x41440, kSensor0, static_cast<uint32_t>(i));
    }
    for (int tick = 0; tick < 3; ++tick) plotter_.Step();  // 64 frames per tick at most
    json points = Points();
    ASSERT_EQ(points.size(), 100u);
    EXPECT_EQ(points[99]["Time"], 69e-6) << "newest kept";
    const int lastOrdinal = points[99]["Ordinal"];

    Request({{"channels", "1"}});
    // Trimming goes by age, not by channel: the last 50 ordinals stay, including points of the
    // channel just deselected.
    EXPECT_EQ(plotter_.Store().Size(), 50u);
    points = Points();
    EXPECT_EQ(points[49]["Ordinal"], lastOrdinal);
    EXPECT_EQ(points[0]["Ordinal"], lastOrdinal - 49);

    Request({{"channels", "0"}});
    EXPECT_EQ(plotter_.Store().Size(), 0u);
    Queue(0x401C0, kGeneral);
    plotter_.Step();
    EXPECT_EQ(Request()["Count"], 0u) << "nothing selected, nothing kept";
}

// Reading takes nothing out of the store, so successive replies overlap and a client tells new
// points by their ordinal, which goes on counting between requests.
TEST_F(PlotterTest, RepeatedRequestsReturnTheSameSamples) {
    Request();
    Queue(0x401C0, kGeneral);
    Queue(0x401C0, kGeneral);
    plotter_.Step();
    const json first = Points();
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(Points(), first);
    Queue(0x401C0, kGeneral);
    plotter_.Step();
    const json third = Points();
    ASSERT_EQ(third.size(), 3u);
    EXPECT_EQ(third[2]["Ordinal"].get<int>(), first[1]["Ordinal"].get<int>() + 1);
}

// The session is opened by the request itself, not by the next Step.
TEST_F(PlotterTest, TheSessionListensToEveryFrameOfTheTargetAndFollowsIt) {
    EXPECT_TRUE(port_.OpenedSessions().empty());
    plotter_.Step();
    EXPECT_TRUE(port_.OpenedSessions().empty()) << "no target, no session";

    Request(Device(0x0204'F3C5, "can0"), {});
    auto opened = port_.OpenedSessions();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].id, 0x0204'0005u);
    // The mask leaves out bits 6 to 15, so every frame kind of this device passes. It is also why
    // 0x0204'F3C5 and 0x0204'0005 are the same target below.
    EXPECT_EQ(opened[0].mask, 0x1FFF'003Fu);
    EXPECT_EQ(opened[0].depth, 100u);
    EXPECT_EQ(opened[0].bus, "can0");
    Request(Device(0x0204'0005, "can0"), {});
    EXPECT_EQ(port_.OpenedSessions().size(), 1u) << "same target and bus: the session stays";

    Request(Device(0x0104'0007, "can1"), {});
    opened = port_.OpenedSessions();
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1].id, 0x0104'0007u);
    EXPECT_EQ(opened[1].bus, "can1");
    const auto closed = port_.ClosedSessions();
    ASSERT_EQ(closed.size(), 1u);
    // The first session, number 1, is closed on can0 although the request names can1.
    EXPECT_EQ(closed[0], (std::pair<uint32_t, std::string>{1, "can0"})) << "closed where it was opened";
}

// A refused request must leave the worker resting, since there is no session to read from.
TEST_F(PlotterTest, TheWorkerTicksOnlyOnceARequestNamesADevice) {
    EXPECT_EQ(plotter_.NextRest(), Plotter::kIdleRest) << "nothing to sample yet";
    Request(Device(0x0004'0005), {}, -125);
    EXPECT_EQ(plotter_.NextRest(), Plotter::kIdleRest) << "a refused request names no device";
    Request();
    EXPECT_EQ(plotter_.NextRest(), std::chrono::milliseconds(Plotter::kTickMs));
}

// The refusal still answers with the current points and mask, but takes over nothing: the channels
// value 1 is ignored and no session is opened on can9.
TEST_F(PlotterTest, ANonMotorControllerIsRefusedWhileSamplingGoesOn) {
    Request();
    Queue(0x401C0, kGeneral);
    plotter_.Step();
    const json refused = Request(Device(0x1504'0005, "can9"), {{"channels", "1"}}, -125);
    EXPECT_EQ(refused["Count"], 1u);
    EXPECT_EQ(refused["Channels"], 3u);
    EXPECT_EQ(refused["Points"].size(), 1u);
    EXPECT_EQ(plotter_.ChannelMask(), 3u);
    EXPECT_EQ(port_.OpenedSessions().size(), 1u);
    Queue(0x401C0, kGeneral);
    plotter_.Step();
    EXPECT_EQ(Points().size(), 2u);
}

// Both scripted failures fall into one tick: the read reports session 1 as invalid, it is closed,
// and the reopening fails too. The plotter is then left with session 0, meaning none, and the
// target is kept for the next try.
TEST_F(PlotterTest, AnInvalidSessionIsReopenedAndAFailedOpenRetried) {
    Request();
    ASSERT_EQ(plotter_.Session(), 1u);
    port_.ScriptReadStatus(-601);
    port_.ScriptOpenStatus(-3);  // the reopen fails once
    plotter_.Step();
    EXPECT_EQ(plotter_.Session(), 0u);
    auto closed = port_.ClosedSessions();
    // A failed open also yields a session number, 2, which has to be closed as well or it would
    // leak.
    ASSERT_EQ(closed.size(), 2u);
    EXPECT_EQ(closed[0].first, 1u) << "the invalid one";
    EXPECT_EQ(closed[1].first, 2u) << "the half-open one";

    plotter_.Step();
    EXPECT_EQ(plotter_.Session(), 3u) << "the next tick opens again";
    const auto opened = port_.OpenedSessions();
    // The failed attempt counts too, which is why the working session is number 3.
    ASSERT_EQ(opened.size(), 3u);
    for (const auto& o : opened) EXPECT_EQ(o.id, 0x0204'0005u);
    Queue(0x401C0, kGeneral);
    plotter_.Step();
    EXPECT_EQ(Points().size(), 1u) << "sampling goes on on the new session";
}

// Capacity 2 and three pushes: the point at 0.25 s is the one dropped. Each Push makes a point of
// its own, even for different names, and takes the time in seconds.
TEST(PlotStore, PushAddsOneValueSamplesAndSerializeKeepsThem) {
    PlotStore store(2);
    store.Push("CloseLoopErr0", -2.0, 0.25);
    store.Push("CloseLoopErr1", 3.0, 0.5);
    store.Push("CloseLoopErr0", 4.0, 0.75);
    json reply = json::object();
    store.Serialize(reply);
    ASSERT_EQ(reply["Count"], 2u);
    EXPECT_EQ(reply["Points"][0]["CloseLoopErr1"], 3.0);
    EXPECT_EQ(reply["Points"][0]["Time"], 0.5);
    EXPECT_EQ(reply["Points"][1]["CloseLoopErr0"], 4.0);
    EXPECT_EQ(reply["Points"][1]["Ordinal"].get<int>(), reply["Points"][0]["Ordinal"].get<int>() + 1);
    json again = json::object();
    store.Serialize(again);
    EXPECT_EQ(again, reply);
}

// The request comes first because the worker samples only once it has a target. The default mask 3
// includes the motor output, so the one frame gives one point.
TEST(PlotterWorker, TheWorkerSamplesAndStops) {
    FakeDiagCanPort port;
    Plotter plotter(port);
    json reply = json::object();
    ASSERT_EQ(plotter.HandleRequest(Device(kKey), {}, reply), 0);
    port.Queue(kBase | 0x01C0, kGeneral, 0);
    EXPECT_TRUE(zorv::aldrith::testing_support::WaitUntil([&] { return plotter.Store().Size() == 1; }));
    plotter.Stop();
}

}  // namespace

}  // namespace plotter_test
