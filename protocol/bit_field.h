#pragma once

// The field forms a frame row is written in, each with its read and its write. The device layer
// reads through them, the simulated devices write through them, so a layout is stated once.
//
// Positions are given as in a frame dump: byte 0-7 in frame order, bit 7 the most significant bit
// of that byte. A BitField starts at its most significant bit and runs big-endian into the
// following bytes. Writes saturate a value that does not fit into the field's range rather than
// cut it, so an out-of-range value never reads back with the other sign.

#include <cstdint>
#include <type_traits>
#include <variant>

#include "protocol/frame_codec.h"

namespace zorv::aldrith::protocol {

inline constexpr int kFrameBytes = 8;

// One bit.
struct Flag {
    uint8_t byte;
    uint8_t bit;
};

// A big-endian run of `width` bits (1..32) whose most significant bit is bit `bit` of byte `byte`.
struct BitField {
    uint8_t byte;
    uint8_t bit;
    uint8_t width;
    bool isSigned;
};

// A bit field whose value is eight times as large when its scale flag is set: the device sends
// large values with their low three bits dropped.
struct ScaledField {
    BitField field;
    Flag timesEight;
};

// A little-endian integer of whole bytes, for the few frames that carry them.
struct LeField {
    uint8_t firstByte;
    uint8_t bytes;  // 1..4
    bool isSigned;
};

// The bit offset of a position, counted from the most significant bit of byte 0.
constexpr int BitOffset(uint8_t byte, uint8_t bit) { return byte * 8 + (7 - bit); }

// ---- Read ---------------------------------------------------------------------------------------

constexpr bool ReadFlag(const uint8_t data[8], Flag flag) {
    return codec::ReadBitsBe(data, kFrameBytes, BitOffset(flag.byte, flag.bit), 1) != 0;
}

constexpr int32_t ReadField(const uint8_t data[8], BitField f) {
    const uint32_t raw = codec::ReadBitsBe(data, kFrameBytes, BitOffset(f.byte, f.bit), f.width);
    return f.isSigned ? codec::SignExtend(raw, f.width) : static_cast<int32_t>(raw);
}

// The field's value, times eight when its flag is set.
constexpr int64_t ReadScaled(const uint8_t data[8], ScaledField f) {
    const int64_t v = ReadField(data, f.field);
    return ReadFlag(data, f.timesEight) ? v * 8 : v;
}

constexpr int32_t ReadLe(const uint8_t data[8], LeField f) {
    return f.isSigned ? codec::ReadSLe(data, f.firstByte, f.bytes)
                      : static_cast<int32_t>(codec::ReadULe(data, f.firstByte, f.bytes));
}

// ---- Write --------------------------------------------------------------------------------------

// The range of values a field holds.
constexpr int64_t FieldMin(BitField f) { return f.isSigned ? -(int64_t{1} << (f.width - 1)) : 0; }
constexpr int64_t FieldMax(BitField f) {
    return f.isSigned ? (int64_t{1} << (f.width - 1)) - 1 : (int64_t{1} << f.width) - 1;
}
constexpr int64_t FieldMin(LeField f) { return FieldMin(BitField{0, 7, static_cast<uint8_t>(f.bytes * 8), f.isSigned}); }
constexpr int64_t FieldMax(LeField f) { return FieldMax(BitField{0, 7, static_cast<uint8_t>(f.bytes * 8), f.isSigned}); }

constexpr bool Fits(BitField f, int64_t value) { return value >= FieldMin(f) && value <= FieldMax(f); }

constexpr int64_t Saturate(int64_t value, int64_t min, int64_t max) {
    return value < min ? min : (value > max ? max : value);
}

constexpr void WriteFlag(uint8_t data[8], Flag flag, bool value) {
    codec::WriteBitsBe(data, kFrameBytes, BitOffset(flag.byte, flag.bit), 1, value ? 1u : 0u);
}

// Writes value into the field, saturated to the field's range; the other bits of the frame are kept.
constexpr void WriteField(uint8_t data[8], BitField f, int64_t value) {
    const auto raw = static_cast<uint32_t>(static_cast<uint64_t>(Saturate(value, FieldMin(f), FieldMax(f))));
    codec::WriteBitsBe(data, kFrameBytes, BitOffset(f.byte, f.bit), f.width, raw);
}

// A value that fits goes as it is with the flag clear; a larger one goes as value / 8 (saturated)
// with the flag set.
constexpr void WriteScaled(uint8_t data[8], ScaledField f, int64_t value) {
    const bool timesEight = !Fits(f.field, value);
    WriteField(data, f.field, timesEight ? value / 8 : value);
    WriteFlag(data, f.timesEight, timesEight);
}

constexpr void WriteLe(uint8_t data[8], LeField f, int64_t value) {
    const auto raw = static_cast<uint32_t>(static_cast<uint64_t>(Saturate(value, FieldMin(f), FieldMax(f))));
    codec::WriteLe(data, f.firstByte, f.bytes, raw);
}

// ---- Any of the forms, for tables that list every field of a frame --------------------------------

using FieldForm = std::variant<Flag, BitField, ScaledField, LeField>;

// A named field of a frame row.
struct FieldRow {
    const char* name;
    FieldForm form;
};

constexpr int64_t ReadAny(const uint8_t data[8], const FieldForm& form) {
    return std::visit(
        [&](const auto& f) -> int64_t {
            using F = std::decay_t<decltype(f)>;
            if constexpr (std::is_same_v<F, Flag>) return ReadFlag(data, f) ? 1 : 0;
            if constexpr (std::is_same_v<F, BitField>) return ReadField(data, f);
            if constexpr (std::is_same_v<F, ScaledField>) return ReadScaled(data, f);
            if constexpr (std::is_same_v<F, LeField>) return ReadLe(data, f);
        },
        form);
}

constexpr void WriteAny(uint8_t data[8], const FieldForm& form, int64_t value) {
    std::visit(
        [&](const auto& f) {
            using F = std::decay_t<decltype(f)>;
            if constexpr (std::is_same_v<F, Flag>) WriteFlag(data, f, value != 0);
            if constexpr (std::is_same_v<F, BitField>) WriteField(data, f, value);
            if constexpr (std::is_same_v<F, ScaledField>) WriteScaled(data, f, value);
            if constexpr (std::is_same_v<F, LeField>) WriteLe(data, f, value);
        },
        form);
}

}  // namespace zorv::aldrith::protocol
