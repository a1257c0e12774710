#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>

#include "sim/core/config_param_frame.h"

namespace zorv::aldrith::sim {

// A parameter's value when nothing has been set: for one ordinal, or for every ordinal.
struct ParameterDefault {
    uint32_t param;
    int32_t value;
    std::optional<uint32_t> ordinal = std::nullopt;
};

// The stored parameters of one simulated device, by parameter and ordinal. What has never been set
// reads as its default, or 0.
class ParameterStore {
public:
    struct Entry {
        int32_t value = 0;
        uint8_t subValue = 0;
    };

    explicit ParameterStore(std::span<const ParameterDefault> defaults) : defaults_(defaults) {}

    Entry Get(uint32_t param, uint32_t ordinal = 0) const;
    int32_t Value(uint32_t param, uint32_t ordinal = 0) const { return Get(param, ordinal).value; }
    void Set(uint32_t param, uint32_t ordinal, Entry entry) { entries_[Key(param, ordinal)] = entry; }
    // Forgets every set value: all parameters read as their defaults again.
    void RestoreDefaults() { entries_.clear(); }

private:
    std::span<const ParameterDefault> defaults_;
    static uint64_t Key(uint32_t param, uint32_t ordinal) { return uint64_t{param} << 32 | ordinal; }

    // Hashed: a simulated controller reads several parameters every millisecond.
    std::unordered_map<uint64_t, Entry> entries_;  // by Key(param, ordinal)
};

// The device side of the config-parameter protocol. A set frame is stored and echoed on the response
// ID; a get request is answered on the response ID with the same parameter and ordinal. The few
// parameters that act rather than store go to the device's Rules.
class ConfigParamResponder {
public:
    static constexpr uint32_t kStatusFramePeriodParam = 300;
    static constexpr uint32_t kFactoryDefaultParam = 500;
    // Every family clears its sticky faults through this parameter.
    static constexpr uint32_t kClearStickyFaultsParam = 390;
    // Factory default acts only on this value, so a stray frame cannot wipe a configuration.
    static constexpr int32_t kFactoryDefaultKey = 0xA5A5;

    class Rules {
    public:
        // Parameter 300: value = the status frame's full ID, sub-value = its new period in ms.
        virtual void SetStatusFramePeriod(uint32_t arbId, uint8_t periodMs) = 0;
        // The period of a status frame of this device by full ID; 0 when it is not sent.
        virtual uint8_t StatusFramePeriod(uint32_t arbId) const = 0;
        // A stored parameter changed (also after a factory default, with param 500).
        virtual void ParameterChanged(const ConfigParam& param) = 0;

    protected:
        ~Rules() = default;
    };

    ConfigParamResponder(std::span<const ParameterDefault> defaults, Rules& rules) : store_(defaults), rules_(rules) {}

    // A set frame: stores or acts, and returns the echo to send.
    ConfigParam OnSet(const ConfigParam& request);
    // A get request: returns the answer to send.
    ConfigParam OnGet(const ConfigParam& request) const;

    ParameterStore& Store() { return store_; }
    const ParameterStore& Store() const { return store_; }

private:
    ParameterStore store_;
    Rules& rules_;
};

}  // namespace zorv::aldrith::sim
