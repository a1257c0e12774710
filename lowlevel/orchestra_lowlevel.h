#pragma once

// The music player: plays an OrchestraMusic through motor controllers ("instruments"), track i on
// instrument i. While a note sounds its instrument is commanded in the music-tone mode with the
// note's two values; between notes it is commanded silent in the same mode. A playback thread ticks
// every 10 ms; the song time is the tick count (10 ms per playing tick), so a late tick delays the
// song instead of skipping notes.
//
// States: 0 nothing loaded, 1 loaded and stopped, 2 starting (waiting for every instrument to report
// the music mode), 3 playing, 4 paused.
//
// Locking: one player mutex guards state, time, tracks and instruments; every operation and every
// tick holds it for its whole run, instrument calls included. The instruments are reached through
// an InstrumentPort that the C layer fills with the motor-controller C functions, so the lock order
// is: the caller's device lock, the player mutex, the motor controller's own locks. The playback
// thread takes only the player mutex. State and time are also atomics, so IsPlaying and
// GetCurrentTime read them without waiting for a tick.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "lowlevel/orchestra_music.h"
#include "platform/error_table.h"
#include "platform/worker.h"
#include "protocol/mot_controller_control_modes.h"

namespace zorv::aldrith::music {

// How the player commands and reads an instrument (a motor-controller handle). Results follow the
// motor-controller C functions; the player does not look at the command results.
struct InstrumentPort {
    int32_t (*set)(void* instrument, int32_t controlMode, int32_t demand1Type, double demand0, double demand1);
    int32_t (*getAppliedMode)(void* instrument, int32_t* mode);
};

enum class OrchestraState : uint32_t { kEmpty = 0, kStopped = 1, kStarting = 2, kPlaying = 3, kPaused = 4 };

class Orchestra_LowLevel {
public:
    static constexpr int32_t kMusicToneMode = protocol::mot_controller::control_mode::kMusicTone;
    static constexpr int32_t kDisabledMode = protocol::mot_controller::control_mode::kDisabled;
    static constexpr uint32_t kTickMs = 10;
    // After a silence the next note waits until more than this has passed.
    static constexpr uint32_t kResendToleranceMs = 10;
    // Origin of the record logged when an instrument leaves the music mode.
    static constexpr char kLogOrigin[] = "Orchestra";

    enum class Thread { kStart, kNone };

    // kNone leaves the playback thread unstarted: the owner steps Tick itself (tests).
    explicit Orchestra_LowLevel(InstrumentPort port, Thread thread = Thread::kStart);
    // Stops and joins the playback thread before anything it uses goes. Hold no lock it takes.
    ~Orchestra_LowLevel();
    Orchestra_LowLevel(const Orchestra_LowLevel&) = delete;
    Orchestra_LowLevel& operator=(const Orchestra_LowLevel&) = delete;

    // The file's code; on success state 1, else state 0. Silences the instruments when it interrupts
    // a song; time 0 and tracks rewound either way.
    ErrorCode LoadMusic(const char* path);
    ErrorCode Play();
    ErrorCode Pause();
    ErrorCode Stop();
    ErrorCode IsPlaying(bool* playing) const;
    ErrorCode GetCurrentTime(int32_t* timeMs) const;
    // The same handle may be added twice; nothing is checked.
    ErrorCode AddInstrument(void* instrument);
    ErrorCode ClearInstruments();
    // The description (empty) as CopyStringToCharBuffer copies it; *length its length.
    void GetDescription(char* buffer, int32_t capacity, int32_t* length) const;

    // One pass of the playback thread: acts on the state, advances the time while playing.
    void Tick();
    // The notes of one playing tick at the current time (before the tick's advance). Expects the
    // player mutex held; public so that tests can step it.
    void PlayTickLocked();

    OrchestraState State() const { return state_.load(); }
    // Passes of Tick so far, whatever the state: the marker after which a tick would have shown.
    uint64_t TicksDone() const { return ticksDone_.load(); }
    std::mutex& PlayerMutex() { return mutex_; }

private:
    void SetState(OrchestraState state) { state_.store(state); }
    void SilenceAllLocked();
    void RewindLocked();
    // The applied mode of an instrument, 15 when it cannot be read.
    int32_t AppliedModeOf(void* instrument) const;
    void ThreadLoop();

    const InstrumentPort port_;
    const std::string description_;
    mutable std::mutex mutex_;  // the player mutex
    std::atomic<OrchestraState> state_{OrchestraState::kEmpty};
    std::atomic<uint32_t> timeMs_{0};
    std::atomic<uint64_t> ticksDone_{0};
    std::vector<void*> instruments_;
    OrchestraMusic music_;

    // Last: the thread uses every member above.
    platform::Worker playback_;
};

}  // namespace zorv::aldrith::music
