#pragma once

// Test-only: the hooks of each simulation library, under a per-library name so that the five
// libraries, each with its own copy of the core, never interpose one another's accessor.

#include "protocol/sim_library_api.h"
#include "sim/core/test_hooks.h"

extern "C" {
ZA_SIM_EXPORT zorv::aldrith::sim::TestHooks* ZorvSimMorvoQRK_TestHooks();
ZA_SIM_EXPORT zorv::aldrith::sim::TestHooks* ZorvSimPellanTVK_TestHooks();
ZA_SIM_EXPORT zorv::aldrith::sim::TestHooks* ZorvSimTirrelIMU_TestHooks();
ZA_SIM_EXPORT zorv::aldrith::sim::TestHooks* ZorvSimMorvoZD_TestHooks();
ZA_SIM_EXPORT zorv::aldrith::sim::TestHooks* ZorvSimVortisk_TestHooks();
}
