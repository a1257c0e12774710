// The reader of the files a request names, against a directory of its own.
#include "diagnostics/http/zorv_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

using zorv::aldrith::diagnostics::IsZorvFileName;
using zorv::aldrith::diagnostics::kZorvFileMaxBytes;
using zorv::aldrith::diagnostics::ReadZorvFile;

namespace {

namespace fs = std::filesystem;

// Each test gets its own tree: files/ is the directory the reader is given, and root_ above it
// holds files that must stay out of reach. The process id in the name keeps test processes running
// side by side apart.
class ZorvFileTest : public testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("zorv_file_test_" + std::to_string(::getpid()));
        // Process ids are reused, so a tree left behind by an aborted run is cleared first.
        fs::remove_all(root_);
        fs::create_directories(root_ / "files");
        // The tests append names straight to dir_, so the trailing slash is needed to land inside
        // files/.
        dir_ = (root_ / "files").string() + "/";
    }
    void TearDown() override { fs::remove_all(root_); }

    void Write(const fs::path& path, const std::string& bytes) {
        // Binary mode writes the bytes unchanged, and opening the stream creates the file even
        // when bytes is empty.
        std::ofstream out(path, std::ios::binary);
        out << bytes;
    }

    fs::path root_;
    std::string dir_;
};

TEST(ZorvFileName, OnlyPlainNamesAreAccepted) {
    const struct {
        std::string name;
        bool ok;
    } cases[] = {
        {"config.json", true},
        {"a", true},
        {"fw_1-2.qfw", true},
        {std::string(128, 'a'), true},
        {std::string(129, 'a'), false},
        {"", false},
        {".hidden", false},
        {"..", false},
        {"../etc/passwd", false},
        {"sub/file", false},
        {"Upper.json", false},
        {"with space", false},
        {std::string("nul\0byte", 8), false},
        {"semi;colon", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsZorvFileName(c.name), c.ok) << c.name;
}

TEST_F(ZorvFileTest, ARegularFileIsReadWhole) {
    // The explicit length 20 counts 15 bytes of JSON, the NUL and "tail"; without it the string
    // would end at the NUL.
    const std::string bytes = std::string("{\"Configs\": []}\0tail", 20);
    Write(dir_ + "config.json", bytes);
    EXPECT_EQ(ReadZorvFile("config.json", dir_), bytes);
    Write(dir_ + "empty", "");
    // An empty file gives an empty string, which differs from the nullopt of a refusal.
    EXPECT_EQ(ReadZorvFile("empty", dir_), std::string());
}

TEST_F(ZorvFileTest, NamesThatLeaveTheDirectoryAreRefused) {
    // The file really exists, so nullopt comes from the name and not from a failed open.
    Write(root_ / "secret", "outside");
    EXPECT_EQ(ReadZorvFile("../secret", dir_), std::nullopt);
    Write(dir_ + ".hidden", "hidden");
    EXPECT_EQ(ReadZorvFile(".hidden", dir_), std::nullopt);
    EXPECT_EQ(ReadZorvFile("", dir_), std::nullopt);
    EXPECT_EQ(ReadZorvFile("missing", dir_), std::nullopt);
}

TEST_F(ZorvFileTest, LinksDirectoriesAndPipesAreRefusedWithoutWaiting) {
    Write(root_ / "target", "through a link");
    fs::create_symlink(root_ / "target", dir_ + "link");
    EXPECT_EQ(ReadZorvFile("link", dir_), std::nullopt);
    fs::create_directory(dir_ + "dir");
    EXPECT_EQ(ReadZorvFile("dir", dir_), std::nullopt);
    // A plain blocking open of a pipe for reading waits for a writer, so a regression here would
    // hang the test.
    ASSERT_EQ(::mkfifo((dir_ + "fifo").c_str(), 0600), 0);
    EXPECT_EQ(ReadZorvFile("fifo", dir_), std::nullopt) << "returns at once: no writer is waited for";
}

TEST_F(ZorvFileTest, FilesAboveEightMebibytesAreRefused) {
    const fs::path big = dir_ + "big";
    Write(big, "");
    // Growing the file by resize avoids writing the bytes out; a size equal to the limit is still
    // accepted.
    fs::resize_file(big, kZorvFileMaxBytes);
    const auto atLimit = ReadZorvFile("big", dir_);
    ASSERT_TRUE(atLimit.has_value());
    EXPECT_EQ(atLimit->size(), kZorvFileMaxBytes);
    fs::resize_file(big, 9u * 1024 * 1024);
    EXPECT_EQ(ReadZorvFile("big", dir_), std::nullopt);
}

}  // namespace
