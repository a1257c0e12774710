#include "lowlevel/mot_controller_control_frame.h"

#include "protocol/frame_codec.h"

namespace zorv::aldrith::motorcontrol::lowlevel::control_frame {

namespace codec = zorv::aldrith::protocol::codec;

void SetField(uint8_t frame[8], Field field, uint32_t value) {
    codec::SetBits(frame[field.byte], field.lsb, field.width, value);
}

uint32_t GetField(const uint8_t frame[8], Field field) {
    return codec::Bits(frame[field.byte], field.lsb, field.width);
}

void WriteDemand0(uint8_t frame[8], int32_t demand0) {
    codec::Write(frame, 0, 3, static_cast<uint32_t>(codec::SaturateSigned(demand0, kDemand0Bits)));
}

void WriteDemand1(uint8_t frame[8], int32_t demand1) {
    const uint32_t bits = static_cast<uint32_t>(codec::SaturateSigned(demand1, kDemand1Bits));
    frame[3] = static_cast<uint8_t>(bits >> 10);
    frame[4] = static_cast<uint8_t>(bits >> 2);
    codec::SetBits(frame[5], 6, 2, bits & 3);
}

int32_t ReadDemand0(const uint8_t frame[8]) { return codec::ReadS(frame, 0, 3); }

int32_t ReadDemand1(const uint8_t frame[8]) {
    const uint32_t bits = (uint32_t{frame[3]} << 10) | (uint32_t{frame[4]} << 2) | codec::Bits(frame[5], 6, 2);
    return codec::SignExtend(bits, kDemand1Bits);
}

}  // namespace zorv::aldrith::motorcontrol::lowlevel::control_frame
