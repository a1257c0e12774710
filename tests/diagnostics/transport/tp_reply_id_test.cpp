/*
 * Checks how arbitration IDs are sorted into reply channels and which receive filter a stream kind
 * gets. A parameterized table runs ClassifyTpId on one ID per case and compares the result and
 * every field it fills in. The filter test compares DiagStreamFilterFor with IDs and masks written
 * out by hand, then applies the transport filter to sample IDs as a receiver would. The cases
 * share no state and need no bus, so they can run in any order.
 */
#include "diagnostics/transport/tp_reply_id.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "diagnostics/transport/diag_stream_kind.h"

namespace zorv::aldrith::diagnostics {
namespace {

// The name becomes part of the test's name, so it has to be unique and made of letters and digits.
struct ClassifyCase {
    const char* name;
    uint32_t arbId;
    bool reply;
    bool alternateChannel;
    bool routed;
};

class ClassifyTpIdTest : public testing::TestWithParam<ClassifyCase> {};

TEST_P(ClassifyTpIdTest, ReplyChannelsAndTheirBits) {
    const ClassifyCase& c = GetParam();
    // Starts with wrong values, so a field that ClassifyTpId leaves untouched fails the test, also
    // for IDs that are no reply.
    TpIdInfo info{0x1234, true, true};
    EXPECT_EQ(ClassifyTpId(c.arbId, info), c.reply);
    EXPECT_EQ(info.arbId, c.arbId);
    EXPECT_EQ(info.alternateChannel, c.alternateChannel);
    EXPECT_EQ(info.routed, c.routed);
}

// In the reply rows the two bits above the low six are 01, against 00 in the requests and 11 in
// the report. Among replies, a clear 0x400 goes with alternateChannel and a clear 0x800 with
// routed: 0xF441 is routed only, 0xF94A alternate only, 0xF04A both.
INSTANTIATE_TEST_SUITE_P(
    Table, ClassifyTpIdTest,
    testing::Values(ClassifyCase{"RealNumberReply", 0x0004FC45, true, false, false},
                    ClassifyCase{"RealNumberReplyOfADeviceType", 0x0204FC45, true, false, false},
                    ClassifyCase{"RoutedReply", 0x0304F441, true, false, true},
                    ClassifyCase{"SlotReply", 0x0204F94A, true, true, false},
                    ClassifyCase{"SlotRoutedReply", 0x0004F04A, true, true, true},
                    ClassifyCase{"RequestChannelIsNoReply", 0x0004FC05, false, false, false},
                    ClassifyCase{"SlotRequestIsNoReply", 0x0004F800, false, false, false},
                    ClassifyCase{"ReportIsNoReply", 0x0204F9C5, false, false, false},
                    ClassifyCase{"OtherManufacturer", 0x0005FC45, false, false, false},
                    ClassifyCase{"ManufacturerByteMustBeExactlyFour", 0x0014FC45, false, false, false}),
    [](const testing::TestParamInfo<ClassifyCase>& info) { return info.param.name; });

// The first kind past every kind with a filter: it has none, whatever families come to be added.
constexpr uint8_t FirstKindWithoutFilter() {
    uint8_t last = 0;
    for (const DiagStreamFilterRow& row : kDiagStreamFilters) last = std::max(last, row.kind);
    // The result fits as long as no row uses kind 255, where the cast would wrap to 0.
    return static_cast<uint8_t>(last + 1);
}

// The filters of the known kinds, written out by hand: their IDs and masks are what the bus sees.
TEST(DiagStreamFilter, KindsPickTheirFilterAndDeviceNumber) {
    struct Row {
        uint8_t kind;
        uint32_t deviceNumber;
        uint32_t id;
        uint32_t mask;
    };
    // Device number 7 shows up in the low six bits of the IDs for kinds 2 to 10. Kind 1 and the
    // fallback ignore it.
    const Row rows[] = {
        {1, 7, 0x4F000, 0xFFF000},          {2, 7, 0x8041007, 0x1FFFF03F},  {3, 7, 0x9041407, 0x1FFFFF3F},
        {4, 7, 0x2040007, 0x1FFF003F},      {5, 7, 0x15040007, 0x1FFFC03F}, {6, 7, 0x2040007, 0x1FFFC03F},
        {7, 7, 0x3041007, 0x1FFFF03F},      {8, 7, 0x1040007, 0x1FFF003F},  {9, 7, 0x5040007, 0x1FFFC03F},
        {10, 7, 0x16040007, 0x1FFFC03F},    {0, 7, 0x40000, 0xFF0000},
        {FirstKindWithoutFilter(), 7, 0x40000, 0xFF0000},
        {255, 63, 0x40000, 0xFF0000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.kind));
        const DiagStreamFilter filter = DiagStreamFilterFor(row.kind, row.deviceNumber);
        EXPECT_EQ(filter.id, row.id);
        EXPECT_EQ(filter.mask, row.mask);
    }
    // Kind 1 lets every transport channel of every device through, and nothing of other classes.
    const DiagStreamFilter transport = DiagStreamFilterFor(kStreamTransport, 0);
    // An ID passes when it agrees with the filter in the masked bits: 0x0204FC45 ^ 0x4F000 is
    // 0x02000C45, and the mask 0xFFF000 leaves 0.
    for (uint32_t id : {0x0004F000u, 0x0204FC45u, 0x1F04FFFFu, 0x0004F9C0u}) {
        EXPECT_EQ((id ^ transport.id) & transport.mask, 0u) << std::hex << id;
    }
    for (uint32_t id : {0x0004E000u, 0x02041400u, 0x0005FC45u}) {
        EXPECT_NE((id ^ transport.id) & transport.mask, 0u) << std::hex << id;
    }
}

}  // namespace
}  // namespace zorv::aldrith::diagnostics
