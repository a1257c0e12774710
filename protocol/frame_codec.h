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
// significant bit of byte 0, offset 8 that of byte 1, and a field of `width` bits (1..64) runs
// from its most significant bit at `offset` towards higher offsets. Bits beyond the payload (or
// before it) read as 0 and are not written, so a bad row can never reach outside the caller's buffer.
//
// Every cached status read decodes a handful of fields through here, so it goes a byte at a time:
// a field inside the first eight bytes is cut out of one big-endian word, any other one is
// gathered from the at most nine bytes it touches.
constexpr uint64_t ReadBitsBe64(const uint8_t* data, int length, int offset, int width) {
    if (width <= 0) return 0;
    if (width > 64) width = 64;
    if (offset >= 0 && offset + width <= 64 && length >= 8) {
        uint64_t word = 0;
        for (int i = 0; i < 8; ++i) word = (word << 8) | data[i];
        return (word << offset) >> (64 - width);
    }
    // Byte indexes rounded towards minus infinity, so a field starting before the payload works too.
    const auto byteOf = [](int bit) { return bit >= 0 ? bit / 8 : -((-bit + 7) / 8); };
    const int last = offset + width - 1;
    const int firstByte = byteOf(offset);
    const int lastByte = byteOf(last);
    const int trailing = 7 - (last - lastByte * 8);  // bits of the last byte after the field
    const auto byteAt = [&](int i) -> uint64_t { return i >= 0 && i < length ? data[i] : 0u; };
    uint64_t v = 0;
    // Bits shifted out at the top are those of the first byte before the field: the mask drops them.
    for (int i = firstByte; i < lastByte; ++i) v = (v << 8) | byteAt(i);
    v = (v << (8 - trailing)) | (byteAt(lastByte) >> trailing);
    return width == 64 ? v : v & ((uint64_t{1} << width) - 1);
}

// The same for fields of 1..32 bits, which is what frame rows hold.
constexpr uint32_t ReadBitsBe(const uint8_t* data, int length, int offset, int width) {
    return static_cast<uint32_t>(ReadBitsBe64(data, length, offset, width));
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
