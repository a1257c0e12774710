// The power panel's decode against the simulated bus: its three status frames injected as literal
// bytes, then read back as channel currents and the bus voltage.

#include "lowlevel/kmb_values.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>

#include "support/sim_bus_fixture.h"
#include "zorv_aldrith/sim.h"

namespace kmb_values_test {

namespace {

using zorv::aldrith::lowlevel::KMB_GetValues;
using zorv::aldrith::platform::DeviceType;
using zorv::aldrith::testing_support::HooksOf;
using zorv::aldrith::testing_support::InjectAndAwait;
using zorv::aldrith::testing_support::KeepDiagnosticsServerQuiet;
using zorv::aldrith::testing_support::Payload;

// The three frames of one device lie 0x40 apart (0x1400, 0x1440, 0x1480), which leaves the low six
// bits for the device number. n must stay below 64, or it would run into the API part.
uint32_t Id(int n, uint32_t apiPart) { return 0x08040000 | apiPart | static_cast<uint32_t>(n); }

// Channels 0-5 = 1, 2, 3, 4, 5, 6.
constexpr Payload kFirst{0x00, 0x40, 0x20, 0x0C, 0x04, 0x01, 0x40, 0x60};
// Channels 6-11 = 1023 each.
constexpr Payload kSecond{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF0};
// Channels 12-15 = 1023, 0, 512, 7; byte 6 = 161 (the voltage); bytes 5 and 7 unused.
constexpr Payload kThird{0xFF, 0xC0, 0x08, 0x00, 0x07, 0xAA, 161, 0x55};

// Full scale of a 10-bit channel: 1023 / 8 = 127.875 A. Multiples of an eighth are exact in
// binary, so the tests can compare the doubles with EXPECT_EQ.
constexpr double kFull = 1023 * 0.125;
// Channels are packed high bit first across byte borders. Channel 14, for example, takes the low
// four bits of kThird's byte 2 (1000) and the high six of byte 3 (000000): 512, or 64 A.
const std::array<double, 16> kAmperes{0.125, 0.25,  0.375, 0.5,   0.625, 0.75, kFull, kFull,
                                      kFull, kFull, kFull, kFull, kFull, 0,    64,    0.875};

class KmbTest : public ::testing::Test {
protected:
    void SetUp() override {
        KeepDiagnosticsServerQuiet();
        ASSERT_EQ(c_SimCreate(ZA_SIM_MORVO_QRK, 61), 0);  // binds a library whose injector sends the frames
    }
    // The frames are at most 100 ms old when read, so they are sent again right before each read.
    void Feed(int n, bool withSecond = true) {
        ASSERT_TRUE(InjectAndAwait(hooks_, Id(n, 0x1400), kFirst));
        if (withSecond) {
            ASSERT_TRUE(InjectAndAwait(hooks_, Id(n, 0x1440), kSecond));
        }
        ASSERT_TRUE(InjectAndAwait(hooks_, Id(n, 0x1480), kThird));
    }

    zorv::aldrith::sim::TestHooks& hooks_ = HooksOf(DeviceType::MorvoQRK);
};

TEST_F(KmbTest, CurrentsAreTenBitChannelsInEighthsOfAnAmpereUpToTheCapacity) {
    struct Case {
        int capacity;
        int written;
    };
    // A negative capacity counts as none, and one above sixteen is cut to the sixteen channels
    // there are.
    for (const Case c : {Case{-1, 0}, Case{0, 0}, Case{5, 5}, Case{16, 16}, Case{20, 16}}) {
        SCOPED_TRACE(c.capacity);
        Feed(4);
        // Longer than the sixteen channels and filled with -1, so a write past the reported count
        // shows up even at capacity 20.
        std::array<double, 20> currents;
        currents.fill(-1);
        double volts = 0;
        int count = -1;
        EXPECT_EQ(KMB_GetValues(4, &volts, currents.data(), c.capacity, &count), 0);
        EXPECT_EQ(count, c.written);
        EXPECT_EQ(volts, static_cast<double>(161 * 0.05f + 4.0f)) << "single precision";
        // Shows that the check above can tell single from double precision for this raw value.
        EXPECT_NE(volts, 161 * 0.05 + 4.0);
        for (int i = 0; i < 20; ++i) {
            EXPECT_EQ(currents[i], i < c.written ? kAmperes[i] : -1) << i;
        }
    }
    EXPECT_EQ(kAmperes[6], 127.875);
}

TEST_F(KmbTest, AMissingFrameReadsAsZerosAndTheRestIsStillDecoded) {
    Feed(9, false);
    std::array<double, 16> currents{};
    double volts = 0;
    int count = 0;
    // 73 modulo 64 is 9, the device just fed. The -3 reports the missing frame but does not stop
    // the decode: only channels 6-11 read as zero.
    EXPECT_EQ(KMB_GetValues(64 + 9, &volts, currents.data(), 16, &count), -3) << "device number taken modulo 64";
    EXPECT_EQ(count, 16);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(currents[i], i >= 6 && i < 12 ? 0 : kAmperes[i]) << i;
    EXPECT_EQ(volts, static_cast<double>(161 * 0.05f + 4.0f));

    // Device 10 was sent no frame. A raw voltage of 0 still gets the offset, so it reads 4.0, and
    // the currents left by the call above are overwritten with zeros.
    EXPECT_EQ(KMB_GetValues(10, &volts, currents.data(), 16, &count), -3) << "nothing at all";
    EXPECT_EQ(volts, 4.0);
    EXPECT_TRUE(std::all_of(currents.begin(), currents.end(), [](double a) { return a == 0; }));
}

TEST_F(KmbTest, NullOutputsAreRefused) {
    double volts = 7;
    double currents[2] = {7, 7};
    int count = 7;
    EXPECT_EQ(KMB_GetValues(1, nullptr, currents, 2, &count), -2);
    EXPECT_EQ(KMB_GetValues(1, &volts, currents, 2, nullptr), -2);
    EXPECT_EQ(KMB_GetValues(1, &volts, nullptr, 2, &count), -2);
    EXPECT_EQ(volts, 7);
    EXPECT_EQ(count, 7);
    // A null array passes when the capacity is 0. The -3 comes from device 1 having no frames, and
    // the count is written this time.
    EXPECT_EQ(KMB_GetValues(1, &volts, nullptr, 0, &count), -3) << "no currents asked for";
    EXPECT_EQ(count, 0);
}

}  // namespace

}  // namespace kmb_values_test
