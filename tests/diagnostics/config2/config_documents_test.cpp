// The documents the tool sees: the per-model templates, the document of an all-zero image against
// golden files, and JSON -> image -> JSON staying within each field's quantisation.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "config2_test_util.h"
#include "conv_examples.h"
#include "diagnostics/config2/config_templates.h"
#include "diagnostics/config2/configs_match.h"
#include "diagnostics/config2/groups/motor_controller_group.h"
#include "motor_controller_key_words.h"
#include "support/golden_file.h"

namespace config_documents_test {

namespace {

using namespace config2_test;
using zorv::aldrith::diagnostics::ConfigsMatch;
using zorv::aldrith::diagnostics::ConfigTemplateForModel;
using zorv::aldrith::diagnostics::config2::MotorControllerGroup;

// Compares `text` with golden/<name>; ZA_UPDATE_GOLDEN=1 rewrites the file instead.
void ExpectGolden(const std::string& name, const std::string& text) {
    // The call is fully qualified because this wrapper has the same name and parameters as the
    // support helper: unqualified, it would find itself and recurse without end.
    zorv::aldrith::testing_support::ExpectGolden(std::string(ZA_CONFIG2_GOLDEN_DIR) + "/" + name, text);
}

// A row with zero entries pairs with a null firstName, which marks a model text that no template
// serves.
struct TemplateCase {
    const char* model;
    size_t entries;
    const char* firstName;
};

// The order is that of the checks, not of the names within the text. "morvo zd and morvo qrk"
// gives the 15 entries of "morvo qrk" although "morvo zd" stands first, and "pellan tvk, morvo zd"
// gives the 18 of "morvo zd".
TEST(ConfigTemplateForModel, ChosenByCaseSensitiveSubstringInOrder) {
    const TemplateCase cases[] = {
        {"morvo qrk", 15, "Motor Output"},
        {"pellan tvk", 14, "Motor Output"},
        {"my morvo zd v2", 18, "Motor Output"},
        {"morvo zd and morvo qrk", 15, "Motor Output"},
        {"pellan tvk, morvo zd", 18, "Motor Output"},
        {"vortisk", 4, "Integrated Sensor"},
        {"lumetta", 2, "LED Control"},
        {"tirrel", 1, "General"},
        {"my tirrel", 1, "General"},
        {"Tirrel", 0, nullptr},
        {"Morvo QRK", 0, nullptr},
        {"", 0, nullptr},
    };
    for (const TemplateCase& c : cases) {
        const json document = ConfigTemplateForModel(c.model);
        // An unserved text still gets a document with a "Configs" array, just an empty one, so
        // callers can iterate over it without a special case. The check is fatal because the lines
        // below index into that array.
        ASSERT_TRUE(document.at("Configs").is_array()) << c.model;
        EXPECT_EQ(document["Configs"].size(), c.entries) << c.model;
        // Rows without a first name expect an empty array, which has no element 0 to read.
        if (c.firstName != nullptr) {
            EXPECT_EQ(document["Configs"][0]["Name"], c.firstName) << c.model;
        }
    }
}

TEST(ConfigTemplateForModel, EveryEntryHasTheDocumentShape) {
    for (const char* model : {"morvo qrk", "morvo zd", "pellan tvk", "vortisk", "tirrel", "lumetta"}) {
        const json document = ConfigTemplateForModel(model);
        for (const json& entry : document["Configs"]) {
            EXPECT_TRUE(entry.at("Name").is_string()) << model;
            EXPECT_TRUE(entry.at("Type").is_string()) << model;
            EXPECT_TRUE(entry.at("Description").is_string()) << model;
            EXPECT_TRUE(entry.at("Ordinal").is_number_integer()) << model;
            EXPECT_TRUE(entry.at("Sort").is_number_integer()) << model;
            EXPECT_TRUE(entry.at("Values").is_object()) << model;
        }
    }
}

// The golden comparison is on text, so the indent of 4 is part of what the files pin. Keys come
// out sorted, as this json type keeps its objects ordered by key, so the order of insertion does
// not show.
TEST(ConfigTemplateForModel, TemplatesOfTheOtherModelsMatchTheirGoldenFiles) {
    ExpectGolden("template.morvo_zd.json", ConfigTemplateForModel("morvo zd").dump(4));
    ExpectGolden("template.vortisk.json", ConfigTemplateForModel("vortisk").dump(4));
    ExpectGolden("template.lumetta.json", ConfigTemplateForModel("lumetta").dump(4));
    ExpectGolden("template.tirrel.json", ConfigTemplateForModel("tirrel").dump(4));
}

TEST(MotorControllerDocument, AllZeroImageMatchesTheGoldenDocument) {
    for (const auto& [model, file] : {std::pair{"morvo qrk", "zero_image.morvo_qrk.json"},
                                      std::pair{"pellan tvk", "zero_image.pellan_tvk.json"}}) {
        // A fresh group for each model, loaded from the same zero image: only the model text given
        // to ToJson makes the two documents differ.
        MotorControllerGroup group;
        ASSERT_EQ(group.LoadFromImage(ZeroMotorImage()), 0);
        json document;
        ASSERT_EQ(group.ToJson(model, document), 0);
        ExpectGolden(file, document.dump(4));
    }
}

TEST(MotorControllerDocument, JsonThroughTheImageStaysWithinEachFieldsQuantisation) {
    MotorControllerGroup zero;
    // The baseline supplies each entry that the key table names. Without it the Values lookup
    // below would throw, since it finds entries but never creates them.
    json baseline;
    ASSERT_EQ(zero.LoadFromImage(ZeroMotorImage()), 0);
    ASSERT_EQ(zero.ToJson("morvo qrk", baseline), 0);

    // A fixed seed makes the engine produce the same sequence on each run, so a failing round can
    // be repeated.
    std::mt19937 random(20240611);
    for (int round = 0; round < 200; ++round) {
        json in = baseline;
        for (const KeyWord& row : KeyWords()) Values(in, row.type, row.ordinal)[row.key] = RandomValue(row.conv, random);

        MotorControllerGroup written;
        ASSERT_EQ(written.FromJson(in), 0);
        DeviceConfigImage image;
        ASSERT_EQ(written.StoreToImage(image), 0);
        // Reading back into a second group means the values can only have come through the image,
        // not from state left in the group that parsed the document.
        MotorControllerGroup readBack;
        ASSERT_EQ(readBack.LoadFromImage(image), 0);
        json out;
        ASSERT_EQ(readBack.ToJson("morvo qrk", out), 0);

        for (const KeyWord& row : KeyWords()) {
            const json& x = Values(in, row.type, row.ordinal).at(row.key);
            const json& y = Values(out, row.type, row.ordinal).at(row.key);
            // Exact equality would be too strict, as a field stores whole steps: a kP of 0.1 is
            // 419430.4 steps of 1/4194304 and comes back as 419430 of them.
            EXPECT_TRUE(WithinQuantisation(row.conv, x, y)) << Name(row) << ": " << x << " -> " << y;
        }
        // And the comparison that verifies a write agrees.
        EXPECT_TRUE(ConfigsMatch(out, in)) << "round " << round;
    }
}

}  // namespace

}  // namespace config_documents_test
