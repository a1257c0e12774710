// The documents of every group-described model: the factory images of the simulated devices
// (built here as independent data) against golden files, and JSON -> image -> JSON staying within
// each field's quantisation with the write verifying through ConfigsMatch.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "config2_test_util.h"
#include "conv_examples.h"
#include "diagnostics/config2/config_by_model.h"
#include "diagnostics/config2/configs_match.h"
#include "model_key_words.h"
#include "support/golden_file.h"

namespace model_documents_test {

namespace {

using namespace config2_test;
using zorv::aldrith::diagnostics::ConfigsMatch;
using zorv::aldrith::diagnostics::GetConfigByGroups;
using zorv::aldrith::diagnostics::SetConfigByGroups;

// Compares `text` with golden/<name>; ZA_UPDATE_GOLDEN=1 rewrites the file instead.
void ExpectGolden(const std::string& name, const std::string& text) {
    zorv::aldrith::testing_support::ExpectGolden(std::string(ZA_CONFIG2_GOLDEN_DIR) + "/" + name, text);
}

DeviceConfigImage ImageOf(uint32_t bytes, uint32_t formatWord, const std::vector<std::pair<int, uint32_t>>& words) {
    DeviceConfigImage image;
    image.length = bytes;
    SetWord(image, 0, formatWord);
    for (const auto& [word, value] : words) SetWord(image, word, value);
    return image;
}

// What a motor controller holds from the factory: full output both ways, 12 V compensation,
// velocity period 100 and window 64, unit sensor coefficients, a 0.04 neutral deadband, every slot's
// peak output 1 and loop period 1 ms.
DeviceConfigImage MotorControllerFactoryImage(uint32_t bytes) {
    std::vector<std::pair<int, uint32_t>> words = {
        {8, 1023}, {10, static_cast<uint32_t>(-1023)}, {12, 3072}, {13, 100}, {14, 64}, {18, 65536}, {19, 65536},
        {33, 41},
    };
    for (int slot = 0; slot < 4; ++slot) {
        words.push_back({41 + 9 * slot, 1023});
        words.push_back({42 + 9 * slot, 1});
    }
    return ImageOf(bytes, 2, words);
}

struct FactoryCase {
    const char* model;
    DeviceConfigImage image;
    const char* golden;
};

TEST(ModelDocuments, FactoryImagesMatchTheirGoldenDocuments) {
    const FactoryCase cases[] = {
        {"morvo qrk", MotorControllerFactoryImage(356), "factory.morvo_qrk.json"},
        {"pellan tvk", MotorControllerFactoryImage(356), "factory.pellan_tvk.json"},
        {"morvo zd", MotorControllerFactoryImage(412), "factory.morvo_zd.json"},
        // "degrees" as text, a coefficient of 360/4096 degrees per unit, velocity per second.
        {"vortisk", ImageOf(52, 1, {{9, 0x72676564u}, {10, 0x00736565u}, {11, 11796480u}, {12, 1}}),
         "factory.vortisk.json"},
        {"tirrel", ImageOf(128, 1, {}), "factory.tirrel.json"},
        {"lumetta", ImageOf(36, 1, {}), "zero_image.lumetta.json"},
    };
    for (const FactoryCase& c : cases) {
        json document;
        ASSERT_EQ(GetConfigByGroups(c.model, c.image, document), 0) << c.model;
        ExpectGolden(c.golden, document.dump(4));

        // Written back, the factory document stores the factory image again.
        DeviceConfigImage stored;
        ASSERT_EQ(SetConfigByGroups(c.model, document, stored), 0) << c.model;
        EXPECT_EQ(stored.length, c.image.length) << c.model;
        for (int word = 0; word < static_cast<int>(c.image.length / 4); ++word) {
            // The plain controllers' template without a current-limit entry stores 0 there; the
            // factory image has 0 there too.
            EXPECT_EQ(Word(stored, word), Word(c.image, word)) << c.model << ", word " << word;
        }
    }
}

std::vector<ModelImage> AllModels() {
    ModelImage qrk{"MorvoQRK", "morvo qrk", 356, 2, KeyWords(), {}};
    return {qrk, MorvoZdImage(), VortiskImage(), TirrelImage(), LumettaImage()};
}

TEST(ModelDocuments, JsonThroughTheImageStaysWithinEachFieldsQuantisation) {
    std::mt19937 random(20240612);
    for (const ModelImage& m : AllModels()) {
        json baseline;
        ASSERT_EQ(GetConfigByGroups(m.model, ZeroImage(m), baseline), 0) << m.name;
        for (int round = 0; round < 100; ++round) {
            json in = baseline;
            for (const KeyWord& row : m.rows) {
                Values(in, row.type, row.ordinal)[row.key] = RandomValue(row.conv, random);
            }
            DeviceConfigImage image;
            ASSERT_EQ(SetConfigByGroups(m.model, in, image), 0) << m.name << " round " << round;
            json out;
            ASSERT_EQ(GetConfigByGroups(m.model, image, out), 0) << m.name;
            for (const KeyWord& row : m.rows) {
                const json& x = Values(in, row.type, row.ordinal).at(row.key);
                const json& y = Values(out, row.type, row.ordinal).at(row.key);
                EXPECT_TRUE(WithinQuantisation(row.conv, x, y)) << m.name << " " << Name(row) << ": " << x << " -> " << y;
            }
            EXPECT_TRUE(ConfigsMatch(out, in)) << m.name << " round " << round;
        }
    }
}

json OneValue(const char* type, const char* key, const json& value) {
    return {{"Configs", {{{"Type", type}, {"Ordinal", 0}, {"Values", {{key, value}}}}}}};
}

struct MatchCase {
    const char* type;
    const char* key;
    json written;
    json readBack;
    bool match;
};

// Every model's values compare by their own conversion; a (type, key) that two models store
// differently matches when it matches as either stores it.
TEST(ModelDocuments, ConfigsMatchKnowsEveryModelsConversions) {
    const MatchCase cases[] = {
        // Signed on the controllers, unsigned on the encoder.
        {"AdvancedSensorMeas", "Velocity Period", 4294967295u, 4294967295u, true},
        {"AdvancedSensorMeas", "Velocity Period", -1, -1, true},
        {"AdvancedSensorMeas", "Velocity Period", -1, 4294967295u, false},
        {"AdvancedSensorMeas", "Velocity Period", 100, 101, false},
        {"SupplyCurrentLimitGroup", "Trigger Threshold Time", 0.2505, 0.25, true},
        {"SupplyCurrentLimitGroup", "Trigger Threshold Time", 0.25, 0.251, false},
        {"StatorCurrentLimitGroup", "Current Limit", 40.7, 40.0, true},
        {"StatorCurrentLimitGroup", "Current Limit", -1.0, 4294967295.0, false},
        {"IntegratedSensor", "Sensor Offset (deg)", -12.9, -12.0, true},
        {"IntegratedSensor", "Magnet Offset (deg)", -10.0, -10.01953125, true},
        {"IntegratedSensor", "Magnet Offset (deg)", -10.0, -9.931640625, false},
        {"UnitCoeffGroup", "Sensor Coefficient", 0.0878906251, 0.087890625, true},
        {"UnitCoeffGroup", "Sensor Coefficient", -1.0, 31.0, false},
        {"UnitCoeffGroup", "Unit String", "Rotations", "rotations", true},
        {"ConfigGroup", "Invert", 2.7, 2, true},
        {"ConfigGroup", "Invert", 2, 3, false},
        {"LED Control", "Maximum Brightness", 0.999, 0.99609375, true},
        {"LED Control", "Maximum Brightness", -0.5, 16777215.5, false},
        {"Custom Params", "Custom Param 0", 5.5, 5, true},
        {"CustomParams", "Custom Param 1", -7, -7, true},
    };
    for (const MatchCase& c : cases) {
        EXPECT_EQ(ConfigsMatch(OneValue(c.type, c.key, c.readBack), OneValue(c.type, c.key, c.written)), c.match)
            << c.type << " " << c.key << ": " << c.written << " vs " << c.readBack;
    }
}

}  // namespace

}  // namespace model_documents_test
