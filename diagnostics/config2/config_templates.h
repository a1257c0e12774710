#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace zorv::aldrith::diagnostics {

// The skeleton document of a model: its entries in display order, whose "Values" the model's
// aggregate fills. Chosen by the families table's model texts, case-sensitive substring, in table
// order ("morvo qrk", "morvo zd", "pellan tvk", "vortisk", "tirrel", "lumetta"); any other model
// gets {"Configs": []}. Parsed per call.
nlohmann::json ConfigTemplateForModel(const std::string& model);

}  // namespace zorv::aldrith::diagnostics
