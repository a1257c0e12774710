/*
 * Checks note decoding against bytes that count upwards, so a swapped byte or field shows at once,
 * and then the header version and a little-endian count.
 */
#include "protocol/music_file.h"

#include <gtest/gtest.h>

namespace {

namespace file = zorv::aldrith::protocol::music_file;

TEST(MusicFile, KnownBytes) {
    const std::array<uint8_t, file::kNoteBytes> note{0x01, 0x02, 0x03, 0x04, 0x05, 0x06,
                                                     0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C};
    const file::NoteRecord r = file::DecodeNote(note);
    EXPECT_EQ(r.value0, 0x0201);
    EXPECT_EQ(r.value1, 0x0403);
    EXPECT_EQ(r.startMs, 0x08070605u);
    EXPECT_EQ(r.endMs, 0x0C0B0A09u);

    const uint8_t header[] = {0x00, 0x00, 0x00, 0x01};
    // The version is 1 although the 1 stands in the header's last byte, behind three zeros.
    EXPECT_EQ(file::VersionOfHeader(file::ReadU32(header)), 1);
    const uint8_t count[] = {0x34, 0x12};
    EXPECT_EQ(file::ReadU16(count), 0x1234);
}

}  // namespace
