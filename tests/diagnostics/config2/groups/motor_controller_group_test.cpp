/*
 * Exercises the motor-controller settings between their two outside forms, a JSON document with a
 * "Configs" list and a binary image of 32-bit words. Data enters a group through FromJson or
 * LoadFromImage and leaves through ToJson or StoreToImage, so a test fills the group on one side
 * and checks the fields, the result code or the words on the other. Tests mostly start from the
 * complete document of a zeroed image and alter one value, because a missing key is itself an
 * error. Groups and images are local to a test, so the tests share no state and can run in any
 * order.
 */
#include "diagnostics/config2/groups/motor_controller_group.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "diagnostics/config2/config2_test_util.h"
#include "diagnostics/config2/config_result.h"

namespace motor_controller_group_test {

namespace {

using namespace config2_test;
using zorv::aldrith::diagnostics::config2::HomeSensorGroup;
using zorv::aldrith::diagnostics::config2::MotorControllerGroup;
using zorv::aldrith::diagnostics::config2::SlotGroup;

// Result codes as plain numbers, so that a changed value on the production side shows up as a
// failing test. kTooSmall covers both directions: a store into too little capacity and a load from
// too short a length.
constexpr int kOk = 0;
constexpr int kInvalidJson = -700;
constexpr int kTooSmall = -134;

// The document of an all-zero image: every key present, so a test changes only what it names.
json ZeroDocument(const std::string& model = "morvo qrk") {
    // Goes through the image rather than a default-constructed group, and the two differ: the
    // inverted flags read a zero word as true, while a new group holds them as false. The checks
    // are EXPECT because the ASSERT macros of GoogleTest can be used only in functions returning
    // void.
    MotorControllerGroup group;
    EXPECT_EQ(group.LoadFromImage(ZeroMotorImage()), kOk);
    json document;
    EXPECT_EQ(group.ToJson(model, document), kOk);
    return document;
}

// A new image offers 4096 bytes of capacity, more than the 356 that a store needs, so the store is
// expected to succeed whatever the group holds.
DeviceConfigImage Store(const MotorControllerGroup& group) {
    DeviceConfigImage image;
    EXPECT_EQ(group.StoreToImage(image), kOk);
    return image;
}

// A group whose kP of slot 0 is 0.5 and "Neutral Mode" 3, to show what a failed read leaves.
MotorControllerGroup PresetGroup() {
    MotorControllerGroup group;
    group.slots[0].kP = 0.5;
    group.motorOutput.neutralMode = 3;
    return group;
}

// An empty or null "Configs" is a valid document that assigns nothing, so the preset values must
// survive both calls.
TEST(MotorControllerGroupFromJson, ConfigsEmptyNullOrObjectWalk) {
    MotorControllerGroup group = PresetGroup();
    EXPECT_EQ(group.FromJson(json::parse(R"({"Configs": []})")), kOk);
    EXPECT_EQ(group.FromJson(json::parse(R"({"Configs": null})")), kOk);
    EXPECT_EQ(group.slots[0].kP, 0.5);
    EXPECT_EQ(group.motorOutput.neutralMode, 3);

    // An object's member values are walked as entries.
    json document = ZeroDocument();
    // The value has to be changed before the entry is put into asObject, since building the new
    // document copies the entry.
    Values(document, "MotionGlideGroup")["Curve Strength"] = 9;
    json asObject = {{"Configs", {{"a", Entry(document, "MotionGlideGroup")}}}};
    EXPECT_EQ(group.FromJson(asObject), kOk);
    EXPECT_EQ(group.motionGlide.curveStrength, 9);
}

TEST(MotorControllerGroupFromJson, MalformedDocumentsAreInvalidJson) {
    // The texts fail at successive depths: no "Configs", a top level that is no object, a
    // "Configs" that is no container, an entry that is no object, then a missing or wrongly typed
    // "Type" or "Values". The SlotGroup text has neither an "Ordinal" nor the slot's keys.
    const char* const documents[] = {
        R"({})",
        R"([])",
        R"(5)",
        R"({"Configs": 5})",
        R"({"Configs": [5]})",
        R"({"Configs": [{"Values": {}}]})",
        R"({"Configs": [{"Type": 5, "Values": {}}]})",
        R"({"Configs": [{"Type": "MotionGlideGroup"}]})",
        R"({"Configs": [{"Type": "SlotGroup", "Values": {}}]})",
        R"({"Configs": [{"Type": "MotionGlideGroup", "Values": []}]})",
    };
    for (const char* text : documents) {
        // A fresh preset group for each text, so the 0.5 checked below can't be the result of an
        // earlier round.
        MotorControllerGroup group = PresetGroup();
        EXPECT_EQ(group.FromJson(json::parse(text)), kInvalidJson) << text;
        EXPECT_EQ(group.slots[0].kP, 0.5) << text;
    }
}

// An unknown "Type" is skipped before its "Values" are looked at: the first entry carries a number
// there and the second has none, yet the read succeeds. The two voltage entries are then applied
// in list order, 10.0 first and 12.5 over it.
TEST(MotorControllerGroupFromJson, UnknownTypesAreSkippedAndLaterEntriesWin) {
    json document = ZeroDocument();
    json first = Entry(document, "VoltageCompGroup");
    json second = first;
    first["Values"]["Voltage Compensation Saturation"] = 10.0;
    second["Values"]["Voltage Compensation Saturation"] = 12.5;
    json mixed = {{"Configs",
                   {{{"Type", "motoroutputgroup"}, {"Values", 7}},  // case differs: not a known type
                    {{"Type", "LED Control"}},
                    first,
                    second}}};
    MotorControllerGroup group;
    EXPECT_EQ(group.FromJson(mixed), kOk);
    EXPECT_EQ(group.voltageComp.voltageCompensationSaturation, 12.5);
}

TEST(MotorControllerGroupFromJson, SlotEntriesSelectTheirSlotByNumericOrdinal) {
    json document = ZeroDocument();
    json slot = Entry(document, "SlotGroup", 0);
    slot["Values"]["kP"] = 2.0;
    // None of these equals a slot number from 0 to 3, so the entry is skipped and the result is
    // still success. The boolean true does not count as 1, the string "1" is not parsed, and 1.5
    // is not truncated to slot 1.
    const json ignoredOrdinals[] = {4, "1", true, -1, 1.5};
    for (const json& ordinal : ignoredOrdinals) {
        json entry = slot;
        entry["Ordinal"] = ordinal;
        MotorControllerGroup group;
        EXPECT_EQ(group.FromJson({{"Configs", {entry}}}), kOk) << ordinal;
        for (const SlotGroup& s : group.slots) EXPECT_EQ(s.kP, 0.0) << ordinal;
    }
    // The ordinal is compared by numeric value and not by JSON kind, so the floating-point 2.0
    // selects slot 2. Slot 0, whose entry was copied to make this one, must stay at zero.
    json entry = slot;
    entry["Ordinal"] = 2.0;
    MotorControllerGroup group;
    EXPECT_EQ(group.FromJson({{"Configs", {entry}}}), kOk);
    EXPECT_EQ(group.slots[2].kP, 2.0);
    EXPECT_EQ(group.slots[0].kP, 0.0);
}

// Keys are read in the group's order and applied as they are read; the first missing one fails.
TEST(MotorControllerGroupFromJson, MissingKeyFailsWithEarlierKeysApplied) {
    json document = ZeroDocument();
    json& values = Values(document, "MotorOutputGroup");
    values["Neutral Mode"] = 2;
    values["Neutral Deadband"] = 0.04;
    values["Open Loop Ramp"] = 0.5;
    values["Nominal Forward Output"] = 0.25;
    values.erase("Peak Forward Output");
    MotorControllerGroup group;
    // Preset to a value that differs from the document's 0.25. Finding 0.75 afterwards shows that
    // this key is read after the missing "Peak Forward Output", while the three fields checked
    // before it were already assigned. A failed read is therefore not rolled back, and a caller
    // who needs the old settings has to keep a copy.
    group.motorOutput.nominalForwardOutput = 0.75;
    EXPECT_EQ(group.FromJson(document), kInvalidJson);
    EXPECT_EQ(group.motorOutput.neutralMode, 2);
    EXPECT_EQ(group.motorOutput.neutralDeadband, 0.04);
    EXPECT_EQ(group.motorOutput.openLoopRamp, 0.5);
    EXPECT_EQ(group.motorOutput.nominalForwardOutput, 0.75);
}

// One replaced value in an otherwise complete document. As the other keys stay valid, the result
// code depends on this value alone.
struct KindCase {
    const char* type;
    const char* key;
    json value;
    bool accepted;
};

// Integer fields take any number (truncated) or a boolean; floating-point fields any number but no
// boolean; flags only a boolean.
TEST(MotorControllerGroupFromJson, AcceptedKindsFollowTheFieldType) {
    // The null row matters because a key that is present with null is refused just like a wrong
    // kind; it is not taken as "leave unchanged". The loop below checks the result code only.
    const KindCase cases[] = {
        {"MotorOutputGroup", "Neutral Mode", 1.9, true},
        {"MotorOutputGroup", "Neutral Mode", -1.9, true},
        {"MotorOutputGroup", "Neutral Mode", true, true},
        {"MotorOutputGroup", "Neutral Mode", "1", false},
        {"MotorOutputGroup", "Neutral Mode", nullptr, false},
        {"MotorOutputGroup", "Neutral Deadband", 1, true},
        {"MotorOutputGroup", "Neutral Deadband", true, false},
        {"MotorOutputGroup", "Neutral Deadband", json::array(), false},
        {"SoftLimitSwitchGroup", "Forward Soft Limit Enable", true, true},
        {"SoftLimitSwitchGroup", "Forward Soft Limit Enable", 1, false},
        {"SlotGroup", "Loop Period Ms", 7.9, true},
        {"SlotGroup", "Loop Period Ms", false, true},
    };
    for (const KindCase& c : cases) {
        json document = ZeroDocument();
        Values(document, c.type)[c.key] = c.value;
        MotorControllerGroup group;
        EXPECT_EQ(group.FromJson(document), c.accepted ? kOk : kInvalidJson) << c.key << " = " << c.value;
    }
    // Checks the assigned values, which the table does not. Truncation goes toward zero, so -1.9
    // becomes -1 and not -2, and 7.9 becomes 7.
    json document = ZeroDocument();
    Values(document, "MotorOutputGroup")["Neutral Mode"] = -1.9;
    Values(document, "SlotGroup")["Loop Period Ms"] = 7.9;
    MotorControllerGroup group;
    ASSERT_EQ(group.FromJson(document), kOk);
    EXPECT_EQ(group.motorOutput.neutralMode, -1);
    EXPECT_EQ(group.slots[0].loopPeriodMs, 7u);
}

// Like KindCase, but the kind is right in these rows and only the size of the value decides.
struct RangeCase {
    const char* type;
    const char* key;
    json value;
    bool accepted;
};

// A value its word cannot hold is refused (it would wrap, or hit an undefined float-to-integer
// conversion) and is not assigned; defined clamps (a positive reverse output, a negative gain)
// stay accepted.
TEST(MotorControllerGroupFromJson, ValuesBeyondTheWordAreRefused) {
    // Gains are stored multiplied by 4194304. The largest unsigned word, 4294967295, divided by
    // that factor is therefore the largest gain that fits, just below 1024; 1024 itself gives
    // 4294967296, one more than 32 bits hold.
    const double largestGain = 4294967295.0 / 4194304.0;
    // Rows come in pairs around a limit where possible. kF has a signed word, so 512 * 4194304 =
    // 2147483648 is one too many while -512 just fits. "I Zone" is truncated before it is
    // compared: -0.5 becomes 0 and 4294967295.9 becomes 4294967295, both accepted. The ramp's word
    // grows as the ramp shrinks, which is why the tiny 1e-12 is refused. A negative kP is clamped,
    // but a negative sensor coefficient is an error.
    const RangeCase cases[] = {
        {"SlotGroup", "kP", 1024.0, false},
        {"SlotGroup", "kP", largestGain, true},
        {"SlotGroup", "kP", -0.5, true},
        {"SlotGroup", "kF", 512.0, false},
        {"SlotGroup", "kF", -512.0, true},
        {"SlotGroup", "kF", std::numeric_limits<double>::infinity(), false},
        {"SlotGroup", "I Zone", -1.0, false},
        {"SlotGroup", "I Zone", -0.5, true},
        {"SlotGroup", "I Zone", 4294967296.0, false},
        {"SlotGroup", "I Zone", 4294967295.9, true},
        {"SlotGroup", "Loop Period Ms", -1, false},
        {"SlotGroup", "Loop Period Ms", 4294967295u, true},
        {"SlotGroup", "Loop Period Ms", 4294967296u, false},
        {"SlotGroup", "Peak Output", 1.7, true},
        {"CurrentLimitGroup", "Peak Current Limit", -1.0, false},
        {"CurrentLimitGroup", "Peak Current Limit", 1e300, false},
        {"SoftLimitSwitchGroup", "Soft Limit Forward Value", 3e9, false},
        {"SoftLimitSwitchGroup", "Soft Limit Forward Value", -2147483648.0, true},
        {"MotorOutputGroup", "Neutral Mode", 3000000000u, false},
        {"MotorOutputGroup", "Neutral Mode", -2147483649LL, false},
        {"MotorOutputGroup", "Neutral Mode", 2147483647.9, true},
        {"MotorOutputGroup", "Open Loop Ramp", 1e-12, false},
        {"MotorOutputGroup", "Open Loop Ramp", -1.0, true},
        {"MotorOutputGroup", "Peak Reverse Output", 0.3, true},
        {"VoltageCompGroup", "Voltage Compensation Saturation", 16777216.0, false},
        {"ClosedLoopGroup", "PID 0 Primary Sensor Coefficient", 65536.0, false},
        {"ClosedLoopGroup", "PID 0 Primary Sensor Coefficient", -0.5, false},
    };
    for (const RangeCase& c : cases) {
        json document = ZeroDocument();
        Values(document, c.type)[c.key] = c.value;
        MotorControllerGroup group = PresetGroup();
        EXPECT_EQ(group.FromJson(document), c.accepted ? kOk : kInvalidJson) << c.key << " = " << c.value;
    }
}

// The refused value leaves its field as it was, so the image the group stores keeps the old word
// instead of the wrapped one.
TEST(MotorControllerGroupFromJson, RefusedGainKeepsTheStoredWord) {
    json document = ZeroDocument();
    Values(document, "SlotGroup")["kP"] = 1024.0;
    MotorControllerGroup group = PresetGroup();
    EXPECT_EQ(group.FromJson(document), kInvalidJson);
    EXPECT_EQ(group.slots[0].kP, 0.5);
    // Word 34 holds kP of slot 0, and 0.5 * 4194304 = 2097152. A wrapped 1024 would have left 0
    // here.
    EXPECT_EQ(Word(Store(group), 34), 2097152u);
}

// JSON libraries tell 0, 0u and 0.0 apart, and readers of the document may too, so the kind of a
// number has to follow the field and not its value.
TEST(MotorControllerGroupToJson, ValuesCarryTheirFieldKinds) {
    MotorControllerGroup group;
    group.slots[1].kP = 0.25;
    json document;
    ASSERT_EQ(group.ToJson("morvo qrk", document), kOk);
    const json& slot = Values(document, "SlotGroup", 1);
    EXPECT_TRUE(slot.at("Loop Period Ms").is_number_unsigned());
    for (const char* key : {"kP", "kI", "kD", "kF", "I Zone", "Allowable Error", "Max Integral Accum", "Peak Output"}) {
        EXPECT_TRUE(slot.at(key).is_number_float()) << key;
    }
    EXPECT_EQ(slot.at("kP"), 0.25);
    // A zero gain must be written as "0.0"; comparing with 0.0 alone would not notice an integer
    // 0, because the comparison goes by numeric value.
    EXPECT_EQ(Values(document, "SlotGroup", 0).at("kI").dump(), "0.0");
    // is_number_integer is also true for unsigned numbers, so the second check is needed to show
    // that the mode is signed.
    EXPECT_TRUE(Values(document, "MotorOutputGroup").at("Neutral Mode").is_number_integer());
    EXPECT_FALSE(Values(document, "MotorOutputGroup").at("Neutral Mode").is_number_unsigned());
    EXPECT_TRUE(Values(document, "ClosedLoopGroup").at("PID 1 Polarity").is_boolean());
    EXPECT_EQ(Entry(document, "SlotGroup", 1).at("Name"), "Slot 1");
}

TEST(MotorControllerGroupToJson, AppendsToOutAndRefusesOtherShapes) {
    MotorControllerGroup group;
    // The list already has one entry, so the 15 entries of this model bring it to 16. Existing
    // entries stay in front and other top-level keys are kept, which lets a caller collect several
    // groups in one document.
    json out = {{"Configs", {{{"Name", "already there"}}}}, {"Other", 1}};
    ASSERT_EQ(group.ToJson("morvo qrk", out), kOk);
    EXPECT_EQ(out["Configs"].size(), 16u);
    EXPECT_EQ(out["Configs"][0]["Name"], "already there");
    EXPECT_EQ(out["Other"], 1);

    // An existing value of another shape is refused and left as it is instead of being replaced by
    // a new list.
    json notObject = json::array();
    EXPECT_EQ(group.ToJson("morvo qrk", notObject), kInvalidJson);
    json configsNotArray = {{"Configs", 3}};
    EXPECT_EQ(group.ToJson("morvo qrk", configsNotArray), kInvalidJson);
    EXPECT_EQ(configsNotArray["Configs"], 3);

    // A model name without entries for this group is no error: the null document becomes an object
    // with an empty "Configs" list. The result code alone doesn't tell a caller that nothing was
    // written.
    json fallback;
    EXPECT_EQ(group.ToJson("gantrel", fallback), kOk);
    EXPECT_EQ(fallback, json::parse(R"({"Configs": []})"));
}

// Both documents come from the same zeroed group, so the difference of one entry, 15 against 14,
// is due to the model name alone.
TEST(MotorControllerGroupToJson, PellanDocumentHasNoCurrentLimitAndGainsCurveStrength) {
    const json qrk = ZeroDocument("morvo qrk");
    json pellan = ZeroDocument("pellan tvk");
    EXPECT_EQ(qrk["Configs"].size(), 15u);
    ASSERT_EQ(pellan["Configs"].size(), 14u);
    for (const json& entry : pellan["Configs"]) EXPECT_NE(entry["Type"], "CurrentLimitGroup");
    // at() throws on a missing key, so this line checks that the key is present as well as its
    // value.
    EXPECT_EQ(Values(pellan, "MotionGlideGroup").at("Curve Strength"), 0);
    // The template's integer default of a flag is replaced by the flag's kind.
    EXPECT_TRUE(Values(pellan, "ClosedLoopGroup").at("PID 1 Polarity").is_boolean());
}

TEST(MotorControllerGroupImage, StoreRefusesTooSmallACapacity) {
    MotorControllerGroup group;
    DeviceConfigImage image;
    // The image takes 89 words of 4 bytes, 356 in total, so 355 is the largest capacity that must
    // fail. The odd length and the 0xAA filling show that the capacity is checked before the first
    // write.
    image.capacity = 355;
    image.length = 7;
    std::fill(image.data.begin(), image.data.end(), uint8_t{0xAA});
    const DeviceConfigImage before = image;
    EXPECT_EQ(group.StoreToImage(image), kTooSmall);
    EXPECT_EQ(image.length, 7u);
    EXPECT_EQ(image.data, before.data);

    image.capacity = 356;
    ASSERT_EQ(group.StoreToImage(image), kOk);
    EXPECT_EQ(image.length, 356u);
    EXPECT_EQ(Word(image, 0), 2u);
    // The bytes here were 0xAA before the call, so reading 0 shows that zero fields are really
    // written and not skipped.
    EXPECT_EQ(Word(image, 1), 0u);
    EXPECT_EQ(image.data[356], 0xAA);  // bytes beyond the image keep their contents
    EXPECT_EQ(image.data[4095], 0xAA);
}

// An image shorter than the model's size is refused rather than decoded from whatever lies beyond
// its length.
TEST(MotorControllerGroupImage, LoadRefusesAShortImage) {
    DeviceConfigImage image = ZeroMotorImage();
    // Word 88 is the last one and occupies bytes 352 to 355. A length of 355 cuts off just its
    // final byte, so a load that ignored the length would deliver 5 here.
    SetWord(image, 88, 5);
    image.length = 355;
    MotorControllerGroup group;
    // Differs from the 5 in the image, so the check after the refused load shows that the field
    // was not assigned.
    group.motionGlide.curveStrength = 9;
    EXPECT_EQ(group.LoadFromImage(image), kTooSmall);
    EXPECT_EQ(group.motionGlide.curveStrength, 9);

    image.length = 356;
    SetWord(image, 0, 77);  // the format word is not examined
    EXPECT_EQ(group.LoadFromImage(image), kOk);
    EXPECT_EQ(group.motionGlide.curveStrength, 5);
}

TEST(MotorControllerGroupImage, NewImageRecordIsZeroed) {
    alignas(DeviceConfigImage) unsigned char storage[sizeof(DeviceConfigImage)];
    std::memset(storage, 0xA5, sizeof storage);
    // Placement new without parentheses is deliberate to the test: it runs only the type's own
    // initialization. With "()" or "{}" the language could zero the members itself and hide a
    // missing initializer behind the 0xA5 bytes.
    const auto* image = new (storage) DeviceConfigImage;
    EXPECT_EQ(image->length, 0u);
    EXPECT_EQ(image->capacity, 4096u);
    EXPECT_TRUE(std::all_of(image->data.begin(), image->data.end(), [](uint8_t b) { return b == 0; }));
    MotorControllerGroup group;
    // A new image has length 0, so loading from it before anything was stored or received is
    // refused instead of giving a group of zeros.
    EXPECT_EQ(group.LoadFromImage(*image), kTooSmall);
}

// A group built over dirty memory starts from zero, so a document that carries one group stores
// zeros (and the "false" of the inverted flags) everywhere else.
TEST(MotorControllerGroupImage, PartialDocumentStoresZerosNotLeftovers) {
    alignas(MotorControllerGroup) unsigned char storage[sizeof(MotorControllerGroup)];
    std::memset(storage, 0xA5, sizeof storage);
    // Again without parentheses, so that zeros can come only from the group's own initialization.
    auto* group = new (storage) MotorControllerGroup;

    json document = ZeroDocument();
    Values(document, "MotionGlideGroup")["Curve Strength"] = 4;
    json partial = {{"Configs", {Entry(document, "MotionGlideGroup")}}};
    ASSERT_EQ(group->FromJson(partial), kOk);
    const DeviceConfigImage image = Store(*group);
    for (int word = 0; word < kMotorImageWords; ++word) {
        // Word 0 is the format word 2, and word 88 is the curve strength from the document. Words
        // 78, 80, 84 and 85 belong to inverted flags, where the false of an untouched field is
        // stored as 1.
        uint32_t expected = 0;
        if (word == 0) expected = 2;
        if (word == 78 || word == 80 || word == 84 || word == 85) expected = 1;
        if (word == 88) expected = 4;
        EXPECT_EQ(Word(image, word), expected) << "word " << word;
    }
    // The object lives in a local buffer, so its destructor is called by hand; delete would try to
    // free memory that was not allocated.
    group->~MotorControllerGroup();
}

// The ordinal matters for slots only and is 0 in the other rows. Negative words are written as the
// unsigned form of their two's complement, since Word returns an unsigned value.
struct StoreCase {
    const char* type;
    int ordinal;
    const char* key;
    json value;
    int word;
    uint32_t expected;
};

TEST(MotorControllerGroupImage, StoredWordsOfTheDeviceConversions) {
    // Outputs are scaled by 1023 and rounded to nearest: 0.04 * 1023 = 40.92 gives 41, and -0.5 *
    // 1023 = -511.5 gives -512. A reverse output is first limited to the range -1 to 0, so 0.3
    // stores 0 and -1.2 stores -1023. The voltage is scaled by 256, 12 * 256 = 3072, while a
    // current is truncated, 40.7 to 40. A ramp of 0 stores 0 and is not divided by.
    const StoreCase cases[] = {
        {"MotorOutputGroup", 0, "Peak Reverse Output", -0.5, 10, static_cast<uint32_t>(-512)},
        {"MotorOutputGroup", 0, "Peak Reverse Output", 0.3, 10, 0},
        {"MotorOutputGroup", 0, "Peak Reverse Output", -1.2, 10, static_cast<uint32_t>(-1023)},
        {"MotorOutputGroup", 0, "Peak Forward Output", 1.0, 8, 1023},
        {"MotorOutputGroup", 0, "Neutral Deadband", 0.04, 33, 41},
        {"MotorOutputGroup", 0, "Neutral Deadband", -0.04, 33, static_cast<uint32_t>(-41)},
        {"MotorOutputGroup", 0, "Open Loop Ramp", 0.0, 31, 0},
        {"MotorOutputGroup", 0, "Open Loop Ramp", 0.5, 31, 20},
        {"MotionProfileGroup", 0, "Trajectory Interpolation Enable", true, 78, 0},
        {"SlotGroup", 2, "kF", -0.25, 55, static_cast<uint32_t>(-1048576)},
        {"VoltageCompGroup", 0, "Voltage Compensation Saturation", 12.0, 12, 3072},
        {"CurrentLimitGroup", 0, "Peak Current Limit", 40.7, 28, 40},
    };
    for (const StoreCase& c : cases) {
        json document = ZeroDocument();
        Values(document, c.type, c.ordinal)[c.key] = c.value;
        MotorControllerGroup group;
        ASSERT_EQ(group.FromJson(document), kOk) << c.key;
        EXPECT_EQ(Word(Store(group), c.word), c.expected) << c.key << " = " << c.value;
    }
}

TEST(MotorControllerGroupImage, LoadedValuesOfTheDeviceConversions) {
    // Loading does not undo rounding. The -512 that was stored for -0.5 returns as -512 / 1023,
    // about -0.50049, and the 20 stored for a ramp of 0.5 returns as 0.511. The voltage is exact,
    // 3000 / 256 = 11.71875.
    DeviceConfigImage image = ZeroMotorImage();
    SetWord(image, 10, static_cast<uint32_t>(-512));
    SetWord(image, 8, static_cast<uint32_t>(-100));  // written by another tool: loads signed
    SetWord(image, 12, 3000);
    SetWord(image, 31, 20);
    MotorControllerGroup group;
    ASSERT_EQ(group.LoadFromImage(image), kOk);
    EXPECT_DOUBLE_EQ(group.motorOutput.peakReverseOutput, -0.5004887585532747);
    EXPECT_NEAR(group.motorOutput.peakForwardOutput, -0.0978, 1e-4);
    EXPECT_EQ(group.voltageComp.voltageCompensationSaturation, 11.71875);
    EXPECT_DOUBLE_EQ(group.motorOutput.openLoopRamp, 0.511);
    // Inverted flags read a zero word as true.
    EXPECT_TRUE(group.motionProfile.trajectoryInterpolationEnable);
    EXPECT_TRUE(group.remoteSensor.neutralIfMissingRemoteSensorDurClosedLoop);
    EXPECT_TRUE(group.remoteSensor.neutralIfMissingRemoteLimitSwitch);
    EXPECT_TRUE(group.remoteSensor.neutralIfMissingRemoteSoftLimit);

    // A forward output of 1.0 comes back as 1.0.
    json document = ZeroDocument();
    // The document has the complete set of keys, so reading it replaces what the group loaded from
    // the image above.
    Values(document, "MotorOutputGroup")["Peak Forward Output"] = 1.0;
    ASSERT_EQ(group.FromJson(document), kOk);
    MotorControllerGroup reloaded;
    ASSERT_EQ(reloaded.LoadFromImage(Store(group)), kOk);
    EXPECT_EQ(reloaded.motorOutput.peakForwardOutput, 1.0);
}

TEST(MotorControllerGroupImage, SlotOutsideZeroToThreeTouchesNothing) {
    SlotGroup slot;
    slot.kP = 1.0;
    DeviceConfigImage image = ZeroMotorImage();
    // A slot index outside 0 to 3 is reported as success, so the result code doesn't reveal that
    // nothing was stored; the zeroed image does.
    for (int index : {-1, 4, 7}) {
        EXPECT_EQ(slot.StoreToImage(image, index), kOk);
        EXPECT_TRUE(std::all_of(image.data.begin(), image.data.end(), [](uint8_t b) { return b == 0; }));
    }
    SetWord(image, 34, 4194304);
    EXPECT_EQ(slot.LoadFromImage(image, 7), kOk);
    EXPECT_EQ(slot.kP, 1.0);
    // Cleared first, so the 1.0 found after the next load must come from word 34, where 4194304
    // stands for a gain of 1.
    slot.kP = 0.0;
    EXPECT_EQ(slot.LoadFromImage(image, 0), kOk);
    EXPECT_EQ(slot.kP, 1.0);
}

TEST(HomeSensorGroup, QuadIndexKeyRequiredOnlyWithTheFlagClear) {
    // Used both as input and as the expected output: with the flag set, the quad index key is
    // neither required by FromJson nor written by ToJson.
    json twoKeys = {{"Clear Pos On Forward Limit", true}, {"Clear Pos On Reverse Limit", true}};

    HomeSensorGroup withIndex;
    EXPECT_EQ(withIndex.FromJson(twoKeys), kInvalidJson);
    EXPECT_TRUE(withIndex.clearPosOnForwardLimit);  // applied before the missing key

    HomeSensorGroup withoutIndex;
    withoutIndex.quadIndexFlag = true;
    EXPECT_EQ(withoutIndex.FromJson(twoKeys), kOk);
    json written;
    ASSERT_EQ(withoutIndex.ToJson(written), kOk);
    EXPECT_EQ(written, twoKeys);

    // Its word is always stored as 0 with the flag set, and still loaded.
    withoutIndex.clearPosOnQuadIndex = true;
    DeviceConfigImage image = ZeroMotorImage();
    // Starts as 9 so that the 0 found afterwards shows a real write; a store that skipped the word
    // would leave the 9.
    SetWord(image, 83, 9);
    ASSERT_EQ(withoutIndex.StoreToImage(image), kOk);
    EXPECT_EQ(Word(image, 81), 1u);
    EXPECT_EQ(Word(image, 83), 0u);
    SetWord(image, 83, 1);
    withoutIndex.clearPosOnQuadIndex = false;
    ASSERT_EQ(withoutIndex.LoadFromImage(image), kOk);
    EXPECT_TRUE(withoutIndex.clearPosOnQuadIndex);

    // The motor-controller aggregate keeps the flag clear: a "Home Sensor" entry needs all three keys.
    json document = ZeroDocument();
    Values(document, "HomeSensorGroup").erase("Clear Pos On Quad Index");
    MotorControllerGroup group;
    EXPECT_EQ(group.FromJson(document), kInvalidJson);
}

}  // namespace

}  // namespace motor_controller_group_test
