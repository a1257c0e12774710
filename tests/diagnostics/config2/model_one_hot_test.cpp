// Every key of each model's document against its image word, from the tables of model_key_words.h
// (written independently of the production tables), through the by-model get and set: one key
// changes exactly its word, one word changes exactly its key, every word has one owner or is a
// word always stored as 0.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "config2_test_util.h"
#include "conv_examples.h"
#include "diagnostics/config2/config_by_model.h"
#include "model_key_words.h"

namespace {

using namespace config2_test;
using zorv::aldrith::diagnostics::GetConfigByGroups;
using zorv::aldrith::diagnostics::SetConfigByGroups;

// Checks each model's key table against the by-model get and set, one key or one word at a time.
// SetUp loads an image of zeros into a baseline document and stores that as a baseline image; the
// tests change a single thing and compare the result with the baseline. Differences are reported
// as text labels, so the label built here from a document entry must be spelled exactly as Name
// spells a table row.
std::string Label(const json& entry, const std::string& key) {
    return entry["Type"].get<std::string>() + "[" + entry["Ordinal"].dump() + "] " + key;
}

// Keys (with their entry) whose values differ between two documents of the same template.
std::vector<std::string> ChangedKeys(const json& a, const json& b) {
    std::vector<std::string> changed;
    // Entries are paired by index and keys looked up with at, which throws if one is missing. The
    // first document drives the walk, so both need the same entries in the same order.
    for (size_t i = 0; i < a["Configs"].size(); ++i) {
        const json& entryA = a["Configs"][i];
        const json& valuesB = b["Configs"][i]["Values"];
        for (auto item = entryA["Values"].begin(); item != entryA["Values"].end(); ++item) {
            if (!SameValue(valuesB.at(item.key()), item.value())) changed.push_back(Label(entryA, item.key()));
        }
    }
    return changed;
}

// Each test runs once for each model image, with a new baseline each time.
class ModelOneHot : public ::testing::TestWithParam<ModelImage> {
protected:
    void SetUp() override {
        const ModelImage& m = GetParam();
        // A failed ASSERT in SetUp keeps the test body from running on an empty baseline.
        ASSERT_EQ(GetConfigByGroups(m.model, ZeroImage(m), baselineDocument_), 0);
        // Starting from 0 proves that the store sets the length itself, which is compared with the
        // model's size later.
        baselineImage_.length = 0;
        // The baseline is the stored image, not the zero image, because a store also writes the
        // format word.
        ASSERT_EQ(SetConfigByGroups(m.model, baselineDocument_, baselineImage_), 0);
    }

    int Words() const { return static_cast<int>(GetParam().bytes / 4); }

    json baselineDocument_;
    DeviceConfigImage baselineImage_;
};

TEST_P(ModelOneHot, EveryWordHasOneOwnerOrIsFixed) {
    const ModelImage& m = GetParam();
    // A multiset keeps duplicates, so two rows claiming the same word count as 2. A unit text at
    // word 9 claims 9 and 10.
    std::multiset<int> owners;
    std::set<std::string> tableKeys;
    for (const KeyWord& row : m.rows) {
        for (int word : WordsOf(row)) owners.insert(word);
        tableKeys.insert(Name(row));
    }
    const std::set<int> fixed(m.fixedWords.begin(), m.fixedWords.end());
    // Word 0 belongs to the format word, which is checked at the end.
    for (int word = 1; word < Words(); ++word) {
        // A sum of exactly 1 catches a word without an owner, one with two owners, and one both
        // owned and fixed.
        EXPECT_EQ(owners.count(word) + fixed.count(word), 1u) << "word " << word;
    }

    // The document has exactly the table's keys.
    std::set<std::string> documentKeys;
    for (const json& entry : baselineDocument_["Configs"]) {
        for (auto item = entry["Values"].begin(); item != entry["Values"].end(); ++item) {
            documentKeys.insert(Label(entry, item.key()));
        }
    }
    EXPECT_EQ(documentKeys, tableKeys);

    EXPECT_EQ(baselineImage_.length, m.bytes);
    EXPECT_EQ(Word(baselineImage_, 0), m.formatWord);
}

TEST_P(ModelOneHot, SettingOneKeyChangesExactlyItsWords) {
    const ModelImage& m = GetParam();
    for (const KeyWord& row : m.rows) {
        const Example example = ExampleOf(row.conv);
        json document = baselineDocument_;
        // The example's value and stored words serve the store direction; its word and loaded
        // value serve the load direction in the next test.
        Values(document, row.type, row.ordinal)[row.key] = example.value;
        DeviceConfigImage image;
        ASSERT_EQ(SetConfigByGroups(m.model, document, image), 0) << Name(row);
        // Starting at word 0 also proves that no key disturbs the format word.
        for (int word = 0; word < Words(); ++word) {
            uint32_t expected = Word(baselineImage_, word);
            if (word == row.word) expected = example.stored;
            // Only a unit text spans two words; for other rows the following word must keep its
            // baseline.
            if (row.conv == Conv::kUnitText && word == row.word + 1) expected = example.storedNext;
            EXPECT_EQ(Word(image, word), expected) << Name(row) << ", word " << word;
        }
    }
}

TEST_P(ModelOneHot, SettingOneWordChangesExactlyItsKey) {
    const ModelImage& m = GetParam();
    for (const KeyWord& row : m.rows) {
        const Example example = ExampleOf(row.conv);
        DeviceConfigImage image = ZeroImage(m);
        SetWord(image, row.word, example.word);
        if (row.conv == Conv::kUnitText) SetWord(image, row.word + 1, example.wordNext);
        json document;
        ASSERT_EQ(GetConfigByGroups(m.model, image, document), 0) << Name(row);
        // Comparing with a list of one name fails when nothing changed, when the wrong key
        // changed, and when a second key changed along with it.
        EXPECT_EQ(ChangedKeys(baselineDocument_, document), std::vector<std::string>{Name(row)});
        const json& loaded = Values(document, row.type, row.ordinal).at(row.key);
        EXPECT_TRUE(SameValue(loaded, example.loaded)) << Name(row) << ": " << loaded << " vs " << example.loaded;
    }
}

// Whatever a device holds in the words no key owns, the document does not show it and a store
// writes 0 there.
TEST_P(ModelOneHot, FixedWordsShowNowhereAndStoreAsZero) {
    const ModelImage& m = GetParam();
    DeviceConfigImage image = ZeroImage(m);
    // With all bits set, a fixed word read into some key would very likely differ from the
    // baseline. Vortisk and Lumetta have no fixed words, so for them this is a plain round trip of
    // zeros.
    for (int word : m.fixedWords) SetWord(image, word, 0xFFFFFFFFu);
    json document;
    ASSERT_EQ(GetConfigByGroups(m.model, image, document), 0);
    EXPECT_EQ(document, baselineDocument_);
    DeviceConfigImage stored;
    // The store sees only the document and a new image, so the set bits have no way to carry over.
    ASSERT_EQ(SetConfigByGroups(m.model, document, stored), 0);
    for (int word : m.fixedWords) EXPECT_EQ(Word(stored, word), 0u) << "word " << word;
}

// GoogleTest allows no blanks in a case name, so the name field is used and not the model text,
// such as "morvo zd".
INSTANTIATE_TEST_SUITE_P(Models, ModelOneHot,
                         ::testing::Values(MorvoZdImage(), VortiskImage(), TirrelImage(), LumettaImage()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
