// The self-test's status collectors on the simulated bus: which stream each device class listens
// on, which frames reach which formatter slot, when a collection ends, and the texts around the
// formatter's body.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "diagnostics/backend/records/device_record.h"
#include "diagnostics/selftest/device_list_self_test_report.h"
#include "diagnostics/selftest/device_list_self_test_texts.h"
#include "diagnostics/selftest/formatters/gantrel_self_test.h"
#include "diagnostics/selftest/formatters/lumetta_self_test.h"
#include "diagnostics/selftest/formatters/motor_controller_self_test.h"
#include "diagnostics/selftest/formatters/panel_self_test.h"
#include "diagnostics/selftest/formatters/tirrel_self_test.h"
#include "diagnostics/selftest/formatters/vortisk_self_test.h"
#include "protocol/status_frame_scrambling.h"
#include "self_test_bus.h"

namespace zorv::aldrith::diagnostics {
namespace {

using namespace std::chrono_literals;
using selftest::FrameSlots;
using selftest::SelfTestDevice;
using testing_support::BusFrame;
using testing_support::Payload;
using testing_support::SelfTestBus;
using testing_support::SelfTestRecord;

// Fits the low six bits of an arbitration id, where IdOf keeps the device number.
constexpr uint32_t kNumber = 5;
constexpr const char* kFooter = "\nBuild:Aug 19 2022 15:51:06\nPress \"Refresh\" to close.\n";
constexpr const char* kDefaultBusHeader = "This device is on the default or non-Busquill CAN Bus\n";
// The line after the formatter's body depends on the device class; ClassCases pairs each class
// with one of these three.
constexpr const char* kClears = "\"Light Device LED\" clears sticky faults.";
constexpr const char* kToClear = "\"Light Device LED\" to clear sticky faults.";
constexpr const char* kCompressor = "\"Light Device LED\" to clear sticky faults (disables compressor momentarily).";
// Begins with " : " because the report writes the device's name directly before it. This is the
// text of result -124.
constexpr const char* kNoFramesHelp =
    " : Didn't receive any status frames.\n"
    "Make sure device is powered and STATUS LED is not red(blink 1Hz).\n"
    "If STATUS LED is red(blink 1Hz) then CAN is not functioning.\n"
    "Common causes...\n"
    "-Termination Resistor is not enabled in KMB or KMB is not at the end of the chain.\n"
    "-CANH(yellow) or CANL(green) is disconnected.\n"
    "-Device has no firmware.  If STATUS LED is blinking green/orange, it needs to be field-upgraded.\n";

using Body = std::function<int(std::ostream&, FrameSlots, const SelfTestDevice&)>;

// The position in this list is the slot index the formatter reads, so the order matters. The first
// twelve complete a collection for the plain controllers; the integrated one waits for all
// seventeen.
const std::vector<uint32_t> kMotorControllerSlots = {0x401C0, 0x41440, 0x41480, 0x414C0, 0x415C0, 0x41600,
                                                     0x41640, 0x41680, 0x416C0, 0x41700, 0x41740, 0x41C00,
                                                     0x41240, 0x41280, 0x42500, 0x42540, 0x41000};
const std::vector<uint32_t> kImuSlots = {0x42000, 0x42040, 0x42080, 0x42140, 0x42200, 0x42240,
                                         0x42280, 0x42380, 0x423C0, 0x41C40, 0x41CC0, 0x41D40};
// The first twelve entries repeat kImuSlots in the same order, and the second model's four extra
// frames follow.
const std::vector<uint32_t> kSecondImuSlots = {0x42000, 0x42040, 0x42080, 0x42140, 0x42200, 0x42240,
                                               0x42280, 0x42380, 0x423C0, 0x41C40, 0x41CC0, 0x41D40,
                                               0x42400, 0x42440, 0x42480, 0x420C0};
// The second IMU model is listened to in this order; its formatter takes the order above.
const std::vector<uint32_t> kSecondImuSendOrder = {0x41C40, 0x41CC0, 0x41D40, 0x42000, 0x42040, 0x42080,
                                                   0x420C0, 0x42140, 0x42200, 0x42240, 0x42280, 0x42380,
                                                   0x423C0, 0x42400, 0x42440, 0x42480};
// Three channel frames and then the fault frame, matching f[0] to f[3] in PanelBody.
const std::vector<uint32_t> kPanelSlots = {0x41400, 0x41440, 0x41480, 0x41640};

// Strings the panel's four writers together as the report does when every frame is there. The
// result is that of the fault writer alone. Incomplete sets are checked by tests of their own,
// which call the channel writers directly.
int PanelBody(std::ostream& r, FrameSlots f, const SelfTestDevice& d) {
    selftest::WriteKmbChannels0To5(r, f[0], d.firmwareMajor, d.firmwareMinor);
    selftest::WriteKmbChannels6To11(r, f[1], d.firmwareMajor, d.firmwareMinor);
    selftest::WriteKmbChannels12To15(r, f[2], d.firmwareMajor, d.firmwareMinor);
    return selftest::WriteKmbFaults(r, f[3]);
}
int PneumaticsBody(std::ostream& r, FrameSlots f, const SelfTestDevice& d) {
    return selftest::WriteVxmStatus(r, f[0], f[1], d.firmwareMajor, d.firmwareMinor);
}
// The flag is captured by value because the returned function outlives this call.
Body MotorControllerBody(bool integrated) {
    return [integrated](std::ostream& r, FrameSlots f, const SelfTestDevice& d) {
        return selftest::FormatMotorControllerSelfTest(r, f, d, integrated);
    };
}

// One device class: the record that selects it, the stream and wait it must use, and the slots,
// formatter and footer its report is built from. slots and sendOrder hold the same API parts, so a
// class with a sendOrder of its own shows that frames are placed by id and not by arrival.
struct ClassCase {
    std::string name;
    uint32_t keyId;
    std::string model;
    std::string productName;
    uint8_t streamKind;
    std::chrono::milliseconds pollWait;
    std::vector<uint32_t> slots;      // the formatter's order
    std::vector<uint32_t> sendOrder;  // empty: the slot order
    size_t slotsTaken;                // the first slots the collection takes before it is complete
    Body body;
    std::string footer;
};

// The key alone does not decide the class. Morvo QRK and Morvo ZD share 0x0204FC05 yet take 12 and
// 17 slots, and the two Tirrel rows share 0x1504FC05 yet use different slot lists and formatters.
// The model and product name tell them apart, so keep those texts exact when changing a row.
std::vector<ClassCase> ClassCases() {
    const uint32_t n = kNumber;
    return {
        {"PellanTVK", 0x0104FC00 | n, "Pellan TVK", "", 8, 25ms, kMotorControllerSlots, {}, 12,
         MotorControllerBody(false), kClears},
        {"MorvoQRK", 0x0204FC00 | n, "Morvo QRK", "", 4, 25ms, kMotorControllerSlots, {}, 12,
         MotorControllerBody(false), kClears},
        {"MorvoZD", 0x0204FC00 | n, "Morvo ZD", "Morvo ZD", 4, 25ms, kMotorControllerSlots, {}, 17,
         MotorControllerBody(true), kClears},
        {"ImuThroughController", 0x0204F400 | n, "Tirrel", "", 6, 25ms, kImuSlots, {}, 12,
         selftest::FormatTirrelSelfTest, kClears},
        {"Gantrel", 0x0304FC00 | n, "Gantrel", "", 7, 25ms, {0x41400, 0x41440, 0x41480, 0x414C0, 0x41500, 0x41540},
         {}, 6, selftest::FormatGantrelSelfTest, kToClear},
        {"Vortisk", 0x0504FC00 | n, "Vortisk", "Vortisk", 9, 25ms, {0x41400, 0x41440, 0x41480, 0x42480, 0x424C0},
         {0x41400, 0x41440, 0x41480, 0x424C0, 0x42480}, 5, selftest::FormatVortiskSelfTest, kToClear},
        {"KMB", 0x0804FC00 | n, "KMB", "", 2, 5ms, kPanelSlots, {}, 4, PanelBody, kToClear},
        {"VXM", 0x0904FC00 | n, "VXM", "", 3, 5ms, {0x41400, 0x41440}, {}, 2, PneumaticsBody, kCompressor},
        {"Tirrel2", 0x1504FC00 | n, "Tirrel 2", "tirrel 2", 5, 25ms, kSecondImuSlots, kSecondImuSendOrder, 16,
         selftest::FormatTirrel2SelfTest, kClears},
        {"TirrelIMU", 0x1504FC00 | n, "Tirrel", "Tirrel 2 (named otherwise)", 5, 25ms, kImuSlots, {}, 12,
         selftest::FormatTirrelSelfTest, kClears},
        {"Lumetta", 0x1604FC00 | n, "Lumetta", "Lumetta", 10, 25ms,
         {0x41400, 0x41480, 0x414C0, 0x41500, 0x41540, 0x41580, 0x41C00, 0x41C40, 0x41C80, 0x41CC0, 0x41D00,
          0x41D40, 0x41D80, 0x41DC0, 0x41E00, 0x41E40},
         {}, 16, selftest::FormatLumettaSelfTest, kToClear},
    };
}

// Distinct plain bytes per API part; byte 7 clear, so no frame reads as scrambled.
Payload FrameBytes(uint32_t apiPart) {
    // Bits 6 to 13 of the part become the first byte: 0x41400 >> 6 is 0x1050, which leaves 0x50.
    // All parts used here lie between 0x40000 and 0x43FFF in steps of 0x40, so no two share that
    // byte and a frame in the wrong slot carries the wrong bytes.
    const auto a = static_cast<uint8_t>(apiPart >> 6);
    return {a, static_cast<uint8_t>(a ^ 0x5A), 0x31, 0x42, static_cast<uint8_t>(a + 3), 0x20, 0x07, 0x00};
}

// Takes the upper half and the device number from the key and the rest from the part: 0x0204FC05
// with 0x41400 gives 0x02041405. Bit 18 is set in both the key and the part, so they must be
// joined with OR; adding them would carry into the next bit.
uint32_t IdOf(uint32_t keyId, uint32_t apiPart) { return (keyId & 0xFFFF0000) | apiPart | (keyId & 63); }

// The expected bodies are formatted with the same firmware, id and model as the record, since the
// formatters receive these besides the frames.
SelfTestDevice DeviceOf(const DeviceRecord& record) {
    SelfTestDevice device;
    device.firmwareMajor = record.firmwareMajor;
    device.firmwareMinor = record.firmwareMinor;
    device.idWord = record.entry.keyId;
    device.model = EntryText(record.entry.model);
    return device;
}

// The formatter's body for the given bytes per slot (absent when not given).
std::string BodyOf(const Body& body, const std::vector<uint32_t>& slots, const std::vector<Payload*>& bytes,
                   const SelfTestDevice& device) {
    std::vector<const uint8_t*> pointers;
    // A null pointer marks a slot without a frame. bytes needs at least as many entries as slots,
    // because it is indexed by the slot's position.
    for (size_t k = 0; k < slots.size(); ++k) pointers.push_back(bytes[k] ? bytes[k]->data() : nullptr);
    std::ostringstream report;
    body(report, pointers, device);
    return report.str();
}

class SelfTestClassTest : public testing::TestWithParam<ClassCase> {
protected:
    SelfTestBus bus_;
};

// Sends every frame of the class before the first wait and expects the complete report after
// exactly one. A second wait would mean that a frame was missed or that the collection did not
// notice it was complete.
TEST_P(SelfTestClassTest, FramesOfTheRightStreamReachTheirSlotsAfterOnePollWait) {
    const ClassCase& c = GetParam();
    const DeviceRecord record = SelfTestRecord(c.keyId, c.model, c.productName);
    const std::vector<uint32_t>& order = c.sendOrder.empty() ? c.slots : c.sendOrder;
    std::vector<BusFrame> frames;
    for (uint32_t part : order) frames.push_back({IdOf(c.keyId, part), FrameBytes(part)});
    // Another device number on the same stream kind is not let through.
    frames.insert(frames.begin(), {IdOf(c.keyId + 1, order[0]), Payload{0xEE}});
    bus_.Schedule(0, frames);

    const SelfTestReport report = ComposeSelfTestReport(bus_.Rings(), &record, "name", "");

    std::vector<Payload> bytes;
    for (uint32_t part : c.slots) bytes.push_back(FrameBytes(part));
    std::vector<Payload*> taken;
    // Slots past slotsTaken are expected empty although their frames were sent: the collection is
    // already complete when it reaches them. For Morvo QRK that leaves slots 12 to 16 null.
    for (size_t k = 0; k < c.slots.size(); ++k) taken.push_back(k < c.slotsTaken ? &bytes[k] : nullptr);
    EXPECT_EQ(report.result, 0);
    EXPECT_EQ(report.text, kDefaultBusHeader + BodyOf(c.body, c.slots, taken, DeviceOf(record)) + "\n" + c.footer +
                               "\n" + kFooter);
    EXPECT_EQ(bus_.Rings().StreamKind(), c.streamKind);
    EXPECT_EQ(bus_.Rings().StreamDeviceNumber(), kNumber);
    EXPECT_EQ(bus_.PollWaits(), std::vector<std::chrono::nanoseconds>{c.pollWait});
}

// GoogleTest builds the test names from these, so each must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Classes, SelfTestClassTest, testing::ValuesIn(ClassCases()),
                         [](const auto& info) { return info.param.name; });

class SelfTestCollectorTest : public testing::Test {
protected:
    // The empty last argument names no adapter, which gives the default bus header that the
    // expected texts begin with.
    SelfTestReport Run(const DeviceRecord& record) {
        return ComposeSelfTestReport(bus_.Rings(), &record, EntryText(record.entry.name), "");
    }
    std::vector<BusFrame> Frames(uint32_t keyId, const std::vector<uint32_t>& parts) {
        std::vector<BusFrame> frames;
        for (uint32_t part : parts) frames.push_back({IdOf(keyId, part), FrameBytes(part)});
        return frames;
    }
    // Frames of the device that no slot of its class expects: they use up the budget.
    std::vector<BusFrame> Unexpected(uint32_t keyId, uint32_t apiPart, int count) {
        // Every copy has the same id, so only their number matters. 0x41500 suits the panel and
        // the encoder, as neither lists it; check the slot list before using it for another class.
        return std::vector<BusFrame>(count, BusFrame{IdOf(keyId, apiPart), Payload{1, 2, 3}});
    }

    SelfTestBus bus_;
};

TEST_F(SelfTestCollectorTest, FramesAfterTheCompletionSetStayOnTheRing) {
    const DeviceRecord record = SelfTestRecord(0x0204FC00 | kNumber, "Morvo QRK");
    bus_.Schedule(0, Frames(record.entry.keyId, kMotorControllerSlots));
    EXPECT_EQ(Run(record).result, 0);
    // Seventeen frames were sent and twelve complete the set, which leaves five.
    EXPECT_EQ(bus_.Rings().Rx().Count(), 5u) << "0x41240 ... 0x41000 were not taken";
}

// Silence is no failure for this class: after 10 waits of 25 ms the formatter still runs with all
// seventeen slots empty and the result is 0. The panel and the pneumatics answer -124 when frames
// are missing.
TEST_F(SelfTestCollectorTest, AMotorControllerThatStaysSilentListensTenRoundsAndStillReports) {
    const DeviceRecord record = SelfTestRecord(0x0204FC00 | kNumber, "Morvo QRK");
    const SelfTestReport report = Run(record);
    EXPECT_EQ(report.result, 0);
    EXPECT_EQ(bus_.PollWaits(), std::vector<std::chrono::nanoseconds>(10, 25ms));
    std::vector<Payload*> none(kMotorControllerSlots.size(), nullptr);
    EXPECT_EQ(report.text, kDefaultBusHeader + BodyOf(MotorControllerBody(false), kMotorControllerSlots, none,
                                                      DeviceOf(record)) +
                               "\n" + kClears + "\n" + kFooter);
}

TEST_F(SelfTestCollectorTest, FramesSpreadOverRoundsAreAllKept) {
    const DeviceRecord record = SelfTestRecord(0x0504FC00 | kNumber, "Vortisk");
    const std::vector<uint32_t> slots = {0x41400, 0x41440, 0x41480, 0x42480, 0x424C0};
    std::vector<BusFrame> frames = Frames(record.entry.keyId, slots);
    // Rounds 1, 2 and 4 bring nothing, so the collection must survive quiet rounds and keep what
    // it has. The last missing frame, 0x424C0, comes with index 5, and indices 0 to 5 make the six
    // waits expected below.
    bus_.Schedule(0, {frames[0], frames[1]});
    bus_.Schedule(3, {frames[2], frames[3]});
    // A newer copy replaces the older one.
    bus_.Schedule(5, {BusFrame{frames[0].arbId, Payload{9, 9, 9}}, frames[4]});
    const SelfTestReport report = Run(record);
    EXPECT_EQ(report.result, 0);
    EXPECT_EQ(bus_.PollWaits().size(), 6u);
    std::vector<Payload> bytes;
    for (uint32_t part : slots) bytes.push_back(FrameBytes(part));
    // The first slot was filled in round 0 and is overwritten in round 5, so the body must show
    // the later bytes.
    bytes[0] = Payload{9, 9, 9};
    std::vector<Payload*> seen;
    for (Payload& b : bytes) seen.push_back(&b);
    // Only the body is searched for; the header and footer are compared in full by the class
    // tests.
    EXPECT_NE(report.text.find(BodyOf(selftest::FormatVortiskSelfTest, slots, seen, DeviceOf(record))),
              std::string::npos);
}

TEST_F(SelfTestCollectorTest, PanelBudgetCountsEveryFrameAndEndsTheCollection) {
    const DeviceRecord record = SelfTestRecord(0x0804FC00 | kNumber, "KMB");
    // Twenty unexpected frames use up the budget before the panel's own four are read. Together
    // with the next test this pins the budget at 20: one more would let 0x41400 in and its channel
    // text would appear, one less would cut off the last of 16 + 4 frames.
    std::vector<BusFrame> frames = Unexpected(record.entry.keyId, 0x41500, 20);
    for (const BusFrame& f : Frames(record.entry.keyId, kPanelSlots)) frames.push_back(f);
    bus_.Schedule(0, frames);
    const SelfTestReport report = Run(record);
    EXPECT_EQ(report.result, -124);
    // The std::string is needed because two plain C strings cannot be joined with +.
    EXPECT_EQ(report.text, std::string(kDefaultBusHeader) + "\n" + EntryText(record.entry.name) + kNoFramesHelp + kFooter);
    // One wait instead of ten: a spent budget ends the whole collection, not just the round.
    EXPECT_EQ(bus_.PollWaits().size(), 1u);
}

TEST_F(SelfTestCollectorTest, PanelWithinItsBudgetCompletes) {
    const DeviceRecord record = SelfTestRecord(0x0804FC00 | kNumber, "KMB");
    // 16 + 4 = 20 frames, so the panel's last frame is the last one the budget allows.
    std::vector<BusFrame> frames = Unexpected(record.entry.keyId, 0x41500, 16);
    for (const BusFrame& f : Frames(record.entry.keyId, kPanelSlots)) frames.push_back(f);
    bus_.Schedule(0, frames);
    EXPECT_EQ(Run(record).result, 0);
    EXPECT_EQ(bus_.PollWaits().size(), 1u);
}

TEST_F(SelfTestCollectorTest, PerRoundBudgetIsRenewedEachRound) {
    // Sixty frames the encoder's class does not expect, then its five: one round takes them all.
    const DeviceRecord record = SelfTestRecord(0x0504FC00 | kNumber, "Vortisk");
    // 59 unexpected frames and the five expected ones make 64, all read after a single wait. The
    // panel's limit of 20 therefore does not apply to this class.
    std::vector<BusFrame> frames = Unexpected(record.entry.keyId, 0x41500, 59);
    for (const BusFrame& f : Frames(record.entry.keyId, {0x41400, 0x41440, 0x41480, 0x42480, 0x424C0})) {
        frames.push_back(f);
    }
    bus_.Schedule(0, frames);
    EXPECT_EQ(Run(record).result, 0);
    EXPECT_EQ(bus_.PollWaits().size(), 1u);
}

TEST_F(SelfTestCollectorTest, PanelWithOnlyItsFirstFrameShowsThatChannelTextThenTheHelp) {
    // The firmware 1.40 is set here and passed again to the channel writer below, since that
    // writer takes the version as an argument; the two must stay equal.
    const DeviceRecord record = SelfTestRecord(0x0804FC00 | kNumber, "KMB", "", 1, 40);
    bus_.Schedule(0, Frames(record.entry.keyId, {0x41400}));
    const SelfTestReport report = Run(record);
    Payload first = FrameBytes(0x41400);
    std::ostringstream channels;
    selftest::WriteKmbChannels0To5(channels, first.data(), 1, 40);
    EXPECT_EQ(report.result, -124);
    // The text of the frame that did arrive stays in the report, and the name and help follow it.
    EXPECT_EQ(report.text, kDefaultBusHeader + channels.str() + "\n" + EntryText(record.entry.name) + kNoFramesHelp +
                               kFooter);
    // An incomplete panel listens for all ten rounds, 10 times 5 ms, before it gives up.
    EXPECT_EQ(bus_.PollWaits(), std::vector<std::chrono::nanoseconds>(10, 5ms));
}

TEST_F(SelfTestCollectorTest, PanelMissingALaterFrameStopsAtThatFrame) {
    const DeviceRecord record = SelfTestRecord(0x0804FC00 | kNumber, "KMB", "", 1, 40);
    // 0x41480 is left out while the later 0x41640 is sent. The report must stop at the gap, so the
    // fault text is absent even though its frame arrived.
    bus_.Schedule(0, Frames(record.entry.keyId, {0x41400, 0x41440, 0x41640}));
    const SelfTestReport report = Run(record);
    Payload first = FrameBytes(0x41400);
    Payload second = FrameBytes(0x41440);
    std::ostringstream channels;
    selftest::WriteKmbChannels0To5(channels, first.data(), 1, 40);
    selftest::WriteKmbChannels6To11(channels, second.data(), 1, 40);
    EXPECT_EQ(report.result, -124);
    EXPECT_EQ(report.text, kDefaultBusHeader + channels.str() + "\n" + EntryText(record.entry.name) + kNoFramesHelp +
                               kFooter);
}

TEST_F(SelfTestCollectorTest, PneumaticsNeedBothFrames) {
    const DeviceRecord record = SelfTestRecord(0x0904FC00 | kNumber, "VXM");
    // Only the second slot is filled. Unlike the panel, this class writes no partial body, so the
    // help follows the header directly.
    bus_.Schedule(0, Frames(record.entry.keyId, {0x41440}));
    const SelfTestReport report = Run(record);
    EXPECT_EQ(report.result, -124);
    EXPECT_EQ(report.text, std::string(kDefaultBusHeader) + "\n" + EntryText(record.entry.name) + kNoFramesHelp + kFooter);
}

TEST_F(SelfTestCollectorTest, AClassWithoutACollectorIsNotSupported) {
    const DeviceRecord record = SelfTestRecord(0x0404FC00 | kNumber, "Model:7");
    const SelfTestReport report = Run(record);
    EXPECT_EQ(report.result, -125);
    EXPECT_EQ(report.text, std::string(kDefaultBusHeader) + "\nModel:7 (Device ID 5) : Error Code : "
                                                            "ZORV_DI_FeatureNotSupported\n" + kFooter);
    // The class is turned down before any listening, so not one wait is made.
    EXPECT_TRUE(bus_.PollWaits().empty());
}

TEST_F(SelfTestCollectorTest, AMissingRecordGivesTheNotFoundHelpWithoutHeader) {
    // Neither the name nor the adapter passed here may show up: without a record the report starts
    // with the error itself.
    const SelfTestReport report = ComposeSelfTestReport(bus_.Rings(), nullptr, "Morvo QRK (Device ID 5)", "adapter");
    EXPECT_EQ(report.result, -101);
    EXPECT_EQ(report.text,
              "\nError Code : ZORV_DI_InvalidDeviceSpec\n"
              "Can't find the selected device in our table.\n"
              "Common causes...\n"
              "-Did the RIO or Aldrith Tuner just restart?\n"
              "-Was the Device ID recently changed?  If so wait five seconds and press refresh.\n" +
                  std::string(kFooter));
}

TEST_F(SelfTestCollectorTest, ANamedAdapterIsShownInTheHeader) {
    const DeviceRecord record = SelfTestRecord(0x0404FC00 | kNumber, "Model:7");
    const SelfTestReport report = ComposeSelfTestReport(bus_.Rings(), &record, "x", "can7");
    // Compares the first line with its newline. If there were no newline, npos + 1 wraps to 0 and
    // the empty substring fails the comparison.
    EXPECT_EQ(report.text.substr(0, report.text.find('\n') + 1),
              "This device is connected to CAN interface \"can7\"\n");
}

// Scrambled status frames of either scheme reach the formatter as the device meant them.
class SelfTestScrambledTest : public testing::TestWithParam<protocol::ScrambleSelector> {
protected:
    SelfTestBus bus_;
};

TEST_P(SelfTestScrambledTest, MotorControllerSlotsAreDescrambledByTheirSelectorPositions) {
    using protocol::ScrambleSelectorBits;
    struct Scrambled {
        uint32_t part;
        ScrambleSelectorBits position;
    };
    // Nine of the seventeen slots are sent scrambled, each with the selector position its
    // descrambler expects; the other eight go out plain and must arrive unchanged.
    const Scrambled scrambled[] = {{0x401C0, ScrambleSelectorBits::kBits6_5}, {0x41440, ScrambleSelectorBits::kBits1_0},
                                   {0x41480, ScrambleSelectorBits::kBits4_3}, {0x414C0, ScrambleSelectorBits::kBits7_6},
                                   {0x415C0, ScrambleSelectorBits::kBits1_0}, {0x41640, ScrambleSelectorBits::kBits7_6},
                                   {0x416C0, ScrambleSelectorBits::kBits7_6}, {0x41C00, ScrambleSelectorBits::kBits7_6},
                                   {0x42500, ScrambleSelectorBits::kBits1_0}};
    // The integrated model is needed because it takes all seventeen slots. Morvo QRK would stop
    // after twelve and never read 0x42500.
    const DeviceRecord record = SelfTestRecord(0x0204FC00 | kNumber, "Morvo ZD", "Morvo ZD");
    std::vector<Payload> plain;
    std::vector<BusFrame> frames;
    for (uint32_t part : kMotorControllerSlots) {
        Payload bytes = FrameBytes(part);
        Payload sent = bytes;
        for (const Scrambled& s : scrambled) {
            if (s.part != part) continue;
            // The scrambler also takes the key kind and the device number, so kNumber must be the
            // number in the frame's id or the collector could not undo it.
            protocol::ScrambleStatusFrame(sent.data(), s.position, GetParam(), protocol::ScrambleKeyKind::kMotController,
                                          kNumber);
            // Scrambling puts the selector into byte 7 and descrambling leaves it there, so the
            // expected frame takes that byte as sent.
            bytes[7] = sent[7];
        }
        plain.push_back(bytes);
        frames.push_back({IdOf(record.entry.keyId, part), sent});
    }
    bus_.Schedule(0, frames);
    const SelfTestReport report = ComposeSelfTestReport(bus_.Rings(), &record, "n", "");
    std::vector<Payload*> all;
    // The pointers are taken only once plain is full, because a push_back that reallocates would
    // leave earlier ones dangling.
    for (Payload& p : plain) all.push_back(&p);
    EXPECT_EQ(report.text, kDefaultBusHeader + BodyOf(MotorControllerBody(true), kMotorControllerSlots, all,
                                                      DeviceOf(record)) +
                               "\n" + kClears + "\n" + kFooter);
}

INSTANTIATE_TEST_SUITE_P(Schemes, SelfTestScrambledTest,
                         testing::Values(protocol::ScrambleSelector::kScheme1, protocol::ScrambleSelector::kScheme2),
                         [](const auto& info) {
                             return info.param == protocol::ScrambleSelector::kScheme1 ? std::string("Scheme1")
                                                                                      : std::string("Scheme2");
                         });

TEST(SelfTestTextTest, CopyCutsToTheBufferAndAlwaysEndsWithNul) {
    const std::string text = "This device is on the default";
    char out[10];
    // The filler makes sure that the NUL found below was written by the copy: size 10 gives the
    // nine characters "This devi" and the NUL.
    std::fill(std::begin(out), std::end(out), 'X');
    CopyReportText(text, out, 10);
    EXPECT_STREQ(out, "This devi");

    char small[4] = {'A', 'B', 'C', 'D'};
    for (int size : {0, -1, -100}) {
        // Starting one byte in lets the check see a stray write on either side of the pointer.
        CopyReportText(text, small + 1, size);
        EXPECT_EQ(std::string(small, 4), "ABCD") << "size " << size << " writes nothing";
    }
    // A null buffer must simply be ignored; the check is that the call returns.
    CopyReportText(text, nullptr, 10);
    // With size 1 there is room for the NUL alone, so the second byte stays 'B'.
    CopyReportText(text, small, 1);
    EXPECT_EQ(small[0], '\0');
    EXPECT_EQ(small[1], 'B');
}

TEST(SelfTestTextTest, FailureTexts) {
    struct Case {
        int result;
        std::string text;
    };
    // A code without a text of its own, such as -133, is printed as a number.
    const Case cases[] = {
        {-123,
         "\nQRK 1 : Could not send any CAN frames from RIO.\n"
         "Make sure device is powered and STATUS LED is not red(blink 1Hz).\n"
         "If STATUS LED is red(blink 1Hz) then CAN is not functioning).\n"
         "Common causes...\n"
         "-Termination Resistor is not enabled in KMB or KMB is not at the end of the chain.\n"
         "-CANH(yellow) or CANL(green) is disconnected.\n"},
        {-124, std::string("\nQRK 1") + kNoFramesHelp},
        {-125, "\nQRK 1 : Error Code : ZORV_DI_FeatureNotSupported\n"},
        {-133, "\nQRK 1 : Error Code : Invalid Error Code(-133)\n"},
    };
    for (const Case& c : cases) {
        std::ostringstream report;
        WriteSelfTestFailure(report, c.result, "QRK 1");
        EXPECT_EQ(report.str(), c.text) << c.result;
    }
}

}  // namespace
}  // namespace zorv::aldrith::diagnostics
