#pragma once

#include <string>

#include "diagnostics/backend/records/device_record.h"

// The software-status text of a record and the other marks the refresh puts on records, as pure
// functions of the replies already stored in the record. Sending the queries and waiting for the
// replies is the device list's.
namespace zorv::aldrith::diagnostics {

inline constexpr const char* kStatusBootloader = "Bootloader, LED is blinking green/orange.";
inline constexpr const char* kStatusBootloaderWithApp = "Bootloader, but App is flashed. Power cycle to boot.";
inline constexpr const char* kStatusSimulated = "Simulated Device.";
inline constexpr const char* kStatusSimulatedTirrel = " Use either CAN or ribbon cable constructor.";
inline constexpr const char* kStatusTooOld = "Too Old Firmware.";
inline constexpr const char* kStatusRunning = "Running Application.";

// After the query reply: true when the device runs its bootloader, so the status query asks for
// the application status (op 0xB5) before composing the text.
bool QueryShowsBootloader(const DeviceRecord& record);

// The status text the replies in the record call for (uncut).
std::string StatusText(const DeviceRecord& record);

// Ends a status query: an answered query sets link bit 1 and stores StatusText; an unanswered one
// stores an empty text. The stored text is cut to the field.
void ApplyQueryStatus(DeviceRecord& record, bool queryAnswered);

// More than one claim (or a negative count) for the device's ID: "There are n devices with this
// Device ID. " in front of the status.
void PrefixDuplicateIdStatus(DeviceRecord& record, int claims);

// The refresh's name rule: the device's own name when names are readable or a name came, else the
// built name stays and the device-name mark is cleared.
void TakeDeviceNameIfAny(DeviceRecord& record);

// A record that no longer answers: its firmware text says it is stale. Returns false when the
// record has no model yet and should be dropped instead.
bool MarkStale(DeviceRecord& record);

// True when the firmware text says the record is stale or stopped responding.
bool IsStale(const DeviceRecord& record);

}  // namespace zorv::aldrith::diagnostics
