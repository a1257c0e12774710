// Config get and set by model text: which aggregate each text reaches, -135 for a text none serves
// (nothing touched), and the aggregate's codes passed through with a refused document leaving the
// caller's image as given.

#include "diagnostics/config2/config_by_model.h"

#include <gtest/gtest.h>

#include <string>

#include "config2_test_util.h"
#include "model_key_words.h"

namespace {

using namespace config2_test;
using zorv::aldrith::diagnostics::GetConfigByGroups;
using zorv::aldrith::diagnostics::SetConfigByGroups;

constexpr int kOk = 0;
constexpr int kInvalidJson = -700;
constexpr int kTooSmall = -134;
constexpr int kNoGroup = -135;

struct ModelCase {
    const char* model;
    uint32_t bytes;        // the image the set stores
    uint32_t formatWord;
    const char* lastType;  // the last entry of the document the get appends
};

// Each row of the model table, and texts that hold several model names (the first row wins).
TEST(ConfigByModel, EachModelTextReachesItsAggregate) {
    const ModelCase cases[] = {
        {"morvo qrk", 356, 2, "AdvancedSensorMeas"},
        {"morvo zd", 412, 2, "IntegratedSensor"},
        {"pellan tvk", 356, 2, "AdvancedSensorMeas"},
        {"vortisk", 52, 1, "AdvancedSensorMeas"},
        {"tirrel", 128, 1, "ConfigGroup"},
        {"lumetta", 36, 1, "Custom Params"},
        {"vortisk tirrel", 52, 1, "AdvancedSensorMeas"},
        {"new morvo zd rev 2", 412, 2, "IntegratedSensor"},
        {"morvo zd and morvo qrk", 356, 2, "AdvancedSensorMeas"},
        {"pellan tvk / morvo zd", 412, 2, "IntegratedSensor"},
        {"lumetta tirrel", 128, 1, "ConfigGroup"},
    };
    for (const ModelCase& c : cases) {
        DeviceConfigImage read;
        read.length = 4096;
        json document;
        ASSERT_EQ(GetConfigByGroups(c.model, read, document), kOk) << c.model;
        EXPECT_EQ(document["Configs"].back()["Type"], c.lastType) << c.model;

        DeviceConfigImage image;
        image.length = 0;
        ASSERT_EQ(SetConfigByGroups(c.model, document, image), kOk) << c.model;
        EXPECT_EQ(image.length, c.bytes) << c.model;
        EXPECT_EQ(Word(image, 0), c.formatWord) << c.model;
    }
}

// The two plain motor controllers share an aggregate; the one without a current-limit entry
// carries no current-limit values.
TEST(ConfigByModel, PellanTvkDocumentHasNoCurrentLimit) {
    DeviceConfigImage image = ZeroMotorImage();
    SetWord(image, 28, 40);
    json qrk;
    json tvk;
    ASSERT_EQ(GetConfigByGroups("morvo qrk", image, qrk), kOk);
    ASSERT_EQ(GetConfigByGroups("pellan tvk", image, tvk), kOk);
    EXPECT_EQ(Values(qrk, "CurrentLimitGroup")["Peak Current Limit"], 40.0);
    EXPECT_EQ(tvk["Configs"].size(), 14u);
    for (const json& entry : tvk["Configs"]) EXPECT_NE(entry["Type"], "CurrentLimitGroup");
}

TEST(ConfigByModel, UnservedModelTextsTouchNothing) {
    for (const char* model : {"Morvo QRK", "MORVO ZD", "Tirrel", "Vortisk", "morvo", "", "gantrel", "morvo  qrk"}) {
        DeviceConfigImage image;
        image.data.fill(0x5A);
        image.length = 0;
        const DeviceConfigImage before = image;
        json document = {{"keep", 1}};
        EXPECT_EQ(GetConfigByGroups(model, image, document), kNoGroup) << model;
        EXPECT_EQ(document, (json{{"keep", 1}})) << model;
        EXPECT_EQ(SetConfigByGroups(model, json{{"Configs", json::array()}}, image), kNoGroup) << model;
        EXPECT_EQ(image.data, before.data) << model;
        EXPECT_EQ(image.length, 0u) << model;
        EXPECT_EQ(image.capacity, 4096u) << model;
    }
}

// A refused document stops before the store: the image stays exactly as the caller gave it.
TEST(ConfigByModel, RefusedSetLeavesTheImageAsGiven) {
    const std::pair<const char*, json> refused[] = {
        {"morvo qrk", json::object()},
        {"morvo zd",
         {{"Configs", {{{"Type", "SupplyCurrentLimitGroup"},
                        {"Values",
                         {{"Current Limit", -1.0},
                          {"Enable", true},
                          {"Trigger Threshold Current", 0},
                          {"Trigger Threshold Time", 0}}}}}}}},
        {"tirrel", {{"Configs", {{{"Type", "ConfigGroup"}, {"Values", {{"Invert", "yes"}}}}}}}},
        {"vortisk", {{"Configs", {{{"Type", "CustomParams"}, {"Values", {{"Custom Param 0", 1}}}}}}}},
        {"lumetta", {{"Configs", 5}}},
    };
    for (const auto& [model, document] : refused) {
        DeviceConfigImage image;
        image.data.fill(0x5A);
        image.length = 0;
        const DeviceConfigImage before = image;
        EXPECT_EQ(SetConfigByGroups(model, document, image), kInvalidJson) << model;
        EXPECT_EQ(image.data, before.data) << model;
        EXPECT_EQ(image.length, 0u) << model;
    }
}

TEST(ConfigByModel, ImageCodesPassThrough) {
    DeviceConfigImage small;
    small.capacity = 355;
    EXPECT_EQ(SetConfigByGroups("morvo qrk", json{{"Configs", json::array()}}, small), kTooSmall);
    EXPECT_EQ(small.length, 0u);

    DeviceConfigImage shortImage;
    shortImage.length = 411;
    json document;
    EXPECT_EQ(GetConfigByGroups("morvo zd", shortImage, document), kTooSmall);
    EXPECT_TRUE(document.is_null());

    // A get whose output document cannot take entries.
    DeviceConfigImage image;
    image.length = 4096;
    json notAnObject = json::array();
    EXPECT_EQ(GetConfigByGroups("lumetta", image, notAnObject), kInvalidJson);
}

}  // namespace
