#pragma once

// Creates the motor-controller objects the C API hands out: every one carries the buffered motion
// profile. Same naming rules as the plain factory (mot_controller_factory.h).

#include <memory>

#include "lowlevel/mot_controller_with_buffer.h"

namespace zorv::aldrith::motorcontrol::lowlevel {

// model and canbus are cut to 29 characters; null reads as empty.
std::unique_ptr<MotControllerWithBuffer_LowLevel> CreateMotControllerWithBuffer(int deviceNumber, const char* model,
                                                                                const char* canbus);
// The second model when the ID has its family bits, else the brushed model; the default bus.
std::unique_ptr<MotControllerWithBuffer_LowLevel> CreateMotControllerWithBufferFromArbId(int arbId);

}  // namespace zorv::aldrith::motorcontrol::lowlevel
