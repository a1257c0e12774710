// The second IMU model's description document. The key "Descripion" is the devices' own
// spelling; the tool reads it so. A "Format" of 1.0 makes a single-precision parameter.

#include "diagnostics/config2/schema/config_schema_documents.h"

namespace zorv::aldrith::diagnostics {

namespace {

// The codec finds a request value by a definition's "Name" across all groups, so names must stay
// unique in the whole document: two definitions sharing one would both receive the same value.
// "Number" ties the definition to its image record. The literal in "Format" picks the encoding: a
// requested 1 is stored as the word 0x3F800000 under 1.0 but as 1 under 1, so dropping the ".0"
// changes what the device receives. Decoding reads all five group members besides "Definitions",
// and a missing one fails the whole decode, so keep even the empty "Type".
constexpr const char* kTirrel2ConfigSchemaText = R"json({"Configs": [
  {"Name": "Feature Enable/Disable", "Type": "", "Description": "Enable and disable various Tirrel2 Features", "Ordinal": 0, "Sort": 0,
   "Definitions": [
    {"Number": 800, "Name": "Enable Compass", "Descripion": "Set to true to Enable magnetometer usage", "Format": true},
    {"Number": 818, "Name": "Disable Temperature Compensation", "Descripion": "Set to true to Disable Temperature Compensation", "Format": true},
    {"Number": 820, "Name": "Disable No Motion Calibration", "Descripion": "Set to true to Disable No Motion Calibration", "Format": true}]},
  {"Name": "Mounting Orientation", "Type": "", "Description": "Mounting orientation configurations", "Ordinal": 0, "Sort": 0,
   "Definitions": [
    {"Number": 824, "Name": "Yaw Pose", "Descripion": "Yaw rotation of the Tirrel2", "Format": 1.0},
    {"Number": 825, "Name": "Pitch Pose", "Descripion": "Pitch rotation of the Tirrel2", "Format": 1.0},
    {"Number": 826, "Name": "Roll Pose", "Descripion": "Roll rotation of the Tirrel2", "Format": 1.0}]},
  {"Name": "Gyro Sensitivities", "Type": "", "Description": "Scaling the Gyro for enhanced sensitivity", "Ordinal": 0, "Sort": 0,
   "Definitions": [
    {"Number": 828, "Name": "Yaw Error About X", "Descripion": "How many degrees off when rotating 1 rotation about X", "Format": 1.0},
    {"Number": 829, "Name": "Yaw Error About Y", "Descripion": "How many degrees off when rotating 1 rotation about Y", "Format": 1.0},
    {"Number": 830, "Name": "Yaw Error About Z", "Descripion": "How many degrees off when rotating 1 rotation about Z", "Format": 1.0}]},
  {"Name": "Custom Params", "Type": "", "Description": "Custom parameters", "Ordinal": 0, "Sort": 0,
   "Definitions": [
    {"Number": 831, "Name": "Custom Param 0", "Descripion": "Custom Param 0", "Format": 1},
    {"Number": 832, "Name": "Custom Param 1", "Descripion": "Custom Param 1", "Format": 1}]}
]})json";

}  // namespace

const nlohmann::json* GetTirrel2ConfigSchema() {
    // Initialisation of a function-local static is thread-safe, so concurrent first callers wait
    // for one parse. A syntax error in the text would throw from here, outside the codec's own
    // catch.
    static const nlohmann::json* const document = new nlohmann::json(nlohmann::json::parse(kTirrel2ConfigSchemaText));
    return document;
}

}  // namespace zorv::aldrith::diagnostics
