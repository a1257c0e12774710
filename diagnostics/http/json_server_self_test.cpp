// The "selftest" action: the device's self-test report as the reply's "SelfTest" text.

#include <string>
#include <vector>

#include "diagnostics/http/json_server.h"

namespace zorv::aldrith::diagnostics {

namespace {
constexpr uint32_t kSelfTestTextSize = 8092;
}  // namespace

int JsonServer::SelfTest(ActionRequest& request, nlohmann::json& root, nlohmann::json&) {
    std::vector<char> text(kSelfTestTextSize, '\0');
    const int error = devices_.SelfTest(&request.device, text.data(), kSelfTestTextSize);
    root["SelfTest"] = std::string(text.data());
    return error;
}

}  // namespace zorv::aldrith::diagnostics
