// The physics names of each of the five simulation libraries as a robot program reaches them, through
// c_SimSetPhysicsInput and c_SimGetPhysicsValue: every name of the device's tables is answered as its
// table says, a name it does not know gives -2 for a set and a get and changes nothing, and the
// bench names keep their own rules.

#include <gtest/gtest.h>

#include <map>
#include <span>
#include <string>
#include <vector>

#include "sim/core/physics_names.h"
#include "support/sim_bus_fixture.h"
#include "zorv_aldrith/diagnostics.h"
#include "zorv_aldrith/sim.h"

namespace physics_names_test {

namespace {

namespace sim = zorv::aldrith::sim;
namespace names = zorv::aldrith::sim::physics_names;
using sim::PhysicsAccess;
using sim::PhysicsName;

constexpr int32_t kNumber = 4;
constexpr int32_t kUnknownName = -2;

// One simulation library under test: the device kind passed to the c_Sim calls and the name tables
// that together list what it answers.
struct Library {
    const char* name;
    int32_t kind;
    std::vector<std::span<const PhysicsName>> tables;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in Library's namespace;
// without it a failing parameter would be printed as raw bytes.
void PrintTo(const Library& library, std::ostream* out) { *out << library.name; }

// The first table depends on the kind of device, and the three motor controllers share one; the
// other two tables are the same in each row.
const Library kLibraries[] = {
    {"MorvoQRK", ZA_SIM_MORVO_QRK, {names::kMotorController, names::kProtocolDevice, names::kDiagnostic}},
    {"PellanTVK", ZA_SIM_PELLAN_TVK, {names::kMotorController, names::kProtocolDevice, names::kDiagnostic}},
    {"TirrelIMU", ZA_SIM_TIRREL_IMU, {names::kTirrelImu, names::kProtocolDevice, names::kDiagnostic}},
    {"MorvoZD", ZA_SIM_MORVO_ZD, {names::kMotorController, names::kProtocolDevice, names::kDiagnostic}},
    {"Vortisk", ZA_SIM_VORTISK, {names::kVortisk, names::kProtocolDevice, names::kDiagnostic}},
};

// Every name a table row stands for (a row with suffixes stands for one name per suffix).
std::vector<std::string> NamesOf(const PhysicsName& row) {
    // With suffixes the bare name is left out: a row X with suffixes A and B yields XA and XB but
    // not X. The unknown-name test relies on this when it expects "Fault" to be refused.
    if (row.suffixes.empty()) return {std::string(row.name)};
    std::vector<std::string> all;
    for (const char* suffix : row.suffixes) all.push_back(std::string(row.name) + suffix);
    return all;
}

class PhysicsNames : public ::testing::TestWithParam<Library> {
protected:
    PhysicsNames() {
        zorv::aldrith::testing_support::KeepDiagnosticsServerQuiet();
        // EXPECT rather than ASSERT, because ASSERT returns from the function and cannot be used
        // in a constructor.
        EXPECT_EQ(c_SimCreate(Kind(), kNumber), 0);
    }
    ~PhysicsNames() override { c_SimDestroyAll(); }

    int32_t Kind() const { return GetParam().kind; }
    int32_t Set(const std::string& name, double value) { return c_SimSetPhysicsInput(Kind(), kNumber, name, value); }
    int32_t Get(const std::string& name, double& value) { return c_SimGetPhysicsValue(Kind(), kNumber, name, value); }

    // Every value the device reports, by name.
    std::map<std::string, double> Values() {
        std::map<std::string, double> values;
        for (const std::span<const PhysicsName> table : GetParam().tables) {
            for (const PhysicsName& row : table) {
                // Input-only names answer a get with -2, so they are skipped here and a snapshot
                // cannot show a change to them.
                if (!sim::Allows(row.access, PhysicsAccess::kValue)) continue;
                for (const std::string& name : NamesOf(row)) {
                    double value = 0;
                    EXPECT_EQ(Get(name, value), 0) << name;
                    values[name] = value;
                }
            }
        }
        return values;
    }
};

// Checks each name in both directions. A value-only name reads 0 and refuses a set, an input-only
// name does the reverse, and a name with both rights accepts both.
TEST_P(PhysicsNames, EveryListedNameIsAnsweredAsItsTableSays) {
    for (const std::span<const PhysicsName> table : GetParam().tables) {
        for (const PhysicsName& row : table) {
            for (const std::string& name : NamesOf(row)) {
                double value = 0;
                const int32_t got = Get(name, value);
                if (sim::Allows(row.access, PhysicsAccess::kValue)) {
                    EXPECT_EQ(got, 0) << name;
                } else {
                    EXPECT_EQ(got, kUnknownName) << name << " is an input only";
                }
                if (!sim::Allows(row.access, PhysicsAccess::kInput)) {
                    EXPECT_EQ(Set(name, value), kUnknownName) << name << " is a value only";
                } else if (row.access == PhysicsAccess::kInputAndValue) {
                    // Writing back the reading just taken uses a number the device itself
                    // produced, which should lie in range for any unit. An input-only name offers
                    // no reading, so it gets 0 below.
                    EXPECT_EQ(Set(name, value), 0) << name << " set to what it reads";
                } else {
                    EXPECT_EQ(Set(name, 0), 0) << name;
                }
            }
        }
    }
}

TEST_P(PhysicsNames, AnUnknownNameGivesMinusTwoAndChangesNothing) {
    const std::map<std::string, double> before = Values();
    // Near misses as well as nonsense: wrong letter case, a prefix without its suffix, and a known
    // prefix with an unknown suffix.
    for (const std::string unknown : {"NoSuchThing", "Yawrate", "busvoltage", "Fault", "FaultNoSuchFault", ""}) {
        // An arbitrary marker that shows whether a failed get writes to its output.
        double value = 123.5;
        EXPECT_EQ(Set(unknown, 1.0), kUnknownName) << unknown;
        // Read between the set and the get, so that it reports the set's failure and not the
        // get's.
        EXPECT_EQ(c_SimGetLastError(Kind(), kNumber), kUnknownName) << unknown;
        // The plain device core keeps any name it is given, so a get after the refused set proves
        // that these libraries reject the name before storing it.
        EXPECT_EQ(Get(unknown, value), kUnknownName) << unknown << ": nothing was kept";
        EXPECT_EQ(value, 123.5) << unknown;
    }
    // Exact comparison of doubles: even a slight drift in one reading between the two snapshots
    // fails the test.
    EXPECT_EQ(Values(), before);
}

TEST_P(PhysicsNames, BenchNamesKeepTheirRules) {
    // Bench names carry their arguments inside the name, separated by spaces, so they are parsed
    // and do not appear in the tables walked above. BenchSeen tells an ID nobody watches (-1) from
    // one that is watched but has not been seen yet (0).
    double seen = 0;
    EXPECT_EQ(Get("BenchSeen 3040047", seen), 0);
    EXPECT_EQ(seen, -1) << "not watched";
    EXPECT_EQ(Set("BenchWatch 3040047", 1), 0);
    EXPECT_EQ(Get("BenchSeen 3040047", seen), 0);
    EXPECT_EQ(seen, 0);
    EXPECT_EQ(Set("BenchFrame 3041407 5A", 0), 0);
    // A payload byte takes two hex digits: 5A is one byte, while a lone 5 is half of one and is
    // refused like an unknown name.
    EXPECT_EQ(Set("BenchFrame 3041407 5", 0), kUnknownName) << "an odd number of hex digits";
    EXPECT_EQ(Set("BenchNoSuchThing 1", 0), kUnknownName);
}

// The library name becomes the test's suffix, so it must be unique and hold only letters, digits
// and underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(FiveLibraries, PhysicsNames, ::testing::ValuesIn(kLibraries),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace physics_names_test
