/*
 * Picks, for a device record, the constant row that describes its self-test: which stream kind to
 * listen on, how long to poll, how many frames to spend, which frames to gather, and which
 * formatter and footer to print with. FindSelfTestClass goes from the record's device type to a
 * family, then to that family's binding, whose select function returns the row. A frame's position
 * in its slot table is the key the parts share: completion masks set their bits by it and the
 * formatters here read frames by it, so a reordered table changes both. The static_asserts check
 * the bindings against the families table at compile time.
 */
#include "diagnostics/selftest/device_list_self_test_classes.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <initializer_list>
#include <string>

#include "diagnostics/backend/records/device_record.h"
#include "diagnostics/selftest/formatters/gantrel_self_test.h"
#include "diagnostics/selftest/formatters/lumetta_self_test.h"
#include "diagnostics/selftest/formatters/motor_controller_self_test.h"
#include "diagnostics/selftest/formatters/panel_self_test.h"
#include "diagnostics/selftest/formatters/tirrel_self_test.h"
#include "diagnostics/selftest/formatters/vortisk_self_test.h"
#include "protocol/arbitration_id.h"
#include "diagnostics/transport/diag_stream_kind.h"
#include "protocol/device_families.h"
#include "protocol/diag_transport.h"
#include "protocol/gantrel_frames.h"
#include "protocol/lumetta_frames.h"
#include "protocol/mot_controller_frames.h"
#include "protocol/pneumatics_frames.h"
#include "protocol/power_panel_frames.h"
#include "protocol/tirrel_imu_frames.h"
#include "protocol/vortisk_frames.h"

namespace zorv::aldrith::diagnostics {
namespace {

using namespace std::chrono_literals;
using selftest::FrameSlots;
using selftest::SelfTestDevice;
namespace mcapi = protocol::mot_controller::api;
namespace imu = protocol::tirrel_imu::api;
namespace io = protocol::gantrel::api;
namespace encoder = protocol::vortisk;
namespace panel = protocol::kmb;
namespace pneumatics = protocol::vxm::api;
namespace led = protocol::lumetta;

// Paired with kPollWait and FrameBudgetScope::kPerRound in the rows; kFramesInAll goes with
// kShortPollWait and FrameBudgetScope::kTotal. The number means little without its scope, so
// change the two together.
constexpr uint32_t kFramesPerRound = 101;
constexpr uint32_t kFramesInAll = 20;
constexpr auto kPollWait = 25ms;
constexpr auto kShortPollWait = 5ms;

constexpr std::string_view kClearsFooter = "\"Light Device LED\" clears sticky faults.";
constexpr std::string_view kToClearFooter = "\"Light Device LED\" to clear sticky faults.";
// Only the pneumatics row uses this footer, because clearing faults there has a side effect the
// user should know of.
constexpr std::string_view kCompressorFooter =
    "\"Light Device LED\" to clear sticky faults (disables compressor momentarily).";

using protocol::DeviceFamilyId;
using protocol::FamilyRow;

// An IMU reached through a motor controller is keyed on the controller's routed channel class.
constexpr uint32_t kImuThroughControllerChannel = protocol::diag::kRoutedClassPart;
// Compared as it stands, with case, against the start of the product name, unlike the model text
// below, which is matched against a lowercased copy.
constexpr std::string_view kSecondImuProductPrefix = "tirrel 2";  // as the device writes it
// Has to be lower case in the families table: HasIntegratedSensor lowercases only the device's
// model, so a capital letter here would never match.
constexpr std::string_view kIntegratedSensorModel = FamilyRow(DeviceFamilyId::kMorvoZd).modelText;

// ---- slot orders ----
constexpr uint32_t kMotorControllerSlots[] = {
    mcapi::kStatusGeneral,         mcapi::kStatusFeedback0,  mcapi::kStatusQuadrature,   mcapi::kStatusAinTempVbat,
    mcapi::kStatusPulseWidth,      mcapi::kStatusMotionProfile, mcapi::kStatusTrajectory0, mcapi::kStatusAccessoryPort,
    mcapi::kStatusFeedback1,       mcapi::kStatusPidLoop0,   mcapi::kStatusPidLoop1,     mcapi::kStatusTrajectory1,
    mcapi::kStatusCurrents,        mcapi::kStatusExtraFaults, mcapi::kStatusIntegratedSensor,
    mcapi::kStatusTemperatures,    mcapi::kMusicFrequency};
// Ties the table to the slot count the formatter is built for, so that adding or dropping an entry
// on one side alone does not compile. It checks the count only; the order still has to be kept by
// hand.
static_assert(std::size(kMotorControllerSlots) == selftest::kMotorControllerSlotCount);

// The second IMU model's slots are the first model's and four more; the collection order differs,
// the formatter's slot order is what counts here.
constexpr uint32_t kImuSlots[] = {imu::kGeneralStatus,     imu::kCompass,           imu::kAccelerometerAngles,
                                  imu::kFusedHeading,      imu::kYawPitchRoll,      imu::kQuaternion,
                                  imu::kAccumGyro,         imu::kStatus8_14,        imu::kStatus8_15,
                                  imu::kRawGyro,           imu::kBiasedMagnetometer, imu::kBiasedAccelerometer,
                                  imu::kGravityVector,     imu::kFaults,            imu::kStickyFaults,
                                  imu::kSupplyVoltage};
// Covers kGeneralStatus to kBiasedAccelerometer; the gravity vector, the two fault frames and the
// supply voltage after them belong to the second model alone. A new frame for that model therefore
// goes at the end, since one inserted among the first twelve would push kBiasedAccelerometer out
// of the first model's view.
constexpr size_t kFirstImuSlotCount = 12;
constexpr std::span<const uint32_t> kFirstImuSlots{kImuSlots, kFirstImuSlotCount};

// FormatIoBoard hands these frames on by slot, so the three PWM inputs have to stay in the order
// the formatter expects.
constexpr uint32_t kIoBoardSlots[] = {io::kBusVoltage,  io::kInputs,       io::kPwmInput[0],
                                      io::kPwmInput[1], io::kPwmInput[2],  io::kPwmInput[3]};
constexpr uint32_t kEncoderSlots[] = {encoder::kStatusMotionApi, encoder::kStatusHealthApi, encoder::kStatus2Api,
                                      encoder::kStatusUnitCodeApi, encoder::kStatusCoefficientApi};
// FormatPowerPanel relies on this order: slots 0 to 2 go to the channel writers in turn and slot 3
// to the fault writer.
constexpr uint32_t kPowerPanelSlots[] = {panel::kStatusApi[0], panel::kStatusApi[1], panel::kStatusApi[2],
                                         panel::kFaultsApi};
// FormatPneumatics passes slot 0 as the first frame and slot 1 as the second, so swapping the
// entries would swap its arguments.
constexpr uint32_t kPneumaticsSlots[] = {pneumatics::kStatus, pneumatics::kSolenoidFaults};
// Power, firmware version (gathered, not shown), battery output, animation count, the two colour
// frames, then the state of animation slots 0-9.
constexpr uint32_t kLedControllerSlots[] = {
    led::api::kStatusPower,           led::api::kFirmwareVersion,       led::api::kStatusModulation,
    led::api::kStatusAnimations,      led::api::kStatusColours[0],      led::api::kStatusColours[1],
    led::StatusAnimationSlotApiPart(0), led::StatusAnimationSlotApiPart(1), led::StatusAnimationSlotApiPart(2),
    led::StatusAnimationSlotApiPart(3), led::StatusAnimationSlotApiPart(4), led::StatusAnimationSlotApiPart(5),
    led::StatusAnimationSlotApiPart(6), led::StatusAnimationSlotApiPart(7), led::StatusAnimationSlotApiPart(8),
    led::StatusAnimationSlotApiPart(9)};

// One bit per slot, the lowest for slot 0: the panel's four slots give (1 << 4) - 1 = 0xF, the
// first IMU's twelve give 0xFFF. It holds for fewer than 32 slots, as a shift by the full width of
// a uint32_t is undefined.
constexpr uint32_t AllSlots(std::span<const uint32_t> slots) { return (uint32_t{1} << slots.size()) - 1; }

// The slot bits of the given API parts.
constexpr uint32_t SlotBits(std::span<const uint32_t> slots, std::initializer_list<uint32_t> parts) {
    // A part that the table lacks adds no bit and raises no error, so a completion mask would
    // silently stop asking for that frame. Keep the lists below in step with
    // kMotorControllerSlots.
    uint32_t bits = 0;
    for (uint32_t part : parts) {
        for (size_t k = 0; k < slots.size(); ++k) {
            // The bit follows the part's place in the table, not its place in the list:
            // kStatusTrajectory1 is entry 11 and gives 0x800 wherever the list names it.
            if (slots[k] == part) bits |= uint32_t{1} << k;
        }
    }
    return bits;
}

// Without the integrated sensor, the twelve frames every model sends often enough.
constexpr uint32_t kMotorControllerCompletion = SlotBits(
    kMotorControllerSlots,
    {mcapi::kStatusGeneral, mcapi::kStatusFeedback0, mcapi::kStatusQuadrature, mcapi::kStatusAinTempVbat,
     mcapi::kStatusPulseWidth, mcapi::kStatusMotionProfile, mcapi::kStatusTrajectory0, mcapi::kStatusAccessoryPort,
     mcapi::kStatusFeedback1, mcapi::kStatusPidLoop0, mcapi::kStatusPidLoop1, mcapi::kStatusTrajectory1});
// Leaves out kStatusQuadrature, kStatusPulseWidth and kStatusAccessoryPort (slots 2, 4 and 7) and
// asks for the other fourteen, which makes 0x1FFFF - 0x94 = 0x1FF6B. The mask above is the first
// twelve slots, 0xFFF.
constexpr uint32_t kIntegratedSensorCompletion = SlotBits(
    kMotorControllerSlots,
    {mcapi::kStatusGeneral, mcapi::kStatusFeedback0, mcapi::kStatusAinTempVbat, mcapi::kStatusMotionProfile,
     mcapi::kStatusTrajectory0, mcapi::kStatusFeedback1, mcapi::kStatusPidLoop0, mcapi::kStatusPidLoop1,
     mcapi::kStatusTrajectory1, mcapi::kStatusCurrents, mcapi::kStatusExtraFaults, mcapi::kStatusIntegratedSensor,
     mcapi::kStatusTemperatures, mcapi::kMusicFrequency});

// ---- formatters in the rows' one shape ----
int FormatMotorController(std::ostream& report, FrameSlots frames, const SelfTestDevice& device,
                          bool integratedSensor) {
    // The one formatter that uses the integrated-sensor flag. The wrappers below take it unnamed
    // and drop it, so that a single function pointer type fits every row.
    return selftest::FormatMotorControllerSelfTest(report, frames, device, integratedSensor);
}
// Serves two rows, the IMU on its own and the IMU behind a motor controller; both use
// kFirstImuSlots, so the frames arrive in the same slots.
int FormatImu(std::ostream& report, FrameSlots frames, const SelfTestDevice& device, bool) {
    return selftest::FormatTirrelSelfTest(report, frames, device);
}
// Needs the row with all sixteen IMU slots, as the last four are gathered for this model only.
int FormatSecondImu(std::ostream& report, FrameSlots frames, const SelfTestDevice& device, bool) {
    return selftest::FormatTirrel2SelfTest(report, frames, device);
}
int FormatIoBoard(std::ostream& report, FrameSlots frames, const SelfTestDevice& device, bool) {
    return selftest::FormatGantrelSelfTest(report, frames, device);
}
int FormatEncoder(std::ostream& report, FrameSlots frames, const SelfTestDevice& device, bool) {
    return selftest::FormatVortiskSelfTest(report, frames, device);
}
int FormatLedController(std::ostream& report, FrameSlots frames, const SelfTestDevice& device, bool) {
    return selftest::FormatLumettaSelfTest(report, frames, device);
}

// The panel's writers run in frame order; the first frame that never came ends the body there.
int FormatPowerPanel(std::ostream& report, FrameSlots frames, const SelfTestDevice& device, bool) {
    using ChannelWriter = int (*)(std::ostream&, const uint8_t*, int, int);
    // Writer k gets the frame of slot k, so this array has to keep the order of the first three
    // entries of kPowerPanelSlots.
    constexpr ChannelWriter kChannelWriters[] = {selftest::WriteKmbChannels0To5, selftest::WriteKmbChannels6To11,
                                                 selftest::WriteKmbChannels12To15};
    for (size_t k = 0; k < std::size(kChannelWriters); ++k) {
        const uint8_t* frame = selftest::SlotAt(frames, k);
        // Whatever earlier writers put in the report stays there: with slot 1 missing, channels 0
        // to 5 are already written when this returns.
        if (frame == nullptr) return selftest::kStatusFramesMissing;
        const int result = kChannelWriters[k](report, frame, device.firmwareMajor, device.firmwareMinor);
        // A writer's non-zero result ends the body too and is passed on unchanged as the result of
        // the self-test formatter.
        if (result != 0) return result;
    }
    // The array size is 3, which is the slot right after the channel frames: kFaultsApi.
    const uint8_t* faults = selftest::SlotAt(frames, std::size(kChannelWriters));
    if (faults == nullptr) return selftest::kStatusFramesMissing;
    return selftest::WriteKmbFaults(report, faults);
}

int FormatPneumatics(std::ostream& report, FrameSlots frames, const SelfTestDevice& device, bool) {
    const uint8_t* first = selftest::SlotAt(frames, 0);
    const uint8_t* second = selftest::SlotAt(frames, 1);
    // Both frames go into one writer call, so they are checked first, and nothing is written when
    // either is missing. The power panel, in contrast, may leave a partial body.
    if (first == nullptr || second == nullptr) return selftest::kStatusFramesMissing;
    return selftest::WriteVxmStatus(report, first, second, device.firmwareMajor, device.firmwareMinor);
}

// Shared by the controller rows, which differ only in device text, stream kind and snapshot
// family. It fills in two different completion masks, where the other two builders repeat one. The
// values are positional and have to follow the member order of SelfTestClassRow.
constexpr SelfTestClassRow MotorControllerRow(std::string_view device, uint8_t streamKind, DeviceFamilyId family) {
    return {device,
            streamKind,
            kPollWait,
            kFramesPerRound,
            FrameBudgetScope::kPerRound,
            kMotorControllerSlots,
            kMotorControllerCompletion,
            kIntegratedSensorCompletion,
            FamilyRow(family).statusSnapshot,
            FormatMotorController,
            kClearsFooter};
}

// For classes that need every slot filled whether or not there is an integrated sensor, hence the
// same mask twice. It takes the snapshot family itself, while TotalBudgetRow takes a family id and
// looks the snapshot up.
constexpr SelfTestClassRow PerRoundRow(std::string_view device, uint8_t streamKind, std::span<const uint32_t> slots,
                                       SnapshotFamily family, SelfTestFormatter format, std::string_view footer) {
    return {device, streamKind, kPollWait,     kFramesPerRound, FrameBudgetScope::kPerRound, slots,
            AllSlots(slots), AllSlots(slots), family, format, footer};
}

// For the classes with few slots, four for the panel and two for pneumatics: a shorter poll wait
// and one budget of 20 frames for the whole collection. Here too every slot is required, giving
// masks 0xF and 0x3.
constexpr SelfTestClassRow TotalBudgetRow(std::string_view device, uint8_t streamKind, DeviceFamilyId family,
                                          std::span<const uint32_t> slots, SelfTestFormatter format,
                                          std::string_view footer) {
    return {device,        streamKind,  kShortPollWait, kFramesInAll, FrameBudgetScope::kTotal, slots,
            AllSlots(slots), AllSlots(slots), FamilyRow(family).statusSnapshot, format, footer};
}

constexpr SelfTestClassRow kPellanRow = MotorControllerRow("PellanTVK", kStreamPellanTvk, DeviceFamilyId::kPellanTvk);
// One row for both Morvo families, so kMorvoZd is also served with the snapshot family of
// kMorvoQrk.
constexpr SelfTestClassRow kMotorControllerRow = MotorControllerRow("MorvoQRK, MorvoZD", kStreamMorvo, DeviceFamilyId::kMorvoQrk);
// Matches kImuRow except for its device text and stream kind. The record belongs to a motor
// controller family, yet the snapshot family is the IMU's, because the frames come from the IMU.
constexpr SelfTestClassRow kImuThroughControllerRow =
    PerRoundRow("IMU reached through a motor controller", kStreamImuThroughController, kFirstImuSlots,
                FamilyRow(DeviceFamilyId::kTirrelImu).statusSnapshot, FormatImu, kClearsFooter);
constexpr SelfTestClassRow kIoBoardRow = PerRoundRow("Gantrel", kStreamGantrel, kIoBoardSlots,
                                                     FamilyRow(DeviceFamilyId::kGantrel).statusSnapshot,
                                                     FormatIoBoard, kToClearFooter);
constexpr SelfTestClassRow kEncoderRow = PerRoundRow("Vortisk", kStreamVortisk, kEncoderSlots,
                                                     FamilyRow(DeviceFamilyId::kVortisk).statusSnapshot,
                                                     FormatEncoder, kToClearFooter);
constexpr SelfTestClassRow kPowerPanelRow =
    TotalBudgetRow("KMB", kStreamPowerPanel, DeviceFamilyId::kPowerPanel, kPowerPanelSlots, FormatPowerPanel, kToClearFooter);
constexpr SelfTestClassRow kPneumaticsRow =
    TotalBudgetRow("VXM", kStreamPneumatics, DeviceFamilyId::kPneumatics, kPneumaticsSlots, FormatPneumatics, kCompressorFooter);
// Listens on the same stream kind as kImuRow but is complete only with all sixteen slots, 0xFFFF
// instead of 0xFFF. Choosing it for a first-model IMU would mean waiting for four frames outside
// that model's list.
constexpr SelfTestClassRow kSecondImuRow = PerRoundRow("Tirrel2", kStreamTirrelImu, kImuSlots,
                                                       FamilyRow(DeviceFamilyId::kTirrelImu).statusSnapshot,
                                                       FormatSecondImu, kClearsFooter);
constexpr SelfTestClassRow kImuRow = PerRoundRow("TirrelIMU", kStreamTirrelImu, kFirstImuSlots,
                                                 FamilyRow(DeviceFamilyId::kTirrelImu).statusSnapshot, FormatImu,
                                                 kClearsFooter);
constexpr SelfTestClassRow kLedControllerRow = PerRoundRow("Lumetta", kStreamLumetta, kLedControllerSlots,
                                                           FamilyRow(DeviceFamilyId::kLumetta).statusSnapshot,
                                                           FormatLedController, kToClearFooter);

// ---- which row serves a record, per family ----
const SelfTestClassRow* PellanClass(const DeviceRecord&) { return &kPellanRow; }
// The device type is the same in both cases, so the API class bits of the key decide: equal to the
// routed class means an IMU behind the controller, anything else the controller itself.
const SelfTestClassRow* MotorControllerClass(const DeviceRecord& record) {
    const bool imuChannel = (record.entry.keyId & protocol::arbid::kApiClassMask) == kImuThroughControllerChannel;
    return imuChannel ? &kImuThroughControllerRow : &kMotorControllerRow;
}
const SelfTestClassRow* ImuClass(const DeviceRecord& record) {
    // The product name is a fixed field: read it only up to its end.
    const std::string product = EntryText(record.productName);
    // An empty or unfamiliar product name falls back to the first model, whose twelve slots are a
    // subset of the second's.
    return product.starts_with(kSecondImuProductPrefix) ? &kSecondImuRow : &kImuRow;
}
const SelfTestClassRow* IoBoardClass(const DeviceRecord&) { return &kIoBoardRow; }
const SelfTestClassRow* EncoderClass(const DeviceRecord&) { return &kEncoderRow; }
const SelfTestClassRow* PowerPanelClass(const DeviceRecord&) { return &kPowerPanelRow; }
const SelfTestClassRow* PneumaticsClass(const DeviceRecord&) { return &kPneumaticsRow; }
const SelfTestClassRow* LedControllerClass(const DeviceRecord&) { return &kLedControllerRow; }

// Links a family to the function that picks its row. The function cannot be inspected by the
// compile-time checks, so each row it may return has to be listed in rows as well; one left out
// would escape the stream kind check. With a single row the second pointer is null.
struct ClassBinding {
    DeviceFamilyId family;
    // Gets the whole record because a family may need more than its device type to decide: the
    // motor controllers look at the key, the IMU at the product name.
    const SelfTestClassRow* (*select)(const DeviceRecord&);
    // Every row select may choose, for the checks below.
    std::array<const SelfTestClassRow*, 2> rows;
};

// The self-test picks by a record's device type, which is the families table's device type.
constexpr ClassBinding kClassBindings[] = {
    {DeviceFamilyId::kMorvoQrk, &MotorControllerClass, {&kMotorControllerRow, &kImuThroughControllerRow}},
    {DeviceFamilyId::kMorvoZd, &MotorControllerClass, {&kMotorControllerRow, &kImuThroughControllerRow}},
    {DeviceFamilyId::kPellanTvk, &PellanClass, {&kPellanRow}},
    {DeviceFamilyId::kVortisk, &EncoderClass, {&kEncoderRow}},
    {DeviceFamilyId::kTirrelImu, &ImuClass, {&kImuRow, &kSecondImuRow}},
    {DeviceFamilyId::kLumetta, &LedControllerClass, {&kLedControllerRow}},
    {DeviceFamilyId::kGantrel, &IoBoardClass, {&kIoBoardRow}},
    {DeviceFamilyId::kPowerPanel, &PowerPanelClass, {&kPowerPanelRow}},
    {DeviceFamilyId::kPneumatics, &PneumaticsClass, {&kPneumaticsRow}},
};

// FindSelfTestClass dereferences the binding it finds without a null check and depends on this: a
// family added to the families table without an entry above stops the build here.
static_assert(protocol::EveryFamilyBoundOnce(kClassBindings),
              "each family of the families table has one self-test class");

// Families that share a device type (which is all the record tells) share their class.
static_assert(protocol::BoundAlikePerDeviceType(
                  kClassBindings, [](const ClassBinding& a, const ClassBinding& b) { return a.select == b.select; }),
              "one device type, one self-test class");

// A class listens on a stream kind with a filter of its own for its family's device type: on any
// other kind the stream falls back to a filter that lets no status frame of one device through.
constexpr bool EachClassListensForItsFamily() {
    for (const ClassBinding& binding : kClassBindings) {
        for (const SelfTestClassRow* row : binding.rows) {
            // The null test skips the unused second place of families with one row. Motor
            // controller bindings are checked for both rows, so the IMU-through-controller stream
            // kind also has to serve the controllers' device type.
            if (row != nullptr && !StreamKindServesDeviceType(row->streamKind, FamilyRow(binding.family).deviceType)) {
                return false;
            }
        }
    }
    return true;
}
static_assert(EachClassListensForItsFamily(), "each self-test class's stream kind filters its family's device type");

}  // namespace

// Tells which variant of a motor controller the record is, from its model text alone. It does not
// check the family, so it means something only for motor controller records.
bool HasIntegratedSensor(const DeviceRecord& record) {
    // The model is the device's own product name ("Morvo ZD"), so its case is not the table's.
    std::string model = EntryText(record.entry.model);
    // Going through unsigned char matters: std::tolower is undefined for negative values other
    // than EOF, which a plain char above 0x7F can be.
    std::transform(model.begin(), model.end(), model.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Found anywhere in the text, so words before or after the model name do no harm.
    return model.find(kIntegratedSensorModel) != std::string::npos;
}

// Returns null when the device type belongs to no known family, and callers have to check for
// that. Otherwise the pointer refers to one of the constant rows above, which live as long as the
// program and must not be freed.
const SelfTestClassRow* FindSelfTestClass(const DeviceRecord& record) {
    const protocol::DeviceFamily* family = protocol::FindFamilyByDeviceType(record.deviceType);
    // When several families share a device type it does not matter which one the lookup returns:
    // the checks above make sure that they have the same select function.
    return family == nullptr ? nullptr : protocol::FindBinding(kClassBindings, family->id)->select(record);
}

}  // namespace zorv::aldrith::diagnostics
