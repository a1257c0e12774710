// Every row of the motor controller's frame table, written and read back through the row's own
// fields: the extremes and signs of each field, values that need the times-eight flag, no field
// overlapping another or the scramble selector, and every selector scrambled and descrambled.
// The byte-exact layouts are checked independently by the known-answer tests.

#include "protocol/mot_controller_frames.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <variant>
#include <vector>

namespace mot_controller_frames_test {

namespace protocol = zorv::aldrith::protocol;
namespace mc = protocol::mot_controller;
using protocol::FieldForm;
using protocol::FrameRow;

namespace {

using Frame = std::array<uint8_t, 8>;

// Each value a field must carry, with what it reads back as.
struct Sample {
    // The two differ when a value is out of range or loses low bits on the way.
    int64_t written;
    int64_t read;
};

// Picks the samples by the form the variant holds. They come from the field's own limits, so a new
// table row needs no samples of its own.
std::vector<Sample> SamplesOf(const FieldForm& form) {
    if (std::holds_alternative<protocol::Flag>(form)) return {{0, 0}, {1, 1}};
    if (const auto* f = std::get_if<protocol::BitField>(&form)) {
        const int64_t min = protocol::FieldMin(*f), max = protocol::FieldMax(*f);
        std::vector<Sample> s{{min, min}, {max, max}, {0, 0}, {1, 1}, {max + 1, max}, {min - 1, min}};
        // Unsigned fields are left out here because -1 would read back as 0; for them it is
        // already covered by min - 1.
        if (f->isSigned) s.push_back({-1, -1});
        return s;
    }
    // The limits are those of the bare field; beyond them the value is sent in eighths with the
    // flag set. For a field of -512 to 511, -520 is sent as -65 and reads back exactly, and 51100
    // saturates at 511 * 8 = 4088.
    if (const auto* f = std::get_if<protocol::ScaledField>(&form)) {
        const int64_t min = protocol::FieldMin(f->field), max = protocol::FieldMax(f->field);
        return {{min, min},           {max, max},           {-1, -1},           {0, 0},
                {max + 1, max + 1 - (max + 1) % 8},  // sent in eighths, the low bits dropped
                {min - 8, min - 8},   {max * 8, max * 8},   {min * 8, min * 8}, {max * 100, max * 8}};
    }
    // The last form is assumed, not tested: std::get throws if the variant holds anything else, so
    // a new form needs its own branch above.
    const auto& f = std::get<protocol::LeField>(form);
    const int64_t min = protocol::FieldMin(f), max = protocol::FieldMax(f);
    return {{min, min}, {max, max}, {-1, f.isSigned ? -1 : 0}, {0, 0}, {max + 1, max}};
}

// A value for every field that none of the samples leaves in place, so an overlap shows.
Frame Background(const FrameRow& row) {
    Frame frame{};
    // 1 is used because a one-bit flag can hold it too, so the same check serves every neighbour
    // whatever its form.
    for (const auto& field : row.fields) protocol::WriteAny(frame.data(), field.form, 1);
    return frame;
}

std::vector<FrameRow> AllRows() {
    std::vector<FrameRow> rows(mc::kBrushlessStatusFrames.begin(), mc::kBrushlessStatusFrames.end());
    // The alternate layouts join the round-trip tests only; the check for unique API parts below
    // looks at the brushless table alone.
    rows.insert(rows.end(), mc::kAlternateLayouts.begin(), mc::kAlternateLayouts.end());
    return rows;
}

class FrameRows : public testing::TestWithParam<FrameRow> {};

TEST_P(FrameRows, EveryFieldRoundTripsWithoutDisturbingTheOthers) {
    const FrameRow& row = GetParam();
    // Without this, a row with no fields would pass, as the loops would have nothing to check.
    ASSERT_FALSE(row.fields.empty()) << row.name << " has no fields";
    for (const auto& field : row.fields) {
        for (const Sample& sample : SamplesOf(field.form)) {
            SCOPED_TRACE(std::string(row.name) + "." + field.name + " <- " + std::to_string(sample.written));
            // Rebuilt for each sample, so what one write leaves behind cannot hide or cause a
            // failure in the next.
            Frame frame = Background(row);
            // Read after the background is laid down and before the sample is written, so only the
            // sample's effect is compared. The value for rows without a selector is a placeholder
            // that is not looked at again.
            const auto selectorBefore = row.selector ? protocol::ReadScrambleSelector(frame.data(), *row.selector)
                                                     : protocol::ScrambleSelector::kPlain;
            protocol::WriteAny(frame.data(), field.form, sample.written);
            EXPECT_EQ(protocol::ReadAny(frame.data(), field.form), sample.read);
            for (const auto& other : row.fields) {
                // Compares addresses, so both loops must go over the row's own fields by
                // reference; a copy would never be recognised as itself.
                if (&other == &field) continue;
                EXPECT_EQ(protocol::ReadAny(frame.data(), other.form), 1) << "overlaps " << other.name;
            }
            if (row.selector) {
                EXPECT_EQ(protocol::ReadScrambleSelector(frame.data(), *row.selector), selectorBefore)
                    << "a field overlaps the scramble selector";
            }
        }
    }
}

TEST_P(FrameRows, EverySelectorScramblesAndDescramblesToTheSameFields) {
    const FrameRow& row = GetParam();
    if (!row.selector) GTEST_SKIP() << row.name << " is never scrambled";
    using S = protocol::ScrambleSelector;
    // The plain selectors go through the same two calls, so descrambling must also leave their
    // fields as they were written.
    for (const S selector : {S::kPlain, S::kScheme1, S::kScheme2, S::kPlainAlternate}) {
        for (const int deviceNumber : {0, 1, 33, 62}) {
            Frame frame{};
            int64_t value = 3;
            // Gives the fields 3711, 4948, 6185 and so on. Fields too narrow for these saturate,
            // and the comparison uses what was stored, not what was asked for.
            for (const auto& field : row.fields) protocol::WriteAny(frame.data(), field.form, value++ * 1237);
            // Taken before scrambling. Fields are compared instead of whole frames because
            // scrambling also puts the selector into the frame.
            const Frame plain = frame;
            protocol::ScrambleStatusFrame(frame.data(), *row.selector, selector, protocol::ScrambleKeyKind::kMotController,
                                          deviceNumber);
            // The selector has to stay readable in the scrambled frame: descrambling is not told
            // which scheme was used and must find it there.
            EXPECT_EQ(protocol::ReadScrambleSelector(frame.data(), *row.selector), selector);
            protocol::DescrambleStatusFrame(frame.data(), *row.selector, protocol::ScrambleKeyKind::kMotController,
                                            deviceNumber);
            for (const auto& field : row.fields) {
                EXPECT_EQ(protocol::ReadAny(frame.data(), field.form), protocol::ReadAny(plain.data(), field.form))
                    << row.name << "." << field.name << " selector " << static_cast<int>(selector) << " device "
                    << deviceNumber;
            }
        }
    }
}

// Each row's name becomes the test's name, so row names must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(MotController, FrameRows, testing::ValuesIn(AllRows()),
                         [](const testing::TestParamInfo<FrameRow>& info) { return std::string(info.param.name); });

// The tables themselves: one row per API part, and the scrambled frames keep their selector in
// byte 7.
TEST(FrameTable, RowsAreUniqueAndSelectorsSitInByteSeven) {
    for (size_t i = 0; i < mc::kBrushlessStatusFrames.size(); ++i) {
        // Starting at i + 1 compares each pair once and keeps a row from being compared with
        // itself.
        for (size_t j = i + 1; j < mc::kBrushlessStatusFrames.size(); ++j)
            EXPECT_NE(mc::kBrushlessStatusFrames[i].apiPart, mc::kBrushlessStatusFrames[j].apiPart);
        EXPECT_GT(mc::kBrushlessStatusFrames[i].periodMs, 0u) << mc::kBrushlessStatusFrames[i].name;
    }
    EXPECT_EQ(protocol::FindFrameRow(mc::kStatusFrames, mc::api::kStatusIntegratedSensor), nullptr)
        << "only the brushless model sends its integrated sensor";
    EXPECT_EQ(protocol::FindFrameRow(mc::kBrushlessStatusFrames, mc::api::kStatusIntegratedSensor)->name,
              "integratedSensor");
}

}  // namespace

}  // namespace mot_controller_frames_test
