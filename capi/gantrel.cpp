// The c_Gantrel_* family: one line per export, each naming its label.

#include "zorv_aldrith/gantrel.h"

#include <memory>
#include <optional>

#include "capi/family.h"
#include "capi/unknown_handle_only.h"
#include "lowlevel/gantrel_lowlevel.h"

namespace zorv::aldrith::capi {
namespace {

using Board = lowlevel::LowLevelGantrel;

struct GantrelTraits {
    using Object = Board;
    // Boards are the first family c_DestroyAll destroys, after it has disposed of the network
    // state manager.
    static constexpr std::optional<DestroyAllFamily> kDestroyAll = DestroyAllFamily::IoBoards;
    // Goes through the export, which for an unknown handle writes the empty text and answers -601
    // without logging. Log therefore gets an empty origin and does not call itself again.
    static int32_t Describe(void* h, char* b, int32_t c, size_t* n) { return c_Gantrel_GetDescription(h, b, c, n); }
};

// The first call creates the family and fills its slot for c_DestroyAll; until then the stop finds
// no boards entry and skips it.
Family<GantrelTraits>& Boards() { return Family<GantrelTraits>::Instance(); }

}  // namespace
}  // namespace zorv::aldrith::capi

using zorv::aldrith::capi::Boards;
using zorv::aldrith::capi::DeviceLock;
using Board = zorv::aldrith::lowlevel::LowLevelGantrel;
namespace error = zorv::aldrith::error;

extern "C" {

void* c_Gantrel_Create1(int32_t deviceNumber) {
    // The board gets only its number, not the device lock. If its constructor throws, the caller
    // sees null and the log a -10 with an empty origin, as no handle exists yet.
    return Boards().Create("Create1", [&](DeviceLock&) { return std::make_unique<Board>(deviceNumber); });
}
// A call already running on the board finishes first, because the object is detached under the
// device lock. A call still waiting for that lock then finds no object and answers -601.
int32_t c_Gantrel_Destroy(void* h) { return Boards().Destroy(h); }
// Works on a snapshot of the live handles, so a board created while it runs may survive.
void c_Gantrel_DestroyAll(void) { Boards().DestroyAll(); }
int32_t c_Gantrel_GetDescription(void* h, char* buffer, int32_t capacity, size_t* length) {
    // Null pointers are checked before the handle here, unlike in the other getters. An unknown
    // handle with a positive capacity leaves an empty text and a length of 1, which counts the
    // terminator.
    return Boards().GetDescription(h, buffer, capacity, length);
}
// The kept code is returned as it is and never logged; only a failed lookup is.
int32_t c_Gantrel_GetLastError(void* h) {
    // Call would write a fresh log record each time a non-zero kept code is read.
    return zorv::aldrith::capi::CallLoggingUnknownHandleOnly(Boards(), h, "GetLastError",
                                                             [](Board& device) { return device.GetLastError(); });
}
void c_Gantrel_SetLastError(void* h, int32_t code) {
    // The comma expression makes the operation answer 0 whatever the code being stored, so a
    // non-zero result can only come from the family.
    const int32_t result =
        Boards().With(h, "SetLastError", [&](Board& b) { return (b.SetLastError(code), error::kOk); });
    // The export returns nothing, so the log is the only sign of a dead handle. With has already
    // logged a -10 itself; testing for any non-zero result would record it twice.
    if (result == error::kInvalidHandle) Boards().Log(h, "SetLastError", result);
}

// ---- Outputs ----
int32_t c_Gantrel_SetLEDOutput(void* h, int32_t duty, int32_t channel) {
    // Duty comes before channel here, while SetPWMOutput takes the channel first. Both are
    // int32_t, so a swap compiles.
    return Boards().Call(h, "SetLEDOutput", [&](Board& b) { return b.SetLEDOutput(duty, channel); });
}
int32_t c_Gantrel_SetGeneralOutputs(void* h, int32_t outputBits, int32_t isOutputBits) {
    return Boards().Call(h, "SetGeneralOutputs", [&](Board& b) {
        // The casts keep the bit pattern, so bit 31 survives the signed C type: -1 arrives as
        // 0xFFFFFFFF.
        return b.SetGeneralOutputs(static_cast<uint32_t>(outputBits), static_cast<uint32_t>(isOutputBits));
    });
}
int32_t c_Gantrel_SetGeneralOutput(void* h, int32_t pin, bool value, bool enable) {
    return Boards().Call(h, "SetGeneralOutput", [&](Board& b) { return b.SetGeneralOutput(pin, value, enable); });
}
int32_t c_Gantrel_SetPWMOutput(void* h, int32_t channel, int32_t duty) {
    return Boards().Call(h, "SetPWMOutput", [&](Board& b) { return b.SetPWMOutput(channel, duty); });
}
int32_t c_Gantrel_EnablePWMOutput(void* h, int32_t channel, bool enable) {
    return Boards().Call(h, "EnablePWMOutput", [&](Board& b) { return b.EnablePWMOutput(channel, enable); });
}

// ---- Inputs ----
int32_t c_Gantrel_GetGeneralInputs(void* h, bool* allPins, int32_t capacity) {
    // Without capacity the pointer is not listed as required, so a null allPins reaches the board
    // instead of answering -2. A negative capacity such as -3 is passed on as 0.
    if (capacity <= 0) {
        return Boards().Call(h, "GetGeneralInputs", [&](Board& b) { return b.GetGeneralInputs(allPins, 0); });
    }
    return Boards().Call(
        h, "GetGeneralInputs", [&](Board& b) { return b.GetGeneralInputs(allPins, capacity); }, allPins);
}
int32_t c_Gantrel_GetGeneralInput(void* h, int32_t pin, bool* value) {
    // A pointer listed after the operation is checked after the handle and before the board is
    // called, so the lambda never sees null. An unknown handle with a null pointer answers -601.
    return Boards().Call(
        h, "GetGeneralInput", [&](Board& b) { return b.GetGeneralInput(pin, value); }, value);
}
int32_t c_Gantrel_GetPWMInput(void* h, int32_t channel, double out[2]) {
    // The array parameter is a plain pointer, so only null is caught; the caller must provide room
    // for two doubles.
    return Boards().Call(
        h, "GetPWMInput", [&](Board& b) { return b.GetPWMInput(channel, out); }, out);
}
int32_t c_Gantrel_GetBusVoltage(void* h, double* volts) {
    // Failures are logged as GetBatteryVoltage, not under the export's name.
    return Boards().Call(
        h, "GetBatteryVoltage", [&](Board& b) { return b.GetBusVoltage(volts); }, volts);
}
int32_t c_Gantrel_GetQuadraturePosition(void* h, int32_t* position) {
    return Boards().Call(
        h, "GetQuadraturePosition", [&](Board& b) { return b.GetQuadraturePosition(position); }, position);
}
int32_t c_Gantrel_SetQuadraturePosition(void* h, int32_t position, int32_t timeoutMs) {
    // The device lock is held for as long as the board takes, so other calls on this handle wait
    // meanwhile. Other boards have their own locks.
    return Boards().Call(h, "SetQuadraturePosition",
                         [&](Board& b) { return b.SetQuadraturePosition(position, timeoutMs); });
}
int32_t c_Gantrel_GetQuadratureVelocity(void* h, int32_t* velocity) {
    return Boards().Call(
        h, "GetQuadratureVelocity", [&](Board& b) { return b.GetQuadratureVelocity(velocity); }, velocity);
}
int32_t c_Gantrel_GetQuadratureSensor(void* h, int32_t* position, int32_t* velocity) {
    // Both pointers are required: if either is null the board is not called and neither value is
    // written.
    return Boards().Call(
        h, "GetQuadratureSensor", [&](Board& b) { return b.GetQuadratureSensor(position, velocity); }, position,
        velocity);
}

// ---- Configuration ----
int32_t c_Gantrel_ConfigVelocityMeasurementPeriod(void* h, int32_t period, int32_t timeoutMs) {
    // The label in the log starts with Set, not Config, and so does that of the window setter
    // below.
    return Boards().Call(h, "SetVelocityMeasurementPeriod",
                         [&](Board& b) { return b.ConfigVelocityMeasurementPeriod(period, timeoutMs); });
}
int32_t c_Gantrel_ConfigVelocityMeasurementWindow(void* h, int32_t window, int32_t timeoutMs) {
    return Boards().Call(h, "SetVelocityMeasurementWindow",
                         [&](Board& b) { return b.ConfigVelocityMeasurementWindow(window, timeoutMs); });
}
int32_t c_Gantrel_ConfigClearPositionOnLimitF(void* h, bool clear, int32_t timeoutMs) {
    return Boards().Call(h, "ConfigClearPositionOnLimitF",
                         [&](Board& b) { return b.ConfigClearPositionOnLimitF(clear, timeoutMs); });
}
int32_t c_Gantrel_ConfigClearPositionOnLimitR(void* h, bool clear, int32_t timeoutMs) {
    return Boards().Call(h, "ConfigClearPositionOnLimitR",
                         [&](Board& b) { return b.ConfigClearPositionOnLimitR(clear, timeoutMs); });
}
int32_t c_Gantrel_ConfigClearPositionOnQuadIdx(void* h, bool clear, int32_t timeoutMs) {
    return Boards().Call(h, "ConfigClearPositionOnQuadIdx",
                         [&](Board& b) { return b.ConfigClearPositionOnQuadIdx(clear, timeoutMs); });
}
int32_t c_Gantrel_ConfigFactoryDefault(void* h, int32_t timeoutMs) {
    return Boards().Call(h, "ConfigFactoryDefault", [&](Board& b) { return b.ConfigFactoryDefault(timeoutMs); });
}
int32_t c_Gantrel_ConfigSetParameter(void* h, int32_t param, uint8_t subValue, int32_t ordinal, int32_t timeoutMs,
                                     double value) {
    // The export takes the value last, the board takes it second. The numeric types convert into
    // one another, so a wrong order would still compile.
    return Boards().Call(h, "ConfigSetParameter",
                         [&](Board& b) { return b.ConfigSetParameter(param, value, subValue, ordinal, timeoutMs); });
}
int32_t c_Gantrel_ConfigGetParameter(void* h, int32_t param, double* value, int32_t ordinal, int32_t timeoutMs) {
    return Boards().Call(
        h, "ConfigGetParameter", [&](Board& b) { return b.ConfigGetParameter(param, value, ordinal, timeoutMs); },
        value);
}
int32_t c_Gantrel_ConfigGetParameter_6(void* h, int32_t param, int32_t value, int32_t* valueReceived, uint8_t* subValue,
                                       int32_t ordinal, int32_t timeoutMs) {
    // Shares its label with ConfigGetParameter, so log records do not tell the two apart. This one
    // also sends an integer value, and needs both output pointers.
    return Boards().Call(
        h, "ConfigGetParameter",
        [&](Board& b) { return b.ConfigGetParameterRaw(param, value, valueReceived, subValue, ordinal, timeoutMs); },
        valueReceived, subValue);
}
int32_t c_Gantrel_ConfigSetCustomParam(void* h, int32_t value, int32_t paramIndex, int32_t timeoutMs) {
    return Boards().Call(h, "ConfigSetCustomParam",
                         [&](Board& b) { return b.ConfigSetCustomParam(value, paramIndex, timeoutMs); });
}
int32_t c_Gantrel_ConfigGetCustomParam(void* h, int32_t* value, int32_t paramIndex, int32_t timeoutMs) {
    return Boards().Call(
        h, "ConfigGetCustomParam", [&](Board& b) { return b.ConfigGetCustomParam(value, paramIndex, timeoutMs); },
        value);
}

// ---- Faults, identity, frame periods ----
int32_t c_Gantrel_GetFaults(void* h, int32_t* faultBits) {
    return Boards().Call(
        h, "GetFaults", [&](Board& b) { return b.GetFaults(faultBits); }, faultBits);
}
int32_t c_Gantrel_GetStickyFaults(void* h, int32_t* faultBits) {
    return Boards().Call(
        h, "GetStickyFaults", [&](Board& b) { return b.GetStickyFaults(faultBits); }, faultBits);
}
int32_t c_Gantrel_ClearStickyFaults(void* h, int32_t timeoutMs) {
    return Boards().Call(h, "ClearStickyFaults", [&](Board& b) { return b.ClearStickyFaults(timeoutMs); });
}
int32_t c_Gantrel_GetFirmwareVersion(void* h, int32_t* version) {
    return Boards().Call(
        h, "GetFirmwareVersion", [&](Board& b) { return b.GetFirmwareVersion(version); }, version);
}
int32_t c_Gantrel_HasResetOccurred(void* h, bool* hasReset) {
    return Boards().Call(
        h, "HasResetOccurred", [&](Board& b) { return b.HasResetOccurred(hasReset); }, hasReset);
}
int32_t c_Gantrel_SetStatusFramePeriod(void* h, int32_t frame, uint8_t periodMs, int32_t timeoutMs) {
    // The period is already a uint8_t on entry, so callers must keep it within 0..255: 256 would
    // arrive as 0.
    return Boards().Call(h, "SetStatusFramePeriod",
                         [&](Board& b) { return b.SetStatusFramePeriod(frame, periodMs, timeoutMs); });
}
int32_t c_Gantrel_GetStatusFramePeriod(void* h, int32_t frame, int32_t* periodMs, int32_t timeoutMs) {
    return Boards().Call(
        h, "GetStatusFramePeriod", [&](Board& b) { return b.GetStatusFramePeriod(frame, periodMs, timeoutMs); },
        periodMs);
}
int32_t c_Gantrel_SetControlFramePeriod(void* h, int32_t frame, int32_t periodMs) {
    // Unlike the status period, this one is a full int32_t and goes to the board unchanged.
    return Boards().Call(h, "SetControlFramePeriod",
                         [&](Board& b) { return b.SetControlFramePeriod(frame, periodMs); });
}

}  // extern "C"
