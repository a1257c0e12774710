/*
 * Runs WriteVersionFiles against a real temporary directory and checks the INI files it leaves
 * behind by name, content, permissions and inode. The fixture makes a new root with an inner
 * directory before a test body runs and deletes the whole tree afterwards. Its counter `written`
 * is passed to each call of one test, so expected values are running totals over several passes.
 * Entries come from Entry, go in through Write, and are inspected with Names, Read and Inode. The
 * last two tests need no directory and check the file-name filter and the firmware age limit.
 */
#include "diagnostics/backend/files/version_files.h"

#include "diagnostics/backend/diag_log.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using namespace zorv::aldrith::diagnostics;
namespace fs = std::filesystem;

// Only model, key and firmware vary. Two entries built from equal arguments therefore ask for
// identical file content, and a changed firmware is a single changed line.
DeviceEntry Entry(const std::string& model, uint32_t key, const std::string& firmware = "22.0") {
    DeviceEntry entry{};
    entry.keyId = key;
    SetEntryText(entry.model, model);
    SetEntryText(entry.firmwareVersion, firmware);
    SetEntryText(entry.softwareStatus, "Running Application.");
    SetEntryText(entry.hardwareRev, "1.0");
    SetEntryText(entry.bootloaderRev, "3.1");
    SetEntryText(entry.manufactureDate, "Aug 19, 2022");
    return entry;
}

// A file that cannot be opened reads as an empty string, so a missing file shows up as a failed
// content comparison.
std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

class VersionFiles : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so the pattern must be a writable
        // array and root is taken from it only afterwards.
        char pattern[] = "/tmp/za-version-files-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root = pattern;
        dir = root / "frc_versions";
        fs::create_directory(dir);
    }
    void TearDown() override { fs::remove_all(root); }

    void Write(const std::vector<DeviceEntry>& entries) {
        WriteVersionFiles(written, entries.data(), static_cast<int>(entries.size()), dir.string() + "/");
    }
    // Directory iteration has no defined order, so the names are sorted before comparison. Every
    // item in the directory is listed, which also exposes leftovers.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& item : fs::directory_iterator(dir)) names.push_back(item.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // An unchanged inode shows that the file was not swapped for a new one with equal content.
    // lstat examines the item itself, even if it is a link.
    ino_t Inode(const std::string& name) const {
        struct stat st {};
        EXPECT_EQ(::lstat((dir / name).c_str(), &st), 0);
        return st.st_ino;
    }

    fs::path root;
    fs::path dir;
    uint32_t written = 0;
};

TEST_F(VersionFiles, FirstPassCreatesAndUnchangedEntriesNeverRewrite) {
    const std::vector<DeviceEntry> entries = {Entry("Morvo QRK", 0x02040003), Entry("Pellan TVK", 0x01040005)};
    Write(entries);
    EXPECT_EQ(written, 2u);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Morvo QRK-3-versions.ini", "Pellan TVK-5-versions.ini"}));
    EXPECT_EQ(Read(dir / "Morvo QRK-3-versions.ini"),
              "[Version]\n"
              "deviceID=2040003\n"
              "currentVersion=22.0\n"
              "softwareStatus=Running Application.\n"
              "model=Morvo QRK\n"
              "hardwareRev=1.0\n"
              "bootloaderRev=3.1\n"
              "manufactureDate=Aug 19, 2022\n");
    const ino_t before = Inode("Morvo QRK-3-versions.ini");
    // Three more passes with equal entries must leave both the total of 2 and the inode alone.
    for (int pass = 0; pass < 3; ++pass) Write(entries);
    EXPECT_EQ(written, 2u);
    EXPECT_EQ(Inode("Morvo QRK-3-versions.ini"), before);
}

TEST_F(VersionFiles, FirmwareChangeRewritesOnce) {
    Write({Entry("Morvo QRK", 0x02040003, "22.0")});
    Write({Entry("Morvo QRK", 0x02040003, "22.1")});
    Write({Entry("Morvo QRK", 0x02040003, "22.1")});
    // One creation, one rewrite for 22.1 and no write for the repeated 22.1 add up to 2.
    EXPECT_EQ(written, 2u);
    EXPECT_NE(Read(dir / "Morvo QRK-3-versions.ini").find("currentVersion=22.1\n"), std::string::npos);
    EXPECT_EQ(Names().size(), 1u);  // no temporary file left behind
}

TEST_F(VersionFiles, DeviceIdLineAndNumberInTheName) {
    Write({Entry("Morvo QRK", 0x0204F405)});
    // The name takes 5 from the low end of the key and ignores the F4 above it, while the line
    // prints the whole key in lower-case hex without its leading zero.
    EXPECT_NE(Read(dir / "Morvo QRK-5-versions.ini").find("\ndeviceID=204f405\n"), std::string::npos);
}

TEST_F(VersionFiles, NothingForNoEntriesOrAMissingOrLinkedDirectory) {
    const DeviceEntry entry = Entry("Morvo QRK", 0x02040003);
    WriteVersionFiles(written, &entry, 0, dir.string());
    WriteVersionFiles(written, nullptr, 1, dir.string());
    WriteVersionFiles(written, &entry, 1, (root / "missing/").string());
    fs::create_directory_symlink(dir, root / "linked");
    // The link leads to the real directory, so the empty listing below also shows that nothing was
    // written through it.
    WriteVersionFiles(written, &entry, 1, (root / "linked/").string());
    EXPECT_EQ(written, 0u);
    EXPECT_TRUE(Names().empty());
    EXPECT_FALSE(fs::exists(root / "missing"));
}

// "/" and control bytes in a model text can neither leave the directory nor add INI keys.
TEST_F(VersionFiles, HostileModelTextStaysInItsFileAndLine) {
    Write({Entry("../escape\nbootloaderRev=9.9\r\x7f", 0x02040003)});
    EXPECT_EQ(written, 1u);
    // The slash, the newline, the carriage return and the 0x7F byte each become one underscore;
    // dots and the equals sign stay.
    const std::string name = ".._escape_bootloaderRev=9.9__-3-versions.ini";
    EXPECT_EQ(Names(), (std::vector<std::string>{name}));
    EXPECT_FALSE(fs::exists(root / "escape"));
    const std::string text = Read(dir / name);
    EXPECT_NE(text.find("\nmodel=.._escape_bootloaderRev=9.9__\n"), std::string::npos);
    // Eight line ends are the section header plus seven keys, so the model text added no line.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 8);
}

// A link planted at the name is replaced by the file, and what it pointed at stays untouched.
TEST_F(VersionFiles, PlantedSymlinkIsReplacedNotFollowed) {
    const fs::path target = root / "target.txt";
    std::ofstream(target) << "keep me";
    fs::create_symlink(target, dir / "Morvo QRK-3-versions.ini");
    Write({Entry("Morvo QRK", 0x02040003)});
    EXPECT_EQ(written, 1u);
    EXPECT_EQ(Read(target), "keep me");
    // symlink_status looks at the item itself; fs::status would follow a surviving link and report
    // a regular file as well.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / "Morvo QRK-3-versions.ini")));
    EXPECT_EQ(fs::status(dir / "Morvo QRK-3-versions.ini").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
}

// A FIFO at the name never blocks the writer; it is replaced by the file.
TEST_F(VersionFiles, FifoAtTheNameIsReplacedWithoutBlocking) {
    // Nothing opens the other end of the FIFO, so a blocking open would hang this test instead of
    // failing it.
    ASSERT_EQ(::mkfifo((dir / "Morvo QRK-3-versions.ini").c_str(), 0644), 0);
    Write({Entry("Morvo QRK", 0x02040003)});
    EXPECT_EQ(written, 1u);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / "Morvo QRK-3-versions.ini")));
}

TEST_F(VersionFiles, ForeignOrOversizedFilesAreReplaced) {
    std::ofstream(dir / "Morvo QRK-3-versions.ini") << std::string(10000, 'x');
    fs::create_directory(dir / "Pellan TVK-5-versions.ini");  // a directory cannot be replaced
    Write({Entry("Morvo QRK", 0x02040003), Entry("Pellan TVK", 0x01040005)});
    // Only the oversized file is replaced and counted. The directory stays in place, and the
    // failure for one entry does not undo the other.
    EXPECT_EQ(written, 1u);
    // rfind with position 0 matches only at the start, which makes this a prefix check.
    EXPECT_EQ(Read(dir / "Morvo QRK-3-versions.ini").rfind("[Version]\n", 0), 0u);
    EXPECT_EQ(Names().size(), 2u);
}

TEST(VersionFileNames, ModelAndExtensionTests) {
    // The rows show that the model text is matched with its case, need not stand first
    // ("x-Jaguar.ini"), and does not require "-versions" ("VXM.ini"), while the extension must be
    // .ini.
    const struct {
        const char* name;
        bool isVersionFile;
    } cases[] = {
        {"Morvo QRK-1-versions.txt", false}, {"x-Jaguar.ini", true},       {"Morvo QRK-1-versions.ini", true},
        {"Morvo ZD-2-versions.ini", true},   {"VXM.ini", true},            {"KMB-0-versions.ini", true},
        {"Pellan TVK-4-versions.ini", true}, {"morvo qrk-1-versions.ini", false}, {"Tirrel-1-versions.ini", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsVersionFileName(c.name), c.isVersionFile) << c.name;
}

TEST(FirmwareTooOld, OnlyMorvoZdBelow20Point3) {
    EXPECT_TRUE(IsFirmwareTooOld("Morvo ZD", 20, 2));
    // The major number decides first: 19.255 is older than 20.3 although its minor number is
    // larger.
    EXPECT_TRUE(IsFirmwareTooOld("Morvo ZD", 19, 255));
    EXPECT_FALSE(IsFirmwareTooOld("Morvo ZD", 20, 3));
    EXPECT_FALSE(IsFirmwareTooOld("Morvo ZD", 21, 0));
    EXPECT_FALSE(IsFirmwareTooOld("morvo zd", 1, 0));
    EXPECT_FALSE(IsFirmwareTooOld("Morvo ZD Pro", 1, 0));
    EXPECT_FALSE(IsFirmwareTooOld("Morvo QRK", 1, 0));

    DeviceRecord record;
    SetEntryText(record.entry.model, "Morvo ZD");
    record.firmwareMajor = 20;
    record.firmwareMinor = 2;
    EXPECT_TRUE(IsFirmwareTooOld(record));
}

}  // namespace
