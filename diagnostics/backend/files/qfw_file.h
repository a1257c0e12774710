#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "protocol/firmware_file.h"

// Reader of a firmware file: a header (magic, firmware version, a further byte, product code, a
// short text) followed by whole sectors of 1536 data bytes each. Open checks the whole file, every
// sector header included, so a bad file is refused before the device is touched.
namespace zorv::aldrith::diagnostics {

class QfwFile {
public:
    // The layout lives in protocol/firmware_file.h.
    static constexpr uint8_t kMagic = protocol::firmware_file::kMagic;
    static constexpr std::size_t kTextLengthOffset = protocol::firmware_file::kTextLengthAt;
    static constexpr std::size_t kTextOffset = protocol::firmware_file::kTextAt;
    static constexpr std::size_t kMaxTextLength = protocol::firmware_file::kMaxTextLength;
    static constexpr std::size_t kSectorHeaderSize = protocol::firmware_file::kSectorHeaderSize;
    static constexpr std::size_t kSectorDataSize = protocol::firmware_file::kSectorDataSize;
    static constexpr std::size_t kSectorSize = kSectorHeaderSize + kSectorDataSize;
    static constexpr int kAnyProduct = -1;

    // Reads the file where it lies, without a copy: a firmware file is megabytes that its caller holds
    // for the whole upgrade (a request's body), and a copy would be one more block of that size per
    // request, for the allocator to keep. The bytes must stay valid while the reader reads them.
    // `expectedProductCode` kAnyProduct accepts any product. Returns the error code: 0 for a valid
    // file, else -200 to -205 with ErrorText set.
    int Open(const uint8_t* bytes, std::size_t size, int expectedProductCode);

    // The first and the following sectors: 0 with the target address and the sector's data
    // (SectorDataSize bytes within the file's own); -1 past the last sector (error -203) or on a file
    // that did not open; -2 for a bad sector header.
    int FirstSector(uint32_t& address, const uint8_t*& data);
    int NextSector(uint32_t& address, const uint8_t*& data);

    int ErrorCode() const { return errorCode_; }
    const std::string& ErrorText() const { return errorText_; }
    uint32_t SectorCount() const { return sectorCount_; }
    // 0 at the first sector, index x 100 / count after it, 100 after an error.
    uint32_t Percent() const { return percent_; }
    uint8_t ProductCode() const { return productCode_; }
    uint8_t HeaderByte() const { return headerByte_; }
    uint16_t FirmwareVersion() const { return version_; }
    static constexpr uint32_t SectorDataSize() { return kSectorDataSize; }

private:
    int Fail(int code);
    // Checks sector `index`'s header: 0, or the error (set through Fail).
    int CheckSector(uint32_t index);
    int ReadSector(uint32_t index, uint32_t& address, const uint8_t*& data);

    std::span<const uint8_t> bytes_;
    std::size_t firstSector_ = 0;
    uint32_t sectorIndex_ = 0;
    uint32_t sectorCount_ = 0;
    uint32_t percent_ = 0;
    int errorCode_ = 0;
    std::string errorText_;
    bool opened_ = false;
    uint8_t productCode_ = 0;
    uint8_t headerByte_ = 0;
    uint16_t version_ = 0;
};

}  // namespace zorv::aldrith::diagnostics
