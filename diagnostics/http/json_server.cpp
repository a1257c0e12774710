/*
 * Turns one HTTP request into one JSON reply. HandleRequest reads the URL query into an
 * ActionRequest, Respond looks up the addressed device and the action's table row, Run applies the
 * device queue, and PrintReply joins the action's own members with the "GeneralReturn" echo.
 * Requests share the device list with whoever refreshes it, so it is touched only under
 * deviceListMutex_ and actions work on copies of its entries.
 */
#include "diagnostics/http/json_server.h"

#include <algorithm>
#include <iterator>

#include "diagnostics/backend/diag_error_code.h"
#include "diagnostics/backend/diag_log.h"
#include "diagnostics/backend/files/version_text.h"
#include "diagnostics/http/multipart.h"
#include "networking/bounded_json.h"
#include "platform/can/can_comm.h"
#include "platform/string_util.h"
#include "protocol/arbitration_id.h"

namespace zorv::aldrith::diagnostics {
namespace {

using nlohmann::json;

constexpr int kJsonIndent = 4;
// These masks apply when "enablelog" comes without the matching key: 1 sets only the lowest bit,
// 15 the lowest four.
constexpr int kDefaultPrintSinkLevels = 1;
constexpr int kDefaultStdoutLevels = 15;

std::string BusAdapterName(const std::string& bus) { return platform::can::GetBusquillDevName(bus.c_str()); }

// "ID" is the device number taken out of keyId, the same value FindDevice compares, so a client
// can send it back as "id" to address this device.
json DeviceObject(const DeviceEntry& entry) {
    const std::string bus = EntryText(entry.busName);
    return json{
        {"Name", EntryText(entry.name)},
        {"Model", EntryText(entry.model)},
        {"CANbus", bus},
        {"BusquillDevName", BusAdapterName(bus)},
        {"ID", static_cast<unsigned>(protocol::arbid::DeviceNumber(entry.keyId))},
        {"CurrentVers", EntryText(entry.firmwareVersion)},
        {"HardwareRev", EntryText(entry.hardwareRev)},
        {"Vendor", EntryText(entry.vendor)},
        {"BootloaderRev", EntryText(entry.bootloaderRev)},
        {"ManDate", EntryText(entry.manufactureDate)},
        {"SoftStatus", EntryText(entry.softwareStatus)},
        {"SerialNo", EntryText(entry.serialNumber)},
        {"SupportsConfigs", entry.SupportsConfigs != 0},
    };
}

// A missing key and a key with an empty value give the same result, so callers cannot tell them
// apart.
std::string QueryText(const QueryMap& query, const std::string& key) {
    const auto found = query.find(key);
    return found == query.end() ? std::string() : found->second;
}

}  // namespace

// Whether an action waits for the devices follows from what it calls: every backend operation but
// the configuration copy of "getconfig" and the upgrade state of "progress" takes the call mutex;
// "control", "plot" and "calmountpose" use the bus through their own workers and the port.
const JsonServer::Action JsonServer::kActions[] = {
    // name, needs a device, waits for the devices, handler[, settled before its turn]
    {"getversion", false, false, &JsonServer::GetVersion},
    {"getdevices", false, false, &JsonServer::GetDevices},
    {"enablelog", false, false, &JsonServer::EnableLog},
    {"disablelog", false, false, &JsonServer::DisableLog},
    {"initcan", false, false, &JsonServer::InitCan},
    {"control", true, false, &JsonServer::ControlMotor},
    {"plot", true, false, &JsonServer::Plot},
    {"selftest", true, true, &JsonServer::SelfTest},
    {"fieldupgrade", true, true, &JsonServer::FieldUpgrade, &JsonServer::ClaimUpgrade},
    {"progress", true, false, &JsonServer::Progress},
    {"blink", true, true, &JsonServer::Blink},
    {"entercal", true, true, &JsonServer::EnterCalibration},
    {"factorydef", true, true, &JsonServer::FactoryDefault},
    {"setid", true, true, &JsonServer::SetId},
    {"setname", true, true, &JsonServer::SetName},
    {"getconfig", true, false, &JsonServer::GetConfig},
    {"setconfig", true, true, &JsonServer::SetConfig},
    {"calmountpose", true, false, &JsonServer::CalibrateMountPose},
};

// Both references are kept rather than copied, so port and devices must outlive the server. The
// control and plot workers share the one port.
JsonServer::JsonServer(DiagCanPort& port, DeviceOperations& devices, std::string fileDirectory)
    : port_(port), devices_(devices), fileDirectory_(std::move(fileDirectory)), control_(port), plotter_(port) {}

// Connections first: a request in progress may still reach the control and the plotter.
JsonServer::~JsonServer() { StopAndWaitForConnections(); }

void JsonServer::StopWorkers() {
    control_.Stop();
    plotter_.Stop();
}

// The whole list is replaced, so a change made through UpdateDevice lasts only until the next
// refresh, which must then carry it too. A count of 0 empties the list.
void JsonServer::RefreshDevices(const DeviceEntry* entries, uint32_t count, double busUtilisation) {
    std::lock_guard<std::recursive_mutex> lock(deviceListMutex_);
    deviceList_.assign(entries, entries + count);
    busUtilisation_ = busUtilisation;
}

// Only the listed entry's texts are lower-cased here; model and bus must arrive in lower case or
// nothing matches. The match is copied out under the lock, so the caller's entry stays usable
// after a refresh. Without a match, out is left untouched.
bool JsonServer::FindDevice(const std::string& model, const std::string& bus, uint8_t id, DeviceEntry* out) {
    std::lock_guard<std::recursive_mutex> lock(deviceListMutex_);
    for (const DeviceEntry& entry : deviceList_) {
        if (protocol::arbid::DeviceNumber(entry.keyId) == id && string_util::toLower(EntryText(entry.model)) == model &&
            string_util::toLower(EntryText(entry.busName)) == bus) {
            *out = entry;
            return true;
        }
    }
    return false;
}

// The id is the number the device is still listed under, while entry may carry a new one. For a
// device renumbered from 3 to 7, the call passes 3 with an entry holding 7, and FindDevice then
// finds it under 7 only.
bool JsonServer::UpdateDevice(const std::string& model, uint8_t id, const DeviceEntry* entry) {
    std::lock_guard<std::recursive_mutex> lock(deviceListMutex_);
    for (DeviceEntry& listed : deviceList_) {
        if (protocol::arbid::DeviceNumber(listed.keyId) == id &&
            string_util::toLower(EntryText(listed.model)) == model) {
            listed = *entry;
            return true;
        }
    }
    return false;
}

std::string JsonServer::HandleRequest(const networking::HttpRequest& request) {
    // For "GET /?action=blink&id=3 HTTP/1.1" the words give the method "GET" and the target
    // "/?action=blink&id=3". The size checks below turn absent words into empty texts, and an
    // empty method ends in the invalid-request reply.
    const auto words = string_util::string_split(request.RequestLine(), ' ');
    const std::string method = words.empty() ? std::string() : words[0];
    const std::string target = words.size() > 1 ? words[1] : std::string();

    ActionRequest action;
    action.budget = &RequestBudget();
    action.givingWay = request.givingWay;
    action.peer = request.peer;
    json generalReturn = json::object();
    const std::string rawQuery = RawQueryOfTarget(target);
    if (method == "GET") {
        action.query = ParseQuery(rawQuery, NameCase::kKept);
    } else if (method == "POST") {
        const std::string contentType = request.LastHeader("Content-Type").value_or(std::string());
        // A POST that is not multipart is answered as a request without keys.
        if (IsMultipartFormData(contentType)) {
            action.query = ParseQuery(rawQuery, NameCase::kLowerCased);
            action.isPost = true;
            // Points into the request instead of copying a possibly large body; this holds because
            // the reply is finished before HandleRequest returns.
            action.body = &request.body;
            action.boundary = BoundaryDelimiter(contentType);
            generalReturn["POSTResponse"] = DecodedQueryText(rawQuery);
        }
    } else {
        return HandleInvalidRequest();
    }

    // For a POST that is not multipart the query is still empty here, so the echo shows empty
    // texts and ID 0.
    action.model = QueryText(action.query, "model");
    action.canbus = QueryText(action.query, "canbus");
    action.action = QueryText(action.query, "action");
    action.id = QueryGetInt(action.query, "id", 0);
    generalReturn["Model"] = action.model;
    generalReturn["CANbus"] = action.canbus;
    generalReturn["Action"] = action.action;
    generalReturn["ID"] = action.id;
    return Respond(action, generalReturn);
}

std::string JsonServer::Respond(ActionRequest& request, json& generalReturn) {
    // Only the low 8 bits select the device: 259 & 0xFF is 3, while the reply still echoes 259.
    // The lookup runs for every action, but a miss matters only to those that need a device.
    request.deviceFound =
        FindDevice(request.model, request.canbus, static_cast<uint8_t>(request.id & 0xFF), &request.device);

    json root = json::object();
    const auto* action = std::find_if(std::begin(kActions), std::end(kActions),
                                      [&](const Action& a) { return request.action == a.name; });
    const bool known = action != std::end(kActions);
    int error;
    // The order of these tests decides which error a client sees. "getversion" runs without any
    // device; an unknown action reports ZORV_DI_NodeIsInvalid when no device matches and
    // ZORV_DI_InvalidTask only when one does.
    if (known && !action->needsDevice) {
        error = Run(*action, request, root, generalReturn);
    } else if (!request.deviceFound) {
        error = ZORV_DI_NodeIsInvalid;
    } else if (known) {
        error = Run(*action, request, root, generalReturn);
    } else {
        error = ZORV_DI_InvalidTask;
    }
    // Written after the action has run, so the outcome replaces whatever an action may have stored
    // under these two keys.
    generalReturn["Error"] = error;
    generalReturn["ErrorMessage"] = ErrorCodeToString(error);
    return PrintReply(root, generalReturn);
}

int JsonServer::Run(const Action& action, ActionRequest& request, json& root, json& generalReturn) {
    // Runs before the request joins the line, so a refusal is answered at once and takes no place
    // in it.
    if (action.beforeTurn != nullptr) {
        if (const int refused = (this->*action.beforeTurn)(request, root, generalReturn); refused != ZORV_DI_OKAY) {
            return refused;
        }
    }
    const auto run = [&] { return (this->*action.run)(request, root, generalReturn); };
    // These actions skip the line and can run beside a queued one, which is how "progress" can
    // answer while a "fieldupgrade" holds the turn.
    if (!action.waitsForDevices) return RunGuarded(run);
    // Held until the action has returned or thrown.
    const DeviceQueue::Turn turn = deviceQueue_.Wait(request.peer, request.givingWay);
    // An empty turn means that this peer already has a request waiting or running, or that the
    // connection was asked to give way; both are answered as busy. The turn is a named local so
    // that it outlives the action; a temporary would end before the action ran.
    return turn ? RunGuarded(run) : ZORV_DI_TaskIsBusy;
}

std::string JsonServer::HandleInvalidRequest() {
    json root = json::object();
    // Here "ID" is an empty text, not the number that other replies carry, because no query was
    // read.
    json generalReturn = {
        {"Action", ""},
        {"Device", ""},
        {"ID", ""},
        {"Error", static_cast<int>(ZORV_DI_CorruptedPOST)},
        {"ErrorMessage", "Invalid HTTP Header"},
    };
    return PrintReply(root, generalReturn);
}

std::string JsonServer::PrintReply(json& root, json& generalReturn) {
    // Moves the caller's object into root, so generalReturn must not be read after this call.
    root["GeneralReturn"] = std::move(generalReturn);
    std::string text;
    if (networking::DumpWithin(root, kJsonIndent, kMaxReplyBytes, text)) return text;
    json envelope = json::object();
    // Taken back out of root before root is cleared, so the error code still reaches the client
    // when a reply passes 4 * 1024 * 1024 = 4194304 bytes.
    envelope["GeneralReturn"] = std::move(root["GeneralReturn"]);
    root = json::object();  // the oversized members go before the envelope is printed
    networking::DumpWithin(envelope, kJsonIndent, kMaxReplyBytes, text);
    return text;
}

// Only JSON exceptions become a result code; any other exception passes through to the caller, and
// a held turn is then released by its destructor.
int JsonServer::RunGuarded(const std::function<int()>& action) {
    try {
        return action();
    } catch (const json::exception&) {
        return ZORV_DI_InvalidJson;
    }
}

int JsonServer::GetVersion(ActionRequest&, json& root, json&) {
    root["Version"] = GetVersionText();
    root["SearchDirectory"] = kSearchDirectory;
    root["ReleaseInfo"] = GetReleaseInfo();
    root["System"] = "Linux";
    return ZORV_DI_OKAY;
}

int JsonServer::GetDevices(ActionRequest&, json& root, json&) {
    std::vector<DeviceEntry> devices;
    double busUtilisation;
    {
        // The list and its bus figure are copied under one lock so that they belong to the same
        // refresh. The JSON, with an adapter lookup for each device, is built after the lock is
        // released and does not hold up a refresh. Before the first refresh the figure is -1.0.
        std::lock_guard<std::recursive_mutex> lock(deviceListMutex_);
        devices = deviceList_;
        busUtilisation = busUtilisation_;
    }
    json array = json::array();
    for (const DeviceEntry& entry : devices) array.push_back(DeviceObject(entry));
    root["BusUtilPerc"] = busUtilisation;
    root["DeviceArray"] = std::move(array);
    return ZORV_DI_OKAY;
}

int JsonServer::EnableLog(ActionRequest& request, json&, json& generalReturn) {
    const int printSinkLevels = QueryGetInt(request.query, "levels_ds", kDefaultPrintSinkLevels);
    const int stdoutLevels = QueryGetInt(request.query, "levels_pf", kDefaultStdoutLevels);
    // Both masks are set each time, so leaving out a key restores its default rather than keeping
    // the current mask. The cast wraps a negative value: -1 becomes 0xFFFFFFFF, all bits set,
    // while the reply echoes -1.
    DiagLog::SetMasks(static_cast<uint32_t>(printSinkLevels), static_cast<uint32_t>(stdoutLevels));
    generalReturn["levels_ds"] = printSinkLevels;
    generalReturn["levels_pf"] = stdoutLevels;
    return ZORV_DI_OKAY;
}

int JsonServer::DisableLog(ActionRequest&, json&, json&) {
    DiagLog::ResetMasks();
    return ZORV_DI_OKAY;
}

int JsonServer::InitCan(ActionRequest&, json&, json&) { return ZORV_DI_OKAY; }

// The worker gets the request's own copy of the device entry, and the result code is all that this
// action adds to the reply.
int JsonServer::ControlMotor(ActionRequest& request, json&, json&) {
    return control_.HandleRequest(request.device, request.query);
}

// Unlike "control", the plotter is handed root and can put its own members beside "GeneralReturn".
int JsonServer::Plot(ActionRequest& request, json& root, json&) {
    return plotter_.HandleRequest(request.device, request.query, root);
}

}  // namespace zorv::aldrith::diagnostics
