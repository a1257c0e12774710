// LED-controller operations: LEDs, animations, battery output, status, faults and frame periods.

#include <algorithm>
#include <array>

#include "capi/lumetta_registry.h"

namespace {

using zorv::aldrith::ErrorCode;
using zorv::aldrith::capi::Lumettas;
using zorv::aldrith::lowlevel::LumettaFaults;
using Led = zorv::aldrith::lowlevel::Lumetta_LowLevel;

// The bit of the fault word that each fault flag goes to.
constexpr std::array<uint8_t, 10> kFaultBitOfFlag = {0, 1, 2, 4, 3, 6, 5, 7, 8, 9};

// Builds the word by moving each set flag to the bit its table entry names. Flags 3 and 4 trade
// places, and so do 5 and 6: with only flags 3 and 5 set, bits 4 and 6 are set and the word is 80.
int32_t PackFaults(const LumettaFaults& faults) {
    uint32_t word = 0;
    // The bound comes from the flag array, not the table, so the array must never have more flags
    // than the table's ten entries.
    for (size_t flag = 0; flag < faults.flags.size(); ++flag) {
        if (faults.flags[flag]) word |= uint32_t{1} << kFaultBitOfFlag[flag];
    }
    // The highest bit in the table is 9, so the word is at most 1023 and the cast can't turn it
    // negative.
    return static_cast<int32_t>(word);
}

// The word is written for a registered handle whatever the device call answered.
template <typename Read>
int32_t GetFaultWord(void* handle, const char* label, int32_t* faultBits, Read&& read) {
    // Both fault exports share this body and differ only in the label and in the device method
    // that read calls. The write to faultBits happens inside the lambda, so an unknown handle
    // leaves the word alone.
    return Lumettas().Call(
        handle, label,
        [&](Led& d) {
            // Value-initialised for each call, so no flag is carried over from an earlier read and
            // a read that fills nothing in still packs defined values.
            LumettaFaults faults{};
            const ErrorCode code = read(d, &faults);
            *faultBits = PackFaults(faults);
            // The device's code is returned after the word is stored, so a caller must check it
            // before relying on the bits.
            return code;
        },
        faultBits);
}

// Status-frame periods travel in one byte: a longer period becomes the longest one, not a short one.
uint8_t StatusFramePeriodByte(int32_t periodMs) { return static_cast<uint8_t>(std::clamp(periodMs, 0, 255)); }

}  // namespace

extern "C" {

// ---- LEDs and battery output ----

ZA_API int32_t c_Lumetta_BlockSet(void* handle, int32_t r, int32_t g, int32_t b, int32_t w, int32_t startIdx,
                                  int32_t count) {
    // The four colour values go through as full int32_t values, with no clamping such as the
    // status-frame period gets.
    return Lumettas().Call(handle, "BlockSet", [&](Led& d) { return d.BlockSet(r, g, b, w, startIdx, count); });
}

ZA_API int32_t c_Lumetta_SetStandardAnimation(void* handle, int32_t animIdx, int32_t numLed, int32_t ledOffset,
                                              bool flag, int32_t slot, double value1, double value2, double value3,
                                              double value4) {
    return Lumettas().Call(handle, "SetStandardAnimation", [&](Led& d) {
        // The four doubles are told apart by position alone, so their order must match the device
        // method's exactly.
        return d.SetStandardAnimation(animIdx, numLed, ledOffset, flag, slot, value1, value2, value3, value4);
    });
}

ZA_API int32_t c_Lumetta_SetTwoSizeAnimation(void* handle, int32_t animIdx, int32_t r, int32_t g, int32_t b,
                                             int32_t w, int32_t numLed, int32_t ledOffset, int32_t direction,
                                             int32_t size, int32_t slot, double speed) {
    return Lumettas().Call(handle, "SetTwoSizeAnimation", [&](Led& d) {
        // Eleven arguments, ten of them int32_t: the compiler can't notice two that trade places,
        // so check the order against the device method when changing either side.
        return d.SetTwoSizeAnimation(animIdx, r, g, b, w, numLed, ledOffset, direction, size, slot, speed);
    });
}

ZA_API int32_t c_Lumetta_ClearAnimation(void* handle, int32_t slot) {
    // The slot is the same kind of number that the two animation setters take, and it is forwarded
    // unchanged.
    return Lumettas().Call(handle, "ClearAnimation", [&](Led& d) { return d.ClearAnimation(slot); });
}

ZA_API int32_t c_Lumetta_ModulateVBatOutput(void* handle, double dutyCycle) {
    // The duty cycle is not scaled or limited on the way to the device method.
    return Lumettas().Call(handle, "ModulateVBatOutput", [&](Led& d) { return d.ModulateVBatOutput(dutyCycle); });
}

// ---- Status ----

ZA_API int32_t c_Lumetta_GetBusVoltage(void* handle, double* volts) {
    return Lumettas().Call(handle, "GetBusVoltage", [&](Led& d) { return d.GetBusVoltage(volts); }, volts);
}

ZA_API int32_t c_Lumetta_Get5VRailVoltage(void* handle, double* volts) {
    // The label is shorter than the export's name, so searching for the full name won't find what
    // is reported under "Get5V".
    return Lumettas().Call(handle, "Get5V", [&](Led& d) { return d.Get5VRailVoltage(volts); }, volts);
}

ZA_API int32_t c_Lumetta_GetCurrent(void* handle, double* amps) {
    return Lumettas().Call(handle, "GetCurrent", [&](Led& d) { return d.GetCurrent(amps); }, amps);
}

ZA_API int32_t c_Lumetta_GetTemperature(void* handle, double* degreesC) {
    return Lumettas().Call(handle, "GetTemperature", [&](Led& d) { return d.GetTemperature(degreesC); }, degreesC);
}

ZA_API int32_t c_Lumetta_GetVBatModulation(void* handle, double* modulation) {
    return Lumettas().Call(
        handle, "GetVBatModulation", [&](Led& d) { return d.GetVBatModulation(modulation); }, modulation);
}

ZA_API int32_t c_Lumetta_GetMaxSimultaneousAnimationCount(void* handle, int32_t* count) {
    return Lumettas().Call(
        handle, "GetMaxSimultaneousAnimationCount", [&](Led& d) { return d.GetMaxSimultaneousAnimationCount(count); },
        count);
}

ZA_API int32_t c_Lumetta_GetFaults(void* handle, int32_t* faultBits) {
    // The lambda captures nothing; it only adapts the member function to the read(device, faults)
    // form GetFaultWord expects.
    return GetFaultWord(handle, "GetFaults", faultBits, [](Led& d, LumettaFaults* f) { return d.GetFaults(f); });
}

ZA_API int32_t c_Lumetta_GetStickyFaults(void* handle, int32_t* faultBits) {
    return GetFaultWord(handle, "GetStickyFaults", faultBits,
                        [](Led& d, LumettaFaults* f) { return d.GetStickyFaults(f); });
}

ZA_API int32_t c_Lumetta_ClearStickyFaults(void* handle, int32_t timeoutMs) {
    // Clears through the device object without reading the word first; a caller who wants the old
    // faults must fetch them before this call.
    return Lumettas().Call(handle, "ClearStickyFaults", [&](Led& d) { return d.ClearStickyFaults(timeoutMs); });
}

// ---- Configuration ----

ZA_API int32_t c_Lumetta_ConfigFactoryDefault(void* handle, int32_t timeoutMs) {
    return Lumettas().Call(handle, "ConfigFactoryDefault", [&](Led& d) { return d.ConfigFactoryDefault(timeoutMs); });
}

ZA_API int32_t c_Lumetta_SetStatusFramePeriod(void* handle, int32_t frame, int32_t periodMs, int32_t timeoutMs) {
    // 100 stays 100, 300 becomes 255 and -5 becomes 0, where a bare cast would turn 300 into 44.
    // The returned code concerns the clamped period, so the caller isn't told that its value was
    // changed.
    const uint8_t period = StatusFramePeriodByte(periodMs);
    return Lumettas().Call(handle, "SetStatusFramePeriod",
                           [&](Led& d) { return d.SetStatusFramePeriod(frame, period, timeoutMs); });
}

ZA_API int32_t c_Lumetta_GetStatusFramePeriod(void* handle, int32_t frame, int32_t* periodMs, int32_t timeoutMs) {
    // The period is read into an int32_t, though the setter sends one byte, so a caller who set
    // 300 must not expect 300 back.
    return Lumettas().Call(
        handle, "GetStatusFramePeriod", [&](Led& d) { return d.GetStatusFramePeriod(frame, periodMs, timeoutMs); },
        periodMs);
}

ZA_API int32_t c_Lumetta_SetControlFramePeriod(void* handle, int32_t frame, int32_t periodMs) {
    // Unlike the status-frame setter, this one doesn't narrow the period: 300 reaches the device
    // method as 300.
    return Lumettas().Call(handle, "SetControlFramePeriod",
                           [&](Led& d) { return d.SetControlFramePeriod(frame, periodMs); });
}

}  // extern "C"
