#pragma once

// The number texts of the self-test reports. Values are printed right-aligned in columns: a few
// leading blanks by the magnitude, then the digits. The report writers keep the padding where a
// column is wanted (the power panel's channel table) and strip it with TrimLeft elsewhere.

#include <cstdint>
#include <string>

namespace zorv::aldrith::diagnostics::selftest {

// ((hi << shift) | lo) as an unsigned 32-bit number, times scale plus offset, rounded to `decimals`
// (0..6) places; the digits after the point are then cut, not rounded again. A negative value does
// not print as negative: callers pass only values that cannot go below zero.
std::string FixedPointText(int hi, int shift, uint32_t lo, int decimals, double scale, double offset);

// FixedPointText(0, 0, value, decimals, scale, 0.0).
std::string ScaledUnsignedText(uint32_t value, int decimals, double scale);

// |raw| x scale + offset as FixedPointText writes it, with a minus sign right after the blanks when
// raw is negative (the text grows by one character).
std::string SignedScaledText(int32_t raw, int decimals, double scale, double offset);

// A value that may lie below zero (a temperature): the blanks follow the magnitude, and a minus
// sign follows them when the rounded magnitude is not zero.
std::string SignedValueText(double value, int decimals);

// The value in fixed notation with `decimals` places, as a stream writes it.
std::string FixedText(int decimals, double value);

// A power-panel channel current from its 10-bit raw value; firmware is major x 256 + minor, and
// firmware older than 1.25 cannot tell currents below 1.73 A apart.
std::string PanelCurrentText(uint32_t raw, int firmware);

// A copy without the leading blanks; a text of blanks only, or empty, comes back unchanged.
std::string TrimLeft(const std::string& text);

// The name of a motor controller's feedback device number.
std::string FeedbackDeviceName(int device);

}  // namespace zorv::aldrith::diagnostics::selftest
