// The battery management system's description document. The key "Descripion" is the devices'
// own spelling; the tool reads it so.

#include "diagnostics/config2/schema/config_schema_documents.h"

namespace zorv::aldrith::diagnostics {

namespace {

// The raw string's json delimiter lets the quotes stand unescaped. Definition numbers run from 256
// to 281, with no gap or repeat, but are spread over the groups out of order: the first group
// holds 257 and 274 to 276. Groups are told apart by "Name" alone, since "Ordinal" is 0 throughout
// and the first two also share "Sort" 0 and an empty "Type". Groups spell their key "Description",
// unlike the definitions. "Format" is either the number 0 or the boolean false, which parse to
// different JSON types and are not interchangeable.
constexpr const char* kBmsConfigSchemaText = R"json({"Configs": [
  {"Name": "Local BMS Settings", "Type": "", "Description": "Group of all configs", "Ordinal": 0, "Sort": 0,
   "Definitions": [
    {"Number": 257, "Name": "Number of Local Cells", "Descripion": "Number of total cells in the battery pack", "Format": 0},
    {"Number": 274, "Name": "Misc A", "Descripion": "misc_A", "Format": 0},
    {"Number": 275, "Name": "Misc B", "Descripion": "misc_B", "Format": 0},
    {"Number": 276, "Name": "Dual Drive Enable", "Descripion": "bDualDrive", "Format": false}]},
  {"Name": "Master Pack Settings", "Type": "", "Description": "Group of all configs", "Ordinal": 0, "Sort": 0,
   "Definitions": [
    {"Number": 256, "Name": "Number of Total Cells in Pack", "Descripion": "Number of total cells in the battery pack", "Format": 0},
    {"Number": 258, "Name": "Number of BMSes", "Descripion": "Number of BMSes including the master.", "Format": 0},
    {"Number": 259, "Name": "Number of Parallel Cells", "Descripion": "Number of cells per cell row.", "Format": 0},
    {"Number": 260, "Name": "Balance Range Threshold (Millivolts)", "Descripion": "Balance Range Threshold.", "Format": 0},
    {"Number": 277, "Name": "Detect Charger Using Current", "Descripion": "Detect Charger using elec current.", "Format": false},
    {"Number": 278, "Name": "Enable Balance Features", "Descripion": "Allow Balancing Features to be enabled. Charge Current To Balance", "Format": false},
    {"Number": 279, "Name": "Prioritize Close To Cutoff Cells Dur Bal", "Descripion": "", "Format": false},
    {"Number": 280, "Name": "Prioritize Close To Cutoff Cells Threshold (mV)", "Descripion": "", "Format": 0},
    {"Number": 281, "Name": "Balance Rest Period (seconds)", "Descripion": "", "Format": 0}]},
  {"Name": "Master Electrical Current", "Type": "", "Description": "Group of all configs", "Ordinal": 0, "Sort": 1,
   "Definitions": [
    {"Number": 261, "Name": "Max Discharge 1 Current (Amperes)", "Descripion": "dischargeElecCurr1_tooHi_A", "Format": 0},
    {"Number": 262, "Name": "Max Discharge 1 Debounce (Milliseconds)", "Descripion": "dischargeElecCurr1_tooHi_ms", "Format": 0},
    {"Number": 263, "Name": "Max Discharge 2 Current (Amperes)", "Descripion": "dischargeElecCurr2_tooHi_A", "Format": 0},
    {"Number": 264, "Name": "Max Discharge 2 Debounce (Milliseconds)", "Descripion": "dischargeElecCurr2_tooHi_ms", "Format": 0},
    {"Number": 265, "Name": "Max Charge Current (Amperes)", "Descripion": "chargeElecCurr_tooHi_A", "Format": 0},
    {"Number": 266, "Name": "Max Charge Debounce (Milliseconds)", "Descripion": "chargeElecCurr_tooHi_ms", "Format": 0}]},
  {"Name": "Voltage Settings", "Type": "GeneralType", "Description": "Group of all configs", "Ordinal": 0, "Sort": 2,
   "Definitions": [
    {"Number": 267, "Name": "Min Cell Voltage (mV)", "Descripion": "vcell_tooLo_mV", "Format": 0},
    {"Number": 268, "Name": "Max Cell Voltage (mV)", "Descripion": "vcell_tooHi_mV", "Format": 0},
    {"Number": 269, "Name": "Voltage Threshold Offset During Balance (mV)", "Descripion": "", "Format": 0}]},
  {"Name": "Temperature", "Type": "GeneralType", "Description": "Group of all configs", "Ordinal": 0, "Sort": 3,
   "Definitions": [
    {"Number": 270, "Name": "Min Temp (Celsius)", "Descripion": "battTemp_tooLo_Celsius", "Format": 0},
    {"Number": 271, "Name": "Min Temp Debounce (Milliseconds)", "Descripion": "battTemp_tooLo_ms", "Format": 0},
    {"Number": 272, "Name": "Max Temp (Celsius)", "Descripion": "battTemp_tooHi_Celsius", "Format": 0},
    {"Number": 273, "Name": "Max Temp Debounce (Milliseconds)", "Descripion": "battTemp_tooHi_ms", "Format": 0}]}
]})json";

}  // namespace

// The text is parsed on the first call, and later calls return the same pointer. Initialisation of
// a local static is thread-safe, so concurrent first callers wait for one parse. The document is
// deliberately never deleted: it stays usable while other static objects are being destroyed, and
// callers must not free it. The result is never null, because malformed text makes parse throw
// instead; the static then remains uninitialised and the next call tries again. An edit that
// breaks the JSON above therefore shows up at the first call, not at build time.
const nlohmann::json* GetBmsConfigSchema() {
    static const nlohmann::json* const document = new nlohmann::json(nlohmann::json::parse(kBmsConfigSchemaText));
    return document;
}

}  // namespace zorv::aldrith::diagnostics
