#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "sim/core/bench_frames.h"
#include "sim/core/diag_identity.h"
#include "sim/core/frame_sink.h"
#include "sim/core/physics_names.h"
#include "sim/core/status_frame_scheduler.h"

namespace zorv::aldrith::sim {

// One simulated device. The library routes to it the robot frames of its family and device number,
// the device frames it subscribes to, its physics inputs and the elapsed time. Device behaviour is
// added by overriding the hooks; the defaults answer nothing and keep physics values by name.
class SimDevice {
public:
    static constexpr uint8_t kMaxPayload = 8;

    // familyBase: device type and manufacturer bits of this device's IDs (its family row's FamilyBase()).
    SimDevice(uint32_t deviceNumber, uint32_t familyBase, FrameSink& sink);
    virtual ~SimDevice() = default;
    SimDevice(const SimDevice&) = delete;
    SimDevice& operator=(const SimDevice&) = delete;

    uint32_t DeviceNumber() const { return deviceNumber_; }
    uint32_t FamilyBase() const { return familyBase_; }
    // This device's arbitration ID for an API part.
    uint32_t ArbId(uint32_t apiPart) const { return familyBase_ | apiPart | deviceNumber_; }

    virtual int Init() { return 0; }
    // A robot frame of this device's family and number; the result goes back to the sender.
    virtual int OnFrameFromRobot(uint32_t arbId, const uint8_t* data, uint8_t len);
    // The robot-enable frame, which every device on the bus hears whatever its number.
    virtual void OnRobotEnableFrame(const uint8_t* data, uint8_t len);
    // A device frame of an ID this device subscribes to, once per engine pass.
    virtual void OnDeliveredFrame(uint32_t arbId, const uint8_t* data, uint8_t len);
    // Advances the device by elapsedMs; the default sends the status frames that fall due.
    virtual void Update(int elapsedMs);
    // Default: any name is accepted and kept; reading an unknown name fails with -2.
    virtual int SetPhysicsInput(const std::string& name, double value);
    virtual int GetPhysicsValue(const std::string& name, double& value);
    // The tables of the physics names the device answers (its diagnostic side's included); the
    // library refuses every other name with -2 before the device sees it. None: any name is kept.
    virtual std::span<const std::span<const PhysicsName>> PhysicsNameTables() const { return {}; }
    // IDs of device frames this device wants delivered.
    virtual void AppendSubscribedIds(std::vector<uint32_t>& ids) const;

    // --- the diagnostic side (the library's DiagResponder calls these) ---
    // What the device says it is; the library attaches its family's row when it creates the device,
    // which also sets the config image to the factory one.
    void AttachDiagIdentity(const DiagIdentity& identity);
    struct DiagProfile {
        uint8_t productCode = 0;
        const char* productName = "";
        uint8_t queryFeatures = 0;
        size_t readBackDiffOffset = 0;
    };
    virtual DiagProfile DiagnosticProfile() const;
    // The config image as the device reports it, and a written one; false leaves the write unanswered.
    virtual std::vector<uint8_t> ReadConfigImage() const;
    virtual bool WriteConfigImage(std::span<const uint8_t> image);
    // A factory default by command: the factory image (a protocol device also resets its parameters).
    virtual void FactoryDefault();
    // The blink command also clears sticky faults, as the device's clear parameter does.
    virtual void ClearStickyFaults() {}
    // The application starts again (after its bootloader): runtime state back to power-up.
    virtual void Restart() {}
    // The bootloader flashed an application of this version, (major << 8) | minor; the device
    // reports it from its next start on.
    virtual void InstallApplication(int /*firmwareVersion*/) {}

    // The test bench this device carries; the library routes the bench's physics names, time and
    // watched robot frames to it, so it lives and dies with the device.
    BenchFrames& Bench() { return bench_; }

protected:
    // Transmits a frame of this device: its family and number with the given API part.
    void Send(uint32_t apiPart, const uint8_t* data, uint8_t len);
    StatusFrameScheduler& Scheduler() { return scheduler_; }
    // Fills a due status frame; returning false sends nothing.
    virtual bool BuildStatusFrame(uint32_t apiPart, uint8_t (&data)[kMaxPayload], uint8_t& len);
    // The config image kept as bytes: format word and words without a parameter from the factory
    // (0), as last written after that. A device with parameters overlays the words that show them.
    const std::vector<uint8_t>& StoredConfigImage() const { return configImage_; }
    void StoreConfigImage(std::span<const uint8_t> image) { configImage_.assign(image.begin(), image.end()); }
    void RestoreFactoryConfigImage();
    const DiagIdentity* Identity() const { return identity_; }

private:
    const uint32_t deviceNumber_;
    const uint32_t familyBase_;
    FrameSink& sink_;
    StatusFrameScheduler scheduler_;
    std::map<std::string, double, std::less<>> physics_;
    BenchFrames bench_;
    const DiagIdentity* identity_ = nullptr;
    std::vector<uint8_t> configImage_;
};

}  // namespace zorv::aldrith::sim
