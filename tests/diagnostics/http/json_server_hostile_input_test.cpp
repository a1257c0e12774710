// Requests that try to make the front end read files it should not, or build and print more than
// it can hold: the files folder must be a real folder of this user or root, and a "setconfig"
// document is refused at once when it nests too deep or would not fit in memory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "diagnostics/http/json_server.h"
#include "networking/bounded_json.h"
#include "scripted_device_operations.h"
#include "support/fake_diag_can_port.h"

namespace json_server_hostile_input_test {

using nlohmann::json;
using zorv::aldrith::diagnostics::DeviceEntry;
using zorv::aldrith::diagnostics::JsonServer;
using zorv::aldrith::diagnostics::SetEntryText;
using zorv::aldrith::networking::BoundedJson;
using zorv::aldrith::networking::HttpRequest;
using zorv::aldrith::networking::MappedBuffer;

namespace {

namespace fs = std::filesystem;

// Addresses the entry that FrontEnd lists: the model matches "Vortisk" without regard to case, the
// bus is empty and the number is 1.
constexpr const char* kEncoder = "/?model=vortisk&canbus=&id=1&action=";
constexpr uid_t kNobody = 65534;

// The boundary must be the "XyZ" that PostRaw announces in its header. The line break before the
// closing delimiter belongs to the delimiter, so the part holds exactly content.
std::string Multipart(const std::string& content) {
    return "--XyZ\r\nContent-Disposition: form-data; name=\"file\"; filename=\"c.json\"\r\n\r\n" + content +
           "\r\n--XyZ--\r\n";
}

// Nested(3) gives "[[[]]]", which is valid JSON, so depth is the only ground for refusing it.
std::string Nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

size_t CallsOf(const actions_test::ScriptedDeviceOperations& devices, const std::string& op) {
    size_t n = 0;
    for (const auto& call : devices.calls) n += call.op == op;
    return n;
}

// A front end that reads its files from directory, with the encoder (device number 1) listed.
class FrontEnd {
public:
    // The directory is expected to end in "/", as both callers pass it. The bus name stays empty
    // from the zeroed entry, which is what "canbus=" in kEncoder asks for.
    explicit FrontEnd(const std::string& directory) : server_(port_, devices_, directory) {
        DeviceEntry encoder{};
        encoder.keyId = 0x0904'0001;
        SetEntryText(encoder.model, "Vortisk");
        server_.RefreshDevices(&encoder, 1, -1.0);
    }
    ~FrontEnd() { server_.StopWorkers(); }

    std::string Raw(const std::string& target) {
        return server_.HandleRequest(HttpRequest{"GET " + target + " HTTP/1.1\r\nHost: test\r\n\r\n"});
    }
    json Get(const std::string& target) { return json::parse(Raw(target)); }
    // Head and body are handed over separately and nothing is read from a socket, so the head
    // carries no Content-Length.
    std::string PostRaw(const std::string& target, const std::string& body) {
        return server_.HandleRequest(HttpRequest{
            "POST " + target + " HTTP/1.1\r\nHost: test\r\nContent-Type: multipart/form-data; boundary=XyZ\r\n\r\n",
            MappedBuffer::Holding(body)});
    }

    actions_test::ScriptedDeviceOperations devices_;

private:
    // Like devices_, declared before server_ so that it is still there while the server is
    // destroyed.
    zorv::aldrith::testing_support::FakeDiagCanPort port_;
    JsonServer server_;
};

class FilesFolderTest : public testing::Test {
protected:
    void SetUp() override {
        // The process number keeps test processes running at the same time out of each other's
        // folder. The removal that follows clears what an earlier run with the same number may
        // have left.
        root_ = fs::temp_directory_path() / ("json_server_hostile_" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "files");
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a front end reads it. Its text is 14 bytes long, the "Size" expected
        // later.
        std::ofstream(root_ / "files" / "fw.qfw", std::ios::binary) << "firmware bytes";
        std::ofstream(root_ / "files" / "doc.json", std::ios::binary) << R"({"Configs": []})";
    }
    void TearDown() override { fs::remove_all(root_); }

    // "fieldupgrade" and "setconfig" of the two files through a front end reading from directory.
    struct Outcome {
        json upgrade;
        json config;
        size_t upgrades;
        size_t configReads;  // "setconfig" reached the encoder with the file's document
    };
    // Builds a new front end for each call, so the counts start at zero. With the added "/", a
    // path lookup follows a final symbolic link, so an lstat of this string would show the link's
    // target and not the link.
    Outcome Ask(const fs::path& directory) {
        FrontEnd front(directory.string() + "/");
        Outcome out;
        out.upgrade = front.Get(std::string(kEncoder) + "fieldupgrade&file=fw.qfw");
        out.config = front.Get(std::string(kEncoder) + "setconfig&file=doc.json");
        out.upgrades = CallsOf(front.devices_, "fieldupgrade");
        // -128 is the answer when no document was read. Other codes count as read, even a refusal
        // by the encoder, and the comparison gives 1 or 0.
        out.configReads = out.config["GeneralReturn"]["Error"] != -128;
        return out;
    }

    // The upgrade reply still names the full path it was asked for, whereas the config reply must
    // have no "Device" member, the place where a document is echoed.
    void ExpectRefused(const Outcome& out, const fs::path& directory) {
        EXPECT_EQ(out.upgrades, 0u) << "the firmware was handed to the device";
        EXPECT_EQ(out.upgrade["GeneralReturn"]["Error"], -206);
        EXPECT_EQ(out.upgrade["UpdateMessage"], "No QFW to flash");
        EXPECT_EQ(out.upgrade["Path"], directory.string() + "/fw.qfw");
        EXPECT_EQ(out.config["GeneralReturn"]["Error"], -128);
        EXPECT_FALSE(out.config.contains("Device")) << "the file's contents went back to the client";
    }

    fs::path root_;
};

// The counterpart to the refusals below: the same two files are read here, so what is refused
// there is the folder and not its contents.
TEST_F(FilesFolderTest, ARealFolderOfThisUserIsRead) {
    const Outcome out = Ask(root_ / "files");
    EXPECT_EQ(out.upgrades, 1u);
    EXPECT_EQ(out.upgrade["Size"], 14);
    EXPECT_EQ(out.configReads, 1u);
}

TEST_F(FilesFolderTest, AFolderThatIsALinkReadsNothingForEitherAction) {
    fs::create_directory_symlink(root_ / "files", root_ / "link");
    ExpectRefused(Ask(root_ / "link"), root_ / "link");
}

TEST_F(FilesFolderTest, AFolderOfAnotherUserReadsNothingForEitherAction) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a folder to another user";
    // Only the folder changes hands, not the files in it. Root could still open them, so the
    // refusal cannot come from file permissions.
    ASSERT_EQ(::chown((root_ / "files").c_str(), kNobody, kNobody), 0);
    ExpectRefused(Ask(root_ / "files"), root_ / "files");
    // The same folder given back is read again: the owner is what was refused.
    ASSERT_EQ(::chown((root_ / "files").c_str(), 0, 0), 0);
    EXPECT_EQ(Ask(root_ / "files").upgrades, 1u);
}

class SetConfigDocumentTest : public testing::Test {
protected:
    // The folder does not exist, so a document can only come from the request body.
    FrontEnd front_{"/nonexistent-folder/"};
};

TEST_F(SetConfigDocumentTest, DeepOrHugeDocumentsAreRefusedAsInvalidJsonWithoutAnEcho) {
    std::string huge = "[0";
    for (int i = 1; i < 4'000'000; ++i) huge += ",0";
    huge += "]";
    // The second row follows BoundedJson::kMaxDepth and so stays one step past the limit if that
    // changes. The huge array is flat, 8,000,001 bytes of text, so only its size can refuse it.
    const struct {
        const char* name;
        std::string document;
    } cases[] = {
        {"nested 100,000 deep", Nested(100'000)},
        {"nested one beyond the limit", Nested(BoundedJson::kMaxDepth + 1)},
        {"4 million elements", huge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string reply = front_.PostRaw(std::string(kEncoder) + "setconfig", Multipart(c.document));
        EXPECT_LT(reply.size(), 1024u);
        const json parsed = json::parse(reply);
        EXPECT_EQ(parsed["GeneralReturn"]["Error"], -700);
        EXPECT_EQ(parsed["GeneralReturn"]["ErrorMessage"], "ZORV_DI_InvalidJson");
        EXPECT_FALSE(parsed.contains("Device"));
    }
    // Checked after all the rows: none of the documents may get as far as the device operations.
    EXPECT_EQ(CallsOf(front_.devices_, "setconfigs"), 0u);
}

TEST_F(SetConfigDocumentTest, AnEchoThatWouldPrintBeyondTheReplyBoundIsLeftOut) {
    // Within the nesting and memory bounds, but printed one value a line, deeply indented.
    std::string wide = "[0";
    for (int i = 1; i < 200'000; ++i) wide += ",0";
    wide += "]";
    // The 200,000 values sit 61 arrays deep. At four spaces a level each takes a line of over 244
    // bytes, so about 400 KB of input would print as more than 48 MB.
    const std::string deepAndWide = std::string(60, '[') + wide + std::string(60, ']');
    // Nested exactly as deep as the wide document, so the echo below shows that depth alone does
    // not suppress it.
    const std::string small = std::string(60, '[') + "[0,1]" + std::string(60, ']');

    const json echoed = json::parse(front_.PostRaw(std::string(kEncoder) + "setconfig", Multipart(small)));
    // The code is taken from the small document instead of being fixed here: what matters is that
    // the wide one gets the same, so leaving out the echo does not change the error.
    const int refusal = echoed["GeneralReturn"]["Error"];
    ASSERT_NE(refusal, 0) << "the encoder takes no such document";
    EXPECT_EQ(echoed["Device"], json::parse(small)) << "a refused document that fits is echoed";

    const std::string reply = front_.PostRaw(std::string(kEncoder) + "setconfig", Multipart(deepAndWide));
    EXPECT_LE(reply.size(), JsonServer::kMaxReplyBytes);
    const json parsed = json::parse(reply);
    EXPECT_EQ(parsed["GeneralReturn"]["Error"], refusal);
    EXPECT_FALSE(parsed.contains("Device"));
}

}  // namespace

}  // namespace json_server_hostile_input_test
