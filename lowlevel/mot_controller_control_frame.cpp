/*
 * Edits and reads fields of the control frame in a caller's eight-byte buffer, handing bit fields
 * to the codec and demands to the protocol's field descriptions, so nothing here sends anything.
 */
#include "lowlevel/mot_controller_control_frame.h"

#include "protocol/bit_field.h"
#include "protocol/frame_codec.h"

namespace zorv::aldrith::motorcontrol::lowlevel::control_frame {

namespace codec = zorv::aldrith::protocol::codec;

void SetField(uint8_t frame[8], Field field, uint32_t value) {
    // A Field lies within one byte; the demands span several, which is why they go through
    // WriteField instead.
    codec::SetBits(frame[field.byte], field.lsb, field.width, value);
}

uint32_t GetField(const uint8_t frame[8], Field field) {
    return codec::Bits(frame[field.byte], field.lsb, field.width);
}

void WriteDemand0(uint8_t frame[8], int32_t demand0) { protocol::WriteField(frame, row::kDemand0, demand0); }

void WriteDemand1(uint8_t frame[8], int32_t demand1) { protocol::WriteField(frame, row::kDemand1, demand1); }

int32_t ReadDemand0(const uint8_t frame[8]) { return protocol::ReadField(frame, row::kDemand0); }

int32_t ReadDemand1(const uint8_t frame[8]) { return protocol::ReadField(frame, row::kDemand1); }

}  // namespace zorv::aldrith::motorcontrol::lowlevel::control_frame
