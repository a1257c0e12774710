// The device commands of the JSON front end, handed straight to the handler over scripted device
// operations: the code each reports, the keys it reads, its members and the list update after set
// ID and set name; the mount-pose frame on a recording bus.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "diagnostics/http/json_server.h"
#include "scripted_device_operations.h"

namespace json_server_device_actions_test {

using nlohmann::json;
using zorv::aldrith::diagnostics::DeviceEntry;
using zorv::aldrith::diagnostics::EntryText;
using zorv::aldrith::diagnostics::JsonServer;
using zorv::aldrith::diagnostics::SetEntryText;
using zorv::aldrith::networking::HttpRequest;

namespace {

// Records single sends and answers them with a status the test sets; the workers' streams stay empty.
class SendRecorder final : public zorv::aldrith::diagnostics::DiagCanPort {
public:
    struct Sent {
        uint32_t arbId;
        std::vector<uint8_t> data;
        std::string bus;
    };
    // Read at each send, so a test can change it between requests: with 0 "calmountpose" reports
    // ZORV_DI_OKAY, with -1 ZORV_DI_CouldNotSendCanFrame.
    int sendStatus = 0;
    std::vector<Sent> sent;

    // The bytes are copied because data belongs to the caller and need not outlast this call. The
    // frame is recorded before the status is returned, so a send answered with a failure still
    // shows up in sent.
    int Send(uint32_t arbId, const uint8_t* data, uint8_t len, const std::string& bus) override {
        sent.push_back({arbId, std::vector<uint8_t>(data, data + len), bus});
        return sendStatus;
    }
    int OpenStream(uint32_t& session, uint32_t, uint32_t, uint32_t, const std::string&) override {
        session = 1;
        return 0;
    }
    // Success with a count of 0 is an empty read. The frame buffer is left unwritten, so count
    // must be set or the caller could take its contents for frames.
    int ReadStream(uint32_t, zorv::aldrith::platform::can::_canframe_t*, uint32_t, uint32_t& count,
                   const std::string&) override {
        count = 0;
        return 0;
    }
    void CloseStream(uint32_t, const std::string&) override {}
};

// Builds a list entry. The braces zero the fields that are not set here. The device number has no
// parameter of its own because it sits in the low bits of keyId: 0x0204'0003 is asked for as id=3.
DeviceEntry Entry(const std::string& model, const std::string& bus, uint32_t keyId, const std::string& name) {
    DeviceEntry entry{};
    entry.keyId = keyId;
    SetEntryText(entry.model, model);
    SetEntryText(entry.busName, bus);
    SetEntryText(entry.name, name);
    return entry;
}

// The "GeneralReturn" object a reply is expected to carry. Parsed objects compare without regard
// to member order, so the order here is free; only the tests on raw text pin the printed order.
json GeneralReturn(const std::string& model, const std::string& bus, const std::string& action, int id, int error,
                   const std::string& message) {
    return {{"Model", model}, {"CANbus", bus},  {"Action", action},
            {"ID", id},       {"Error", error}, {"ErrorMessage", message}};
}

class DeviceActionsTest : public testing::Test {
protected:
    void SetUp() override {
        // The entries cover both bus forms: the first has an empty bus name and is reached with
        // "canbus=", the second a lower-case one that the mount-pose test expects upper-cased on
        // the frame. The count passed below must follow this array.
        const DeviceEntry devices[] = {Entry("Morvo QRK", "", 0x0204'0003, "Morvo QRK (Device ID 3)"),
                                       Entry("Tirrel 2", "can0", 0x1504'0005, "Tirrel 2 (Device ID 5)")};
        server_.RefreshDevices(devices, 2, -1.0);
    }
    void TearDown() override { server_.StopWorkers(); }

    // The target goes into the request line as it stands, so callers percent-encode it first: a
    // raw space would end the target early.
    std::string Raw(const std::string& target) {
        return server_.HandleRequest(HttpRequest{"GET " + target + " HTTP/1.1\r\nHost: test\r\n\r\n"});
    }
    json Get(const std::string& target) { return json::parse(Raw(target)); }
    // Goes through "getdevices", so the tests see the list as a client does.
    json Listed() { return Get("/?action=getdevices")["DeviceArray"]; }

    // Both must stay above server_, which is built from them: members are constructed in this
    // order and destroyed in reverse, so the backend and the bus outlive the server.
    actions_test::ScriptedDeviceOperations devices_;
    SendRecorder port_;
    JsonServer server_{port_, devices_};
};

// Names the first listed entry in lower case, so each test that uses it also relies on the model
// matching "Morvo QRK" whatever the case. It ends in "action=" so that a test can append the
// action and then further keys.
constexpr const char* kMotor = "/?model=morvo%20qrk&canbus=&id=3&action=";

// Compares the text itself, which a parsed comparison cannot do: four-space indents, members in
// alphabetical order and no newline after the last brace.
TEST_F(DeviceActionsTest, BlinkAcknowledgedIsPrintedExactlyAsSuccess) {
    devices_.commandResult = 1;
    EXPECT_EQ(Raw(std::string(kMotor) + "blink"),
              "{\n"
              "    \"GeneralReturn\": {\n"
              "        \"Action\": \"blink\",\n"
              "        \"CANbus\": \"\",\n"
              "        \"Error\": 0,\n"
              "        \"ErrorMessage\": \"ZORV_DI_OKAY\",\n"
              "        \"ID\": 3,\n"
              "        \"Model\": \"morvo qrk\"\n"
              "    }\n"
              "}");
    ASSERT_EQ(devices_.calls.size(), 1u);
    EXPECT_EQ(devices_.calls[0].op, "blink");
    EXPECT_EQ(devices_.calls[0].keyId, 0x0204'0003u) << "the listed entry goes to the backend";
    EXPECT_EQ(devices_.calls[0].number, 1u) << "blink asks for on";
}

struct CommandCase {
    const char* name;
    const char* query;    // after the action prefix
    int backendResult;
    int error;
    const char* message;
    const char* op;
    uint32_t argument;
};

// Each command passes the backend's code through (a blink's 1 aside) and reads its own key as an
// unsigned decimal, 0 when absent or not a number.
TEST_F(DeviceActionsTest, CommandsReportTheBackendResultAndReadTheirKeys) {
    // In these rows error equals backendResult, and argument is what the key must turn into:
    // "12ab" gives 12, "x7" gives 0. The -125 of "calibration without type" comes from the script,
    // not from the missing key; the command still reaches the device, with 0.
    const CommandCase cases[] = {
        {"blink unacknowledged", "blink", 0, 0, "ZORV_DI_OKAY", "blink", 1},
        {"blink unanswered", "blink", -109, -109, "ZORV_DI_CouldNotReqSetId", "blink", 1},
        {"blink not supported", "blink", -125, -125, "ZORV_DI_FeatureNotSupported", "blink", 1},
        {"calibration type", "entercal&caltype=7", 0, 0, "ZORV_DI_OKAY", "entercal", 7},
        {"calibration without type", "entercal", -125, -125, "ZORV_DI_FeatureNotSupported", "entercal", 0},
        {"calibration type not a number", "entercal&caltype=x7", 0, 0, "ZORV_DI_OKAY", "entercal", 0},
        {"calibration type with trailing text", "entercal&caltype=12ab", 0, 0, "ZORV_DI_OKAY", "entercal", 12},
        {"factory default", "factorydef", 0, 0, "ZORV_DI_OKAY", "factorydef", 0},
        {"factory default unanswered", "factorydef", -130, -130, "ZORV_DI_CouldNotReqFactoryDefault", "factorydef", 0},
        {"no device answer", "factorydef", -102, -102, "ZORV_DI_EcuIsNotPresent", "factorydef", 0},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the count of one call below would hold for the first row only.
        devices_.calls.clear();
        devices_.commandResult = c.backendResult;
        // The reply echoes the bare action, so the further keys are cut off: "entercal&caltype=7"
        // gives "entercal". Without an "&", find returns npos and substr keeps the whole query.
        const std::string action = std::string(c.query).substr(0, std::string(c.query).find('&'));
        EXPECT_EQ(Get(std::string(kMotor) + c.query),
                  json({{"GeneralReturn", GeneralReturn("morvo qrk", "", action, 3, c.error, c.message)}}));
        ASSERT_EQ(devices_.calls.size(), 1u);
        EXPECT_EQ(devices_.calls[0].op, c.op);
        EXPECT_EQ(devices_.calls[0].number, c.argument);
    }
}

// Number 4 is not in the list. Whole replies are compared, so a refusal must also come without
// extra members such as "NewID" or "NewName".
TEST_F(DeviceActionsTest, CommandsNeedAListedDevice) {
    for (const char* action : {"blink", "entercal", "factorydef", "setid", "setname", "getconfig", "setconfig",
                               "calmountpose"}) {
        const json reply = Get(std::string("/?model=morvo%20qrk&canbus=&id=4&action=") + action);
        EXPECT_EQ(reply, json({{"GeneralReturn",
                                GeneralReturn("morvo qrk", "", action, 4, -120, "ZORV_DI_NodeIsInvalid")}}))
            << action;
    }
    EXPECT_TRUE(devices_.calls.empty());
    EXPECT_TRUE(port_.sent.empty());
}

TEST_F(DeviceActionsTest, SetIdAnswersTheNewIdAndListsTheDeviceUnderIt) {
    // "ID" stays 3, the number the request was addressed to; the new number appears only in
    // "NewID", beside "GeneralReturn".
    EXPECT_EQ(Raw(std::string(kMotor) + "setid&newid=5"),
              "{\n"
              "    \"GeneralReturn\": {\n"
              "        \"Action\": \"setid\",\n"
              "        \"CANbus\": \"\",\n"
              "        \"Error\": 0,\n"
              "        \"ErrorMessage\": \"ZORV_DI_OKAY\",\n"
              "        \"ID\": 3,\n"
              "        \"Model\": \"morvo qrk\"\n"
              "    },\n"
              "    \"NewID\": 5\n"
              "}");
    EXPECT_EQ(devices_.calls.at(0).number, 5u);
    EXPECT_EQ(Listed().at(0)["ID"], 5) << "the list shows the new number before the next refresh";
    // The listing change also decides which requests find the device: number 3 is now refused as
    // unlisted, while number 5 reaches it.
    EXPECT_EQ(Get(std::string(kMotor) + "blink")["GeneralReturn"]["Error"], -120);
    EXPECT_EQ(Get("/?model=morvo%20qrk&canbus=&id=5&action=blink")["GeneralReturn"]["Error"], 0);
}

TEST_F(DeviceActionsTest, SetIdRefusedOrWithoutKeyKeepsTheListing) {
    // The scripted refusal uses the same code as an unlisted device. "NewID" in the reply tells
    // them apart, since a request for an unlisted device is answered without it.
    devices_.commandResult = -120;
    const json refused = Get(std::string(kMotor) + "setid&newid=63");
    EXPECT_EQ(refused, json({{"GeneralReturn", GeneralReturn("morvo qrk", "", "setid", 3, -120, "ZORV_DI_NodeIsInvalid")},
                             {"NewID", 63}}));
    // Needs its own check because json numbers compare by value: a signed 63 would pass the
    // comparison above as well.
    EXPECT_TRUE(refused["NewID"].is_number_unsigned());
    EXPECT_EQ(Listed().at(0)["ID"], 3);

    devices_.commandResult = -109;
    const json noKey = Get(std::string(kMotor) + "setid");
    EXPECT_EQ(noKey["NewID"], 0);
    EXPECT_EQ(noKey["GeneralReturn"]["Error"], -109);
    // The refused call is still recorded, as calls is not cleared in this test, so the latest one
    // is read with back().
    EXPECT_EQ(devices_.calls.back().number, 0u) << "no newid asks for 0";
    EXPECT_EQ(Listed().at(0)["ID"], 3);
}

TEST_F(DeviceActionsTest, SetNameKeepsTheNamesCaseAndListsIt) {
    const json reply = Get(std::string(kMotor) + "setname&newname=Left%20Arm");
    EXPECT_EQ(reply, json({{"GeneralReturn", GeneralReturn("morvo qrk", "", "setname", 3, 0, "ZORV_DI_OKAY")},
                           {"NewName", "Left Arm"}}));
    EXPECT_EQ(devices_.calls.at(0).text, "Left Arm");
    EXPECT_EQ(Listed().at(0)["Name"], "Left Arm");

    // The failing request comes second on purpose: it carries an empty name, and the listing must
    // still show "Left Arm" afterwards.
    devices_.commandResult = -113;
    const json unanswered = Get(std::string(kMotor) + "setname");
    EXPECT_EQ(unanswered["NewName"], "");
    EXPECT_EQ(unanswered["GeneralReturn"]["ErrorMessage"], "ZORV_DI_CouldNotReqSetDesc");
    EXPECT_EQ(devices_.calls.back().text, "") << "no newname sends the empty name";
    EXPECT_EQ(Listed().at(0)["Name"], "Left Arm");
}

// A name the tool encoded correctly is the name: its encoded "&" and "=" run no other action and set
// no other key, and an escape that would spell a NUL, or is malformed, stays as written.
TEST_F(DeviceActionsTest, SetNameTakesAnEncodedNameWhole) {
    // The rows hold only if the query is split at "&" and "=" before its values are decoded.
    // Decoded first, "x%26newid%3D9%26action%3Dsetid" would become "x" followed by a newid of 9
    // and a second action.
    const struct {
        const char* newname;  // as written in the query
        const char* name;     // what the device is given
    } cases[] = {
        {"x%26action%3Dfactorydef", "x&action=factorydef"},
        {"x%26newid%3D9%26action%3Dsetid", "x&newid=9&action=setid"},
        {"A%3DB", "A=B"},
        {"A%00B", "A%00B"},
        {"%zz", "%zz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.newname);
        devices_.calls.clear();
        const json reply = Get(std::string(kMotor) + "setname&newname=" + c.newname);
        EXPECT_EQ(reply, json({{"GeneralReturn", GeneralReturn("morvo qrk", "", "setname", 3, 0, "ZORV_DI_OKAY")},
                               {"NewName", c.name}}));
        ASSERT_EQ(devices_.calls.size(), 1u) << "setname alone reaches the device";
        EXPECT_EQ(devices_.calls[0].op, "setname");
        EXPECT_EQ(devices_.calls[0].text, c.name);
        EXPECT_EQ(Listed().at(0)["Name"], c.name);
    }
}

// The frame carries only the device number, on the upper-cased bus; the echo keeps the request's form.
TEST_F(DeviceActionsTest, MountPoseCalibrationSendsOneFrameToTheDeviceNumber) {
    // 261 is 0x105, so its low byte is 5. Both rounds must therefore give the same identifier,
    // 0x1504'2840 plus 5, while the reply echoes 261 as asked; adding all of 261 would give
    // 0x1504'2945.
    for (const char* id : {"5", "261"}) {  // 261 lists as 5 (id & 0xFF) and must not reach API part 0x2900
        port_.sent.clear();
        const json reply = Get(std::string("/?model=tirrel%202&canbus=can0&id=") + id + "&action=calmountpose");
        EXPECT_EQ(reply, json({{"GeneralReturn", GeneralReturn("tirrel 2", "can0", "calmountpose", std::stoi(id), 0,
                                                               "ZORV_DI_OKAY")}}));
        ASSERT_EQ(port_.sent.size(), 1u) << id;
        EXPECT_EQ(port_.sent[0].arbId, 0x1504'2845u) << id;
        EXPECT_EQ(port_.sent[0].data, (std::vector<uint8_t>{1, 0, 0, 0, 0, 0, 0, 0}));
        EXPECT_EQ(port_.sent[0].bus, "CAN0");
    }
    port_.sendStatus = -1;
    EXPECT_EQ(Get("/?model=tirrel%202&canbus=can0&id=5&action=calmountpose")["GeneralReturn"]["ErrorMessage"],
              "ZORV_DI_CouldNotSendCanFrame");
    // The calibration goes out on the bus port alone; neither the sent frames nor the failed send
    // may involve the device operations.
    EXPECT_TRUE(devices_.calls.empty());
}

}  // namespace

}  // namespace json_server_device_actions_test
