// The encoder's aggregate: image size, the magnet offset and coefficient conversions with their
// refused values, the unit text in words 9 and 10 (codes, short names, text that is not UTF-8),
// the unsigned velocity values and the reading order of each entry.

#include "diagnostics/config2/groups/vortisk_group.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "diagnostics/config2/config2_test_util.h"
#include "diagnostics/config2/fields/utf8_text.h"
#include "diagnostics/config2/model_key_words.h"

namespace vortisk_group_test {

namespace {

using namespace config2_test;
using zorv::aldrith::diagnostics::config2::ReplaceInvalidUtf8;
using zorv::aldrith::diagnostics::config2::VortiskGroup;

// Takes one encoder group through both directions, with no model lookup in between. A document
// goes in through FromJson and comes out as words through StoreToImage; an image goes in through
// LoadFromImage and comes out through ToJson. The helpers build a new group for each call, so only
// the document or the image carries state from one step to the next. Tests usually start from the
// document of a zero image, change one value, and check the raw word or the text it becomes.
constexpr int kOk = 0;
// FromJson returns this for a value it refuses and for a key missing from an entry it reads.
constexpr int kInvalidJson = -700;
// Both image calls return this below 52 bytes, but they measure different fields: store looks at
// capacity, load at length.
constexpr int kTooSmall = -134;

// Loading zeros yields a document with every key in place. A test can then change a single value
// without FromJson failing on a missing key.
json ZeroDocument() {
    VortiskGroup group;
    EXPECT_EQ(group.LoadFromImage(ZeroImage(VortiskImage())), kOk);
    json document;
    EXPECT_EQ(group.ToJson("vortisk", document), kOk);
    return document;
}

// The checks are EXPECT, not ASSERT, because the helper returns a value. After a failure it still
// returns an image, so a later word mismatch may only be a consequence.
DeviceConfigImage StoreDocument(const json& document) {
    VortiskGroup group;
    EXPECT_EQ(group.FromJson(document), kOk);
    DeviceConfigImage image;
    EXPECT_EQ(group.StoreToImage(image), kOk);
    return image;
}

// Loading into a new group means a value can only come from the image, not from an earlier store.
json LoadDocument(const DeviceConfigImage& image) {
    VortiskGroup group;
    EXPECT_EQ(group.LoadFromImage(image), kOk);
    json document;
    EXPECT_EQ(group.ToJson("vortisk", document), kOk);
    return document;
}

// The explicit count keeps zero bytes in the string, so padding can be compared too. The range is
// not checked here: first + count must stay inside the data.
std::string Bytes(const DeviceConfigImage& image, int first, int count) {
    return std::string(reinterpret_cast<const char*>(image.data.data()) + first, count);
}

// The image is 13 words of 4 bytes, words 0 to 12, hence 52. Each direction is tried one byte
// short.
TEST(VortiskGroup, StoreNeedsACapacityOf52AndLoadALengthOf52) {
    VortiskGroup group;
    DeviceConfigImage image;
    image.capacity = 51;
    // The pattern makes stray writes visible: a refused store must leave all of it, and an
    // accepted one must leave byte 52, the first past the image.
    image.data.fill(0xAB);
    const DeviceConfigImage before = image;
    EXPECT_EQ(group.StoreToImage(image), kTooSmall);
    EXPECT_EQ(image.data, before.data);
    EXPECT_EQ(image.length, before.length);
    image.capacity = 52;
    EXPECT_EQ(group.StoreToImage(image), kOk);
    EXPECT_EQ(image.length, 52u);
    // The group was never loaded, so the format word 1 comes from the store itself.
    EXPECT_EQ(Word(image, 0), 1u);
    EXPECT_EQ(image.data[52], 0xAB);

    DeviceConfigImage shortImage = ZeroImage(VortiskImage());
    // ZeroImage sets a capacity of 4096, so only the length can cause this refusal.
    shortImage.length = 51;
    EXPECT_EQ(group.LoadFromImage(shortImage), kTooSmall);
}

// The magnet offset is rounded half away from zero: a negative offset no longer creeps toward
// zero by one unit on every getconfig and setconfig.
TEST(VortiskGroup, MagnetOffsetRoundsHalfAwayFromZeroAndStaysPut) {
    // One unit is 360/4096 = 0.087890625 degrees. 10 degrees is 113.78 units and becomes 114;
    // 0.0439453125 is exactly half a unit and becomes 1, its negative -1.
    const std::pair<double, int32_t> stored[] = {
        {10.0, 114}, {-10.0, -114}, {0.0439453125, 1}, {-0.0439453125, -1}, {0.0, 0},
    };
    for (const auto& [degrees, word] : stored) {
        json document = ZeroDocument();
        Values(document, "IntegratedSensor")["Magnet Offset (deg)"] = degrees;
        EXPECT_EQ(static_cast<int32_t>(Word(StoreDocument(document), 4)), word) << degrees;
    }
    DeviceConfigImage image = ZeroImage(VortiskImage());
    SetWord(image, 4, static_cast<uint32_t>(-114));
    // -114 loads as -10.01953125 degrees, which is exactly -114 units again. Repeating the cycle
    // would expose a drift of even one unit.
    for (int cycle = 0; cycle < 3; ++cycle) image = StoreDocument(LoadDocument(image));
    EXPECT_EQ(static_cast<int32_t>(Word(image, 4)), -114);
    SetWord(image, 4, 0xFFFFFFFFu);
    json document = LoadDocument(image);
    // All bits set is -1 as a signed word, so one unit below zero. The step has an exact binary
    // form, so plain equality holds.
    EXPECT_EQ(Values(document, "IntegratedSensor")["Magnet Offset (deg)"], -0.087890625);
}

TEST(VortiskGroup, CoefficientTimeBaseAndDirection) {
    json document = ZeroDocument();
    // 0.087890625 x 2^27 = 11796480 with nothing left over, so the value also loads back exactly.
    Values(document, "UnitCoeffGroup")["Sensor Coefficient"] = 0.087890625;
    Values(document, "UnitCoeffGroup")["Sensor Time Base"] = 1;
    DeviceConfigImage image = StoreDocument(document);
    EXPECT_EQ(Word(image, 11), 11796480u);
    EXPECT_EQ(Word(image, 12), 1u);
    // A flag word other than 0 or 1: 5 loads as true, and storing that document writes 1.
    SetWord(image, 3, 5);
    json loaded = LoadDocument(image);
    EXPECT_EQ(Values(loaded, "UnitCoeffGroup")["Sensor Coefficient"], 0.087890625);
    EXPECT_EQ(Values(loaded, "IntegratedSensor")["Sensor Direction"], true);
    EXPECT_EQ(Word(StoreDocument(loaded), 3), 1u);
}

// The value is json so that one table can hold numbers, booleans and null.
struct RefusedCase {
    const char* type;
    const char* key;
    json value;
};

// Values whose words would wrap (a coefficient of -1 used to read back as 31.0) and values of a
// kind their field does not take are refused; the image stays as it was.
TEST(VortiskGroup, RefusedValues) {
    // The largest offset whose unit count fits a signed word. Adding 0.05 degrees is 0.57 units
    // and rounds one past the maximum. The negative side has one more unit, so it needs 0.14
    // degrees, or 1.59 units, to round past -2147483648.
    const double largestOffset = 2147483647 * (360.0 / 4096);
    // The integer cases sit just outside their ranges. A coefficient of 32 x 2^27 is 2^32, one
    // more than a word holds. Custom Param 0 is signed, so 4294967295 is refused although its bits
    // would fit.
    const RefusedCase cases[] = {
        {"UnitCoeffGroup", "Sensor Coefficient", -1.0},
        {"UnitCoeffGroup", "Sensor Coefficient", 32.0},
        {"UnitCoeffGroup", "Sensor Coefficient", true},
        {"UnitCoeffGroup", "Unit String", 5},
        {"UnitCoeffGroup", "Unit String", nullptr},
        {"UnitCoeffGroup", "Sensor Time Base", 2147483648LL},
        {"IntegratedSensor", "Magnet Offset (deg)", largestOffset + 0.05},
        {"IntegratedSensor", "Magnet Offset (deg)", -largestOffset - 0.14},
        {"IntegratedSensor", "Magnet Offset (deg)", true},
        {"IntegratedSensor", "Sensor Direction", 1},
        {"AdvancedSensorMeas", "Velocity Period", -1},
        {"AdvancedSensorMeas", "Velocity Window", 4294967296LL},
        {"CustomParams", "Custom Param 0", 4294967295u},
    };
    for (const RefusedCase& c : cases) {
        // A new document for each case leaves exactly one bad value to explain the refusal.
        json document = ZeroDocument();
        Values(document, c.type)[c.key] = c.value;
        VortiskGroup group;
        EXPECT_EQ(group.FromJson(document), kInvalidJson) << c.key << " = " << c.value;
    }
}

TEST(VortiskGroup, IntegersTruncateAndVelocitiesAreUnsigned) {
    json document = ZeroDocument();
    // 12.9 is cut to 12, not rounded to 13. These integer fields also take true as 1, which the
    // offset and the coefficient refuse.
    Values(document, "AdvancedSensorMeas")["Velocity Period"] = 12.9;
    Values(document, "AdvancedSensorMeas")["Velocity Window"] = true;
    DeviceConfigImage image = StoreDocument(document);
    EXPECT_EQ(Word(image, 5), 12u);
    EXPECT_EQ(Word(image, 6), 1u);

    // The same bits go into an unsigned and a signed field, so they must print as 4294967295 and
    // as -1.
    SetWord(image, 5, 0xFFFFFFFFu);
    SetWord(image, 7, 0xFFFFFFFFu);
    const json loaded = LoadDocument(image);
    const std::string text = loaded.dump();
    EXPECT_NE(text.find("\"Velocity Period\":4294967295"), std::string::npos) << text;
    EXPECT_NE(text.find("\"Custom Param 0\":-1"), std::string::npos) << text;
}

// One unit text at three stages: as set in the document, as stored, and as loaded. The bytes must
// point to at least eight characters, since eight are compared.
struct UnitCase {
    const char* written;
    const char* bytes;  // data bytes 36 to 43
    const char* loaded;
};

TEST(VortiskGroup, UnitTextInWordsNineAndTen) {
    // Names that fit in eight bytes are stored as text padded with zeros. The longer table names
    // here become six underscores and two digits, and load in lower case whatever case was
    // written.
    const UnitCase cases[] = {
        {"rotations", "______03", "rotations"},
        {"Rotations", "______03", "rotations"},
        {"degrees", "degrees\0", "degrees"},
        {"deg", "deg\0\0\0\0\0", "deg"},
        {"centimeters", "______17", "centimeters"},
        {"furlongs!", "furlongs", "furlongs"},  // not in the table: its first 8 bytes
        {"", "\0\0\0\0\0\0\0\0", ""},
    };
    for (const UnitCase& c : cases) {
        json document = ZeroDocument();
        Values(document, "UnitCoeffGroup")["Unit String"] = c.written;
        const DeviceConfigImage image = StoreDocument(document);
        EXPECT_EQ(Bytes(image, 36, 8), std::string(c.bytes, 8)) << c.written;
        json loaded = LoadDocument(image);
        EXPECT_EQ(Values(loaded, "UnitCoeffGroup")["Unit String"], c.loaded) << c.written;
    }
    // The text ends at the first zero byte.
    DeviceConfigImage image = ZeroImage(VortiskImage());
    // The letters after the zero are there to show that old bytes behind the end do not leak into
    // the text.
    std::memcpy(image.data.data() + 36, "ab\0cdefg", 8);
    json document = LoadDocument(image);
    EXPECT_EQ(Values(document, "UnitCoeffGroup")["Unit String"], "ab");
}

// A device's unit text that is not UTF-8 shows as U+FFFD, so the document prints.
TEST(VortiskGroup, UnitTextThatIsNotUtf8PrintsWithReplacementCharacters) {
    DeviceConfigImage image = ZeroImage(VortiskImage());
    // FF is bad by itself. C3 needs a continuation byte, but "(" is none, so C3 is replaced and
    // "(" kept. E2 82 lacks its third byte and becomes a single replacement.
    std::memcpy(image.data.data() + 36, "m\xFF\xC3(\xE2\x82", 6);
    json document = LoadDocument(image);
    EXPECT_EQ(Values(document, "UnitCoeffGroup")["Unit String"], "m\uFFFD\uFFFD(\uFFFD");
    // dump throws on text that is not UTF-8, so the replacement has to happen while loading.
    EXPECT_NO_THROW((void)document.dump(4));
}

TEST(VortiskGroup, ReplaceInvalidUtf8KeepsWellFormedTextAndReplacesEachBadPart) {
    // A bad part ends before the first byte that cannot continue it. A0 cannot follow ED and 90
    // cannot follow F4, so those sequences give one replacement for each byte, while E2 82 is a
    // valid beginning and gives one in total.
    const std::pair<std::string, std::string> cases[] = {
        {"rotations", "rotations"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"ab\xFF", "ab\uFFFD"},
        {"\xE2\x82", "\uFFFD"},                      // a cut-off sequence is one bad part
        {"\xC0\xAF", "\uFFFD\uFFFD"},                // overlong
        {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},      // a surrogate
        {"\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
        {"\x80x", "\uFFFDx"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(ReplaceInvalidUtf8(in), out) << json(out).dump();
}

TEST(VortiskGroup, ReadsEntriesInOrderAndSkipsOtherTypes) {
    // A missing key fails after the keys before it were applied.
    json document = ZeroDocument();
    json& sensor = Values(document, "IntegratedSensor");
    sensor["Absolute Sensor Range"] = 1;
    sensor["Sensor Initialization Strategy"] = 2;
    sensor["Sensor Direction"] = true;
    // The offset is read last in its entry, so the three values before it are already in the group
    // when the call fails. After a failure a group can be partly changed.
    sensor.erase("Magnet Offset (deg)");
    VortiskGroup group;
    EXPECT_EQ(group.FromJson(document), kInvalidJson);
    EXPECT_EQ(group.integratedSensor.absoluteSensorRange, 1);
    EXPECT_EQ(group.integratedSensor.sensorInitializationStrategy, 2);
    EXPECT_TRUE(group.integratedSensor.sensorDirection);

    // Only the custom params; "LED Control" and "Custom Params" (with a blank) are another model's.
    VortiskGroup custom;
    const json params = {{"Custom Param 0", 3}, {"Custom Param 1", 4}};
    // The two foreign entries hold the number 1 where an object belongs, so they pass only if
    // their values are not read. Entries without an Ordinal are accepted too.
    ASSERT_EQ(custom.FromJson({{"Configs",
                                {{{"Type", "LED Control"}, {"Values", 1}},
                                 {{"Type", "Custom Params"}, {"Values", 1}},
                                 {{"Type", "CustomParams"}, {"Values", params}}}}}),
              kOk);
    EXPECT_EQ(custom.customParams.customParam0, 3);
    EXPECT_EQ(custom.customParams.customParam1, 4);
    // Entries absent from the document are no error and leave their members at the defaults.
    EXPECT_EQ(custom.unitCoeff.unitString, "");
    EXPECT_EQ(custom.integratedSensor.absoluteSensorRange, 0);
}

TEST(VortiskGroup, DocumentFollowsTheTemplateWhateverTheFormatWord) {
    DeviceConfigImage image = ZeroImage(VortiskImage());
    // Store writes format word 1, yet an image holding 2 loads just the same.
    SetWord(image, 0, 2);
    SetWord(image, 12, 2);
    const json document = LoadDocument(image);
    ASSERT_EQ(document["Configs"].size(), 4u);
    // Key counts in document order, beginning with the integrated sensor (4) and the unit
    // coefficients (3).
    const size_t keys[] = {4, 3, 2, 2};
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(document["Configs"][i]["Values"].size(), keys[i]);
    EXPECT_EQ(document["Configs"][1]["Values"]["Sensor Time Base"], 2);
}

}  // namespace

}  // namespace vortisk_group_test
