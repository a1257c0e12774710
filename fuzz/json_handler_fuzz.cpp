// Fuzzes the diagnostics front end from the bytes of a connection to its replies, with no device
// present: every request the reader frames gets a JSON reply whose "GeneralReturn" reports an
// integer "Error" and its name, and a stream that cannot be framed gets the invalid-header reply.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "diagnostics/diag_log.h"
#include "diagnostics/json_server.h"
#include "fuzz/fuzz_support.h"
#include "networking/http_request_reader.h"
#include "platform/can/can_comm.h"

// The CAN platform is not linked here. The handler asks it for a bus adapter's name only while
// listing devices it has, and this harness gives it none: reaching this is a finding.
std::string zorv::aldrith::platform::can::GetBusquillDevName(const char*) {
    fuzz_support::Require(false, "handler", "a bus adapter name was asked for with no device present");
    return std::string();
}

namespace {

using nlohmann::json;
using zorv::aldrith::diagnostics::JsonServer;
using zorv::aldrith::networking::BodyBudget;
using zorv::aldrith::networking::HttpRequest;
using zorv::aldrith::networking::HttpRequestReader;
using Status = HttpRequestReader::Status;

void Require(bool condition, const char* what) { fuzz_support::Require(condition, "handler", what); }

// With no device listed, "control", "plot" and "calmountpose" never reach the bus: any use of it is a finding.
class NoBus final : public zorv::aldrith::diagnostics::DiagCanPort {
public:
    int Send(uint32_t, const uint8_t*, uint8_t, const std::string&) override { return Refuse(); }
    int OpenStream(uint32_t&, uint32_t, uint32_t, uint32_t, const std::string&) override { return Refuse(); }
    int ReadStream(uint32_t, zorv::aldrith::platform::can::_canframe_t*, uint32_t, uint32_t&,
                   const std::string&) override {
        return Refuse();
    }
    void CloseStream(uint32_t, const std::string&) override { Refuse(); }

private:
    static int Refuse() {
        Require(false, "the bus was used with no device present");
        return -1;
    }
};

NoBus g_noBus;

// Nor do the device actions reach a device.
class NoDevices final : public zorv::aldrith::diagnostics::DeviceOperations {
public:
    using DeviceEntry = zorv::aldrith::diagnostics::DeviceEntry;
    using Image = zorv::aldrith::diagnostics::config2::DeviceConfigImage;
    int Blink(DeviceEntry&, uint8_t) override { return Refuse(); }
    int EnterCalibration(DeviceEntry&, uint32_t) override { return Refuse(); }
    int FactoryDefault(DeviceEntry&) override { return Refuse(); }
    int SetId(DeviceEntry&, uint32_t) override { return Refuse(); }
    int SetName(DeviceEntry&, const char*) override { return Refuse(); }
    int SetConfigs(DeviceEntry&, const Image&, Image&) override { return Refuse(); }
    int GetConfigs(DeviceEntry&, Image&) override { return Refuse(); }
    int SelfTest(DeviceEntry&, char*, uint32_t) override { return Refuse(); }
    int FieldUpgrade(DeviceEntry&, const uint8_t*, uint32_t, char*, uint32_t) override { return Refuse(); }
    void GetUpgradeProgress(uint32_t&, bool&) override { Refuse(); }

private:
    static int Refuse() {
        Require(false, "a device operation ran with no device present");
        return -1;
    }
};

NoDevices g_noDevices;

// The handler's public face, as the connection threads use it.
class Handler : public JsonServer {
public:
    Handler() : JsonServer(g_noBus, g_noDevices) {}
    using JsonServer::HandleInvalidRequest;
    using JsonServer::HandleRequest;
};

void RequireWellFormed(const std::string& reply) {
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
