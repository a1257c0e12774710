// The music-file loader against crafted files.

#include <gtest/gtest.h>

#include <unistd.h>

#include <sstream>
#include <string>

#include "lowlevel/orchestra_music.h"
#include "music_file.h"
#include "support/resident_memory.h"

namespace zorv::aldrith::music {
namespace {

using testing_support::MusicBytes;
using testing_support::Song;
using testing_support::SongNote;
using testing_support::TempMusicFile;

// Feeds crafted byte sequences to the music loader and checks the code it returns and what it
// keeps in memory. Most tests build a song, damage or cut it, and load it either from a string
// stream with its length passed alongside or from a temporary file by path. A file holds a 4-byte
// header whose top byte is the version, a 2-byte track count, a 2-byte note count per track, 12
// bytes per note and a 4-byte trailer, all little-endian. The trailer makes the sum of the bytes
// before it come to zero.
ErrorCode LoadBytes(OrchestraMusic& music, const std::vector<uint8_t>& bytes) {
    std::istringstream in(std::string(bytes.begin(), bytes.end()), std::ios::binary);
    return music.Load(in, bytes.size());
}

// Two tracks of one and two notes: 4 + 2 + 4 + 36 + 4 = 50 bytes.
std::vector<uint8_t> TwoTrackSong() {
    return Song({{{440, 1, 0, 100}}, {{220, 2, 0, 50}, {330, 3, 50, 150}}});
}

struct LoadCase {
    // Becomes part of the test's name, so it must be unique and made of characters that googletest
    // accepts there.
    const char* name;
    std::vector<uint8_t> bytes;
    ErrorCode expected;
};

std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t length) {
    // Expects a length no greater than the current size; a larger one would append zero bytes
    // instead of cutting.
    bytes.resize(length);
    return bytes;
}

std::vector<uint8_t> WithExtra(std::vector<uint8_t> bytes) {
    bytes.insert(bytes.end(), {0xde, 0xad, 0xbe});
    return bytes;
}

std::vector<LoadCase> LoadCases() {
    const std::vector<uint8_t> song = TwoTrackSong();
    // Offsets in the 50-byte song: header 0 to 3, track count 4 and 5, note counts 6 to 9, notes
    // 10 to 45, trailer 46 to 49. Cutting to 15 bytes thus ends inside the first note, to 43
    // inside the last one, and to 48 inside the trailer. Of the header only the top byte decides:
    // 1 loads whatever the lower three bytes are, 2 gives -902 and 0 gives -905.
    return {
        {"Valid", song, 0},
        {"EmptyFile", {}, -901},
        {"CutInHeader", Cut(song, 2), -901},
        {"CutInTrackCount", Cut(song, 5), -901},
        {"CutInNoteCounts", Cut(song, 7), -901},
        {"CutInFirstNote", Cut(song, 10 + 5), -901},
        {"CutInLastNote", Cut(song, song.size() - 4 - 3), -901},
        {"CutInTrailer", Cut(song, song.size() - 2), -901},
        {"VersionTwo", Song({}, 0x02000000), -902},
        {"VersionZero", Song({}, 0x00ffffff), -905},
        {"VersionOneAnyLowerBytes", Song({{{1, 2, 0, 10}}}, 0x01abcdef), 0},
        {"NoTracksAllOnesTrailer", {0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0xff, 0xff, 0xff, 0xff}, 0},
        {"TrailerOffByOne", MusicBytes().U32(0x01000000).U16(0).Trailer(1).Bytes(), -903},
        {"BytesAfterTrailerIgnored", WithExtra(song), 0},
        {"TrackCountWithoutCounts", MusicBytes().U32(0x01000000).U16(65535).Bytes(), -901},
    };
}

class LoadTable : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LoadTable, GivesItsCodeAndIsLoadedOnlyOnSuccess) {
    OrchestraMusic music;
    EXPECT_EQ(LoadBytes(music, GetParam().bytes), GetParam().expected);
    EXPECT_EQ(music.IsLoaded(), GetParam().expected == 0);
}

INSTANTIATE_TEST_SUITE_P(CraftedFiles, LoadTable, ::testing::ValuesIn(LoadCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OrchestraMusic, DecodesTracksNotesAndHeaderWord) {
    OrchestraMusic music;
    ASSERT_EQ(LoadBytes(music, Song({{{440, 1, 0, 100}}, {{220, 2, 0, 50}, {330, 3, 50, 150}}}, 0x01123456)), 0);
    EXPECT_EQ(music.HeaderWord(), 0x01123456u);
    ASSERT_EQ(music.Tracks().size(), 2u);
    ASSERT_EQ(music.Tracks()[1].notes.size(), 2u);
    // The last note of the last track, so a miscounted offset in any earlier part would show here.
    const Note& n = music.Tracks()[1].notes[1];
    EXPECT_EQ(n.value0, 330);
    EXPECT_EQ(n.value1, 3);
    EXPECT_EQ(n.startMs, 50u);
    EXPECT_EQ(n.endMs, 150u);
}

TEST(OrchestraMusic, LittleEndianKnownBytes) {
    // Header 0x01000000, one track of one note: value0 0x0102, value1 0x0304, 0x05060708 .. 0x090a0b0c.
    std::vector<uint8_t> bytes = {0x00, 0x00, 0x00, 0x01, 0x01, 0x00, 0x01, 0x00, 0x02, 0x01, 0x04, 0x03,
                                  0x08, 0x07, 0x06, 0x05, 0x0c, 0x0b, 0x0a, 0x09};
    uint32_t sum = 0;
    for (uint8_t b : bytes) sum += b;
    // Unsigned wrap-around gives the value that brings the total to zero modulo 2^32. The bytes
    // here add up to 81 (0x51), so the trailer is 0xffffffaf, appended lowest byte first. It is
    // worked out here by hand so that the test does not depend on the song builder.
    const uint32_t trailer = 0u - sum;
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(trailer >> shift));
    OrchestraMusic music;
    ASSERT_EQ(LoadBytes(music, bytes), 0);
    const Note& n = music.Tracks().at(0).notes.at(0);
    EXPECT_EQ(n.value0, 0x0102);
    EXPECT_EQ(n.value1, 0x0304);
    EXPECT_EQ(n.startMs, 0x05060708u);
    EXPECT_EQ(n.endMs, 0x090a0b0cu);
}

TEST(OrchestraMusic, AFileShorterThanItsCountsKeepsTheCountsAndNoNote) {
    // Cut two bytes into the second note of track 1: the counts promise more than the file holds.
    const std::vector<uint8_t> song = TwoTrackSong();
    OrchestraMusic music;
    // The cut leaves 36 bytes. The counts promise three notes, 36 bytes from offset 10 on, but
    // only 26 remain.
    ASSERT_EQ(LoadBytes(music, Cut(song, 4 + 2 + 4 + 12 + 12 + 2)), -901);
    EXPECT_FALSE(music.IsLoaded());
    ASSERT_EQ(music.Tracks().size(), 2u);
    EXPECT_EQ(music.Tracks()[0].noteCount, 1);
    EXPECT_EQ(music.Tracks()[1].noteCount, 2);
    // Capacity, unlike size, would also reveal storage that was reserved and then left empty.
    for (const Track& track : music.Tracks()) EXPECT_EQ(track.notes.capacity(), 0u);
}

// 65535 tracks of 65535 notes claimed (51 GB if believed), in a file of a few bytes, of exactly
// the counts, and of a sparse gigabyte: each refused before a note is stored, and a gigabyte
// before a byte is read. The process keeps its size.
TEST(OrchestraMusic, HostileCountsAndSizesAreRefusedBeforeAnythingIsStored) {
    MusicBytes counts;
    counts.U32(0x01000000).U16(65535);
    for (int t = 0; t < 65535; ++t) counts.U16(65535);
    const TempMusicFile tiny(MusicBytes().U32(0x01000000).U16(65535).U16(65535).Trailer().Bytes());
    const TempMusicFile countsOnly(counts.Trailer().Bytes());
    const TempMusicFile sparse(counts.Bytes());
    // Extends the file to 1 GiB without writing data, so its size would allow far more notes than
    // the two smaller files.
    ASSERT_EQ(::truncate(sparse.Path(), off_t{1} << 30), 0);

    // Taken after the files and their byte buffers exist, so the difference covers only the loads.
    const long before = testing_support::ResidentBytes();
    ASSERT_GT(before, 0);
    for (const char* path : {tiny.Path(), countsOnly.Path(), sparse.Path()}) {
        OrchestraMusic music;
        EXPECT_EQ(music.LoadFile(path), -901) << path;
        EXPECT_FALSE(music.IsLoaded());
        for (const Track& track : music.Tracks()) EXPECT_EQ(track.notes.capacity(), 0u);
    }
    // The 8 MiB leave room for the list of 65535 tracks but not for a gigabyte read into memory.
    // Reserved pages that are never touched would not count as resident, which is why the
    // capacities are checked as well.
    EXPECT_LT(testing_support::ResidentBytes() - before, 8L << 20);
}

// Bytes after the trailer are not read, but they count towards the file's size.
TEST(OrchestraMusic, TheLargestFileLoadsAndOneByteMoreIsRefused) {
    const TempMusicFile padded(TwoTrackSong());
    const auto largest = static_cast<off_t>(OrchestraMusic::kMaxFileBytes);
    OrchestraMusic music;
    // Growing the file appends zero bytes after the trailer, so the song itself stays valid and
    // only the size is put to the test.
    ASSERT_EQ(::truncate(padded.Path(), largest), 0);
    EXPECT_EQ(music.LoadFile(padded.Path()), 0);
    ASSERT_EQ(::truncate(padded.Path(), largest + 1), 0);
    EXPECT_EQ(music.LoadFile(padded.Path()), -901);
    // The song loaded a moment ago is gone too: a refusal for size also clears what was there.
    EXPECT_TRUE(music.Tracks().empty());
}

TEST(OrchestraMusic, ALoadClearsTheSongBeforeReading) {
    OrchestraMusic music;
    ASSERT_EQ(LoadBytes(music, TwoTrackSong()), 0);
    // Fails at the version check, so nothing of the new song could have replaced the old one; the
    // tracks are empty only because the load cleared them first.
    EXPECT_EQ(LoadBytes(music, Song({}, 0x02000000)), -902);
    EXPECT_FALSE(music.IsLoaded());
    EXPECT_TRUE(music.Tracks().empty());
}

TEST(OrchestraMusic, LoadFileFromAPathOrNotAtAll) {
    const TempMusicFile file(TwoTrackSong());
    OrchestraMusic music;
    EXPECT_EQ(music.LoadFile(file.Path()), 0);
    EXPECT_TRUE(music.IsLoaded());
    // A path that cannot be opened gives its own code, yet unloads the earlier song like any other
    // failure.
    EXPECT_EQ(music.LoadFile("/nonexistent/za/song.bin"), -900);
    EXPECT_FALSE(music.IsLoaded());
}

TEST(OrchestraMusic, RewindStartsEveryTrackAgain) {
    OrchestraMusic music;
    ASSERT_EQ(LoadBytes(music, TwoTrackSong()), 0);
    // Sets both playback fields to values other than their starting ones, so that Rewind has to
    // reset each of them in every track.
    for (Track& t : music.Tracks()) {
        t.nextNote = 1;
        t.lastSilenceMs = 70;
    }
    music.Rewind();
    for (const Track& t : music.Tracks()) {
        EXPECT_EQ(t.nextNote, 0);
        EXPECT_EQ(t.lastSilenceMs, 0u);
    }
}

}  // namespace
}  // namespace zorv::aldrith::music
