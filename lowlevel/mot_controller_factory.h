#pragma once

// Creates motor-controller objects from what the C API is given: a device number with a model name
// and bus name, or a full arbitration ID.

#include <cstdint>
#include <memory>

#include "lowlevel/mot_controller_lowlevel.h"

namespace zorv::aldrith::motorcontrol::lowlevel {

// What a model name selects.
struct MotControllerKind {
    bool isPellan;  // the second model (its own family base)
    bool zdKind;    // the brushless model with its integrated sensor
};

// Case-insensitive: a name containing "pellan" is the second model, one containing "zd" the
// brushless model; the second model wins over the brushless one where they differ.
MotControllerKind ClassifyMotControllerModel(const std::string& model);
// Family base | device number, the number kept to 0..63.
uint32_t MotControllerBaseArbId(int deviceNumber, bool isPellan);

// model and canbus are cut to 29 characters; null reads as empty.
std::unique_ptr<MotController_LowLevel> CreateMotControllerLowLevel(int deviceNumber, const char* model,
                                                                    const char* canbus);
std::unique_ptr<MotController_LowLevel> CreateMotControllerLowLevelFromArbId(int arbId);

}  // namespace zorv::aldrith::motorcontrol::lowlevel
