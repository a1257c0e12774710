#pragma once

#include <nlohmann/json.hpp>

namespace zorv::aldrith::diagnostics {

// Whether the document read back from a device after a write agrees with the written one.
// Entries pair by "Type" and "Ordinal" (the last of duplicates counts, as when it was written) and
// both documents must hold the same entries; values pair by key, and a key present on one side only
// is not compared. A read-back boolean must equal the written value; a string must equal it ignoring
// ASCII case; a number must be the value the written one loads back as after its field's own
// quantisation (to within half a step), or, for a value no field table knows, the same
// single-precision number. Any JSON error gives false; nothing throws.
bool ConfigsMatch(const nlohmann::json& readBack, const nlohmann::json& written);

}  // namespace zorv::aldrith::diagnostics
