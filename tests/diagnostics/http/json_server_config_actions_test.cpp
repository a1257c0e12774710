// "getconfig" and "setconfig" handed straight to the handler over scripted device operations: the
// document from a file under the search directory or from a multipart body, the decode by config
// groups or by the model's description document, the verification of what was read back, and every
// refusal with its code and "Device" member (or none).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "diagnostics/config2/schema/config_schema_codec.h"
#include "diagnostics/http/json_server.h"
#include "scripted_device_operations.h"
#include "support/fake_diag_can_port.h"

namespace json_server_config_actions_test {

using nlohmann::json;
using zorv::aldrith::diagnostics::DeviceEntry;
using zorv::aldrith::diagnostics::JsonServer;
using zorv::aldrith::diagnostics::SetEntryText;
using zorv::aldrith::diagnostics::config2::DeviceConfigImage;
using zorv::aldrith::diagnostics::config2::WriteWord;
using zorv::aldrith::networking::HttpRequest;
using zorv::aldrith::networking::MappedBuffer;

namespace {

// Both prefixes end in "action=", so a test appends the action's name and then any further keys.
// The model and id must match an entry that SetUp registers.
constexpr const char* kEncoder = "/?model=vortisk&canbus=&id=1&action=";
constexpr const char* kImu = "/?model=tirrel%202&canbus=&id=2&action=";
// Keeps its trailing slash because Path() appends the file name directly.
constexpr const char* kSearchDirectory = "/tmp/zorv/";
constexpr int kCustomParam0Word = 7;

// The encoder's image as it leaves the factory: unit "degrees", 360/4096 per count, per second.
DeviceConfigImage EncoderFactoryImage() {
    // The length is in bytes: 52 bytes are 13 words of four, numbered 0 to 12, so the last write
    // below fills the final word. Words not written here keep the value a new image gives them.
    DeviceConfigImage image;
    image.length = 52;
    WriteWord(image, 0, 1);
    // Read lowest byte first, this word and the next spell "degr" and "ees" followed by a zero
    // byte.
    WriteWord(image, 9, 0x72676564);
    WriteWord(image, 10, 0x00736565);
    // 360/4096 as a fixed-point number with 27 fractional bits: 360 * 2^27 / 4096 = 360 * 32768 =
    // 11796480.
    WriteWord(image, 11, 11796480);
    WriteWord(image, 12, 1);
    return image;
}

// A missing file is recorded with EXPECT because ASSERT can't be used in a function that returns a
// value; parsing the unopened stream then throws, which ends the test.
json Golden(const std::string& name) {
    std::ifstream file(std::string(ZA_CONFIG2_GOLDEN_DIR) + "/" + name);
    EXPECT_TRUE(file) << name;
    return json::parse(file);
}

// Returns a reference into the document, so an assignment through it changes the caller's copy.
// The document has to outlive the reference, and an unknown group name throws rather than adding a
// group.
json& ValuesOf(json& document, const std::string& groupName) {
    for (json& group : document.at("Configs")) {
        if (group.at("Name") == groupName) return group.at("Values");
    }
    throw std::runtime_error("no group " + groupName);
}

// The boundary has to match the one in Post()'s Content-Type header. The line break before the
// closing boundary belongs to the delimiter, not to the content.
std::string Multipart(const std::string& content) {
    return "--XyZ\r\nContent-Disposition: form-data; name=\"file\"; filename=\"c.json\"\r\n"
           "Content-Type: application/json\r\n\r\n" +
           content + "\r\n--XyZ--\r\n";
}

class ConfigActionsTest : public testing::Test {
protected:
    void SetUp() override {
        DeviceEntry encoder{};
        // The low digits of the key carry the device's id: 0x0904'0001 answers to "id=1" and
        // 0x1504'0002 below to "id=2".
        encoder.keyId = 0x0904'0001;
        SetEntryText(encoder.model, "Vortisk");
        DeviceEntry imu{};
        imu.keyId = 0x1504'0002;
        SetEntryText(imu.model, "Tirrel 2");
        // Sends this model through its description document. The encoder's entry is
        // value-initialized, so its flag stays 0 and its config groups are used.
        imu.UsesConfigSchema = 1;
        const DeviceEntry devices[] = {encoder, imu};
        // The list is handed over directly, so the requests find their device without a scan of
        // the bus.
        server_.RefreshDevices(devices, 2, -1.0);
        ::mkdir(kSearchDirectory, 0755);
        // The process id keeps tests that run in parallel processes from overwriting or deleting
        // each other's file in the shared directory.
        fileName_ = "actions-config-" + std::to_string(::getpid()) + ".json";
    }
    void TearDown() override {
        server_.StopWorkers();
        ::unlink(Path(fileName_).c_str());
        ::unlink(Path("link-" + fileName_).c_str());
    }

    static std::string Path(const std::string& name) { return kSearchDirectory + name; }
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before a request can read it.
    void WriteFile(const std::string& text) { std::ofstream(Path(fileName_), std::ios::binary) << text; }

    // Gives the reply's exact text, for tests that pin the layout and the order of the members.
    // Get() parses the same text and so ignores both, but throws if the reply is not JSON.
    std::string Raw(const std::string& target) {
        return server_.HandleRequest(HttpRequest{"GET " + target + " HTTP/1.1\r\nHost: test\r\n\r\n"});
    }
    json Get(const std::string& target) { return json::parse(Raw(target)); }
    json Post(const std::string& target, const std::string& body) {
        return json::parse(server_.HandleRequest(HttpRequest{
            "POST " + target + " HTTP/1.1\r\nHost: test\r\nContent-Type: multipart/form-data; boundary=XyZ\r\n\r\n",
            MappedBuffer::Holding(body)}));
    }
    // Counts the write calls the scripted device recorded; zero shows that a request was turned
    // down before it reached the device.
    size_t Writes() const {
        size_t n = 0;
        for (const auto& call : devices_.calls) n += call.op == "setconfigs";
        return n;
    }

    // The devices and the port are declared before the server that is built on them, so they are
    // constructed first and destroyed last.
    actions_test::ScriptedDeviceOperations devices_;
    zorv::aldrith::testing_support::FakeDiagCanPort port_;  // no bus traffic in these actions
    JsonServer server_{port_, devices_};
    std::string fileName_;
};

// A failed getconfig carries "Device" as null, while a setconfig without a document leaves the
// member out. In the second half an image is present, so -101 can only be the scripted read result
// passed through.
TEST_F(ConfigActionsTest, GetConfigBeforeAnyReadAnswersNoConfigsWithANullDevice) {
    EXPECT_EQ(Raw(std::string(kEncoder) + "getconfig"),
              "{\n"
              "    \"Device\": null,\n"
              "    \"GeneralReturn\": {\n"
              "        \"Action\": \"getconfig\",\n"
              "        \"CANbus\": \"\",\n"
              "        \"Error\": -128,\n"
              "        \"ErrorMessage\": \"ZORV_DI_NoConfigs\",\n"
              "        \"ID\": 1,\n"
              "        \"Model\": \"vortisk\"\n"
              "    }\n"
              "}");
    devices_.hasImage = true;
    devices_.stored = EncoderFactoryImage();
    devices_.getResult = -101;
    const json missing = Get(std::string(kEncoder) + "getconfig");
    EXPECT_EQ(missing["GeneralReturn"]["Error"], -101);
    EXPECT_TRUE(missing["Device"].is_null());
}

TEST_F(ConfigActionsTest, GetConfigDecodesTheImageByTheModelsGroups) {
    devices_.hasImage = true;
    devices_.stored = EncoderFactoryImage();
    const json reply = Get(std::string(kEncoder) + "getconfig");
    EXPECT_EQ(reply["GeneralReturn"]["Error"], 0);
    // The golden file and EncoderFactoryImage() describe the same configuration in two forms, so a
    // change to one needs the matching change in the other.
    EXPECT_EQ(reply["Device"], Golden("factory.vortisk.json"));
}

// The tool's own round trip: what getconfig answered, changed and written from a file, reads back.
TEST_F(ConfigActionsTest, SetConfigFromAFileWritesAndAnswersTheDocumentReadBack) {
    devices_.hasImage = true;
    devices_.stored = EncoderFactoryImage();
    json document = Get(std::string(kEncoder) + "getconfig")["Device"];
    ValuesOf(document, "Custom Params")["Custom Param 0"] = 77;
    WriteFile(document.dump());

    // The request names the bare file; the server looks it up under the search directory.
    const json reply = Get(std::string(kEncoder) + "setconfig&file=" + fileName_);
    EXPECT_EQ(reply["GeneralReturn"], json({{"Model", "vortisk"},
                                            {"CANbus", ""},
                                            {"Action", "setconfig"},
                                            {"ID", 1},
                                            {"Error", 0},
                                            {"ErrorMessage", "ZORV_DI_OKAY"}}));
    EXPECT_EQ(reply["Device"], document);
    // Looking at the raw word checks the encoding by itself; a mistake made alike in encoding and
    // decoding would still pass the comparison of documents.
    EXPECT_EQ(zorv::aldrith::diagnostics::config2::ReadWord(devices_.stored, kCustomParam0Word), 77u);
    EXPECT_EQ(Get(std::string(kEncoder) + "getconfig")["Device"], document);
}

// A standard client's upload: the part's header lines and final line break are not the document.
TEST_F(ConfigActionsTest, SetConfigFromAMultipartBodyTakesTheOnePartsContent) {
    devices_.hasImage = true;
    devices_.stored = EncoderFactoryImage();
    json document = Get(std::string(kEncoder) + "getconfig")["Device"];
    ValuesOf(document, "Custom Params")["Custom Param 1"] = -5;

    // The indented dump puts line breaks inside the document, so only the one before the closing
    // boundary may be taken off.
    const json reply = Post(std::string(kEncoder) + "setconfig", Multipart(document.dump(4)));
    EXPECT_EQ(reply["GeneralReturn"]["Error"], 0);
    // A POST reply repeats the request's query here, a member that the GET reply in the test above
    // doesn't have.
    EXPECT_EQ(reply["GeneralReturn"]["POSTResponse"], "model=vortisk&canbus=&id=1&action=setconfig");
    EXPECT_EQ(reply["Device"], document);

    // A file key that names nothing falls back to the body.
    ValuesOf(document, "Custom Params")["Custom Param 1"] = 6;
    // The device still holds -5 from the first upload, so a reply with 6 shows that this body was
    // read and written.
    EXPECT_EQ(Post(std::string(kEncoder) + "setconfig&file=absent.json", Multipart(document.dump()))["Device"], document);

    // The document ends at its first NUL byte.
    EXPECT_EQ(Post(std::string(kEncoder) + "setconfig", Multipart(document.dump() + std::string(1, '\0') + "junk"))
                  ["GeneralReturn"]["Error"],
              0);
}

// No usable document: no file, a name the reader refuses, a body without exactly one part.
TEST_F(ConfigActionsTest, SetConfigWithoutADocumentAnswersNoConfigsAndWritesNothing) {
    const std::string valid = Golden("factory.vortisk.json").dump();
    // The file holds a valid document, so the refusals of the paths and the link that lead to it
    // come from the name and not from its content.
    WriteFile(valid);
    ASSERT_EQ(::symlink(Path(fileName_).c_str(), Path("link-" + fileName_).c_str()), 0);
    const std::string fifo = "actions-fifo-" + std::to_string(::getpid());
    // Opening a FIFO for reading normally blocks until a writer comes, and there is none here: a
    // reader that opened it like a plain file would hang the test.
    ASSERT_EQ(::mkfifo(Path(fifo).c_str(), 0644), 0);

    // Comparing the whole reply also requires that it has no "Device" member.
    const json expected = {{"GeneralReturn", {{"Model", "vortisk"},
                                              {"CANbus", ""},
                                              {"Action", "setconfig"},
                                              {"ID", 1},
                                              {"Error", -128},
                                              {"ErrorMessage", "ZORV_DI_NoConfigs"}}}};
    // "..%2fzorv%2f" decodes to "../zorv/", which from the search directory leads back to the
    // valid file, and the next suffix names that file by its absolute path. Both still answer as
    // if there were no document.
    for (const std::string& suffix : {std::string(""), std::string("&file="), std::string("&file=absent.json"),
                                     "&file=..%2fzorv%2f" + fileName_, "&file=%2ftmp%2fzorv%2f" + fileName_,
                                     "&file=link-" + fileName_, "&file=" + fifo}) {
        EXPECT_EQ(Get(std::string(kEncoder) + "setconfig" + suffix), expected) << suffix;
    }
    // Each part would be a valid document alone, so it is their number that makes the body
    // unusable. The body below has one part but lacks the closing boundary.
    const std::string twoParts =
        "--XyZ\r\n\r\n" + valid + "\r\n--XyZ\r\n\r\n" + valid + "\r\n--XyZ--\r\n";
    const std::string unclosed = "--XyZ\r\n\r\n" + valid + "\r\n";
    for (const std::string& body : {twoParts, unclosed}) {
        json reply = Post(std::string(kEncoder) + "setconfig", body);
        EXPECT_EQ(reply["GeneralReturn"]["Error"], -128);
        EXPECT_FALSE(reply.contains("Device"));
    }
    ::unlink(Path(fifo).c_str());
    EXPECT_EQ(Writes(), 0u);
}

// A text that is not JSON is answered (not dropped) as invalid JSON, without a document.
TEST_F(ConfigActionsTest, SetConfigOfTextThatIsNotJsonAnswersInvalidJson) {
    WriteFile("{\"Configs\": [");
    EXPECT_EQ(Raw(std::string(kEncoder) + "setconfig&file=" + fileName_),
              "{\n"
              "    \"GeneralReturn\": {\n"
              "        \"Action\": \"setconfig\",\n"
              "        \"CANbus\": \"\",\n"
              "        \"Error\": -700,\n"
              "        \"ErrorMessage\": \"ZORV_DI_InvalidJson\",\n"
              "        \"ID\": 1,\n"
              "        \"Model\": \"vortisk\"\n"
              "    }\n"
              "}");
    // The byte 0xFF is not valid UTF-8, and nlohmann's dump throws on such a string by default, so
    // the reply has to be made without the posted text.
    EXPECT_FALSE(Post(std::string(kEncoder) + "setconfig", Multipart("not json \xff")).contains("Device"));
    EXPECT_EQ(Writes(), 0u);
}

// Separates the two stages at which a parsed document can fail, encoding and writing. In both the
// reply carries the document as it was sent, since nothing was read back.
TEST_F(ConfigActionsTest, RefusedEncodeOrWriteAnswersTheWrittenDocument) {
    devices_.hasImage = true;
    devices_.stored = EncoderFactoryImage();
    json document = Get(std::string(kEncoder) + "getconfig")["Device"];

    json refused = document;
    ValuesOf(refused, "Unit Coefficient And String")["Sensor Coefficient"] = -1;
    const json encodeReply = Post(std::string(kEncoder) + "setconfig", Multipart(refused.dump()));
    // The same code as for text that isn't JSON; the "Device" member tells the two cases apart.
    EXPECT_EQ(encodeReply["GeneralReturn"]["Error"], -700);
    EXPECT_EQ(encodeReply["Device"], refused);
    EXPECT_EQ(Writes(), 0u) << "a document the model refuses never reaches the device";

    devices_.setResult = -133;
    const json writeReply = Post(std::string(kEncoder) + "setconfig", Multipart(document.dump()));
    EXPECT_EQ(writeReply["GeneralReturn"]["Error"], -133);
    EXPECT_EQ(writeReply["Device"], document);
}

TEST_F(ConfigActionsTest, ReadBackThatDiffersIsAMismatchWithTheDocumentReadBack) {
    devices_.hasImage = true;
    devices_.stored = EncoderFactoryImage();
    const json document = Get(std::string(kEncoder) + "getconfig")["Device"];
    devices_.alterReadBack = [](DeviceConfigImage& image) { WriteWord(image, kCustomParam0Word, 9); };

    // The write itself succeeds and only the image read back differs, with 9 in the word of
    // "Custom Param 0". The reply therefore shows what the device holds, not what was sent.
    const json reply = Post(std::string(kEncoder) + "setconfig", Multipart(document.dump()));
    EXPECT_EQ(reply["GeneralReturn"]["Error"], -132);
    EXPECT_EQ(reply["GeneralReturn"]["ErrorMessage"], "ZORV_DI_ConfigReadWriteMismatch");
    json readBack = document;
    ValuesOf(readBack, "Custom Params")["Custom Param 0"] = 9;
    EXPECT_EQ(reply["Device"], readBack);
}

// A schema-coded device is encoded, decoded and compared through the model's description document:
// a request naming some parameters is verified on those alone.
TEST_F(ConfigActionsTest, SchemaCodedDeviceIsWrittenAndVerifiedOnTheParametersNamed) {
    // Names two parameters and gives the group no "Name", so the codec has to find them by
    // parameter name alone.
    const json request = json::parse(R"({"Configs": [{"Values": {"Yaw Pose": 0.1, "Custom Param 1": -3}}]})");
    DeviceConfigImage full;
    // Builds an image with the two requested values and three others. Reading it back must count
    // as a match, because parameters that the request didn't name are left out of the comparison.
    ASSERT_EQ(zorv::aldrith::diagnostics::SetConfigBySchema(
                  "tirrel 2",
                  json::parse(R"({"Configs": [{"Values": {"Enable Compass": true, "Yaw Pose": 0.1, "Pitch Pose": 2.5,
                                   "Custom Param 0": 4, "Custom Param 1": -3}}]})"),
                  full),
              0);
    devices_.alterReadBack = [&](DeviceConfigImage& image) { image = full; };  // the device keeps the others

    json reply = Post(std::string(kImu) + "setconfig", Multipart(request.dump()));
    EXPECT_EQ(reply["GeneralReturn"]["Error"], 0);
    // 0.1 passes through a 32-bit float in the image, and 0.10000000149011612 is that float
    // widened to a double. Comparing with 0.1 would fail.
    EXPECT_EQ(ValuesOf(reply["Device"], "Mounting Orientation"),
              json({{"Yaw Pose", 0.10000000149011612}, {"Pitch Pose", 2.5}}));
    EXPECT_EQ(ValuesOf(reply["Device"], "Custom Params"), json({{"Custom Param 0", 4}, {"Custom Param 1", -3}}));

    // getconfig decodes the same image through the document.
    const json got = Get(std::string(kImu) + "getconfig");
    EXPECT_EQ(got["GeneralReturn"]["Error"], 0);
    EXPECT_EQ(got["Device"]["Configs"].size(), 4u);

    // A named parameter that did not take.
    devices_.alterReadBack = [](DeviceConfigImage& image) { image.data[image.length - 1] ^= 0x01; };
    reply = Post(std::string(kImu) + "setconfig", Multipart(request.dump()));
    EXPECT_EQ(reply["GeneralReturn"]["Error"], -132);
    // The flipped bit is the lowest of the image's last byte, which is the top byte of "Custom
    // Param 1". So -3, or 0xFFFFFFFD, reads back as 0xFEFFFFFD, which is -16777219, and the
    // request named this parameter.
    EXPECT_EQ(ValuesOf(reply["Device"], "Custom Params")["Custom Param 1"], -3 ^ (1 << 24));

    // A value of the wrong kind for its parameter is refused by the document's codec.
    devices_.alterReadBack = nullptr;
    // The parameter takes a JSON boolean, as in the full document above; the number 1 is not
    // converted. The codec's own code, -2, reaches the reply, where the encoder's group codec gave
    // -700 for a value it refused.
    const json wrongKind = json::parse(R"({"Configs": [{"Values": {"Enable Compass": 1}}]})");
    reply = Post(std::string(kImu) + "setconfig", Multipart(wrongKind.dump()));
    EXPECT_EQ(reply["GeneralReturn"]["Error"], -2);
    EXPECT_EQ(reply["Device"], wrongKind);
}

}  // namespace

}  // namespace json_server_config_actions_test
