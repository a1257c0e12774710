#pragma once

#include <cstdint>

// Conversions between configuration values and the raw numbers the devices store. Every function
// is defined for every input: values beyond the raw range saturate and NaN gives 0; the groups
// refuse such values before they reach a conversion.
namespace zorv::aldrith::diagnostics::config2 {

// x * 2^22 rounded to nearest, halves up; negative gives 0; saturates at UINT32_MAX.
uint32_t ToFixed22(double x);
// As ToFixed22 with the sign kept (halves away from zero); saturates to the i32 range.
int32_t ToFixed22Signed(double x);
// Whether ToFixed22 / ToFixed22Signed hold x without saturating (a negative x clamps to 0 and fits).
bool Fixed22Fits(double x);
bool Fixed22SignedFits(double x);
// A fraction 0..1 as 0..1023, rounded; clamped outside.
uint32_t ToRaw1023(double x);
double FromRaw1023(uint32_t raw);
// A fraction -1..1 as -1023..1023, rounded half away from zero; clamped outside.
int32_t ToRawSigned1023(double x);
double FromRawSigned1023(int32_t raw);
// A ramp time in seconds as the device's rate: 1023 / (s * 100), truncated, at least 1; 0 for s <= 0.
uint32_t RampSecondsToRaw(double seconds);
// The rate back to seconds, truncated to whole milliseconds.
double RampRawToSecondsTrunc(double raw);
// An angle in degrees as 1/4096 of a rotation, rounded half away from zero so that a negative
// offset comes back where it was after every load and store; saturates to the i32 range.
int32_t DegreesToRotation4096(double degrees);
// Whether DegreesToRotation4096 holds the angle without saturating.
bool DegreesToRotation4096Fits(double degrees);
double Rotation4096ToDegrees(int32_t raw);

}  // namespace zorv::aldrith::diagnostics::config2
