#pragma once

// The one codec for fields of CAN frame payloads, shared by the device classes, the simulated
// devices and the diagnostics server. Multi-byte fields are big-endian (byte `first` most
// significant) unless the Le forms are used. Header-only, standard library only: the bottom of
// the build, so the simulation libraries share it.

#include <cstdint>

namespace zorv::aldrith::protocol::codec {

// Sign-extends the low `bits` bits of v (1..32).
constexpr int32_t SignExtend(uint32_t v, int bits) {
    if (bits >= 32) return static_cast<int32_t>(v);
    const uint32_t mask = (uint32_t{1} << bits) - 1;
    const uint32_t sign = uint32_t{1} << (bits - 1);
    v &= mask;
    return static_cast<int32_t>((v ^ sign) - sign);
}

// Clamps v into the signed range of a `bits`-wide field (1..32).
constexpr int32_t SaturateSigned(int64_t v, int bits) {
    const int64_t max = (int64_t{1} << (bits - 1)) - 1;
    const int64_t min = -(int64_t{1} << (bits - 1));
    return static_cast<int32_t>(v > max ? max : (v < min ? min : v));
}

// Clamps v into the unsigned range of a `bits`-wide field (1..32).
constexpr uint32_t SaturateUnsigned(int64_t v, int bits) {
    const int64_t max = (int64_t{1} << bits) - 1;
    return static_cast<uint32_t>(v > max ? max : (v < 0 ? 0 : v));
}

// Unsigned big-endian integer of `bytes` (1..4) bytes starting at data[first].
constexpr uint32_t ReadU(const uint8_t* data, int first, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | data[first + i];
    return v;
}

// Signed (two's complement) big-endian integer of `bytes` bytes.
constexpr int32_t ReadS(const uint8_t* data, int first, int bytes) { return SignExtend(ReadU(data, first, bytes), bytes * 8); }

// Writes the low `bytes` bytes of v big-endian at data[first].
constexpr void Write(uint8_t* data, int first, int bytes, uint32_t v) {
    for (int i = bytes - 1; i >= 0; --i) {
        data[first + i] = static_cast<uint8_t>(v & 0xFF);
        v >>= 8;
    }
}

// Little-endian forms, for the few frames that carry them.
constexpr uint32_t ReadULe(const uint8_t* data, int first, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | data[first + i];
    return v;
}

constexpr int32_t ReadSLe(const uint8_t* data, int first, int bytes) {
    return SignExtend(ReadULe(data, first, bytes), bytes * 8);
}

constexpr void WriteLe(uint8_t* data, int first, int bytes, uint32_t v) {
    for (int i = 0; i < bytes; ++i) {
        data[first + i] = static_cast<uint8_t>(v & 0xFF);
        v >>= 8;
    }
}

// A big-endian bit field anywhere in a payload of `length` bytes: bit offset 0 is the most
// significant bit of byte 0, offset 8 that of byte 1, and a field of `width` bits (1..32) runs
// from its most significant bit at `offset` towards higher offsets. Bits beyond the payload read
// as 0 and are not written, so a bad row can never reach outside the caller's buffer.
constexpr uint32_t ReadBitsBe(const uint8_t* data, int length, int offset, int width) {
    uint32_t v = 0;
    for (int i = 0; i < width; ++i) {
        const int bit = offset + i;
        const int byte = bit / 8;
        const uint32_t b = (byte >= 0 && byte < length) ? (data[byte] >> (7 - bit % 8)) & 1u : 0u;
        v = (v << 1) | b;
    }
    return v;
}

// Writes the low `width` bits of v as the big-endian field at `offset`; other bits are kept.
constexpr void WriteBitsBe(uint8_t* data, int length, int offset, int width, uint32_t v) {
    for (int i = 0; i < width; ++i) {
        const int bit = offset + width - 1 - i;  // from the least significant bit of the field
        const int byte = bit / 8;
        if (byte >= 0 && byte < length) {
            const auto mask = static_cast<uint8_t>(1u << (7 - bit % 8));
            data[byte] = static_cast<uint8_t>(((v >> i) & 1u) != 0 ? (data[byte] | mask) : (data[byte] & ~mask));
        }
    }
}

// Bits lsb .. lsb+width-1 of one byte.
constexpr uint32_t Bits(uint8_t byte, int lsb, int width) { return (uint32_t{byte} >> lsb) & ((1u << width) - 1); }

// Replaces bits lsb .. lsb+width-1 of one byte with the low `width` bits of v.
constexpr void SetBits(uint8_t& byte, int lsb, int width, uint32_t v) {
    const uint32_t mask = ((1u << width) - 1) << lsb;
    byte = static_cast<uint8_t>((byte & ~mask) | ((v << lsb) & mask));
}

}  // namespace zorv::aldrith::protocol::codec
