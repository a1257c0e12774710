// The IMU's and the LED controller's aggregates: image sizes, the IMU's "Invert" and its template,
// the LED controller's brightness and flags, and the two "Custom Params" spellings.

#include <gtest/gtest.h>

#include <string>

#include "diagnostics/config2/config2_test_util.h"
#include "diagnostics/config2/config_result.h"
#include "diagnostics/config2/groups/lumetta_group.h"
#include "diagnostics/config2/groups/tirrel_imu_group.h"
#include "diagnostics/config2/model_key_words.h"

namespace tirrel_lumetta_group_test {

namespace {

using namespace config2_test;
using zorv::aldrith::diagnostics::config2::LumettaGroup;
using zorv::aldrith::diagnostics::config2::TirrelIMUGroup;

constexpr int kOk = 0;
constexpr int kInvalidJson = -700;
constexpr int kTooSmall = -134;

// Runs the same size checks for a group type given as template argument, with the size and format
// word taken from the model's record. The group is default-constructed and must store zeros after
// the format word.
template <class Group>
void ExpectStoreNeedsCapacity(const ModelImage& model) {
    Group group;
    DeviceConfigImage image;
    // One byte less than the image needs. The 0xAB filling and the copy show that the refused
    // store changed neither the data nor the length.
    image.capacity = model.bytes - 1;
    image.data.fill(0xAB);
    const DeviceConfigImage before = image;
    EXPECT_EQ(group.StoreToImage(image), kTooSmall) << model.name;
    EXPECT_EQ(image.length, before.length) << model.name;
    EXPECT_EQ(image.data, before.data) << model.name;

    image.capacity = model.bytes;
    EXPECT_EQ(group.StoreToImage(image), kOk) << model.name;
    EXPECT_EQ(image.length, model.bytes) << model.name;
    EXPECT_EQ(Word(image, 0), model.formatWord) << model.name;
    // The words held 0xAB bytes until this store, so the zeros prove that the whole image is
    // written. Unlike the motor controller's inverted flags, no field here stores a 1 for its
    // default.
    for (int word = 1; word < static_cast<int>(model.bytes / 4); ++word) EXPECT_EQ(Word(image, word), 0u);
    EXPECT_EQ(image.data[model.bytes], 0xAB) << model.name;  // beyond the image: untouched

    DeviceConfigImage shortImage = ZeroImage(model);
    shortImage.length = model.bytes - 1;
    EXPECT_EQ(group.LoadFromImage(shortImage), kTooSmall) << model.name;
}

TEST(TirrelAndLumetta, StoresNeedTheModelsCapacityAndLoadsItsLength) {
    ExpectStoreNeedsCapacity<TirrelIMUGroup>(TirrelImage());
    ExpectStoreNeedsCapacity<LumettaGroup>(LumettaImage());
}

// Builds the smallest document the group accepts. The extra brace level around the entry makes
// "Configs" a list with one object; without it, "Configs" would be that object itself.
json InvertDocument(const json& invert) {
    return {{"Configs", {{{"Type", "ConfigGroup"}, {"Values", {{"Invert", invert}}}}}}};
}

TEST(TirrelIMUGroup, InvertTakesIntegersNumbersAndBooleans) {
    // Booleans become 1 and 0, and fractions are cut toward zero, so -2.7 gives -2 and not -3. The
    // last pair is the largest value a signed 32-bit field holds.
    const std::pair<json, int32_t> accepted[] = {
        {true, 1}, {false, 0}, {2.7, 2}, {-2.7, -2}, {-1, -1}, {2147483647, 2147483647},
    };
    for (const auto& [value, invert] : accepted) {
        TirrelIMUGroup group;
        EXPECT_EQ(group.FromJson(InvertDocument(value)), kOk) << value;
        EXPECT_EQ(group.general.invert, invert) << value;
    }
    // 2147483648 is one above the signed maximum. 4294967295 would fit 32 bits but turn into -1,
    // so it is refused too.
    const json refused[] = {"1", nullptr, json::array(), 2147483648LL, 4294967295u};
    for (const json& value : refused) {
        TirrelIMUGroup group;
        // A value that no input here would produce, so finding 5 afterwards means that the field
        // was not assigned.
        group.general.invert = 5;
        EXPECT_EQ(group.FromJson(InvertDocument(value)), kInvalidJson) << value;
        EXPECT_EQ(group.general.invert, 5) << value;
    }
    TirrelIMUGroup group;
    // Once the type is known, its "Values" and the key inside are required; an entry without them
    // is an error and does not mean "no change".
    EXPECT_EQ(group.FromJson({{"Configs", {{{"Type", "ConfigGroup"}}}}}), kInvalidJson);
    EXPECT_EQ(group.FromJson({{"Configs", {{{"Type", "ConfigGroup"}, {"Values", json::object()}}}}}), kInvalidJson);
}

TEST(TirrelIMUGroup, LastEntryWinsAndOtherTypesAreSkipped) {
    // The list holds 3, then a 9 under a type in the wrong case, then 4. The result 4 shows that
    // the later of the two known entries is kept.
    json document = InvertDocument(3);
    document["Configs"].push_back({{"Type", "configgroup"}, {"Values", {{"Invert", 9}}}});
    document["Configs"].push_back(InvertDocument(4)["Configs"][0]);
    TirrelIMUGroup group;
    ASSERT_EQ(group.FromJson(document), kOk);
    EXPECT_EQ(group.general.invert, 4);
    // The group keeps its state between reads: a document without a known type succeeds and leaves
    // the 4 in place, even though the "Values" of the skipped entry is no object.
    ASSERT_EQ(group.FromJson({{"Configs", {{{"Type", "LED Control"}, {"Values", 1}}}}}), kOk);
    EXPECT_EQ(group.general.invert, 4);
}

// The IMU has a template now: its getconfig shows "Invert", and a setconfig of that document
// writes the device's own value back rather than 0.
TEST(TirrelIMUGroup, InvertSurvivesGetconfigAndSetconfig) {
    DeviceConfigImage image = ZeroImage(TirrelImage());
    SetWord(image, 0, 2);  // another format: still read
    // Word 31 is read as a signed number, so 0xFFFFFFFF becomes -1 in the document and must return
    // to the same bits.
    SetWord(image, 31, 0xFFFFFFFFu);
    TirrelIMUGroup read;
    ASSERT_EQ(read.LoadFromImage(image), kOk);
    json document;
    ASSERT_EQ(read.ToJson("tirrel", document), kOk);
    ASSERT_EQ(document["Configs"].size(), 1u);
    const json& entry = document["Configs"][0];
    EXPECT_EQ(entry["Name"], "General");
    EXPECT_EQ(entry["Description"], "Group of all configs relating to the IMU");
    EXPECT_EQ(entry["Values"], (json{{"Invert", -1}}));

    // A second group, so the value can reach the stored image only by way of the document.
    TirrelIMUGroup written;
    ASSERT_EQ(written.FromJson(document), kOk);
    DeviceConfigImage stored;
    ASSERT_EQ(written.StoreToImage(stored), kOk);
    EXPECT_EQ(Word(stored, 31), 0xFFFFFFFFu);
    // The image that was read had format word 2. The store writes its own 1, so the format of the
    // source is not carried along.
    EXPECT_EQ(Word(stored, 0), 1u);
}

// A complete document for the tests to alter, since a missing key in "LED Control" makes the read
// fail.
json LumettaDocument() {
    LumettaGroup group;
    EXPECT_EQ(group.LoadFromImage(ZeroImage(LumettaImage())), kOk);
    json document;
    EXPECT_EQ(group.ToJson("lumetta", document), kOk);
    return document;
}

TEST(LumettaGroup, BrightnessInSteps256) {
    // The word is the brightness times 256, truncated: 0.999 * 256 = 255.744 gives 255, while 1.0
    // gives 256, which is more than one byte could hold.
    const std::pair<double, uint32_t> cases[] = {{1.0, 256}, {0.5, 128}, {0.999, 255}, {0.0, 0}};
    for (const auto& [brightness, word] : cases) {
        json document = LumettaDocument();
        Values(document, "LED Control")["Maximum Brightness"] = brightness;
        LumettaGroup group;
        ASSERT_EQ(group.FromJson(document), kOk);
        DeviceConfigImage image;
        ASSERT_EQ(group.StoreToImage(image), kOk);
        EXPECT_EQ(Word(image, 4), word) << brightness;
    }
    DeviceConfigImage image = ZeroImage(LumettaImage());
    SetWord(image, 4, 128);
    // A flag word other than 0 loads as true, but the store writes 1, so the 7 is not preserved
    // through a load and a store.
    SetWord(image, 5, 7);
    LumettaGroup group;
    ASSERT_EQ(group.LoadFromImage(image), kOk);
    EXPECT_EQ(group.ledControl.maximumBrightness, 0.5);
    EXPECT_TRUE(group.ledControl.disableLedsWhenLos);
    DeviceConfigImage stored;
    ASSERT_EQ(group.StoreToImage(stored), kOk);
    EXPECT_EQ(Word(stored, 5), 1u);
}

// A negative brightness used to store the low 32 bits of -128 and read back as 16777215.5.
TEST(LumettaGroup, ValuesTheWordsCannotHoldOrTheWrongKindAreRefused) {
    // 16777216 * 256 is 2 to the power of 32, one more than the word holds. The other rows fail on
    // kind, such as a number for a flag or a string for an integer, or exceed the signed 32-bit
    // range.
    const std::pair<const char*, json> refused[] = {
        {"Maximum Brightness", -0.5},   {"Maximum Brightness", 16777216.0}, {"Maximum Brightness", true},
        {"V5 Enabled", 1},              {"LED Strip Type", 2147483648LL},   {"VBat Output Behavior", "1"},
    };
    for (const auto& [key, value] : refused) {
        json document = LumettaDocument();
        Values(document, "LED Control")[key] = value;
        LumettaGroup group;
        EXPECT_EQ(group.FromJson(document), kInvalidJson) << key << " = " << value;
    }
    json document = LumettaDocument();
    json& values = Values(document, "LED Control");
    values["LED Strip Type"] = 2.9;
    // A whole number is accepted for a floating-point field, and 3 is not limited to 1.
    values["Maximum Brightness"] = 3;
    values["Disable LEDs When LOS"] = true;
    values["Disable Status LED When Active"] = true;
    values["VBat Output Behavior"] = -2;
    // Makes the read fail part way. The three fields checked below are read before this key and
    // keep their new values, so an error does not mean that the group is unchanged.
    values.erase("V5 Enabled");
    LumettaGroup group;
    EXPECT_EQ(group.FromJson(document), kInvalidJson);
    EXPECT_EQ(group.ledControl.ledStripType, 2);
    EXPECT_EQ(group.ledControl.maximumBrightness, 3.0);
    EXPECT_EQ(group.ledControl.vbatOutputBehavior, -2);
}

TEST(LumettaGroup, CustomParamsTypeHasItsBlank) {
    const json params = {{"Custom Param 0", 5}, {"Custom Param 1", -6}};
    LumettaGroup group;
    // The spelling without the blank is an unknown type, so it is skipped with a success code and
    // the parameter stays 0. The result code gives no hint of the misspelling.
    ASSERT_EQ(group.FromJson({{"Configs", {{{"Type", "CustomParams"}, {"Values", params}}}}}), kOk);
    EXPECT_EQ(group.customParams.customParam0, 0);
    ASSERT_EQ(group.FromJson({{"Configs", {{{"Type", "Custom Params"}, {"Values", params}}}}}), kOk);
    EXPECT_EQ(group.customParams.customParam0, 5);
    EXPECT_EQ(group.customParams.customParam1, -6);
    // A document may carry one type alone; the group for the absent type keeps the values it had.
    EXPECT_EQ(group.ledControl.maximumBrightness, 0.0);
    DeviceConfigImage image;
    ASSERT_EQ(group.StoreToImage(image), kOk);
    EXPECT_EQ(Word(image, 1), 5u);
    EXPECT_EQ(Word(image, 2), static_cast<uint32_t>(-6));
}

TEST(LumettaGroup, DocumentFollowsTheTemplate) {
    const json document = LumettaDocument();
    // Stops the test if the list is too short, because indexing a const JSON array beyond its end
    // is undefined.
    ASSERT_EQ(document["Configs"].size(), 2u);
    EXPECT_EQ(document["Configs"][0]["Values"].size(), 6u);
    EXPECT_EQ(document["Configs"][1]["Values"].size(), 2u);
    // The brightness is zero here, and it must still be written as a floating-point number and not
    // as the integer 0.
    EXPECT_TRUE(document["Configs"][0]["Values"]["Maximum Brightness"].is_number_float());
}

}  // namespace

}  // namespace tirrel_lumetta_group_test
