#pragma once

// The motor-controller family's one handle registry, shared by the files of its exports.

#include "capi/handle_registry.h"
#include "lowlevel/mot_controller_with_buffer.h"

namespace zorv::aldrith::capi {

// The device object behind every motor-controller handle: every one carries the buffered motion
// profile, and the registry holds its operation mutex around every call (see handle_registry.h).
using MotControllerObject = motorcontrol::lowlevel::MotControllerWithBuffer_LowLevel;

// Created on first use, never freed; names devices through c_MotController_GetDescription.
HandleRegistry<MotControllerObject>& MotControllers();

}  // namespace zorv::aldrith::capi
