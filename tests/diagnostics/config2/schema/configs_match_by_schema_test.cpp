// Whether a schema-coded device took a write: the written request against the answer read back.

#include <gtest/gtest.h>

#include <string>

#include "diagnostics/config2/schema/config_schema_codec.h"
#include "diagnostics/config2/schema/configs_match_by_schema.h"
#include "schema_test_util.h"

namespace configs_match_by_schema_test {

namespace {

using namespace schema_test;
namespace diag = zorv::aldrith::diagnostics;

// What "getconfig" answers for a device holding these records.
json ReadBack(std::initializer_list<Record> records) {
    // Filled by the decoder under test, so a case compares what a caller would really hold,
    // "Ordinal" and "Type" fields included.
    json out;
    // EXPECT rather than ASSERT, because an ASSERT may only stand in a function returning void.
    EXPECT_EQ(diag::GetConfigBySchema(kTirrel2Model, ImageOf(ImageBytes(records)), out), 0);
    return out;
}

// Every Tirrel2 parameter 0 except those given.
json DeviceWith(uint32_t yaw, uint32_t roll, uint32_t custom0) {
    // The arguments are raw record words. 824 and 826 hold single-precision bits, so 0x40000000 is
    // a yaw of 2.0 and 0x3F800000 a roll of 1.0, while 831 holds a plain integer.
    return ReadBack({{800, 0}, {818, 0}, {820, 0}, {824, yaw}, {825, 0}, {826, roll}, {828, 0}, {829, 0}, {830, 0},
                     {831, custom0}, {832, 0}});
}

// The label also becomes the gtest name, so it must be unique and hold only letters, digits and
// underscores.
struct MatchCase {
    const char* label;
    std::string written;  // JSON text
    json readBack;
    bool match;
};

// Found by argument-dependent lookup, so it has to stay in the namespace of MatchCase. Without it
// gtest prints the bytes of the struct on a failure.
void PrintTo(const MatchCase& c, std::ostream* os) { *os << c.label; }

class MatchCases : public ::testing::TestWithParam<MatchCase> {};

// The read-back answer goes in before the written request; both are json, so swapped arguments
// would still compile.
TEST_P(MatchCases, ComparesTheRecordsTheWriteNamed) {
    const MatchCase& c = GetParam();
    EXPECT_EQ(diag::ConfigsMatchBySchema(kTirrel2Model, c.readBack, json::parse(c.written)), c.match);
}

// 0x3DCCCCCD is the single nearest to 0.1 and differs from the double 0.1, so the match has to be
// made at device precision. Likewise 7.9 is stored as 7 and matches 7. A request that is refused
// or names no known parameter is no match, although no value in it differs.
INSTANTIATE_TEST_SUITE_P(
    Tirrel2, MatchCases,
    ::testing::Values(
        MatchCase{"YawPoseTook", R"({"Configs":[{"Values":{"Yaw Pose":2}}]})", DeviceWith(0x40000000, 0, 0), true},
        // Every group has "Ordinal" 0 and "Type" "": the yaw pose is still compared on its own.
        MatchCase{"YawPoseDidNotTake", R"({"Configs":[{"Values":{"Yaw Pose":2}}]})", DeviceWith(0, 0, 0), false},
        MatchCase{"LaterGroupDidNotTake",
                  R"({"Configs":[{"Name":"Mounting Orientation","Values":{"Yaw Pose":2}},
                                 {"Name":"Custom Params","Values":{"Custom Param 0":7}}]})",
                  DeviceWith(0x40000000, 0, 6), false},
        MatchCase{"PartialRequestTook", R"({"Configs":[{"Values":{"Roll Pose":1,"Custom Param 0":7}}]})",
                  DeviceWith(0, 0x3F800000, 7), true},
        MatchCase{"DecimalReadBackAsSingle", R"({"Configs":[{"Values":{"Yaw Pose":0.1}}]})",
                  DeviceWith(0x3DCCCCCD, 0, 0), true},
        MatchCase{"TruncatedIntegerTook", R"({"Configs":[{"Values":{"Custom Param 0":7.9}}]})",
                  DeviceWith(0, 0, 7), true},
        MatchCase{"ParameterMissingFromTheDevice", R"({"Configs":[{"Values":{"Yaw Pose":2}}]})",
                  ReadBack({{831, 0}}), false},
        MatchCase{"DeviceHoldsNothing", R"({"Configs":[{"Values":{"Yaw Pose":2}}]})", ReadBack({}), false},
        MatchCase{"WrittenRefused", R"({"Configs":[{"Values":{"Enable Compass":1}}]})", DeviceWith(0, 0, 0), false},
        MatchCase{"WrittenNamesNothing", R"({"Configs":[{"Values":{"Other":1}}]})", DeviceWith(0, 0, 0), false}),
    [](const ::testing::TestParamInfo<MatchCase>& info) { return info.param.label; });

// The first expectation is the control: the same answer and request match under the known model,
// so the two failures come from the model text alone. The lookup is case-sensitive, as "Tirrel 2"
// finds no document.
TEST(ConfigsMatchBySchema, AModelWithoutADocumentNeverMatches) {
    const json written = json::parse(R"({"Configs":[{"Values":{"Yaw Pose":2}}]})");
    EXPECT_TRUE(diag::ConfigsMatchBySchema("tirrel 2", DeviceWith(0x40000000, 0, 0), written));
    EXPECT_FALSE(diag::ConfigsMatchBySchema("Tirrel 2", DeviceWith(0x40000000, 0, 0), written));
    EXPECT_FALSE(diag::ConfigsMatchBySchema("morvo qrk", DeviceWith(0x40000000, 0, 0), written));
}

}  // namespace

}  // namespace configs_match_by_schema_test
