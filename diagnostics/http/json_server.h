#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <stop_token>
#include <string>
#include <vector>

#include "diagnostics/backend/device_entry.h"
#include "diagnostics/backend/device_operations.h"
#include "diagnostics/control/control.h"
#include "diagnostics/control/plotter.h"
#include "diagnostics/control/query.h"
#include "diagnostics/http/device_queue.h"
#include "diagnostics/http/upgrade_claim.h"
#include "diagnostics/http/zorv_file.h"
#include "diagnostics/transport/diag_can_port.h"
#include "networking/body_budget.h"
#include "networking/mapped_buffer.h"
#include "networking/tcp_server.h"

namespace zorv::aldrith::diagnostics {

// What one request asks for, as the actions read it.
struct ActionRequest {
    QueryMap query;
    std::string model;   // lower-cased, like the whole query text
    std::string canbus;
    std::string action;
    int id = 0;
    bool deviceFound = false;
    DeviceEntry device{};
    // A completed multipart POST: its body and its boundary delimiter ("--" + parameter).
    bool isPost = false;
    const networking::MappedBuffer* body = nullptr;
    std::string boundary;
    // What a document parsed from the request costs, charged until the reply is printed.
    networking::BodyBudget* budget = nullptr;
    networking::PeerAddress peer = 0;
    networking::BodyBudget::Grant documentGrant;
    // Requested when the request's connection gives way: a request waiting for the devices leaves.
    std::stop_token givingWay;
    // A "fieldupgrade"'s claim, held until the request ends.
    UpgradeClaim::Held upgradeClaim;
};

// The diagnostics server's request handler: takes the action and its keys from the URL query,
// finds the addressed device in its own copy of the device list, runs the action and answers with
// a JSON object whose "GeneralReturn" member echoes the request and reports "Error" and
// "ErrorMessage".
class JsonServer : public networking::TCPServer {
public:
    static constexpr const char* kSearchDirectory = kZorvFileDirectory;
    // The longest reply body; a reply that would be longer keeps only its "GeneralReturn".
    static constexpr std::size_t kMaxReplyBytes = 4 * 1024 * 1024;

    // The control and plot workers start with the server and use port for the bus; the device
    // actions run their operations through devices and read the files a request names from
    // fileDirectory (ends with "/"; tests give their own).
    explicit JsonServer(DiagCanPort& port = PlatformCanPort(), DeviceOperations& devices = BackendDeviceOperations(),
                        std::string fileDirectory = kZorvFileDirectory);
    ~JsonServer() override;

    // Replaces the device list with count entries.
    void RefreshDevices(const DeviceEntry* entries, uint32_t count, double busUtilisation);
    // The first entry whose device number, lower-cased model and lower-cased bus name match.
    bool FindDevice(const std::string& model, const std::string& bus, uint8_t id, DeviceEntry* out);
    // Overwrites the first entry whose device number and lower-cased model match (any bus) with
    // entry; false when none does. For the actions that change a device's number or name.
    bool UpdateDevice(const std::string& model, uint8_t id, const DeviceEntry* entry);
    // Stops the control and plot workers; the server's dispose does this before closing the port.
    void StopWorkers();
    // Requests waiting for their turn to run device operations.
    std::size_t WaitingForDevices() const { return deviceQueue_.Waiting(); }

    std::string HandleRequest(const networking::HttpRequest& request) override;
    // The "Invalid HTTP Header" reply.
    std::string HandleInvalidRequest() override;

    // The reply text: root with generalReturn stored in it, printed with an indent of 4. Bytes
    // that are not UTF-8 print as U+FFFD rather than stopping the reply. When that would be longer
    // than kMaxReplyBytes, the action's own members are left out.
    static std::string PrintReply(nlohmann::json& root, nlohmann::json& generalReturn);
    // Runs an action; a JSON error inside it becomes ZORV_DI_InvalidJson.
    static int RunGuarded(const std::function<int()>& action);

private:
    using ActionHandler = int (JsonServer::*)(ActionRequest&, nlohmann::json& root, nlohmann::json& generalReturn);
    struct Action {
        const char* name;
        bool needsDevice;
        // Runs device operations under the backend's call mutex, and so waits for its turn in
        // deviceQueue_ (a refusal is ZORV_DI_TaskIsBusy).
        bool waitsForDevices;
        ActionHandler run;
        // Settled before the request waits for its turn (null for none): a non-zero result is the
        // answer, and the action does not run.
        ActionHandler beforeTurn = nullptr;
    };
    static const Action kActions[];

    std::string Respond(ActionRequest& request, nlohmann::json& generalReturn);
    // Runs a known action, in its turn when it waits for the devices.
    int Run(const Action& action, ActionRequest& request, nlohmann::json& root, nlohmann::json& generalReturn);

    int GetVersion(ActionRequest&, nlohmann::json& root, nlohmann::json&);
    int GetDevices(ActionRequest&, nlohmann::json& root, nlohmann::json&);
    int EnableLog(ActionRequest& request, nlohmann::json&, nlohmann::json& generalReturn);
    int DisableLog(ActionRequest&, nlohmann::json&, nlohmann::json&);
    int InitCan(ActionRequest&, nlohmann::json&, nlohmann::json&);
    int ControlMotor(ActionRequest& request, nlohmann::json&, nlohmann::json&);
    int Plot(ActionRequest& request, nlohmann::json& root, nlohmann::json&);
    int SelfTest(ActionRequest& request, nlohmann::json& root, nlohmann::json&);
    // json_server_upgrade_actions.cpp
    int ClaimUpgrade(ActionRequest& request, nlohmann::json& root, nlohmann::json&);
    int FieldUpgrade(ActionRequest& request, nlohmann::json& root, nlohmann::json&);
    int Progress(ActionRequest&, nlohmann::json& root, nlohmann::json&);
    // Device commands (json_server_device_actions.cpp).
    int Blink(ActionRequest& request, nlohmann::json&, nlohmann::json&);
    int EnterCalibration(ActionRequest& request, nlohmann::json&, nlohmann::json&);
    int FactoryDefault(ActionRequest& request, nlohmann::json&, nlohmann::json&);
    int SetId(ActionRequest& request, nlohmann::json& root, nlohmann::json&);
    int SetName(ActionRequest& request, nlohmann::json& root, nlohmann::json&);
    int CalibrateMountPose(ActionRequest& request, nlohmann::json&, nlohmann::json&);
    // Configuration read and write (json_server_config_actions.cpp).
    int GetConfig(ActionRequest& request, nlohmann::json& root, nlohmann::json&);
    int SetConfig(ActionRequest& request, nlohmann::json& root, nlohmann::json&);

    std::recursive_mutex deviceListMutex_;
    std::vector<DeviceEntry> deviceList_;
    double busUtilisation_ = -1.0;
    DiagCanPort& port_;
    DeviceOperations& devices_;
    const std::string fileDirectory_;
    Control control_;
    Plotter plotter_;
    DeviceQueue deviceQueue_;
    UpgradeClaim upgradeClaim_;
};

}  // namespace zorv::aldrith::diagnostics
