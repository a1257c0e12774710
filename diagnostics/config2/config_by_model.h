#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "diagnostics/config2/device_config_image.h"

// "getconfig" and "setconfig" for every device whose configuration is described by config groups.
// The model text chooses the family by the families table's model texts (case-sensitive substring,
// the first found in table order: "morvo qrk", "morvo zd", "pellan tvk", "vortisk", "tirrel",
// "lumetta"), and the family its aggregate. A text that contains none gives -135 and touches neither
// the image nor the document; every other result is the aggregate's.
namespace zorv::aldrith::diagnostics {

// Decodes the image read from the device and appends the model's entries to out["Configs"].
int GetConfigByGroups(const std::string& model, const config2::DeviceConfigImage& image, nlohmann::json& out);

// Reads the document and stores the image to write to the device; a refused document leaves the
// image as it was.
int SetConfigByGroups(const std::string& model, const nlohmann::json& in, config2::DeviceConfigImage& image);

}  // namespace zorv::aldrith::diagnostics
