// An uploaded file is held to the bound of a file in the search directory: "fieldupgrade" and
// "setconfig" take the one file part of a multipart body of at most 8 MiB, and a larger part counts
// as no file (as a larger file in the directory does), whatever room the request's body had.
#include <gtest/gtest.h>

#include <cstddef>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

#include "diagnostics/http/json_server.h"
#include "diagnostics/http/zorv_file.h"
#include "scripted_device_operations.h"
#include "support/fake_diag_can_port.h"

namespace uploaded_file_size_test {

using nlohmann::json;
using zorv::aldrith::diagnostics::DeviceEntry;
using zorv::aldrith::diagnostics::JsonServer;
using zorv::aldrith::diagnostics::kZorvFileMaxBytes;
using zorv::aldrith::diagnostics::SetEntryText;
using zorv::aldrith::networking::HttpRequest;
using zorv::aldrith::networking::MappedBuffer;

namespace {

constexpr const char* kEncoder = "/?model=vortisk&canbus=&id=1&action=";

// A body of one file part whose content is exactly `size` bytes: `start`, then blanks.
std::string OnePartBody(const std::string& start, std::size_t size) {
    std::string content = start;
    content.resize(size, ' ');
    return "--XyZ\r\nContent-Disposition: form-data; name=\"file\"; filename=\"f\"\r\n\r\n" + content +
           "\r\n--XyZ--\r\n";
}

struct UploadCase {
    const char* name;
    const char* action;
    const char* start;  // the content's first bytes
    std::size_t size;
    int error;          // for a part that counts as no file
    const char* call;   // the backend call the file reaches; none when it counts as no file
};

// A failing case is named, not dumped as bytes.
void PrintTo(const UploadCase& c, std::ostream* out) { *out << c.name; }

const UploadCase kCases[] = {
    {"FirmwareAtTheBound", "fieldupgrade", "\xAA", kZorvFileMaxBytes, 0, "fieldupgrade"},
    {"FirmwareOneByteOver", "fieldupgrade", "\xAA", kZorvFileMaxBytes + 1, -119, nullptr},
    {"DocumentAtTheBound", "setconfig", "{\"Configs\": []}", kZorvFileMaxBytes, 0, "setconfigs"},
    {"DocumentOneByteOver", "setconfig", "{\"Configs\": []}", kZorvFileMaxBytes + 1, -128, nullptr},
};

class UploadedFileSizeTest : public testing::TestWithParam<UploadCase> {
protected:
    void SetUp() override {
        DeviceEntry encoder{};
        encoder.keyId = 0x0904'0001;
        SetEntryText(encoder.model, "Vortisk");
        server_.RefreshDevices(&encoder, 1, -1.0);
    }
    void TearDown() override { server_.StopWorkers(); }

    json Post(const std::string& action, const std::string& body) {
        return json::parse(server_.HandleRequest(HttpRequest{
            "POST " + std::string(kEncoder) + action +
                " HTTP/1.1\r\nHost: test\r\nContent-Type: multipart/form-data; boundary=XyZ\r\n\r\n",
            MappedBuffer::Holding(body)}));
    }

    actions_test::ScriptedDeviceOperations devices_;
    zorv::aldrith::testing_support::FakeDiagCanPort port_;
    JsonServer server_{port_, devices_};
};

TEST_P(UploadedFileSizeTest, APartAboveEightMebibytesCountsAsNoFile) {
    const UploadCase& c = GetParam();
    const json reply = Post(c.action, OnePartBody(c.start, c.size));
    if (c.call == nullptr) {
        EXPECT_EQ(reply["GeneralReturn"]["Error"], c.error);
        EXPECT_TRUE(devices_.calls.empty()) << devices_.calls.front().op;
        return;
    }
    ASSERT_EQ(devices_.calls.size(), 1u) << reply.dump();
    EXPECT_EQ(devices_.calls.front().op, c.call);
    // The firmware reaches the backend whole; the document is parsed and written.
    if (c.action == std::string("fieldupgrade")) {
        EXPECT_EQ(devices_.calls.front().number, c.size);
        EXPECT_EQ(reply["GeneralReturn"]["Error"], c.error);
    } else {
        EXPECT_TRUE(reply.contains("Device"));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, UploadedFileSizeTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<UploadCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace uploaded_file_size_test
