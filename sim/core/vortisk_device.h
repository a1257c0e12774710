#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "sim/core/protocol_device.h"

namespace zorv::aldrith::sim {

// A simulated magnetic encoder: a magnet turned by Update at its velocity, read as 4096 counts per
// turn. It sends position, velocity and absolute position every 10 ms (scrambled as the
// "ScrambleSelector" input says), bus voltage, magnet strength and faults, its unit code and its
// coefficient every 100 ms, and its firmware version every 160 ms for good.
//
// Physics names: physics_names::kVortisk, besides those of every protocol device.
// Its config image words are its parameters (image_layouts::kVortiskViews): a unit set through a
// parameter shows in the image, and a written image changes the frames.
class VortiskDevice final : public ProtocolDevice {
public:
    static constexpr double kDefaultBusVolts = 12.0;
    static constexpr int kDefaultMagnetStrength = 3;

    VortiskDevice(uint32_t deviceNumber, uint32_t familyBase, FrameSink& sink);

    int SetPhysicsInput(const std::string& name, double value) override;
    int GetPhysicsValue(const std::string& name, double& value) override;
    std::span<const std::span<const PhysicsName>> PhysicsNameTables() const override;

protected:
    void Advance(int elapsedMs) override;
    bool BuildDeviceStatusFrame(uint32_t apiPart, uint8_t (&data)[kMaxPayload], uint8_t& len,
                                std::optional<protocol::ScrambleSelectorBits>& selector) override;
    void OnReset(bool whileEnabled) override;
    void OnParameterChanged(const ConfigParam& param) override;

private:
    // The magnet's angle in counts (4096 a turn), unwrapped.
    int64_t AngleCounts() const;
    // The angle as the position counts: negated when the direction parameter says so.
    int64_t DirectedCounts() const;
    // The position field: directed counts plus the offset, wrapped to 27 bits.
    int32_t PositionCounts() const;
    // 0..4095: the angle less the magnet offset, within one turn.
    int32_t AbsoluteCounts() const;
    // Makes the position read `counts` from now on.
    void MovePositionTo(int64_t counts);

    double turns_ = 0.0;
    double turnsPerSecond_ = 0.0;
    double busVolts_ = kDefaultBusVolts;
    int magnetStrength_ = kDefaultMagnetStrength;
    uint32_t faults_ = 0;
    uint32_t stickyFaults_ = 0;
    int64_t offsetCounts_ = 0;
};

std::unique_ptr<SimDevice> MakeVortiskDevice(uint32_t deviceNumber, uint32_t familyBase, FrameSink& sink);

}  // namespace zorv::aldrith::sim
