// Every key of the motor-controller document against its image word, from a table written here
// independently of the production tables: one key changes exactly one word, one word changes
// exactly one key, and the keys cover every word of the image once.

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "diagnostics/config2/config2_test_util.h"
#include "diagnostics/config2/conv_examples.h"
#include "diagnostics/config2/groups/motor_controller_group.h"
#include "diagnostics/config2/motor_controller_key_words.h"

namespace {

using namespace config2_test;
using zorv::aldrith::diagnostics::config2::MotorControllerGroup;

// Holds the common starting point of the tests: the document of a zeroed image and the image which
// that document stores. A test copies one of the two forms, changes a single place and compares
// the other form with the baseline.
class MotorControllerOneHot : public ::testing::Test {
protected:
    void SetUp() override {
        MotorControllerGroup group;
        ASSERT_EQ(group.LoadFromImage(ZeroMotorImage()), 0);
        ASSERT_EQ(group.ToJson("morvo qrk", baselineDocument_), 0);
        ASSERT_EQ(group.FromJson(baselineDocument_), 0);
        // Stored from the document instead of copied from the zeroed input, because a store also
        // sets the format word. A fatal failure in SetUp keeps GoogleTest from running the test
        // body, so the tests can rely on both baselines.
        ASSERT_EQ(group.StoreToImage(baselineImage_), 0);
    }

    // Keys (with their entry) whose values differ between two documents of the same template.
    static std::vector<std::string> ChangedKeys(const json& a, const json& b) {
        // Pairs the entries by position, so both documents must list the same entries in the same
        // order, and b must have the keys of a.
        std::vector<std::string> changed;
        for (size_t i = 0; i < a["Configs"].size(); ++i) {
            const json& entryA = a["Configs"][i];
            const json& valuesB = b["Configs"][i]["Values"];
            for (auto item = entryA["Values"].begin(); item != entryA["Values"].end(); ++item) {
                if (!SameValue(valuesB.at(item.key()), item.value())) {
                    // Gives names such as "SlotGroup[1] kP". The form has to agree with Name,
                    // because the results are compared as strings.
                    changed.push_back(entryA["Type"].get<std::string>() + "[" + entryA["Ordinal"].dump() + "] " +
                                      item.key());
                }
            }
        }
        return changed;
    }

    json baselineDocument_;
    DeviceConfigImage baselineImage_;
};

TEST_F(MotorControllerOneHot, EveryWordBelongsToExactlyOneKey) {
    // A multiset keeps duplicates, so two keys claiming one word give a count of 2; a plain set
    // would hide that.
    std::multiset<int> words;
    std::set<std::string> tableKeys;
    for (const KeyWord& row : KeyWords()) {
        words.insert(row.word);
        tableKeys.insert(Name(row));
    }
    // Starts at 1 because word 0 is the format word and belongs to no key. With one row for each
    // remaining word, the size check below leaves no room for a row that names a word outside the
    // image.
    for (int word = 1; word < kMotorImageWords; ++word) EXPECT_EQ(words.count(word), 1u) << "word " << word;
    EXPECT_EQ(words.size(), static_cast<size_t>(kMotorImageWords - 1));

    // And the document has no key that the table lacks.
    std::set<std::string> documentKeys;
    for (const json& entry : baselineDocument_["Configs"]) {
        for (auto item = entry["Values"].begin(); item != entry["Values"].end(); ++item) {
            documentKeys.insert(entry["Type"].get<std::string>() + "[" + entry["Ordinal"].dump() + "] " + item.key());
        }
    }
    EXPECT_EQ(documentKeys, tableKeys);
}

TEST_F(MotorControllerOneHot, SettingOneKeyChangesExactlyItsWord) {
    for (const KeyWord& row : KeyWords()) {
        const Example example = ExampleOf(row.conv);
        // Copied afresh for each row, so a value set for one key can't show up in the words of the
        // next.
        json document = baselineDocument_;
        Values(document, row.type, row.ordinal)[row.key] = example.value;
        MotorControllerGroup group;
        ASSERT_EQ(group.FromJson(document), 0) << Name(row);
        DeviceConfigImage image;
        ASSERT_EQ(group.StoreToImage(image), 0);
        for (int word = 0; word < kMotorImageWords; ++word) {
            // Compares the whole image, format word included, so a key that also disturbs a
            // neighbouring word fails here.
            const uint32_t expected = word == row.word ? example.stored : Word(baselineImage_, word);
            EXPECT_EQ(Word(image, word), expected) << Name(row) << ", word " << word;
        }
    }
}

TEST_F(MotorControllerOneHot, SettingOneWordChangesExactlyItsKey) {
    for (const KeyWord& row : KeyWords()) {
        const Example example = ExampleOf(row.conv);
        DeviceConfigImage image = ZeroMotorImage();
        // The load direction has its own pair, word and loaded, beside value and stored, since
        // rounding and clamping keep the two directions from being exact opposites.
        SetWord(image, row.word, example.word);
        MotorControllerGroup group;
        ASSERT_EQ(group.LoadFromImage(image), 0);
        // Has to be a new document for each row: ToJson appends to an existing "Configs" list.
        json document;
        ASSERT_EQ(group.ToJson("morvo qrk", document), 0);
        // Comparing with a list of one name catches both a word that moves several keys and one
        // that moves none. It needs example words that load as something other than what a zero
        // word gives.
        EXPECT_EQ(ChangedKeys(baselineDocument_, document), std::vector<std::string>{Name(row)});
        const json& loaded = Values(document, row.type, row.ordinal).at(row.key);
        EXPECT_TRUE(SameValue(loaded, example.loaded)) << Name(row) << ": " << loaded << " vs " << example.loaded;
    }
}

}  // namespace
