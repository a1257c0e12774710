// Fuzzes the music-file loader with any bytes, read from a stream and from a file: both give the
// same code and the same song, a song is loaded exactly when the code is 0, and what was read never
// holds more notes than the bytes could carry: no track is read only in part.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz/fuzz_support.h"
#include "lowlevel/orchestra_music.h"

namespace {

using zorv::aldrith::music::OrchestraMusic;
using zorv::aldrith::music::Track;

constexpr size_t kNoteBytes = 12;

void Require(bool condition, const char* what) { fuzz_support::Require(condition, "music_file", what); }

bool SameSong(const OrchestraMusic& a, const OrchestraMusic& b) {
    if (a.IsLoaded() != b.IsLoaded() || a.Tracks().size() != b.Tracks().size()) return false;
    for (size_t t = 0; t < a.Tracks().size(); ++t) {
        const Track& x = a.Tracks()[t];
        const Track& y = b.Tracks()[t];
        if (x.noteCount != y.noteCount || x.notes.size() != y.notes.size()) return false;
        for (size_t n = 0; n < x.notes.size(); ++n) {
            if (x.notes[n].value0 != y.notes[n].value0 || x.notes[n].value1 != y.notes[n].value1 ||
                x.notes[n].startMs != y.notes[n].startMs || x.notes[n].endMs != y.notes[n].endMs) {
                return false;
            }
        }
    }
    return true;
}

// A file in memory, rewritten for every input and opened by its path under /proc.
int SongFile() {
    static const int fd = ::memfd_create("song", MFD_CLOEXEC);
    return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    OrchestraMusic fromStream;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size), std::ios::binary);
    const auto code = fromStream.Load(in, size);
    Require((code == 0) == fromStream.IsLoaded(), "loaded without success, or success without a song");

    size_t notes = 0;
    for (const Track& track : fromStream.Tracks()) {
        Require(track.notes.size() <= track.noteCount, "more notes than the track claims");
        if (fromStream.IsLoaded()) Require(track.notes.size() == track.noteCount, "a loaded track is short");
        // Counts are checked against the size before any note is read, and the bytes cannot shrink.
        Require(track.notes.empty() || track.notes.size() == track.noteCount, "a track was read only in part");
        notes += track.notes.size();
    }
    Require(fromStream.Tracks().size() * 2 <= size, "more tracks than note counts in the bytes");
    Require(notes <= size / kNoteBytes + 1, "more notes than the bytes carry");

    const int fd = SongFile();
    Require(fd >= 0, "no memory file");
    Require(::ftruncate(fd, 0) == 0 && ::pwrite(fd, data, size, 0) == static_cast<ssize_t>(size), "write failed");
    OrchestraMusic fromFile;
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    Require(fromFile.LoadFile(path.c_str()) == code, "the file gives another code than the stream");
    Require(SameSong(fromStream, fromFile), "the file gives another song than the stream");
    return 0;
}
