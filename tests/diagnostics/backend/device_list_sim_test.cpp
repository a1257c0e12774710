// The diagnostic transport end to end: the device list's inventory, sessions and receive callback
// against the simulated devices' own diagnostic side on the simulated bus.

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <vector>

#include "diagnostics/backend/diag_requests.h"
#include "diagnostics/transport/diag_can_rings.h"
#include "sim_backend.h"

namespace zorv::aldrith::diagnostics {
namespace {

using namespace std::chrono_literals;
using testing_support::RealKey;
using testing_support::RequestId;
using testing_support::SimBackend;
using platform::DeviceType;

// Every whole message the receive callback got, by reply code.
class ReplyLog {
public:
    // The observer can run on another thread than the test body, so each message is appended under
    // the lock. The bytes are copied into a vector, and an entry therefore does not depend on the
    // buffer the callback was handed.
    explicit ReplyLog(DeviceList& list) {
        list.SetReplyObserver([this](const char*, uint32_t arbId, const uint8_t* bytes, uint16_t length) {
            std::lock_guard<std::mutex> lock(mutex_);
            replies_.push_back({arbId, std::vector<uint8_t>(bytes, bytes + length)});
        });
    }
    struct Reply {
        uint32_t arbId;
        std::vector<uint8_t> bytes;
    };
    // Returns copies, so a test can look through the result without holding the lock while further
    // replies arrive. An empty message has no code byte and is skipped before its first byte is
    // read.
    std::vector<Reply> WithCode(uint8_t code) {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<Reply> out;
        for (const Reply& r : replies_) {
            if (!r.bytes.empty() && r.bytes[0] == code) out.push_back(r);
        }
        return out;
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        replies_.clear();
    }

private:
    std::mutex mutex_;
    std::vector<Reply> replies_;
};

// Two devices of different types with different numbers share one bus, so a reply or inventory
// entry credited to the wrong device shows up as a wrong ID.
class SimTransportTest : public testing::Test {
protected:
    static constexpr int kQrk = 3;
    static constexpr int kZd = 7;

    void SetUp() override {
        backend_.Create(DeviceType::MorvoQRK, kQrk);
        backend_.Create(DeviceType::MorvoZD, kZd);
        // The tests look up slots in the inventory straight away, so both devices must be in it
        // first. A failure here ends the setup and the test body does not run.
        ASSERT_TRUE(backend_.AwaitInventory({RealKey(DeviceType::MorvoQRK, kQrk), RealKey(DeviceType::MorvoZD, kZd)}));
    }

    // The record of a device after discovery, with its TP base ID from the inventory.
    DeviceRecord& Discovered(DeviceType type, int n) {
        const uint32_t key = RealKey(type, n);
        DeviceList& list = backend_.List();
        DeviceRecord* record = list.FindRecord(SimBackend::kBus, key);
        // A record that already exists is reused, so discovery is sent only when this device is
        // still unknown.
        if (record == nullptr) {
            ScopedDiagStream stream(SimBackend::kBus, kStreamTransport, 0);
            TpSession session;
            uint8_t buffer[500];
            session.Init(buffer, sizeof buffer, protocol::diag::kDiscoveryRequestId, 0x804FC40,
                         protocol::diag::kDiscoveryRequestId, 0);
            session.StartSend(SimBackend::kBus, protocol::diag::kDiscoveryRequest,
                              sizeof protocol::diag::kDiscoveryRequest, true);
            // With no record yet there are no flags to wait on, so the session is pumped for a
            // fixed time. The discovery replies handled meanwhile create the record.
            list.PumpFor(session, 200ms);
            record = list.FindRecord(SimBackend::kBus, key);
        }
        EXPECT_NE(record, nullptr);
        uint32_t base = 0;
        EXPECT_EQ(list.LookupReal(SimBackend::kBus, key, &base), 1);
        // Discovery on the real channel leaves the base ID at 0. Filling it in from the inventory
        // makes sessions opened from this entry use the device's slot, for example 0x0204F807 for
        // number 7.
        record->entry.tpBaseId = base;
        return *record;
    }

    SimBackend backend_;
};

TEST_F(SimTransportTest, DiscoveryAndReportsReachTheInventoryAndTheRecords) {
    // Reports: the slot of each device (its number n) maps to its real ID.
    uint32_t base = 0;
    EXPECT_EQ(backend_.List().LookupReal(SimBackend::kBus, RealKey(DeviceType::MorvoQRK, kQrk), &base), 1);
    EXPECT_EQ(base, 0x0204F800u | kQrk);
    uint32_t real = 0;
    // The opposite direction to the lookup above: from slot ID 0x0204F807 back to the real ID.
    ASSERT_TRUE(backend_.List().MapDynamic(SimBackend::kBus, 0x0204F800u | kZd, &real));
    EXPECT_EQ(real, RealKey(DeviceType::MorvoZD, kZd));

    // Discovery: both answer on their real channel and get a record marked discovered.
    for (auto [type, n] : {std::pair{DeviceType::MorvoQRK, kQrk}, std::pair{DeviceType::MorvoZD, kZd}}) {
        const DeviceRecord& record = Discovered(type, n);
        EXPECT_TRUE(HasFlags(record, kFlagDiscovered));
        EXPECT_EQ(record.entry.keyId, RealKey(type, n));
    }
}

TEST_F(SimTransportTest, DeviceInformationAndALongConfigReplyArriveWholeAtEverySeparationTime) {
    DeviceList& list = backend_.List();
    ReplyLog log(list);
    DeviceRecord& record = Discovered(DeviceType::MorvoZD, kZd);
    for (uint8_t st : {0, 5}) {
        SCOPED_TRACE(static_cast<int>(st));
        // Drops the replies of the previous pass, so the counts of exactly one below apply to this
        // separation time alone.
        log.Clear();
        ScopedDiagStream stream(SimBackend::kBus, kStreamTransport, 0);
        TpSession session;
        uint8_t buffer[DeviceList::kBufferSize];
        list.OpenTpSession(session, buffer, sizeof buffer, record.entry, st);
        ASSERT_EQ(session.SendOp(SimBackend::kBus, 0xB0), TpSession::kSendAccepted);
        // The log is read only after the flag is set, when the whole reply has been processed. The
        // next request also waits for this, so the two exchanges do not overlap.
        ASSERT_TRUE(list.WaitForFlags(session, record.entry, kFlagDeviceInfo, 3000, true, 2s));
        const auto info = log.WithCode(0xF0);
        ASSERT_EQ(info.size(), 1u);
        EXPECT_EQ(info[0].bytes.size(), 96u);
        EXPECT_EQ(info[0].arbId, 0x0204F940u | kZd);  // the slot's reply channel
        EXPECT_EQ(EntryText(record.entry.model), "Morvo ZD");

        ASSERT_EQ(session.SendOp(SimBackend::kBus, 0xC3), TpSession::kSendAccepted);
        ASSERT_TRUE(list.WaitForFlags(session, record.entry, kFlagConfigData, 3000, true, 5s));
        const auto image = log.WithCode(0x03);
        ASSERT_EQ(image.size(), 1u);
        ASSERT_EQ(image[0].bytes.size(), 413u);  // the op and the 412-byte image
        EXPECT_EQ(record.configImage.length, 412u);
        EXPECT_EQ(config2::ReadWord(record.configImage, 0), 2u);  // format word
        // The stored image leaves out the op byte, so its byte 0 matches byte 1 of the message.
        EXPECT_EQ(std::memcmp(record.configImage.data.data(), image[0].bytes.data() + 1, 412), 0);
    }
}

TEST_F(SimTransportTest, ALongRequestArrivesWhole) {
    DeviceList& list = backend_.List();
    DeviceRecord& record = Discovered(DeviceType::MorvoZD, kZd);
    // One op byte followed by a 1540-byte image.
    std::vector<uint8_t> request(1541);
    request[0] = 0xC4;
    // Since 7 is odd, any 256 consecutive bytes all differ: index 1 gives 10, index 36 gives 255
    // and index 37 wraps to 6. A lost or swapped piece therefore changes the comparison.
    for (size_t i = 1; i < request.size(); ++i) request[i] = static_cast<uint8_t>(i * 7 + 3);

    ScopedDiagStream stream(SimBackend::kBus, kStreamTransport, 0);
    TpSession session;
    uint8_t buffer[DeviceList::kBufferSize];
    list.OpenTpSession(session, buffer, sizeof buffer, record.entry, 0);
    ASSERT_EQ(session.StartSend(SimBackend::kBus, request.data(), request.size(), false), TpSession::kSendAccepted);
    // The write must be acknowledged before the image is read back.
    ASSERT_TRUE(list.WaitForFlags(session, record.entry, kFlagConfigWritten, 3000, true, 5s));
    // The device keeps the image as it came; reading it back shows every byte.
    ASSERT_EQ(session.SendOp(SimBackend::kBus, 0xC3), TpSession::kSendAccepted);
    ASSERT_TRUE(list.WaitForFlags(session, record.entry, kFlagConfigData, 3000, true, 5s));
    ASSERT_EQ(record.configImage.length, 1540u);
    EXPECT_EQ(std::memcmp(record.configImage.data.data(), request.data() + 1, 1540), 0);
}

TEST_F(SimTransportTest, AnIgnoredOpIsNeverAnsweredWhileOthersAre) {
    DeviceList& list = backend_.List();
    DeviceRecord& record = Discovered(DeviceType::MorvoQRK, kQrk);
    backend_.Input(DeviceType::MorvoQRK, kQrk, "IgnoreDiagOp", 0xBB);
    ScopedDiagStream stream(SimBackend::kBus, kStreamTransport, 0);
    TpSession session;
    uint8_t buffer[500];
    list.OpenTpSession(session, buffer, sizeof buffer, record.entry, 0);
    session.SendOp(SimBackend::kBus, 0xBB);
    // Running out of time is the expected result, so the limit is short.
    EXPECT_FALSE(list.WaitForFlags(session, record.entry, kFlagQuery, 3000, false, 300ms));
    // An answer to a different op on the same session shows that the silence came from the ignored
    // op and not from a dead connection.
    session.SendOp(SimBackend::kBus, 0xB0);
    EXPECT_TRUE(list.WaitForFlags(session, record.entry, kFlagDeviceInfo, 3000, false, 2s));

    backend_.Input(DeviceType::MorvoQRK, kQrk, "IgnoreDiagOp", 0);
    session.SendOp(SimBackend::kBus, 0xBB);
    EXPECT_TRUE(list.WaitForFlags(session, record.entry, kFlagQuery, 3000, false, 2s));
    // Both 0xBB requests count, including the unanswered one: the device received it and kept
    // quiet. A repeat sent during the silence would make this 3.
    EXPECT_EQ(testing_support::CountOps(testing_support::HooksOf(DeviceType::MorvoQRK),
                                        RequestId(DeviceType::MorvoQRK, kQrk), 0xBB),
              2);
}

}  // namespace
}  // namespace zorv::aldrith::diagnostics
