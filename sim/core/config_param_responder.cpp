/*
 * Answers config-parameter set and get frames for one simulated device. A set is stored, changes a
 * status frame period through the Rules, or restores the defaults, and its request comes back
 * unchanged as the echo. A get reads the store, except that status frame periods are asked of the
 * Rules.
 */
#include "sim/core/config_param_responder.h"

namespace zorv::aldrith::sim {

ParameterStore::Entry ParameterStore::Get(uint32_t param, uint32_t ordinal) const {
    if (const auto found = entries_.find(Key(param, ordinal)); found != entries_.end()) return found->second;
    // The first matching row wins, so a row for one ordinal must stand before a row of the same
    // parameter for every ordinal.
    for (const ParameterDefault& d : defaults_) {
        if (d.param == param && (!d.ordinal || *d.ordinal == ordinal)) return Entry{d.value, 0};
    }
    return Entry{};
}

ConfigParam ConfigParamResponder::OnSet(const ConfigParam& request) {
    switch (request.param) {
        case kStatusFramePeriodParam:
            rules_.SetStatusFramePeriod(static_cast<uint32_t>(request.value), request.subValue);
            break;
        case kFactoryDefaultParam:
            // With another value nothing is restored, yet the request is still echoed.
            if (request.value == kFactoryDefaultKey) {
                store_.RestoreDefaults();
                rules_.ParameterChanged(request);
            }
            break;
        default:
            store_.Set(request.param, request.ordinal, {request.value, request.subValue});
            rules_.ParameterChanged(request);
            break;
    }
    return request;
}

ConfigParam ConfigParamResponder::OnGet(const ConfigParam& request) const {
    if (request.param == kStatusFramePeriodParam) {
        const auto arbId = static_cast<uint32_t>(request.value);
        return ConfigParam{request.param, request.ordinal, request.value, rules_.StatusFramePeriod(arbId)};
    }
    const ParameterStore::Entry entry = store_.Get(request.param, request.ordinal);
    return ConfigParam{request.param, request.ordinal, entry.value, entry.subValue};
}

}  // namespace zorv::aldrith::sim
