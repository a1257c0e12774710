#pragma once

// The images of the models besides the plain motor controllers, as the tests know them, written
// independently of the production tables: every JSON key with its image word and how it is
// stored, and the words that no key owns and that are always stored as 0.

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "config2_test_util.h"
#include "motor_controller_key_words.h"

namespace config2_test {

struct ModelImage {
    std::string name;   // for test names
    std::string model;  // the model text
    uint32_t bytes;
    uint32_t formatWord;
    std::vector<KeyWord> rows;
    std::vector<int> fixedWords;  // always stored as 0
};

// Test output names a model, never its bytes.
inline void PrintTo(const ModelImage& model, std::ostream* out) { *out << model.name; }

// The words a row occupies: a unit text takes its word and the next.
inline std::vector<int> WordsOf(const KeyWord& row) {
    if (row.conv == Conv::kUnitText) return {row.word, row.word + 1};
    return {row.word};
}

inline ModelImage MorvoZdImage() {
    ModelImage image{"MorvoZD", "morvo zd", 412, 2, {}, {83, 94, 95, 96, 97}};
    // The motor-controller keys at their words, without the single current limit (its words go to
    // the supply current limit) and without the quadrature index (the controller has none).
    for (const KeyWord& row : KeyWords()) {
        if (row.type == "CurrentLimitGroup" || row.key == "Clear Pos On Quad Index") continue;
        image.rows.push_back(row);
    }
    const std::vector<KeyWord> own = {
        {"SupplyCurrentLimitGroup", 0, "Current Limit", 30, Conv::kWhole},
        {"SupplyCurrentLimitGroup", 0, "Enable", 89, Conv::kFlag},
        {"SupplyCurrentLimitGroup", 0, "Trigger Threshold Current", 28, Conv::kWhole},
        {"SupplyCurrentLimitGroup", 0, "Trigger Threshold Time", 29, Conv::kMilliseconds},
        {"StatorCurrentLimitGroup", 0, "Current Limit", 92, Conv::kWhole},
        {"StatorCurrentLimitGroup", 0, "Enable", 93, Conv::kFlag},
        {"StatorCurrentLimitGroup", 0, "Trigger Threshold Current", 90, Conv::kWhole},
        {"StatorCurrentLimitGroup", 0, "Trigger Threshold Time", 91, Conv::kMilliseconds},
        {"CustomParams", 0, "Custom Param 0", 98, Conv::kInt},
        {"CustomParams", 0, "Custom Param 1", 99, Conv::kInt},
        {"IntegratedSensor", 0, "Absolute Sensor Range", 100, Conv::kInt},
        {"IntegratedSensor", 0, "Sensor Initialization Strategy", 101, Conv::kInt},
        {"IntegratedSensor", 0, "Sensor Offset (deg)", 102, Conv::kWholeSigned},
    };
    image.rows.insert(image.rows.end(), own.begin(), own.end());
    return image;
}

inline ModelImage VortiskImage() {
    return {"Vortisk",
            "vortisk",
            52,
            1,
            {
                {"IntegratedSensor", 0, "Absolute Sensor Range", 1, Conv::kInt},
                {"IntegratedSensor", 0, "Sensor Initialization Strategy", 2, Conv::kInt},
                {"IntegratedSensor", 0, "Sensor Direction", 3, Conv::kFlag},
                {"IntegratedSensor", 0, "Magnet Offset (deg)", 4, Conv::kMagnetOffset},
                {"AdvancedSensorMeas", 0, "Velocity Period", 5, Conv::kUnsigned},
                {"AdvancedSensorMeas", 0, "Velocity Window", 6, Conv::kUnsigned},
                {"CustomParams", 0, "Custom Param 0", 7, Conv::kInt},
                {"CustomParams", 0, "Custom Param 1", 8, Conv::kInt},
                {"UnitCoeffGroup", 0, "Unit String", 9, Conv::kUnitText},
                {"UnitCoeffGroup", 0, "Sensor Coefficient", 11, Conv::kCoefficient27},
                {"UnitCoeffGroup", 0, "Sensor Time Base", 12, Conv::kInt},
            },
            {}};
}

inline ModelImage TirrelImage() {
    ModelImage image{"Tirrel", "tirrel", 128, 1, {{"ConfigGroup", 0, "Invert", 31, Conv::kInt}}, {}};
    for (int word = 1; word <= 30; ++word) image.fixedWords.push_back(word);
    return image;
}

inline ModelImage LumettaImage() {
    return {"Lumetta",
            "lumetta",
            36,
            1,
            {
                {"Custom Params", 0, "Custom Param 0", 1, Conv::kInt},
                {"Custom Params", 0, "Custom Param 1", 2, Conv::kInt},
                {"LED Control", 0, "LED Strip Type", 3, Conv::kInt},
                {"LED Control", 0, "Maximum Brightness", 4, Conv::kVolts},
                {"LED Control", 0, "Disable LEDs When LOS", 5, Conv::kFlag},
                {"LED Control", 0, "Disable Status LED When Active", 6, Conv::kFlag},
                {"LED Control", 0, "VBat Output Behavior", 7, Conv::kInt},
                {"LED Control", 0, "V5 Enabled", 8, Conv::kFlag},
            },
            {}};
}

// An image of zeros holding a whole configuration of `model`.
inline DeviceConfigImage ZeroImage(const ModelImage& model) {
    DeviceConfigImage image;
    image.capacity = 4096;
    image.length = model.bytes;
    return image;
}

}  // namespace config2_test
