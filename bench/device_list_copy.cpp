// The server's 100 ms device-list copy with 64 devices: the entries copied out of the records and
// the version files checked. With nothing changed the copy costs one read per device and no
// writes; the "every file rewritten" case shows what an unchanged file saves, and the copy alone
// is the floor the others are read against.

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "diagnostics/backend/files/version_files.h"
#include "diagnostics/backend/records/device_record.h"
#include "diagnostics/backend/records/device_record_copy.h"
#include "diagnostics/backend/reply_flags.h"
#include "protocol/arbitration_id.h"
#include "protocol/device_families.h"

namespace {

namespace di = zorv::aldrith::diagnostics;
namespace protocol = zorv::aldrith::protocol;
constexpr uint32_t kDevices = 64;
constexpr uint32_t kMotorControllerType = protocol::FamilyRow(protocol::DeviceFamilyId::kMorvoQrk).deviceType;

di::DeviceMap SixtyFourDevices() {
    di::DeviceMap devices;
    for (uint32_t i = 0; i < kDevices; ++i) {
        const std::string bus = i < 32 ? "sim0" : "sim1";
        // Device numbers 1-63 under the motor controllers' type, the 64th key under the next type.
        const uint32_t base = protocol::arbid::FamilyBase(kMotorControllerType + i / 63);
        const uint32_t key = protocol::arbid::MakeId(base, 0, i % 63 + 1);
        di::DeviceRecord& record = devices[bus][key];
        record = di::DeviceRecord(i + 1, bus, key, 0);
        record.entry.replyFlags = di::kFlagDeviceInfo | di::kFlagQuery;
        di::SetEntryText(record.entry.model, i % 2 ? "Morvo QRK" : "Pellan TVK");
        di::SetEntryText(record.entry.firmwareVersion, "22.0");
        di::SetEntryText(record.entry.softwareStatus, "Simulated Device.");
        di::SetEntryText(record.entry.hardwareRev, "1.0");
        di::SetEntryText(record.entry.bootloaderRev, "3.1");
        di::SetEntryText(record.entry.manufactureDate, "Aug 19, 2022");
    }
    return devices;
}

struct TempDirectory {
    TempDirectory() {
        char pattern[] = "/tmp/za-bench-versions-XXXXXX";
        path = ::mkdtemp(pattern) ? pattern : "";
    }
    ~TempDirectory() {
        if (!path.empty()) std::filesystem::remove_all(path);
    }
    std::string path;
};

void BM_CopyEntriesOnly(benchmark::State& state) {
    const di::DeviceMap devices = SixtyFourDevices();
    std::vector<di::DeviceEntry> entries(kDevices);
    for (auto _ : state) {
        benchmark::DoNotOptimize(di::CopyDeviceEntries(devices, entries.data(), kDevices));
        benchmark::ClobberMemory();
    }
}

void BM_GetDevicesFilesUnchanged(benchmark::State& state) {
    const di::DeviceMap devices = SixtyFourDevices();
    std::vector<di::DeviceEntry> entries(kDevices);
    TempDirectory dir;
    uint32_t written = 0;
    const uint32_t count = di::CopyDeviceEntries(devices, entries.data(), kDevices);
    di::WriteVersionFiles(written, entries.data(), static_cast<int>(count), dir.path);
    const uint32_t afterFirstPass = written;
    for (auto _ : state) {
        const uint32_t n = di::CopyDeviceEntries(devices, entries.data(), kDevices);
        di::WriteVersionFiles(written, entries.data(), static_cast<int>(n), dir.path);
    }
    if (written != afterFirstPass || afterFirstPass != kDevices) state.SkipWithError("unchanged files were rewritten");
}

// Each pass changes every firmware text, so every file is rewritten.
void BM_GetDevicesFilesRewritten(benchmark::State& state) {
    di::DeviceMap devices = SixtyFourDevices();
    std::vector<di::DeviceEntry> entries(kDevices);
    TempDirectory dir;
    uint32_t written = 0;
    uint32_t pass = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string firmware = (++pass % 2) ? "22.0" : "22.1";
        for (auto& [bus, records] : devices) {
            for (auto& [key, record] : records) di::SetEntryText(record.entry.firmwareVersion, firmware);
        }
        state.ResumeTiming();
        const uint32_t n = di::CopyDeviceEntries(devices, entries.data(), kDevices);
        di::WriteVersionFiles(written, entries.data(), static_cast<int>(n), dir.path);
    }
    state.counters["files_written"] = written;
}

BENCHMARK(BM_CopyEntriesOnly);
BENCHMARK(BM_GetDevicesFilesUnchanged);
BENCHMARK(BM_GetDevicesFilesRewritten);

}  // namespace
