/*
 * Checks a firmware file held in memory and hands out its sectors one at a time. Open has to
 * succeed first; FirstSector and NextSector then walk the sectors through ReadSector, which keeps
 * the position in sectorIndex_. The bytes are viewed through a span and not copied, so the
 * caller's buffer must outlive the reading.
 */
#include "diagnostics/backend/files/qfw_file.h"

#include <algorithm>

#include "diagnostics/backend/diag_error_code.h"
#include "protocol/firmware_file.h"

namespace zorv::aldrith::diagnostics {
namespace {

namespace file = protocol::firmware_file;

}  // namespace

int QfwFile::Fail(int code) {
    errorCode_ = code;
    // The file errors show their code's name as a sentence.
    errorText_ = ErrorCodeToString(code) + ".";
    percent_ = 100;
    return code;
}

int QfwFile::Open(const uint8_t* bytes, std::size_t size, int expectedProductCode) {
    *this = QfwFile{};
    if (bytes != nullptr) bytes_ = std::span<const uint8_t>(bytes, size);

    // Without the text-length byte there is no header to read.
    if (bytes_.size() <= kTextLengthOffset || bytes_[file::kMagicAt] != kMagic) return Fail(ZORV_DI_QfwBadHeader);
    version_ = file::Version(bytes_.data());
    headerByte_ = bytes_[file::kHeaderByteAt];
    productCode_ = bytes_[file::kProductCodeAt];

    // The length byte is capped, so the sectors start at most kMaxTextLength bytes after
    // kTextOffset.
    const std::size_t textLength = std::min<std::size_t>(bytes_[kTextLengthOffset], kMaxTextLength);
    firstSector_ = kTextOffset + textLength;
    // Must come before the subtraction, which would wrap around for a file shorter than its text.
    // An empty rest passes the modulo test below and is caught later as "no sectors".
    if (firstSector_ > bytes_.size()) return Fail(ZORV_DI_QfwBadFileSize);
    const std::size_t rest = bytes_.size() - firstSector_;
    if (rest % kSectorSize != 0) return Fail(ZORV_DI_QfwBadFileSize);
    sectorCount_ = static_cast<uint32_t>(rest / kSectorSize);

    if (expectedProductCode != kAnyProduct && productCode_ != expectedProductCode) {
        return Fail(ZORV_DI_QfwWrongProduct);
    }
    if (sectorCount_ == 0) return Fail(ZORV_DI_QfwNoSectors);
    // Every sector is checked before opened_ is set, so a damaged last sector fails the file
    // before the first is handed out.
    for (uint32_t i = 0; i < sectorCount_; ++i) {
        if (const int code = CheckSector(i); code != 0) return code;
    }
    opened_ = true;
    return 0;
}

int QfwFile::CheckSector(uint32_t index) {
    const uint8_t* sector = bytes_.data() + firstSector_ + static_cast<std::size_t>(index) * kSectorSize;
    // A sector whose data would run past the last address is as bad as one without its mark.
    if (sector[file::kMagicAt] != kMagic || !file::FitsAddressSpace(file::SectorAddress(sector), kSectorDataSize)) {
        return Fail(ZORV_DI_QfwBadSectorHeader);
    }
    if (file::SectorDataSize(sector) != kSectorDataSize) return Fail(ZORV_DI_QfwBadSectorSize);
    return 0;
}

// Returns -1 when no file is open or the index is past the end, and -2 for a bad sector; address
// and data are then left unchanged.
int QfwFile::ReadSector(uint32_t index, uint32_t& address, const uint8_t*& data) {
    if (!opened_) return -1;
    // Clamping keeps repeated NextSector calls at the end: with 3 sectors, index 4 stores 3, and
    // the next call asks for 4 again.
    sectorIndex_ = std::min(index, sectorCount_);
    if (index >= sectorCount_) {
        Fail(ZORV_DI_QfwNoSectors);
        return -1;
    }
    if (CheckSector(index) != 0) return -2;
    const uint8_t* sector = bytes_.data() + firstSector_ + static_cast<std::size_t>(index) * kSectorSize;
    address = file::SectorAddress(sector);
    data = sector + kSectorHeaderSize;
    // Counts the sectors before this one: 4 sectors give 0, 25, 50 and 75. The 100 comes from
    // Fail, also when reading runs past the last sector.
    percent_ = index * 100 / sectorCount_;
    return 0;
}

int QfwFile::FirstSector(uint32_t& address, const uint8_t*& data) { return ReadSector(0, address, data); }

// Needs an earlier FirstSector call, which sets the position this one steps on from.
int QfwFile::NextSector(uint32_t& address, const uint8_t*& data) {
    return ReadSector(sectorIndex_ + 1, address, data);
}

}  // namespace zorv::aldrith::diagnostics
