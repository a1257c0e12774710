// A song played through a simulated brushless motor controller, all through the C functions: the
// device sees the notes, the song time grows, pause and stop act, a foreign command interrupts the
// song with its record, and a playing orchestra is destroyed at once.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "capi/orchestra_registry.h"
#include "support/log_probe.h"
#include "music_file.h"
#include "support/sim_test_util.h"
#include "zorv_aldrith/diagnostics.h"
#include "zorv_aldrith/mot_controller.h"
#include "zorv_aldrith/orchestra.h"
#include "zorv_aldrith/sim.h"

namespace orchestra_play_test {

namespace {

using zorv::aldrith::platform::DeviceType;
using zorv::aldrith::testing_support::AwaitSimulatedMs;
using zorv::aldrith::testing_support::HooksOf;
using zorv::aldrith::testing_support::LogProbe;
using zorv::aldrith::testing_support::Song;
using zorv::aldrith::testing_support::TempMusicFile;
using zorv::aldrith::testing_support::WaitUntil;

constexpr int32_t kDeviceNumber = 9;

double Physics(const char* name) {
    double value = -12345.0;
    c_SimGetPhysicsValue(ZA_SIM_MORVO_ZD, kDeviceNumber, name, &value);
    return value;
}

int32_t SongTime(void* orchestra) {
    int32_t t = -1;
    c_Orchestra_GetCurrentTime(orchestra, &t);
    return t;
}

// Passes the player's thread has made: the marker after which a tick would have shown.
uint64_t PlayerTicks(void* orchestra) {
    uint64_t ticks = 0;
    zorv::aldrith::capi::Orchestras().With(orchestra, "ticks", [&](zorv::aldrith::capi::OrchestraObject& o) {
        ticks = o.TicksDone();
        return zorv::aldrith::error::kOk;
    });
    return ticks;
}

bool Playing(void* orchestra) {
    bool playing = false;
    c_Orchestra_IsPlaying(orchestra, &playing);
    return playing;
}

// Waits for pred while the song plays. On a machine stalled for longer than the device's command
// timeout the device stops echoing the music mode and the player rightly pauses (-906); a robot
// program presses Play again, and so does this wait.
template <typename Pred>
bool WhilePlaying(void* orchestra, Pred pred) {
    return WaitUntil([&] {
        if (!Playing(orchestra)) c_Orchestra_Play(orchestra);
        return pred();
    });
}

class OrchestraPlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        c_Aldrith_Diagnostics_Create1(0);
        c_Aldrith_Diagnostics_SetSecondsToStart(3600);
        ASSERT_EQ(c_SimCreate(ZA_SIM_MORVO_ZD, kDeviceNumber), 0);
        motor_ = c_MotController_Create2(kDeviceNumber, "Morvo ZD", "");
        ASSERT_NE(motor_, nullptr);
        orchestra_ = c_Orchestra_Create0();
        ASSERT_NE(orchestra_, nullptr);
        ASSERT_EQ(c_Orchestra_AddInstrument(orchestra_, motor_), 0);
    }
    void TearDown() override {
        c_Orchestra_Destroy(orchestra_);
        c_MotController_Destroy(motor_);
        c_SimDestroyAll();
    }

    void* motor_ = nullptr;
    void* orchestra_ = nullptr;
};

TEST_F(OrchestraPlayTest, TheDeviceFollowsTheNotesWithPauseAndStop) {
    // Two long notes, then a short silence before the song ends at 1600 ms.
    const TempMusicFile song(Song({{{440, 7, 0, 800}, {660, 9, 800, 1500}}}));
    ASSERT_EQ(c_Orchestra_LoadMusic(orchestra_, song.Path()), 0);
    ASSERT_EQ(c_Orchestra_Play(orchestra_), 0);

    ASSERT_TRUE(WhilePlaying(orchestra_, [] { return Physics("Demand0") == 440.0; })) << Physics("Demand0");
    EXPECT_EQ(Physics("Demand1"), 7.0);
    EXPECT_EQ(Physics("AppliedMode"), 13.0);
    EXPECT_TRUE(Playing(orchestra_));
    const int32_t early = SongTime(orchestra_);
    ASSERT_TRUE(WhilePlaying(orchestra_, [&] { return SongTime(orchestra_) > early; }));

    ASSERT_EQ(c_Orchestra_Pause(orchestra_), 0);
    EXPECT_FALSE(Playing(orchestra_));
    const int32_t paused = SongTime(orchestra_);
    const uint64_t ticksAtPause = PlayerTicks(orchestra_);
    ASSERT_TRUE(WaitUntil([&] { return PlayerTicks(orchestra_) >= ticksAtPause + 6; }));  // six that must not count
    EXPECT_EQ(SongTime(orchestra_), paused);

    ASSERT_EQ(c_Orchestra_Play(orchestra_), 0);
    ASSERT_TRUE(WhilePlaying(orchestra_, [] { return Physics("Demand0") == 660.0; }))
        << "time " << SongTime(orchestra_) << " playing " << Playing(orchestra_) << " demand " << Physics("Demand0");
    EXPECT_EQ(Physics("Demand1"), 9.0);
    EXPECT_GE(SongTime(orchestra_), 800);

    ASSERT_EQ(c_Orchestra_Stop(orchestra_), 0);
    EXPECT_EQ(SongTime(orchestra_), 0);
    EXPECT_FALSE(Playing(orchestra_));
    ASSERT_TRUE(WaitUntil([] { return Physics("Demand0") == 0.0; })) << "stopping silences";
}

TEST_F(OrchestraPlayTest, PercentOutputAfterTheLastNotePausesWithItsRecord) {
    const TempMusicFile song(Song({{{440, 7, 0, 100}}}));
    ASSERT_EQ(c_Orchestra_LoadMusic(orchestra_, song.Path()), 0);
    ASSERT_EQ(c_Orchestra_Play(orchestra_), 0);
    LogProbe probe;
    auto interruptions = [&] {
        std::vector<zorv::aldrith::platform::LogRecord> out;
        for (const auto& r : probe.Records()) {
            if (r.code == -906) out.push_back(r);
        }
        return out;
    };
    // Counted first, then seen playing: no interruption slipped in between.
    size_t before = 0;
    ASSERT_TRUE(WhilePlaying(orchestra_, [&] {
        before = interruptions().size();
        return SongTime(orchestra_) > 200 && Playing(orchestra_);
    }));
    EXPECT_EQ(Physics("Demand0"), 0.0) << "silent after the last note";

    ASSERT_EQ(c_MotController_Set_4(motor_, 0, 0, 0.25, 0.0), 0);
    // The song pauses first and then logs: wait for the record.
    ASSERT_TRUE(WaitUntil([&] { return interruptions().size() > before; }));
    EXPECT_FALSE(Playing(orchestra_));
    const auto records = interruptions();
    ASSERT_EQ(records.size(), before + 1);
    const auto& r = records.back();
    EXPECT_EQ(r.origin, "Orchestra");
    EXPECT_EQ(r.function, "");
    EXPECT_EQ(r.hierarchy, 0);
    EXPECT_EQ(r.stackTrace, "");
    // The instrument was not in music mode, so it is not disabled: the percent output stands (a
    // disable would hold the device at mode 15 for good). A disable sent before the record would
    // have reached the device within a few of its control periods.
    ASSERT_TRUE(AwaitSimulatedMs(HooksOf(DeviceType::MorvoZD), kDeviceNumber, 50));
    EXPECT_TRUE(WaitUntil([] { return Physics("AppliedMode") == 0.0; })) << Physics("AppliedMode");
}

TEST_F(OrchestraPlayTest, DestroyingAPlayingOrchestraLeavesItsInstrumentAlone) {
    const TempMusicFile song(Song({{{440, 7, 0, 60000}}}));
    ASSERT_EQ(c_Orchestra_LoadMusic(orchestra_, song.Path()), 0);
    ASSERT_EQ(c_Orchestra_Play(orchestra_), 0);
    ASSERT_TRUE(WhilePlaying(orchestra_, [] { return Physics("Demand0") == 440.0; }));

    ASSERT_EQ(c_Orchestra_Destroy(orchestra_), 0);
    ASSERT_EQ(c_MotController_Set_4(motor_, 0, 0, 0.25, 0.0), 0);
    ASSERT_TRUE(WaitUntil([] { return Physics("AppliedMode") == 0.0; }));
    // A player still ticking would show within a few of its ticks.
    ASSERT_TRUE(AwaitSimulatedMs(HooksOf(DeviceType::MorvoZD), kDeviceNumber, 60));
    EXPECT_TRUE(WaitUntil([] { return Physics("AppliedMode") == 0.0; })) << Physics("AppliedMode");
    EXPECT_NE(Physics("Demand0"), 440.0);
    EXPECT_EQ(c_Orchestra_Play(orchestra_), -601);
}

// Many orchestras created and destroyed while playing on one instrument, from two threads.
TEST_F(OrchestraPlayTest, OrchestrasComeAndGoWhilePlaying) {
    const TempMusicFile song(Song({{{440, 7, 0, 60000}}}));
    auto churn = [&] {
        for (int i = 0; i < 10; ++i) {
            void* o = c_Orchestra_Create0();
            c_Orchestra_AddInstrument(o, motor_);
            c_Orchestra_LoadMusic(o, song.Path());
            c_Orchestra_Play(o);
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
            EXPECT_EQ(c_Orchestra_Destroy(o), 0);
        }
    };
    std::thread a(churn);
    std::thread b(churn);
    a.join();
    b.join();
}

}  // namespace

}  // namespace orchestra_play_test
