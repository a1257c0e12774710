#pragma once

// How a parameter's value in user units becomes the 32-bit value on the wire, and back. The rules
// are tables (config_param_conversions.cpp): one row per parameter, a default for the rest.

#include <cstdint>

namespace zorv::aldrith::lowlevel {

// The value a set sends for `value` of parameter `param`.
int32_t ParamValueToRaw(int param, double value);
// The value a get reports for the raw answer of parameter `param`.
double ParamRawToValue(int param, int32_t raw);
// Ramp parameters: 0.0 when raw < 1, else the seconds from neutral to full output.
double RampRawToSeconds(int raw);

}  // namespace zorv::aldrith::lowlevel
