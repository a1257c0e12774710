#include "sim/core/motor_control_frame.h"

#include "protocol/frame_codec.h"
#include "protocol/bit_field.h"
#include "protocol/control_frame_check_bit.h"
#include "protocol/mot_controller_frames.h"

namespace zorv::aldrith::sim {
namespace {

namespace codec = protocol::codec;

bool Flag(uint8_t byte, int bit) { return codec::Bits(byte, bit, 1) != 0; }

constexpr int kNeutralCoast = 1;

}  // namespace

std::optional<MotorControlFrame> DecodeMotorControlFrame(const uint8_t* data, uint8_t len) {
    if (data == nullptr || len < 8) return std::nullopt;
    uint8_t bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = data[i];
    if (protocol::ControlFrameCheckBit(bytes) != Flag(bytes[6], 4)) return std::nullopt;
    MotorControlFrame f;
    f.demand0 = codec::ReadS(bytes, 0, 3);
    f.demand1 = codec::SignExtend((codec::ReadU(bytes, 3, 2) << 2) | codec::Bits(bytes[5], 6, 2), 18);
    f.softLimitsOff = Flag(bytes[5], 5);
    f.voltageCompensation = Flag(bytes[5], 4);
    f.mode = static_cast<int>(codec::Bits(bytes[5], 0, 4));
    f.limitSwitchesOff = Flag(bytes[6], 7);
    f.demand1Type = static_cast<int>(codec::Bits(bytes[6], 5, 2));
    f.inversionTypeBit = Flag(bytes[6], 2);
    f.neutralMode = static_cast<int>(codec::Bits(bytes[6], 0, 2));
    f.sensorPhase = Flag(bytes[7], 7);
    f.invertOutput = Flag(bytes[7], 6);
    f.firmwareFrameOff = Flag(bytes[7], 5);
    f.currentLimit = Flag(bytes[7], 4);
    f.profileSlot[1] = static_cast<int>(codec::Bits(bytes[7], 2, 2));
    f.profileSlot[0] = static_cast<int>(codec::Bits(bytes[7], 0, 2));
    return f;
}

std::optional<MotorControlFrame> DecodeDiagnosticControlFrame(const uint8_t* data, uint8_t len,
                                                              const std::optional<MotorControlFrame>& main) {
    namespace dc = protocol::mot_controller::diagnostic_control;
    if (data == nullptr || len < 8) return std::nullopt;
    uint8_t bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = data[i];
    if (protocol::ControlFrameCheckBit(bytes) != protocol::ReadFlag(bytes, dc::kCheckBit)) return std::nullopt;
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
    f.invertOutput = protocol::ReadFlag(bytes, dc::kOverrideInvert) ? protocol::ReadFlag(bytes, dc::kInvertDirection)
                                                                    : main && main->invertOutput;
    f.sensorPhase = protocol::ReadFlag(bytes, dc::kOverrideSensorPhase) ? protocol::ReadFlag(bytes, dc::kSensorPhase0)
                                                                        : main && main->sensorPhase;
    // The firmware-version frame stays as the main frame last asked.
    f.firmwareFrameOff = main && main->firmwareFrameOff;
    return f;
}

}  // namespace zorv::aldrith::sim
