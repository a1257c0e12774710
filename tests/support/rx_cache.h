#pragma once

// What the host's receive cache holds, as tests of the device classes read it.

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "platform/can/network_state_manager.h"

namespace zorv::aldrith::testing_support {

// The cache's copy of the frame with this full ID, or nullopt while it has none at most `maxAgeMs` old.
inline std::optional<std::array<uint8_t, 8>> CachedRxFrame(uint32_t arbId, int32_t maxAgeMs) {
    uint64_t word = 0;
    uint8_t len = 0;
    uint32_t timestamp = 0;
    if (platform::can::NetworkStateManager::GetInstance().GetRxFrame(std::string(), arbId, word, len, maxAgeMs, true,
                                                                      timestamp) != 0) {
        return std::nullopt;
    }
    std::array<uint8_t, 8> frame{};
    std::memcpy(frame.data(), &word, frame.size());
    return frame;
}

}  // namespace zorv::aldrith::testing_support
