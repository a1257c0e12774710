// Fuzzes what the device backend reads from devices and files: a firmware file through the reader
// and all its sectors, and a transport reply applied to a device record.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "diagnostics/backend/files/qfw_file.h"
#include "diagnostics/backend/records/device_record.h"
#include "diagnostics/backend/records/device_record_reply.h"
#include "fuzz/fuzz_support.h"
#include "protocol/arbitration_id.h"
#include "protocol/mot_controller_frames.h"

namespace {

namespace diag = zorv::aldrith::diagnostics;
namespace protocol = zorv::aldrith::protocol;

void Require(bool condition, const char* what) { fuzz_support::Require(condition, "device_records", what); }

// N is deduced from the array itself, so the search stays inside the field and a text that fills
// it with no NUL gives false. A pointer would not compile here.
template <std::size_t N>
bool Terminated(const char (&field)[N]) {
    return std::memchr(field, '\0', N) != nullptr;
}

// Opens the input as a firmware file, then either confirms that a refused file yields no sector or
// walks the sectors to the end and compares their number with SectorCount().
void CheckFirmwareFile(const uint8_t* data, size_t size) {
    diag::QfwFile qfw;
    const int code = qfw.Open(data, size, diag::QfwFile::kAnyProduct);
    Require(code == 0 || (code <= -200 && code >= -205), "an open result outside the file codes");
    Require(code == qfw.ErrorCode(), "result and error code differ");
    uint32_t address = 0;
    const uint8_t* sector = nullptr;
    if (code != 0) {
        Require(qfw.Percent() == 100, "an error without percent 100");
        Require(qfw.FirstSector(address, sector) < 0, "a refused file gave a sector");
        return;
    }
    Require(qfw.SectorCount() > 0, "an opened file without sectors");
    uint32_t read = 0;
    uint32_t lastPercent = 0;
    // A result of 0 means a sector was delivered; anything else ends the walk, and the check of
    // ErrorCode() after the loop tells a normal end from another failure.
    for (int r = qfw.FirstSector(address, sector); r == 0; r = qfw.NextSector(address, sector)) {
        // Equal percentages are allowed, since a single sector may be too small a share to raise
        // the whole number.
        Require(qfw.Percent() >= lastPercent && qfw.Percent() < 100, "percent went back or reached 100 early");
        lastPercent = qfw.Percent();
        Require(sector != nullptr, "a sector without data");
        ++read;
    }
    Require(read == qfw.SectorCount(), "sector count and sectors read differ");
    Require(qfw.ErrorCode() == -203, "the end of the sectors is not -203");
}

void CheckReply(const uint8_t* data, size_t size) {
    diag::DeviceRecord record(1, "fuzz", protocol::arbid::MakeId(protocol::mot_controller::kFamilyBase, 0, 3), 0);
    // The lowest bit of the first byte picks the case: 0x03 raises the capacity, 0x02 leaves it as
    // constructed.
    if (size > 0 && (data[0] & 1)) record.configImage.capacity = 100000;  // a capacity beyond the storage
    // The mask keeps the value within 0 to 31, so 0xE3 gives 3. These bytes also stay part of the
    // reply.
    const diag::ReplyContext context{static_cast<uint8_t>(size > 1 ? data[1] & 0x1F : 0), size % 2 == 0};
    (void)diag::ApplyReply(record, data, size, context);
    // Measured against the array's real size, because capacity may have been raised to 100000
    // above.
    Require(record.configImage.length <= record.configImage.data.size(), "image length past its storage");
    Require(Terminated(record.nameText) && Terminated(record.productName) && Terminated(record.customVendor) &&
                Terminated(record.modelLabel),
            "an unterminated record text");
    const diag::DeviceEntry& e = record.entry;
    Require(Terminated(e.name) && Terminated(e.model) && Terminated(e.firmwareVersion) && Terminated(e.hardwareRev) &&
                Terminated(e.vendor) && Terminated(e.bootloaderRev) && Terminated(e.manufactureDate) &&
                Terminated(e.softwareStatus) && Terminated(e.serialNumber) && Terminated(e.busName),
            "an unterminated entry text");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Both checks take the whole input and build their own objects, so neither affects the other
    // or a later run.
    CheckFirmwareFile(data, size);
    CheckReply(data, size);
    return 0;
}
