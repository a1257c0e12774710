#pragma once

// Creates the motor-controller objects the C API hands out, from a device number with a model name
// and bus name, or from a full arbitration ID. Every one carries the buffered motion profile.

#include <cstdint>
#include <memory>
#include <string>

#include "lowlevel/mot_controller_with_buffer.h"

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

// model and canbus are cut to 29 characters; null reads as empty. operationMutex: see
// MotControllerWithBuffer_LowLevel's constructor.
std::unique_ptr<MotControllerWithBuffer_LowLevel> CreateMotControllerLowLevel(
    int deviceNumber, const char* model, const char* canbus, std::recursive_mutex* operationMutex = nullptr);
// The second model when the ID has its family bits, else the brushed model; the default bus.
std::unique_ptr<MotControllerWithBuffer_LowLevel> CreateMotControllerLowLevelFromArbId(
    int arbId, std::recursive_mutex* operationMutex = nullptr);

}  // namespace zorv::aldrith::motorcontrol::lowlevel
