#pragma once

// Whether a schema-coded device took what "setconfig" wrote. The groups of a description document
// share their "Type" and "Ordinal", so entries cannot be paired by them; the comparison is made on
// the parameter records both documents encode to instead.

#include <string>

#include <nlohmann/json.hpp>

namespace zorv::aldrith::diagnostics {

// True when every record that the written document encodes to through the model's document is,
// with the same value bytes, a record of what the read-back document encodes to. False when no
// document serves the model or either encode fails (the read-back one holding no parameter
// included). Parameters the request did not name are not compared.
bool ConfigsMatchBySchema(const std::string& model, const nlohmann::json& readBack, const nlohmann::json& written);

}  // namespace zorv::aldrith::diagnostics
