// Requests handed straight to the handler, without sockets.
#include "diagnostics/http/json_server.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "diagnostics/backend/diag_log.h"
#include "support/fake_diag_can_port.h"
#include "support/sim_test_util.h"

namespace json_server_test {

using nlohmann::json;
using zorv::aldrith::diagnostics::DeviceEntry;
using zorv::aldrith::diagnostics::DiagLog;
using zorv::aldrith::diagnostics::JsonServer;
using zorv::aldrith::diagnostics::SetEntryText;
using zorv::aldrith::networking::HttpRequest;
using zorv::aldrith::networking::MappedBuffer;

namespace {

// The headers argument must be empty or end each of its lines with CRLF, because the empty line
// that closes the head is appended straight after it.
HttpRequest Request(const std::string& requestLine, const std::string& headers = "", const std::string& body = "") {
    return HttpRequest{requestLine + "\r\nHost: test\r\n" + headers + "\r\n", MappedBuffer::Holding(body)};
}

// Value-initialising the entry leaves every text that is not set here empty, which the device list
// test relies on. The device number is the low six bits of keyId: 0x02040003 & 0x3F gives 3.
DeviceEntry Entry(const std::string& model, const std::string& bus, uint32_t keyId, const std::string& name) {
    DeviceEntry entry{};
    entry.keyId = keyId;
    SetEntryText(entry.model, model);
    SetEntryText(entry.busName, bus);
    SetEntryText(entry.name, name);
    SetEntryText(entry.firmwareVersion, "4.1");
    SetEntryText(entry.serialNumber, "0123456789ABCDEF0123456789ABCDEF");
    entry.SupportsConfigs = 1;
    return entry;
}

class JsonServerTest : public testing::Test {
protected:
    // The log masks are static, so without this reset the values set by the enablelog test would
    // carry over into later tests of the same process.
    void TearDown() override { DiagLog::ResetMasks(); }

    // json::parse throws on malformed text, so a test that goes through here also fails when the
    // reply is not valid JSON.
    json Handle(const HttpRequest& request) { return json::parse(server_.HandleRequest(request)); }
    json Get(const std::string& target) { return Handle(Request("GET " + target + " HTTP/1.1")); }

    JsonServer server_;
};

TEST_F(JsonServerTest, GetVersionReplyIsPrintedExactly) {
    const std::string reply = server_.HandleRequest(Request("GET /?action=getversion HTTP/1.1"));
    // Compared as text, because parsing would hide the four-space indentation, the alphabetical
    // key order and the missing final line break.
    EXPECT_EQ(reply,
              "{\n"
              "    \"GeneralReturn\": {\n"
              "        \"Action\": \"getversion\",\n"
              "        \"CANbus\": \"\",\n"
              "        \"Error\": 0,\n"
              "        \"ErrorMessage\": \"ZORV_DI_OKAY\",\n"
              "        \"ID\": 0,\n"
              "        \"Model\": \"\"\n"
              "    },\n"
              "    \"ReleaseInfo\": \"VAD2022\",\n"
              "    \"SearchDirectory\": \"/tmp/zorv/\",\n"
              "    \"System\": \"Linux\",\n"
              "    \"Version\": \"1.9.1 (Aug 19 2022,15:51:05)\"\n"
              "}");
}

// No device list has been given to the server, so a known action with a well-formed query still
// ends in -120. The echo carries the model after decoding and lower-casing, and the ID as a number
// rather than a string.
TEST_F(JsonServerTest, EnvelopeEchoesTheDecodedLowerCasedQuery) {
    const json reply = Get("/?model=Morvo%20QRK&canbus=&id=3&action=blink");
    const json expected = {{"Model", "morvo qrk"},  {"CANbus", ""}, {"Action", "blink"}, {"ID", 3},
                           {"Error", -120}, {"ErrorMessage", "ZORV_DI_NodeIsInvalid"}};
    // The whole reply is compared, so an extra member beside GeneralReturn fails the test as well.
    EXPECT_EQ(reply, json({{"GeneralReturn", expected}}));
}

// An action that needs a device has the lookup done first: -120 means that model, bus and number
// matched no entry, and -116 means that the device was found but the action is not known. With
// initcan the reply is 0 even when no device is named.
TEST_F(JsonServerTest, DeviceLookupDecidesBetweenUnknownDeviceAndUnknownAction) {
    // The entry's model has capitals and a space, so a match with "morvo+qrk" needs both the
    // decoding of "+" and a comparison that ignores case.
    const DeviceEntry devices[] = {Entry("Morvo QRK", "", 0x0204'0003, "Morvo QRK (Device ID 3)")};
    server_.RefreshDevices(devices, 1, -1.0);
    // The number 67 is chosen because 67 & 0x3F is 3, the number of the listed device. A lookup
    // that masked the requested ID would find that device and not answer -120.
    const struct {
        const char* target;
        int error;
    } cases[] = {
        {"/?model=morvo+qrk&canbus=&id=3&action=nosuchaction", -116},
        {"/?model=morvo+qrk&canbus=&id=3", -116},              // no action, device found
        {"/?model=morvo+qrk&canbus=&id=4&action=nosuchaction", -120},
        {"/?model=pellan&canbus=&id=3&action=blink", -120},
        {"/?model=morvo+qrk&canbus=can1&id=3&action=blink", -120},
        {"/?model=morvo+qrk&canbus=&id=67&action=blink", -120},  // 67 is no device number
        {"/?action=nosuchaction", -120},
        {"/", -120},
        {"/?model=morvo+qrk&canbus=&id=3&action=initcan", 0},
        {"/?action=initcan", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(Get(c.target)["GeneralReturn"]["Error"], c.error) << c.target;
    EXPECT_EQ(Get("/?action=initcan")["GeneralReturn"]["ErrorMessage"], "ZORV_DI_OKAY");
}

// The method is matched with its case, so "get" is refused like PUT. This envelope differs from
// the usual one: it has Device in place of Model and CANbus, and its ID is an empty string, so
// clients cannot read it as a number.
TEST_F(JsonServerTest, OtherMethodsGetTheInvalidHeaderReply) {
    for (const char* line : {"PUT /?action=getversion HTTP/1.1", "get /?action=getversion HTTP/1.1", "", "GARBAGE"}) {
        const json reply = Handle(Request(line));
        const json expected = {{"Action", ""},  {"Device", ""}, {"ID", ""},
                               {"Error", -127}, {"ErrorMessage", "Invalid HTTP Header"}};
        EXPECT_EQ(reply, json({{"GeneralReturn", expected}})) << line;
    }
}

TEST_F(JsonServerTest, MultipartPostAnswersWithItsSavedQuery) {
    // One file part and a closing delimiter, the smallest upload that counts as complete. The loop
    // sends it with the boundary quoted and unquoted, and both must give the same answer.
    const std::string body = "--XyZ\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a.txt\"\r\n\r\nhi\r\n--XyZ--\r\n";
    for (const char* contentType : {"multipart/form-data; boundary=\"XyZ\"", "multipart/form-data; boundary=XyZ"}) {
        // The encoded "&" and "=" stay in the name: the echo shows them decoded, the action is not changed.
        const json reply = Handle(Request("POST /?Action=GetVersion&newname=Keep+Case%26Action%3DBlink HTTP/1.1",
                                          std::string("Content-Type: ") + contentType + "\r\n", body));
        const json& general = reply["GeneralReturn"];
        // The name comes back in lower case too. Because the echo is decoded, splitting it again
        // at "&" would yield a second action, so it is not a query that can be replayed.
        EXPECT_EQ(general["POSTResponse"], "action=getversion&newname=keep case&action=blink") << contentType;
        EXPECT_EQ(general["Action"], "getversion");
        EXPECT_EQ(general["Error"], 0);
        // ReleaseInfo belongs to the getversion answer and lies outside the envelope, so it shows
        // that the action from the POST's query really ran.
        EXPECT_EQ(reply["ReleaseInfo"], "VAD2022");
    }
}

// The query asks for getversion, which would answer 0, yet the reply has an empty Action and -120.
// For such a POST the keys of the target are therefore not used at all.
TEST_F(JsonServerTest, PostThatIsNotMultipartIsAnsweredAsARequestWithoutKeys) {
    const json reply = Handle(Request("POST /?action=getversion HTTP/1.1", "Content-Type: application/json\r\n", "{}"));
    const json expected = {{"Model", ""},   {"CANbus", ""}, {"Action", ""}, {"ID", 0},
                           {"Error", -120}, {"ErrorMessage", "ZORV_DI_NodeIsInvalid"}};
    EXPECT_EQ(reply, json({{"GeneralReturn", expected}}));
}

// Before the first refresh the list is an empty array and the bus load is -1.0; neither member is
// left out.
TEST_F(JsonServerTest, GetDevicesListsTheRefreshedEntries) {
    EXPECT_EQ(Get("/?action=getdevices"),
              json({{"BusUtilPerc", -1.0},
                    {"DeviceArray", json::array()},
                    {"GeneralReturn",
                     {{"Model", ""}, {"CANbus", ""}, {"Action", "getdevices"}, {"ID", 0}, {"Error", 0},
                      {"ErrorMessage", "ZORV_DI_OKAY"}}}}));
    // The JSON library compares -1 and -1.0 as equal, so only a search in the printed text shows
    // that the value is written as a floating-point number.
    EXPECT_NE(server_.HandleRequest(Request("GET /?action=getdevices HTTP/1.1")).find("\"BusUtilPerc\": -1.0"),
              std::string::npos);

    // The second key ends in 0x41, which is 65, but 0x41 & 0x3F is 1. The ID expected for it below
    // is therefore 1, which shows that bits above the low six do not reach the reply.
    DeviceEntry devices[] = {Entry("Morvo QRK", "", 0x0204'0003, "Morvo QRK (Device ID 3)"),
                             Entry("Pellan TVK", "", 0x0104'0041, "Pellan TVK (Device ID 1)")};
    SetEntryText(devices[1].vendor, "Quellon Works");
    // The field is a number in the entry but must come out as a JSON boolean, true for 1 and false
    // for 0.
    devices[1].SupportsConfigs = 0;
    server_.RefreshDevices(devices, 2, 12.5);
    const json reply = Get("/?action=getdevices");
    EXPECT_EQ(reply["BusUtilPerc"], 12.5);
    // An assertion that ends the test, since the checks below index both elements.
    ASSERT_EQ(reply["DeviceArray"].size(), 2u);
    // Compared as a whole object: texts the entry left unset must appear as empty strings and not
    // be missing.
    EXPECT_EQ(reply["DeviceArray"][0],
              json({{"Name", "Morvo QRK (Device ID 3)"},
                    {"Model", "Morvo QRK"},
                    {"CANbus", ""},
                    {"BusquillDevName", ""},
                    {"ID", 3u},
                    {"CurrentVers", "4.1"},
                    {"HardwareRev", ""},
                    {"Vendor", ""},
                    {"BootloaderRev", ""},
                    {"ManDate", ""},
                    {"SoftStatus", ""},
                    {"SerialNo", "0123456789ABCDEF0123456789ABCDEF"},
                    {"SupportsConfigs", true}}));
    EXPECT_EQ(reply["DeviceArray"][1]["ID"], 1u);
    EXPECT_EQ(reply["DeviceArray"][1]["Vendor"], "Quellon Works");
    EXPECT_EQ(reply["DeviceArray"][1]["SupportsConfigs"], false);

    // The same array with a count of 0 empties the list, so a refresh replaces the earlier entries
    // and does not merge with them.
    server_.RefreshDevices(devices, 0, -1.0);
    EXPECT_TRUE(Get("/?action=getdevices")["DeviceArray"].empty());
}

TEST_F(JsonServerTest, TextsThatAreNotUtf8StillGiveAReply) {
    DeviceEntry device = Entry("Morvo QRK", "", 3, "");
    // A name field full to its last byte (no NUL), with two bytes that are not UTF-8.
    std::string name = "bad \xC3(" + std::string(DeviceEntry::kTextSize - 7, 'n') + "\xFF";
    // The prefix has 6 bytes ("bad " is 4, then 0xC3 and the bracket) and the last byte is 1,
    // hence the 7 taken off the filler. A shorter name would leave a NUL in the field and miss the
    // case.
    ASSERT_EQ(name.size(), DeviceEntry::kTextSize);
    // Copies exactly kTextSize bytes and adds no terminator, so whoever reads the field must stop
    // at its size.
    name.copy(device.name, DeviceEntry::kTextSize);
    server_.RefreshDevices(&device, 1, -1.0);
    const std::string printed = Get("/?action=getdevices")["DeviceArray"][0]["Name"];
    // 0xC3 opens a two-byte sequence, but "(" cannot continue it. Only the bad byte becomes U+FFFD
    // (EF BF BD) and the bracket survives; the final 0xFF is replaced the same way.
    EXPECT_EQ(printed, "bad \xEF\xBF\xBD(" + std::string(DeviceEntry::kTextSize - 7, 'n') + "\xEF\xBF\xBD");

    // Text from the query takes the same path into the reply as device text. Printing it strictly
    // would make the JSON library throw, and there would be no reply.
    const json echo = Get("/?action=%FF%FE&model=%C3");
    EXPECT_EQ(echo["GeneralReturn"]["Action"], "\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(echo["GeneralReturn"]["Error"], -120);
}

TEST_F(JsonServerTest, EnableLogSetsTheMasksAndDisableLogRestoresThem) {
    // Without levels in the query the defaults apply: 1 for the print sink (levels_ds) and 15 for
    // standard output (levels_pf).
    json reply = Get("/?action=enablelog");
    EXPECT_EQ(reply["GeneralReturn"]["levels_ds"], 1);
    EXPECT_EQ(reply["GeneralReturn"]["levels_pf"], 15);
    EXPECT_EQ(DiagLog::PrintSinkMask(), 1u);
    EXPECT_EQ(DiagLog::StdoutMask(), 15u);

    // A level of 0 must be taken as a given value and not as a missing one, which would bring back
    // the default 1.
    reply = Get("/?action=enablelog&levels_ds=0&levels_pf=8");
    EXPECT_EQ(reply["GeneralReturn"]["levels_ds"], 0);
    EXPECT_EQ(reply["GeneralReturn"]["levels_pf"], 8);
    EXPECT_EQ(reply["GeneralReturn"]["Error"], 0);
    EXPECT_EQ(DiagLog::PrintSinkMask(), 0u);
    EXPECT_EQ(DiagLog::StdoutMask(), 8u);

    reply = Get("/?action=disablelog");
    EXPECT_EQ(reply["GeneralReturn"]["Error"], 0);
    EXPECT_EQ(DiagLog::PrintSinkMask(), 1u);
    EXPECT_EQ(DiagLog::StdoutMask(), 0u);
}

// The two failures are different exceptions of the JSON library, a parse error and a missing key,
// and both become -700. A code the action returns itself, such as -3, passes through unchanged.
TEST_F(JsonServerTest, JsonErrorsInsideAnActionBecomeInvalidJson) {
    EXPECT_EQ(JsonServer::RunGuarded([] { return static_cast<int>(json::parse("{\"Configs\": [").size()); }), -700);
    EXPECT_EQ(JsonServer::RunGuarded([] { return json::object().at("missing").get<int>(); }), -700);
    EXPECT_EQ(JsonServer::RunGuarded([] { return -3; }), -3);
}

}  // namespace

namespace {

using zorv::aldrith::testing_support::FakeDiagCanPort;

class JsonServerWorkersTest : public testing::Test {
protected:
    void SetUp() override {
        // Both keys have 3 in their low six bits, so the number alone does not tell the devices
        // apart and the model has to decide.
        const DeviceEntry devices[] = {Entry("MorvoQRK", "", 0x0204'0003, "Motor"),
                                       Entry("TirrelIMU", "", 0x1504'0003, "IMU")};
        server_.RefreshDevices(devices, 2, -1.0);
    }
    json Get(const std::string& target) {
        return json::parse(server_.HandleRequest(Request("GET " + target + " HTTP/1.1")));
    }

    // Declared before the server, which is built on it. Members are destroyed in reverse order, so
    // the port outlives the server that uses it.
    FakeDiagCanPort port_;
    JsonServer server_{port_};
};

TEST_F(JsonServerWorkersTest, ControlAnswersWithItsCodeAndNoOtherMember) {
    const json reply = Get("/?model=morvoqrk&canbus=&id=3&action=control&controlen=true&demand0=100");
    EXPECT_EQ(reply, json({{"GeneralReturn",
                            {{"Model", "morvoqrk"}, {"CANbus", ""}, {"Action", "control"}, {"ID", 3},
                             {"Error", 0}, {"ErrorMessage", "ZORV_DI_OKAY"}}}}));
    // The frames come from a worker and not from the request itself, so they may appear only after
    // the reply and have to be waited for.
    EXPECT_TRUE(zorv::aldrith::testing_support::WaitUntil([&] { return !port_.TakeSent().empty(); }))
        << "the control worker drives the device";
    // This device is in the list, so the refusal is -125 for the feature; the unlisted number 4
    // below gives -120 instead.
    const json refused = Get("/?model=tirrelimu&canbus=&id=3&action=control&controlen=true");
    EXPECT_EQ(refused["GeneralReturn"]["Error"], -125);
    EXPECT_EQ(refused["GeneralReturn"]["ErrorMessage"], "ZORV_DI_FeatureNotSupported");
    EXPECT_EQ(Get("/?model=morvoqrk&canbus=&id=4&action=control")["GeneralReturn"]["Error"], -120);
}

TEST_F(JsonServerWorkersTest, PlotAnswersWithPointsCountAndChannelsAlsoWhenRefused) {
    const json reply = Get("/?model=morvoqrk&canbus=&id=3&action=plot&channels=1");
    EXPECT_EQ(reply["GeneralReturn"]["Error"], 0);
    EXPECT_EQ(reply["Points"], json::array());
    EXPECT_EQ(reply["Count"], 0);
    // Channels is not an echo of the request: channels=1 is answered with 3.
    EXPECT_EQ(reply["Channels"], 3);
    const json refused = Get("/?model=tirrelimu&canbus=&id=3&action=plot");
    EXPECT_EQ(refused["GeneralReturn"]["Error"], -125);
    EXPECT_EQ(refused["Channels"], 1);
    // The refused plot keeps the members of a successful one, so a client can read them without
    // looking at Error first.
    EXPECT_TRUE(refused.contains("Points"));
    EXPECT_TRUE(refused.contains("Count"));
}

// UpdateDevice matches by model and number only and then replaces the whole entry, bus name
// included. FindDevice also compares the bus, so afterwards the device is found on "can1" and no
// longer on the empty bus. When nothing matches, UpdateDevice returns false.
TEST_F(JsonServerWorkersTest, UpdateDeviceOverwritesTheEntryOfModelAndNumberOnAnyBus) {
    DeviceEntry renamed = Entry("MorvoQRK", "can1", 0x0204'0003, "Left Arm");
    EXPECT_TRUE(server_.UpdateDevice("morvoqrk", 3, &renamed));
    DeviceEntry found{};
    EXPECT_TRUE(server_.FindDevice("morvoqrk", "can1", 3, &found));
    EXPECT_EQ(zorv::aldrith::diagnostics::EntryText(found.name), "Left Arm");
    EXPECT_FALSE(server_.FindDevice("morvoqrk", "", 3, &found));
    EXPECT_FALSE(server_.UpdateDevice("morvoqrk", 4, &renamed));
    EXPECT_FALSE(server_.UpdateDevice("morvozd", 3, &renamed));
}

}  // namespace

}  // namespace json_server_test
