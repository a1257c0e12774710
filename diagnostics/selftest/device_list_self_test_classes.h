#pragma once

// The self-test's device classes: one data row each, saying which diagnostic stream to listen on,
// how long to wait between reads, how many frames to take, which status frames to collect (in the
// formatter's slot order), which of them complete the collection early, how to read them and which
// formatter and footer the report gets. One collector loop serves every row.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <span>
#include <string_view>

#include "diagnostics/selftest/self_test_input.h"
#include "diagnostics/selftest/status_snapshot.h"

namespace zorv::aldrith::diagnostics {

struct DeviceRecord;

// The most status frames any class collects.
inline constexpr size_t kMaxSelfTestSlots = 17;

// Appends the class's report body; 0 or a diagnostics result code. integratedSensor is the motor
// controller's flag; the other classes ignore it.
using SelfTestFormatter = int (*)(std::ostream& report, selftest::FrameSlots frames,
                                  const selftest::SelfTestDevice& device, bool integratedSensor);

enum class FrameBudgetScope : uint8_t {
    kPerRound,  // the budget is renewed every round
    kTotal,     // one budget for the whole collection; once spent, the collection ends
};

struct SelfTestClassRow {
    std::string_view device;  // which device the row serves, for people reading the table
    uint8_t streamKind;
    std::chrono::milliseconds pollWait;
    uint32_t frameBudget;
    FrameBudgetScope budgetScope;
    std::span<const uint32_t> apiParts;  // formatter slot order; manufacturer bits included
    uint32_t completion;                 // slot bits that end the collection early once all were seen
    uint32_t integratedCompletion;       // the same for the integrated-sensor model (motor controllers)
    SnapshotFamily family;
    SelfTestFormatter format;
    std::string_view footer;
};

// The row that serves this record, or null for a device class without a collector.
const SelfTestClassRow* FindSelfTestClass(const DeviceRecord& record);

// The motor controller's integrated-sensor flag: the record's model names the brushless model.
bool HasIntegratedSensor(const DeviceRecord& record);

}  // namespace zorv::aldrith::diagnostics
