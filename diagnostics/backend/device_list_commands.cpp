// The device commands the tool asks for: blink, calibration, factory default, config write and
// read, and the device's name. Set ID has a file of its own.

#include <algorithm>
#include <cstring>
#include <string>

#include "diagnostics/backend/device_list.h"
#include "diagnostics/backend/device_list_command_scope.h"
#include "diagnostics/backend/diag_error_code.h"
#include "diagnostics/backend/diag_requests.h"
#include "diagnostics/backend/records/device_info.h"
#include "platform/can/can_comm.h"
#include "protocol/arbitration_id.h"
#include "protocol/device_families.h"
#include "protocol/diag_messages.h"
#include "protocol/diag_transport.h"
#include "protocol/plain_frame.h"
#include "protocol/pneumatics_frames.h"
#include "protocol/power_panel_frames.h"
#include "protocol/tirrel_imu_frames.h"

namespace zorv::aldrith::diagnostics {
namespace {

namespace wire = protocol::diag;

constexpr uint16_t kShortBufferSize = 10;
constexpr uint16_t kConfigBufferSize = 500;
// A config write: the op byte and the image must fit one transport message (4095 bytes).
constexpr uint32_t kMaxConfigImageBytes = wire::kTpMaxMessageLength - 1;
constexpr uint32_t kMaxConfigImageCapacity = 5000 - 10;
// Sizes the request array in SetDeviceName and keeps the name's length within its single byte.
constexpr std::size_t kMaxNameBytes = 197;

// How a family's devices blink.
enum class BlinkWay : uint8_t {
    kTransport,        // the blink request of the diagnostic transport
    kPlain,            // the family's plain frame
    kPlainIfSecondImu  // the plain frame for the second IMU model (by its product name), else the transport
};

struct BlinkBinding {
    protocol::DeviceFamilyId family;
    BlinkWay way;
    protocol::PlainFrame frame;  // for the plain ways: sent on the device's key with the frame's API part
};

constexpr BlinkBinding kBlinkBindings[] = {
    {protocol::DeviceFamilyId::kMorvoQrk, BlinkWay::kTransport, {}},
    {protocol::DeviceFamilyId::kMorvoZd, BlinkWay::kTransport, {}},
    {protocol::DeviceFamilyId::kPellanTvk, BlinkWay::kTransport, {}},
    {protocol::DeviceFamilyId::kVortisk, BlinkWay::kTransport, {}},
    {protocol::DeviceFamilyId::kTirrelImu, BlinkWay::kPlainIfSecondImu, protocol::tirrel_imu::kSecondModelBlink},
    {protocol::DeviceFamilyId::kLumetta, BlinkWay::kTransport, {}},
    {protocol::DeviceFamilyId::kGantrel, BlinkWay::kTransport, {}},
    {protocol::DeviceFamilyId::kPowerPanel, BlinkWay::kPlain, protocol::kmb::kBlink},
    {protocol::DeviceFamilyId::kPneumatics, BlinkWay::kPlain, protocol::vxm::kBlink},
};
// A family without a binding would answer every blink with "not supported".
static_assert(protocol::EveryFamilyBoundOnce(kBlinkBindings),
              "each family of the families table has one blink");
// A key tells its device type only: families that share one blink alike.
static_assert(protocol::BoundAlikePerDeviceType(kBlinkBindings,
                                                [](const BlinkBinding& a, const BlinkBinding& b) {
                                                    return a.way == b.way && a.frame.apiPart == b.frame.apiPart;
                                                }),
              "one device type, one blink");

// The blink of a device by its key's family (device type and manufacturer), or null.
const BlinkBinding* BlinkOf(uint32_t keyId) {
    // The device type picks a family and the second test checks the manufacturer, so a known type
    // from another maker gets null and its blink is refused as not supported.
    const protocol::DeviceFamily* family = protocol::FindFamilyByDeviceType(protocol::arbid::DeviceTypeField(keyId));
    if (family == nullptr || family->FamilyBase() != protocol::arbid::Family(keyId)) return nullptr;
    return protocol::FindBinding(kBlinkBindings, family->id);
}
constexpr const char* kTirrel2Prefix = "tirrel 2";

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Sends one frame on the device's own key with only the API part replaced, outside the transport
// session; okay means the platform took the frame, not that the device acted on it.
int SendPlain(const DeviceRecord& record, const protocol::PlainFrame& frame) {
    const uint32_t id = protocol::arbid::WithApiPart(record.entry.keyId, frame.apiPart);
    const int status = platform::can::CANbus_SendFrame(id, frame.data, frame.length, record.entry.busName, false);
    return status == 0 ? ZORV_DI_OKAY : ZORV_DI_CouldNotSendCanFrame;
}

}  // namespace

// The session is opened first, then the query goes out over it; a device that does not answer
// fails the command here, before the command's own request is sent.
int DeviceList::OpenCommandSession(TpSession& session, DeviceRecord& record, uint8_t* rxBuffer,
                                   uint16_t rxCapacity) {
    OpenTpSession(session, rxBuffer, rxCapacity, record.entry, separationTimePace_);
    return Ask(session, record, diag_requests::kQueryCommand) ? ZORV_DI_OKAY : ZORV_DI_EcuIsNotPresent;
}

int DeviceList::BeginCommand(const DeviceEntry& entry, DeviceRecord*& record, TpSession& session,
                             uint8_t* rxBuffer, uint16_t rxCapacity, bool refreshBase) {
    const std::string bus = EntryText(entry.busName);
    record = FindRecord(bus, entry.keyId);
    if (record == nullptr) return ZORV_DI_InvalidDeviceSpec;
    // Must come before the session is opened, since the session's three IDs are derived from this
    // base; when the inventory does not know the key, the base already in the record is kept.
    if (refreshBase) {
        uint32_t tpBaseId = 0;
        if (LookupReal(bus, entry.keyId, &tpBaseId) > 0) record->entry.tpBaseId = tpBaseId;
    }
    // Set only once there is a record; the CommandScope of the calling command puts the state back
    // to idle.
    SetTaskState(kTaskCommand);
    return OpenCommandSession(session, *record, rxBuffer, rxCapacity);
}

// Runs from the CommandScope destructor after a command that called DeviceChanged. It covers the
// tracked records of all buses, not just the command's own: with their link bits gone the refresh
// opens those devices again, and the zero paces take away its delays until it raises them step by
// step.
void DeviceList::AfterDeviceChange() {
    separationTimePace_ = 0;
    stepDelayPaceUs_ = 0;
    for (auto& [bus, records] : devices_) {
        for (auto& [key, record] : records) {
            if (HasFlags(record, kFlagTracked)) record.entry.linkFlags &= ~kLinkBits;
        }
    }
}

int DeviceList::Blink(const DeviceEntry& entry, uint8_t /*on: every blink is the same*/) {
    // Declared first so that it outlives the session, and so that the stream is open before
    // BeginCommand sends its query. The early returns below still close the stream through it.
    CommandScope scope(*this, entry);
    DeviceRecord* record = nullptr;
    TpSession session;
    uint8_t buffer[kShortBufferSize];
    if (const int result = BeginCommand(entry, record, session, buffer, sizeof buffer, true); result != 0) {
        return result;
    }
    // A set-ID request that carries the number the device already has, so the number stays: device
    // 5 with the blink mode flag gets {op, 3, 5, 3}, without it {op, 0, 5, 3}.
    const uint8_t request[] = {diag_requests::kSetId.op, static_cast<uint8_t>(HasFlags(*record, kFlagBlinkMode) ? 3 : 0),
                               static_cast<uint8_t>(protocol::arbid::DeviceNumber(record->entry.keyId)), 3};
    if (!AskWith(session, *record, diag_requests::kSetId, request, sizeof request)) return ZORV_DI_CouldNotReqSetId;
    return BlinkDevice(session, *record);
}

int DeviceList::BlinkDevice(TpSession& session, DeviceRecord& record) {
    const BlinkBinding* binding = BlinkOf(record.entry.keyId);
    if (binding == nullptr) return ZORV_DI_FeatureNotSupported;
    if (binding->way == BlinkWay::kPlain) return SendPlain(record, binding->frame);
    // The key does not tell the two IMU models apart, so the product name decides: one starting
    // with "Tirrel 2", in whatever case, takes the plain frame; another name, or an empty one,
    // takes the transport.
    if (binding->way == BlinkWay::kPlainIfSecondImu &&
        Lower(EntryText(record.productName)).starts_with(kTirrel2Prefix)) {
        return SendPlain(record, binding->frame);
    }
    const DiagRequest& blink = diag_requests::kBlink;
    const int sent = session.SendOp2(record.entry.busName, blink.op, static_cast<uint8_t>(blink.argument));
    // A request the session did not accept returns the session's own code; an accepted one returns
    // 1 when the reply came and 0 when it did not.
    if (sent != TpSession::kSendAccepted) return sent;
    return AwaitReply(session, record, blink) ? 1 : 0;
}

int DeviceList::EnterCalibration(const DeviceEntry& entry, uint32_t /*calibrationType: one frame for all*/) {
    const DeviceRecord* record = FindRecord(EntryText(entry.busName), entry.keyId);
    if (record == nullptr) return ZORV_DI_InvalidDeviceSpec;
    const std::string model = Lower(EntryText(record->entry.model));
    if (model.find("tirrel") == std::string::npos) return ZORV_DI_FeatureNotSupported;
    namespace imu = protocol::tirrel_imu;
    // An IMU on a ribbon is cabled to a motor controller.
    const uint32_t base = model.find("ribbon") != std::string::npos ? imu::kEnterCalibrationThroughControllerId
                                                                     : imu::kEnterCalibrationOnBusId;
    // The device number is ORed into the low bits of the base ID, so device 5 is addressed at base
    // + 5; this relies on the base having those bits clear.
    const uint32_t id = protocol::arbid::DeviceNumber(record->entry.keyId) | base;
    const protocol::PlainFrame& frame = imu::kEnterCalibration;
    const int status = platform::can::CANbus_SendFrame(id, frame.data, frame.length, record->entry.busName, false);
    return status == 0 ? ZORV_DI_OKAY : ZORV_DI_CouldNotSendCanFrame;
}

int DeviceList::FactoryDefault(const DeviceEntry& entry) {
    CommandScope scope(*this, entry);
    DeviceRecord* record = nullptr;
    TpSession session;
    uint8_t buffer[kShortBufferSize];
    if (const int result = BeginCommand(entry, record, session, buffer, sizeof buffer, true); result != 0) {
        return result;
    }
    return Ask(session, *record, diag_requests::kFactoryDefault) ? ZORV_DI_OKAY : ZORV_DI_CouldNotReqFactoryDefault;
}

int DeviceList::SetConfigs(const DeviceEntry& entry, const config2::DeviceConfigImage& image,
                           config2::DeviceConfigImage& readBack) {
    // Emptied first so that every error return leaves the caller with no image.
    readBack.length = 0;
    // The first frame's 12-bit length holds the op byte and at most 4094 image bytes.
    if (image.capacity > kMaxConfigImageCapacity || image.length > kMaxConfigImageBytes) {
        return ZORV_DI_CompileSzIsWrong;
    }
    CommandScope scope(*this, entry);
    // BeginCommand is not used because the writable flag has to be checked between finding the
    // record and sending the first request; the TP base is used as the record has it.
    DeviceRecord* record = FindRecord(EntryText(entry.busName), entry.keyId);
    if (record == nullptr) return ZORV_DI_InvalidDeviceSpec;
    if (!HasFlags(*record, kFlagConfigWritable)) return ZORV_DI_FeatureNotSupported;
    SetTaskState(kTaskCommand);
    TpSession session;
    uint8_t buffer[kConfigBufferSize];
    if (const int result = OpenCommandSession(session, *record, buffer, sizeof buffer); result != 0) return result;
    // Marked after the device has answered the query but before the write, so a write whose reply
    // is lost still makes the refresh open the devices again.
    scope.DeviceChanged();

    txBuffer_[wire::kOpAt] = diag_requests::kConfigWrite.op;
    std::memcpy(txBuffer_ + wire::kConfigImageAt, image.data.data(), image.length);
    if (!AskWith(session, *record, diag_requests::kConfigWrite, txBuffer_, image.length + wire::kConfigImageAt)) {
        return ZORV_DI_CouldNotWriteConfigs;
    }
    if (HasFlags(*record, kFlagConfigWritable)) ReadConfigs(session, *record);

    std::lock_guard<std::mutex> lock(recordsMutex_);
    // The smallest of the three wins: 300 bytes held and room for 200 copy 200, still with an okay
    // result. The caller must set readBack.capacity beforehand, as only the length is reset here.
    const uint32_t n = std::min({record->configImage.length, readBack.capacity, config2::kImageDataBytes});
    std::memcpy(readBack.data.data(), record->configImage.data.data(), n);
    readBack.length = n;
    return ZORV_DI_OKAY;
}

int DeviceList::GetConfigs(const DeviceEntry& entry, config2::DeviceConfigImage& out) {
    out.length = 0;
    const std::string bus = EntryText(entry.busName);
    // Held from the look-up to the end of the copy, since another thread may move or replace the
    // record meanwhile. The mutex is not recursive, so FindRecord must not take it itself.
    std::lock_guard<std::mutex> lock(recordsMutex_);
    const DeviceRecord* record = FindRecord(bus, entry.keyId);
    if (record == nullptr) return ZORV_DI_InvalidDeviceSpec;
    // Not the reply flag: a refresh clears it while it re-reads, and the image read before is still
    // the device's configuration.
    if (!record->configImageComplete || record->configImage.length == 0) return ZORV_DI_NoConfigs;
    const uint32_t n = std::min({record->configImage.length, out.capacity, config2::kImageDataBytes});
    std::memcpy(out.data.data(), record->configImage.data.data(), n);
    out.length = n;
    return ZORV_DI_OKAY;
}

int DeviceList::SetDeviceName(DeviceEntry& entry, const char* name) {
    CommandScope scope(*this, entry);
    DeviceRecord* record = nullptr;
    TpSession session;
    if (const int result = BeginCommand(entry, record, session, tpRxBuffer_, kBufferSize, true); result != 0) {
        return result;
    }
    scope.DeviceChanged();

    // {op, 0, n, n name bytes}; an empty name goes as two zero bytes.
    uint8_t request[wire::kNameTextAt + kMaxNameBytes] = {diag_requests::kSetName.op, 0x00};
    // At most 197 bytes are read, so a longer name is cut. "Arm" gives n = 3 and goes out as {op,
    // 0, 3, A, r, m}.
    std::size_t n = name == nullptr ? 0 : strnlen(name, kMaxNameBytes);
    if (n == 0) {
        // The two bytes come from the zeroed request array: {op, 0, 2, 0, 0}.
        n = 2;
    } else {
        std::memcpy(request + wire::kNameTextAt, name, n);
    }
    request[wire::kSetNameLengthAt] = static_cast<uint8_t>(n);
    if (!AskWith(session, *record, diag_requests::kSetName, request, wire::kNameTextAt + n)) {
        return ZORV_DI_CouldNotReqSetDesc;
    }

    if (HasFlags(*record, kFlagSupportsConfigs)) {
        session.SendOp(record->entry.busName, diag_requests::kGetName.op);
        {
            // The old text is wiped before AwaitReply pumps the answer in, so no tail of a longer
            // name remains. The lock ends before the wait, because taking in a reply changes the
            // record under the same mutex.
            std::lock_guard<std::mutex> lock(recordsMutex_);
            std::memset(record->nameText, 0, sizeof record->nameText);
            record->entry.replyFlags &= ~kFlagName;
        }
        AwaitReply(session, *record, diag_requests::kGetName);
    }
    std::lock_guard<std::mutex> lock(recordsMutex_);
    BuildName(*record);
    // Hands the caller the whole entry, so a TP base taken from the inventory at the start comes
    // back along with the rebuilt name.
    entry = record->entry;
    return ZORV_DI_OKAY;
}

}  // namespace zorv::aldrith::diagnostics
