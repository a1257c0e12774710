#include "lowlevel/orchestra_music.h"

#include <ext/stdio_filebuf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <string>

#include "protocol/music_file.h"

namespace zorv::aldrith::music {
namespace {

namespace file = protocol::music_file;

// Reads little-endian fields and keeps the unsigned sum of every byte read.
class SummingReader {
public:
    explicit SummingReader(std::istream& in) : in_(in) {}

    // Fills `bytes` (zero where the file ended); true when every byte was there.
    template <size_t N>
    bool Read(std::array<uint8_t, N>& bytes) {
        bytes.fill(0);
        in_.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(N));
        const auto got = static_cast<size_t>(in_.gcount());
        for (size_t i = 0; i < got; ++i) sum_ += bytes[i];
        return got == N;
    }
    bool ReadU16(uint16_t& value) {
        std::array<uint8_t, 2> b;
        const bool complete = Read(b);
        value = file::ReadU16(b.data());
        return complete;
    }
    bool ReadU32(uint32_t& value) {
        std::array<uint8_t, 4> b;
        const bool complete = Read(b);
        value = file::ReadU32(b.data());
        return complete;
    }
    uint32_t Sum() const { return sum_; }


private:
    std::istream& in_;
    uint32_t sum_ = 0;
};

constexpr size_t kNoteBytes = file::kNoteBytes;

// A descriptor of path when it is a regular file, else -1. A pipe or a device would make the open
// or the reads wait for a writer that may never come, so the open does not wait and anything but a
// regular file is refused; reads of a regular file never wait, whatever the flag says.
int OpenRegularFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

Note DecodeNote(const std::array<uint8_t, kNoteBytes>& b) {
    const file::NoteRecord note = file::DecodeNote(b);
    return Note{note.value0, note.value1, note.startMs, note.endMs};
}

}  // namespace

ErrorCode OrchestraMusic::LoadFile(const char* path) {
    loaded_ = false;
    tracks_.clear();
    if (path == nullptr) return error::kInvalidParam;
    int fd = OpenRegularFile(std::string(kDeployFolder) + path);
    if (fd < 0) fd = OpenRegularFile(path);
    if (fd < 0) return error::kMusicFileNotFound;
    __gnu_cxx::stdio_filebuf<char> file(fd, std::ios::in | std::ios::binary);  // closes fd when it goes
    struct stat info {};
    if (::fstat(fd, &info) != 0 || info.st_size < 0) return error::kMusicFileWrongSize;
    const auto size = static_cast<uint64_t>(info.st_size);
    if (size > kMaxFileBytes) return error::kMusicFileWrongSize;  // not one byte of it is read
    std::istream in(&file);
    return Load(in, size);
}

ErrorCode OrchestraMusic::Load(std::istream& in, uint64_t sizeBytes) {
    loaded_ = false;
    tracks_.clear();
    tracks_.shrink_to_fit();  // a refused load keeps nothing of the song before it
    SummingReader reader(in);

    if (!reader.ReadU32(headerWord_)) return error::kMusicFileWrongSize;
    const uint8_t version = file::VersionOfHeader(headerWord_);
    if (version < kMinimumVersion) return error::kMusicFileTooOld;
    if (version > kMaximumVersion) return error::kMusicFileTooNew;

    uint16_t trackCount = 0;
    if (!reader.ReadU16(trackCount)) return error::kMusicFileWrongSize;
    // Every count is checked against what the file holds before anything is stored for it.
    const uint64_t countsEnd = file::kCountsOffset + file::kCountBytes * uint64_t{trackCount};
    if (countsEnd + file::kTrailerBytes > sizeBytes) return error::kMusicFileWrongSize;
    tracks_.resize(trackCount);
    uint64_t noteTotal = 0;
    for (Track& track : tracks_) {
        if (!reader.ReadU16(track.noteCount)) return error::kMusicFileWrongSize;
        noteTotal += track.noteCount;
    }
    if (countsEnd + kNoteBytes * noteTotal + file::kTrailerBytes > sizeBytes) return error::kMusicFileWrongSize;

    for (Track& track : tracks_) {
        track.notes.reserve(track.noteCount);
        for (uint16_t n = 0; n < track.noteCount; ++n) {
            std::array<uint8_t, kNoteBytes> bytes;
            const bool complete = reader.Read(bytes);
            track.notes.push_back(DecodeNote(bytes));  // a note cut by a file that shrank is kept, zero-filled
            if (!complete) return error::kMusicFileWrongSize;
        }
    }

    const uint32_t sum = reader.Sum();
    uint32_t trailer = 0;
    if (!reader.ReadU32(trailer)) return error::kMusicFileWrongSize;
    if (static_cast<uint32_t>(trailer + sum) != 0) return error::kMusicFileInvalid;
    loaded_ = true;
    return error::kOk;
}

void OrchestraMusic::Rewind() {
    for (Track& track : tracks_) {
        track.nextNote = 0;
        track.lastSilenceMs = 0;
    }
}

}  // namespace zorv::aldrith::music
