// The simulated devices' answers to the diagnostic commands, byte for byte: identity, query, app
// status, names, blink, factory default, set ID and the op switch of the tests.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "sim/diag_host.h"
#include "sim/robot_side.h"

namespace diag_commands_test {

namespace {

using zorv::aldrith::testing_support::Bytes;
using zorv::aldrith::testing_support::DiagHost;
using zorv::aldrith::testing_support::Emitted;
using zorv::aldrith::testing_support::Padded;
using zorv::aldrith::testing_support::ParamFrame;

// The base is the family part that DiagHost combines with a device number to form every diagnostic
// ID, so it must belong to the same library as init. Its top byte equals deviceType in each row:
// 0x15040000 goes with 0x15.
struct Kind {
    const char* name;
    DiagHost::InitFn init;
    uint32_t base;
    uint8_t deviceType;
    uint8_t productCode;
    std::string productName;
};

// GoogleTest finds this by argument-dependent lookup, so a failure prints the name instead of the
// struct's raw bytes.
void PrintTo(const Kind& kind, std::ostream* out) { *out << kind.name; }

// Two rows share the base 0x02040000; their replies differ only in the product code, 9 or 19, and
// the product name. An empty name expects zeros where the name would be.
const Kind kKinds[] = {
    {"MorvoQRK", &SIMULATION_Morvo_InitLibrary, 0x02040000, 2, 9, ""},
    {"PellanTVK", &SIMULATION_PellanTVK_InitLibrary, 0x01040000, 1, 16, ""},
    {"TirrelIMU", &SIMULATION_TirrelIMU_InitLibrary, 0x15040000, 0x15, 13, ""},
    {"MorvoZD", &SIMULATION_MorvoZD_InitLibrary, 0x02040000, 2, 19, "Morvo ZD"},
    {"Vortisk", &SIMULATION_Vortisk_InitLibrary, 0x05040000, 5, 24, "Vortisk"},
};

// The device-information reply of a device as the table of identities says it.
Bytes ExpectedIdentity(const Kind& kind, uint8_t n, uint8_t major, uint8_t minor, const std::string& name) {
    // Bytes not assigned below are expected to be zero, so a stray value anywhere in the reply
    // fails the comparison.
    Bytes b(96, 0);
    b[0] = 0xF0;
    b[1] = major;
    b[2] = minor;
    b[3] = 3;
    b[4] = 1;
    b[5] = n;
    b[6] = kind.deviceType;
    b[7] = 0x5A;
    b[13] = 19;
    b[14] = 8;
    b[15] = 0xE6;
    b[16] = 0x07;
    b[17] = 1;
    b[18] = 0;
    b[19] = kind.productCode;
    // The name has no length byte. "Morvo ZD" fills bytes 33 to 40 and the zero at 41 ends it; a
    // name must stay under 63 characters to fit with its end.
    std::copy(name.begin(), name.end(), b.begin() + 33);
    return b;
}

class DiagIdentity : public ::testing::TestWithParam<Kind> {
protected:
    DiagIdentity() : host_(GetParam().init, GetParam().base) {}
    DiagHost host_;
};

TEST_P(DiagIdentity, DeviceInformationQueryAndAppStatus) {
    const Kind& kind = GetParam();
    const uint64_t device = host_.Create(3);
    EXPECT_EQ(host_.Exchange(3, {0xB0}), ExpectedIdentity(kind, 3, 22, 0, kind.productName));
    // The high byte is the major version and the low byte the minor: 0x0413 reads back as 4 and
    // 19, replacing the default 22.0.
    host_.Input(device, "FirmwareVersion", 0x0413);
    // The 5 goes into the last byte of the host's flow control. Only the reassembled reply is
    // compared here, not the spacing of its frames.
    EXPECT_EQ(host_.Exchange(3, {0xB0}, 5), ExpectedIdentity(kind, 3, 4, 19, kind.productName));
    EXPECT_EQ(host_.Exchange(3, {0xBB}), (Bytes{0xFB, 0x01, 0x43}));
    EXPECT_EQ(host_.Exchange(3, {0xB5}), (Bytes{0xF5, 0x01, 0x00, 0x00}));
    host_.Input(device, "MinAppVersion", 0x0105);
    EXPECT_EQ(host_.Exchange(3, {0xB5}), (Bytes{0xF5, 0x01, 0x01, 0x05}));
}

// The kind's name becomes part of the test name, so names must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(EveryKind, DiagIdentity, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });

class DiagCommands : public ::testing::Test {
protected:
    // The three parameter IDs include device number 3, so they work only with a device created as
    // 3.
    static constexpr uint32_t kParamSet = 0x02041880 | 3;
    static constexpr uint32_t kParamRequest = 0x02041800 | 3;
    static constexpr uint32_t kParamResponse = 0x02041840 | 3;
    static constexpr uint32_t kNeutralDeadband = 303;
    // A deadband of 0.04 on the scale where full output is 1023 gives 40.92, rounded to 41.
    static constexpr int32_t kFactoryDeadband = 41;

    DiagCommands() : host_(&SIMULATION_Morvo_InitLibrary, 0x02040000) {}
    DiagHost host_;
};

TEST_F(DiagCommands, NameIsKeptUpToItsFirstNulAndAtMost197Bytes) {
    host_.Create(3);
    EXPECT_EQ(host_.Exchange(3, {0xC8}), (Bytes{0x08, 0x00, 0x00}));
    EXPECT_EQ(host_.Exchange(3, {0xC7, 0x00, 0x05, 'a', 'r', 'm', 0x00, 'x'}), (Bytes{0x07}));
    EXPECT_EQ(host_.Exchange(3, {0xC8}), (Bytes{0x08, 0x00, 0x03, 'a', 'r', 'm'}));
    // k bounds the bytes taken.
    EXPECT_EQ(host_.Exchange(3, {0xC7, 0x00, 0x02, 'l', 'e', 'g'}), (Bytes{0x07}));
    EXPECT_EQ(host_.Exchange(3, {0xC8}), (Bytes{0x08, 0x00, 0x02, 'l', 'e'}));
    Bytes longName{0xC7, 0x00, 250};
    // The 253-byte request needs a first frame with 6 bytes and 36 consecutive frames, so the
    // sequence number also wraps past 15.
    longName.resize(3 + 250, 'n');
    EXPECT_EQ(host_.Exchange(3, longName), (Bytes{0x07}));
    Bytes expected{0x08, 0x00, 197};
    expected.resize(3 + 197, 'n');
    EXPECT_EQ(host_.Exchange(3, {0xC8}), expected);
    // A name that starts with NUL is stored as empty, which is how a name is cleared.
    EXPECT_EQ(host_.Exchange(3, {0xC7, 0x00, 0x02, 0x00, 0x00}), (Bytes{0x07}));
    EXPECT_EQ(host_.Exchange(3, {0xC8}), (Bytes{0x08, 0x00, 0x00}));
}

TEST_F(DiagCommands, BlinkCountsAndClearsStickyFaults) {
    const uint64_t device = host_.Create(3);
    host_.Input(device, "FaultUnderVoltage", 1);
    host_.Run(5);
    host_.Input(device, "FaultUnderVoltage", 0);
    host_.Run(5);
    // The fault itself is already gone, so this proves that something sticky is left for the blink
    // to clear.
    ASSERT_NE(host_.Value(device, "StickyFaults"), 0);
    EXPECT_EQ(host_.Value(device, "BlinkCount"), 0);
    EXPECT_EQ(host_.Exchange(3, {0xC5, 0x00}), (Bytes{0x05, 0x00}));
    EXPECT_EQ(host_.Value(device, "BlinkCount"), 1);
    EXPECT_EQ(host_.Value(device, "StickyFaults"), 0);
    // The blink the backend sends first through the set-ID op only gets its answer.
    EXPECT_EQ(host_.Exchange(3, {0xBD, 0x00, 0x03, 0x03}), (Bytes{0xFD, 0x00}));
    EXPECT_EQ(host_.Value(device, "DeviceId"), 3);
}

TEST_F(DiagCommands, SetIdTakesEffectOnConfirmationForDiscoveryAndReportsOnly) {
    const uint64_t device = host_.Create(3);
    struct Step {
        Bytes request;
        double deviceIdAfter;
    };
    // The order matters: each bare confirmation shows what was pending. The first one shows that
    // 63 was refused, the last one that the request for 7 did not replace the pending 5.
    const Step steps[] = {
        {{0xBD, 0x00, 63, 0xFF}, 3},  // above 62: not pending
        {{0xBD, 0x02}, 3},            // nothing pending
        {{0xBD, 0x00, 5, 0xFF}, 3},   // pending
        {{0xBD, 0x00, 7, 0x03}, 3},   // not a set-ID request
        {{0xBD, 0x02}, 5},            // confirmed
    };
    for (const Step& step : steps) {
        // The answer is the same for accepted and refused requests, so only DeviceId tells them
        // apart.
        EXPECT_EQ(host_.Exchange(3, step.request), (Bytes{0xFD, 0x00}));
        EXPECT_EQ(host_.Value(device, "DeviceId"), step.deviceIdAfter);
    }
    host_.Take();
    // Both IDs carry 63 in the number field, above the highest number set-ID accepts, and no
    // device type. No time passes before Take, so periodic frames cannot mix with the two answers.
    host_.Send(0x0004F93F, Padded({0x02, 0x3E, 0x00}));
    host_.Send(0x0004F9FF, {});
    EXPECT_EQ(host_.Take(), (std::vector<Emitted>{{host_.DiscoveryReplyId(5), Padded({0x01, 0x7E})},
                                                  {host_.ReportId(3), {0, 0, 0, 0, 0, 0, 0, 5}}}));
    // The transport, the identity and the device's own frames keep the number it was created with.
    EXPECT_EQ(host_.Exchange(3, {0xB0})->at(5), 3);
    // Periodic frames are sent only as time advances; without this run the check for status frames
    // would find none.
    host_.Run(20);
    const auto frames = host_.Take();
    EXPECT_TRUE(std::any_of(frames.begin(), frames.end(), [](const Emitted& f) { return f.arbId == (0x020401C0 | 3); }));
    EXPECT_TRUE(std::none_of(frames.begin(), frames.end(), [](const Emitted& f) { return (f.arbId & 63) == 5; }));
}

TEST_F(DiagCommands, FactoryDefaultRestoresParametersAndImageButNotNameOrId) {
    const uint64_t device = host_.Create(3);
    host_.Exchange(3, {0xC7, 0x00, 0x02, 'h', 'i'});
    host_.Exchange(3, {0xBD, 0x00, 9, 0xFF});
    host_.Exchange(3, {0xBD, 0x02});
    // Read after the name and ID were changed, so the later comparison also holds with both in
    // place.
    const Bytes factory = *host_.Exchange(3, {0xC3});
    host_.Exchange(3, {0xC4, 0x02, 0x00, 0x00, 0x00});
    EXPECT_EQ(host_.Exchange(3, {0xC3}), (Bytes{0x03, 0x02, 0x00, 0x00, 0x00}));
    // 42 is one off the factory value, so a restore that skipped the parameters would be noticed.
    host_.Send(kParamSet, ParamFrame(kNeutralDeadband, 0, 42, 0));
    EXPECT_EQ(host_.Exchange(3, {0xC5, 0x01}), (Bytes{0x05, 0x01}));
    EXPECT_EQ(host_.Exchange(3, {0xC3}), factory);
    host_.Take();
    host_.Send(kParamRequest, ParamFrame(kNeutralDeadband, 0, 0, 0));
    EXPECT_EQ(host_.Take(kParamResponse), (std::vector<Emitted>{{kParamResponse, ParamFrame(kNeutralDeadband, 0, kFactoryDeadband, 0)}}));
    EXPECT_EQ(host_.Exchange(3, {0xC8}), (Bytes{0x08, 0x00, 0x02, 'h', 'i'}));
    EXPECT_EQ(host_.Value(device, "DeviceId"), 9);
}

TEST_F(DiagCommands, IgnoredOpIsNeitherActedOnNorAnswered) {
    const uint64_t device = host_.Create(3);
    host_.Input(device, "IgnoreDiagOp", 0xC5);
    EXPECT_EQ(host_.Exchange(3, {0xC5, 0x00}), std::nullopt);
    EXPECT_EQ(host_.Value(device, "BlinkCount"), 0);
    EXPECT_EQ(host_.Exchange(3, {0xBB}), (Bytes{0xFB, 0x01, 0x43}));

    host_.Input(device, "IgnoreDiagOp", 255);
    // These requests fit a single frame. A longer one would make SendRequest wait for a flow
    // control and fail there.
    for (const Bytes& request : {Bytes{0xB0}, Bytes{0xBB}, Bytes{0xC3}, Bytes{0xBD, 0x02}}) {
        EXPECT_EQ(host_.Exchange(3, request), std::nullopt) << std::hex << int{request[0]};
    }
    host_.Send(0x0004F93F, Padded({0x02, 0x3E, 0x00}));
    EXPECT_TRUE(host_.Take(host_.DiscoveryReplyId(3)).empty());
    host_.Send(0x0004F9FF, {});
    EXPECT_EQ(host_.Take(host_.ReportId(3)).size(), 1u) << "reports are not ops";

    host_.Input(device, "IgnoreDiagOp", 0);
    EXPECT_EQ(host_.Exchange(3, {0xC5, 0x00}), (Bytes{0x05, 0x00}));
    EXPECT_EQ(host_.Value(device, "BlinkCount"), 1);
    // Called directly because Input asserts success. 255 is the highest value accepted, and
    // DeviceId can be read but not set as an input.
    EXPECT_NE(host_.Api().SetPhysicsInput(device, "IgnoreDiagOp", 256), 0);
    EXPECT_NE(host_.Api().SetPhysicsInput(device, "DeviceId", 4), 0);
}

}  // namespace

}  // namespace diag_commands_test
