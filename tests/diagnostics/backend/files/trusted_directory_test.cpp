// Which folders the server reads files from and writes version files into, each case a folder of
// its own: a folder someone else could swap, or plant a file in, gives nothing and says why once.
#include "diagnostics/backend/files/trusted_directory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

#include "diagnostics/backend/diag_log.h"
#include "diagnostics/backend/files/version_files.h"
#include "diagnostics/http/zorv_file.h"

namespace trusted_directory_test {

using namespace zorv::aldrith::diagnostics;
namespace fs = std::filesystem;

constexpr uid_t kOtherUser = 4242;  // the tests run as root, which may give files away
const std::string kFirmware = "fw.qfw";
const std::string kVersionFile = "Morvo QRK-3-versions.ini";

void Plant(const fs::path& path, const std::string& text, std::optional<uid_t> owner = std::nullopt) {
    std::ofstream(path, std::ios::binary) << text;
    if (owner) {
        ASSERT_EQ(::chown(path.c_str(), *owner, *owner), 0);
    }
}

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The lines logged while `run` runs twice.
std::string LoggedTwice(const std::function<void()>& run) {
    DiagLog::SetMasks(0, kLogGeneral);
    testing::internal::CaptureStdout();
    run();
    run();
    std::string out = testing::internal::GetCapturedStdout();
    DiagLog::ResetMasks();
    return out;
}

// Each log line starts with the server's prefix.
std::size_t Lines(const std::string& out) {
    std::size_t n = 0;
    for (auto at = out.find("[aldrith-"); at != std::string::npos; at = out.find("[aldrith-", at + 1)) ++n;
    return n;
}

TEST(TrustedFolders, OnlyAFolderNoOneElseCanChangeIsReadAndWritten) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& folder)> make;
        DirectoryTrust trust;
        bool read;     // the firmware file is read
        bool written;  // the version file is written
    };
    const auto folder = [](fs::perms perms, std::optional<uid_t> owner = std::nullopt) {
        return [perms, owner](const fs::path& path) {
            fs::create_directory(path);
            fs::permissions(path, perms);
            Plant(path / kFirmware, "firmware");
            if (owner) {
                ASSERT_EQ(::chown(path.c_str(), *owner, *owner), 0);
            }
        };
    };
    const fs::perms sticky = fs::perms::all | fs::perms::sticky_bit;
    const Case cases[] = {
        {"own, 0755", folder(fs::perms(0755)), DirectoryTrust::kTrusted, true, true},
        {"own, 0700", folder(fs::perms::owner_all), DirectoryTrust::kTrusted, true, true},
        {"another user's", folder(fs::perms(0755), kOtherUser), DirectoryTrust::kForeignOwner, false, false},
        {"writable by others", folder(fs::perms::all), DirectoryTrust::kWritableByOthers, false, false},
        {"writable by the group", folder(fs::perms(0775)), DirectoryTrust::kWritableByOthers, false, false},
        {"sticky, with the user's files", folder(sticky), DirectoryTrust::kTrusted, true, true},
        {"sticky, with another user's files",
         [&](const fs::path& path) {
             folder(sticky)(path);
             Plant(path / kFirmware, "planted firmware", kOtherUser);
             Plant(path / kVersionFile, "planted", kOtherUser);
         },
         DirectoryTrust::kTrusted, false, false},
        // Anyone may rewrite such a file, whoever owns it: it is not read, and a version file is
        // replaced by one of the user's own.
        {"sticky, with the user's files that others may write",
         [&](const fs::path& path) {
             folder(sticky)(path);
             Plant(path / kVersionFile, "rewritten by anyone");
             for (const std::string& name : {kFirmware, kVersionFile}) fs::permissions(path / name, fs::perms(0666));
         },
         DirectoryTrust::kTrusted, false, true},
        {"sticky, with the user's files the group may write",
         [&](const fs::path& path) {
             folder(sticky)(path);
             fs::permissions(path / kFirmware, fs::perms(0664));
         },
         DirectoryTrust::kTrusted, false, true},
        {"a link to the user's folder",
         [&](const fs::path& path) {
             folder(fs::perms(0755))(path.string() + "-target");
             fs::create_directory_symlink(path.string() + "-target", path);
         },
         DirectoryTrust::kNotADirectory, false, false},
        {"a file", [](const fs::path& path) { Plant(path, "not a folder"); }, DirectoryTrust::kNotADirectory, false,
         false},
        {"missing", [](const fs::path&) {}, DirectoryTrust::kMissing, false, false},
    };

    char pattern[] = "/tmp/za-trusted-folders-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path root = pattern;
    DeviceEntry entry{};
    entry.keyId = 0x02040003;
    SetEntryText(entry.model, "Morvo QRK");
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = root / ("case" + std::to_string(index++));
        c.make(path);
        const std::string dir = path.string() + "/";
        EXPECT_EQ(OpenTrustedDirectory(dir).trust, c.trust);

        std::optional<std::string> read;
        const std::string readLog = LoggedTwice([&] { read = ReadZorvFile(kFirmware, dir); });
        uint32_t written = 0;
        const std::string writeLog = LoggedTwice([&] { WriteVersionFiles(written, &entry, 1, dir); });

        EXPECT_EQ(read.has_value(), c.read);
        if (c.read) {
            EXPECT_EQ(read.value_or(""), "firmware");
        }
        EXPECT_EQ(written, c.written ? 1u : 0u);
        if (fs::is_regular_file(path / kVersionFile)) {
            EXPECT_EQ(Read(path / kVersionFile).rfind("[Version]\n", 0) == 0, c.written) << Read(path / kVersionFile);
        }
        // What is not used is said once each, by the reader and by the writer; a missing folder is no
        // fault.
        const bool missing = c.trust == DirectoryTrust::kMissing;
        EXPECT_EQ(Lines(readLog), c.read || missing ? 0u : 1u) << readLog;
        EXPECT_EQ(Lines(writeLog), c.written || missing ? 0u : 1u) << writeLog;
    }
    fs::remove_all(root);
}

}  // namespace trusted_directory_test
