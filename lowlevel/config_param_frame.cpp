/*
 * Packs a numbered-parameter frame into eight bytes and unpacks it again, with the 12-bit
 * parameter number and the 4-bit ordinal sharing the first two bytes.
 */
#include "lowlevel/config_param_frame.h"

#include "protocol/frame_codec.h"

namespace zorv::aldrith::lowlevel {

namespace codec = protocol::codec;

void ConfigParamFrame::Encode(uint8_t out[kLength]) const {
    // Param 380 (0x17C) with ordinal 2 becomes the bytes 0x17 and 0xC2.
    out[0] = static_cast<uint8_t>((param >> 4) & 0xFF);
    out[1] = static_cast<uint8_t>(((param & 0xF) << 4) | (ordinal & 0xF));
    codec::Write(out, 2, 4, static_cast<uint32_t>(value));
    out[6] = 0;
    out[7] = subValue;
}

ConfigParamFrame ConfigParamFrame::Decode(const uint8_t data[kLength]) {
    ConfigParamFrame frame;
    frame.param = (uint32_t{data[0]} << 4) | (data[1] >> 4);
    frame.ordinal = data[1] & 0xF;
    frame.value = codec::ReadS(data, 2, 4);
    frame.subValue = data[7];
    return frame;
}

}  // namespace zorv::aldrith::lowlevel
