#pragma once

// A song for the orchestra: a small little-endian binary file.
//
//   offset 0      header word; bits 31-24 the format version (1), bits 23-0 kept, not interpreted
//   offset 4      track count T (uint16)
//   offset 6      T note counts (uint16 each), track 0 first
//   then          the notes of every track in track order, 12 bytes each:
//                 value 0 (uint16), value 1 (uint16), start ms (uint32), end ms (uint32)
//   end           trailer (uint32): trailer + the unsigned sum of every byte before it == 0 mod 2^32
//
// Bytes after the trailer are not read. The counts in a file are only claims: they are checked
// against the file's size before a note is read or stored, so a short file that claims 65535
// tracks of 65535 notes is refused at once, and a file larger than any song can be (kMaxFileBytes)
// is refused before a byte of it is read.

#include <cstdint>
#include <istream>
#include <vector>

#include "platform/error_table.h"

namespace zorv::aldrith::music {

struct Note {
    uint16_t value0 = 0;
    uint16_t value1 = 0;
    uint32_t startMs = 0;
    uint32_t endMs = 0;
};

struct Track {
    uint16_t nextNote = 0;
    uint16_t noteCount = 0;      // as the file claims it
    uint32_t lastSilenceMs = 0;  // 0: no silence yet
    std::vector<Note> notes;     // the notes actually read
};

class OrchestraMusic {
public:
    static constexpr uint8_t kMaximumVersion = 1;
    static constexpr uint8_t kMinimumVersion = 1;
    // Where songs are deployed on a robot; tried before the path as given.
    static constexpr char kDeployFolder[] = "/home/lvuser/deploy/";
    // The largest file loaded: 16 MiB holds 1.4 million notes (an hour of twenty tracks at ten notes
    // a second is under 9 MiB). A song in memory takes about its file's size.
    static constexpr uint64_t kMaxFileBytes = 16u * 1024 * 1024;

    // 0 and loaded, or -900 (no such file, or not a regular file), -901 (the file is larger than
    // kMaxFileBytes, or shorter than its fields or counts say), -902 (version too new), -903
    // (trailer check fails), -905 (version too old). A failure keeps the track counts read so far
    // and leaves the song not loaded. Notes are read only once the size holds them all, so a failure
    // keeps none, unless the bytes end before that size (a file that shrank while it was read).
    // Never waits on a pipe or a device.
    ErrorCode LoadFile(const char* path);
    // The same from an open stream positioned at the header word, of which sizeBytes are the song's.
    ErrorCode Load(std::istream& in, uint64_t sizeBytes);

    bool IsLoaded() const { return loaded_; }
    // Every track starts again at its first note, with no silence yet.
    void Rewind();

    std::vector<Track>& Tracks() { return tracks_; }
    const std::vector<Track>& Tracks() const { return tracks_; }
    uint32_t HeaderWord() const { return headerWord_; }

private:
    bool loaded_ = false;
    std::vector<Track> tracks_;
    uint32_t headerWord_ = 0;
};

}  // namespace zorv::aldrith::music
