#pragma once

// Worked examples and random values of each way a key is stored, for the tests that walk every key
// of a model: what a value stores, what a word loads as, and how far a value may move on its way
// through the image.

#include <cmath>
#include <cstdint>
#include <random>
#include <string>

#include <nlohmann/json.hpp>

#include "motor_controller_key_words.h"

namespace config2_test {

using nlohmann::json;

// A worked example of each way of storing, one per direction.
struct Example {
    json value;       // written to the key
    uint32_t stored;  // the word it stores
    uint32_t word;    // a word placed in the image
    json loaded;      // the value it loads as (kind included)
    // A unit text spans two words: the second word of `stored` and of `word`.
    uint32_t storedNext = 0;
    uint32_t wordNext = 0;
};

inline Example ExampleOf(Conv conv) {
    switch (conv) {
        case Conv::kInt: return {7, 7, 0xFFFFFFF9u, -7};
        case Conv::kUnsigned: return {7u, 7, 0xFFFFFFFFu, 4294967295u};
        case Conv::kWhole: return {40.7, 40, 0xFFFFFFFFu, 4294967295.0};
        case Conv::kWholeSigned: return {-40.7, 0xFFFFFFD8u, 0xFFFFFFD6u, -42.0};
        case Conv::kFlag: return {true, 1, 5, true};
        case Conv::kInvertedFlag: return {false, 1, 1, false};
        case Conv::kFraction: return {0.5, 512, 2000, 1.0};
        case Conv::kFwdFraction: return {0.5, 512, 0xFFFFFF9Cu, -100 / 1023.0};
        case Conv::kRevFraction: return {-0.5, 0xFFFFFE00u, 0xFFFFFE00u, -512 / 1023.0};
        case Conv::kSignedFraction: return {-0.04, 0xFFFFFFD7u, 0xFFFFFFD7u, -41 / 1023.0};
        case Conv::kRamp: return {0.5, 20, 10, 1.022};
        case Conv::kVolts: return {12.0, 3072, 3000, 11.71875};
        case Conv::kCoefficient: return {0.5, 32768, 98304, 1.5};
        case Conv::kGain: return {0.25, 1048576, 3145728, 0.75};
        case Conv::kSignedGain: return {-0.25, 0xFFF00000u, 0xFFE00000u, -0.5};
        case Conv::kMilliseconds: return {0.25, 250, 1500, 1.5};
        // -113.78 units: half away from zero gives -114.
        case Conv::kMagnetOffset: return {-10.0, 0xFFFFFF8Eu, 114, 10.01953125};
        case Conv::kCoefficient27: return {0.087890625, 11796480, 402653184, 3.0};
        // "______03" stored; "______06" loads as its name.
        case Conv::kUnitText: return {"rotations", 0x5F5F5F5Fu, 0x5F5F5F5Fu, "degrees", 0x33305F5Fu, 0x36305F5Fu};
    }
    return {};
}

// Same JSON kind and value; floating-point values to within rounding of the last digit.
inline bool SameValue(const json& actual, const json& expected) {
    if (actual.type() != expected.type()) return false;
    if (expected.is_number_float()) return std::fabs(actual.get<double>() - expected.get<double>()) < 1e-12;
    return actual == expected;
}

// Unit names a random document picks from: table names (stored as codes) and short literal texts.
inline constexpr const char* kRandomUnits[] = {"rotations", "degrees", "centimeters", "meters", "inch", "ft", "", "cnt"};

// A random value that the key's field holds, by the way it is stored.
inline json RandomValue(Conv conv, std::mt19937& random) {
    auto uniform = [&random](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
    switch (conv) {
        case Conv::kInt: return static_cast<int32_t>(random());
        case Conv::kUnsigned: return static_cast<uint32_t>(random());
        case Conv::kWhole: return uniform(0.0, 4.0e9);
        case Conv::kWholeSigned: return uniform(-2.0e9, 2.0e9);
        case Conv::kFlag:
        case Conv::kInvertedFlag: return random() % 2 == 0;
        case Conv::kFraction:
        case Conv::kFwdFraction: return uniform(0.0, 1.0);
        case Conv::kRevFraction: return uniform(-1.0, 0.0);
        case Conv::kSignedFraction: return uniform(-1.0, 1.0);
        case Conv::kRamp: return uniform(0.011, 10.0);
        case Conv::kVolts: return uniform(0.0, 1.0e6);
        case Conv::kCoefficient: return uniform(0.0, 6.0e4);
        case Conv::kGain: return uniform(0.0, 1000.0);
        case Conv::kSignedGain: return uniform(-500.0, 500.0);
        case Conv::kMilliseconds: return uniform(0.0, 4.0e6);
        case Conv::kMagnetOffset: return uniform(-1.8e8, 1.8e8);
        case Conv::kCoefficient27: return uniform(0.0, 31.9);
        case Conv::kUnitText: return kRandomUnits[random() % std::size(kRandomUnits)];
    }
    return nullptr;
}

// Whether `out` is what `in` becomes through its field's quantisation.
inline bool WithinQuantisation(Conv conv, const json& in, const json& out) {
    if (in.is_boolean() || in.is_number_integer() || in.is_string()) return in == out && in.type() == out.type();
    const double x = in.get<double>();
    const double y = out.get<double>();
    const double eps = 1e-9;
    switch (conv) {
        case Conv::kWhole:
        case Conv::kWholeSigned: return y == std::trunc(x);
        case Conv::kFraction:
        case Conv::kFwdFraction:
        case Conv::kRevFraction:
        case Conv::kSignedFraction: return std::fabs(y - x) <= 0.5 / 1023 + eps;
        // The device keeps a rate of 1023 / (100 s) in whole steps, read back to whole milliseconds.
        case Conv::kRamp: return y >= x - 0.001 - eps && y <= x / (1.0 - x / 10.23) + eps;
        case Conv::kVolts: return x - y >= 0.0 && x - y < 1.0 / 256;
        case Conv::kCoefficient: return x - y >= 0.0 && x - y < 1.0 / 65536;
        case Conv::kGain:
        case Conv::kSignedGain: return std::fabs(y - x) <= 0.5 / 4194304 + eps;
        case Conv::kMilliseconds: return x - y >= -eps && x - y < 0.001 + eps;
        case Conv::kMagnetOffset: return std::fabs(y - x) <= 180.0 / 4096 + eps * std::fabs(x);
        case Conv::kCoefficient27: return x - y >= 0.0 && x - y < 1.0 / 134217728;
        default: return false;
    }
}

}  // namespace config2_test
