#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "diagnostics/config2/config_result.h"
#include "diagnostics/config2/device_config_image.h"
#include "diagnostics/config2/fields/field_conversion.h"
#include "diagnostics/config2/groups/config_group.h"

// A sub-group described as data: one row per config value (its JSON key, its image word, its
// conversion and the field that holds it). The functions below read and write every row, so a
// sub-group is its fields plus its table.
namespace zorv::aldrith::diagnostics::config2 {

// The alternatives follow FieldType.
template <class Group>
using FieldMember = std::variant<int32_t Group::*, uint32_t Group::*, double Group::*, bool Group::*>;

template <class Group>
struct FieldRow {
    std::string_view key;
    int word;  // image word; for a group placed at several positions, the offset from its first word
    Conversion conversion;
    FieldMember<Group> member;
};

template <class Group, std::size_t N>
using FieldTable = std::array<FieldRow<Group>, N>;

// True when every row's field has the C++ type its conversion stores.
template <class Group, std::size_t N>
constexpr bool FieldTypesMatch(const FieldTable<Group, N>& rows) {
    for (const auto& row : rows) {
        if (row.member.index() != static_cast<std::size_t>(FieldTypeOf(row.conversion))) return false;
    }
    return true;
}

// One JSON value read by the kinds its field accepts, or nothing for a JSON error (wrong kind, or a
// number the field cannot hold). An integer field takes any number, a float truncated toward zero,
// or a boolean as 0 or 1; a floating-point field takes any number; a flag takes only a boolean.
std::optional<double> ReadFieldValue(Conversion c, const nlohmann::json& value);
// A value as its field's JSON kind: i32 as integer, u32 as unsigned, double as float, bool.
nlohmann::json FieldJson(FieldType type, double value);

template <class Group>
double FieldValue(const Group& group, const FieldRow<Group>& row) {
    return std::visit([&](auto member) { return static_cast<double>(group.*member); }, row.member);
}

// Assigns a value already known to fit the field.
template <class Group>
void SetFieldValue(Group& group, const FieldRow<Group>& row, double value) {
    std::visit(
        [&](auto member) {
            using T = std::remove_reference_t<decltype(group.*member)>;
            if constexpr (std::is_same_v<T, bool>) {
                group.*member = value != 0.0;
            } else {
                group.*member = static_cast<T>(value);
            }
        },
        row.member);
}

template <class Group>
int ReadFields(Group& group, std::span<const FieldRow<Group>> rows, const nlohmann::json& values) {
    if (!values.is_object()) return ZORV_DI_InvalidJson;
    for (const auto& row : rows) {
        const auto it = values.find(std::string(row.key));
        if (it == values.end()) return ZORV_DI_InvalidJson;
        const auto value = ReadFieldValue(row.conversion, *it);
        if (!value) return ZORV_DI_InvalidJson;
        SetFieldValue(group, row, *value);
    }
    return ZORV_DI_OKAY;
}

template <class Group>
int WriteFields(const Group& group, std::span<const FieldRow<Group>> rows, nlohmann::json& values) {
    if (values.is_null()) values = nlohmann::json::object();
    if (!values.is_object()) return ZORV_DI_InvalidJson;
    for (const auto& row : rows) {
        values[std::string(row.key)] = FieldJson(FieldTypeOf(row.conversion), FieldValue(group, row));
    }
    return ZORV_DI_OKAY;
}

template <class Group>
void LoadFields(Group& group, std::span<const FieldRow<Group>> rows, const DeviceConfigImage& image, int firstWord) {
    for (const auto& row : rows) {
        SetFieldValue(group, row, DecodeWord(row.conversion, ReadWord(image, firstWord + row.word)));
    }
}

template <class Group>
void StoreFields(const Group& group, std::span<const FieldRow<Group>> rows, DeviceConfigImage& image, int firstWord) {
    for (const auto& row : rows) {
        WriteWord(image, firstWord + row.word, EncodeWord(row.conversion, FieldValue(group, row)));
    }
}

template <class Group>
std::optional<Conversion> ConversionOfKey(std::span<const FieldRow<Group>> rows, std::string_view key) {
    for (const auto& row : rows) {
        if (row.key == key) return row.conversion;
    }
    return std::nullopt;
}

// A sub-group whose every field is a table row: Derived declares its fields and a static Fields().
template <class Derived>
class TableGroup : public IValuesGroup {
public:
    int FromJson(const nlohmann::json& values) override { return ReadFields(Self(), Derived::Fields(), values); }
    int ToJson(nlohmann::json& values) const override { return WriteFields(Self(), Derived::Fields(), values); }
    int LoadFromImage(const DeviceConfigImage& image) {
        LoadFields(Self(), Derived::Fields(), image, 0);
        return ZORV_DI_OKAY;
    }
    int StoreToImage(DeviceConfigImage& image) const {
        StoreFields(Self(), Derived::Fields(), image, 0);
        return ZORV_DI_OKAY;
    }
    // The conversion of one JSON key, for comparing written and read-back documents.
    static std::optional<Conversion> ConversionOf(std::string_view key) {
        return ConversionOfKey(Derived::Fields(), key);
    }

protected:
    Derived& Self() { return static_cast<Derived&>(*this); }
    const Derived& Self() const { return static_cast<const Derived&>(*this); }
};

}  // namespace zorv::aldrith::diagnostics::config2
