// The integrated-sensor motor controller's aggregate: image size and fixed words, the supply and
// stator current limits, the custom params and the integrated sensor, and values its words cannot
// hold refused before anything is stored.

#include "diagnostics/config2/groups/morvo_zd_group.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "diagnostics/config2/config2_test_util.h"
#include "diagnostics/config2/config_result.h"
#include "diagnostics/config2/model_key_words.h"

namespace morvo_zd_group_test {

namespace {

using namespace config2_test;
using zorv::aldrith::diagnostics::config2::MorvoZDGroup;
using zorv::aldrith::diagnostics::config2::NeutralBrakeCurrentLimitGroup;
using zorv::aldrith::diagnostics::config2::RegenBrakeCurrentLimitGroup;

constexpr int kOk = 0;
constexpr int kInvalidJson = -700;
// Returned by both loading and storing when the image is one byte short of 412.
constexpr int kTooSmall = -134;

// Loads an all-zero image and writes it out as JSON, giving a complete document in which a test
// changes just the values it cares about. It uses EXPECT because googletest's ASSERT macros need a
// function returning void.
json ZeroDocument() {
    MorvoZDGroup group;
    EXPECT_EQ(group.LoadFromImage(ZeroImage(MorvoZdImage())), kOk);
    json document;
    EXPECT_EQ(group.ToJson("morvo zd", document), kOk);
    return document;
}

// Takes a document through a new group into a new image. Both steps are expected to succeed, so a
// document meant to be refused must call FromJson itself.
DeviceConfigImage StoreDocument(const json& document) {
    MorvoZDGroup group;
    EXPECT_EQ(group.FromJson(document), kOk);
    DeviceConfigImage image;
    EXPECT_EQ(group.StoreToImage(image), kOk);
    return image;
}

// The capacity is checked before anything is written. The 0xAB fill and the odd length make a
// stray write visible when the refused image is compared with its copy.
TEST(MorvoZDGroup, StoreNeedsACapacityOf412) {
    MorvoZDGroup group;
    group.customParams.customParam0 = 5;
    DeviceConfigImage image;
    image.capacity = 411;
    image.data.fill(0xAB);
    image.length = 7;
    const DeviceConfigImage before = image;
    EXPECT_EQ(group.StoreToImage(image), kTooSmall);
    EXPECT_EQ(image.capacity, before.capacity);
    EXPECT_EQ(image.length, before.length);
    EXPECT_EQ(image.data, before.data);

    image.capacity = 412;
    // 412 bytes are 103 words of four bytes, so the last one is word 102, the sensor offset. Word
    // 0 is written as 2 although no setting was given for it.
    EXPECT_EQ(group.StoreToImage(image), kOk);
    EXPECT_EQ(image.length, 412u);
    EXPECT_EQ(Word(image, 0), 2u);
    EXPECT_EQ(Word(image, 98), 5u);
    EXPECT_EQ(image.data[412], 0xAB);  // beyond the image: untouched
}

// Word 98 starts at byte 392, well inside the 411 bytes, yet the parameter stays 0: a short image
// is refused as a whole, not loaded as far as it goes.
TEST(MorvoZDGroup, LoadRefusesAnImageShorterThan412) {
    DeviceConfigImage image = ZeroImage(MorvoZdImage());
    SetWord(image, 98, 9);
    image.length = 411;
    MorvoZDGroup group;
    EXPECT_EQ(group.LoadFromImage(image), kTooSmall);
    EXPECT_EQ(group.customParams.customParam0, 0);
    image.length = 412;
    SetWord(image, 0, 7);  // the format word is not looked at
    EXPECT_EQ(group.LoadFromImage(image), kOk);
    EXPECT_EQ(group.customParams.customParam0, 9);
}

// The document says everything it can; words 83 and 94-97 still store as 0.
TEST(MorvoZDGroup, QuadIndexAndBrakeWordsAlwaysStoreZero) {
    // Everything added here is accepted without an error but stored nowhere. Words 28 to 30 are
    // checked too, so that "CurrentLimitGroup" is not taken for the supply limit that owns them.
    json document = ZeroDocument();
    Values(document, "HomeSensorGroup")["Clear Pos On Quad Index"] = true;
    document["Configs"].push_back({{"Type", "NeutralBrakeCurrentLimitGroup"},
                                   {"Ordinal", 0},
                                   {"Values", {{"Current Limit", 30.0}, {"Enable", true}}}});
    document["Configs"].push_back({{"Type", "CurrentLimitGroup"},
                                   {"Ordinal", 0},
                                   {"Values", {{"Peak Current Limit", 7.0}}}});
    const DeviceConfigImage image = StoreDocument(document);
    for (int word : {28, 29, 30, 83, 94, 95, 96, 97}) EXPECT_EQ(Word(image, word), 0u) << "word " << word;

    EXPECT_FALSE(Values(document, "HomeSensorGroup").empty());
    json out = ZeroDocument();
    EXPECT_FALSE(Values(out, "HomeSensorGroup").contains("Clear Pos On Quad Index"));
}

// Times become whole milliseconds and currents whole amperes, both truncated: 0.25 s stores 250
// and 40.7 A stores 40. The fraction is lost for good, so loading gives 40.0. The enable flag
// lives in word 89, apart from the three limit words.
TEST(MorvoZDGroup, CurrentLimitsInWholeAmperesAndMilliseconds) {
    json document = ZeroDocument();
    json& supply = Values(document, "SupplyCurrentLimitGroup");
    supply["Trigger Threshold Time"] = 0.25;
    supply["Current Limit"] = 40.7;
    // An integer is accepted for a key that loads as a floating-point number.
    supply["Trigger Threshold Current"] = 60;
    supply["Enable"] = true;
    const DeviceConfigImage image = StoreDocument(document);
    EXPECT_EQ(Word(image, 29), 250u);
    EXPECT_EQ(Word(image, 30), 40u);
    EXPECT_EQ(Word(image, 28), 60u);
    EXPECT_EQ(Word(image, 89), 1u);

    MorvoZDGroup group;
    ASSERT_EQ(group.LoadFromImage(image), kOk);
    json out;
    ASSERT_EQ(group.ToJson("morvo zd", out), kOk);
    const json& loaded = Values(out, "SupplyCurrentLimitGroup");
    EXPECT_EQ(loaded["Trigger Threshold Time"], 0.25);
    EXPECT_EQ(loaded["Current Limit"], 40.0);
    // The kind is checked separately because the JSON library compares numbers by value: an
    // integer 40 would also equal 40.0.
    EXPECT_TRUE(loaded["Current Limit"].is_number_float());
    EXPECT_EQ(loaded["Enable"], true);
}

// Truncation works alike on both sides of zero, so -12.9 stores -12 where rounding down would give
// -13. Loading reads the word as signed.
TEST(MorvoZDGroup, SensorOffsetTruncatesTowardZero) {
    for (const auto& [offset, word] : {std::pair{-12.9, -12}, std::pair{12.9, 12}, std::pair{-0.5, 0}}) {
        json document = ZeroDocument();
        Values(document, "IntegratedSensor")["Sensor Offset (deg)"] = offset;
        EXPECT_EQ(static_cast<int32_t>(Word(StoreDocument(document), 102)), word) << offset;
    }
    DeviceConfigImage image = ZeroImage(MorvoZdImage());
    SetWord(image, 102, static_cast<uint32_t>(-12));
    MorvoZDGroup group;
    ASSERT_EQ(group.LoadFromImage(image), kOk);
    EXPECT_EQ(group.integratedSensor.sensorOffset, -12.0);
}

struct RefusedCase {
    const char* type;
    const char* key;
    json value;
};

// Values the words cannot hold used to wrap silently (-1 A read back as 4294967295 A); now the
// document is refused with -700 and the caller's image is left as it was.
TEST(MorvoZDGroup, ValuesTheWordsCannotHoldAreRefused) {
    // Most rows lie just outside a limit. 4294967.297 s is 4294967297 ms, past the largest
    // unsigned word, and 4294967295 is too large for the range key because that word is signed.
    const RefusedCase cases[] = {
        {"SupplyCurrentLimitGroup", "Current Limit", -1.0},
        {"StatorCurrentLimitGroup", "Trigger Threshold Current", 4294967296.0},
        {"SupplyCurrentLimitGroup", "Trigger Threshold Time", -0.25},
        {"StatorCurrentLimitGroup", "Trigger Threshold Time", 4294967.297},
        {"IntegratedSensor", "Sensor Offset (deg)", 2147483648.0},
        {"IntegratedSensor", "Sensor Offset (deg)", -2147483649.0},
        {"CustomParams", "Custom Param 0", 2147483648LL},
        {"CustomParams", "Custom Param 1", -2147483649LL},
        {"IntegratedSensor", "Absolute Sensor Range", 4294967295u},
        {"SupplyCurrentLimitGroup", "Enable", 1},  // a flag takes only a boolean
    };
    for (const RefusedCase& c : cases) {
        // A fresh document for each case leaves one bad value in it, so the refusal can only come
        // from that key.
        json document = ZeroDocument();
        Values(document, c.type)[c.key] = c.value;
        MorvoZDGroup group;
        EXPECT_EQ(group.FromJson(document), kInvalidJson) << c.key << " = " << c.value;
    }
    // The extremes that fit are taken.
    json document = ZeroDocument();
    // The limit applies after truncation: 4294967.2955 s is 4294967295.5 ms and becomes the
    // largest unsigned word, and -2147483648.9 becomes the smallest signed one.
    Values(document, "SupplyCurrentLimitGroup")["Trigger Threshold Time"] = 4294967.2955;
    Values(document, "IntegratedSensor")["Sensor Offset (deg)"] = -2147483648.9;
    const DeviceConfigImage image = StoreDocument(document);
    EXPECT_EQ(Word(image, 29), 4294967295u);
    EXPECT_EQ(Word(image, 102), 0x80000000u);
}

TEST(MorvoZDGroup, SlotOrdinalsAndRepeatedEntries) {
    json document = ZeroDocument();
    json slot = Entry(document, "SlotGroup", 0);
    slot["Values"]["kP"] = 1.0;
    // An ordinal with no slot is skipped and the document still loads. Slots 0 and 3 are checked
    // below to show that 4 neither wraps around nor clamps to the last slot.
    slot["Ordinal"] = 4;
    json slotTwo = slot;
    // A whole number written as floating point is accepted as an ordinal.
    slotTwo["Ordinal"] = 2.0;
    json stator = Entry(document, "StatorCurrentLimitGroup");
    json firstStator = stator;
    firstStator["Values"]["Current Limit"] = 10.0;
    stator["Values"]["Current Limit"] = 20.0;
    MorvoZDGroup group;
    // Entries are applied in order, so when a type and ordinal repeat, the later one wins: 20.0
    // replaces 10.0.
    ASSERT_EQ(group.FromJson({{"Configs", {slot, slotTwo, firstStator, stator}}}), kOk);
    EXPECT_EQ(group.slots[2].kP, 1.0);
    EXPECT_EQ(group.slots[0].kP, 0.0);
    EXPECT_EQ(group.slots[3].kP, 0.0);
    EXPECT_EQ(group.statorCurrentLimit.currentLimit, 20.0);

    // A null list counts as an empty one: the call succeeds and the defaults stay.
    MorvoZDGroup untouched;
    EXPECT_EQ(untouched.FromJson(json{{"Configs", nullptr}}), kOk);
    EXPECT_EQ(untouched.supplyCurrentLimit.currentLimit, 0.0);
}

// The number and position of the entries are part of the format, so adding or moving a group
// changes these expectations.
TEST(MorvoZDGroup, DocumentFollowsTheTemplate) {
    const json document = ZeroDocument();
    ASSERT_EQ(document["Configs"].size(), 18u);
    EXPECT_EQ(document["Configs"][1]["Type"], "SupplyCurrentLimitGroup");
    EXPECT_EQ(document["Configs"][17]["Type"], "IntegratedSensor");
    json copy = document;
    EXPECT_EQ(Values(copy, "IntegratedSensor"),
              (json{{"Absolute Sensor Range", 0}, {"Sensor Initialization Strategy", 0}, {"Sensor Offset (deg)", 0.0}}));
    EXPECT_EQ(Values(copy, "SupplyCurrentLimitGroup").size(), 4u);
}

// The brake current limits: words 94 to 97, as tables no aggregate holds.
TEST(MorvoZDGroup, BrakeCurrentLimitTablesOwnTheirWords) {
    NeutralBrakeCurrentLimitGroup neutral;
    RegenBrakeCurrentLimitGroup regen;
    ASSERT_EQ(neutral.FromJson({{"Current Limit", 30.9}, {"Enable", true}}), kOk);
    ASSERT_EQ(regen.FromJson({{"Current Limit", 12}, {"Enable", false}}), kOk);
    // The refused call leaves the earlier values alone, which is why word 96 still stores 12
    // below.
    EXPECT_EQ(regen.FromJson({{"Current Limit", -1}, {"Enable", false}}), kInvalidJson);
    DeviceConfigImage image = ZeroImage(MorvoZdImage());
    // Both write into the same image, and words 94 and 95 must survive the second store, so each
    // table may touch only its own two words.
    neutral.StoreToImage(image);
    regen.StoreToImage(image);
    EXPECT_EQ(Word(image, 94), 30u);
    EXPECT_EQ(Word(image, 95), 1u);
    EXPECT_EQ(Word(image, 96), 12u);
    EXPECT_EQ(Word(image, 97), 0u);
    json values;
    ASSERT_EQ(regen.ToJson(values), kOk);
    EXPECT_EQ(values, (json{{"Current Limit", 12.0}, {"Enable", false}}));
}

}  // namespace

}  // namespace morvo_zd_group_test
