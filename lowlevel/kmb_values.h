#pragma once

// The power-distribution panel has no device object: one call receives its three status frames and
// unpacks sixteen channel currents and the bus voltage.

#include "platform/error_table.h"

namespace zorv::aldrith::lowlevel {

// Receives the panel's frames on the default bus (each at most 100 ms old, cache allowed) and writes
// the bus voltage, min(capacity, 16) currents in amperes (none when capacity <= 0) and their number.
// A frame that did not arrive decodes as zeros; the first failing receive code, else 0. The device
// number is taken modulo 64. The channel values live in a table of the call's own, so calls may run
// at once. -2 without receiving for a null busVoltage or count, or null currents with capacity > 0.
ErrorCode KMB_GetValues(int deviceNumber, double* busVoltage, double* currents, int capacity, int* count);

}  // namespace zorv::aldrith::lowlevel
