// The description documents of the schema-coded models, checked row by row against tables written
// here, and the invariants the encoder relies on (all members present, names and numbers unique,
// numbers that fit a record).

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "diagnostics/config2/schema/config_schema_documents.h"

namespace config_schema_documents_test {

namespace {

using nlohmann::json;
namespace diag = zorv::aldrith::diagnostics;

// The JSON type of a definition's "Format" member, which decides how the four value bytes of a
// record are read and written.
enum class Kind { Boolean, Integer, Float };

struct GroupRow {
    const char* name;
    const char* type;
    const char* description;
    int sort;
    // The number of definitions in this group. The definition rows are kept in one flat list, so
    // this count is what ties them to their groups.
    size_t definitions;
};

struct DefinitionRow {
    int number;
    const char* name;
    const char* description;
    Kind kind;
};

struct DocumentCase {
    const char* label;
    // The getter and not its result, so that a test can call it more than once and compare the
    // addresses it returns.
    const json* (*get)();
    std::vector<GroupRow> groups;
    std::vector<DefinitionRow> definitions;  // in document order, group after group
};

// Keeps failure output to the label; without it GoogleTest would dump the struct's bytes.
void PrintTo(const DocumentCase& c, std::ostream* os) { *os << c.label; }

// The group counts 4 + 9 + 6 + 3 + 4 add up to the 26 rows below. The rows follow the document and
// not the numbers: the first group starts with 257 and then jumps to 274, so rows must not be
// sorted when one is added. This document has integers and booleans but no floats.
const DocumentCase kBms{
    "Bms",
    &diag::GetBmsConfigSchema,
    {{"Local BMS Settings", "", "Group of all configs", 0, 4},
     {"Master Pack Settings", "", "Group of all configs", 0, 9},
     {"Master Electrical Current", "", "Group of all configs", 1, 6},
     {"Voltage Settings", "GeneralType", "Group of all configs", 2, 3},
     {"Temperature", "GeneralType", "Group of all configs", 3, 4}},
    {{257, "Number of Local Cells", "Number of total cells in the battery pack", Kind::Integer},
     {274, "Misc A", "misc_A", Kind::Integer},
     {275, "Misc B", "misc_B", Kind::Integer},
     {276, "Dual Drive Enable", "bDualDrive", Kind::Boolean},
     {256, "Number of Total Cells in Pack", "Number of total cells in the battery pack", Kind::Integer},
     {258, "Number of BMSes", "Number of BMSes including the master.", Kind::Integer},
     {259, "Number of Parallel Cells", "Number of cells per cell row.", Kind::Integer},
     {260, "Balance Range Threshold (Millivolts)", "Balance Range Threshold.", Kind::Integer},
     {277, "Detect Charger Using Current", "Detect Charger using elec current.", Kind::Boolean},
     {278, "Enable Balance Features", "Allow Balancing Features to be enabled. Charge Current To Balance",
      Kind::Boolean},
     {279, "Prioritize Close To Cutoff Cells Dur Bal", "", Kind::Boolean},
     {280, "Prioritize Close To Cutoff Cells Threshold (mV)", "", Kind::Integer},
     {281, "Balance Rest Period (seconds)", "", Kind::Integer},
     {261, "Max Discharge 1 Current (Amperes)", "dischargeElecCurr1_tooHi_A", Kind::Integer},
     {262, "Max Discharge 1 Debounce (Milliseconds)", "dischargeElecCurr1_tooHi_ms", Kind::Integer},
     {263, "Max Discharge 2 Current (Amperes)", "dischargeElecCurr2_tooHi_A", Kind::Integer},
     {264, "Max Discharge 2 Debounce (Milliseconds)", "dischargeElecCurr2_tooHi_ms", Kind::Integer},
     {265, "Max Charge Current (Amperes)", "chargeElecCurr_tooHi_A", Kind::Integer},
     {266, "Max Charge Debounce (Milliseconds)", "chargeElecCurr_tooHi_ms", Kind::Integer},
     {267, "Min Cell Voltage (mV)", "vcell_tooLo_mV", Kind::Integer},
     {268, "Max Cell Voltage (mV)", "vcell_tooHi_mV", Kind::Integer},
     {269, "Voltage Threshold Offset During Balance (mV)", "", Kind::Integer},
     {270, "Min Temp (Celsius)", "battTemp_tooLo_Celsius", Kind::Integer},
     {271, "Min Temp Debounce (Milliseconds)", "battTemp_tooLo_ms", Kind::Integer},
     {272, "Max Temp (Celsius)", "battTemp_tooHi_Celsius", Kind::Integer},
     {273, "Max Temp Debounce (Milliseconds)", "battTemp_tooHi_ms", Kind::Integer}},
};

// The counts 3 + 3 + 3 + 2 match the 11 rows. This is the document with float parameters, so the
// codec tests for singles depend on it.
const DocumentCase kTirrel2{
    "Tirrel2",
    &diag::GetTirrel2ConfigSchema,
    {{"Feature Enable/Disable", "", "Enable and disable various Tirrel2 Features", 0, 3},
     {"Mounting Orientation", "", "Mounting orientation configurations", 0, 3},
     {"Gyro Sensitivities", "", "Scaling the Gyro for enhanced sensitivity", 0, 3},
     {"Custom Params", "", "Custom parameters", 0, 2}},
    {{800, "Enable Compass", "Set to true to Enable magnetometer usage", Kind::Boolean},
     {818, "Disable Temperature Compensation", "Set to true to Disable Temperature Compensation", Kind::Boolean},
     {820, "Disable No Motion Calibration", "Set to true to Disable No Motion Calibration", Kind::Boolean},
     {824, "Yaw Pose", "Yaw rotation of the Tirrel2", Kind::Float},
     {825, "Pitch Pose", "Pitch rotation of the Tirrel2", Kind::Float},
     {826, "Roll Pose", "Roll rotation of the Tirrel2", Kind::Float},
     {828, "Yaw Error About X", "How many degrees off when rotating 1 rotation about X", Kind::Float},
     {829, "Yaw Error About Y", "How many degrees off when rotating 1 rotation about Y", Kind::Float},
     {830, "Yaw Error About Z", "How many degrees off when rotating 1 rotation about Z", Kind::Float},
     {831, "Custom Param 0", "Custom Param 0", Kind::Integer},
     {832, "Custom Param 1", "Custom Param 1", Kind::Integer}},
};

// The library keeps integer and float numbers apart by how they were written: a "Format" of 0 is
// an integer and 0.0 is a float. Dropping the decimal point in a document would therefore change a
// parameter's kind.
bool HasKind(const json& format, Kind kind) {
    switch (kind) {
        case Kind::Boolean:
            return format.is_boolean();
        case Kind::Integer:
            return format.is_number_integer();
        case Kind::Float:
            return format.is_number_float();
    }
    // Reached only by a value outside the three enumerators; it also gives the function a return
    // on every path.
    return false;
}

class SchemaDocuments : public ::testing::TestWithParam<DocumentCase> {};

TEST_P(SchemaDocuments, GroupsInOrderWithTheirMembers) {
    const DocumentCase& c = GetParam();
    const json& document = *c.get();
    ASSERT_TRUE(document.is_object());
    EXPECT_EQ(document.size(), 1u) << "only \"Configs\"";
    const json& groups = document.at("Configs");
    // Must stop the test on a mismatch, because the loop indexes the groups of a const document,
    // where the library doesn't handle an index past the end.
    ASSERT_EQ(groups.size(), c.groups.size());
    for (size_t g = 0; g < c.groups.size(); ++g) {
        const json& group = groups[g];
        const GroupRow& row = c.groups[g];
        SCOPED_TRACE(row.name);
        // Together with the six lookups below this proves that the group has exactly these
        // members: at() throws for a missing one, and the size rules out an extra one.
        EXPECT_EQ(group.size(), 6u);
        EXPECT_EQ(group.at("Name"), row.name);
        EXPECT_EQ(group.at("Type"), row.type);
        EXPECT_EQ(group.at("Description"), row.description);
        // Checked apart from the value because 0 == 0.0 holds in JSON comparison, so a float would
        // pass the next line unnoticed.
        EXPECT_TRUE(group.at("Ordinal").is_number_integer());
        EXPECT_EQ(group.at("Ordinal"), 0);
        EXPECT_TRUE(group.at("Sort").is_number_integer());
        EXPECT_EQ(group.at("Sort"), row.sort);
        ASSERT_TRUE(group.at("Definitions").is_array());
        EXPECT_EQ(group.at("Definitions").size(), row.definitions);
    }
}

TEST_P(SchemaDocuments, DefinitionsRowByRow) {
    const DocumentCase& c = GetParam();
    // Pointers into the document itself, so nothing is copied. They stay valid because the getter
    // hands out the same object on each call.
    std::vector<const json*> definitions;
    for (const json& group : c.get()->at("Configs")) {
        for (const json& definition : group.at("Definitions")) definitions.push_back(&definition);
    }
    // The loop below walks both lists with one index, so a difference in length has to end the
    // test here.
    ASSERT_EQ(definitions.size(), c.definitions.size());
    for (size_t i = 0; i < definitions.size(); ++i) {
        const json& definition = *definitions[i];
        const DefinitionRow& row = c.definitions[i];
        SCOPED_TRACE(row.name);
        // Number, Name, Descripion and Format, and nothing else.
        EXPECT_EQ(definition.size(), 4u);
        EXPECT_EQ(definition.at("Number"), row.number);
        EXPECT_EQ(definition.at("Name"), row.name);
        EXPECT_EQ(definition.at("Descripion"), row.description) << "the key is spelled without the second t";
        EXPECT_TRUE(HasKind(definition.at("Format"), row.kind));
    }
}

// Names must be unique across all groups, since a request gives values by name alone, and numbers
// must be unique because a record carries only the number.
TEST_P(SchemaDocuments, NamesAndNumbersAreUniqueAndFitARecord) {
    std::set<std::string> names;
    std::set<int> numbers;
    size_t count = 0;
    for (const json& group : GetParam().get()->at("Configs")) {
        for (const json& definition : group.at("Definitions")) {
            ++count;
            names.insert(definition.at("Name").get<std::string>());
            const int number = definition.at("Number").get<int>();
            EXPECT_GE(number, 0);
            // A record stores the number in two bytes, so 65535 is the largest that fits; 65536
            // would lose its top bit and become 0.
            EXPECT_LT(number, 65536);
            numbers.insert(number);
        }
    }
    // A set drops duplicates, so its size equals the count only if no name occurred twice, in the
    // same group or in different ones.
    EXPECT_EQ(names.size(), count);
    EXPECT_EQ(numbers.size(), count);
}

TEST_P(SchemaDocuments, ParsedOnceAndReadInPlace) {
    const DocumentCase& c = GetParam();
    // Compares addresses: a getter that parsed or copied on each call would return equal content
    // at another place. Callers hold on to these pointers and compare them, as the model lookup
    // tests do.
    EXPECT_EQ(c.get(), c.get());
    EXPECT_NE(diag::GetBmsConfigSchema(), diag::GetTirrel2ConfigSchema());
}

INSTANTIATE_TEST_SUITE_P(Both, SchemaDocuments, ::testing::Values(kBms, kTirrel2),
                         [](const ::testing::TestParamInfo<DocumentCase>& info) { return info.param.label; });

// A plain test, because the two documents have different number lists and share no expectation
// that a parameter could carry.
TEST(SchemaDocuments, BmsNumbersAre256To281AndTirrel2LeavesGaps) {
    const auto numbersOf = [](const json& document) {
        std::set<int> numbers;
        for (const json& group : document.at("Configs")) {
            for (const json& definition : group.at("Definitions")) numbers.insert(definition.at("Number").get<int>());
        }
        return numbers;
    };
    std::set<int> bms;
    // Both ends are included, which gives 26 numbers, one for each definition of the document.
    for (int n = 256; n <= 281; ++n) bms.insert(n);
    // Comparing sets ignores the document's order and fails for a missing number as well as for an
    // extra one.
    EXPECT_EQ(numbersOf(*diag::GetBmsConfigSchema()), bms);
    // Numbers such as 819, 821 to 823 and 827 have no definition here, so code must look a number
    // up and not compute its position from the first one.
    EXPECT_EQ(numbersOf(*diag::GetTirrel2ConfigSchema()),
              (std::set<int>{800, 818, 820, 824, 825, 826, 828, 829, 830, 831, 832}));
}

}  // namespace

}  // namespace config_schema_documents_test
