// Device commands through the device list against a simulated device: what each sends, what the
// device does, and each result code when the device does not answer.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "diagnostics/backend/diag_error_code.h"
#include "diagnostics/backend/diag_log.h"
#include "sim_backend.h"
#include "support/transport_lockstep.h"

namespace zorv::aldrith::diagnostics::device_list_commands_test {
namespace {

using testing_support::CountOps;
using testing_support::HooksOf;
using testing_support::Payload;
using testing_support::RealKey;
using testing_support::RequestId;
using testing_support::SimBackend;
using platform::DeviceType;

// The number also appears inside requests, such as the fourth byte of the blink mode frame, so
// tests compare payloads with kN itself.
constexpr int kN = 3;

class DeviceCommandTest : public testing::Test {
protected:
    // ClearEvents comes last because the refreshes have already sent frames to the device. After
    // it, Sent() holds just what the test's own command causes, and the exact frame counts below
    // depend on that.
    void SetUp() override {
        backend_.Create(DeviceType::MorvoQRK, kN);
        ASSERT_TRUE(backend_.AwaitInventory({Key()}));
        ASSERT_TRUE(backend_.RefreshUntilListed(Key()));
        Hooks().ClearEvents();
    }
    static uint32_t Key() { return RealKey(DeviceType::MorvoQRK, kN); }
    static sim::TestHooks& Hooks() { return HooksOf(DeviceType::MorvoQRK); }
    static std::vector<Payload> Sent() { return testing_support::FramesSentTo(Hooks(), RequestId(DeviceType::MorvoQRK, kN)); }
    // From here on the simulated device leaves requests with this op unanswered. Passing 0 as the
    // value ends that, as the config read test at the end does.
    void Ignore(uint8_t op) { backend_.Input(DeviceType::MorvoQRK, kN, "IgnoreDiagOp", op); }
    DeviceEntry Entry() { return backend_.Entry(Key()); }

    // Before the backend: the device's replies arrive within the transport's waits however threads
    // are scheduled.
    testing_support::TransportLockstep lockstep_;
    // Being declared last, it is destroyed first, so the lockstep is still in place while the
    // backend shuts down.
    SimBackend backend_;
};

TEST_F(DeviceCommandTest, BlinkLightsTheDevice) {
    // The counter is compared with its earlier value, so the test does not depend on the device
    // starting at zero.
    const double before = backend_.Value(DeviceType::MorvoQRK, kN, "BlinkCount");
    EXPECT_EQ(backend_.List().Blink(Entry(), 1), 1);  // acknowledged
    EXPECT_EQ(backend_.Value(DeviceType::MorvoQRK, kN, "BlinkCount"), before + 1);
    // The query, the blink mode request {BD 00 n 03}, then {C5 00}.
    const std::vector<Payload> sent = Sent();
    ASSERT_EQ(sent.size(), 3u);
    // The first byte of a short frame is the number of bytes that count, and the rest is filled up
    // to eight with 0xAA. Here 0x01 announces the lone op BB; in the next frame 0x04 announces BD
    // 00 03 03.
    EXPECT_EQ(sent[0], (Payload{0x01, 0xBB, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}));
    EXPECT_EQ(sent[1], (Payload{0x04, 0xBD, 0x00, kN, 0x03, 0xAA, 0xAA, 0xAA}));
    EXPECT_EQ(sent[2], (Payload{0x02, 0xC5, 0x00, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}));
}

TEST_F(DeviceCommandTest, FactoryDefaultIsAcknowledged) {
    EXPECT_EQ(backend_.List().FactoryDefault(Entry()), ZORV_DI_OKAY);
    // Blink ends with the same op, so C5 does not identify this command by itself. The check is
    // that one factory default sends it exactly once.
    EXPECT_EQ(CountOps(Hooks(), RequestId(DeviceType::MorvoQRK, kN), 0xC5), 1);
}

TEST_F(DeviceCommandTest, AnEmptyNameIsSentAsTwoZeroBytes) {
    DeviceEntry entry = Entry();
    EXPECT_EQ(backend_.List().SetDeviceName(entry, ""), ZORV_DI_OKAY);
    const std::vector<Payload> sent = Sent();
    // sent[0] is the query that comes before a command, so the name request is at index 1. The
    // check is at least two, not exactly two, because more frames may follow the request.
    ASSERT_GE(sent.size(), 2u);
    // 0x05 counts the five bytes C7 00 02 00 00: the op, a zero, the text length 2, and the two
    // zero bytes that stand for the empty name.
    EXPECT_EQ(sent[1], (Payload{0x05, 0xC7, 0x00, 0x02, 0x00, 0x00, 0xAA, 0xAA}));
    EXPECT_EQ(EntryText(entry.name), "Morvo QRK (Device ID 3)");  // no name of its own
}

TEST_F(DeviceCommandTest, ALongNameIsSentAsItsFirst197CharactersAndListed) {
    std::string name;
    // The letters run from a to z and start again, so a name cut or shifted at the wrong place no
    // longer equals the expected prefix. The first three are the a, b, c at the end of the first
    // frame below.
    for (int i = 0; i < 250; ++i) name += static_cast<char>('a' + i % 26);
    DeviceEntry entry = Entry();
    EXPECT_EQ(backend_.List().SetDeviceName(entry, name.c_str()), ZORV_DI_OKAY);
    // The first frame announces 200 bytes: {C7 00 C5} and 197 characters.
    const std::vector<Payload> sent = Sent();
    ASSERT_GE(sent.size(), 2u);
    // 0x10 marks the first frame of a longer message and carries the high four bits of its length,
    // here 0; the next byte holds the rest. 200 is the 3 bytes C7 00 C5 plus 197 characters.
    EXPECT_EQ(sent[1], (Payload{0x10, 200, 0xC7, 0x00, 197, 'a', 'b', 'c'}));
    // Read back from the device and listed, cut to the entry's field.
    EXPECT_EQ(EntryText(entry.name), name.substr(0, 63));
    // The record keeps more of the name than an entry does, 129 characters against 63, so the two
    // are checked separately.
    EXPECT_EQ(EntryText(backend_.List().FindRecord(SimBackend::kBus, Key())->nameText), name.substr(0, 129));
    backend_.Refresh();
    // After a refresh the entry still has the same text, so the name does not merely live on in
    // the entry that the command filled in.
    EXPECT_EQ(EntryText(backend_.Entry(Key()).name), name.substr(0, 63));
    EXPECT_EQ(backend_.List().SeparationTimePace(), 1);  // dropped by the command, one refresh back
}

TEST_F(DeviceCommandTest, SetIdAbove62IsRefusedBeforeTheDeviceIsAsked) {
    DeviceEntry entry = Entry();
    EXPECT_EQ(backend_.List().SetDeviceId(entry, 63), ZORV_DI_NodeIsInvalid);
    // The refusal happens on this side: no request with op BD reaches the device. 62 is the
    // highest number accepted.
    EXPECT_EQ(CountOps(Hooks(), RequestId(DeviceType::MorvoQRK, kN), 0xBD), 0);
    EXPECT_EQ(backend_.Value(DeviceType::MorvoQRK, kN, "DeviceId"), kN);
}

TEST_F(DeviceCommandTest, SetIdMovesTheDeviceToItsNewNumber) {
    DeviceEntry entry = Entry();
    ASSERT_EQ(backend_.List().SetDeviceId(entry, 5), ZORV_DI_OKAY);
    const uint32_t five = RealKey(DeviceType::MorvoQRK, 5);
    EXPECT_EQ(entry.keyId, five);
    // The device has no name of its own, so its listed name is built from its number and has to
    // change together with the key.
    EXPECT_EQ(EntryText(entry.name), "Morvo QRK (Device ID 5)");
    // The simulation is still addressed by kN, the number the device was created with, although
    // the device itself now reports 5.
    EXPECT_EQ(backend_.Value(DeviceType::MorvoQRK, kN, "DeviceId"), 5);
    // The record under the old key is gone as soon as the command returns, before a refresh has
    // run.
    EXPECT_EQ(backend_.List().FindRecord(SimBackend::kBus, Key()), nullptr);
    // The request then the confirmation.
    const auto requests = testing_support::RequestsTo(Hooks(), RequestId(DeviceType::MorvoQRK, kN));
    EXPECT_NE(std::find(requests.begin(), requests.end(), std::vector<uint8_t>{0xBD, 0x00, 5, 0xFF}), requests.end());
    EXPECT_NE(std::find(requests.begin(), requests.end(), std::vector<uint8_t>{0xBD, 0x02}), requests.end());

    ASSERT_TRUE(backend_.RefreshUntilListed(five));
    EXPECT_FALSE(backend_.Listed(Key()));
    EXPECT_EQ(EntryText(backend_.Entry(five).name), "Morvo QRK (Device ID 5)");
}

TEST_F(DeviceCommandTest, UnansweredCommandsGiveTheirCodes) {
    config2::DeviceConfigImage image;
    config2::DeviceConfigImage readBack;
    // Gives the image the size the simulated device uses, so the write passes the size check and
    // fails for the missing reply instead.
    image.length = 356;
    struct Case {
        uint8_t ignoredOp;
        const char* what;
        int expected;
    };
    // In the first four rows the op that carries out the command is ignored. In the last it is the
    // query before the command, so Blink already fails at finding the device.
    const Case cases[] = {
        {0xBD, "set id", ZORV_DI_CouldNotReqSetId},
        {0xC7, "set name", ZORV_DI_CouldNotReqSetDesc},
        {0xC5, "factory default", ZORV_DI_CouldNotReqFactoryDefault},
        {0xC4, "set configs", ZORV_DI_CouldNotWriteConfigs},
        {0xBB, "blink without a query reply", ZORV_DI_EcuIsNotPresent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ignore(c.ignoredOp);
        // Taken anew for each case, so that nothing an earlier failed command did to its entry
        // carries over.
        DeviceEntry entry = Entry();
        int result = 0;
        switch (c.ignoredOp) {
            case 0xBD: result = backend_.List().SetDeviceId(entry, 9); break;
            case 0xC7: result = backend_.List().SetDeviceName(entry, "x"); break;
            case 0xC5: result = backend_.List().FactoryDefault(entry); break;
            case 0xC4: result = backend_.List().SetConfigs(entry, image, readBack); break;
            default: result = backend_.List().Blink(entry, 1); break;
        }
        EXPECT_EQ(result, c.expected);
        // A failed command must release the task state just as a successful one does, or the list
        // would still look busy when the next case starts.
        EXPECT_EQ(backend_.List().TaskState(), DeviceList::kTaskIdle);
    }
    // The unanswered set id request in the first case must not have changed the device's number.
    EXPECT_EQ(backend_.Value(DeviceType::MorvoQRK, kN, "DeviceId"), kN);
}

TEST_F(DeviceCommandTest, ConfigsAreWrittenAndReadBack) {
    DeviceEntry entry = Entry();
    config2::DeviceConfigImage cached;
    ASSERT_EQ(backend_.List().GetConfigs(entry, cached), ZORV_DI_OKAY);  // read by the refresh
    ASSERT_EQ(cached.length, 356u);
    config2::DeviceConfigImage image = cached;
    // One word is changed so that the image written differs from the cached one. Finding the value
    // again then proves that the write took effect.
    config2::WriteWord(image, 5, 0x01020304);
    config2::DeviceConfigImage readBack;
    EXPECT_EQ(backend_.List().SetConfigs(entry, image, readBack), ZORV_DI_OKAY);
    EXPECT_EQ(readBack.length, 356u);
    EXPECT_EQ(config2::ReadWord(readBack, 5), 0x01020304u);
    // No refresh has run since the write, so the new word in the cached image was put there by
    // SetConfigs itself.
    ASSERT_EQ(backend_.List().GetConfigs(entry, cached), ZORV_DI_OKAY);
    EXPECT_EQ(config2::ReadWord(cached, 5), 0x01020304u);
    EXPECT_EQ(backend_.List().StepDelayPaceUs(), 0);

    // A read-back image smaller than the device's takes what fits.
    readBack.capacity = 100;
    EXPECT_EQ(backend_.List().SetConfigs(entry, image, readBack), ZORV_DI_OKAY);
    EXPECT_EQ(readBack.length, 100u);
}

TEST_F(DeviceCommandTest, ConfigImagesTooLargeForOneMessageAreRefusedUnsent) {
    config2::DeviceConfigImage image;
    config2::DeviceConfigImage readBack;
    DeviceEntry entry = Entry();
    // The op adds one byte, so 4095 bytes of data would make a message of 4096, one more than the
    // 12-bit length of a first frame can announce.
    image.length = 4095;
    EXPECT_EQ(backend_.List().SetConfigs(entry, image, readBack), ZORV_DI_CompileSzIsWrong);
    image.length = 10;
    // The 10 bytes would fit easily, so the refusal is due to the capacity alone, which is checked
    // as well as the length.
    image.capacity = 4991;
    EXPECT_EQ(backend_.List().SetConfigs(entry, image, readBack), ZORV_DI_CompileSzIsWrong);
    EXPECT_TRUE(Sent().empty());
    image.capacity = 4096;
    image.length = 4094;  // the largest that fits: announced as 4095 bytes with the op
    EXPECT_EQ(backend_.List().SetConfigs(entry, image, readBack), ZORV_DI_OKAY);
    const std::vector<Payload> sent = Sent();
    ASSERT_GE(sent.size(), 2u);
    // 0x1F 0xFF is the first-frame mark 1 followed by the length 0xFFF, which is 4095: the op C4
    // plus 4094 bytes of data.
    EXPECT_EQ(sent[1][0], 0x1F);
    EXPECT_EQ(sent[1][1], 0xFF);
    EXPECT_EQ(sent[1][2], 0xC4);
}

TEST_F(DeviceCommandTest, CommandsForUnknownOrUnsuitableDevicesAreRefused) {
    DeviceEntry unknown = Entry();
    // Otherwise a valid entry, but no device has number 40, so the refusals come from looking up
    // the key.
    unknown.keyId = RealKey(DeviceType::MorvoQRK, 40);
    config2::DeviceConfigImage image;
    config2::DeviceConfigImage readBack;
    EXPECT_EQ(backend_.List().Blink(unknown, 1), ZORV_DI_InvalidDeviceSpec);
    EXPECT_EQ(backend_.List().FactoryDefault(unknown), ZORV_DI_InvalidDeviceSpec);
    EXPECT_EQ(backend_.List().SetDeviceName(unknown, "x"), ZORV_DI_InvalidDeviceSpec);
    EXPECT_EQ(backend_.List().SetDeviceId(unknown, 4), ZORV_DI_InvalidDeviceSpec);
    EXPECT_EQ(backend_.List().SetConfigs(unknown, image, readBack), ZORV_DI_InvalidDeviceSpec);
    EXPECT_EQ(backend_.List().GetConfigs(unknown, readBack), ZORV_DI_InvalidDeviceSpec);
    EXPECT_EQ(backend_.List().EnterCalibration(unknown, 0), ZORV_DI_InvalidDeviceSpec);
    EXPECT_EQ(backend_.List().EnterCalibration(Entry(), 0), ZORV_DI_FeatureNotSupported);  // not an IMU
    // Not even the query went out: these refusals come before any traffic.
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(backend_.List().TaskState(), DeviceList::kTaskIdle);
}

// What "getconfig" reads across refreshes: nothing before a first whole image, then the last whole
// image, also while (and after) a refresh's re-read that the device does not answer. The state after
// an unanswered re-read is the one a concurrent reader sees during every re-read: the reply flag
// cleared, no new image yet.
TEST(DeviceCommandConfigRead, GetConfigsServesTheLastImageThroughUnansweredReReads) {
    // Uses its own backend because the fixture's SetUp would already have refreshed, and so read
    // an image, before the device could be told to withhold it.
    SimBackend backend;
    const uint32_t key = RealKey(DeviceType::MorvoQRK, kN);
    backend.Create(DeviceType::MorvoQRK, kN);
    ASSERT_TRUE(backend.AwaitInventory({key}));
    const auto getConfigs = [&](config2::DeviceConfigImage& image) {
        // A starting length of 7 shows whether the call sets the length itself: the first check
        // below expects 0 on failure, not the old 7.
        image.length = 7;
        return backend.List().GetConfigs(backend.Entry(key), image);
    };
    // Turns the log on for a single refresh and returns what it printed. The masks are reset
    // before returning, so other refreshes stay unaffected.
    const auto refreshLogging = [&] {
        DiagLog::SetMasks(0, kLogTransport | kLogConfigRead);
        testing::internal::CaptureStdout();
        backend.Refresh();
        std::string out = testing::internal::GetCapturedStdout();
        DiagLog::ResetMasks();
        return out;
    };

    // The device does not give its image: the refresh lists it without one.
    backend.Input(DeviceType::MorvoQRK, kN, "IgnoreDiagOp", 0xC3);
    ASSERT_TRUE(backend.RefreshUntilListed(key));
    config2::DeviceConfigImage image;
    EXPECT_EQ(getConfigs(image), ZORV_DI_NoConfigs);
    EXPECT_EQ(image.length, 0u);

    // The device answers again, so this refresh reads the first whole image, which the later
    // rounds are compared with.
    backend.Input(DeviceType::MorvoQRK, kN, "IgnoreDiagOp", 0);
    EXPECT_NE(refreshLogging().find("Configs read: Morvo QRK (Device ID 3)"), std::string::npos);
    config2::DeviceConfigImage first;
    ASSERT_EQ(getConfigs(first), ZORV_DI_OKAY);
    ASSERT_EQ(first.length, 356u);

    backend.Input(DeviceType::MorvoQRK, kN, "IgnoreDiagOp", 0xC3);
    // Two rounds, because the image has to survive a second failed re-read as well as the first.
    for (int refresh = 0; refresh < 2; ++refresh) {
        SCOPED_TRACE(refresh);
        EXPECT_NE(refreshLogging().find("Configs read failed: Morvo QRK (Device ID 3)"), std::string::npos);
        EXPECT_EQ(backend.Entry(key).replyFlags & kFlagConfigData, 0u);  // the re-read's wait cleared it
        ASSERT_EQ(getConfigs(image), ZORV_DI_OKAY);
        ASSERT_EQ(image.length, first.length);
        // Equal lengths alone would not rule out a cleared or partly overwritten image, so the
        // bytes are compared too.
        EXPECT_TRUE(std::equal(image.data.begin(), image.data.begin() + image.length, first.data.begin()));
    }
}

}  // namespace
}  // namespace zorv::aldrith::diagnostics::device_list_commands_test
