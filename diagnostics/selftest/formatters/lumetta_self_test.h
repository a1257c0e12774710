#pragma once

// The LED controller's self-test report body: supply values, the battery output, LED capacity,
// the connector layout, running animations, approximate colours of the on-board LEDs, lock and
// enable flags, the fault table and the animation limit.

#include <cstdint>
#include <ostream>
#include <string>

#include "diagnostics/selftest/self_test_input.h"

namespace zorv::aldrith::diagnostics::selftest {

// Slots, in this order: 0x1400, 0x1480 (not shown), 0x14C0, 0x1500, 0x1540, 0x1580, then the ten
// animation slots 0x1C00 ... 0x1E40. Returns 0.
int FormatLumettaSelfTest(std::ostream& report, FrameSlots frames, const SelfTestDevice& device);

// "Animation slot <slot>" with the animation's text, offset and pixel count; nothing for an
// animation type without a text.
void WriteAnimationLine(std::ostream& report, const uint8_t animation[8], int slot);

// A colour value right-aligned in three characters, then four blanks.
std::string ColourValueText(int value);

}  // namespace zorv::aldrith::diagnostics::selftest
