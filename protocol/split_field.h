#pragma once

// An unsigned value whose bits are spread over several runs of a frame, for layouts that pack a
// value around its neighbours (a 9-bit LED count whose top bits sit in another byte, a colour of
// which only the top bits travel). Each piece is a BitField carrying `field.width` bits of the value
// from value bit `valueLsb` upwards; value bits that no piece carries are dropped on write and read
// back as 0. The value's range ends at the highest bit a piece carries, and a write saturates into
// that range, so an out-of-range value never wraps into a small one.

#include <array>
#include <cstddef>
#include <cstdint>

#include "protocol/bit_field.h"

namespace zorv::aldrith::protocol {

struct FieldPiece {
    BitField field;   // unsigned
    uint8_t valueLsb;  // the value bit that the field's least significant bit carries
};

struct SplitField {
    static constexpr size_t kMaxPieces = 3;
    std::array<FieldPiece, kMaxPieces> pieces;
    uint8_t count;
};

// One value bit above the highest bit a piece carries.
constexpr int SplitWidth(const SplitField& f) {
    int top = 0;
    for (size_t i = 0; i < f.count; ++i) {
        const int end = f.pieces[i].valueLsb + f.pieces[i].field.width;
        top = end > top ? end : top;
    }
    return top;
}

constexpr int64_t FieldMax(const SplitField& f) { return (int64_t{1} << SplitWidth(f)) - 1; }

constexpr int64_t ReadSplit(const uint8_t data[8], const SplitField& f) {
    int64_t value = 0;
    for (size_t i = 0; i < f.count; ++i) {
        value |= int64_t{ReadField(data, f.pieces[i].field)} << f.pieces[i].valueLsb;
    }
    return value;
}

// Writes value, saturated to 0..FieldMax(f); the frame's other bits are kept.
constexpr void WriteSplit(uint8_t data[8], const SplitField& f, int64_t value) {
    const int64_t v = Saturate(value, 0, FieldMax(f));
    for (size_t i = 0; i < f.count; ++i) {
        const FieldPiece& piece = f.pieces[i];
        WriteField(data, piece.field, (v >> piece.valueLsb) & ((int64_t{1} << piece.field.width) - 1));
    }
}

}  // namespace zorv::aldrith::protocol
