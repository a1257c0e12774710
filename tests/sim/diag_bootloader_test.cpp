// The simulated bootloader through a library's C interface: entering it, erasing, flashing with the
// Adler-32 of the data, validating and running the application again (the flashed one, whose version
// the device then reports), and what it refuses.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "sim/diag_host.h"

namespace diag_bootloader_test {

namespace {

using zorv::aldrith::testing_support::Bytes;
using zorv::aldrith::testing_support::DiagHost;
using zorv::aldrith::testing_support::Emitted;
using zorv::aldrith::testing_support::Padded;

constexpr uint32_t kBase = 0x02040000;
constexpr uint32_t kStatusGeneral = kBase | 0x401C0 | 3;
constexpr uint32_t kResetStatus = kBase | 0x41500 | 3;
constexpr uint32_t kFirmwareFrame = kBase | 0x41780 | 3;

// Adler-32 written out from its definition, independently of the device's.
uint32_t Adler32(const Bytes& data) {
    uint64_t a = 1, b = 0;
    for (const uint8_t byte : data) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    return static_cast<uint32_t>((b << 16) | a);
}

Bytes Sector(uint32_t address, uint8_t seed) {
    Bytes request{0xB1, static_cast<uint8_t>(address >> 24), static_cast<uint8_t>(address >> 16),
                  static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address)};
    for (int i = 0; i < 1536; ++i) request.push_back(static_cast<uint8_t>(seed + i * 7));
    return request;
}

// A sector of an application that names its version: the mark "ZAPP", then the version big-endian.
Bytes NamingSector(uint32_t address, uint16_t version) {
    Bytes request = Sector(address, 9);
    const Bytes head = {'Z', 'A', 'P', 'P', static_cast<uint8_t>(version >> 8), static_cast<uint8_t>(version)};
    std::copy(head.begin(), head.end(), request.begin() + 5);
    return request;
}

class DiagBootloader : public ::testing::Test {
protected:
    DiagBootloader() : host_(&SIMULATION_Morvo_InitLibrary, kBase) { device_ = host_.Create(3); }

    size_t Count(const std::vector<Emitted>& frames, uint32_t id) {
        return static_cast<size_t>(std::count_if(frames.begin(), frames.end(), [id](const Emitted& f) { return f.arbId == id; }));
    }
    // Runs `ms` and tells whether exactly one report came, at the end.
    void ExpectRestartReport(uint8_t deviceId) {
        host_.Run(49);
        EXPECT_EQ(Count(host_.Take(), host_.ReportId(3)), 0u);
        host_.Run(1);
        EXPECT_EQ(host_.Take(host_.ReportId(3)), (std::vector<Emitted>{{host_.ReportId(3), {0, 0, 0, 0, 0, 0, 0, deviceId}}}));
    }

    DiagHost host_;
    uint64_t device_ = 0;
};

TEST_F(DiagBootloader, UpgradeSequenceFlashesAndRunsTheApplicationAgain) {
    host_.Input(device_, "MinAppVersion", 0x0104);
    // In the application the flash ops are not answered.
    EXPECT_EQ(host_.Exchange(3, {0xB7}), std::nullopt);
    EXPECT_EQ(host_.Exchange(3, Sector(0x1000, 1)), std::nullopt);
    EXPECT_EQ(host_.Value(device_, "ResetCount"), 1);

    EXPECT_EQ(host_.Exchange(3, {0xB9}), (Bytes{0xF9}));
    EXPECT_EQ(host_.Value(device_, "InBootloader"), 1);
    ExpectRestartReport(3);
    EXPECT_EQ(host_.Exchange(3, {0xBB}), (Bytes{0xFB, 0x00}));
    EXPECT_EQ(host_.Exchange(3, {0xB9}), (Bytes{0xF9}));
    EXPECT_EQ(host_.Exchange(3, {0xB5}), (Bytes{0xF5, 0x01, 0x01, 0x04})) << "the old application is there";

    EXPECT_EQ(host_.Exchange(3, {0xB7}), (Bytes{0xF7}));
    EXPECT_EQ(host_.Exchange(3, {0xB5}), (Bytes{0xF5, 0x00, 0x01, 0x04}));
    const Bytes info = *host_.Exchange(3, {0xB0});
    EXPECT_EQ(info[1], 0xFF);
    EXPECT_EQ(info[2], 0xFF);
    EXPECT_EQ(host_.Value(device_, "FlashedSectors"), 0);
    EXPECT_EQ(host_.Value(device_, "FlashChecksum"), 0);
    EXPECT_EQ(host_.Exchange(3, {0xB8}), std::nullopt) << "nothing to run";

    Bytes data;
    for (const auto& [address, seed] : {std::pair{0x1000u, uint8_t{1}}, {0x1600u, uint8_t{2}}, {0x1C00u, uint8_t{3}}}) {
        const Bytes sector = Sector(address, seed);
        EXPECT_EQ(host_.Exchange(3, sector), (Bytes{0xF1}));
        data.insert(data.end(), sector.begin() + 5, sector.end());
    }
    EXPECT_EQ(host_.Value(device_, "FlashedSectors"), 3);
    EXPECT_EQ(host_.Value(device_, "FlashChecksum"), Adler32(data));
    EXPECT_EQ(host_.Exchange(3, {0xB5}), (Bytes{0xF5, 0x01, 0x01, 0x04}));
    EXPECT_EQ(host_.Exchange(3, {0xB0})->at(1), 22) << "the firmware version of the device stays";

    EXPECT_EQ(host_.Exchange(3, {0xB8}), (Bytes{0xF8}));
    ExpectRestartReport(3);
    EXPECT_EQ(host_.Value(device_, "InBootloader"), 0);
    EXPECT_EQ(host_.Value(device_, "ResetCount"), 2) << "the application restarted";
    EXPECT_EQ(host_.Exchange(3, {0xBB}), (Bytes{0xFB, 0x01, 0x43}));
    EXPECT_EQ(host_.Exchange(3, {0xB8}), (Bytes{0xF8}));
    EXPECT_EQ(host_.Value(device_, "FlashedSectors"), 3);
}

TEST_F(DiagBootloader, TheFlashedApplicationRunsWithTheVersionItNames) {
    const auto flash = [this](const std::vector<Bytes>& sectors) {
        ASSERT_EQ(host_.Exchange(3, {0xB9}), (Bytes{0xF9}));
        host_.Run(50);
        ASSERT_EQ(host_.Exchange(3, {0xB7}), (Bytes{0xF7}));
        for (const Bytes& sector : sectors) ASSERT_EQ(host_.Exchange(3, sector), (Bytes{0xF1}));
    };
    const auto run = [this] {
        ASSERT_EQ(host_.Exchange(3, {0xB8}), (Bytes{0xF8}));
        host_.Take();
        host_.Run(50);
    };

    // The version is named by the lowest-addressed sector, whatever order the sectors came in; a
    // sector of a higher address that looks like a name does not count.
    flash({NamingSector(0x2000, 0x0901), NamingSector(0x1000, 0x1602), Sector(0x1600, 2)});
    EXPECT_EQ(host_.Exchange(3, {0xB0})->at(1), 0x16);
    EXPECT_EQ(host_.Exchange(3, {0xB0})->at(2), 0x00) << "the bootloader still reports the old application";
    run();
    const std::vector<Emitted> frames = host_.Take(kFirmwareFrame);
    ASSERT_FALSE(frames.empty()) << "the new application announces its version";
    EXPECT_EQ((Bytes{frames.front().data[0], frames.front().data[1]}), (Bytes{0x16, 0x02}));
    const Bytes info = *host_.Exchange(3, {0xB0});
    EXPECT_EQ((Bytes{info[1], info[2]}), (Bytes{0x16, 0x02}));
    EXPECT_EQ(host_.Value(device_, "FirmwareVersion"), 0x1602);

    // An application that names no version leaves the device reporting the one it had.
    flash({Sector(0x1000, 4)});
    run();
    EXPECT_EQ(host_.Value(device_, "FirmwareVersion"), 0x1602);
}

TEST_F(DiagBootloader, BootloaderAnswersOnlyItsOpsAndRunsNoApplication) {
    host_.Run(20);
    ASSERT_GT(Count(host_.Take(), kStatusGeneral), 0u);
    host_.Exchange(3, {0xB9});
    host_.Run(200);
    const auto frames = host_.Take();
    EXPECT_EQ(Count(frames, kStatusGeneral), 0u) << "no status frames";
    EXPECT_EQ(Count(frames, kResetStatus), 0u);
    // Config-parameter frames and commands of the application go unanswered.
    host_.Send(kBase | 0x41800 | 3, {0x13, 0x00, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(Count(host_.Take(), kBase | 0x41840 | 3), 0u);
    for (const Bytes& request : {Bytes{0xC3}, Bytes{0xC5, 0x00}, Bytes{0xC8}, Bytes{0xBD, 0x02}, Bytes{0xC4, 1}}) {
        EXPECT_EQ(host_.Exchange(3, request), std::nullopt) << std::hex << int{request[0]};
    }
    // Discovery and reports still answer.
    host_.Send(0x0004F93F, Padded({0x02, 0x3E, 0x00}));
    host_.Send(0x0004F9FF, {});
    EXPECT_EQ(host_.Take(), (std::vector<Emitted>{{host_.DiscoveryReplyId(3), Padded({0x01, 0x7E})},
                                                  {host_.ReportId(3), {0, 0, 0, 0, 0, 0, 0, 3}}}));
    // A flash write needs an address and at least one byte.
    EXPECT_EQ(host_.Exchange(3, {0xB1, 0, 0, 0x10, 0}), std::nullopt);
    EXPECT_EQ(host_.Exchange(3, {0xB1, 0, 0, 0x10, 0, 0x42}), (Bytes{0xF1}));
    EXPECT_EQ(host_.Value(device_, "FlashChecksum"), Adler32({0x42}));
    // Nor is a sector written whose data would run past the last address; one that ends on it is.
    EXPECT_EQ(host_.Exchange(3, Sector(0xFFFFFF00, 5)), std::nullopt);
    EXPECT_EQ(host_.Value(device_, "FlashedSectors"), 1);
    EXPECT_EQ(host_.Exchange(3, Sector(0xFFFFFA00, 5)), (Bytes{0xF1}));
    EXPECT_EQ(host_.Value(device_, "FlashedSectors"), 2);
}

TEST_F(DiagBootloader, IgnoredLeaveKeepsTheDeviceInItsBootloader) {
    host_.Exchange(3, {0xB9});
    host_.Input(device_, "IgnoreDiagOp", 0xB8);
    EXPECT_EQ(host_.Exchange(3, {0xB8}), std::nullopt);
    host_.Run(100);
    EXPECT_EQ(host_.Value(device_, "InBootloader"), 1);
    host_.Input(device_, "IgnoreDiagOp", 0);
    EXPECT_EQ(host_.Exchange(3, {0xB8}), (Bytes{0xF8}));
    host_.Run(50);
    EXPECT_EQ(host_.Value(device_, "InBootloader"), 0);
}

}  // namespace

}  // namespace diag_bootloader_test
