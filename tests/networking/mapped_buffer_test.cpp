/*
 * Checks a buffer backed by its own memory mapping, both through what it reports and through what
 * the kernel says of its pages. The first tests reserve room, append pieces and compare the held
 * bytes. The later ones pass the buffer's address to mincore, which tells mapped from unmapped and
 * resident from untouched pages, so laziness and release are observed rather than assumed. That
 * needs data() to lie on a page boundary, since mincore rejects other addresses.
 */
#include "networking/mapped_buffer.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using zorv::aldrith::networking::MappedBuffer;

namespace {

const std::size_t kPage = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));

// Which pages of [start, start + length) are resident; nothing when they are not all mapped.
std::optional<std::vector<bool>> ResidentPages(const char* start, std::size_t length) {
    // mincore writes one byte per page, counting a partial last page, so the division rounds up:
    // with 4096-byte pages, a length of 4097 needs (4097 + 4095) / 4096 = 2 flags.
    std::vector<unsigned char> flags((length + kPage - 1) / kPage);
    if (::mincore(const_cast<char*>(start), length, flags.data()) != 0) return std::nullopt;
    std::vector<bool> resident;
    // Only the lowest bit says whether a page is resident; the other bits are reserved and must be
    // masked off.
    for (unsigned char flag : flags) resident.push_back((flag & 1) != 0);
    return resident;
}

TEST(MappedBuffer, HoldsWhatIsAppendedWithinItsRoom) {
    const struct {
        const char* name;
        std::size_t capacity;
        std::vector<std::string> pieces;
        // One result per piece, in order: after a refused piece, a later one that fits must still
        // be accepted.
        std::vector<bool> appended;
        std::string held;
    } cases[] = {
        {"filled exactly", 10, {"abc", "defghij"}, {true, true}, "abcdefghij"},
        {"one byte too many", 10, {"abcdefghij", "k"}, {true, false}, "abcdefghij"},
        {"a piece that does not fit is not cut", 4, {"ab", "cde", "cd"}, {true, false, true}, "abcd"},
        {"nothing always fits", 1, {"", "x", ""}, {true, true, true}, "x"},
        {"no room", 0, {"", "x"}, {true, false}, ""},
    };
    for (const auto& c : cases) {
        MappedBuffer buffer;
        ASSERT_TRUE(buffer.Reserve(c.capacity)) << c.name;
        EXPECT_EQ(buffer.capacity(), c.capacity) << c.name;
        std::vector<bool> appended;
        for (const std::string& piece : c.pieces) appended.push_back(buffer.Append(piece));
        EXPECT_EQ(appended, c.appended) << c.name;
        EXPECT_EQ(buffer.View(), c.held) << c.name;
        EXPECT_EQ(buffer.size(), c.held.size()) << c.name;
        EXPECT_EQ(buffer.empty(), c.held.empty()) << c.name;
    }
}

TEST(MappedBuffer, NoRoomMapsNothingAndReservingAgainDropsWhatWasHeld) {
    MappedBuffer buffer = MappedBuffer::Holding("first");
    EXPECT_TRUE(buffer == "first");
    ASSERT_TRUE(buffer.Reserve(3));
    EXPECT_TRUE(buffer.empty());
    ASSERT_TRUE(buffer.Append("xyz"));
    EXPECT_EQ(buffer.View(), "xyz");

    ASSERT_TRUE(buffer.Reserve(0));
    EXPECT_EQ(buffer.data(), nullptr);
    EXPECT_EQ(buffer.capacity(), 0u);
    EXPECT_EQ(MappedBuffer::Holding("").data(), nullptr);
}

// Room for a whole body is taken at once, but a body that stops early makes resident only what it sent.
TEST(MappedBuffer, TouchesOnlyThePagesItsBytesReach) {
    constexpr std::size_t kRoom = 8 * 1024 * 1024;  // large enough for huge pages, which it must not get
    MappedBuffer buffer;
    ASSERT_TRUE(buffer.Reserve(kRoom));
    // One byte more than a page, so the write reaches just into the second page: exactly pages 0
    // and 1 should be resident.
    ASSERT_TRUE(buffer.Append(std::string(kPage + 1, 'b')));
    const std::optional<std::vector<bool>> resident = ResidentPages(buffer.data(), kRoom);
    ASSERT_TRUE(resident.has_value());
    std::vector<bool> expected(kRoom / kPage, false);
    expected[0] = expected[1] = true;
    EXPECT_EQ(*resident, expected);
}

TEST(MappedBuffer, ItsPagesAreUnmappedWhenItEndsOrIsReplaced) {
    const char* pages = nullptr;
    {
        const MappedBuffer buffer = MappedBuffer::Holding(std::string(3 * kPage, 'a'));
        pages = buffer.data();
        ASSERT_TRUE(ResidentPages(pages, 3 * kPage).has_value());
    }
    // Cleared first, so that the ENOMEM below comes from the failed mincore call and not from an
    // earlier one.
    errno = 0;
    EXPECT_FALSE(ResidentPages(pages, 3 * kPage).has_value()) << "ended";
    EXPECT_EQ(errno, ENOMEM);

    MappedBuffer target = MappedBuffer::Holding("old");
    pages = target.data();
    // Mapped while the target still holds its own pages, so the two addresses differ and the old
    // one can be checked after the move.
    MappedBuffer source = MappedBuffer::Holding("new");
    const char* moved = source.data();
    target = std::move(source);
    EXPECT_FALSE(ResidentPages(pages, kPage).has_value()) << "replaced";
    EXPECT_EQ(target.data(), moved);
    EXPECT_EQ(target.View(), "new");
    EXPECT_TRUE(source.empty());
    EXPECT_EQ(source.data(), nullptr);  // a moved-from buffer is empty

    MappedBuffer constructed(std::move(target));
    EXPECT_EQ(constructed.View(), "new");
    EXPECT_EQ(target.data(), nullptr);
}

// More than the address space holds cannot be mapped: the buffer says so and is left without room.
TEST(MappedBuffer, RoomTheSystemCannotMapIsRefused) {
    // The largest value would also wrap round to a small size if it were rounded up to whole
    // pages, so it tests more than 2^62 does.
    for (const std::size_t room : {std::size_t{1} << 62, std::numeric_limits<std::size_t>::max()}) {
        MappedBuffer buffer = MappedBuffer::Holding("held");
        EXPECT_FALSE(buffer.Reserve(room)) << room;
        EXPECT_TRUE(buffer.empty()) << room;
        EXPECT_EQ(buffer.capacity(), 0u) << room;
        EXPECT_FALSE(buffer.Append("x")) << room;
    }
}

}  // namespace
