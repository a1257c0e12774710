#pragma once

// The device object of the magnetic rotary encoder. It decodes the encoder's status frames into
// position, velocity, absolute position, bus voltage, magnet strength and faults, and writes the
// encoder's settings through the parameter protocol of the base class. Positions and velocities are
// in the user's units: the encoder itself holds a feedback coefficient, a unit name and a time base,
// which the object reads back from two status frames before every position-type getter.
//
// No lock of its own: the C API's per-handle mutex serialises every call on one object.

#include <array>
#include <cstdint>
#include <string>

#include "lowlevel/device_lowlevel.h"

namespace zorv::aldrith::sensors::lowlevel {

using zorv::aldrith::lowlevel::Device_LowLevel;

// One received status frame: its data (zeros when none arrived), length, receive time and the
// receive code (0, or -3 for a frame that is missing or too old).
struct VortiskStatusFrame {
    uint8_t data[8] = {};
    uint8_t len = 0;
    uint32_t timestampUs = 0;
    ErrorCode code = 0;
};

// Receives the latest frame of arbId and undoes its scrambling in place when the selector in bits
// 1-0 of byte 7 names a scheme (scheme 2 keyed by the ID's device number).
VortiskStatusFrame Vortisk_ReceiveStatusFrame(const std::string& canbus, uint32_t arbId, int32_t maxAgeMs,
                                              bool allowCache);

// The five fault flags of the encoder, in the order its status frame lists them.
using VortiskFaultFlags = std::array<bool, 5>;

class Vortisk_LowLevel : public Device_LowLevel {
public:
    static constexpr int32_t kStatusMaxAgeMs = 250;
    static constexpr int32_t kFaultFrameMaxAgeMs = 255;
    // Firmware up to and including 20.0 reports only part of the faults.
    static constexpr int kLastFirmwareWithoutFullFaults = 0x1400;
    static constexpr const char* kOldFirmwareFaultWarning =
        "Vortisk firmware version too old, update to 20.1.0.0 or newer for full fault features.";

    // The device number is kept to its six bits.
    Vortisk_LowLevel(int deviceNumber, const std::string& canbus);
    ~Vortisk_LowLevel() override = default;

    // The encoder has no control frame that could carry the switch.
    void EnableFirmStatusFrame(bool /*enable*/) override {}

    // ---- Status ----
    ErrorCode GetBusVoltage(double* volts);
    ErrorCode GetMagnetFieldStrength(int* strength);
    ErrorCode GetPosition(double* position);
    ErrorCode GetVelocity(double* velocity);
    ErrorCode GetAbsolutePosition(double* position);
    ErrorCode GetFaults(VortiskFaultFlags& flags);
    ErrorCode GetStickyFaults(VortiskFaultFlags& flags);

    // Reads the unit code and the coefficient frame and rebuilds the unit strings and coefficients;
    // the first non-zero receive code, else 0.
    ErrorCode RefreshUnitConfig();

    // ---- Settings ----
    // Moves the position to `position` user units. A position that does not come to a finite count
    // within 32 bits (no coefficient received yet, or 0) sends nothing: the refresh code, else -2.
    ErrorCode SetPosition(int timeoutMs, double position);
    ErrorCode SetPositionToAbsolute(int timeoutMs);
    ErrorCode ConfigSensorDirection(bool clockwise, int timeoutMs);
    ErrorCode ConfigVelocityMeasurementPeriod(int period, int timeoutMs);
    ErrorCode ConfigVelocityMeasurementWindow(int windowSize, int timeoutMs);
    ErrorCode ConfigAbsoluteSensorRange(int range, int timeoutMs);
    ErrorCode ConfigMagnetOffset(int timeoutMs, double degrees);
    ErrorCode ConfigSensorInitializationStrategy(int strategy, int timeoutMs);
    // Unit name (null: empty), time base 0-2 and a coefficient 0 <= c < 4; anything the encoder
    // cannot hold gives -2 with nothing sent.
    ErrorCode ConfigFeedbackCoefficient(const char* unit, int timeBase, int timeoutMs, double coefficient);
    ErrorCode ConfigFactoryDefault(int timeoutMs);
    ErrorCode ClearStickyFaults(int timeoutMs);
    // `frame` is the API part of one of the encoder's status frames.
    ErrorCode SetStatusFramePeriod(uint32_t frame, uint8_t periodMs, int timeoutMs);
    ErrorCode GetStatusFramePeriod(uint32_t frame, int* periodMs, int timeoutMs);

    // ---- Settings read back ----
    ErrorCode ConfigGetVelocityMeasurementPeriod(int* period, int timeoutMs);
    ErrorCode ConfigGetVelocityMeasurementWindow(int* windowSize, int timeoutMs);
    ErrorCode ConfigGetAbsoluteSensorRange(int* range, int timeoutMs);
    ErrorCode ConfigGetSensorInitializationStrategy(int* strategy, int timeoutMs);
    ErrorCode ConfigGetFeedbackTimeBase(int* timeBase, int timeoutMs);
    ErrorCode ConfigGetSensorDirection(bool* clockwise, int timeoutMs);
    ErrorCode ConfigGetMagnetOffset(double* degrees, int timeoutMs);
    ErrorCode ConfigGetFeedbackCoefficient(double* coefficient, int timeoutMs);
    // Copies the unit name (at most capacity - 1 characters and a NUL) and writes its length without
    // the NUL; capacity < 1 gives -2 with nothing read or written.
    ErrorCode ConfigGetFeedbackUnitString(char* buf, int capacity, int* length, int timeoutMs);

private:
    enum class MotionValue { kPosition, kVelocity, kAbsolutePosition };

    // What the three position-type getters share: the unit configuration refreshed, the position
    // frame read, one value of it in user units, its unit string and time; the first non-zero of the
    // frame's and the refresh's codes.
    ErrorCode ReadMotion(MotionValue which, double* out);
    ErrorCode ReadFaultFrame(const char* location, VortiskFaultFlags& flags, bool sticky);
    // The frame of one of this encoder's API parts, descrambled when its row says it may be scrambled.
    VortiskStatusFrame Receive(uint32_t apiPart, int32_t maxAgeMs) const;
    // Stores the frame's time and code as the getters do, and returns the code.
    ErrorCode Finish(const VortiskStatusFrame& frame, ErrorCode code);

    // The unit-code and coefficient frame bytes the names and coefficients below were built from.
    uint8_t unitBytes_[8] = {};
    uint8_t scaleBytes_[8] = {};
    bool unitConfigKnown_ = false;
    std::string positionUnit_;
    std::string velocityUnit_;
    bool faultWarningGiven_ = false;
    double positionCoefficient_ = 0.0;
    double velocityCoefficient_ = 0.0;
};

}  // namespace zorv::aldrith::sensors::lowlevel
