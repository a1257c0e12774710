/*
 * Plays the part of a bus device that its concrete kinds have in common: config parameters,
 * robot-enable tracking, scheduled status frames, resets and the config image. Frames from the
 * robot go to the parameter responder or on to the device's own hook, and time enters through
 * Update. Outgoing status frames are filled by a device hook and scrambled here. Init must run
 * before the device is used, because its power-up reset fills the schedule. Parameters can change
 * through the bus or through a written config image, and both routes end in OnParameterChanged.
 */
#include "sim/core/protocol_device.h"

#include <algorithm>
#include <cmath>

#include "protocol/arbitration_id.h"
#include "protocol/common_frames.h"
#include "protocol/error_codes.h"

namespace zorv::aldrith::sim {
namespace {

namespace arbid = protocol::arbid;
namespace common = protocol::common_frames;
using protocol::ScrambleSelector;

constexpr int kMaxFirmwareVersion = 0xFFFF;

// The physics inputs that must be whole numbers in a range.
bool WholeInRange(double value, double min, double max) {
    // The finite and range checks make the callers' later cast to int well defined. 2.5 fails the
    // trunc test, and NaN and infinities fail the first one.
    return std::isfinite(value) && value >= min && value <= max && std::trunc(value) == value;
}

// The frame tables name an API part with manufacturer 4's bits (mot_controller::api::kMainControl).
constexpr uint32_t TableApiPart(uint32_t arbId) { return arbid::kManufacturerBits | arbid::ApiPart(arbId); }

}  // namespace

ProtocolDevice::ProtocolDevice(uint32_t deviceNumber, uint32_t familyBase, FrameSink& sink,
                               std::span<const protocol::FrameRow> statusFrames,
                               std::span<const ParameterDefault> parameterDefaults, protocol::ScrambleKeyKind keyKind,
                               const frames::ProtocolApiParts& api)
    : SimDevice(deviceNumber, familyBase, sink),
      statusFrames_(statusFrames),
      api_(api),
      keyKind_(keyKind),
      responder_(parameterDefaults, *this) {}

// The power-up reset belongs here and not in the constructor, where a virtual call would reach
// this class's empty OnReset instead of the derived device's.
int ProtocolDevice::Init() {
    Reset(kResetFlagPowerUp);
    return error::kOk;
}

int ProtocolDevice::OnFrameFromRobot(uint32_t arbId, const uint8_t* data, uint8_t len) {
    const uint32_t fullApi = TableApiPart(arbId);
    if (fullApi == api_.paramSet || fullApi == api_.paramRequest) {
        const ConfigParam request = DecodeConfigParam(data, len);
        // A set and a request are both answered with one response frame that holds the responder's
        // reply, so the sender of a set also hears back.
        const ConfigParam reply =
            fullApi == api_.paramSet ? responder_.OnSet(request) : responder_.OnGet(request);
        uint8_t frame[kConfigParamFrameLength];
        EncodeConfigParam(reply, frame);
        Send(api_.paramResponse, frame, kConfigParamFrameLength);
        return error::kOk;
    }
    return OnDeviceFrame(fullApi, data, len);
}

void ProtocolDevice::OnRobotEnableFrame(const uint8_t* data, uint8_t len) {
    // The zeroed copy lets a short frame be read as if padded with zeros, and bytes past the
    // eighth are dropped. An empty frame counts as disabled.
    uint8_t frame[8] = {};
    std::copy_n(data, std::min<int>(len, 8), frame);
    robotEnabled_ = len > 0 && protocol::ReadFlag(frame, common::kRobotEnabled);
    // The age restarts for a frame that says disabled too, since it measures only how recently a
    // frame came.
    sinceEnableFrameMs_ = 0;
}

void ProtocolDevice::Update(int elapsedMs) {
    const int elapsed = std::max(elapsedMs, 0);
    // Saturate: a device left alone for a long time stays timed out without overflowing.
    sinceEnableFrameMs_ = std::min(sinceEnableFrameMs_ + elapsed, kEnableTimeoutMs + 1);
    // The enable age is moved on first, so Advance already sees a timed-out enable. The base
    // update comes last and works with the device state at the end of this step.
    Advance(elapsed);
    SimDevice::Update(elapsed);
}

int ProtocolDevice::SetPhysicsInput(const std::string& name, double value) {
    if (name == "FirmwareVersion") {
        // A value out of range returns before the assignment, so a refused input changes nothing.
        if (!WholeInRange(value, 0, kMaxFirmwareVersion)) return error::kInvalidParam;
        firmwareVersion_ = static_cast<int>(value);
    } else if (name == "FirmwareFlag") {
        firmwareFlag_ = value != 0;
    } else if (name == "Reset") {
        if (value != 0) Reset(kResetFlagCommanded);
    } else if (name == "ScrambleSelector") {
        if (!WholeInRange(value, 0, 3)) return error::kInvalidParam;
        scrambleSelector_ = static_cast<ScrambleSelector>(static_cast<int>(value));
    } else {
        return error::kInvalidParam;  // the library lets only listed names through
    }
    return error::kOk;
}

// An unknown name returns an error and leaves `value` untouched. "Reset" is among those, as it can
// only be set.
int ProtocolDevice::GetPhysicsValue(const std::string& name, double& value) {
    if (name == "FirmwareVersion") {
        value = firmwareVersion_;
    } else if (name == "FirmwareFlag") {
        value = firmwareFlag_ ? 1 : 0;
    } else if (name == "ScrambleSelector") {
        value = static_cast<int>(scrambleSelector_);
    } else if (name == "ResetCount") {
        value = resetCount_;
    } else if (name == "RobotEnabled") {
        value = RobotEnabled() ? 1 : 0;
    } else {
        return error::kInvalidParam;
    }
    return error::kOk;
}

void ProtocolDevice::FactoryDefault() {
    // Takes the same path as a parameter set from the bus, with the key in the value position, but
    // the reply is dropped and no response frame is sent.
    responder_.OnSet(ConfigParam{ConfigParamResponder::kFactoryDefaultParam, 0, ConfigParamResponder::kFactoryDefaultKey, 0});
}

void ProtocolDevice::ClearStickyFaults() { responder_.OnSet(ConfigParam{ConfigParamResponder::kClearStickyFaultsParam, 0, 0, 0}); }

void ProtocolDevice::Restart() { Reset(kResetFlagCommanded); }

void ProtocolDevice::InstallApplication(int firmwareVersion) {
    // Out-of-range versions are clamped here, not refused as in SetPhysicsInput: 70000 becomes
    // 65535. No reset follows, so the caller must ask for one if it wants it.
    firmwareVersion_ = std::clamp(firmwareVersion, 0, kMaxFirmwareVersion);
}

// Starts from the stored image and overlays the live parameters, so a parameter changed over the
// bus since the last image write shows up here. Words without a view come back as stored.
std::vector<uint8_t> ProtocolDevice::ReadConfigImage() const {
    std::vector<uint8_t> image = StoredConfigImage();
    for (const ImageView& view : ImageViews()) {
        const int32_t value = Parameters().Value(view.param, view.ordinal);
        // A word as written that still says the parameter's value reads back as written (a flag
        // word may say "set" with any non-zero value).
        if (ParamValueOf(view, ReadImageWord(image, view.word)) == value) continue;
        WriteImageWord(image, view.word, ImageWordOf(view, value));
    }
    return image;
}

bool ProtocolDevice::WriteConfigImage(std::span<const uint8_t> image) {
    // Stored before the views are applied, so words that no view covers are kept as well and
    // ReadConfigImage can return them.
    StoreConfigImage(image);
    for (const ImageView& view : ImageViews()) {
        // An image too short to hold this word leaves its parameter as it is.
        if (!HasImageWord(image, view.word)) continue;
        const int32_t value = ParamValueOf(view, ReadImageWord(image, view.word));
        const auto param = static_cast<uint32_t>(view.param);
        // An unchanged value is skipped so that the device does not react to a change that did not
        // happen.
        if (Parameters().Value(param, view.ordinal) == value) continue;
        // Stored as a config-parameter set would store it, and acted on the same way.
        const ConfigParam set{param, view.ordinal, value, 0};
        Parameters().Set(param, view.ordinal, {value, 0});
        // Calls the device hook directly, because ParameterChanged could put the factory image
        // back over the one just stored.
        OnParameterChanged(set);
    }
    return true;
}

std::span<const ImageView> ProtocolDevice::ImageViews() const {
    // Without an identity there are no views, so image reads and writes touch only the stored
    // bytes.
    return Identity() == nullptr ? std::span<const ImageView>() : Identity()->imageLayout.views;
}

void ProtocolDevice::ParameterChanged(const ConfigParam& param) {
    // A factory default also returns the config image to the factory one.
    if (param.param == ConfigParamResponder::kFactoryDefaultParam) RestoreFactoryConfigImage();
    OnParameterChanged(param);
}

int ProtocolDevice::OnDeviceFrame(uint32_t, const uint8_t*, uint8_t) { return error::kOk; }

void ProtocolDevice::Advance(int) {}

// By default no table frame is built. A derived device fills the payload and returns true for each
// part it sends, and may change the length and the scramble selector.
bool ProtocolDevice::BuildDeviceStatusFrame(uint32_t, uint8_t (&)[kMaxPayload], uint8_t&,
                                            std::optional<protocol::ScrambleSelectorBits>&) {
    return false;
}

void ProtocolDevice::OnReset(bool) {}

void ProtocolDevice::OnParameterChanged(const ConfigParam&) {}

void ProtocolDevice::EnableFirmwareFrame(bool enable) {
    if (enable == firmwareFrameEnabled_) return;
    firmwareFrameEnabled_ = enable;
    // A period of 0 takes the frame off the schedule. The real period stays in periods_, so
    // enabling brings back the last one set.
    Scheduler().SetPeriod(api_.firmwareVersion, enable ? periods_[api_.firmwareVersion] : 0);
}

void ProtocolDevice::SetStatusFramePeriod(uint32_t arbId, uint8_t periodMs) {
    const auto apiPart = OwnApiPart(arbId);
    if (!apiPart) return;
    const auto known = periods_.find(*apiPart);
    if (known == periods_.end()) return;  // not a frame this device sends
    // Recorded before the check below, so a period set while the firmware frame is off takes
    // effect once it is enabled again.
    known->second = periodMs;
    if (*apiPart == api_.firmwareVersion && !firmwareFrameEnabled_) return;
    Scheduler().SetPeriod(*apiPart, periodMs);
}

uint8_t ProtocolDevice::StatusFramePeriod(uint32_t arbId) const {
    const auto apiPart = OwnApiPart(arbId);
    if (!apiPart) return 0;
    const auto known = periods_.find(*apiPart);
    // Table periods can be longer than a byte holds, so 1000 ms is reported as 255. A disabled
    // firmware frame still reports its recorded period.
    return known == periods_.end() ? 0 : static_cast<uint8_t>(std::min<uint32_t>(known->second, 255));
}

std::optional<uint32_t> ProtocolDevice::OwnApiPart(uint32_t arbId) const {
    // With the API part blanked, only an ID of this device equals its own base ID. This turns away
    // IDs with another device number or family.
    if (arbid::WithApiPart(arbId, 0) != ArbId(0)) return std::nullopt;
    return TableApiPart(arbId);
}

bool ProtocolDevice::BuildStatusFrame(uint32_t apiPart, uint8_t (&data)[kMaxPayload], uint8_t& len) {
    if (apiPart == api_.firmwareVersion) {
        // The firmware frame is sent right here, unscrambled, and false then tells the caller that
        // there is nothing left to send.
        SendFirmwareFrame();
        return false;
    }
    const protocol::FrameRow* spec = protocol::FindFrameRow(statusFrames_, apiPart);
    if (spec == nullptr) return false;
    // A copy, so the device hook can alter or clear the selector for this one frame without
    // touching the shared table. A cleared selector sends the frame plain.
    std::optional<protocol::ScrambleSelectorBits> selector = spec->selector;
    len = kMaxPayload;
    if (!BuildDeviceStatusFrame(apiPart, data, len, selector)) return false;
    if (selector) {
        protocol::ScrambleStatusFrame(data, *selector, scrambleSelector_, keyKind_, static_cast<int>(DeviceNumber()));
    }
    return true;
}

void ProtocolDevice::StartSchedule() {
    // Clearing drops any periods set at run time, so a reset brings back the table's values.
    periods_.clear();
    for (const protocol::FrameRow& spec : statusFrames_) {
        periods_[spec.apiPart] = spec.periodMs;
        Scheduler().SetPeriod(spec.apiPart, spec.periodMs);
    }
    periods_[api_.firmwareVersion] = api_.firmwareVersionPeriodMs;
    Scheduler().SetPeriod(api_.firmwareVersion, firmwareFrameEnabled_ ? api_.firmwareVersionPeriodMs : 0);
}

void ProtocolDevice::SendResetFrame() {
    uint8_t data[kMaxPayload] = {};
    protocol::WriteField(data, common::kResetCount, resetCount_);
    protocol::WriteField(data, common::kResetFlags, resetFlags_);
    Send(api_.resetStatus, data, kMaxPayload);
}

void ProtocolDevice::SendFirmwareFrame() {
    uint8_t data[kMaxPayload] = {};
    protocol::WriteField(data, common::kFirmwareVersion, firmwareVersion_);
    protocol::WriteFlag(data, common::kFirmwareFlag, firmwareFlag_);
    Send(api_.firmwareVersion, data, kMaxPayload);
}

// The order matters: the enable state is read before OnReset can disturb it, the count and flags
// are set before the reset frame reports them, and the firmware frame is switched on before
// StartSchedule looks at that flag. The firmware version and scramble selector are not touched
// here.
void ProtocolDevice::Reset(uint16_t flags) {
    const bool wasEnabled = RobotEnabled();
    ++resetCount_;
    resetFlags_ = flags;
    firmwareFrameEnabled_ = true;
    StartSchedule();
    OnReset(wasEnabled);
    SendResetFrame();
    SendFirmwareFrame();
}

}  // namespace zorv::aldrith::sim
