#pragma once

// The device families: one row each. Everything that needs to know which families exist reads this
// table: the engine (which simulation library serves a simulated kind), the simulation libraries
// (their family name and IDs), the simulated devices' diagnostic identity, the config model (which
// aggregate and template a model text selects) and the self-test (which collector class, which
// status snapshot). Where a family needs code rather than data (an init function, an aggregate type,
// a formatter), the layer that owns the code keeps one binding per family and checks it against this
// table at compile time, so a family added here and forgotten there does not build.
// Header-only: the simulation libraries use it too.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "protocol/arbitration_id.h"

namespace zorv::aldrith::protocol {

enum class DeviceFamilyId : uint8_t {
    kMorvoQrk,
    kMorvoZd,
    kPellanTvk,
    kVortisk,
    kTirrelImu,
    kLumetta,
    kGantrel,
    kPowerPanel,
    kPneumatics,
};

// The aggregate of the config model that reads and writes a family's config image.
enum class ConfigGroupKind : uint8_t {
    kNone,  // the family has no config model
    kMotorController,
    kMorvoZd,
    kVortisk,
    kTirrelImu,
    kLumetta,
};

// A config group's device config image: its length and its format word (little-endian word 0). The
// config model stores and loads it and the simulated devices hold it; both read it here.
struct ConfigImageSize {
    uint32_t bytes;
    uint32_t formatWord;
};

struct ConfigGroupImage {
    ConfigGroupKind group;
    ConfigImageSize image;
};

// One row per config group but kNone, in the groups' order.
inline constexpr ConfigGroupImage kConfigGroupImages[] = {
    {ConfigGroupKind::kMotorController, {356, 2}},
    {ConfigGroupKind::kMorvoZd, {412, 2}},
    {ConfigGroupKind::kVortisk, {52, 1}},
    {ConfigGroupKind::kTirrelImu, {128, 1}},
    {ConfigGroupKind::kLumetta, {36, 1}},
};

// The image of a config group; {0, 0} for kNone.
constexpr ConfigImageSize ConfigImageOf(ConfigGroupKind group) {
    for (const ConfigGroupImage& row : kConfigGroupImages) {
        if (row.group == group) return row.image;
    }
    return {0, 0};
}

// How the self-test unpacks the status frames it collected from a family: which frame table and
// which descrambling key apply, or none.
enum class StatusSnapshotKind : uint8_t {
    kPlain,  // taken as received
    kMotorController,
    kImu,
    kEncoder,
    kIoBoard,
};

// The simulated device kinds of the exported Sim* functions (the platform's DeviceType values).
inline constexpr int8_t kNoSimKind = -1;

struct DeviceFamily {
    DeviceFamilyId id;
    std::string_view name;  // also the simulation library's family name
    // Bits 24-28 of the family's arbitration IDs. It is also the self-test's device class: the
    // self-test picks its collector by the device type of a record.
    uint8_t deviceType;
    // The simulation library's file name without "lib" and ".so", or "" when none simulates the family.
    std::string_view simLibrary;
    int8_t simKind;                // kNoSimKind without a simulation library
    int8_t simKindBehindController;  // the kind that reaches the same device through a motor controller
    // The product code and name of the device-information reply ("" when the model is named by its
    // product code); product code 0 where the family's devices have none of their own.
    uint8_t productCode;
    std::string_view productName;
    // The model the device list shows for the family's devices: their product name, or else the name
    // of their product code ("" where the family has neither).
    std::string_view modelName;
    // Found anywhere in a device's model text (case-sensitive); rows are searched in table order and
    // the first found wins. "" for a family without a config model.
    std::string_view modelText;
    ConfigGroupKind configGroup;
    StatusSnapshotKind statusSnapshot;

    constexpr uint32_t FamilyBase() const { return arbid::FamilyBase(deviceType); }
    constexpr ConfigImageSize ConfigImage() const { return ConfigImageOf(configGroup); }
    constexpr bool Simulated() const { return !simLibrary.empty(); }
};

// The config-model rows come first and in this order: it is the order model texts are searched in.
inline constexpr DeviceFamily kDeviceFamilies[] = {
    // id, name, device type, simulation library, simulated kinds, product code and name, model name,
    //     model text, config group, status snapshot
    {DeviceFamilyId::kMorvoQrk, "MorvoQRK", 0x02, "ZORV_SimMorvoQRK", 0, kNoSimKind, 9, "", "Morvo QRK",
     "morvo qrk", ConfigGroupKind::kMotorController, StatusSnapshotKind::kMotorController},
    {DeviceFamilyId::kMorvoZd, "MorvoZD", 0x02, "ZORV_SimMorvoZD", 4, kNoSimKind, 19, "Morvo ZD", "Morvo ZD",
     "morvo zd", ConfigGroupKind::kMorvoZd, StatusSnapshotKind::kMotorController},
    {DeviceFamilyId::kPellanTvk, "PellanTVK", 0x01, "ZORV_SimPellanTVK", 1, kNoSimKind, 16, "", "Pellan TVK",
     "pellan tvk", ConfigGroupKind::kMotorController, StatusSnapshotKind::kMotorController},
    {DeviceFamilyId::kVortisk, "Vortisk", 0x05, "ZORV_SimVortisk", 5, kNoSimKind, 24, "Vortisk", "Vortisk",
     "vortisk", ConfigGroupKind::kVortisk, StatusSnapshotKind::kEncoder},
    {DeviceFamilyId::kTirrelImu, "TirrelIMU", 0x15, "ZORV_SimTirrelIMU", 2, 3, 13, "", "Tirrel",
     "tirrel", ConfigGroupKind::kTirrelImu, StatusSnapshotKind::kImu},
    {DeviceFamilyId::kLumetta, "Lumetta", 0x16, "", kNoSimKind, kNoSimKind, 0, "", "",
     "lumetta", ConfigGroupKind::kLumetta, StatusSnapshotKind::kPlain},
    {DeviceFamilyId::kGantrel, "Gantrel", 0x03, "", kNoSimKind, kNoSimKind, 15, "", "Gantrel",
     "", ConfigGroupKind::kNone, StatusSnapshotKind::kIoBoard},
    {DeviceFamilyId::kPowerPanel, "KMB", 0x08, "", kNoSimKind, kNoSimKind, 5, "", "KMB",
     "", ConfigGroupKind::kNone, StatusSnapshotKind::kPlain},
    {DeviceFamilyId::kPneumatics, "VXM", 0x09, "", kNoSimKind, kNoSimKind, 4, "", "VXM",
     "", ConfigGroupKind::kNone, StatusSnapshotKind::kPlain},
};

inline constexpr size_t kDeviceFamilyCount = std::size(kDeviceFamilies);

constexpr const DeviceFamily& FamilyRow(DeviceFamilyId id) { return kDeviceFamilies[static_cast<size_t>(id)]; }

// The row whose simulated kind (on the bus or behind a controller) this is, or null.
constexpr const DeviceFamily* FindFamilyBySimKind(int kind) {
    if (kind == kNoSimKind) return nullptr;  // the rows say "none" with it
    for (const DeviceFamily& row : kDeviceFamilies) {
        if (row.simKind == kind || row.simKindBehindController == kind) return &row;
    }
    return nullptr;
}

// The first row (in table order) with this device type, or null. Families that share a device type
// (the two controllers of type 2) share what is chosen by it.
constexpr const DeviceFamily* FindFamilyByDeviceType(uint32_t deviceType) {
    for (const DeviceFamily& row : kDeviceFamilies) {
        if (row.deviceType == deviceType) return &row;
    }
    return nullptr;
}

// A product this library has no family for, which the device list still names by its product code
// and device type.
struct ProductWithoutFamily {
    uint8_t deviceType;
    uint8_t productCode;
    std::string_view modelName;
};
inline constexpr ProductWithoutFamily kQuillan{11, 11, "QUILLAN"};

// The lowest device type that neither a family nor a product without one has: a device of a type no
// part of this library knows, which no simulation library serves. 0 when every type is taken.
constexpr uint8_t FirstUnknownDeviceType() {
    for (uint32_t type = 1; type <= arbid::DeviceTypeField(arbid::kDeviceTypeMask); ++type) {
        bool known = type == kQuillan.deviceType;
        for (const DeviceFamily& row : kDeviceFamilies) known = known || row.deviceType == type;
        if (!known) return static_cast<uint8_t>(type);
    }
    return 0;
}

// The first row (in table order) whose model text the model contains, or null.
constexpr const DeviceFamily* FindFamilyByModel(std::string_view model) {
    for (const DeviceFamily& row : kDeviceFamilies) {
        if (!row.modelText.empty() && model.find(row.modelText) != std::string_view::npos) return &row;
    }
    return nullptr;
}

// Whether each family that `wanted` selects is named by exactly one of `bindings` (through
// `familyOf`), and every other family by none: the check a layer makes of its per-family bindings.
template <class Binding, size_t N, class FamilyOf, class Wanted>
constexpr bool EachFamilyBoundOnce(const Binding (&bindings)[N], FamilyOf familyOf, Wanted wanted) {
    for (const DeviceFamily& family : kDeviceFamilies) {
        size_t count = 0;
        for (const Binding& binding : bindings) count += familyOf(binding) == family.id;
        if (count != (wanted(family) ? 1u : 0u)) return false;
    }
    return true;
}

// Whether every family of the table is named by exactly one of `bindings` (each names its family in
// `.family`).
template <class Binding, size_t N>
constexpr bool EveryFamilyBoundOnce(const Binding (&bindings)[N]) {
    return EachFamilyBoundOnce(
        bindings, [](const Binding& binding) { return binding.family; }, [](const DeviceFamily&) { return true; });
}

// The binding of `family` among `bindings` (each names its family in `.family`), or null.
template <class Binding, size_t N>
constexpr const Binding* FindBinding(const Binding (&bindings)[N], DeviceFamilyId family) {
    for (const Binding& binding : bindings) {
        if (binding.family == family) return &binding;
    }
    return nullptr;
}

// Whether families that share a device type, which is all an arbitration ID or a device record
// tells, are bound alike (`alike` compares two bindings): whatever is chosen by device type is chosen
// for all of them.
template <class Binding, size_t N, class Alike>
constexpr bool BoundAlikePerDeviceType(const Binding (&bindings)[N], Alike alike) {
    for (const Binding& a : bindings) {
        for (const Binding& b : bindings) {
            if (FamilyRow(a.family).deviceType == FamilyRow(b.family).deviceType && !alike(a, b)) return false;
        }
    }
    return true;
}

// How many simulated kinds the table names; the kinds are 0 to this count - 1.
constexpr int SimKindCount() {
    int count = 0;
    for (const DeviceFamily& row : kDeviceFamilies) {
        count += (row.simKind != kNoSimKind) + (row.simKindBehindController != kNoSimKind);
    }
    return count;
}

// Whether `items` name every simulated kind of the table exactly once (`kindOf` gives an item's kind
// value): the check of a layer that spells the kinds out, so a kind added to the table and not there
// does not build.
template <class Item, size_t N, class KindOf>
constexpr bool NamesEverySimKindOnce(const Item (&items)[N], KindOf kindOf) {
    if (N != static_cast<size_t>(SimKindCount())) return false;
    for (int kind = 0; kind < SimKindCount(); ++kind) {
        size_t count = 0;
        for (const Item& item : items) count += static_cast<int>(kindOf(item)) == kind;
        if (count != 1) return false;
    }
    return true;
}

namespace device_families_checks {
constexpr bool RowsInIdOrder() {
    for (size_t i = 0; i < kDeviceFamilyCount; ++i) {
        if (static_cast<size_t>(kDeviceFamilies[i].id) != i) return false;
    }
    return true;
}
constexpr bool SimKindsEachOnce() {
    for (int kind = 0; kind < SimKindCount(); ++kind) {
        int rows = 0;
        for (const DeviceFamily& row : kDeviceFamilies) {
            rows += (row.simKind == kind) + (row.simKindBehindController == kind);
        }
        if (rows != 1) return false;
    }
    return true;
}
constexpr bool SimulatedRowsHaveKind() {
    for (const DeviceFamily& row : kDeviceFamilies) {
        if (row.Simulated() != (row.simKind != kNoSimKind)) return false;
        if (!row.Simulated() && row.simKindBehindController != kNoSimKind) return false;
    }
    return true;
}
constexpr bool ModelNamesAgreeWithProducts() {
    for (const DeviceFamily& row : kDeviceFamilies) {
        const bool named = row.productCode != 0 || !row.productName.empty();
        if (named == row.modelName.empty()) return false;
        if (!row.productName.empty() && row.productName != row.modelName) return false;
    }
    return true;
}
constexpr bool QuillanHasNoFamily() {
    for (const DeviceFamily& row : kDeviceFamilies) {
        if (row.deviceType == kQuillan.deviceType || row.productCode == kQuillan.productCode) return false;
    }
    return true;
}
constexpr bool EachConfigGroupHasOneImage() {
    for (size_t i = 0; i < std::size(kConfigGroupImages); ++i) {
        const ConfigGroupImage& row = kConfigGroupImages[i];
        if (static_cast<size_t>(row.group) != i + 1 || row.image.bytes == 0) return false;  // kind 0 is kNone
    }
    for (const DeviceFamily& family : kDeviceFamilies) {
        if ((family.configGroup == ConfigGroupKind::kNone) != (family.ConfigImage().bytes == 0)) return false;
    }
    return true;
}
static_assert(RowsInIdOrder(), "FamilyRow indexes the table by id");
static_assert(EachConfigGroupHasOneImage(), "each config group of the families table has one image, in group order");
static_assert(SimKindsEachOnce(), "every simulated kind from 0 up belongs to exactly one family");
static_assert(SimulatedRowsHaveKind(), "a simulated family has a kind and only a simulated one has any");
static_assert(QuillanHasNoFamily(), "the product without a family keeps a code and a type of its own");
static_assert(FirstUnknownDeviceType() != 0, "a device type is left that no part of the library knows");
static_assert(ModelNamesAgreeWithProducts(),
              "a family with a product code or name has a model name, its product name when it has one");
}  // namespace device_families_checks

}  // namespace zorv::aldrith::protocol
