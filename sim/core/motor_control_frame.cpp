#include "sim/core/motor_control_frame.h"

#include "protocol/frame_codec.h"
#include "protocol/control_frame_check_bit.h"

namespace zorv::aldrith::sim {
namespace {

namespace codec = protocol::codec;

bool Flag(uint8_t byte, int bit) { return codec::Bits(byte, bit, 1) != 0; }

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

}  // namespace zorv::aldrith::sim
