// Status snapshots: which slots of each family are descrambled, with which scheme and key, and the
// motor controller's closed-loop frames that are scrambled only in their compact layout.

#include "diagnostics/selftest/status_snapshot.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <vector>

#include "protocol/status_frame_scrambling.h"

namespace zorv::aldrith::diagnostics {
namespace {

using protocol::ScrambleKeyKind;
using protocol::ScrambleSelector;
using protocol::ScrambleSelectorBits;
using Bytes = std::array<uint8_t, 8>;

// Scheme 2 depends on this number, so scrambling and unpacking must use the same one, except where
// a mismatch is the point of the test.
constexpr int kDeviceNumber = 13;

// Each family's slots, and which of them the devices send scrambled (with the selector position).
struct FamilyCase {
    // Becomes part of the generated test name, so it must be unique and made of letters, digits or
    // underscores.
    std::string name;
    SnapshotFamily family;
    ScrambleKeyKind key;
    std::vector<uint32_t> apiParts;
    // Pairs an index into apiParts with the place of the selector in byte 7. Slots not listed are
    // expected to come out unchanged.
    std::vector<std::pair<size_t, ScrambleSelectorBits>> scrambled;
};

// The family decides what is scrambled, not the API part: 0x41400 is scrambled for the encoder but
// not for the IO board, and 0x41440 the other way round. The two IMU sets share a family; the
// shorter one checks that a list ending after slot 11 is accepted. The LED controller has no
// scrambled slots, so its key is unused.
std::vector<FamilyCase> FamilyCases() {
    using B = ScrambleSelectorBits;
    return {
        {"MotorController", SnapshotFamily::kMotorController, ScrambleKeyKind::kMotController,
         {0x401C0, 0x41440, 0x41480, 0x414C0, 0x415C0, 0x41600, 0x41640, 0x41680, 0x416C0, 0x41700, 0x41740, 0x41C00,
          0x41240, 0x41280, 0x42500, 0x42540, 0x41000},
         // 9 and 10 only in the compact layout: see the closed-loop cases below.
         {{0, B::kBits6_5}, {1, B::kBits1_0}, {2, B::kBits4_3}, {3, B::kBits7_6}, {4, B::kBits1_0},
          {6, B::kBits7_6}, {8, B::kBits7_6}, {11, B::kBits7_6}, {14, B::kBits1_0}}},
        {"ImuSetA", SnapshotFamily::kImu, ScrambleKeyKind::kImu,
         {0x42000, 0x42040, 0x42080, 0x42140, 0x42200, 0x42240, 0x42280, 0x42380, 0x423C0, 0x41C40, 0x41CC0, 0x41D40},
         {{2, B::kBits1_0}, {3, B::kBits1_0}, {4, B::kBits1_0}, {5, B::kBits1_0}, {6, B::kBits1_0},
          {9, B::kBits1_0}, {10, B::kBits1_0}, {11, B::kBits1_0}}},
        {"ImuSetB", SnapshotFamily::kImu, ScrambleKeyKind::kImu,
         {0x42000, 0x42040, 0x42080, 0x42140, 0x42200, 0x42240, 0x42280, 0x42380, 0x423C0, 0x41C40, 0x41CC0, 0x41D40,
          0x42400, 0x42440, 0x42480, 0x420C0},
         {{2, B::kBits1_0}, {3, B::kBits1_0}, {4, B::kBits1_0}, {5, B::kBits1_0}, {6, B::kBits1_0},
          {9, B::kBits1_0}, {10, B::kBits1_0}, {11, B::kBits1_0}, {12, B::kBits1_0}, {13, B::kBits1_0},
          {14, B::kBits1_0}, {15, B::kBits1_0}}},
        {"Encoder", SnapshotFamily::kEncoder, ScrambleKeyKind::kEncoder,
         {0x41400, 0x41440, 0x41480, 0x42480, 0x424C0},
         {{0, B::kBits1_0}}},
        {"IoBoard", SnapshotFamily::kIoBoard, ScrambleKeyKind::kIoBoard,
         {0x41400, 0x41440, 0x41480, 0x414C0, 0x41500, 0x41540},
         {{1, B::kBits1_0}, {2, B::kBits1_0}, {3, B::kBits1_0}, {4, B::kBits1_0}, {5, B::kBits1_0}}},
        {"LedController", SnapshotFamily::kPlain, ScrambleKeyKind::kMotController,
         {0x41400, 0x41480, 0x414C0, 0x41500, 0x41540, 0x41580, 0x41C00, 0x41C40, 0x41C80, 0x41CC0, 0x41D00,
          0x41D40, 0x41D80, 0x41DC0, 0x41E00, 0x41E40},
         {}},
    };
}

// Bytes 0 and 6 vary with the slot, so mixed-up slots show as a mismatch: slot 9 starts with 0x19
// and has 0xC9 in byte 6. Byte 7 is zero, leaving the selector bits clear.
Bytes PlainBytes(size_t slot) {
    return {static_cast<uint8_t>(0x10 + slot), 0x23, 0x45, 0x67, 0x89, 0xAB, static_cast<uint8_t>(0xC0 + slot), 0x00};
}

// A byte 7 that reads as a non-plain selector at every position: a slot that must stay as received.
constexpr uint8_t kSelectorLookalike = 0b0101'1001;

// Both lists run in parallel: the frame as received, and the same frame as it must look after
// unpacking.
struct Prepared {
    std::vector<StatusFrameSlot> slots;
    std::vector<Bytes> expected;
};

// Builds one frame per slot, marked as seen once. Slots listed as scrambled go through the real
// scrambler, and the others keep the look-alike selector. For the motor controller, slot 8 keeps
// the 0x10 layout flag clear, which means the wide layout, so slots 9 and 10 must stay as
// received.
Prepared Prepare(const FamilyCase& c, ScrambleSelector scheme) {
    Prepared p;
    for (size_t k = 0; k < c.apiParts.size(); ++k) {
        StatusFrameSlot slot{c.apiParts[k], PlainBytes(k), 1};
        slot.data[7] = kSelectorLookalike;
        Bytes expected = slot.data;
        for (const auto& [index, position] : c.scrambled) {
            if (index != k) continue;
            // Byte 7 returns to zero so that the scrambler's input is exactly PlainBytes(k), the
            // text expected back.
            slot.data[7] = 0;
            protocol::ScrambleStatusFrame(slot.data.data(), position, scheme, c.key, kDeviceNumber);
            expected = PlainBytes(k);
            expected[7] = slot.data[7];  // the selector stays where the device wrote it
        }
        p.slots.push_back(slot);
        p.expected.push_back(expected);
    }
    return p;
}

// Needs no shared members; the six families and two schemes combine into twelve tests.
class StatusSnapshotFamilyTest : public testing::TestWithParam<std::tuple<FamilyCase, ScrambleSelector>> {};

TEST_P(StatusSnapshotFamilyTest, DescramblesExactlyTheScrambledSlots) {
    const auto& [c, scheme] = GetParam();
    Prepared p = Prepare(c, scheme);
    // Filled with an address that is no slot's data, so an entry that the call fails to write
    // cannot pass the pointer check.
    std::vector<const uint8_t*> out(p.slots.size(), reinterpret_cast<const uint8_t*>(&p));
    // Descrambles in place and stores pointers into p.slots, so that vector must outlive the
    // pointers and must not be resized while they are in use.
    UnpackStatusSnapshot(c.family, kDeviceNumber, p.slots, out);
    for (size_t k = 0; k < p.slots.size(); ++k) {
        ASSERT_EQ(out[k], p.slots[k].data.data()) << "slot " << k;
        EXPECT_EQ(p.slots[k].data, p.expected[k]) << "slot " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Families, StatusSnapshotFamilyTest,
    testing::Combine(testing::ValuesIn(FamilyCases()), testing::Values(ScrambleSelector::kScheme1,
                                                                       ScrambleSelector::kScheme2)),
    [](const auto& info) {
        // The scheme suffix keeps the two runs of a family apart, since test names within a suite
        // must be unique.
        return std::get<0>(info.param).name +
               (std::get<1>(info.param) == ScrambleSelector::kScheme1 ? "_Scheme1" : "_Scheme2");
    });

TEST(StatusSnapshotTest, SlotsNeverSeenStayAbsent) {
    // The third field tells how often the slot was seen: 0 means absent, and any other count means
    // present, here 2.
    std::vector<StatusFrameSlot> slots = {{0x41400, PlainBytes(0), 0}, {0x41440, PlainBytes(1), 2}};
    // Starts non-null so that the expected nullptr has to be written by the call.
    std::vector<const uint8_t*> out(2, slots[0].data.data());
    UnpackStatusSnapshot(SnapshotFamily::kEncoder, kDeviceNumber, slots, out);
    EXPECT_EQ(out[0], nullptr);
    EXPECT_EQ(out[1], slots[1].data.data());
    EXPECT_EQ(slots[0].data, PlainBytes(0)) << "an unseen slot is not descrambled";
}

// Scrambles for device 13 and unpacks for 14; the result must not be the plain frame.
TEST(StatusSnapshotTest, SchemeTwoIsKeyedByTheDeviceNumber) {
    StatusFrameSlot slot{0x41400, PlainBytes(0), 1};
    protocol::ScrambleStatusFrame(slot.data.data(), ScrambleSelectorBits::kBits1_0, ScrambleSelector::kScheme2,
                                  ScrambleKeyKind::kEncoder, kDeviceNumber);
    std::vector<StatusFrameSlot> slots = {slot};
    std::vector<const uint8_t*> out(1);
    UnpackStatusSnapshot(SnapshotFamily::kEncoder, kDeviceNumber + 1, slots, out);
    // The vector holds a copy, so slot still has the selector byte as sent. Putting it into the
    // plain frame means the inequality must come from the data bytes, not from byte 7.
    Bytes plain = PlainBytes(0);
    plain[7] = slot.data[7];
    EXPECT_NE(slots[0].data, plain);
}

// The closed-loop frames (slots 9, 10) carry a selector only in the compact layout, which the
// PID-1 sensor frame (slot 8, itself scrambled) announces.
class ClosedLoopLayoutTest : public testing::TestWithParam<bool> {};

TEST_P(ClosedLoopLayoutTest, FollowsTheLayoutFlagOfTheSensorFrame) {
    const bool compact = GetParam();
    // Just slots 8 and 9 receive frames below. The rest stay unseen, so slot 10 must come out as
    // nullptr.
    std::vector<StatusFrameSlot> slots(17);
    const uint32_t parts[17] = {0x401C0, 0x41440, 0x41480, 0x414C0, 0x415C0, 0x41600, 0x41640, 0x41680, 0x416C0,
                                0x41700, 0x41740, 0x41C00, 0x41240, 0x41280, 0x42500, 0x42540, 0x41000};
    for (size_t k = 0; k < 17; ++k) slots[k].apiPart = parts[k];

    slots[8] = {0x416C0, PlainBytes(8), 1};
    // The layout flag goes into the plain frame before scrambling. 0x10 is bit 4, outside the
    // selector at bits 7 and 6.
    slots[8].data[7] = compact ? 0x10 : 0x00;
    protocol::ScrambleStatusFrame(slots[8].data.data(), ScrambleSelectorBits::kBits7_6, ScrambleSelector::kScheme2,
                                  ScrambleKeyKind::kMotController, kDeviceNumber);
    Bytes pid = PlainBytes(9);
    // Two versions of slot 9: sent is what arrives, and pid is what must remain after unpacking.
    Bytes sent = pid;
    if (compact) {
        // Scheme 1 here and scheme 2 on slot 8, so the scheme has to be read from each frame's own
        // selector and not carried over.
        protocol::ScrambleStatusFrame(sent.data(), ScrambleSelectorBits::kBits1_0, ScrambleSelector::kScheme1,
                                      ScrambleKeyKind::kMotController, kDeviceNumber);
        pid[7] = sent[7];
    } else {
        // At bits 1 and 0 this would read as a non-zero selector, so treating a wide frame as
        // scrambled would alter its data.
        sent[7] = pid[7] = 0x01;  // wide layout: data, not a selector
    }
    slots[9] = {0x41700, sent, 1};

    std::vector<const uint8_t*> out(17);
    UnpackStatusSnapshot(SnapshotFamily::kMotorController, kDeviceNumber, slots, out);
    // Stops here when slot 9 was reported absent, before its contents are compared.
    ASSERT_NE(out[9], nullptr);
    EXPECT_EQ(slots[9].data, pid);
    EXPECT_EQ(slots[8].data[0], PlainBytes(8)[0]) << "the sensor frame itself was descrambled";
    EXPECT_EQ(out[10], nullptr);
}

INSTANTIATE_TEST_SUITE_P(Layouts, ClosedLoopLayoutTest, testing::Bool(),
                         [](const auto& info) { return info.param ? std::string("Compact") : std::string("Wide"); });

}  // namespace
}  // namespace zorv::aldrith::diagnostics
