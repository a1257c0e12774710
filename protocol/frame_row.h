#pragma once

// One row of a device family's frame table: what the frame is called, its API part (OR-ed with the
// device's base arbitration ID for the full ID), where byte 7 keeps its scramble selector (none for
// frames that are never scrambled), how often the device sends it, and every field it carries.
// The device layer decodes through the fields, the simulated device encodes through them and the
// round-trip test walks every row.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "protocol/bit_field.h"
#include "protocol/status_frame_scrambling.h"

namespace zorv::aldrith::protocol {

struct FrameRow {
    std::string_view name;
    uint32_t apiPart;
    std::optional<ScrambleSelectorBits> selector;
    uint32_t periodMs;  // the device's default send period; 0: sent on request only
    std::span<const FieldRow> fields;
};

// Two tables as one, for a model that sends another model's frames and its own.
template <size_t A, size_t B>
constexpr std::array<FrameRow, A + B> JoinRows(const std::array<FrameRow, A>& a, const std::array<FrameRow, B>& b) {
    std::array<FrameRow, A + B> all{};
    for (size_t i = 0; i < A; ++i) all[i] = a[i];
    for (size_t i = 0; i < B; ++i) all[A + i] = b[i];
    return all;
}

// The row of a frame by API part among the given rows; null when not listed.
constexpr const FrameRow* FindFrameRow(std::span<const FrameRow> rows, uint32_t apiPart) {
    for (const FrameRow& row : rows) {
        if (row.apiPart == apiPart) return &row;
    }
    return nullptr;
}

}  // namespace zorv::aldrith::protocol
