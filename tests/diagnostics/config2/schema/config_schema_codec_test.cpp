// The schema-coded config codec: model texts, image decoding, request encoding with exact bytes,
// the refusals, and round trips of random values of every kind.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "diagnostics/config2/config_result.h"
#include "diagnostics/config2/schema/config_schema_codec.h"
#include "diagnostics/config2/schema/config_schema_documents.h"
#include "schema_test_util.h"

namespace config_schema_codec_test {

namespace {

using namespace schema_test;
namespace diag = zorv::aldrith::diagnostics;

// --- Model texts -------------------------------------------------------------------------------

struct ModelCase {
    // Also becomes the test's name suffix through the lambda at the instantiation, so it must be
    // unique in the suite and hold only letters and digits.
    const char* label;
    std::string model;
    // The expected document, compared by address and not by content; nullptr means that the model
    // text has no schema.
    const json* document;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the label in failure
// messages instead of a raw byte dump of the struct.
void PrintTo(const ModelCase& c, std::ostream* os) { *os << c.label; }

class ModelTexts : public ::testing::TestWithParam<ModelCase> {};

TEST_P(ModelTexts, PickTheirDocument) {
    const ModelCase& c = GetParam();
    EXPECT_EQ(diag::ConfigSchemaForModel(c.model), c.document);
}

// The match is a case-sensitive substring search: "the tirrel 2 imu" is found, while "Tirrel 2"
// and "tirrel2" are not. When a text holds both known names, the Tirrel2 document wins even though
// the battery name comes first in the text.
INSTANTIATE_TEST_SUITE_P(
    Substrings, ModelTexts,
    ::testing::Values(ModelCase{"Tirrel2", "tirrel 2", diag::GetTirrel2ConfigSchema()},
                      ModelCase{"Tirrel2Inside", "the tirrel 2 imu", diag::GetTirrel2ConfigSchema()},
                      ModelCase{"Bms", "battery management system", diag::GetBmsConfigSchema()},
                      ModelCase{"BothTakesTirrel2", "battery management system tirrel 2",
                                diag::GetTirrel2ConfigSchema()},
                      ModelCase{"UpperCaseFirstLetter", "Tirrel 2", nullptr},
                      ModelCase{"NoBlank", "tirrel2", nullptr},
                      ModelCase{"GroupModel", "morvo qrk", nullptr},
                      ModelCase{"Empty", "", nullptr}),
    [](const ::testing::TestParamInfo<ModelCase>& info) { return info.param.label; });

// The capital T makes the model unknown. That is settled before out is touched, so the caller's
// content survives, unlike a refused image, which leaves out as an empty object.
TEST(GetConfigBySchema, UnknownModelLeavesOutAndGivesMinus135) {
    json out = {{"kept", 1}};
    EXPECT_EQ(diag::GetConfigBySchema("Tirrel 2", ImageOf(ImageBytes({})), out), -135);
    EXPECT_EQ(out, (json{{"kept", 1}}));
}

// --- Decoding ----------------------------------------------------------------------------------

json Decode(const std::string& model, const std::vector<uint8_t>& bytes, int* result = nullptr) {
    // Starts as JSON null, which the decoder accepts and turns into an object. The status goes out
    // through the optional pointer, and callers preset it to 1 so that a 0 can only have come from
    // the call.
    json out;
    const int r = diag::GetConfigBySchema(model, ImageOf(bytes), out);
    if (result != nullptr) *result = r;
    return out;
}

// An image with a header and no records is valid. Every group is still listed, with its
// "Definitions" replaced by "Values", and a group without a record gets null there rather than an
// empty object.
TEST(DecodeConfigFromSchema, HeaderOnlyListsEveryGroupWithNullValues) {
    int result = 1;
    const json out = Decode(kTirrel2Model, ImageBytes({}), &result);
    EXPECT_EQ(result, 0);
    const json expected = json::parse(R"({"Configs": [
      {"Name": "Feature Enable/Disable", "Type": "", "Description": "Enable and disable various Tirrel2 Features",
       "Ordinal": 0, "Sort": 0, "Values": null},
      {"Name": "Mounting Orientation", "Type": "", "Description": "Mounting orientation configurations",
       "Ordinal": 0, "Sort": 0, "Values": null},
      {"Name": "Gyro Sensitivities", "Type": "", "Description": "Scaling the Gyro for enhanced sensitivity",
       "Ordinal": 0, "Sort": 0, "Values": null},
      {"Name": "Custom Params", "Type": "", "Description": "Custom parameters", "Ordinal": 0, "Sort": 0,
       "Values": null}]})");
    EXPECT_EQ(out, expected);
}

TEST(DecodeConfigFromSchema, RefusesAShortImageOrAnotherHeader) {
    // The accepted header is the four bytes 00 00 00 01. The first two images are too short to
    // hold it, and the last two have the full length but other bytes.
    const std::vector<uint8_t> refused[] = {{}, {0x00, 0x00, 0x00}, {0x01, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x01, 0x00}};
    for (const auto& bytes : refused) {
        json out = {{"old", true}};
        EXPECT_EQ(diag::GetConfigBySchema(kTirrel2Model, ImageOf(bytes), out), -2) << bytes.size();
        EXPECT_EQ(out, json::object()) << "out is emptied first";
    }
}

// A record takes six bytes after the four-byte header. Here five follow: 01 01 is number 257 and
// 05 00 00 is a value lacking its last byte. The cut record is dropped without an error, so the
// result is 0 and no group has values.
TEST(DecodeConfigFromSchema, NineBytesHoldNoWholeRecord) {
    int result = 1;
    const json out = Decode(kBmsModel, {0x00, 0x00, 0x00, 0x01, 0x01, 0x01, 0x05, 0x00, 0x00}, &result);
    EXPECT_EQ(result, 0);
    ASSERT_EQ(out.at("Configs").size(), 5u);
    for (const json& entry : out.at("Configs")) EXPECT_TRUE(entry.at("Values").is_null());
}

TEST(DecodeConfigFromSchema, ValuesByKind) {
    int result = 1;
    // The same four value bytes are read by the kind of the parameter: 0x3F800000 as a single is
    // 1.0, 2 as a boolean is true because it is not zero, and 0xFFFFFFFE as a signed integer is
    // -2.
    const json t2 = Decode(kTirrel2Model, ImageBytes({{824, 0x3F800000}, {800, 2}, {818, 0}, {831, 0xFFFFFFFE}}),
                           &result);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(ValuesOf(t2, "Mounting Orientation"), (json{{"Yaw Pose", 1.0}}));
    // JSON comparison treats 1 and 1.0 as equal, so the comparison above would also pass for an
    // integer. This checks that the value really is stored as a float.
    EXPECT_TRUE(ValuesOf(t2, "Mounting Orientation").at("Yaw Pose").is_number_float());
    EXPECT_EQ(ValuesOf(t2, "Feature Enable/Disable"),
              (json{{"Enable Compass", true}, {"Disable Temperature Compensation", false}}));
    EXPECT_EQ(ValuesOf(t2, "Custom Params"), (json{{"Custom Param 0", -2}}));
    EXPECT_TRUE(ValuesOf(t2, "Gyro Sensitivities").is_null());

    const json bms = Decode(kBmsModel, ImageBytes({{261, 0xFFFFFFFF}}), &result);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(ValuesOf(bms, "Master Electrical Current"), (json{{"Max Discharge 1 Current (Amperes)", -1}}));
}

// Number 257 occurs twice, with 12 and then 13, and the 12 stays. Number 999 is in no definition,
// so it is skipped without failing the decode or adding a value to another group.
TEST(DecodeConfigFromSchema, FirstRecordOfANumberWinsAndUnknownNumbersAreIgnored) {
    int result = 1;
    const json out = Decode(kBmsModel, ImageBytes({{999, 7}, {257, 12}, {257, 13}}), &result);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(ValuesOf(out, "Local BMS Settings"), (json{{"Number of Local Cells", 12}}));
    for (const json& entry : out.at("Configs")) {
        if (entry.at("Name") != "Local BMS Settings") {
            EXPECT_TRUE(entry.at("Values").is_null());
        }
    }
}

TEST(DecodeConfigFromSchema, AnOutThatCannotTakeConfigsGivesMinus2) {
    const std::vector<uint8_t> bytes = ImageBytes({{824, 0x3F800000}});
    // "Configs" can't be stored in an array, a string, a number or a boolean, so the decoder must
    // report -2 for these instead of letting the JSON library throw.
    for (json out : {json::array({1, 2}), json("text"), json(5), json(true)}) {
        EXPECT_EQ(diag::DecodeConfigFromSchema(bytes.data(), static_cast<int>(bytes.size()),
                                               *diag::GetTirrel2ConfigSchema(), out),
                  -2);
    }
    // This null out would be acceptable, so the two refusals below come from the arguments alone:
    // a null data pointer with a positive length, and a negative length with valid data.
    json out;
    EXPECT_EQ(diag::DecodeConfigFromSchema(nullptr, 10, *diag::GetTirrel2ConfigSchema(), out), -2);
    EXPECT_EQ(diag::DecodeConfigFromSchema(bytes.data(), -1, *diag::GetTirrel2ConfigSchema(), out), -2);
}

TEST(GetConfigBySchema, ALengthBeyondTheDataAreaIsClamped) {
    DeviceConfigImage image = ImageOf(ImageBytes({{824, 0x40000000}}));
    // 4097 is one byte more than the data area holds. The length must be cut down before it is
    // used: unclamped it would read past the array, and 0xFFFFFFFF taken as a signed 32-bit length
    // would be -1, which the decoder refuses.
    for (uint32_t length : {4097u, 5000u, 0xFFFFFFFFu}) {
        image.length = length;
        json out;
        ASSERT_EQ(diag::GetConfigBySchema(kTirrel2Model, image, out), 0) << length;
        EXPECT_EQ(ValuesOf(out, "Mounting Orientation"), (json{{"Yaw Pose", 2.0}}));
    }
}

// --- Encoding ----------------------------------------------------------------------------------

TEST(SetConfigBySchema, YawPoseTwoIsTenBytes) {
    DeviceConfigImage image;
    image.length = 0;
    ASSERT_EQ(diag::SetConfigBySchema(kTirrel2Model, json::parse(R"({"Configs":[{"Values":{"Yaw Pose":2}}]})"),
                                      image),
              0);
    // Header 00 00 00 01, then number 824 = 0x0338 as 38 03, then the value as 00 00 00 40, both
    // low byte first. The request holds the integer 2, but the parameter is a float, so the bytes
    // are those of 2.0f, 0x40000000.
    EXPECT_EQ(UsedBytes(image), (std::vector<uint8_t>{0x00, 0x00, 0x00, 0x01, 0x38, 0x03, 0x00, 0x00, 0x00, 0x40}));
}

TEST(SetConfigBySchema, EveryParameterGivesOneRecordEachInAscendingOrder) {
    // The records are given out of order, with 832 first. The decoded answer is then used as the
    // request as it is, so this also shows that the extra members of an answer do no harm.
    const json t2 = Decode(kTirrel2Model, ImageBytes({{832, 5}, {800, 1}, {818, 1}, {820, 0}, {824, 0}, {825, 0},
                                                      {826, 0}, {828, 0}, {829, 0}, {830, 0}, {831, 4}}));
    DeviceConfigImage image;
    ASSERT_EQ(diag::SetConfigBySchema(kTirrel2Model, t2, image), 0);
    EXPECT_EQ(UsedBytes(image), ImageBytes({{800, 1}, {818, 1}, {820, 0}, {824, 0}, {825, 0}, {826, 0}, {828, 0},
                                            {829, 0}, {830, 0}, {831, 4}, {832, 5}}));
    // Eleven records of six bytes after the four-byte header: 4 + 11 * 6 = 70.
    EXPECT_EQ(image.length, 70u);

    json bmsValues = json::object();
    // Builds a value for every parameter from the document itself, with the type that its "Format"
    // calls for, so a newly added definition is picked up here and then changes the expected
    // length below.
    for (const json& group : diag::GetBmsConfigSchema()->at("Configs")) {
        for (const json& d : group.at("Definitions")) {
            bmsValues[d.at("Name").get<std::string>()] = d.at("Format").is_boolean() ? json(true) : json(3);
        }
    }
    // The image still holds the 70 bytes of the previous call, so the length must be set anew and
    // not added to. The new one is 4 + 26 * 6 = 160.
    ASSERT_EQ(diag::SetConfigBySchema(kBmsModel, Request(bmsValues), image), 0);
    EXPECT_EQ(image.length, 160u);
    for (int k = 0; k < 26; ++k) {
        // Record k starts at byte 4 + 6 * k with its number, low byte first. The document lists
        // 257 before 256, so the expected run 256, 257, up to 281 holds only if the encoder orders
        // by number and not by document position.
        EXPECT_EQ(image.data[4 + 6 * k] | image.data[5 + 6 * k] << 8, 256 + k) << "record " << k;
    }
}

struct EncodeCase {
    const char* label;
    std::string request;  // JSON text
    // The whole expected image, header included, without the marker byte that the test puts in
    // front of it.
    std::vector<uint8_t> image;
};

void PrintTo(const EncodeCase& c, std::ostream* os) { *os << c.label; }

class AcceptedRequests : public ::testing::TestWithParam<EncodeCase> {};

// Calls the encoder directly, without the model lookup and the fixed-size image, so that the
// appending to a vector that already has content can be seen.
TEST_P(AcceptedRequests, EncodeToTheseBytes) {
    const EncodeCase& c = GetParam();
    std::vector<uint8_t> bytes{0xAA};  // appended to, never replaced
    ASSERT_EQ(diag::EncodeConfigFromSchema(*diag::GetTirrel2ConfigSchema(), json::parse(c.request), bytes), 0);
    std::vector<uint8_t> expected{0xAA};
    expected.insert(expected.end(), c.image.begin(), c.image.end());
    EXPECT_EQ(bytes, expected);
}

// Integers are truncated toward zero and then keep their low 32 bits: 4294967297 is 2^32 + 1 and
// gives 1, and 1e20 is 0x56BC75E2D63100000 and gives 0x63100000. The double nearest 1e30 is a
// multiple of 2^47, so its low 32 bits are 0. Where a name occurs in two entries the first one
// counts. If "Configs" is an object, its entries are visited in key order, so "a" wins over "b"
// although "b" is written first.
INSTANTIATE_TEST_SUITE_P(
    Tirrel2, AcceptedRequests,
    ::testing::Values(
        EncodeCase{"IntegerTruncatedTowardZero", R"({"Configs":[{"Values":{"Custom Param 0":3.7}}]})",
                   ImageBytes({{831, 3}})},
        EncodeCase{"NegativeTruncatedTowardZero", R"({"Configs":[{"Values":{"Custom Param 0":-3.7}}]})",
                   ImageBytes({{831, 0xFFFFFFFD}})},
        EncodeCase{"IntegerFromTrue", R"({"Configs":[{"Values":{"Custom Param 1":true}}]})", ImageBytes({{832, 1}})},
        EncodeCase{"FloatFromTrue", R"({"Configs":[{"Values":{"Roll Pose":true}}]})",
                   ImageBytes({{826, 0x3F800000}})},
        EncodeCase{"FloatRoundsToSingle", R"({"Configs":[{"Values":{"Roll Pose":0.1}}]})",
                   ImageBytes({{826, 0x3DCCCCCD}})},
        EncodeCase{"LargestSingle", R"({"Configs":[{"Values":{"Roll Pose":3.4028234663852886e38}}]})",
                   ImageBytes({{826, 0x7F7FFFFF}})},
        EncodeCase{"BooleanFalse", R"({"Configs":[{"Values":{"Enable Compass":false}}]})", ImageBytes({{800, 0}})},
        EncodeCase{"IntegerBeyond32BitsKeepsItsLowBits",
                   R"({"Configs":[{"Values":{"Custom Param 0":4294967297, "Custom Param 1":-4294967297}}]})",
                   ImageBytes({{831, 1}, {832, 0xFFFFFFFF}})},
        EncodeCase{"TwoToThe31Wraps", R"({"Configs":[{"Values":{"Custom Param 0":2147483648}}]})",
                   ImageBytes({{831, 0x80000000}})},
        EncodeCase{"HugeFloatIntoIntegerKeepsItsLowBits",
                   R"({"Configs":[{"Values":{"Custom Param 0":1e20, "Custom Param 1":-1e20}}]})",
                   ImageBytes({{831, 0x63100000}, {832, 0x9CF00000}})},
        EncodeCase{"BeyondTwoTo64", R"({"Configs":[{"Values":{"Custom Param 0":1e30}}]})",
                   ImageBytes({{831, 0x00000000}})},
        EncodeCase{"EntryNameAndTypeAreNotRead",
                   R"({"Configs":[{"Name":"nothing","Type":"Other","Ordinal":9,"Values":{"Pitch Pose":-2}}]})",
                   ImageBytes({{825, 0xC0000000}})},
        EncodeCase{"FirstEntryWinsForAName",
                   R"({"Configs":[{"Values":{"Yaw Pose":1}},{"Values":{"Yaw Pose":2,"Pitch Pose":1}}]})",
                   ImageBytes({{824, 0x3F800000}, {825, 0x3F800000}})},
        EncodeCase{"ConfigsAsAnObjectOfEntries",
                   R"({"Configs":{"b":{"Values":{"Yaw Pose":2}},"a":{"Values":{"Yaw Pose":1}}}})",
                   ImageBytes({{824, 0x3F800000}})},
        EncodeCase{"NullAndEmptyValuesContributeNothing",
                   R"({"Configs":[{"Values":null},{"Values":[]},{"Values":{"Custom Param 1":9,"Unknown":"x"}}]})",
                   ImageBytes({{832, 9}})}),
    [](const ::testing::TestParamInfo<EncodeCase>& info) { return info.param.label; });

struct RefusedCase {
    const char* label;
    std::string request;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.label; }

class RefusedRequests : public ::testing::TestWithParam<RefusedCase> {};

// Runs each request through both entry points. A refusal must come before any output is written,
// so the vector keeps its two bytes and the image keeps its length and content.
TEST_P(RefusedRequests, GiveMinus2AndLeaveTheImage) {
    const RefusedCase& c = GetParam();
    std::vector<uint8_t> bytes{0xAA, 0xBB};
    EXPECT_EQ(diag::EncodeConfigFromSchema(*diag::GetTirrel2ConfigSchema(), json::parse(c.request), bytes), -2);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0xAA, 0xBB}));

    DeviceConfigImage image = ImageOf({9, 9, 9});
    EXPECT_EQ(diag::SetConfigBySchema(kTirrel2Model, json::parse(c.request), image), -2);
    EXPECT_EQ(UsedBytes(image), (std::vector<uint8_t>{9, 9, 9}));
    // The image's used length is 3, so UsedBytes can't show a stray write behind it. This looks at
    // the first byte past the end.
    EXPECT_EQ(image.data[3], 0) << "nothing written beyond";
}

// Three sorts of refusal: a wrong shape, a value that doesn't fit its parameter, and a request
// that names no known parameter. One bad entry or value refuses the whole request, even after good
// ones. Booleans are strict: 1 and 0 are refused for them, although true is accepted for an
// integer or a float. Floats must fit a single, so 1e39 and -3.5e38 fail against a limit of about
// 3.4028e38.
INSTANTIATE_TEST_SUITE_P(
    Tirrel2, RefusedRequests,
    ::testing::Values(RefusedCase{"NotAnObject", R"([1,2])"}, RefusedCase{"NoConfigs", R"({"Values":{}})"},
                      RefusedCase{"ConfigsScalar", R"({"Configs":5})"},
                      RefusedCase{"ConfigsNullNamesNothing", R"({"Configs":null})"},
                      RefusedCase{"EntryNotAnObject", R"({"Configs":[{"Values":{"Yaw Pose":1}},3]})"},
                      RefusedCase{"EntryWithoutValues", R"({"Configs":[{"Values":{"Yaw Pose":1}},{"Name":"x"}]})"},
                      RefusedCase{"ValuesNonEmptyArray", R"({"Configs":[{"Values":[1]}]})"},
                      RefusedCase{"ValuesScalar", R"({"Configs":[{"Values":"Yaw Pose"}]})"},
                      RefusedCase{"BooleanGivenOne", R"({"Configs":[{"Values":{"Enable Compass":1}}]})"},
                      RefusedCase{"IntegerGivenText", R"({"Configs":[{"Values":{"Custom Param 0":"3"}}]})"},
                      RefusedCase{"FloatGivenNull", R"({"Configs":[{"Values":{"Yaw Pose":null}}]})"},
                      RefusedCase{"FloatGivenObject", R"({"Configs":[{"Values":{"Yaw Pose":{}}}]})"},
                      RefusedCase{"FloatBeyondSingleRange", R"({"Configs":[{"Values":{"Yaw Pose":1e39}}]})"},
                      RefusedCase{"NegativeFloatBeyondSingleRange",
                                  R"({"Configs":[{"Values":{"Pitch Pose":-3.5e38}}]})"},
                      RefusedCase{"OneBadValueAmongGoodOnes",
                                  R"({"Configs":[{"Values":{"Yaw Pose":1,"Enable Compass":0}}]})"},
                      RefusedCase{"NamesNoParameter", R"({"Configs":[{"Values":{"Number of BMSes":2}}]})"},
                      RefusedCase{"EmptyConfigs", R"({"Configs":[]})"}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return info.param.label; });

// JSON text can't express infinity or NaN, so these requests are built from doubles in code
// instead of joining the table of refused texts. Integer parameters refuse them too, although they
// accept a finite number as large as 1e30.
TEST(SetConfigBySchema, NonFiniteNumbersAreRefused) {
    const double values[] = {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN()};
    for (double v : values) {
        for (const char* name : {"Yaw Pose", "Custom Param 0"}) {
            std::vector<uint8_t> bytes;
            EXPECT_EQ(diag::EncodeConfigFromSchema(*diag::GetTirrel2ConfigSchema(), Request({{name, v}}), bytes), -2)
                << name << " " << v;
            EXPECT_TRUE(bytes.empty());
        }
    }
}

TEST(SetConfigBySchema, UnknownModelLeavesTheImage) {
    DeviceConfigImage image = ImageOf({7});
    EXPECT_EQ(diag::SetConfigBySchema("Tirrel 2", Request({{"Yaw Pose", 1}}), image), -135);
    EXPECT_EQ(UsedBytes(image), (std::vector<uint8_t>{7}));
}

TEST(SetConfigBySchema, ACapacityBelowTheImageIsRefusedWhole) {
    // The size is 4 + 2 * 6. A capacity of 10 would hold the header and the first record, and 15
    // is one byte short; neither may lead to a partial image.
    const json request = Request({{"Yaw Pose", 2}, {"Roll Pose", 1}});  // 16 bytes
    for (uint32_t capacity : {0u, 4u, 10u, 15u}) {
        DeviceConfigImage image = ImageOf({5, 5});
        image.capacity = capacity;
        EXPECT_EQ(diag::SetConfigBySchema(kTirrel2Model, request, image), zorv::aldrith::diagnostics::config2::kImageTooSmall)
            << capacity;
        EXPECT_EQ(UsedBytes(image), (std::vector<uint8_t>{5, 5})) << capacity;
        // The first byte after the two used ones must still be 0, which shows that no part of the
        // image was copied before the size check failed.
        EXPECT_EQ(image.data[2], 0) << capacity;
    }
    // 16 is an exact fit and must be accepted. The last two values claim more than the data area
    // holds, which is no error as long as the image itself fits.
    for (uint32_t capacity : {16u, 4096u, 4097u, 0xFFFFFFFFu}) {
        DeviceConfigImage image;
        image.capacity = capacity;
        ASSERT_EQ(diag::SetConfigBySchema(kTirrel2Model, request, image), 0) << capacity;
        EXPECT_EQ(UsedBytes(image), ImageBytes({{824, 0x40000000}, {826, 0x3F800000}})) << capacity;
    }
}

// --- Round trips of random values --------------------------------------------------------------

// Random values for a random subset of a document's parameters, by kind: booleans, any signed
// 32-bit integer, any finite single (NaN has no JSON form and infinities are refused).
json RandomValues(const json& document, std::mt19937& rng, bool everyParameter) {
    json values = json::object();
    // Default-constructed, the distribution covers the full range from 0 to 2^32 - 1, so one draw
    // can serve as any 32-bit pattern.
    std::uniform_int_distribution<uint32_t> word;
    for (const json& group : document.at("Configs")) {
        for (const json& d : group.at("Definitions")) {
            // An even draw keeps the parameter, so about half are left out. With everyParameter
            // set no draw is made here, which shifts the random sequence for the values that
            // follow.
            if (!everyParameter && (word(rng) & 1) != 0) continue;
            const std::string name = d.at("Name").get<std::string>();
            const json& format = d.at("Format");
            if (format.is_boolean()) {
                values[name] = (word(rng) & 1) != 0;
            } else if (format.is_number_integer()) {
                values[name] = static_cast<int32_t>(word(rng));
            } else {
                float f = 0;
                // Drawing bit patterns instead of numbers reaches tiny, huge and negative singles
                // alike. Patterns with all exponent bits set, about 1 in 256, are infinities or
                // NaN and are drawn again.
                do {
                    const uint32_t bits = word(rng);
                    std::memcpy(&f, &bits, sizeof f);
                } while (!std::isfinite(f));
                // A double holds every single exactly, so the round trip can be compared for
                // equality with no tolerance.
                values[name] = static_cast<double>(f);
            }
        }
    }
    return values;
}

// The union of a decoded answer's "Values".
json MergedValues(const json& answer) {
    // Flattening the groups loses nothing because names are unique within a document, which the
    // document tests check; otherwise a later group would overwrite an earlier value.
    json merged = json::object();
    for (const json& entry : answer.at("Configs")) {
        if (entry.at("Values").is_null()) continue;
        for (auto it = entry.at("Values").begin(); it != entry.at("Values").end(); ++it) merged[it.key()] = it.value();
    }
    return merged;
}

TEST(SchemaRoundTrip, DecodeOfEncodeGivesTheValuesBackForEveryKind) {
    // The fixed seed makes each run draw the same values, so a failing round can be repeated.
    std::mt19937 rng(20240611);
    for (const std::string& model : {kTirrel2Model, kBmsModel}) {
        const json& document = *diag::ConfigSchemaForModel(model);
        for (int round = 0; round < 300; ++round) {
            // Rounds 0, 3, 6 and so on fill in every parameter; the others take a random subset,
            // which leaves some groups without values.
            const json values = RandomValues(document, rng, round % 3 == 0);
            // A request that names no parameter is refused with -2, so an empty subset can't make
            // the round trip.
            if (values.empty()) continue;
            std::vector<uint8_t> bytes;
            ASSERT_EQ(diag::EncodeConfigFromSchema(document, Request(values), bytes), 0) << values.dump();
            json out;
            ASSERT_EQ(diag::DecodeConfigFromSchema(bytes.data(), static_cast<int>(bytes.size()), document, out), 0);
            ASSERT_EQ(MergedValues(out), values) << model << " round " << round;
            // And the answer, sent back as a request, makes the same image.
            std::vector<uint8_t> again;
            // The answer may hold groups whose "Values" is null. The encoder has to pass over
            // them, or a decoded answer couldn't be sent back unedited.
            ASSERT_EQ(diag::EncodeConfigFromSchema(document, out, again), 0);
            ASSERT_EQ(again, bytes);
        }
    }
}

}  // namespace

}  // namespace config_schema_codec_test
