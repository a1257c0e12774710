/*
 * Turns the raw payloads of the motor controllers' status frames into numbers and flags, as
 * stateless inline functions grouped by frame ID. Each takes a pointer to the payload and checks
 * no length, so callers must supply all the bytes it reads. Fields are mostly big-endian and often
 * share a byte with a neighbour, hence the masks and shifts. Some values depend on more than one
 * frame: the fault words collect bits from two or three, and the integral and derivative readers
 * need the layout flag taken from 0x416C0.
 */
#pragma once

// The host's reading of the motor controllers' status frames, written out here from the frame layouts
// so the simulated devices are checked against the reader rather than against themselves.

#include <cstdint>

#include "protocol/frame_codec.h"
#include "protocol/status_frame_scrambling.h"

namespace zorv::aldrith::testing_support::decode {

namespace codec = protocol::codec;

// Reads v as a two's complement number of the given width: S(0x7FF, 11) is -1 and S(0x3FF, 11) is
// 1023.
inline int32_t S(uint32_t v, int bits) { return codec::SignExtend(v, bits); }
inline bool BitOf(uint8_t byte, int bit) { return ((byte >> bit) & 1) != 0; }
// Large values are sent divided by eight with a flag set: 100000 does not fit a signed 16-bit
// field, but 12500 with the flag does. Precision then drops to steps of eight.
inline int32_t Times8(int32_t v, bool flag) { return flag ? v * 8 : v; }

// 0x401C0
inline double OutputPercent(const uint8_t* d) { return S(((d[3] & 7u) << 8) | d[4], 11) / 1023.0; }
inline int AppliedMode(const uint8_t* d) { return d[5] & 15; }
inline bool Inverted(const uint8_t* d) { return BitOf(d[5], 7); }
// The limit bits are inverted on the wire: a cleared bit means closed.
inline bool ForwardLimitClosed(const uint8_t* d) { return !BitOf(d[3], 7); }
inline bool ReverseLimitClosed(const uint8_t* d) { return !BitOf(d[3], 6); }
// Fault fields 0-11 of 0x401C0 and 12-13 of 0x41280, packed as bits 0-13.
inline uint32_t Faults(const uint8_t* general, const uint8_t* extra) {
    // The position in this array is the fault's bit number in the result, so the order matters:
    // bit 4 of general[3] stands at index 3 and gives 0x8.
    const bool f[14] = {BitOf(general[0], 3), BitOf(general[0], 2), BitOf(general[0], 1), BitOf(general[3], 4),
                        BitOf(general[3], 3), BitOf(general[0], 0), BitOf(general[0], 4), BitOf(general[0], 6),
                        BitOf(general[0], 5), BitOf(general[3], 5), BitOf(general[6], 4), BitOf(general[0], 7),
                        BitOf(extra[2], 6),   BitOf(extra[2], 5)};
    uint32_t bits = 0;
    for (int i = 0; i < 14; ++i) bits |= f[i] ? (1u << i) : 0u;
    return bits;
}
// Sticky fields 0-12 from 0x41440, 0x416C0 and 0x41280 (field 8 is always 0).
inline uint32_t StickyFaults(const uint8_t* fb0, const uint8_t* fb1, const uint8_t* extra) {
    // The constant false at index 8 holds its place so that the later fields keep their numbers;
    // without it field 9 would land on bit 8.
    const bool f[13] = {BitOf(fb0[6], 4),  BitOf(fb0[6], 3), BitOf(fb0[6], 2),
                        BitOf(fb0[6], 1),  BitOf(fb0[6], 0), BitOf(fb0[7], 2),
                        BitOf(fb0[7], 6),  BitOf(fb0[7], 5), false,
                        BitOf(fb0[6], 5),  BitOf(fb1[5], 5), BitOf(extra[6], 6),
                        BitOf(extra[6], 5)};
    uint32_t bits = 0;
    for (int i = 0; i < 13; ++i) bits |= f[i] ? (1u << i) : 0u;
    return bits;
}

// 0x41440 (PID 0) and 0x416C0 (PID 1)
inline int32_t SelectedPosition0(const uint8_t* d) { return Times8(codec::ReadS(d, 0, 3), BitOf(d[7], 4)); }
inline int32_t SelectedVelocity0(const uint8_t* d) { return Times8(codec::ReadS(d, 3, 2), BitOf(d[7], 3)); }
// Ten bits, the low two from the top of byte 6, in steps of 0.125, so the largest reading is
// 127.875.
inline double SupplyCurrent(const uint8_t* d) { return ((d[5] << 2) | (d[6] >> 6)) * 0.125; }
// Laid out like PID 0, except that the two times-eight flags sit in byte 5 instead of byte 7.
inline int32_t SelectedPosition1(const uint8_t* d) { return Times8(codec::ReadS(d, 0, 3), BitOf(d[5], 7)); }
inline int32_t SelectedVelocity1(const uint8_t* d) { return Times8(codec::ReadS(d, 3, 2), BitOf(d[5], 6)); }
inline bool CompactLayout(const uint8_t* feedback1) { return BitOf(feedback1[7], 4); }

// 0x41480
inline int32_t QuadPosition(const uint8_t* d) { return Times8(codec::ReadS(d, 0, 3), BitOf(d[6], 2)); }
inline int32_t QuadVelocity(const uint8_t* d) { return Times8(codec::ReadS(d, 3, 2), BitOf(d[6], 1)); }

// 0x414C0
inline double BusVoltage(const uint8_t* d) { return d[0] * 0.05 + 4.0; }
inline double Temperature(const uint8_t* d) { return (d[7] & 63) * 2.0; }
inline int32_t AnalogIn(const uint8_t* d) { return codec::ReadS(d, 2, 3); }
inline int32_t AnalogVelocity(const uint8_t* d) { return codec::ReadS(d, 5, 2); }

// 0x415C0
inline int32_t PulseWidthPosition(const uint8_t* d) { return codec::ReadS(d, 0, 3); }
inline int32_t PulseWidthVelocity(const uint8_t* d) {
    // 5 + 8 + 3 bits make exactly 16, so the cast to int16_t supplies the sign. The top three bits
    // of byte 5 belong to the rise-to-rise time.
    return static_cast<int16_t>(static_cast<uint16_t>(((((d[5] & 31u) << 8) | d[6]) << 3) | (d[7] >> 5)));
}
inline int32_t PulseWidthRiseToRiseUs(const uint8_t* d) {
    const int32_t r = S((uint32_t{d[3]} << 11) | (uint32_t{d[4]} << 3) | (d[5] >> 5), 19);
    // One count is 0.256 us, and adding 0.5 before the truncating cast rounds positive values to
    // the nearest: 100 counts are 25.6 and give 26.
    return static_cast<int32_t>(r * 0.256 + 0.5);
}

// 0x41640, 0x41C00
inline int32_t TrajectoryPosition(const uint8_t* d) { return Times8(codec::ReadS(d, 0, 3), BitOf(d[7], 1)); }
inline int32_t TrajectoryVelocity(const uint8_t* d) { return Times8(codec::ReadS(d, 3, 2), BitOf(d[7], 0)); }
inline double TrajectoryArbFeedForward(const uint8_t* d) {
    const auto v = static_cast<int8_t>(d[5]);
    // -128 would come out as -1031 / 1023, beyond full scale, so it is pinned to -1. The offset of
    // 7 lets 127 reach exactly 1023 / 1023, and zero needs its own case or it would read 7 / 1023.
    if (v == -128) return -1.0;
    if (v == 0) return 0.0;
    return v > 0 ? (8.0 * v + 7) / 1023.0 : (8.0 * v - 7) / 1023.0;
}

// 0x41700, 0x41740, in the layout 0x416C0 announces.
inline int32_t ClosedLoopError(const uint8_t* d) {
    return Times8(S(((d[0] & 63u) << 16) | (d[1] << 8) | d[2], 22), BitOf(d[3], 5));
}
// Pass CompactLayout's result from 0x416C0. The plain layout gives the integral all 24 bits of
// bytes 3 to 5; the compact one leaves 21, because the top of byte 3 holds the times-eight flags.
inline int32_t IntegralAccumulator(const uint8_t* d, bool compact) {
    if (!compact) return codec::ReadS(d, 3, 3);
    return Times8(S(((d[3] & 31u) << 16) | (d[4] << 8) | d[5], 21), BitOf(d[3], 6));
}
inline int32_t ErrorDerivative(const uint8_t* d, bool compact) {
    if (!compact) return codec::ReadS(d, 6, 2);
    // Thirteen bits reach only 4095, but with the flag 32760, close to the plain layout's 16-bit
    // range.
    return Times8(S((uint32_t{d[6]} << 5) | (d[7] >> 3), 13), BitOf(d[3], 7));
}

// 0x42500
inline int32_t IntegratedPosition(const uint8_t* d) {
    // 8 + 8 + 8 + 3 bits make 27. The remaining five bits of byte 3 are the top of the velocity,
    // and neither field has a times-eight flag.
    return S((uint32_t{d[0]} << 19) | (uint32_t{d[1]} << 11) | (uint32_t{d[2]} << 3) | (d[3] >> 5), 27);
}
inline int32_t IntegratedAbsolute(const uint8_t* d) { return ((d[6] & 127) << 4) | (d[7] >> 4); }
inline int32_t IntegratedVelocity(const uint8_t* d) {
    return S(((d[3] & 31u) << 14) | (uint32_t{d[4]} << 6) | (d[5] >> 2), 19);
}

// 0x41240
inline double StatorCurrent(const uint8_t* d) { return codec::ReadSLe(d, 4, 2) * 0.01; }
// Low byte first, unlike most fields here: D0 07 is 2000 and reads as 20.0.
inline double SupplyCurrentLe(const uint8_t* d) { return codec::ReadSLe(d, 6, 2) * 0.01; }

}  // namespace zorv::aldrith::testing_support::decode
