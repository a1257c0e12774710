#pragma once

// The description documents of the models that keep their configuration as numbered parameters:
// {"Configs": [groups]}, each group {"Name", "Type", "Description", "Ordinal", "Sort",
// "Definitions": [{"Name", "Descripion", "Format", "Number"}]}. Only the JSON kind of a "Format"
// counts (boolean, integer or floating-point). Each document is parsed once, on first use, into a
// value that is never freed (connection threads may still read it while the process exits), and is
// read-only from then on.

#include <nlohmann/json.hpp>

namespace zorv::aldrith::diagnostics {

// The battery management system: five groups, 26 parameters numbered 256 to 281.
const nlohmann::json* GetBmsConfigSchema();

// The second IMU model: four groups, 11 parameters numbered 800 to 832.
const nlohmann::json* GetTirrel2ConfigSchema();

}  // namespace zorv::aldrith::diagnostics
