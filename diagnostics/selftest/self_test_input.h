#pragma once

// What a self-test formatter reads: one slot per expected status frame, and the few facts of the
// device record. The collector fills both; the formatters only read, so they are plain functions
// of these inputs and a report stream.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "diagnostics/config2/device_config_image.h"
#include "protocol/arbitration_id.h"

namespace zorv::aldrith::diagnostics::selftest {

// The 8 plain (already descrambled) data bytes of one status frame; null when it never arrived.
using FrameSlot = const uint8_t*;
// The slots of one device kind, in that kind's slot order.
using FrameSlots = std::span<const FrameSlot>;

// Slot k, or null when it is absent or lies beyond the slots given.
inline const uint8_t* SlotAt(FrameSlots slots, size_t k) { return k < slots.size() ? slots[k] : nullptr; }

// The facts of a device record that the formatters print or decide by.
struct SelfTestDevice {
    uint8_t firmwareMajor = 0;
    uint8_t firmwareMinor = 0;
    // The record's key ID: device type and manufacturer in bits 16-31, device number in bits 0-5.
    uint32_t idWord = 0;
    std::string model;
    // The configuration read from the device; null (or empty) until it has been read.
    const config2::DeviceConfigImage* configImage = nullptr;

    // Firmware compared as one number: major x 256 + minor (1.25 is 281, 20.0 is 5120).
    int Firmware() const { return firmwareMajor * 256 + firmwareMinor; }
    int DeviceNumber() const { return static_cast<int>(protocol::arbid::DeviceNumber(idWord)); }
    bool HasConfigImage() const { return configImage != nullptr && configImage->length > 0; }
};

// A formatter's result when a status frame it needs never arrived (the diagnostics code
// ZORV_DI_NormalModeMsgNotPresent).
inline constexpr int kStatusFramesMissing = -124;

// Firmware version as Firmware() gives it.
constexpr int FirmwareNumber(int major, int minor) { return major * 256 + minor; }

}  // namespace zorv::aldrith::diagnostics::selftest
