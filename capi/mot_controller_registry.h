#pragma once

// The motor-controller family's one handle registry, shared by the files of its exports.

#include "capi/handle_registry.h"
#include "lowlevel/mot_controller_lowlevel.h"

namespace zorv::aldrith::capi {

// The device object behind every motor-controller handle.
using MotControllerObject = motorcontrol::lowlevel::MotController_LowLevel;

// Created on first use, never freed; names devices through c_MotController_GetDescription.
HandleRegistry<MotControllerObject>& MotControllers();

}  // namespace zorv::aldrith::capi
