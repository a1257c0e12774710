/*
 * Builds firmware files in memory and checks which ones QfwFile accepts and how it walks their
 * sectors. FirmwareFile lays out the bytes from SectorSpec entries, Open hands them to the reader,
 * and FirstSector and NextSector then give each sector's address and data. Faults are found when
 * the file is opened, before a sector is handed out. The reader keeps its last error code and text
 * until a later call changes them.
 */
#include "diagnostics/backend/files/qfw_file.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using zorv::aldrith::diagnostics::QfwFile;

constexpr uint8_t kProduct = 9;

// The defaults describe a good sector, so a case names just what it breaks. The size is what the
// sector header states; FirmwareFile writes 0x600 data bytes whatever it says.
struct SectorSpec {
    uint8_t magic = 0xAA;
    uint32_t size = 0x600;
    std::optional<uint32_t> address;  // else each sector follows the one before, from 0x8000
};

// A firmware file: header, a text of `textLength` bytes (the length byte may state another), then
// sectors whose data bytes are the sector index plus the byte offset.
std::vector<uint8_t> FirmwareFile(std::vector<SectorSpec> sectors, uint8_t textLength = 3, int statedLength = -1,
                                  uint8_t magic = 0xAA, uint8_t product = kProduct) {
    // Six header bytes: magic, version with the high byte first (0x0104), one further byte,
    // product and text length. A negative statedLength stands for the true length.
    std::vector<uint8_t> file = {magic, 0x01, 0x04, 0x77, product,
                                 static_cast<uint8_t>(statedLength < 0 ? textLength : statedLength)};
    file.resize(file.size() + textLength, 't');
    for (std::size_t i = 0; i < sectors.size(); ++i) {
        const uint32_t address = sectors[i].address.value_or(0x8000 + static_cast<uint32_t>(i) * 0x600);
        const uint32_t size = sectors[i].size;
        file.push_back(sectors[i].magic);
        // Address and size go low byte first, unlike the version: 0x8000 becomes 00 80 00 00.
        for (int b = 0; b < 4; ++b) file.push_back(static_cast<uint8_t>(address >> (8 * b)));
        for (int b = 0; b < 4; ++b) file.push_back(static_cast<uint8_t>(size >> (8 * b)));
        // The value wraps at 256, so the last byte of sector 1 is 1 + 0x5FF = 0x600, stored as 0.
        // The first byte equals the sector index and tells sectors apart.
        for (int b = 0; b < 0x600; ++b) file.push_back(static_cast<uint8_t>(i + b));
    }
    return file;
}

// Opens from a heap copy of exactly the file's size, so any read past the end is caught. The reader
// reads the bytes where they lie: the copy is held, as a caller holds a file, until the reader is
// opened again.
int Open(QfwFile& qfw, const std::vector<uint8_t>& file, int product = kProduct) {
    static std::map<const QfwFile*, std::unique_ptr<uint8_t[]>> held;
    std::unique_ptr<uint8_t[]>& bytes = held[&qfw];
    // This frees the copy from the previous call before the reader is opened again, so
    // QfwFile::Open must not touch its old bytes. An empty file still gives a non-null pointer,
    // with size 0.
    bytes = std::make_unique<uint8_t[]>(file.size());
    std::copy(file.begin(), file.end(), bytes.get());
    return qfw.Open(bytes.get(), file.size(), product);
}

struct BadFileCase {
    const char* label;
    std::vector<uint8_t> file;
    int code;
    const char* text;
};

TEST(QfwFile, BadFilesAreRefusedAtOpen) {
    // These strings must outlive the table below, which keeps pointers from their c_str().
    const std::string header = "Invalid QFW File : Bad Header.";
    const std::string size = "Invalid QFW File : File Size is invalid.";
    std::vector<uint8_t> oneByteMore = FirmwareFile({{}, {}});
    oneByteMore.push_back(0);
    std::vector<uint8_t> wrongMagic = FirmwareFile({{}});
    wrongMagic[0] = 0xAB;
    // What follows the text must be a whole number of sectors of 9 + 0x600 = 1545 bytes, so one
    // byte more is a size error. Size 0x10600 has 0x600 in its low 16 bits and is caught only if
    // all 32 are compared. A sector at 0xFFFFFF00 would end at 0x500 after wrapping.
    const BadFileCase cases[] = {
        {"empty", {}, -200, header.c_str()},
        {"4 bytes", {0xAA, 1, 4, 0}, -200, header.c_str()},
        {"5 bytes, no text length", {0xAA, 1, 4, 0, kProduct}, -200, header.c_str()},
        {"magic 0xAB", wrongMagic, -200, header.c_str()},
        {"one byte more", oneByteMore, -201, size.c_str()},
        {"text past the end", FirmwareFile({}, 3, 10), -201, size.c_str()},
        {"no sectors", FirmwareFile({}), -203, "Invalid QFW Operation : No Sectors available."},
        {"bad sector header", FirmwareFile({{}, {0xAB, 0x600, {}}}), -204, "Invalid QFW File : Bad Sector Header."},
        {"sector running past the last address", FirmwareFile({{}, {0xAA, 0x600, 0xFFFFFF00}}), -204,
         "Invalid QFW File : Bad Sector Header."},
        {"sector size 0x0601", FirmwareFile({{}, {}, {0xAA, 0x601, {}}}), -205,
         "Invalid QFW File : Bad Size in Sector Header."},
        {"sector size 0x10600", FirmwareFile({{0xAA, 0x10600, {}}}), -205,
         "Invalid QFW File : Bad Size in Sector Header."},
    };
    for (const BadFileCase& c : cases) {
        QfwFile qfw;
        EXPECT_EQ(Open(qfw, c.file), c.code) << c.label;
        EXPECT_EQ(qfw.ErrorCode(), c.code) << c.label;
        EXPECT_EQ(qfw.ErrorText(), c.text) << c.label;
        // A refused file counts as finished: progress reads 100, so a loop waiting for it to fill
        // up ends.
        EXPECT_EQ(qfw.Percent(), 100u) << c.label;
        uint32_t address = 0;
        const uint8_t* data = nullptr;
        EXPECT_EQ(qfw.FirstSector(address, data), -1) << c.label;
        EXPECT_EQ(data, nullptr) << c.label;
    }
}

TEST(QfwFile, ProductMustMatchUnlessAnyIsAccepted) {
    const std::vector<uint8_t> file = FirmwareFile({{}}, 3, -1, 0xAA, 16);
    QfwFile qfw;
    EXPECT_EQ(Open(qfw, file, kProduct), -202);
    EXPECT_EQ(qfw.ErrorText(), "Selected QFW is for the wrong product.");
    // Opening with success must also clear the text left by the refusal above.
    EXPECT_EQ(Open(qfw, file, QfwFile::kAnyProduct), 0);
    EXPECT_EQ(qfw.ErrorText(), "");
    EXPECT_EQ(Open(qfw, file, 16), 0);
}

TEST(QfwFile, ThreeByteTextAndTwoSectors) {
    QfwFile qfw;
    ASSERT_EQ(Open(qfw, FirmwareFile({{}, {}})), 0);
    EXPECT_EQ(qfw.SectorCount(), 2u);
    EXPECT_EQ(qfw.FirmwareVersion(), 0x0104);
    EXPECT_EQ(qfw.HeaderByte(), 0x77);
    EXPECT_EQ(qfw.ProductCode(), kProduct);
    EXPECT_EQ(QfwFile::SectorDataSize(), 1536u);
}

// The text length byte is capped at 20: a longer stated length skips only 20 bytes.
TEST(QfwFile, TextLengthIsCappedAt20) {
    QfwFile qfw;
    // With the cap, 26 bytes are skipped and one sector of 1545 remains. Skipping the stated 200
    // would leave 1365 bytes, less than a sector, and the file would be refused.
    EXPECT_EQ(Open(qfw, FirmwareFile({{}}, 20, 200)), 0);
    EXPECT_EQ(qfw.SectorCount(), 1u);
}

TEST(QfwFile, SectorsInOrderWithPercent) {
    QfwFile qfw;
    ASSERT_EQ(Open(qfw, FirmwareFile({{}, {}, {}})), 0);
    uint32_t address = 0;
    const uint8_t* data = nullptr;
    // The share of sectors before the current one, rounded down: 1 of 3 is 33, 2 of 3 is 66. It
    // reaches 100 when NextSector finds no more, not on the last sector.
    const uint32_t percents[] = {0, 33, 66};
    for (uint32_t i = 0; i < 3; ++i) {
        const int result = i == 0 ? qfw.FirstSector(address, data) : qfw.NextSector(address, data);
        ASSERT_EQ(result, 0) << i;
        EXPECT_EQ(address, 0x8000 + i * 0x600) << i;
        EXPECT_EQ(data[0], i) << i;
        EXPECT_EQ(data[0x5FF], static_cast<uint8_t>(i + 0x5FF)) << i;
        EXPECT_EQ(qfw.Percent(), percents[i]) << i;
    }
    // The call returns -1 while ErrorCode holds -203, so -203 also marks the normal end of a walk.
    EXPECT_EQ(qfw.NextSector(address, data), -1);
    EXPECT_EQ(qfw.ErrorCode(), -203);
    EXPECT_EQ(qfw.ErrorText(), "Invalid QFW Operation : No Sectors available.");
    EXPECT_EQ(qfw.Percent(), 100u);
    EXPECT_EQ(qfw.NextSector(address, data), -1);

    // A reader can start over.
    ASSERT_EQ(qfw.FirstSector(address, data), 0);
    EXPECT_EQ(address, 0x8000u);
}

// A firmware file is megabytes: the reader takes no copy of it, its sectors are the caller's bytes.
TEST(QfwFile, SectorsAreReadWhereTheFileLies) {
    const std::vector<uint8_t> file = FirmwareFile({{}, {}});
    QfwFile qfw;
    // Opens the reader directly, since the Open helper would copy the bytes and the pointer
    // comparisons below need the original ones.
    ASSERT_EQ(qfw.Open(file.data(), file.size(), kProduct), 0);
    uint32_t address = 0;
    const uint8_t* data = nullptr;
    ASSERT_EQ(qfw.FirstSector(address, data), 0);
    const std::size_t firstSectorData = QfwFile::kTextOffset + 3 + QfwFile::kSectorHeaderSize;
    EXPECT_EQ(data, file.data() + firstSectorData);
    ASSERT_EQ(qfw.NextSector(address, data), 0);
    // One sector further means header and data together, so kSectorSize is the full step of 1545
    // bytes and not the 1536 of SectorDataSize.
    EXPECT_EQ(data, file.data() + firstSectorData + QfwFile::kSectorSize);
}

TEST(QfwFile, ASectorEndingOnTheLastAddressIsGood) {
    QfwFile qfw;
    // 0xFFFFFA00 + 0x600 is exactly 2^32, so the last byte sits at 0xFFFFFFFF. In 32 bits that end
    // wraps to 0, and a plain "end below start" check would refuse this good sector.
    ASSERT_EQ(Open(qfw, FirmwareFile({{0xAA, 0x600, 0xFFFFFA00}})), 0);
    uint32_t address = 0;
    const uint8_t* data = nullptr;
    ASSERT_EQ(qfw.FirstSector(address, data), 0);
    EXPECT_EQ(address, 0xFFFFFA00u);
}

TEST(QfwFile, ReopenForgetsThePreviousFile) {
    QfwFile qfw;
    ASSERT_EQ(Open(qfw, FirmwareFile({{}, {}})), 0);
    // A refused file must also drop the two sectors of the one before, or the reader would go on
    // pointing into bytes that have been freed.
    EXPECT_EQ(Open(qfw, {0xAA}), -200);
    EXPECT_EQ(qfw.SectorCount(), 0u);
    EXPECT_EQ(Open(qfw, FirmwareFile({{}})), 0);
    EXPECT_EQ(qfw.ErrorCode(), 0);
    EXPECT_EQ(qfw.SectorCount(), 1u);
}

}  // namespace
