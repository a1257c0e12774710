#pragma once

#include <cstdint>

// How one config field travels between its value and its image word. A field's conversion also
// fixes the C++ type of the field, the JSON kind it is written as, the values it accepts and the
// resolution it keeps.
namespace zorv::aldrith::diagnostics::config2 {

enum class Conversion {
    kSigned,           // i32, copied both ways
    kUnsigned,         // u32, copied both ways
    kFlag,             // bool: stored 0 or 1, loaded as word != 0
    kInvertedFlag,     // bool: stored 1 when false, loaded as word == 0
    kWholeUnsigned,    // double: stored truncated as u32, loaded as the unsigned word
    kWholeSigned,      // double: stored truncated as i32, loaded as the signed word
    kSignedFraction,   // double -1..1: ToRawSigned1023 / FromRawSigned1023
    kForwardFraction,  // double 0..1: ToRaw1023 / FromRawSigned1023
    kReverseFraction,  // double -1..0: negated ToRaw1023 of the negation / FromRawSigned1023
    kFraction,         // double 0..1: ToRaw1023 / FromRaw1023
    kRampSeconds,      // double seconds: RampSecondsToRaw / RampRawToSecondsTrunc
    kVolts,            // double volts (or a brightness): trunc(v * 256) / unsigned word * 2^-8
    kCoefficient16,    // double: trunc(x * 2^16) / unsigned word * 2^-16
    kGain22,           // double: ToFixed22 / unsigned word * 2^-22
    kGain22Signed,     // double: ToFixed22Signed / signed word * 2^-22
    kMilliseconds,     // double seconds: trunc(s * 1000) as u32 / unsigned word * 0.001
    kMagnetOffset,     // double degrees: DegreesToRotation4096 / Rotation4096ToDegrees (signed word)
    kCoefficient27,    // double: trunc(x * 2^27) as u32 / unsigned word * 2^-27
};

// The C++ type of a field, in the order of the field-member alternatives.
enum class FieldType { kI32, kU32, kDouble, kBool };

constexpr FieldType FieldTypeOf(Conversion c) {
    switch (c) {
        case Conversion::kSigned: return FieldType::kI32;
        case Conversion::kUnsigned: return FieldType::kU32;
        case Conversion::kFlag:
        case Conversion::kInvertedFlag: return FieldType::kBool;
        default: return FieldType::kDouble;
    }
}

// The word a value is stored as.
uint32_t EncodeWord(Conversion c, double value);
// The value a word loads as (flags as 0 or 1).
double DecodeWord(Conversion c, uint32_t word);
// Whether the field can hold `value` without wrapping or overflowing its word: finite, and within
// the word's range after the field's own truncation or rounding. Clamps that the conversion
// defines (a fraction above 1, a negative gain) are accepted.
bool Accepts(Conversion c, double value);
// The step between neighbouring loaded values: two values closer than half of it load the same.
double Quantum(Conversion c);

}  // namespace zorv::aldrith::diagnostics::config2
