#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sim/core/adler32.h"
#include "sim/core/diag_tp_endpoint.h"
#include "sim/core/frame_sink.h"
#include "sim/core/sim_device.h"

namespace zorv::aldrith::sim {

// The diagnostic side of one simulated device: discovery, inventory reports, the transport requests
// (identity, query, name, config image, blink, factory default, set ID) and a bootloader that takes
// a firmware image and, on leaving, runs the flashed application, whose version the device reports
// from then on (sim/core/application_image.h says where an application names it). The device's
// number n (the one it was created with) is its slot for life: requests come on the family's base |
// diag::kTpRequestPart | n and replies leave on its base | diag::kTpReplyPart | n. Its device ID d
// starts as n; a set ID changes d, which discovery and reports then carry, while every other frame
// keeps n.
//
// Physics names: physics_names::kDiagnostic.
class DiagResponder {
public:
    static constexpr int kRestartReportDelayMs = 50;
    static constexpr int kMaxNameLength = 197;
    static constexpr size_t kMaxConfigImage = 4094;
    static constexpr uint32_t kMaxDeviceId = 62;
    static constexpr uint8_t kIgnoreEveryOp = 255;

    DiagResponder(SimDevice& device, FrameSink& sink);

    // Power-up: the device reports itself.
    void OnInit();
    // A broadcast of the diagnostics side (discovery, report requests); other IDs are ignored.
    void OnBroadcast(uint32_t arbId, const uint8_t* data, uint8_t len);
    // A frame of this device's diagnostic channels; only the request channel is answered.
    void OnFrame(uint32_t arbId, const uint8_t* data, uint8_t len);
    void Update(int elapsedMs);

    // While in its bootloader the device's application neither runs nor hears frames.
    bool InBootloader() const { return inBootloader_; }

    // Physics names of the diagnostic side; nullopt for a name that is the device's own.
    std::optional<int> SetPhysicsInput(const std::string& name, double value);
    std::optional<int> GetPhysicsValue(const std::string& name, double& value) const;

    // The full IDs this responder owns: a frame of the device family whose API class is one of the
    // diagnostic ones (0x3C-0x3F).
    static bool IsDiagnosticId(uint32_t arbId);
    static bool IsBroadcast(uint32_t arbId);

private:
    // Answers one whole request; nothing when it is ignored or not answered.
    void OnRequest(std::span<const uint8_t> request);
    void OnApplicationRequest(std::span<const uint8_t> request);
    void OnBootloaderRequest(std::span<const uint8_t> request);
    void Reply(std::initializer_list<uint8_t> bytes);
    void Reply(const std::vector<uint8_t>& bytes) { tp_.Reply(bytes); }

    std::vector<uint8_t> DeviceInfo() const;
    std::vector<uint8_t> AppStatus() const;
    std::vector<uint8_t> ConfigImage(std::initializer_list<uint8_t> head);
    void SetName(std::span<const uint8_t> request);
    void SetId(std::span<const uint8_t> request);
    void FlashWrite(std::span<const uint8_t> request);
    void Erase();
    void ScheduleRestart(bool intoApplication);
    void SendReport();
    bool Ignores(uint8_t op) const;
    int FirmwareVersion() const;

    SimDevice& device_;
    FrameSink& sink_;
    const uint32_t base_;    // device type and manufacturer
    const uint32_t number_;  // n: slot and every non-diagnostic frame
    DiagTpEndpoint tp_;
    uint32_t deviceId_;      // d
    std::optional<uint32_t> pendingId_;
    std::string name_;
    int ignoredOp_ = 0;
    int minAppVersion_ = 0;
    bool readBackDiffers_ = false;
    bool differNextRead_ = false;
    uint32_t blinkCount_ = 0;

    bool inBootloader_ = false;
    bool applicationPresent_ = true;
    uint32_t flashedSectors_ = 0;
    Adler32 checksum_;
    // Since the last erase: the lowest address flashed and the version its sector names.
    std::optional<uint32_t> lowestFlashedAddress_;
    std::optional<int> flashedVersion_;
    // A restart in progress: ms until its report, and whether the application then runs.
    std::optional<int> restartInMs_;
    bool restartIntoApplication_ = false;
};

}  // namespace zorv::aldrith::sim
