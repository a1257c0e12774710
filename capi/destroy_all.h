#pragma once

// The stop of the library destroys the devices of three C families. Each of those families plugs
// its own destroy-all in here, so the stop needs no knowledge of the families.

namespace zorv::aldrith::capi {

// The families whose devices c_DestroyAll destroys, in the order it destroys them. Encoders, LED
// controllers, orchestras and trajectory streams are deliberately not among them: their handles
// stay valid across the stop.
enum class DestroyAllFamily { IoBoards = 0, MotorControllers = 1, Imus = 2 };
inline constexpr int kDestroyAllFamilyCount = 3;

using FamilyDestroyAllFn = void (*)();

// Installs (or, with nullptr, removes) a family's destroy-all. A family registers it once, at the
// latest when its registry is created; a later registration replaces the earlier one.
void RegisterFamilyDestroyAll(DestroyAllFamily family, FamilyDestroyAllFn destroyAll);

// Runs the registered destroy-alls in family order; families without one are skipped.
void DestroyAllFamilies();

}  // namespace zorv::aldrith::capi
