// Fuzzes the diagnostics front end from the bytes of a connection to its replies, with two devices
// listed (one described by config groups, one by a description document) behind scripted device
// operations, so that every action runs to its end: every request the reader frames gets a JSON
// reply no longer than the reply bound whose "GeneralReturn" reports an integer "Error" and its
// name, and a stream that cannot be framed gets the invalid-header reply.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>

#include "diagnostics/backend/device_entry.h"
#include "diagnostics/backend/diag_log.h"
#include "diagnostics/http/json_server.h"
#include "fuzz/fuzz_support.h"
#include "networking/http_request_reader.h"
#include "platform/can/can_comm.h"
#include "protocol/arbitration_id.h"
#include "protocol/device_families.h"

// The CAN platform is not linked here; the device list asks it only for a bus adapter's name.
std::string zorv::aldrith::platform::can::GetBusquillDevName(const char*) { return std::string(); }

namespace {

using nlohmann::json;
using zorv::aldrith::diagnostics::DeviceEntry;
using zorv::aldrith::diagnostics::JsonServer;
using zorv::aldrith::diagnostics::SetEntryText;
using zorv::aldrith::networking::BodyBudget;
using zorv::aldrith::networking::HttpRequest;
using zorv::aldrith::networking::HttpRequestReader;
using zorv::aldrith::protocol::DeviceFamilyId;
using Status = HttpRequestReader::Status;

void Require(bool condition, const char* what) { fuzz_support::Require(condition, "handler", what); }

// "control", "plot" and "calmountpose" reach a bus on which nothing answers and every send fails.
class SilentBus final : public zorv::aldrith::diagnostics::DiagCanPort {
public:
    int Send(uint32_t, const uint8_t*, uint8_t, const std::string&) override { return -1; }
    int OpenStream(uint32_t& session, uint32_t, uint32_t, uint32_t, const std::string&) override {
        session = 0;
        return -1;
    }
    int ReadStream(uint32_t, zorv::aldrith::platform::can::_canframe_t*, uint32_t, uint32_t& count,
                   const std::string&) override {
        count = 0;
        return -601;
    }
    void CloseStream(uint32_t, const std::string&) override {}
};

SilentBus g_bus;

// Devices that take every command and keep one config image, as a device keeps its settings; the
// image read back is the one written, so "setconfig" reaches its comparison.
class ScriptedDevices final : public zorv::aldrith::diagnostics::DeviceOperations {
public:
    using Image = zorv::aldrith::diagnostics::config2::DeviceConfigImage;
    int Blink(DeviceEntry*, uint8_t) override { return 1; }
    int EnterCalibration(DeviceEntry*, uint32_t) override { return 0; }
    int FactoryDefault(DeviceEntry*) override { return 0; }
    int SetId(DeviceEntry* device, uint32_t newId) override {
        device->keyId = zorv::aldrith::protocol::arbid::WithDeviceNumber(device->keyId, newId);
        return 0;
    }
    int SetName(DeviceEntry* device, const char* name) override {
        SetEntryText(device->name, name);
        return 0;
    }
    int SetConfigs(DeviceEntry*, const Image* image, Image* readBack) override {
        stored_ = *image;
        *readBack = *image;
        return 0;
    }
    int GetConfigs(DeviceEntry*, Image* image) override {
        *image = stored_;
        return 0;
    }
    int SelfTest(DeviceEntry*, char* text, uint32_t capacity) override { return Write("Self-test report", text, capacity); }
    int FieldUpgrade(DeviceEntry*, const uint8_t*, uint32_t size, char* message, uint32_t capacity) override {
        return Write(size % 2 == 0 ? "Upgrade finished" : "Upgrade refused", message, capacity) + (size % 2 == 0 ? 0 : -1);
    }
    void GetUpgradeProgress(uint32_t& percent, bool& inProgress) override {
        percent = 0;
        inProgress = false;
    }
    void Forget() { stored_ = Image(); }

private:
    static int Write(const char* text, char* out, uint32_t capacity) {
        if (capacity == 0) return 0;
        const std::size_t n = std::min<std::size_t>(std::strlen(text), capacity - 1);
        std::memcpy(out, text, n);
        out[n] = '\0';
        return 0;
    }

    Image stored_;
};

ScriptedDevices g_devices;

// The key of a family's device: its family base and its number.
uint32_t KeyOf(DeviceFamilyId family, uint32_t number) {
    return zorv::aldrith::protocol::arbid::MakeId(zorv::aldrith::protocol::FamilyRow(family).FamilyBase(), 0, number);
}

DeviceEntry Listed(uint32_t keyId, const char* model, bool usesSchema) {
    DeviceEntry entry{};
    entry.keyId = keyId;
    SetEntryText(entry.name, model);
    SetEntryText(entry.model, model);
    SetEntryText(entry.firmwareVersion, "4.1");
    entry.SupportsConfigs = 1;
    entry.UsesConfigSchema = usesSchema ? 1 : 0;
    return entry;
}

// The handler's public face, as the connection threads use it. Files are looked for in a folder
// that does not exist, so that what the machine holds does not change a run.
class Handler : public JsonServer {
public:
    Handler() : JsonServer(g_bus, g_devices, "/nonexistent/zorv-fuzz/") {}
    void ListDevices() {
        const DeviceEntry devices[] = {Listed(KeyOf(DeviceFamilyId::kMorvoQrk, 3), "Morvo QRK", false),
                                       Listed(KeyOf(DeviceFamilyId::kTirrelImu, 2), "Tirrel 2", true)};
        RefreshDevices(devices, 2, -1.0);
    }
    using JsonServer::HandleInvalidRequest;
    using JsonServer::HandleRequest;
};

void RequireWellFormed(const std::string& reply) {
    Require(reply.size() <= JsonServer::kMaxReplyBytes, "the reply is longer than its bound");
    const json root = json::parse(reply, nullptr, false);
    Require(!root.is_discarded() && root.is_object(), "the reply is no JSON object");
    const auto general = root.find("GeneralReturn");
    Require(general != root.end() && general->is_object(), "no GeneralReturn");
    Require(general->contains("Error") && (*general)["Error"].is_number_integer(), "no integer Error");
    Require(general->contains("ErrorMessage") && (*general)["ErrorMessage"].is_string(), "no ErrorMessage");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Handler* const handler = new Handler();  // never listens: only its handler runs
    // "setid", "setname" and "setconfig" change the devices; every input starts from the same two.
    handler->ListDevices();
    g_devices.Forget();
    BodyBudget budget(1024 * 1024);
    HttpRequestReader::Limits limits;
    limits.maxBodyBytes = 64 * 1024;
    limits.bodyBudget = &budget;
    HttpRequestReader reader(limits);
    reader.Append(reinterpret_cast<const char*>(data), size, 0);
    HttpRequest request;
    Status status;
    while ((status = reader.Next(request)) == Status::kRequest) RequireWellFormed(handler->HandleRequest(request));
    if (status != Status::kNeedMore) RequireWellFormed(handler->HandleInvalidRequest());
    // "enablelog" may have turned the log on; the next input starts from the quiet default.
    zorv::aldrith::diagnostics::DiagLog::ResetMasks();
    return 0;
}
