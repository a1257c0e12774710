#pragma once

// Test-only: music files made byte by byte (little-endian, with the byte-sum trailer), and written to
// a temporary file that is removed again.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

namespace zorv::aldrith::testing_support {

struct SongNote {
    uint16_t value0;
    uint16_t value1;
    uint32_t startMs;
    uint32_t endMs;
};

class MusicBytes {
public:
    MusicBytes& U16(uint16_t v) {
        bytes_.push_back(static_cast<uint8_t>(v));
        bytes_.push_back(static_cast<uint8_t>(v >> 8));
        return *this;
    }
    MusicBytes& U32(uint32_t v) {
        for (int shift = 0; shift < 32; shift += 8) bytes_.push_back(static_cast<uint8_t>(v >> shift));
        return *this;
    }
    MusicBytes& Note(const SongNote& n) { return U16(n.value0).U16(n.value1).U32(n.startMs).U32(n.endMs); }
    // The trailer that makes the byte sum of everything so far vanish, plus `offset`.
    MusicBytes& Trailer(uint32_t offset = 0) {
        uint32_t sum = 0;
        for (const uint8_t b : bytes_) sum += b;
        return U32(static_cast<uint32_t>(0u - sum) + offset);
    }
    std::vector<uint8_t>& Bytes() { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

// A whole valid song: header, counts, notes, trailer.
inline std::vector<uint8_t> Song(const std::vector<std::vector<SongNote>>& tracks, uint32_t header = 0x01000000) {
    MusicBytes file;
    file.U32(header).U16(static_cast<uint16_t>(tracks.size()));
    for (const auto& track : tracks) file.U16(static_cast<uint16_t>(track.size()));
    for (const auto& track : tracks) {
        for (const SongNote& note : track) file.Note(note);
    }
    return file.Trailer().Bytes();
}

// A file in the temporary folder holding `bytes`, removed when this goes.
class TempMusicFile {
public:
    explicit TempMusicFile(const std::vector<uint8_t>& bytes) {
        static int counter = 0;
        path_ = "/tmp/za_music_" + std::to_string(::getpid()) + "_" + std::to_string(counter++) + ".bin";
        std::ofstream out(path_, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    ~TempMusicFile() { std::remove(path_.c_str()); }
    TempMusicFile(const TempMusicFile&) = delete;
    TempMusicFile& operator=(const TempMusicFile&) = delete;
    const char* Path() const { return path_.c_str(); }

private:
    std::string path_;
};

}  // namespace zorv::aldrith::testing_support
