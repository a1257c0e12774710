/*
 * Lets formatter tests hand over a device's frames as a list of pointers in which null marks a
 * frame that is absent. SlotSet owns both the bytes and the pointers into them, and Format runs a
 * formatter over its view together with a device and returns the text.
 */
#pragma once

// Frame slots for the formatter tests: frames written out byte by byte (independent of the
// protocol rows), any of them left out by index.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "diagnostics/selftest/self_test_input.h"

namespace selftest_test {

using Frame = std::array<uint8_t, 8>;

struct SlotSet {
    std::vector<std::optional<Frame>> frames;
    std::vector<zorv::aldrith::diagnostics::selftest::FrameSlot> pointers;

    explicit SlotSet(std::vector<std::optional<Frame>> f) : frames(std::move(f)) {
        // The pointers refer into this object's own frames, so it must outlive any use of View.
        // Resizing frames or clearing an entry later would not update them; build a new SlotSet
        // from the changed vector instead.
        for (const auto& frame : frames) pointers.push_back(frame ? frame->data() : nullptr);
    }
    SlotSet Without(std::initializer_list<size_t> missing) const {
        std::vector<std::optional<Frame>> copy = frames;
        // Clearing the entry keeps the later frames at their indexes, which is how formatters find
        // them. Each index must be below the number of frames.
        for (size_t k : missing) copy[k].reset();
        return SlotSet(copy);
    }
    zorv::aldrith::diagnostics::selftest::FrameSlots View() const { return pointers; }
};

inline zorv::aldrith::diagnostics::selftest::SelfTestDevice DeviceWithFirmware(int major, int minor) {
    zorv::aldrith::diagnostics::selftest::SelfTestDevice device;
    device.firmwareMajor = static_cast<uint8_t>(major);
    device.firmwareMinor = static_cast<uint8_t>(minor);
    return device;
}

template <typename Formatter>
std::string Format(Formatter formatter, const SlotSet& slots, const zorv::aldrith::diagnostics::selftest::SelfTestDevice& device,
                int* result = nullptr) {
    std::ostringstream report;
    const int r = formatter(report, slots.View(), device);
    if (result != nullptr) *result = r;
    return report.str();
}

}  // namespace selftest_test
