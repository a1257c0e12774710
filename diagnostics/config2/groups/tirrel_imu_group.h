#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "diagnostics/config2/device_config_image.h"
#include "diagnostics/config2/fields/field_table.h"
#include "diagnostics/config2/groups/config_group.h"
#include "diagnostics/config2/groups/group_dispatch.h"

namespace zorv::aldrith::diagnostics::config2 {

// The IMU's one setting, "Invert", in the last word of its image.
class TirrelGeneralGroup : public TableGroup<TirrelGeneralGroup> {
public:
    static constexpr std::string_view kType = "ConfigGroup";
    static std::span<const FieldRow<TirrelGeneralGroup>> Fields();

    int32_t invert = 0;
};

// The whole configuration of the first IMU model ("tirrel"): a 128-byte image with format word 1.
class TirrelIMUGroup final : public BoundConfigGroup<TirrelIMUGroup> {
public:
    static constexpr ImageLayout kImage = protocol::ConfigImageOf(protocol::ConfigGroupKind::kTirrelImu);

    template <class Self>
    static constexpr auto Bindings(Self& self) {
        return std::array{Bind(self.general)};
    }

    TirrelGeneralGroup general;
};

}  // namespace zorv::aldrith::diagnostics::config2
