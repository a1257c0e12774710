#pragma once

// The LED-strip controller: sets blocks of LEDs to one colour, runs animations in numbered slots,
// modulates the battery-voltage output and reads the controller's voltages, current, temperature
// and animation capacity. Everything it writes lives in periodic control frames kept by the network
// state manager and edited in place: the block-set frame, the modulation frame, and one frame per
// animation slot registered on first use. The object holds no state of its own.
//
// No lock of its own: the C API's per-handle lock serialises calls on one object.

#include <array>
#include <cstdint>
#include <string>

#include "lowlevel/device_lowlevel.h"

namespace zorv::aldrith::lowlevel {

// The controller's ten fault flags. It reports none of them: the getters leave the record cleared.
struct LumettaFaults {
    std::array<bool, 10> flags{};
};

class Lumetta_LowLevel : public Device_LowLevel {
public:
    // Registers the block-set and modulation frames; the device number is kept to 0..63.
    Lumetta_LowLevel(int deviceNumber, const std::string& canbus);
    // Withdraws the block-set and modulation frames. Animation-slot frames stay registered: a new
    // object of the same number takes them over.
    ~Lumetta_LowLevel() override;

    // The controller has no firmware-status switch.
    void EnableFirmStatusFrame(bool /*enable*/) override {}

    // ---- Output; every result is stored as the last error ----
    // One colour for `count` LEDs from `startIdx`, sent at once. -5 when the frame is not registered.
    ErrorCode BlockSet(int r, int g, int b, int w, int startIdx, int count);
    // Duty cycle 0..1 of the battery output. -5 when the frame is not registered.
    ErrorCode ModulateVBatOutput(double dutyCycle);
    // The four values are fractions 0..1. -506 for a slot at or above the controller's animation
    // count (the frame is still written) and for a slot outside 0..15 (nothing read or written).
    ErrorCode SetStandardAnimation(int animIdx, int numLed, int ledOffset, bool flag, int slot, double value1,
                                   double value2, double value3, double value4);
    // Speed is a fraction 0..1; direction 0..3, size 0..7. Slot rules as SetStandardAnimation.
    ErrorCode SetTwoSizeAnimation(int animIdx, int r, int g, int b, int w, int numLed, int ledOffset, int direction,
                                  int size, int slot, double speed);
    // -506 without touching a frame for a slot at or above the animation count (10 when unknown).
    ErrorCode ClearAnimation(int slot);

    // ---- Status getters: the output is written also when no frame arrived (decoded from zeros);
    // the result is the receive code, stored with the frame's timestamp ----
    ErrorCode GetMaxSimultaneousAnimationCount(int* count);
    ErrorCode GetBusVoltage(double* volts);
    ErrorCode Get5VRailVoltage(double* volts);
    ErrorCode GetCurrent(double* amps);
    ErrorCode GetTemperature(double* degreesC);
    // 1.0 full output, 0.0 off, the duty cycle while modulating; mode 3 leaves *modulation alone.
    ErrorCode GetVBatModulation(double* modulation);
    // Read the status frame; the record is left as it is.
    ErrorCode GetFaults(LumettaFaults* faults);
    ErrorCode GetStickyFaults(LumettaFaults* faults);

    // ---- Configuration (stored by the parameter protocol itself) ----
    ErrorCode ClearStickyFaults(int timeoutMs);
    ErrorCode ConfigFactoryDefault(int timeoutMs);
    // `frame` is OR-ed with the base ID.
    ErrorCode SetStatusFramePeriod(int frame, uint8_t periodMs, int timeoutMs);
    // Clears the last timestamp afterwards.
    ErrorCode GetStatusFramePeriod(int frame, int* periodMs, int timeoutMs);
    // Period clamped to 0..255; -9 when the frame is not registered. Stored.
    ErrorCode SetControlFramePeriod(int frame, int periodMs);

    // The full ID of a frame of this controller.
    uint32_t FrameId(uint32_t apiPart) const { return GetBaseID() | apiPart; }

private:
    // The latest status frame of apiPart into data (zeros when none), its timestamp stored; the
    // receive code.
    ErrorCode ReadStatus(uint32_t apiPart, uint8_t data[8]);
    ErrorCode ReadAnimationCount(int* count);
    // The firmware check, then one value decoded from the power status frame into *out; stored.
    template <typename Decode>
    ErrorCode ReadPower(double* out, Decode&& decode);
    // The slot's frame, registered first when it is not yet; false when it cannot be had.
    bool ReadSlotFrame(int slot, uint8_t data[8]);
    void WriteSlotFrame(int slot, const uint8_t data[8]);
    // The animation setters' road: firmware check, slot checks, pack(data) into the slot's frame;
    // 0 when the slot is below the controller's animation count, else -506. Stored.
    template <typename Pack>
    ErrorCode WriteAnimation(int slot, Pack&& pack);
};

}  // namespace zorv::aldrith::lowlevel
