#include "diagnostics/config2/configs_match.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "config2_test_util.h"
#include "diagnostics/config2/groups/motor_controller_group.h"

namespace {

using namespace config2_test;
using zorv::aldrith::diagnostics::ConfigsMatch;
using zorv::aldrith::diagnostics::config2::MotorControllerGroup;

// A full "morvo qrk" document of an all-zero image, as both the tool and the read-back carry it.
json ZeroDocument() {
    MotorControllerGroup group;
    EXPECT_EQ(group.LoadFromImage(ZeroMotorImage()), 0);
    json document;
    EXPECT_EQ(group.ToJson("morvo qrk", document), 0);
    return document;
}

struct ValueCase {
    const char* type;
    int ordinal;
    const char* key;
    json written;
    json readBack;
    bool match;
};

// Numbers compare as the written value comes back through its field's own quantisation.
TEST(ConfigsMatch, NumbersCompareWithinTheFieldsQuantisation) {
    const ValueCase cases[] = {
        {"SlotGroup", 0, "kP", 0.5, 0.0, false},  // a write that did not take
        {"SlotGroup", 0, "kP", 0.5, 0.5, true},
        {"SlotGroup", 2, "kP", 0.1, 419430 / 4194304.0, true},
        {"SlotGroup", 2, "kP", 0.1, 419431 / 4194304.0, false},
        {"MotorOutputGroup", 0, "Open Loop Ramp", 0.5, 0.511, true},
        {"MotorOutputGroup", 0, "Open Loop Ramp", 0.5, 0.5, false},
        {"CurrentLimitGroup", 0, "Peak Current Limit", 40.7, 40.0, true},
        {"CurrentLimitGroup", 0, "Peak Current Limit", 40.0, 41.0, false},
        {"CurrentLimitGroup", 0, "Peak Current Limit", -1.0, 4294967295.0, false},  // could not be written
        {"MotorOutputGroup", 0, "Neutral Mode", 1.9, 1, true},
        {"MotorOutputGroup", 0, "Neutral Mode", 2, 1, false},
        {"MotorOutputGroup", 0, "Peak Reverse Output", 0.3, 0.0, true},  // clamps to 0 on the way
        {"MotorOutputGroup", 0, "Neutral Deadband", 0.04, 41 / 1023.0, true},
        {"VoltageCompGroup", 0, "Voltage Compensation Saturation", 11.72, 11.71875, true},
        {"SlotGroup", 3, "Loop Period Ms", 7u, 7u, true},
        {"SlotGroup", 3, "Loop Period Ms", true, 1u, true},  // a boolean counts as 0 or 1
        {"SlotGroup", 3, "Loop Period Ms", "7", 7u, false},
    };
    for (const ValueCase& c : cases) {
        json written = ZeroDocument();
        json readBack = written;
        Values(written, c.type, c.ordinal)[c.key] = c.written;
        Values(readBack, c.type, c.ordinal)[c.key] = c.readBack;
        EXPECT_EQ(ConfigsMatch(readBack, written), c.match) << c.key << ": " << c.written << " vs " << c.readBack;
    }
}

TEST(ConfigsMatch, BooleansStringsAndUnknownValues) {
    const ValueCase cases[] = {
        {"HomeSensorGroup", 0, "Clear Pos On Forward Limit", true, true, true},
        {"HomeSensorGroup", 0, "Clear Pos On Forward Limit", 1, true, false},  // a boolean never equals a number
        {"HomeSensorGroup", 0, "Clear Pos On Forward Limit", false, true, false},
        {"Custom", 0, "Unit String", "Rotations", "rotations", true},
        {"Custom", 0, "Unit String", "rotation", "rotations", false},
        {"Custom", 0, "Unit String", 5, "5", false},
        // Values no field table knows must agree as single-precision numbers.
        {"Custom", 0, "Custom Param 0", 5, 5, true},
        {"Custom", 0, "Custom Param 0", 5, 6, false},
        {"Custom", 0, "Custom Param 0", 0.1, 0.1f, true},
    };
    for (const ValueCase& c : cases) {
        json written = ZeroDocument();
        json entry = {{"Type", c.type}, {"Ordinal", c.ordinal}, {"Values", json::object()}};
        if (std::string(c.type) == "Custom") written["Configs"].push_back(entry);
        json readBack = written;
        Values(written, c.type, c.ordinal)[c.key] = c.written;
        Values(readBack, c.type, c.ordinal)[c.key] = c.readBack;
        EXPECT_EQ(ConfigsMatch(readBack, written), c.match) << c.key << ": " << c.written << " vs " << c.readBack;
    }
}

// Members pair by key, so a member that one side lacks shifts nothing: the values that both carry
// are still compared with their own partners.
TEST(ConfigsMatch, ValuesPairByKey) {
    json written = ZeroDocument();
    json readBack = written;
    Values(written, "SlotGroup", 1).erase("Allowable Error");
    Values(written, "SlotGroup", 1)["Comment"] = "tuned";
    Values(readBack, "HomeSensorGroup").erase("Clear Pos On Quad Index");
    EXPECT_TRUE(ConfigsMatch(readBack, written));

    Values(written, "SlotGroup", 1)["kP"] = 0.5;  // sorts after the missing key
    EXPECT_FALSE(ConfigsMatch(readBack, written));
}

// Entries pair by "Type" and "Ordinal", not by position; both documents hold the same entries.
TEST(ConfigsMatch, EntriesPairByTypeAndOrdinal) {
    const json document = ZeroDocument();
    json reordered = document;
    std::reverse(reordered["Configs"].begin(), reordered["Configs"].end());
    EXPECT_TRUE(ConfigsMatch(document, reordered));

    // The same value in another slot is a different entry.
    json written = document;
    Values(written, "SlotGroup", 2)["kP"] = 0.5;
    json readBack = document;
    Values(readBack, "SlotGroup", 3)["kP"] = 0.5;
    EXPECT_FALSE(ConfigsMatch(readBack, written));

    json extra = document;
    extra["Configs"].push_back({{"Type", "Other"}, {"Ordinal", 0}, {"Values", json::object()}});
    EXPECT_FALSE(ConfigsMatch(document, extra));
    EXPECT_FALSE(ConfigsMatch(extra, document));

    // A repeated entry counts as its last copy, as it did when it was written.
    json repeated = document;
    json first = Entry(repeated, "MotionGlideGroup");
    first["Values"]["Curve Strength"] = 3;
    repeated["Configs"].insert(repeated["Configs"].begin(), first);
    EXPECT_TRUE(ConfigsMatch(document, repeated));
}

TEST(ConfigsMatch, MalformedDocumentsNeverMatch) {
    const json document = ZeroDocument();
    json noValues = document;
    Entry(noValues, "VoltageCompGroup").erase("Values");
    json noType = document;
    Entry(noType, "VoltageCompGroup").erase("Type");
    const json malformed[] = {
        json::object(),
        json::array(),
        json(3),
        json{{"Configs", 3}},
        json{{"Configs", {3}}},
        noValues,
        noType,
    };
    for (const json& bad : malformed) {
        EXPECT_FALSE(ConfigsMatch(bad, document)) << bad.dump().substr(0, 60);
        EXPECT_FALSE(ConfigsMatch(document, bad)) << bad.dump().substr(0, 60);
    }
    EXPECT_TRUE(ConfigsMatch(json{{"Configs", nullptr}}, json{{"Configs", json::array()}}));
}

}  // namespace
