/*
 * Steps a loaded song through a list of instruments, driven by a playback thread that runs one
 * tick, waits, and repeats. The calls mostly just change the state under the player mutex, and the
 * next tick acts on it: starting waits for the instruments' mode, playing sends notes and advances
 * the time. The song position is held twice, as the time and as each track's next-note index, so
 * the two are always reset together. Pausing touches neither, which lets a later start resume in
 * place.
 */
#include "lowlevel/orchestra_lowlevel.h"

#include <chrono>

#include "platform/console_print.h"
#include "platform/logger.h"

namespace zorv::aldrith::music {

Orchestra_LowLevel::Orchestra_LowLevel(InstrumentPort port, Thread thread) : port_(port) {
    if (thread == Thread::kStart) playback_.Start([this] { ThreadLoop(); });
}

Orchestra_LowLevel::~Orchestra_LowLevel() {
    // The thread may be inside a tick: the stop waits for it, so no lock of the thread is held here.
    playback_.Stop(platform::Worker::kDestructorWait);
}

ErrorCode Orchestra_LowLevel::LoadMusic(const char* path) {
    // The file is read before the player mutex is taken: the playback thread and the other calls
    // go on meanwhile, and the song changes in one step.
    OrchestraMusic loaded;
    const ErrorCode code = loaded.LoadFile(path);
    std::lock_guard<std::mutex> lock(mutex_);
    music_ = std::move(loaded);
    const OrchestraState was = State();
    // Must come before the state changes: after a failed load the state is empty, and no later
    // tick would end a note still sounding.
    if (was == OrchestraState::kStarting || was == OrchestraState::kPlaying) SilenceAllLocked();
    timeMs_.store(0);
    RewindLocked();
    if (code == error::kOk) {
        SetState(OrchestraState::kStopped);
        SilenceAllLocked();
    } else {
        SetState(OrchestraState::kEmpty);
    }
    return code;
}

ErrorCode Orchestra_LowLevel::Play() {
    std::lock_guard<std::mutex> lock(mutex_);
    switch (State()) {
        case OrchestraState::kEmpty:
            return error::kInvalidOrchestraAction;
        case OrchestraState::kStopped:
        case OrchestraState::kStarting:
        case OrchestraState::kPaused:
            // Only a request: a tick makes it playing once the instruments report the mode. Time
            // and note indexes stay, so a paused song goes on where it was.
            SetState(OrchestraState::kStarting);
            return error::kOk;
        case OrchestraState::kPlaying:
            return error::kOk;
    }
    return error::kOk;
}

ErrorCode Orchestra_LowLevel::Pause() {
    std::lock_guard<std::mutex> lock(mutex_);
    switch (State()) {
        case OrchestraState::kEmpty:
        case OrchestraState::kStopped:
            return error::kInvalidOrchestraAction;
        case OrchestraState::kStarting:
        case OrchestraState::kPlaying:
            SetState(OrchestraState::kPaused);
            SilenceAllLocked();
            return error::kOk;
        case OrchestraState::kPaused:
            return error::kOk;
    }
    return error::kOk;
}

ErrorCode Orchestra_LowLevel::Stop() {
    std::lock_guard<std::mutex> lock(mutex_);
    switch (State()) {
        case OrchestraState::kEmpty:
            return error::kInvalidOrchestraAction;
        case OrchestraState::kStopped:
            return error::kOk;
        case OrchestraState::kStarting:
        case OrchestraState::kPlaying:
            // Only these two states need silencing; a paused player has already sent its
            // instruments their last command.
            SilenceAllLocked();
            [[fallthrough]];
        case OrchestraState::kPaused:
            SetState(OrchestraState::kStopped);
            timeMs_.store(0);
            // Goes with the time reset: with old indexes, the notes already played would be
            // skipped on the next start.
            RewindLocked();
            return error::kOk;
    }
    return error::kOk;
}

ErrorCode Orchestra_LowLevel::IsPlaying(bool* playing) const {
    const OrchestraState state = State();
    *playing = state == OrchestraState::kStarting || state == OrchestraState::kPlaying;
    return error::kOk;
}

ErrorCode Orchestra_LowLevel::GetCurrentTime(int32_t* timeMs) const {
    *timeMs = static_cast<int32_t>(timeMs_.load());
    return error::kOk;
}

ErrorCode Orchestra_LowLevel::AddInstrument(void* instrument) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The position in this list picks the track, so the order of the calls matters. An instrument
    // added during a song that does not report the music mode makes the next tick pause the song.
    instruments_.push_back(instrument);
    return error::kOk;
}

ErrorCode Orchestra_LowLevel::ClearInstruments() {
    std::lock_guard<std::mutex> lock(mutex_);
    instruments_.clear();
    return error::kOk;
}

void Orchestra_LowLevel::GetDescription(char* buffer, int32_t capacity, int32_t* length) const {
    // A capacity of zero or less leaves the buffer untouched and gives length 0; the check also
    // keeps a negative value from turning into a huge size_t.
    const size_t written =
        capacity > 0 ? platform::CopyStringToCharBuffer(buffer, static_cast<size_t>(capacity), description_) : 0;
    *length = static_cast<int32_t>(written);
}

void Orchestra_LowLevel::Tick() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++ticksDone_;
    switch (State()) {
        case OrchestraState::kEmpty:
            if (music_.IsLoaded()) {
                SetState(OrchestraState::kStopped);
                SilenceAllLocked();
            }
            return;
        case OrchestraState::kStarting: {
            // The silent command also carries the music mode, so repeating it each tick is what
            // brings the instruments into that mode.
            SilenceAllLocked();
            // Stays true with no instruments, so an empty list starts playing at the first tick.
            bool allInMusicMode = true;
            for (void* instrument : instruments_) allInMusicMode &= AppliedModeOf(instrument) == kMusicToneMode;
            if (allInMusicMode) SetState(OrchestraState::kPlaying);
            return;
        }
        case OrchestraState::kPlaying: {
            // All modes are read before anything is commanded, since one instrument that left the
            // mode stops the whole song.
            std::vector<void*> inMusicMode;
            bool interrupted = false;
            for (void* instrument : instruments_) {
                if (AppliedModeOf(instrument) == kMusicToneMode) {
                    inMusicMode.push_back(instrument);
                } else {
                    interrupted = true;
                }
            }
            if (interrupted) {
                SetState(OrchestraState::kPaused);
                // Instruments that left the mode were given another command, so they are left
                // alone; just the ones still in music mode are disabled. The time does not advance
                // on this path.
                for (void* instrument : inMusicMode) port_.set(instrument, kDisabledMode, 0, 0.0, 0.0);
                platform::Logger::GetInstance().Log(error::kMusicInterrupted, kLogOrigin, "", 0, "");
                return;
            }
            // Notes go out before the time advances, so the first tick plays at time 0 and a note
            // starting at 0 is not late.
            PlayTickLocked();
            timeMs_.store(timeMs_.load() + kTickMs);
            return;
        }
        case OrchestraState::kStopped:
        case OrchestraState::kPaused:
            return;
    }
}

void Orchestra_LowLevel::PlayTickLocked() {
    const uint32_t now = timeMs_.load();
    std::vector<Track>& tracks = music_.Tracks();
    // Stops at the shorter list: tracks without an instrument are not played, and instruments
    // without a track get no notes.
    for (size_t i = 0; i < tracks.size() && i < instruments_.size(); ++i) {
        Track& track = tracks[i];
        void* instrument = instruments_[i];
        // The end is handled before the start, so the start check below already looks at the
        // following note. At most one note per track is ended in a tick.
        if (track.nextNote < track.notes.size() && now >= track.notes[track.nextNote].endMs) {
            port_.set(instrument, kMusicToneMode, 0, 0.0, 0.0);
            track.lastSilenceMs = now;
            ++track.nextNote;
        }
        if (track.nextNote < track.notes.size() && now >= track.notes[track.nextNote].startMs) {
            // Zero means no silence yet. With a note ending at 500 and the next starting there,
            // ticks 500 and 510 are held back (differences 0 and 10) and the note sounds from 520.
            const bool justSilenced = track.lastSilenceMs != 0 && now - track.lastSilenceMs <= kResendToleranceMs;
            if (!justSilenced) {
                const Note& note = track.notes[track.nextNote];
                // Sent again on every tick until the note's end, not just at its start.
                port_.set(instrument, kMusicToneMode, 1, note.value0, note.value1);
            }
        }
    }
}

void Orchestra_LowLevel::SilenceAllLocked() {
    // Demand type 0 with zero values silences while keeping the music mode, which the starting and
    // playing checks rely on.
    for (void* instrument : instruments_) port_.set(instrument, kMusicToneMode, 0, 0.0, 0.0);
}

void Orchestra_LowLevel::RewindLocked() { music_.Rewind(); }

int32_t Orchestra_LowLevel::AppliedModeOf(void* instrument) const {
    int32_t mode = kDisabledMode;  // a failed read must not count as the music mode
    port_.getAppliedMode(instrument, &mode);
    return mode;
}

void Orchestra_LowLevel::ThreadLoop() {
    while (!playback_.StopRequested()) {
        Tick();
        // The wait also ends early on a stop request. The tick's own run time adds to the 10 ms.
        if (playback_.WaitForStop(std::chrono::milliseconds(kTickMs))) return;
    }
}

}  // namespace zorv::aldrith::music
