#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "diagnostics/config2/device_config_image.h"

// The two faces of a device's configuration: the JSON document the configuration tool edits,
// {"Configs": [{"Name", "Type", "Description", "Ordinal", "Sort", "Values": {...}}]}, and the
// device config image. Every operation returns a result code of config_result.h; no JSON error
// leaves a group.
namespace zorv::aldrith::diagnostics::config2 {

// One model's whole configuration, made of sub-groups that each own one topic.
class IConfigGroup {
public:
    virtual ~IConfigGroup() = default;
    // Reads every entry of document["Configs"] whose "Type" names one of the sub-groups.
    virtual int FromJson(const nlohmann::json& document) = 0;
    // Appends the model's template entries, their "Values" filled, to out["Configs"].
    virtual int ToJson(const std::string& model, nlohmann::json& out) const = 0;
    // Decodes the image words; refuses an image shorter than the model's size.
    virtual int LoadFromImage(const DeviceConfigImage& image) = 0;
    // Encodes the fields into the image and sets its length; refuses too small a capacity.
    virtual int StoreToImage(DeviceConfigImage& image) const = 0;
};

// The JSON face of a sub-group: one entry's "Values" object.
class IValuesGroup {
public:
    virtual ~IValuesGroup() = default;
    // Reads the keys in the group's fixed order, assigning each as it is read.
    virtual int FromJson(const nlohmann::json& values) = 0;
    // Sets each key to its field's value (a null values becomes an object).
    virtual int ToJson(nlohmann::json& values) const = 0;
};

}  // namespace zorv::aldrith::diagnostics::config2
