// What the LED controller's device object sends, read from the recorder of the simulated bus: the
// block-set, modulation and animation frames bit for bit with their clamps, the slot rules and the
// frames' lifecycle. The controller's status frames come from the test bench.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "support/log_probe.h"
#include "lowlevel/lumetta/lumetta_bench.h"
#include "lowlevel/lumetta_lowlevel.h"

namespace {

namespace led = zorv::aldrith::protocol::lumetta;
namespace api = zorv::aldrith::protocol::lumetta::api;
namespace protocol = zorv::aldrith::protocol;
using zorv::aldrith::lowlevel::Lumetta_LowLevel;
using zorv::aldrith::platform::can::NetworkStateManager;
using zorv::aldrith::testing_support::Hex;
using zorv::aldrith::testing_support::LogProbe;
using zorv::aldrith::testing_support::LumettaBench;
using zorv::aldrith::testing_support::Payload;

constexpr int kLed = 9;
constexpr int kSlotOutOfBounds = -506;

class LumettaFramesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The firmware frame has to be with the host before the device object exists. From 22.1
        // on, neither firmware message is logged.
        bench_.StartWithFirmware(22, 1);
        device_ = std::make_unique<Lumetta_LowLevel>(kLed, "");
    }

    uint32_t SlotId(int slot) const { return bench_.Id(led::AnimationSlotApiPart(slot)); }

    // Declared before device_, so it is destroyed after it and the device object never outlives
    // its bench.
    LumettaBench bench_{kLed};
    std::unique_ptr<Lumetta_LowLevel> device_;
};

TEST_F(LumettaFramesTest, BlockSetClampsEveryFieldAndGoesOutAtOnce) {
    // Colours are clamped to 0-255 and the last two arguments to nine bits, so 600 and 1000 both
    // become 511: 0xFF in bytes 5 and 6, with their ninth bits in byte 7.
    EXPECT_EQ(device_->BlockSet(300, -5, 10, 255, 600, 1000), 0);
    const uint32_t id = bench_.Id(api::kBlockSet);
    EXPECT_TRUE(bench_.Sends(id, Payload{0x01, 0xFF, 0x00, 0x0A, 0xFF, 0xFF, 0xFF, 0xC0})) << Hex(bench_.LatestSent(id));

    // Tells the two ninth bits apart: 421 is 0x1A5, so byte 5 is 0xA5 and its top bit is bit 6 of
    // byte 7. 179 is 0xB3 and leaves bit 7 clear.
    EXPECT_EQ(device_->BlockSet(0x12, 0x34, 0x56, 0x78, 421, 179), 0);
    EXPECT_TRUE(bench_.Sends(id, Payload{0x01, 0x12, 0x34, 0x56, 0x78, 0xA5, 0xB3, 0x40})) << Hex(bench_.LatestSent(id));
    EXPECT_EQ(device_->BlockSet(INT32_MIN, 0, 0, INT32_MAX, -1, INT32_MIN), 0);
    EXPECT_TRUE(bench_.Sends(id, Payload{0x01, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00})) << Hex(bench_.LatestSent(id));
    EXPECT_EQ(device_->GetLastError(), 0);
}

TEST_F(LumettaFramesTest, ModulationDutyCycleIsAFractionOf255) {
    struct Case {
        double duty;
        uint8_t byte0;
    };
    // The product is truncated: 0.5 * 255 = 127.5 gives 127. Neighbouring cases expect different
    // bytes, so the frame of the previous case cannot satisfy the wait.
    const Case cases[] = {{0.5, 127}, {1.5, 255}, {-1.0, 0}, {1.0, 255}, {0.2, 51}, {NAN, 0}, {INFINITY, 255}};
    const uint32_t id = bench_.Id(api::kModulation);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.duty);
        // Preset to an error, so the 0 read below must have been stored by the call itself.
        device_->SetLastError(-1);
        EXPECT_EQ(device_->ModulateVBatOutput(c.duty), 0);
        EXPECT_EQ(device_->GetLastError(), 0);
        EXPECT_TRUE(bench_.Sends(id, Payload{c.byte0, 0, 0, 0, 0, 0, 0, 0})) << Hex(bench_.LatestSent(id));
    }
}

TEST_F(LumettaFramesTest, AnimationFramesCarryEveryFieldInItsPlace) {
    // With a count of 4 the setters accept slots 0 to 3; without this frame they would return an
    // error.
    bench_.FeedAnimationCount(4);
    // Every field differs from its neighbours, so a field written one bit off shows.
    EXPECT_EQ(device_->SetTwoSizeAnimation(0x2A, 0xB4, 0x9C, 0xD8, 0x58, 347, 201, 2, 5, 2, 0.67), 0);
    EXPECT_TRUE(bench_.Sends(SlotId(2), Payload{0x2A, 0xED, 0x69, 0xAF, 0xEA, 0xD6, 0x64, 0xB0}))
        << Hex(bench_.LatestSent(SlotId(2)));

    // The fractions scale by 255 and truncate: 0.25 is 63 (0x3F), 0.75 is 191 (0xBF). 454 is
    // 0x1C6: byte 3 plus bit 0 of byte 4. 181 puts its low seven bits in the rest of byte 4 and
    // its upper two in bits 3-4 of byte 7, where bit 5 is the flag.
    EXPECT_EQ(device_->SetStandardAnimation(0x3C, 454, 181, true, 3, 0.25, 0.5, 0.75, 0.125), 0);
    EXPECT_TRUE(bench_.Sends(SlotId(3), Payload{0x3C, 0x3F, 0x7F, 0xC6, 0x6B, 0xBF, 0x1F, 0x28}))
        << Hex(bench_.LatestSent(SlotId(3)));

    // Written over the two-colour frame, the standard frame keeps byte 7 bits 7-6 (there: the size).
    EXPECT_EQ(device_->SetStandardAnimation(0x3C, 454, 181, true, 2, 0.25, 0.5, 0.75, 0.125), 0);
    EXPECT_TRUE(bench_.Sends(SlotId(2), Payload{0x3C, 0x3F, 0x7F, 0xC6, 0x6B, 0xBF, 0x1F, 0xA8}))
        << Hex(bench_.LatestSent(SlotId(2)));

    // A clear after the set changes byte 0 only.
    EXPECT_EQ(device_->ClearAnimation(2), 0);
    EXPECT_TRUE(bench_.Sends(SlotId(2), Payload{0x50, 0x3F, 0x7F, 0xC6, 0x6B, 0xBF, 0x1F, 0xA8}))
        << Hex(bench_.LatestSent(SlotId(2)));
    EXPECT_EQ(device_->GetLastError(), 0);
}

TEST_F(LumettaFramesTest, AnimationArgumentsAreClamped) {
    bench_.FeedAnimationCount(4);
    namespace two = led::two_colour_animation;
    struct Case {
        double speed;
        int64_t sent;
    };
    // Speed is a 7-bit fraction.
    for (const Case c : {Case{1.0, 127}, Case{0.5, 63}, Case{2.0, 127}, Case{-0.5, 0}, Case{NAN, 0}}) {
        SCOPED_TRACE(c.speed);
        ASSERT_EQ(device_->SetTwoSizeAnimation(0, 0, 0, 0, 0, 0, 0, 0, 0, 1, c.speed), 0);
        // The expected frame is built with the library's own field definition, which checks the
        // value but not the position. The literal bytes after the loop pin the position.
        ASSERT_TRUE(bench_.Sends(SlotId(1), [&] {
            Payload p{};
            protocol::WriteSplit(p.data(), two::kSpeed, c.sent);
            return p;
        }())) << Hex(bench_.LatestSent(SlotId(1)));
    }
    EXPECT_EQ(device_->SetTwoSizeAnimation(1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1.0), 0);
    EXPECT_TRUE(bench_.Sends(SlotId(1), Payload{0x01, 0, 0, 0x80, 0x3F, 0, 0, 0})) << "speed 1.0: 127";

    // Colours are clamped before they lose their low bits; counts, sizes, directions and indices too.
    EXPECT_EQ(device_->SetTwoSizeAnimation(300, 999, -4, 256, 1000, 1000, -1, 9, 8, 1, 0.0), 0);
    EXPECT_TRUE(bench_.Sends(SlotId(1), Payload{0xFF, 0x3F, 0xF0, 0x7F, 0xC0, 0x7F, 0x00, 0xF8}))
        << Hex(bench_.LatestSent(SlotId(1)));
    EXPECT_EQ(device_->SetTwoSizeAnimation(-7, 0, 0, 0, 0, 0, 0, -1, -1, 1, 0.0), 0);
    EXPECT_TRUE(bench_.Sends(SlotId(1), Payload{0, 0, 0, 0, 0, 0, 0, 0})) << Hex(bench_.LatestSent(SlotId(1)));

    // Standard values: 0 below, 255 above, truncated between; NaN counts as 0.
    EXPECT_EQ(device_->SetStandardAnimation(256, 512, 512, false, 0, -1.0, 1.5, NAN, 0.999), 0);
    EXPECT_TRUE(bench_.Sends(SlotId(0), Payload{0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0xFE, 0x18}))
        << Hex(bench_.LatestSent(SlotId(0)));
}

TEST_F(LumettaFramesTest, SlotsOutsideZeroToFifteenAreRefusedWithNothingRegistered) {
    // The largest count the frame can carry, so a refusal below comes from the fixed limit of
    // sixteen slots and not from the reported count.
    bench_.FeedAnimationCount(255);
    for (const int slot : {-1, 16, 1024}) {
        SCOPED_TRACE(slot);
        // The ID the bare slot arithmetic would address.
        const uint32_t wouldBe = (bench_.Id(api::kAnimationSlot0) | (static_cast<uint32_t>(slot) << 6)) & 0x1FFFFFFF;
        EXPECT_EQ(device_->SetStandardAnimation(1, 10, 0, false, slot, 1, 1, 1, 1), kSlotOutOfBounds);
        EXPECT_EQ(device_->GetLastError(), kSlotOutOfBounds);
        // Reset so that the next check sees the error stored by the second setter, not the one
        // left by the first.
        device_->SetLastError(0);
        EXPECT_EQ(device_->SetTwoSizeAnimation(1, 255, 255, 255, 255, 10, 0, 0, 0, slot, 1), kSlotOutOfBounds);
        EXPECT_EQ(device_->GetLastError(), kSlotOutOfBounds);
        EXPECT_EQ(device_->ClearAnimation(slot), kSlotOutOfBounds);
        EXPECT_FALSE(LumettaBench::Stored(wouldBe).has_value()) << std::hex << wouldBe;
        EXPECT_FALSE(bench_.EverSent(wouldBe)) << std::hex << wouldBe;
    }
    // Slot 15 is the last one.
    EXPECT_EQ(device_->ClearAnimation(15), 0);
    EXPECT_TRUE(LumettaBench::Stored(SlotId(15)).has_value());
}

struct SlotCase {
    const char* name;
    int slot;
    int expected;
    bool writes;  // whether the slot's frame is registered and written
};

// Setters and clear treat a refused slot differently. A setter stores and sends its frame and
// still returns the error, while a clear checks first and leaves the slot alone. With no count
// received, the setters accept no slot and the clear accepts 0 to 9.
TEST_F(LumettaFramesTest, WithoutTheCountFrameSettersRefuseEverySlotButWriteAndClearAssumesTen) {
    const SlotCase sets[] = {{"standard", 0, kSlotOutOfBounds, true}, {"twoColour", 1, kSlotOutOfBounds, true}};
    for (const SlotCase& c : sets) {
        SCOPED_TRACE(c.name);
        const int rc = c.slot == 0 ? device_->SetStandardAnimation(7, 30, 0, false, c.slot, 1, 1, 1, 1)
                                   : device_->SetTwoSizeAnimation(7, 255, 0, 0, 0, 30, 0, 0, 0, c.slot, 1);
        EXPECT_EQ(rc, c.expected);
        EXPECT_EQ(device_->GetLastError(), c.expected);
        // The refused frame is not just stored: it also goes out on the bus.
        EXPECT_TRUE(bench_.Sends(SlotId(c.slot), *LumettaBench::Stored(SlotId(c.slot))));
        EXPECT_EQ(LumettaBench::Stored(SlotId(c.slot)).value()[0], 7);
    }
    const SlotCase clears[] = {{"nine", 9, 0, true}, {"ten", 10, kSlotOutOfBounds, false}};
    for (const SlotCase& c : clears) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(device_->ClearAnimation(c.slot), c.expected);
        EXPECT_EQ(device_->GetLastError(), c.expected);
        EXPECT_EQ(LumettaBench::Stored(SlotId(c.slot)).has_value(), c.writes);
    }
    // Slot 9 had no frame before, so the clear starts from zeros and fills in byte 0 only.
    EXPECT_TRUE(bench_.Sends(SlotId(9), Payload{0x50, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(LumettaFramesTest, WithTheCountFrameSlotsFromTheCountOnAreRefused) {
    bench_.FeedAnimationCount(4);
    EXPECT_EQ(device_->SetStandardAnimation(7, 30, 0, false, 3, 1, 1, 1, 1), 0);
    EXPECT_EQ(device_->SetStandardAnimation(8, 30, 0, false, 4, 1, 1, 1, 1), kSlotOutOfBounds);
    EXPECT_EQ(LumettaBench::Stored(SlotId(4)).value()[0], 8) << "written all the same";
    EXPECT_EQ(device_->SetTwoSizeAnimation(9, 0, 0, 0, 0, 30, 0, 0, 0, 5, 1), kSlotOutOfBounds);
    EXPECT_EQ(LumettaBench::Stored(SlotId(5)).value()[0], 9);

    EXPECT_EQ(device_->ClearAnimation(3), 0);
    EXPECT_EQ(LumettaBench::Stored(SlotId(3)).value()[0], 0x50);
    EXPECT_EQ(device_->ClearAnimation(4), kSlotOutOfBounds);
    EXPECT_EQ(LumettaBench::Stored(SlotId(4)).value()[0], 8) << "a refused clear touches nothing";
    // Slot 6 was never set, so this shows that a refused clear does not register a frame either.
    EXPECT_EQ(device_->ClearAnimation(6), kSlotOutOfBounds);
    EXPECT_FALSE(LumettaBench::Stored(SlotId(6)).has_value());
    EXPECT_EQ(device_->GetLastError(), kSlotOutOfBounds);
}

TEST_F(LumettaFramesTest, FramesThatAreNoLongerSentGiveMinus5) {
    NetworkStateManager& manager = NetworkStateManager::GetInstance();
    for (const uint32_t part : {api::kBlockSet, api::kModulation}) {
        // A period of -2 withdraws the frame from the periodic sender, behind the device object's
        // back.
        manager.SetControlFrame("", bench_.Id(part), -2, 0, nullptr);
    }
    EXPECT_EQ(device_->BlockSet(1, 2, 3, 4, 0, 10), -5);
    EXPECT_EQ(device_->GetLastError(), -5);
    device_->SetLastError(0);
    EXPECT_EQ(device_->ModulateVBatOutput(0.5), -5) << "not success for a frame that is not sent";
    EXPECT_EQ(device_->GetLastError(), -5);
    EXPECT_FALSE(LumettaBench::Stored(bench_.Id(api::kModulation)).has_value()) << "not brought back";
}

TEST_F(LumettaFramesTest, ControlFramePeriodsChangeOnlyForFramesBeingSent) {
    // The constructor registers the modulation frame, so its period can be changed at once. A
    // slot's frame exists only after its first use.
    EXPECT_EQ(device_->SetControlFramePeriod(api::kModulation, 1000), 0);
    EXPECT_EQ(device_->SetControlFramePeriod(api::kAnimationSlot0, 50), -9) << "slot 0 not used yet";
    EXPECT_EQ(device_->GetLastError(), -9);
}

TEST(LumettaLifecycle, DestroyWithdrawsItsTwoFramesWhileSlotFramesPassToTheNextObject) {
    LumettaBench bench(kLed);
    bench.StartWithFirmware(22, 1);
    // Slot 12 needs a reported count, because it lies above the ten slots a clear assumes without
    // one.
    bench.FeedAnimationCount(16);
    auto first = std::make_unique<Lumetta_LowLevel>(kLed, "");
    // An empty optional never equals a payload, so this proves both that the constructor
    // registered the frame and that it starts as zeros.
    EXPECT_EQ(LumettaBench::Stored(bench.Id(api::kBlockSet)), Payload{});
    EXPECT_EQ(LumettaBench::Stored(bench.Id(api::kModulation)), Payload{});
    const uint32_t slot = bench.Id(led::AnimationSlotApiPart(12));
    ASSERT_EQ(first->SetStandardAnimation(4, 100, 0, false, 12, 0.5, 0.5, 0.5, 0.5), 0);
    first.reset();
    EXPECT_FALSE(LumettaBench::Stored(bench.Id(api::kBlockSet)).has_value());
    EXPECT_FALSE(LumettaBench::Stored(bench.Id(api::kModulation)).has_value());
    const std::optional<Payload> kept = LumettaBench::Stored(slot);
    ASSERT_TRUE(kept.has_value()) << "slot frames outlive the object";

    Lumetta_LowLevel second(kLed, "");
    EXPECT_EQ(second.ClearAnimation(12), 0);
    // The second object never set slot 12, yet its clear keeps bytes 1 to 7 as the first object
    // wrote them: it edits the stored frame and does not build a new one.
    Payload cleared = *kept;
    cleared[0] = 0x50;
    EXPECT_TRUE(bench.Sends(slot, cleared)) << Hex(bench.LatestSent(slot));
}

TEST(LumettaFirmware, OldFirmwareIsLoggedWithTheControllersNameAndTheCallsCarryOn) {
    LumettaBench bench(kLed);
    bench.StartWithFirmware(21, 9);
    // Started before the device object is made, so messages from its construction are caught too.
    LogProbe probe;
    Lumetta_LowLevel device(kLed, "");
    EXPECT_EQ(device.DescriptionString(), "Lumetta 9");
    auto records = probe.Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].code, -8);
    EXPECT_EQ(records[0].origin, "Lumetta 9, firm must be >= 22.0");

    // Drops the 22.0 message, so the single record expected next can only come from the clear.
    // That call has its own minimum, 22.1, and its own code.
    probe.Clear();
    EXPECT_EQ(device.ClearAnimation(0), 0) << "the call carries on";
    records = probe.Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].code, -705);
    EXPECT_EQ(records[0].origin, "Lumetta 9, firm must be >= 22.1");
}

TEST(LumettaFirmware, FirmwareTwentyTwoOneLogsNothing) {
    LumettaBench bench(kLed);
    bench.StartWithFirmware(22, 1);
    LogProbe probe;
    Lumetta_LowLevel device(kLed, "");
    int version = 0;
    EXPECT_EQ(device.GetFirmwareVersion(&version), 0);
    // Major version in the high byte, minor in the low one: 22 is 0x16, so 22.1 reads 0x1601.
    EXPECT_EQ(version, 0x1601);
    double volts = 0;
    // The result is not checked, as no voltage has been fed. The call is here only for what it
    // might log.
    device.GetBusVoltage(&volts);
    device.BlockSet(1, 1, 1, 1, 0, 1);
    // Only the two firmware codes are ruled out; records with other codes do not fail the test.
    for (const auto& record : probe.Records()) EXPECT_NE(record.code, -705) << record.origin;
    for (const auto& record : probe.Records()) EXPECT_NE(record.code, -8) << record.origin;
}

}  // namespace
