// The test bench every simulated device carries: frames of any ID sent once or periodically, robot
// frames of any ID watched, all through physics names. First through one library as the engine
// drives it, then end to end through the engine with a motor controller as the carrier.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/sim/sim_engine.h"
#include "platform/sim/sim_platform.h"
#include "support/sim_test_util.h"
#include "sim/core/sim_library.h"
#include "sim/emitted_frames.h"

namespace sim = zorv::aldrith::sim;
namespace platform = zorv::aldrith::platform;
using platform::DeviceType;
using platform::SimEngine;

using zorv::aldrith::testing_support::Emitted;
using zorv::aldrith::testing_support::EmittedFrames;
using zorv::aldrith::testing_support::RecordEmitted;
using zorv::aldrith::testing_support::SilentLog;

namespace {


// Drives the bench by text names and checks which frames leave and what it saw. BenchFrame takes a
// hex ID, optional hex bytes and a period, BenchWatch starts or ends counting robot frames of one
// ID, and BenchSeen reads the count or one byte of the latest frame. Most tests call the library
// directly and pass elapsed milliseconds to Update, so time moves just when they say. Emitted
// frames collect in one shared list that tests clear between steps. The last test repeats the path
// through the engine with a manual clock.
constexpr uint32_t kCarrierBase = 0x02040000;
// With device number 7 these IDs come to 3041407 and 3040047, the hex text used in the bench names
// below. Changing a constant means changing those strings too.
constexpr uint32_t kIoBoardStatus = 0x03041400 | 7;  // a frame of a family with no library here
constexpr uint32_t kIoBoardControl = 0x03040040 | 7;

class BenchFramesTest : public ::testing::Test {
protected:
    BenchFramesTest() : library_(sim::SimFamily{"Carrier", kCarrierBase, &sim::MakePlainDevice}) {
        // The library reports through plain function pointers, which cannot carry the fixture, so
        // sent frames go to a shared list. It is cleared here to drop what an earlier test left.
        // Binding comes before a device is created.
        library_.Bind(platform::_SimLibInterface_t{&RecordEmitted, &SilentLog});
        EmittedFrames().clear();
    }

    uint64_t Create(int number) {
        uint64_t handle = 0;
        // This helper returns a value, so it must use EXPECT: gtest's ASSERT macros work just in
        // functions returning void. After a failure the test carries on with whatever handle it
        // got.
        EXPECT_EQ(library_.Create(number, &handle), 0);
        EXPECT_EQ(library_.Init(handle), 0);
        return handle;
    }
    int Set(uint64_t handle, const std::string& name, double value) {
        // The raw result is passed on, 0 for accepted and -2 for refused, because tests check for
        // both.
        return library_.SetPhysicsInput(handle, name, value);
    }
    double Seen(uint64_t handle, const std::string& name) {
        // NAN equals nothing, so a read that fails to set the value also fails the caller's
        // comparison.
        double value = NAN;
        EXPECT_EQ(library_.GetPhysicsValue(handle, name, value), 0) << name;
        return value;
    }
    void Robot(uint32_t arbId, std::vector<uint8_t> data) {
        // For an empty frame the length is 0 and the data pointer may be null.
        library_.OnFrameFromRobot(arbId, static_cast<uint8_t>(data.size()), data.data());
    }

    sim::SimLibrary library_;
};

TEST_F(BenchFramesTest, AOneShotFrameGoesOutAtOnceWithItsBytes) {
    const uint64_t carrier = Create(61);
    ASSERT_EQ(Set(carrier, "BenchFrame 3041407 0102aBcD", 0), 0);
    // 1FFFFFFF is the largest 29-bit ID, and the data is a full eight bytes.
    ASSERT_EQ(Set(carrier, "BenchFrame 1FFFFFFF 0011223344556677", 0), 0);
    ASSERT_EQ(Set(carrier, "BenchFrame 5 ", 0), 0);  // no data: the template with an empty field
    ASSERT_EQ(Set(carrier, "BenchFrame 6", 0), 0);   // ... or without its blank
    EXPECT_EQ(EmittedFrames(), (std::vector<Emitted>{{kIoBoardStatus, {0x01, 0x02, 0xAB, 0xCD}},
                                                     {0x1FFFFFFF, {0, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77}},
                                                     {5, {}},
                                                     {6, {}}}));
    EmittedFrames().clear();
    // The wait equals the longest period a frame may have, so a repeat wrongly scheduled would
    // come due.
    library_.Update(carrier, 60000);
    EXPECT_TRUE(EmittedFrames().empty()) << "a one-shot frame is not repeated";
}

TEST_F(BenchFramesTest, APeriodicFrameRepeatsOnSimulatedTimeUntilReplacedOrStopped) {
    const uint64_t carrier = Create(61);
    const Emitted first{kIoBoardStatus, {0xAA}};
    const Emitted second{kIoBoardStatus, {0xBB, 0xCC}};
    ASSERT_EQ(Set(carrier, "BenchFrame 3041407 AA", 20), 0);
    EXPECT_EQ(EmittedFrames(), std::vector<Emitted>{first}) << "sent at once";
    // Checks the edge of the period: nothing at 19 ms, one frame when the next millisecond
    // completes 20, and another 20 ms later.
    library_.Update(carrier, 19);
    EXPECT_EQ(EmittedFrames().size(), 1u);
    library_.Update(carrier, 1);
    library_.Update(carrier, 20);
    EXPECT_EQ(EmittedFrames(), (std::vector<Emitted>{first, first, first}));

    EmittedFrames().clear();
    // The new frame goes out at once and again after 50 ms. Had the old schedule survived, AA
    // frames would also appear at 20 and 40 ms.
    ASSERT_EQ(Set(carrier, "BenchFrame 3041407 BBCC", 50), 0);  // replaces the earlier one
    library_.Update(carrier, 49);
    library_.Update(carrier, 1);
    EXPECT_EQ(EmittedFrames(), (std::vector<Emitted>{second, second}));

    ASSERT_EQ(Set(carrier, "BenchFrame 3041407 00", 0), 0) << "a one-shot of the same ID";
    // Cleared after the one-shot, so that the list holds just what the periodic schedule sends.
    EmittedFrames().clear();
    library_.Update(carrier, 50);
    EXPECT_EQ(EmittedFrames(), std::vector<Emitted>{second}) << "leaves the periodic frame running";

    EmittedFrames().clear();
    ASSERT_EQ(Set(carrier, "BenchFrame 3041407 ", -1), 0);
    // A negative value means stop, and there the fraction does no harm, while a positive fraction
    // such as 1.5 is refused as a period.
    ASSERT_EQ(Set(carrier, "BenchFrame 123", -0.5), 0) << "stopping an ID that never ran";
    library_.Update(carrier, 60000);
    EXPECT_TRUE(EmittedFrames().empty());

    ASSERT_EQ(Set(carrier, "BenchFrame 3041407 AA", 60000), 0);
    library_.Update(carrier, 59999);
    EXPECT_EQ(EmittedFrames().size(), 1u) << "the longest period";
    library_.Update(carrier, 1);
    EXPECT_EQ(EmittedFrames().size(), 2u);
}

TEST_F(BenchFramesTest, MalformedNamesAndPeriodsAreRefusedAndSendNothing) {
    const uint64_t carrier = Create(61);
    struct Case {
        const char* name;
        double value;
    };
    // The grammar is strict: single blanks, case-sensitive keywords, whole bytes of at most eight,
    // and plain hex without prefix or sign. Periods must be whole milliseconds up to 60000. Each
    // row breaks one of these rules, so loosening the parser makes a row fail.
    const Case inputs[] = {
        {"BenchFrame", 0},
        {"BenchFrame ", 0},
        {"BenchFrame  123 00", 0},  // two blanks
        {"BenchFrame 123  00", 0},
        {"BenchFrame 123 00 ", 0},    // trailing blank after data
        {"BenchFrame 123 00 11", 0},  // extra token
        {"BenchFrame 123 0", 0},      // odd digit count
        {"BenchFrame 123 001122334455667788", 0},
        {"BenchFrame 12G 00", 0},
        {"BenchFrame 123 0G", 0},
        {"BenchFrame 0x12 00", 0},
        {"BenchFrame 20000000 00", 0},   // beyond 29 bits
        {"BenchFrame 123456789 00", 0},  // nine digits
        {"BenchFrame -1 00", 0},
        {"Benchframe 123 00", 0},
        {"Bench", 0},
        {"BenchFrame 123 00", 1.5},
        {"BenchFrame 123 00", 60001},
        {"BenchFrame 123 00", NAN},
        {"BenchFrame 123 00", INFINITY},
        {"BenchWatch", 1},
        {"BenchWatch 123 ", 1},
        {"BenchWatch 123 00", 1},
        {"BenchWatch XYZ", 1},
        {"BenchWatch 123", NAN},
        {"BenchSeen 123", 1},  // a value, not an input
    };
    for (const Case& c : inputs) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Set(carrier, c.name, c.value), -2) << c.value;
    }
    EXPECT_TRUE(EmittedFrames().empty());
    // Refusal must come before scheduling. A frame stored despite the error would appear within
    // the longest period.
    library_.Update(carrier, 60000);
    EXPECT_TRUE(EmittedFrames().empty()) << "nothing was scheduled";

    // These are refused outright, unlike a well-formed question with no answer, which succeeds and
    // gives -1. The last two names are valid inputs but cannot be read.
    for (const char* name :
         {"BenchSeen", "BenchSeen ", "BenchSeen  123", "BenchSeen 123 ", "BenchSeen 123 -1", "BenchSeen 123 x",
          "BenchSeen 123 1 2", "BenchSeen 123 1000", "BenchWatch 123", "BenchFrame 123 00"}) {
        SCOPED_TRACE(name);
        // A marker value, to show that a refused read leaves the caller's variable alone.
        double value = 42;
        EXPECT_EQ(library_.GetPhysicsValue(carrier, name, value), -2);
        EXPECT_EQ(value, 42);
    }
    EXPECT_EQ(library_.GetLastError(), -2);
}

TEST_F(BenchFramesTest, AWatchCountsTheRobotFramesOfExactlyItsIdAndKeepsTheLatest) {
    const uint64_t carrier = Create(61);
    // The count tells two states apart: -1 means no watch is set, 0 means a watch that has seen
    // nothing. A byte reads -1 in both.
    EXPECT_EQ(Seen(carrier, "BenchSeen 3040047"), -1) << "unwatched";
    EXPECT_EQ(Seen(carrier, "BenchSeen 3040047 0"), -1);
    ASSERT_EQ(Set(carrier, "BenchWatch 3040047", 1), 0);
    EXPECT_EQ(Seen(carrier, "BenchSeen 3040047"), 0);
    EXPECT_EQ(Seen(carrier, "BenchSeen 3040047 0"), -1) << "none yet";

    Robot(kIoBoardControl, {1, 2, 3});
    Robot(kIoBoardControl + 1, {9});       // the next device number
    // Clearing bit 0x40 turns 3040047 into 3040007. Neither this frame nor the one before may
    // count, so the total below is 2, not 4.
    Robot(kIoBoardControl & ~0x40u, {9});  // other API part
    Robot(kIoBoardControl, {4, 5, 6, 7, 8, 9, 10, 11});
    EXPECT_EQ(Seen(carrier, "BenchSeen 3040047"), 2);
    EXPECT_EQ(Seen(carrier, "BenchSeen 3040047 0"), 4);
    EXPECT_EQ(Seen(carrier, "BenchSeen 3040047 7"), 11);
    // Index 8 lies past the longest frame, yet it is a valid question and gives -1.
    EXPECT_EQ(Seen(carrier, "BenchSeen 3040047 8"), -1);
    Robot(kIoBoardControl, {0xFE});
    EXPECT_EQ(Seen(carrier, "BenchSeen 3040047 00"), 0xFE);
    // The earlier frame had 5 at this place. Old bytes must not show through when a shorter frame
    // replaces a longer one.
    EXPECT_EQ(Seen(carrier, "BenchSeen 3040047 1"), -1) << "beyond the latest frame's length";

    ASSERT_EQ(Set(carrier, "BenchWatch 3040047", -3), 0) << "any non-zero restarts";
    EXPECT_EQ(Seen(carrier, "BenchSeen 3040047"), 0);
    EXPECT_EQ(Seen(carrier, "BenchSeen 3040047 0"), -1);
    ASSERT_EQ(Set(carrier, "BenchWatch 3040047", 0), 0);
    // Sent after the watch has ended. The count must go back to -1, not stay at 0 or rise to 1.
    Robot(kIoBoardControl, {1});
    EXPECT_EQ(Seen(carrier, "BenchSeen 3040047"), -1);
}

TEST_F(BenchFramesTest, WatchesSeeEveryFamilyAndTheEnableFrameAndBelongToTheirCarrier) {
    const uint64_t carrier = Create(61);
    const uint64_t other = Create(3);
    ASSERT_EQ(Set(carrier, "BenchWatch 401BF", 1), 0);  // the robot-enable frame
    ASSERT_EQ(Set(carrier, "BenchWatch 0", 1), 0);
    ASSERT_EQ(Set(carrier, "BenchWatch 2040043", 1), 0);  // a frame the library itself owns
    Robot(0x000401BF, {1, 0, 0, 0, 0, 0, 0, 0});
    // ID 0 with no data checks that neither is mistaken for "nothing received".
    Robot(0, {});
    Robot(0x02040043, {7});
    // The watch was set as 401BF, so the ID must be matched by its number and not by its spelling.
    EXPECT_EQ(Seen(carrier, "BenchSeen 401bf"), 1);
    EXPECT_EQ(Seen(carrier, "BenchSeen 401BF 0"), 1);
    EXPECT_EQ(Seen(carrier, "BenchSeen 0"), 1);
    EXPECT_EQ(Seen(carrier, "BenchSeen 0 0"), -1) << "an empty frame has no byte 0";
    EXPECT_EQ(Seen(carrier, "BenchSeen 2040043 0"), 7);
    EXPECT_EQ(Seen(other, "BenchSeen 401BF"), -1) << "another device's bench";

    // The device's own physics are untouched by the bench.
    ASSERT_EQ(Set(carrier, "volts", 12), 0);
    EXPECT_EQ(Seen(carrier, "volts"), 12);

    // A device created again under the number starts with an empty bench.
    ASSERT_EQ(Set(carrier, "BenchFrame 3041407 01", 10), 0);
    // The number is taken again without destroying the first device. Its watch and its 10 ms frame
    // must both go, and the 100 ms below would show ten frames if the schedule had stayed.
    const uint64_t again = Create(61);
    EXPECT_EQ(Seen(again, "BenchSeen 401BF"), -1);
    EmittedFrames().clear();
    library_.Update(again, 100);
    EXPECT_TRUE(EmittedFrames().empty());
}

// End to end: a motor controller simulated by its library carries the bench; the engine moves the
// frames and its passes advance simulated time.
TEST(BenchFramesThroughTheEngine, TheCarrierEmitsAndWatchesUntilItIsDestroyed) {
    auto& clock = zorv::aldrith::testing_support::InstallManualClock();
    SimEngine& engine = SimEngine::Instance();
    ASSERT_EQ(platform::SimCreate(DeviceType::MorvoQRK, 61), 0);
    // Empties the engine's queue and returns the first byte of each bench frame. The ID filter is
    // needed because the motor controller may queue frames of its own.
    auto drain = [&engine] {
        std::vector<uint32_t> ids;
        std::vector<platform::can::_canframe_t> buffer(64);
        uint32_t count = 0;
        while (engine.QueuedDeviceFrames() > 0 &&
               engine.ReadF2R(buffer.data(), static_cast<uint32_t>(buffer.size()), &count) == 0) {
            for (uint32_t i = 0; i < count; ++i) {
                if (buffer[i].arbID == kIoBoardStatus) ids.push_back(buffer[i].data[0]);
            }
        }
        return ids;
    };
    // Moves the clock one millisecond per pass, so that each simulated step is seen by a pass and
    // not skipped in one jump.
    auto run = [&](int ms) {
        for (int i = 0; i < ms; ++i) {
            clock.AdvanceMs(1);
            engine.RunPass();
        }
    };
    // Throws away what is already queued, so the next drain shows just what the bench sends.
    drain();
    ASSERT_EQ(platform::SimSetPhysicsInput(DeviceType::MorvoQRK, 61, "BenchFrame 3041407 5A", 100), 0);
    EXPECT_EQ(drain(), std::vector<uint32_t>{0x5A});
    // 250 ms at a period of 100 gives repeats at 100 and 200, hence two frames.
    run(250);
    EXPECT_EQ(drain(), (std::vector<uint32_t>{0x5A, 0x5A}));

    ASSERT_EQ(platform::SimSetPhysicsInput(DeviceType::MorvoQRK, 61, "BenchWatch 3040047", 1), 0);
    const uint8_t control[8] = {0, 0, 0, 0, 0, 0, 0x18, 0};
    // The frame goes in from the robot side through the engine, which must pass it on to the
    // carrier's library for the watch to count it.
    ASSERT_EQ(engine.SendToLibraries(kIoBoardControl, control, 8), 0);
    double value = 0;
    ASSERT_EQ(platform::SimGetPhysicsValue(DeviceType::MorvoQRK, 61, "BenchSeen 3040047", value), 0);
    EXPECT_EQ(value, 1);
    ASSERT_EQ(platform::SimGetPhysicsValue(DeviceType::MorvoQRK, 61, "BenchSeen 3040047 6", value), 0);
    EXPECT_EQ(value, 0x18);
    EXPECT_EQ(platform::SimSetPhysicsInput(DeviceType::MorvoQRK, 61, "BenchFrame 3041407 5", 0), -2);

    ASSERT_EQ(platform::SimDestroy(DeviceType::MorvoQRK, 61), 0);
    // Long enough for two more repeats if the schedule outlived its device.
    run(250);
    EXPECT_TRUE(drain().empty()) << "destroying the carrier ends its periodic frames";
    EXPECT_NE(platform::SimGetPhysicsValue(DeviceType::MorvoQRK, 61, "BenchSeen 3040047", value), 0);
}

}  // namespace
