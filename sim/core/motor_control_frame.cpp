/*
 * Turns the two kinds of 8-byte control frame into one MotorControlFrame, so that code using the
 * command need not know which kind arrived. Both decoders check length and check bit first and
 * return nothing on failure. They keep no state: the diagnostic decoder gets the last main frame
 * from its caller and fills in from it what its own frame leaves open.
 */
#include "sim/core/motor_control_frame.h"

#include "protocol/bit_field.h"
#include "protocol/control_frame_check_bit.h"
#include "protocol/mot_controller_frames.h"

namespace zorv::aldrith::sim {
namespace {

// The neutralMode value for coast, given to every decoded diagnostic frame whatever the main frame
// asked for.
constexpr int kNeutralCoast = 1;

}  // namespace

std::optional<MotorControlFrame> DecodeMotorControlFrame(const uint8_t* data, uint8_t len) {
    if (data == nullptr || len < 8) return std::nullopt;
    uint8_t bytes[8];
    // Only the first eight bytes count; a longer frame is accepted and its remaining bytes are
    // ignored.
    for (int i = 0; i < 8; ++i) bytes[i] = data[i];
    namespace mc = protocol::mot_controller::main_control;
    // Compared before any field is read, so a damaged frame yields no command at all instead of a
    // partly wrong one.
    if (protocol::ControlFrameCheckBit(bytes) != protocol::ReadFlag(bytes, mc::kCheckBit)) return std::nullopt;
    MotorControlFrame f;
    f.demand0 = protocol::ReadField(bytes, mc::kDemand0);
    f.demand1 = protocol::ReadField(bytes, mc::kDemand1);
    f.softLimitsOff = protocol::ReadFlag(bytes, mc::kSoftLimitsOff);
    f.voltageCompensation = protocol::ReadFlag(bytes, mc::kVoltageCompensation);
    f.mode = protocol::ReadField(bytes, mc::kMode);
    f.limitSwitchesOff = protocol::ReadFlag(bytes, mc::kLimitSwitchesOff);
    f.demand1Type = protocol::ReadField(bytes, mc::kDemand1Type);
    f.inversionTypeBit = protocol::ReadFlag(bytes, mc::kInversionType);
    f.neutralMode = protocol::ReadField(bytes, mc::kNeutralMode);
    f.sensorPhase = protocol::ReadFlag(bytes, mc::kSensorPhase);
    f.invertOutput = protocol::ReadFlag(bytes, mc::kInvertOutput);
    f.firmwareFrameOff = protocol::ReadFlag(bytes, mc::kFirmwareFrameOff);
    f.currentLimit = protocol::ReadFlag(bytes, mc::kCurrentLimit);
    f.profileSlot[1] = protocol::ReadField(bytes, mc::kProfileSlot1);
    f.profileSlot[0] = protocol::ReadField(bytes, mc::kProfileSlot0);
    return f;
}

std::optional<MotorControlFrame> DecodeDiagnosticControlFrame(const uint8_t* data, uint8_t len,
                                                              const std::optional<MotorControlFrame>& main) {
    namespace dc = protocol::mot_controller::diagnostic_control;
    if (data == nullptr || len < 8) return std::nullopt;
    uint8_t bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = data[i];
    if (protocol::ControlFrameCheckBit(bytes) != protocol::ReadFlag(bytes, dc::kCheckBit)) return std::nullopt;
    // Fields not set below keep their defaults: softLimitsOff and limitSwitchesOff stay false and
    // demand1Type stays 0, even if the main frame set them.
    MotorControlFrame f;
    f.demand0 = protocol::ReadField(bytes, dc::kDemand0);
    f.demand1 = protocol::ReadField(bytes, dc::kDemand1);
    f.mode = protocol::ReadField(bytes, dc::kMode);
    f.voltageCompensation = protocol::ReadFlag(bytes, dc::kVoltageCompensation);
    f.inversionTypeBit = protocol::ReadFlag(bytes, dc::kInvertStrategy);
    f.currentLimit = protocol::ReadFlag(bytes, dc::kCurrentLimit);
    f.profileSlot[0] = protocol::ReadField(bytes, dc::kProfileSlot0);
    f.profileSlot[1] = protocol::ReadField(bytes, dc::kProfileSlot1);
    f.neutralMode = kNeutralCoast;
    // With the override bit clear, the direction bit is ignored: if the main frame inverted the
    // output, the result is true even when that bit is 0. Testing main first guards the access and
    // gives false when there has been no main frame.
    f.invertOutput = protocol::ReadFlag(bytes, dc::kOverrideInvert) ? protocol::ReadFlag(bytes, dc::kInvertDirection)
                                                                    : main && main->invertOutput;
    // Sensor phase follows the same rule with an override bit of its own, so one of the two can be
    // overridden while the other still follows the main frame.
    f.sensorPhase = protocol::ReadFlag(bytes, dc::kOverrideSensorPhase) ? protocol::ReadFlag(bytes, dc::kSensorPhase0)
                                                                        : main && main->sensorPhase;
    // The firmware-version frame stays as the main frame last asked.
    f.firmwareFrameOff = main && main->firmwareFrameOff;
    return f;
}

}  // namespace zorv::aldrith::sim
