#pragma once

// The CAN IO board: three LED outputs, eleven general-purpose pins (value and output enable each),
// four PWM outputs, four PWM inputs, a quadrature encoder input and the bus voltage. The outputs
// live in two periodic control frames that the object edits in place (the PWM frame only from the
// first PWM call); the inputs come from status frames, some of them scrambled.
//
// Every result is also kept as the last error unless a method says otherwise. No lock of its own:
// the C API's per-handle mutex serialises calls on one object.

#include <cstdint>
#include <optional>

#include "lowlevel/device_lowlevel.h"

namespace zorv::aldrith::lowlevel {

// One received status frame of the board, descrambled when its row carries a selector.
struct GantrelStatusRecord {
    uint8_t data[8] = {};
    uint8_t len = 0;
    uint32_t timestampUs = 0;
    ErrorCode code = 0;
};

// Receives the latest frame of arbId (at most 200 ms old, cache allowed) into `record` and undoes
// the board's scrambling named by bits 1-0 of byte 7 when `scrambled`. A missing frame leaves zero
// bytes and the receive code.
void Gantrel_ReceiveStatusFrame(const std::string& canbus, uint32_t arbId, bool scrambled, GantrelStatusRecord& record);

class LowLevelGantrel final : public Device_LowLevel {
public:
    // The board is always on the default bus; the number is kept to 0..63.
    explicit LowLevelGantrel(int deviceNumber);
    // Withdraws the main control frame and, when it was started, the PWM frame, so a destroyed board
    // stops driving its outputs.
    ~LowLevelGantrel() override;

    void EnableFirmStatusFrame(bool enable) override;

    // ---- Outputs ----
    // duty saturated to 0..1023; channel 0..2 (A, B, C), else -2 and no frame touched.
    ErrorCode SetLEDOutput(int duty, int channel);
    // 11-bit masks, bit k = pin k; both are kept.
    ErrorCode SetGeneralOutputs(uint32_t outputBits, uint32_t enableBits);
    // pin 0..10, else -2 with the kept masks unchanged.
    ErrorCode SetGeneralOutput(int pin, bool value, bool outputEnable);
    // channel 0..3, else -2 with no frame touched and the PWM frame not started; duty saturated.
    ErrorCode SetPWMOutput(int channel, int duty);
    ErrorCode EnablePWMOutput(int channel, bool enable);

    // ---- Inputs (receive code kept; zeros decoded when nothing arrived) ----
    ErrorCode GetBusVoltage(double* volts);
    // Writes min(capacity, 11) pin levels, pin 0 first.
    ErrorCode GetGeneralInputs(bool* out, int capacity);
    // pin 0..10, else -2 and *value false.
    ErrorCode GetGeneralInput(int pin, bool* value);
    ErrorCode GetQuadraturePosition(int* position);
    ErrorCode GetQuadratureVelocity(int* velocity);
    ErrorCode GetQuadratureSensor(int* position, int* velocity);
    // out[0] pulse width, out[1] period, in microseconds; channel 0..3, else -2 without receiving.
    ErrorCode GetPWMInput(int channel, double out[2]);

    // ---- Parameters (the parameter protocol keeps its own result) ----
    ErrorCode SetQuadraturePosition(int position, int timeoutMs);
    ErrorCode ConfigVelocityMeasurementPeriod(int period, int timeoutMs);
    ErrorCode ConfigVelocityMeasurementWindow(int window, int timeoutMs);
    ErrorCode ConfigClearPositionOnLimitF(bool clear, int timeoutMs);
    ErrorCode ConfigClearPositionOnLimitR(bool clear, int timeoutMs);
    ErrorCode ConfigClearPositionOnQuadIdx(bool clear, int timeoutMs);
    ErrorCode ConfigFactoryDefault(int timeoutMs);

    // ---- Faults: the board reports none; 0 written, 101 ----
    ErrorCode GetFaults(int* faultBits);
    ErrorCode GetStickyFaults(int* faultBits);
    ErrorCode ClearStickyFaults(int timeoutMs);

    // ---- Frame periods; `frame` is an API part or a full ID of this board ----
    ErrorCode SetStatusFramePeriod(int frame, uint8_t periodMs, int timeoutMs);
    ErrorCode GetStatusFramePeriod(int frame, int* periodMs, int timeoutMs);
    // Clamped to 0..255 ms; -9 when the frame is not registered.
    ErrorCode SetControlFramePeriod(int frame, int periodMs);

    uint32_t OutputBits() const { return outputBits_; }
    uint32_t OutputEnableBits() const { return enableBits_; }

private:
    uint32_t FrameId(uint32_t apiPart) const { return GetBaseID() | apiPart; }
    GantrelStatusRecord Receive(uint32_t apiPart, bool scrambled) const;
    // Reads a stored control frame; -5 when it is not registered.
    ErrorCode ReadControlFrame(uint32_t apiPart, uint8_t frame[8]) const;
    void WriteControlFrame(uint32_t apiPart, const uint8_t frame[8]) const;
    // Registers the PWM frame on first use.
    void StartPwmFrame();
    void CheckOutputFirmware();

    bool pwmFrameStarted_ = false;
    uint32_t outputBits_ = 0;
    uint32_t enableBits_ = 0;
};

}  // namespace zorv::aldrith::lowlevel
