/*
 * Plays the diagnostic side of a simulated device on top of a transport endpoint. Frames on the
 * request channel go through tp_ until a request is whole, and inBootloader_ then picks the
 * application or the bootloader handler; replies return through the same endpoint. Discovery
 * replies and reports skip the transport and go straight to the sink. Entering or leaving the
 * bootloader starts a countdown that only Update advances. Erase and flash writes share the state
 * that decides whether an application can be started and which version is installed with it.
 */
#include "sim/core/diag_responder.h"

#include <algorithm>
#include <cmath>

#include "protocol/arbitration_id.h"
#include "protocol/common_frames.h"
#include "protocol/diag_device_info.h"
#include "protocol/diag_messages.h"
#include "protocol/diag_transport.h"
#include "protocol/error_codes.h"
#include "protocol/firmware_file.h"
#include "sim/core/application_image.h"

namespace zorv::aldrith::sim {
namespace {

namespace diag = protocol::diag;
namespace arbid = protocol::arbid;

// The device-information reply: what every simulated device shows besides its firmware and identity.
namespace info {
constexpr uint8_t kBootloaderMajor = 3;
constexpr uint8_t kBootloaderMinor = 1;
constexpr uint8_t kSerialMark = 0x5A;
constexpr uint8_t kDay = 19;
constexpr uint8_t kMonth = 8;
constexpr uint16_t kYear = 2022;
constexpr uint8_t kHardwareMajor = 1;
constexpr uint8_t kHardwareMinor = 0;
constexpr size_t kProductNameMax = 31;
constexpr int kNoFirmware = 0xFFFF;
}  // namespace info

constexpr uint8_t kDiscoveryOp = diag::kDiscoveryRequest[diag::kOpAt];
constexpr uint8_t kApplicationRunning = 0x01;
constexpr int kDefaultFirmwareVersion = 0x1600;  // 22.0

// NaN and infinities are refused before the comparisons, so callers can cast an accepted value to
// int. A value such as 22.5 fails the truncation test.
bool WholeInRange(double value, double min, double max) {
    return std::isfinite(value) && value >= min && value <= max && std::trunc(value) == value;
}

}  // namespace

DiagResponder::DiagResponder(SimDevice& device, FrameSink& sink)
    : device_(device),
      sink_(sink),
      base_(device.FamilyBase()),
      number_(device.DeviceNumber()),
      tp_(sink, diag::DiagId(device.FamilyBase(), diag::kTpReplyPart, device.DeviceNumber())),
      deviceId_(device.DeviceNumber()) {}

bool DiagResponder::IsDiagnosticId(uint32_t arbId) { return diag::InDiagnosticClasses(arbId); }

bool DiagResponder::IsBroadcast(uint32_t arbId) {
    return arbId == diag::kDiscoveryRequestId || arbId == diag::kReportRequestId || arbId == diag::kRepollRequestId;
}

void DiagResponder::OnInit() { SendReport(); }

void DiagResponder::OnBroadcast(uint32_t arbId, const uint8_t* data, uint8_t len) {
    // Report requests are answered whatever their data, and even while IgnoreDiagOp is set.
    if (arbId == diag::kReportRequestId || arbId == diag::kRepollRequestId) {
        SendReport();
        return;
    }
    if (arbId != diag::kDiscoveryRequestId || data == nullptr || len < 2) return;
    // A single frame whose payload is the discovery op.
    const uint8_t payload = diag::TpLowNibble(data);
    // The payload length in the header may not exceed the bytes that follow it: with len 2 only a
    // payload of 1 passes.
    if (diag::TpType(data) != diag::kTpSingleFrame || payload == 0 || payload > len - 1 ||
        data[diag::kTpSingleHeaderLength] != kDiscoveryOp) {
        return;
    }
    // Discovery does not go through OnRequest, so the ignore test has to be made here as well.
    if (Ignores(kDiscoveryOp)) return;
    uint8_t frame[diag::kTpFrameLength];
    std::fill(std::begin(frame), std::end(frame), diag::kTpPad);
    frame[diag::kOpAt] = diag::TpSingleHeader(1);
    frame[diag::kTpSingleHeaderLength] = diag::kReplyDiscovery;
    // Discovery carries deviceId_ in the frame ID itself, while a report keeps number_ there and
    // carries deviceId_ in its data.
    sink_.Send(diag::DiagId(base_, diag::kDiscoveryReplyPart, deviceId_), frame, diag::kTpFrameLength);
}

void DiagResponder::OnFrame(uint32_t arbId, const uint8_t* data, uint8_t len) {
    if (arbid::ApiPart(arbId) != diag::kTpRequestPart) return;
    if (auto request = tp_.OnFrame(data, len)) OnRequest(*request);
}

void DiagResponder::Update(int elapsedMs) {
    tp_.Update(elapsedMs);
    if (!restartInMs_) return;
    *restartInMs_ -= std::max(elapsedMs, 0);
    // A negative elapsedMs counts as 0. From 50 ms, steps of 20 leave 30, 10 and then -10, so the
    // third call completes the restart.
    if (*restartInMs_ > 0) return;
    // Clearing the countdown makes the restart fire once and lets a later request schedule a new
    // one.
    restartInMs_.reset();
    if (restartIntoApplication_) {
        inBootloader_ = false;
        // The version goes in before Restart. If flashedVersion_ is empty, the device restarts
        // without an install.
        if (flashedVersion_) device_.InstallApplication(*flashedVersion_);
        device_.Restart();
    }
    // Both directions end in a report; after entering the bootloader, the report is all that the
    // delay was for.
    SendReport();
}

void DiagResponder::OnRequest(std::span<const uint8_t> request) {
    // The empty test protects the read of the op byte. An ignored request is dropped before
    // dispatch, so it changes no state either.
    if (request.empty() || Ignores(request[diag::kOpAt])) return;
    if (inBootloader_) {
        OnBootloaderRequest(request);
    } else {
        OnApplicationRequest(request);
    }
}

void DiagResponder::OnApplicationRequest(std::span<const uint8_t> request) {
    const SimDevice::DiagProfile profile = device_.DiagnosticProfile();
    switch (request[diag::kOpAt]) {
        case diag::kOpDeviceInfo:
            Reply(DeviceInfo());
            break;
        case diag::kOpQuery:
            Reply({diag::kReplyQuery, kApplicationRunning, profile.queryFeatures});
            break;
        case diag::kOpAppStatus:
            Reply(AppStatus());
            break;
        case diag::kOpEnterBootloader:
            Reply({diag::kReplyEnterBootloader});
            // Set at once rather than after the delay, so the very next request already meets the
            // bootloader handler.
            inBootloader_ = true;
            ScheduleRestart(false);
            break;
        case diag::kOpLeaveBootloader:
            // The application is already running, so the request is acknowledged and no restart is
            // scheduled.
            Reply({diag::kReplyLeaveBootloader});
            break;
        case diag::kOpSetId:
            SetId(request);
            break;
        case diag::kOpGetName: {
            Reply(diag::EncodeNameReply(name_));
            break;
        }
        case diag::kOpSetName:
            SetName(request);
            break;
        case diag::kOpConfigRead:
            Reply(ConfigImage({diag::kReplyConfigData}));
            break;
        case diag::kOpConfigWrite:
            // The op byte does not count towards the image, so a request of 4095 bytes is the
            // longest accepted. An oversized or refused image gets no answer.
            if (request.size() - 1 > kMaxConfigImage) break;
            if (!device_.WriteConfigImage(request.subspan(1))) break;
            // Only an accepted write arms the altered read; ConfigImage then spends it on the next
            // read.
            differNextRead_ = readBackDiffers_;
            Reply({diag::kReplyConfigWritten});
            break;
        case diag::kOpConfigCommand:
            if (request.size() < 2) break;
            if (request[diag::kArgAt] == diag::kConfigCommandBlink) {
                // This command does more than blink: it also clears the device's sticky faults.
                device_.ClearStickyFaults();
                ++blinkCount_;
                Reply({diag::kReplyConfigCommand, diag::kConfigCommandBlink});
            } else if (request[diag::kArgAt] == diag::kConfigCommandFactoryDefault) {
                device_.FactoryDefault();
                Reply({diag::kReplyConfigCommand, diag::kConfigCommandFactoryDefault});
            } else if (request[diag::kArgAt] == diag::kConfigCommandRead) {
                Reply(ConfigImage({diag::kReplyConfigCommand, diag::kConfigCommandRead}));
            }
            break;
        default:
            break;  // flash ops and unknown ops go unanswered in the application
    }
}

void DiagResponder::OnBootloaderRequest(std::span<const uint8_t> request) {
    switch (request[diag::kOpAt]) {
        case diag::kOpDeviceInfo:
            Reply(DeviceInfo());
            break;
        case diag::kOpQuery:
            // The running flag is clear and, unlike the application's reply, no feature byte
            // follows.
            Reply({diag::kReplyQuery, 0x00});
            break;
        case diag::kOpAppStatus:
            Reply(AppStatus());
            break;
        case diag::kOpEnterBootloader:
            Reply({diag::kReplyEnterBootloader});
            break;
        case diag::kOpErase:
            Erase();
            Reply({diag::kReplyErase});
            break;
        case diag::kOpFlashWrite:
            FlashWrite(request);
            break;
        case diag::kOpLeaveBootloader:
            if (!applicationPresent_) break;  // nothing to run: no answer
            Reply({diag::kReplyLeaveBootloader});
            // inBootloader_ stays true until Update finishes the countdown, so requests arriving
            // meanwhile are still handled here.
            ScheduleRestart(true);
            break;
        default:
            break;  // the bootloader knows nothing else
    }
}

void DiagResponder::Reply(std::initializer_list<uint8_t> bytes) {
    const std::vector<uint8_t> message(bytes);
    tp_.Reply(message);
}

std::vector<uint8_t> DiagResponder::DeviceInfo() const {
    const SimDevice::DiagProfile profile = device_.DiagnosticProfile();
    // Between a flash write and the restart this is still the device's current version, because
    // flashedVersion_ is installed only in Update. After an erase with nothing written there is no
    // version to name.
    const int firmware = inBootloader_ && !applicationPresent_ ? info::kNoFirmware : FirmwareVersion();
    diag::DeviceInfoReply r;
    r.firmwareMajor = static_cast<uint8_t>(protocol::common_frames::VersionMajor(firmware));
    r.firmwareMinor = static_cast<uint8_t>(protocol::common_frames::VersionMinor(firmware));
    r.bootloaderMajor = info::kBootloaderMajor;
    r.bootloaderMinor = info::kBootloaderMinor;
    // Built from number_ rather than deviceId_, so the serial stays the same after a set ID.
    r.serialLow[0] = static_cast<uint8_t>(number_);
    r.serialLow[1] = static_cast<uint8_t>(arbid::DeviceTypeField(base_));
    r.serialLow[2] = info::kSerialMark;
    r.day = info::kDay;
    r.month = info::kMonth;
    r.year = info::kYear;
    r.hardwareMajor = info::kHardwareMajor;
    r.hardwareMinor = info::kHardwareMinor;
    r.productCode = profile.productCode;
    // A string_view must not be built from a null pointer, so a missing name becomes an empty one.
    const std::string_view name = profile.productName == nullptr ? "" : profile.productName;
    std::copy_n(name.begin(), std::min(name.size(), info::kProductNameMax), r.productName.begin());
    return diag::EncodeDeviceInfoReply(r);
}

std::vector<uint8_t> DiagResponder::AppStatus() const {
    // applicationPresent_ counts only in the bootloader; a running application reports itself
    // present.
    const bool present = inBootloader_ ? applicationPresent_ : true;
    return diag::EncodeAppStatus(present, static_cast<uint16_t>(minAppVersion_));
}

std::vector<uint8_t> DiagResponder::ConfigImage(std::initializer_list<uint8_t> head) {
    std::vector<uint8_t> reply(head);
    std::vector<uint8_t> image = device_.ReadConfigImage();
    if (differNextRead_) {
        const size_t at = device_.DiagnosticProfile().readBackDiffOffset;
        // Flipping the lowest bit always yields a different byte, for example 0x10 becomes 0x11.
        // An offset past the image changes nothing.
        if (at < image.size()) image[at] ^= 0x01;
        differNextRead_ = false;
        // The switch is spent together with the armed read, so later writes read back unaltered
        // until the input is set again.
        readBackDiffers_ = false;
    }
    // The head shares the message limit with the image: a two-byte head leaves one image byte less
    // than a one-byte head. What does not fit is cut from the end.
    const size_t room = diag::kTpMaxMessageLength - reply.size();
    reply.insert(reply.end(), image.begin(), image.begin() + static_cast<std::ptrdiff_t>(std::min(room, image.size())));
    return reply;
}

void DiagResponder::SetName(std::span<const uint8_t> request) {
    // {C7, 00, k, k bytes}: the name ends at its first NUL.
    if (request.size() < 3) return;
    // The stated length is capped by what arrived: k = 10 with only 4 text bytes gives 4.
    const std::span<const uint8_t> bytes = request.subspan(
        diag::kNameTextAt, std::min<size_t>(request[diag::kSetNameLengthAt], request.size() - diag::kNameTextAt));
    const auto end = std::find(bytes.begin(), bytes.end(), uint8_t{0});
    // Longer names are cut to kMaxNameLength. With k = 0 or a leading NUL the name becomes empty,
    // which is still acknowledged.
    const size_t length = std::min<size_t>(static_cast<size_t>(end - bytes.begin()), kMaxNameLength);
    name_.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
    Reply({diag::kReplyNameSet});
}

void DiagResponder::SetId(std::span<const uint8_t> request) {
    // {BD, x, m, FF} asks for m; {BD, 02} confirms it. Blink requests and anything else only get the answer.
    if (request.size() == diag::kSetIdRequestLength && request[diag::kSetIdAskAt] == diag::kSetIdAsk &&
        request[diag::kSetIdNumberAt] <= kMaxDeviceId) {
        // Only remembered until the confirmation. A newer ask replaces it, while a number above 62
        // leaves an earlier one pending.
        pendingId_ = request[diag::kSetIdNumberAt];
    } else if (request.size() == 2 && request[diag::kArgAt] == diag::kSetIdConfirm && pendingId_) {
        deviceId_ = *pendingId_;
        // A repeated confirmation without a new ask changes nothing.
        pendingId_.reset();
    }
    Reply({diag::kReplySetId, 0x00});
}

void DiagResponder::FlashWrite(std::span<const uint8_t> request) {
    // {B1, address u32 big-endian, data}: at least one data byte.
    if (request.size() < diag::kFlashWriteHeader + 1) return;
    const std::span<const uint8_t> data = request.subspan(diag::kFlashWriteHeader);
    const uint32_t address = diag::FlashAddress(request.data());
    // Data that would run past the last address is refused: not written, not answered.
    if (!protocol::firmware_file::FitsAddressSpace(address, data.size())) return;
    // The version comes from the lowest address, whatever the order of writes: 0x8000, 0x4000,
    // 0xC000 keeps the one found at 0x4000. Writing the same address again does not replace it.
    if (!lowestFlashedAddress_ || address < *lowestFlashedAddress_) {
        lowestFlashedAddress_ = address;
        flashedVersion_ = application_image::VersionOf(data);
    }
    // Bytes are summed in order of arrival, not by address, and a rewritten sector is added again.
    // The sector count likewise counts writes.
    checksum_.Add(data);
    ++flashedSectors_;
    applicationPresent_ = true;
    Reply({diag::kReplyFlashWrite});
}

// The lowest address, version and checksum accumulate over writes. Without this reset, a new image
// starting at a higher address than the last would keep the old version.
void DiagResponder::Erase() {
    applicationPresent_ = false;
    flashedSectors_ = 0;
    checksum_.Reset();
    lowestFlashedAddress_.reset();
    flashedVersion_.reset();
}

void DiagResponder::ScheduleRestart(bool intoApplication) {
    // A repeat in the same direction does not prolong the delay. The opposite direction replaces
    // the pending restart: a leave 10 ms after an enter gives a single report, 60 ms after the
    // enter.
    if (restartInMs_ && restartIntoApplication_ == intoApplication) return;  // already on its way
    restartInMs_ = kRestartReportDelayMs;
    restartIntoApplication_ = intoApplication;
}

void DiagResponder::SendReport() {
    uint8_t report[diag::kTpFrameLength] = {};
    diag::WriteReportId(report, static_cast<uint8_t>(deviceId_));
    sink_.Send(diag::DiagId(base_, diag::kReportPart, number_), report, diag::kTpFrameLength);
}

bool DiagResponder::Ignores(uint8_t op) const {
    // 0 means that no op is ignored, so op 0 cannot be singled out.
    return ignoredOp_ == kIgnoreEveryOp || (ignoredOp_ != 0 && op == ignoredOp_);
}

int DiagResponder::FirmwareVersion() const {
    double value = 0;
    // The default of 22.0 also covers a value that is no 16-bit whole number, such as 5632.5.
    if (device_.GetPhysicsValue("FirmwareVersion", value) != error::kOk || !WholeInRange(value, 0, 0xFFFF)) {
        return kDefaultFirmwareVersion;
    }
    return static_cast<int>(value);
}

std::optional<int> DiagResponder::SetPhysicsInput(const std::string& name, double value) {
    if (name == "IgnoreDiagOp") {
        if (!WholeInRange(value, 0, 255)) return error::kInvalidParam;
        ignoredOp_ = static_cast<int>(value);
    } else if (name == "MinAppVersion") {
        if (!WholeInRange(value, 0, 0xFFFF)) return error::kInvalidParam;
        minAppVersion_ = static_cast<int>(value);
    } else if (name == "ConfigReadBackDiffers") {
        readBackDiffers_ = value != 0;
        // Switching off also disarms a read that an earlier write had armed.
        if (!readBackDiffers_) differNextRead_ = false;
    } else if (name == "DeviceId" || name == "BlinkCount" || name == "InBootloader" || name == "FlashedSectors" ||
               name == "FlashChecksum") {
        return error::kInvalidParam;  // values the device reports, not inputs
    } else {
        return std::nullopt;
    }
    return error::kOk;
}

std::optional<int> DiagResponder::GetPhysicsValue(const std::string& name, double& value) const {
    if (name == "IgnoreDiagOp") {
        value = ignoredOp_;
    } else if (name == "MinAppVersion") {
        value = minAppVersion_;
    } else if (name == "ConfigReadBackDiffers") {
        // Reads 1 from setting the switch until the altered image has been served.
        value = readBackDiffers_ || differNextRead_ ? 1 : 0;
    } else if (name == "DeviceId") {
        value = deviceId_;
    } else if (name == "BlinkCount") {
        value = blinkCount_;
    } else if (name == "InBootloader") {
        value = inBootloader_ ? 1 : 0;
    } else if (name == "FlashedSectors") {
        value = flashedSectors_;
    } else if (name == "FlashChecksum") {
        // An Adler-32 over no bytes is 1, so 0 is given explicitly while nothing has been flashed.
        value = flashedSectors_ == 0 ? 0 : checksum_.Value();
    } else {
        return std::nullopt;
    }
    return error::kOk;
}

}  // namespace zorv::aldrith::sim
