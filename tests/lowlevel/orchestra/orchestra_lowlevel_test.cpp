// The player stepped tick by tick (no playback thread) against recorded instruments.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/log_probe.h"
#include "lowlevel/orchestra_lowlevel.h"
#include "music_file.h"

namespace zorv::aldrith::music {
namespace {

using testing_support::Song;
using testing_support::SongNote;
using testing_support::TempMusicFile;

// Steps the music player by hand and compares the commands, states and song times that result with
// exact expectations. Two plain functions play the part of the instruments: one logs each command
// into the test's Band, the other answers mode queries from it, and both reach it through a global
// pointer that the fixture sets and clears. A test usually adds instruments, loads a song through
// a temporary file, starts playing and ticks. A tick that plays moves song time on by 10 ms, and
// its commands carry the time read before it.
struct Command {
    uint32_t atMs;  // song time when sent
    void* instrument;
    int32_t mode;
    int32_t demand1Type;
    double demand0;
    double demand1;
    // Compares the fields exactly, the doubles included, so an expected list pins the time, order,
    // target and values of the commands at once.
    bool operator==(const Command&) const = default;
};

// Instruments that record every command and report the mode they are told to (13 by default). A
// mode of -601 makes the read fail without writing, as the C function does for an unknown handle.
struct Band {
    std::vector<Command> commands;
    std::map<void*, int32_t> modes;
    // Changed only by the fixture's Tick() or by a test itself. A command sent outside a tick,
    // such as the silence of a load, carries whatever was stamped last, or 0 if nothing was.
    uint32_t now = 0;
};
// The port takes plain functions with no context argument, so they find the current test's band
// through this pointer. It is valid only while a fixture object lives.
Band* g_band = nullptr;

int32_t RecordSet(void* instrument, int32_t mode, int32_t demand1Type, double d0, double d1) {
    g_band->commands.push_back({g_band->now, instrument, mode, demand1Type, d0, d1});
    return 0;
}
int32_t ReportMode(void* instrument, int32_t* mode) {
    const auto it = g_band->modes.find(instrument);
    const int32_t reported = it == g_band->modes.end() ? 13 : it->second;
    // Returns before the write, so the caller's variable keeps its old value and only the return
    // code tells that the read failed.
    if (reported == -601) return -601;
    *mode = reported;
    return 0;
}

// Made-up addresses that serve only as identities: the two functions above compare or store them
// and never dereference them.
void* const kInstrument0 = reinterpret_cast<void*>(0x1000);
void* const kInstrument1 = reinterpret_cast<void*>(0x2000);

class OrchestraTest : public ::testing::Test {
protected:
    // The pointer is set before a test body can call the player, and cleared again so that no
    // later test records into a dead band.
    OrchestraTest() { g_band = &band_; }
    ~OrchestraTest() override { g_band = nullptr; }

    ErrorCode Load(const std::vector<std::vector<SongNote>>& tracks) {
        file_ = std::make_unique<TempMusicFile>(Song(tracks));
        return player_.LoadMusic(file_->Path());
    }
    int32_t Time() {
        // Starts from -1, which is no song time a test expects, so a call that leaves the output
        // unwritten shows up as a failure.
        int32_t t = -1;
        player_.GetCurrentTime(&t);
        return t;
    }
    // One thread pass, commands stamped with the song time before it.
    void Tick() {
        // Must be read before the pass, because the pass moves time on: the first playing tick is
        // stamped 0 and leaves the time at 10.
        band_.now = static_cast<uint32_t>(Time());
        player_.Tick();
    }
    // Play, then the pass that finds every instrument in music mode; commands so far forgotten.
    void StartPlaying() {
        // A failed assertion here returns from this helper only, and the calling test carries on.
        ASSERT_EQ(player_.Play(), 0);
        Tick();
        ASSERT_EQ(player_.State(), OrchestraState::kPlaying);
        // Loading has already sent each instrument a silence, which would otherwise stand at the
        // head of every expected list.
        band_.commands.clear();
    }
    std::vector<Command> CommandsTo(void* instrument) const {
        std::vector<Command> out;
        for (const Command& c : band_.commands) {
            if (c.instrument == instrument) out.push_back(c);
        }
        return out;
    }

    Band band_;
    Orchestra_LowLevel player_{InstrumentPort{RecordSet, ReportMode}, Orchestra_LowLevel::Thread::kNone};
    std::unique_ptr<TempMusicFile> file_;
};

// A sounding note is mode 13 with second demand type 1 and the note's two values. A silence stays
// in mode 13 with type 0 and zero demands, so it does not take the instrument out of music mode.
Command Sound(uint32_t at, void* instrument, double v0, double v1) { return {at, instrument, 13, 1, v0, v1}; }
Command Silence(uint32_t at, void* instrument) { return {at, instrument, 13, 0, 0.0, 0.0}; }

// The two notes back to back: the first sounds from 0 to 90, is silenced at 100, and the second
// waits out the tolerance (100 and 110) and sounds from 120 on.
TEST_F(OrchestraTest, BackToBackNotesWaitOutTheToleranceAfterASilence) {
    player_.AddInstrument(kInstrument0);
    ASSERT_EQ(Load({{{440, 7, 0, 100}, {330, 9, 100, 200}}}), 0);
    StartPlaying();
    // The 22 passes are stamped 0 to 210 and leave the time at 220. A note is sent again on every
    // pass it lasts, so the first gives ten commands (0 to 90) and the second eight (120 to 190).
    // The passes at 110 and 210 send nothing.
    for (int i = 0; i < 22; ++i) Tick();
    std::vector<Command> expected;
    for (uint32_t t = 0; t <= 90; t += 10) expected.push_back(Sound(t, kInstrument0, 440, 7));
    expected.push_back(Silence(100, kInstrument0));
    for (uint32_t t = 120; t <= 190; t += 10) expected.push_back(Sound(t, kInstrument0, 330, 9));
    expected.push_back(Silence(200, kInstrument0));
    EXPECT_EQ(band_.commands, expected);
    EXPECT_EQ(Time(), 220);
}

TEST_F(OrchestraTest, ALateNoteIsNotSentInTheTickThatEndsThePreviousOne) {
    player_.AddInstrument(kInstrument0);
    // The second note should start at 10, while the first still sounds until 30. The pass at 30
    // sends only the silence, the one at 40 sends nothing, and the late note first sounds at 50,
    // which is 20 ms after the silence.
    ASSERT_EQ(Load({{{1, 1, 0, 30}, {2, 2, 10, 100}}}), 0);
    StartPlaying();
    for (int i = 0; i < 6; ++i) Tick();
    const std::vector<Command> expected = {Sound(0, kInstrument0, 1, 1),  Sound(10, kInstrument0, 1, 1),
                                           Sound(20, kInstrument0, 1, 1), Silence(30, kInstrument0),
                                           Sound(50, kInstrument0, 2, 2)};
    EXPECT_EQ(band_.commands, expected);
}

TEST_F(OrchestraTest, TwoTracksOneInstrumentPlaysOnlyTrackZero) {
    player_.AddInstrument(kInstrument0);
    ASSERT_EQ(Load({{{100, 1, 0, 50}}, {{200, 2, 0, 50}}}), 0);
    StartPlaying();
    Tick();
    // One command in all: the second track has no instrument at its index and is dropped, not
    // merged into the first.
    EXPECT_EQ(band_.commands, std::vector<Command>{Sound(0, kInstrument0, 100, 1)});
}

TEST_F(OrchestraTest, TrackIDrivesInstrumentI) {
    player_.AddInstrument(kInstrument0);
    player_.AddInstrument(kInstrument1);
    ASSERT_EQ(Load({{{100, 1, 0, 50}}, {{200, 2, 0, 50}}}), 0);
    StartPlaying();
    Tick();
    EXPECT_EQ(band_.commands, (std::vector<Command>{Sound(0, kInstrument0, 100, 1), Sound(0, kInstrument1, 200, 2)}));
}

enum class Op { kPlay, kPause, kStop };
struct TransitionCase {
    const char* name;
    OrchestraState from;
    Op op;
    ErrorCode code;
    OrchestraState to;
    // True if the call must send exactly one command, as the test adds a single instrument.
    bool silences;
};

class OrchestraTransitions : public OrchestraTest, public ::testing::WithParamInterface<TransitionCase> {
protected:
    // Brings a fresh player to the wanted state by the shortest path: a load gives stopped, Play
    // gives starting, one tick gives playing, and Pause then gives paused. An assertion that fails
    // here only leaves the helper, so the test checks the state again afterwards.
    void Reach(OrchestraState state) {
        if (state == OrchestraState::kEmpty) return;
        ASSERT_EQ(Load({{{1, 1, 0, 1000}}}), 0);
        if (state == OrchestraState::kStopped) return;
        ASSERT_EQ(player_.Play(), 0);
        if (state == OrchestraState::kStarting) return;
        // The first tick only moves from starting to playing. The second plays and brings time to
        // 10, so that a rewind can be told from time that never moved.
        Tick();
        Tick();  // time 10
        if (state == OrchestraState::kPlaying) return;
        ASSERT_EQ(player_.Pause(), 0);
    }
};

TEST_P(OrchestraTransitions, GivesItsCodeStateAndSilence) {
    const TransitionCase& c = GetParam();
    player_.AddInstrument(kInstrument0);
    Reach(c.from);
    ASSERT_EQ(player_.State(), c.from);
    const int32_t timeBefore = Time();
    // Drops the silences and notes sent on the way to the state, leaving only what the tested call
    // sends.
    band_.commands.clear();
    const ErrorCode code = c.op == Op::kPlay ? player_.Play() : c.op == Op::kPause ? player_.Pause() : player_.Stop();
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(player_.State(), c.to);
    EXPECT_EQ(band_.commands.size(), c.silences ? 1u : 0u);
    bool playing = false;
    player_.IsPlaying(&playing);
    EXPECT_EQ(playing, c.to == OrchestraState::kStarting || c.to == OrchestraState::kPlaying);
    // Only a stop rewinds time; nothing else moves it.
    EXPECT_EQ(Time(), c.op == Op::kStop && code == 0 ? 0 : timeBefore);
}

using S = OrchestraState;
// Silence is expected only when a pause or stop ends starting or playing, since a stopped or
// paused player has already been silenced. Play from paused goes back to starting, not straight to
// playing, so the instruments' modes are checked again. Repeating Play while starting or playing
// succeeds and changes nothing.
INSTANTIATE_TEST_SUITE_P(
    PerState, OrchestraTransitions,
    ::testing::Values(TransitionCase{"PlayWhenEmpty", S::kEmpty, Op::kPlay, -904, S::kEmpty, false},
                      TransitionCase{"PauseWhenEmpty", S::kEmpty, Op::kPause, -904, S::kEmpty, false},
                      TransitionCase{"StopWhenEmpty", S::kEmpty, Op::kStop, -904, S::kEmpty, false},
                      TransitionCase{"PlayWhenStopped", S::kStopped, Op::kPlay, 0, S::kStarting, false},
                      TransitionCase{"PauseWhenStopped", S::kStopped, Op::kPause, -904, S::kStopped, false},
                      TransitionCase{"StopWhenStopped", S::kStopped, Op::kStop, 0, S::kStopped, false},
                      TransitionCase{"PlayWhenStarting", S::kStarting, Op::kPlay, 0, S::kStarting, false},
                      TransitionCase{"PauseWhenStarting", S::kStarting, Op::kPause, 0, S::kPaused, true},
                      TransitionCase{"StopWhenStarting", S::kStarting, Op::kStop, 0, S::kStopped, true},
                      TransitionCase{"PlayWhenPlaying", S::kPlaying, Op::kPlay, 0, S::kPlaying, false},
                      TransitionCase{"PauseWhenPlaying", S::kPlaying, Op::kPause, 0, S::kPaused, true},
                      TransitionCase{"StopWhenPlaying", S::kPlaying, Op::kStop, 0, S::kStopped, true},
                      TransitionCase{"PlayWhenPaused", S::kPaused, Op::kPlay, 0, S::kStarting, false},
                      TransitionCase{"PauseWhenPaused", S::kPaused, Op::kPause, 0, S::kPaused, false},
                      TransitionCase{"StopWhenPaused", S::kPaused, Op::kStop, 0, S::kStopped, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OrchestraTest, StopRewindsTheSongToItsFirstNote) {
    player_.AddInstrument(kInstrument0);
    ASSERT_EQ(Load({{{1, 1, 0, 20}, {2, 2, 40, 60}}}), 0);
    StartPlaying();
    // Five passes, stamped 0 to 40, go beyond the first note's end at 20 and reach the second
    // note's start at 40. Without a rewind the replay could not begin with the first note.
    for (int i = 0; i < 5; ++i) Tick();
    ASSERT_EQ(player_.Stop(), 0);
    StartPlaying();
    Tick();
    EXPECT_EQ(band_.commands, std::vector<Command>{Sound(0, kInstrument0, 1, 1)});
}

TEST_F(OrchestraTest, StartingWaitsUntilEveryInstrumentReportsMusicMode) {
    player_.AddInstrument(kInstrument0);
    player_.AddInstrument(kInstrument1);
    band_.modes[kInstrument1] = 0;
    ASSERT_EQ(Load({{{1, 1, 0, 100}}}), 0);
    ASSERT_EQ(player_.Play(), 0);
    // Removes the silences sent by the load, so the two seen below come from the starting pass
    // itself.
    band_.commands.clear();
    Tick();
    EXPECT_EQ(player_.State(), OrchestraState::kStarting);
    // While waiting, each pass sends both instruments a silence in mode 13, including the one that
    // is not there yet, and song time stays at 0.
    EXPECT_EQ(band_.commands, (std::vector<Command>{Silence(0, kInstrument0), Silence(0, kInstrument1)}));
    EXPECT_EQ(Time(), 0);
    band_.modes[kInstrument1] = 13;
    Tick();
    EXPECT_EQ(player_.State(), OrchestraState::kPlaying);
}

// A handle whose mode cannot be read (-601, nothing written) never counts as being in music mode.
TEST_F(OrchestraTest, AFailedModeReadIsNotMusicMode) {
    player_.AddInstrument(kInstrument0);
    band_.modes[kInstrument0] = -601;
    ASSERT_EQ(Load({{{1, 1, 0, 100}}}), 0);
    ASSERT_EQ(player_.Play(), 0);
    for (int i = 0; i < 3; ++i) Tick();
    EXPECT_EQ(player_.State(), OrchestraState::kStarting);
}

TEST_F(OrchestraTest, AnInstrumentLeavingMusicModePausesDisablesTheOthersAndLogs) {
    testing_support::LogProbe probe;
    player_.AddInstrument(kInstrument0);
    player_.AddInstrument(kInstrument1);
    ASSERT_EQ(Load({{{1, 1, 0, 100}}, {{2, 2, 0, 100}}}), 0);
    StartPlaying();
    Tick();
    band_.commands.clear();
    // Only what the next tick logs is to be counted.
    probe.Clear();
    band_.modes[kInstrument1] = 0;  // someone commanded percent output
    Tick();
    EXPECT_EQ(player_.State(), OrchestraState::kPaused);
    // Only the instrument still in music mode gets the mode 15 command. The one that left is sent
    // nothing, so the player does not override what it was told. Time stays at 10 because this
    // pass plays no notes.
    EXPECT_EQ(band_.commands, (std::vector<Command>{{10, kInstrument0, 15, 0, 0.0, 0.0}}));
    EXPECT_EQ(Time(), 10);
    const auto records = probe.Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].code, -906);
    EXPECT_EQ(records[0].origin, "Orchestra");
    EXPECT_EQ(records[0].function, "");
    EXPECT_EQ(records[0].hierarchy, 0);
    EXPECT_EQ(records[0].stackTrace, "");
}

TEST_F(OrchestraTest, AFailedLoadDuringPlaySilencesFirstAndEmptiesThePlayer) {
    player_.AddInstrument(kInstrument0);
    ASSERT_EQ(Load({{{1, 1, 0, 100}}}), 0);
    StartPlaying();
    Tick();
    band_.commands.clear();
    // The load is not a tick, so the stamp is set by hand; otherwise the silence would carry 0
    // from the last pass.
    band_.now = static_cast<uint32_t>(Time());
    EXPECT_EQ(player_.LoadMusic("/nonexistent/za/song.bin"), -900);
    EXPECT_EQ(band_.commands, std::vector<Command>{Silence(10, kInstrument0)});
    EXPECT_EQ(player_.State(), OrchestraState::kEmpty);
    EXPECT_EQ(Time(), 0);
    EXPECT_EQ(player_.Play(), -904);
    Tick();  // the thread does not resurrect a failed song
    EXPECT_EQ(player_.State(), OrchestraState::kEmpty);
}

TEST_F(OrchestraTest, FailedLoadsOfEveryKindLeaveStateZero) {
    // The first is too short for the 4-byte header. In the last, the bytes before the trailer add
    // up to 1, so the trailer would have to be 0xffffffff, but it reads 0xffffff00.
    const std::vector<std::vector<uint8_t>> bad = {
        {0x00, 0x00},                                                // -901
        Song({}, 0x02000000),                                        // -902
        Song({}, 0x00000000),                                        // -905
        {0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0xff, 0xff, 0xff}, // -903
    };
    for (const auto& bytes : bad) {
        // A good song is loaded before each bad one, so every failure has a loaded song to clear.
        ASSERT_EQ(Load({{{1, 1, 0, 100}}}), 0);
        const TempMusicFile file(bytes);
        EXPECT_NE(player_.LoadMusic(file.Path()), 0);
        EXPECT_EQ(player_.State(), OrchestraState::kEmpty);
        EXPECT_EQ(player_.Play(), -904);
    }
}

TEST_F(OrchestraTest, ASuccessfulLoadStopsAndSilences) {
    player_.AddInstrument(kInstrument0);
    ASSERT_EQ(Load({{{1, 1, 0, 100}}}), 0);
    EXPECT_EQ(band_.commands, std::vector<Command>{Silence(0, kInstrument0)});
    EXPECT_EQ(player_.State(), OrchestraState::kStopped);
    EXPECT_EQ(player_.Pause(), -904);
    EXPECT_EQ(player_.Stop(), 0);
}

TEST_F(OrchestraTest, InstrumentsMayRepeatAndBeCleared) {
    player_.AddInstrument(kInstrument0);
    player_.AddInstrument(kInstrument0);
    ASSERT_EQ(Load({{{1, 1, 0, 100}}}), 0);
    // One silence per entry in the list, not per distinct instrument.
    EXPECT_EQ(band_.commands.size(), 2u);
    player_.ClearInstruments();
    band_.commands.clear();
    // With no instruments there is none to wait for, so the first pass already reaches playing.
    StartPlaying();
    Tick();
    EXPECT_TRUE(band_.commands.empty());
}

TEST_F(OrchestraTest, DescriptionIsEmpty) {
    // Filled beforehand, so the empty string can only come from the call writing a terminator.
    char buffer[8] = {'x', 'x'};
    int32_t length = -1;
    player_.GetDescription(buffer, sizeof buffer, &length);
    EXPECT_STREQ(buffer, "");
}

}  // namespace
}  // namespace zorv::aldrith::music
