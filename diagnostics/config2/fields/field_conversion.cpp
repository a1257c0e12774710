/*
 * Converts config values between their double form and their 32-bit image word, with one case per
 * conversion. EncodeWord and DecodeWord are the two directions, Accepts tells beforehand whether a
 * value fits, and Quantum gives the step of the loaded value. A new conversion needs a case in all
 * four, because the returns after the switches yield a plain default instead of an error.
 */
#include "diagnostics/config2/fields/field_conversion.h"

#include <cmath>
#include <limits>

#include "diagnostics/config2/fields/value_conversions.h"

namespace zorv::aldrith::diagnostics::config2 {

namespace {

constexpr double kTwoPow32 = 4294967296.0;
constexpr double kTwoPow31 = 2147483648.0;
constexpr double kVoltScale = 256.0;
constexpr double kCoefficientScale = 65536.0;
// This is 2^22, used for decoding and for the quantum; encoding goes through ToFixed22 and
// ToFixed22Signed, so their scale has to agree with it.
constexpr double kGainScale = 4194304.0;
constexpr double kMillisecondsPerSecond = 1000.0;
constexpr double kCoefficient27Scale = 134217728.0;  // 2^27

// Takes a value that is already truncated: -0.5 arrives as -0.0 and passes, while -1.0 and NaN
// fail.
bool FitsUnsigned(double truncated) { return truncated >= 0.0 && truncated < kTwoPow32; }
bool FitsSigned(double truncated) { return truncated >= -kTwoPow31 && truncated < kTwoPow31; }

// Truncation toward zero, saturated to the unsigned or signed 32-bit range.
uint32_t TruncUnsigned(double x) {
    const double t = std::trunc(x);
    // The negated test also catches NaN, for which every comparison is false; written as t <= 0.0
    // it would let NaN through to the cast, which is undefined for it.
    if (!(t > 0.0)) return 0;
    return t >= kTwoPow32 ? std::numeric_limits<uint32_t>::max() : static_cast<uint32_t>(t);
}

int32_t TruncSigned(double x) {
    const double t = std::trunc(x);
    // NaN would pass by both range tests below and reach the cast.
    if (std::isnan(t)) return 0;
    if (t < -kTwoPow31) return INT32_MIN;
    if (t >= kTwoPow31) return INT32_MAX;
    return static_cast<int32_t>(t);
}

}  // namespace

uint32_t EncodeWord(Conversion c, double value) {
    switch (c) {
        case Conversion::kSigned:
        // The cast to unsigned keeps the two's complement bits, so -1 is stored as 0xFFFFFFFF and
        // DecodeWord gets -1 back.
        case Conversion::kWholeSigned: return static_cast<uint32_t>(TruncSigned(value));
        case Conversion::kUnsigned:
        case Conversion::kWholeUnsigned: return TruncUnsigned(value);
        case Conversion::kFlag: return value != 0.0 ? 1 : 0;
        case Conversion::kInvertedFlag: return value != 0.0 ? 0 : 1;
        case Conversion::kSignedFraction: return static_cast<uint32_t>(ToRawSigned1023(value));
        case Conversion::kForwardFraction:
        case Conversion::kFraction: return ToRaw1023(value);
        // The value is made positive for ToRaw1023 and the result negated as a signed integer, so
        // the word holds a two's complement negative that DecodeWord reads through signedWord.
        case Conversion::kReverseFraction: return static_cast<uint32_t>(-static_cast<int32_t>(ToRaw1023(-value)));
        case Conversion::kRampSeconds: return RampSecondsToRaw(value);
        // 12.5 becomes 3200 and loads as 12.5 again; 12.501 gives 3200.256, is cut to 3200 and
        // also loads as 12.5.
        case Conversion::kVolts: return TruncUnsigned(value * kVoltScale);
        case Conversion::kCoefficient16: return TruncUnsigned(value * kCoefficientScale);
        case Conversion::kGain22: return ToFixed22(value);
        case Conversion::kGain22Signed: return static_cast<uint32_t>(ToFixed22Signed(value));
        case Conversion::kMilliseconds: return TruncUnsigned(value * kMillisecondsPerSecond);
        case Conversion::kMagnetOffset: return static_cast<uint32_t>(DegreesToRotation4096(value));
        case Conversion::kCoefficient27: return TruncUnsigned(value * kCoefficient27Scale);
    }
    return 0;
}

double DecodeWord(Conversion c, uint32_t word) {
    const auto signedWord = static_cast<int32_t>(word);
    switch (c) {
        case Conversion::kSigned:
        case Conversion::kWholeSigned: return signedWord;
        case Conversion::kUnsigned:
        case Conversion::kWholeUnsigned: return word;
        case Conversion::kFlag: return word != 0 ? 1.0 : 0.0;
        case Conversion::kInvertedFlag: return word == 0 ? 1.0 : 0.0;
        case Conversion::kSignedFraction:
        case Conversion::kForwardFraction:
        // A forward fraction is encoded exactly like kFraction and differs from it only here,
        // where its word is read as signed.
        case Conversion::kReverseFraction: return FromRawSigned1023(signedWord);
        case Conversion::kFraction: return FromRaw1023(word);
        case Conversion::kRampSeconds: return RampRawToSecondsTrunc(word);
        case Conversion::kVolts: return word / kVoltScale;
        case Conversion::kCoefficient16: return word / kCoefficientScale;
        case Conversion::kGain22: return word / kGainScale;
        case Conversion::kGain22Signed: return signedWord / kGainScale;
        case Conversion::kMilliseconds: return word / kMillisecondsPerSecond;
        case Conversion::kMagnetOffset: return Rotation4096ToDegrees(signedWord);
        case Conversion::kCoefficient27: return word / kCoefficient27Scale;
    }
    return 0.0;
}

bool Accepts(Conversion c, double value) {
    // Turning away NaN and infinity first lets the flag and fraction cases below accept everything
    // that is left.
    if (!std::isfinite(value)) return false;
    switch (c) {
        case Conversion::kSigned:
        // The range applies after truncation: 2147483647.9 is accepted, 2147483648.0 is not.
        case Conversion::kWholeSigned: return FitsSigned(std::trunc(value));
        case Conversion::kUnsigned:
        case Conversion::kWholeUnsigned: return FitsUnsigned(std::trunc(value));
        case Conversion::kFlag:
        case Conversion::kInvertedFlag:
        case Conversion::kSignedFraction:
        case Conversion::kForwardFraction:
        case Conversion::kReverseFraction:
        case Conversion::kFraction: return true;
        // The quotient grows as the time shrinks, so tiny positive times are the ones refused:
        // 0.01 s gives 1023 / 1 = 1023, which fits. Zero and negative times are accepted before
        // the division is reached.
        case Conversion::kRampSeconds: return value <= 0.0 || 1023.0 / (value * 100.0) < kTwoPow32;
        case Conversion::kVolts: return FitsUnsigned(std::trunc(value * kVoltScale));
        case Conversion::kCoefficient16: return FitsUnsigned(std::trunc(value * kCoefficientScale));
        case Conversion::kGain22: return Fixed22Fits(value);
        case Conversion::kGain22Signed: return Fixed22SignedFits(value);
        case Conversion::kMilliseconds: return FitsUnsigned(std::trunc(value * kMillisecondsPerSecond));
        case Conversion::kMagnetOffset: return DegreesToRotation4096Fits(value);
        case Conversion::kCoefficient27: return FitsUnsigned(std::trunc(value * kCoefficient27Scale));
    }
    return false;
}

double Quantum(Conversion c) {
    switch (c) {
        case Conversion::kSigned:
        case Conversion::kUnsigned:
        case Conversion::kFlag:
        case Conversion::kInvertedFlag:
        case Conversion::kWholeUnsigned:
        case Conversion::kWholeSigned: return 1.0;
        case Conversion::kSignedFraction:
        case Conversion::kForwardFraction:
        case Conversion::kReverseFraction:
        case Conversion::kFraction: return 1.0 / 1023.0;
        case Conversion::kRampSeconds: return 0.001;
        case Conversion::kVolts: return 1.0 / kVoltScale;
        case Conversion::kCoefficient16: return 1.0 / kCoefficientScale;
        case Conversion::kGain22:
        case Conversion::kGain22Signed: return 1.0 / kGainScale;
        case Conversion::kMilliseconds: return 1.0 / kMillisecondsPerSecond;
        // Decodes a raw word of 1, so the step follows the scale of the decoder itself.
        case Conversion::kMagnetOffset: return Rotation4096ToDegrees(1);
        case Conversion::kCoefficient27: return 1.0 / kCoefficient27Scale;
    }
    return 1.0;
}

}  // namespace zorv::aldrith::diagnostics::config2
