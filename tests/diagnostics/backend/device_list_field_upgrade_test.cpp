// The field upgrade of the device list against a scripted bootloader on the bus, timed on a manual
// clock that the transport's pauses move: the order of requests, the percent a progress query
// shows, every way the device can fail the sequence, the entry's message, and the chunked upload
// that only 0x400000 records use.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "diagnostics/backend/device_list.h"
#include "diagnostics/backend/device_list_field_upgrade.h"
#include "diagnostics/backend/reply_flags.h"
#include "diagnostics/diag_bus_peer.h"
#include "diagnostics/transport/diag_can_rings.h"
#include "diagnostics/transport/diag_stream_kind.h"
#include "firmware_file_builder.h"
#include "platform/clock.h"
#include "scripted_bootloader.h"
#include "support/sim_test_util.h"

namespace zorv::aldrith::diagnostics::device_list_field_upgrade_test {
namespace {

using testing_support::Bytes;
using testing_support::DiagBusPeer;
using testing_support::FirmwareData;
using testing_support::FirmwareFileBytes;
using testing_support::FirmwareLayout;
using testing_support::InstallManualClock;
using testing_support::ScriptedBootloader;

// A device on its real number (class 0x3F), so replies need no inventory.
constexpr uint32_t kKey = 0x0204FC05;
// The device's key with 0x40 added: the last byte goes from 05 to 45. The scripted bootloader
// answers under this number.
constexpr uint32_t kReplyId = 0x0204FC45;
constexpr const char* kName = "Morvo QRK (Device ID 5)";

// Reduces the requests to their op bytes so that a whole sequence can be compared at once. Each
// request must hold at least one byte.
std::vector<uint8_t> Ops(const std::vector<Bytes>& requests) {
    std::vector<uint8_t> ops;
    for (const Bytes& r : requests) ops.push_back(r[0]);
    return ops;
}

// What a progress query shows at one pause of the transport, stored so that the test can check it
// after the blocking upgrade has returned.
struct Sample {
    bool inProgress;
    uint32_t percent;
};

class FieldUpgradeTest : public testing::Test {
protected:
    FieldUpgradeTest() {
        // Pauses advance this clock and do not sleep, so waits such as the 8 s given to the erase
        // can be measured without costing real time.
        InstallManualClock();
        record_ = list_.FindOrCreateRecord("", kKey, kKey);
        // The firmware file is checked against this product: a file built for product 16 is
        // refused with -202 below.
        record_->productCode = 9;
        SetEntryText(record_->entry.name, kName);
        // Copied after the name is set, so the upgrade starts from an entry like one a client
        // holds, separate from the record's own.
        entry_ = record_->entry;
        // FieldUpgrade blocks until it is finished, so the transport's pauses are where a progress
        // query can be made while it runs. The lambda keeps this, which is fine because the device
        // belongs to the same fixture.
        device_.onPause = [this] {
            Sample s{};
            list_.GetUpgradeProgress(s.percent, s.inProgress);
            samples_.push_back(s);
        };
    }

    // From a heap copy of exactly the file's size, so a read past its end is caught.
    int Upgrade(const std::vector<uint8_t>& file) {
        auto bytes = std::make_unique<uint8_t[]>(file.size());
        std::memcpy(bytes.get(), file.data(), file.size());
        return list_.FieldUpgrade(entry_, bytes.get(), static_cast<uint32_t>(file.size()));
    }
    int64_t NowMs() const { return platform::SteadyMs(); }

    // Has to stay above device_, whose initializer takes it; members are built in the order they
    // are declared.
    DiagBusPeer peer_;
    DeviceList list_;
    ScriptedBootloader device_{peer_, kKey, kReplyId};
    DeviceRecord* record_ = nullptr;
    DeviceEntry entry_{};
    std::vector<Sample> samples_;
};

TEST_F(FieldUpgradeTest, FlashesEverySectorInOrderAndShowsOnlyTheUpgradeSteps) {
    const FirmwareLayout layout{};
    ASSERT_EQ(Upgrade(FirmwareFileBytes(layout)), 0);

    // Query, enter bootloader, query again, B5, erase, three sectors, B5 once more, then run. The
    // first B5 may go unanswered without ending the upgrade: in the ValidationUnanswered case,
    // where no B5 is answered, the erase is still sent and the code is -107.
    std::vector<uint8_t> expected = {0xBB, 0xB9, 0xBB, 0xB5, 0xB7, 0xB1, 0xB1, 0xB1, 0xB5};
    expected.insert(expected.end(), 11, 0xB8);  // the run request and its ten repeats
    expected.push_back(0xBB);                   // the application answers as running
    EXPECT_EQ(Ops(device_.Requests()), expected);

    const std::vector<Bytes> sectors = device_.RequestsOf(0xB1);
    const std::vector<uint8_t> data = FirmwareData(layout);
    ASSERT_EQ(sectors.size(), 3u);
    for (uint32_t s = 0; s < 3; ++s) {
        // A sector is 0x600 or 1536 bytes, and its address is sent with the highest byte first,
        // ahead of the data.
        const uint32_t address = layout.firstAddress + s * 0x600;
        Bytes want = {0xB1, static_cast<uint8_t>(address >> 24), static_cast<uint8_t>(address >> 16),
                      static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address)};
        want.insert(want.end(), data.begin() + s * 0x600, data.begin() + (s + 1) * 0x600);
        EXPECT_EQ(sectors[s], want) << "sector " << s;
    }

    // Every pause of the device exchange shows an upgrade in progress, at the steps in order.
    std::vector<uint32_t> steps;
    for (const Sample& s : samples_) {
        ASSERT_TRUE(s.inProgress);
        // Repeated values are folded into one, so the list holds each change of the percent. A
        // step back would show up as an extra entry and fail the comparison.
        if (steps.empty() || steps.back() != s.percent) steps.push_back(s.percent);
    }
    EXPECT_EQ(steps, (std::vector<uint32_t>{2, 4, 6, 8, 10, 33, 93, 96, 97, 99}));
    Sample after{};
    list_.GetUpgradeProgress(after.percent, after.inProgress);
    EXPECT_FALSE(after.inProgress);
    // The percent returns to 0 at the end and does not stay at the last step, 99.
    EXPECT_EQ(after.percent, 0u);
}

TEST_F(FieldUpgradeTest, FileErrorsAndMissingRecordsNeverReachTheDevice) {
    EXPECT_EQ(Upgrade({0xAA, 0x17, 0x00, 0x00, 0x09}), -200) << "no text-length byte";
    EXPECT_EQ(Upgrade(FirmwareFileBytes({.product = 16})), -202);
    EXPECT_EQ(Upgrade(FirmwareFileBytes({.sectors = 0})), -203);
    std::vector<uint8_t> badSector = FirmwareFileBytes({});
    // Index 1554 is the 9 bytes before the first sector plus one stored sector of 1545 bytes, of
    // which 1536 are data. The first sector stays valid, so the error is found only if the check
    // goes on past it.
    badSector[9 + 1545] = 0xAB;  // the second sector's magic
    EXPECT_EQ(Upgrade(badSector), -204) << "every sector is checked before the device is touched";
    DeviceEntry unknown = entry_;
    unknown.keyId = kKey + 1;
    // The result is the code for a missing record, not one for a bad file, so the record is looked
    // up before the file is examined. That is why a null file can be passed here.
    EXPECT_EQ(list_.FieldUpgrade(unknown, nullptr, 0), -101);
    EXPECT_TRUE(device_.Requests().empty());
    // No pause was sampled either, so these errors return without waiting on the device.
    EXPECT_TRUE(samples_.empty());
}

struct FailureCase {
    const char* label;
    // Applied to the scripted device before the upgrade starts.
    std::function<void(ScriptedBootloader&)> arrange;
    uint16_t fileVersion;
    int code;
    bool erased;      // an erase request was sent
    bool runRequest;  // the last request asked the device to run its application
};

class FieldUpgradeFailure : public FieldUpgradeTest, public testing::WithParamInterface<FailureCase> {};

// All rows share these checks: the code, whether the erase was sent, whether the last request was
// the run request, and that progress has ended. Two codes also have a check on the time or the
// number of polls.
TEST_P(FieldUpgradeFailure, EndsWithItsCodeAndLeavesNoUpgradeInProgress) {
    const FailureCase& c = GetParam();
    c.arrange(device_);
    const int64_t start = NowMs();
    EXPECT_EQ(Upgrade(FirmwareFileBytes({.version = c.fileVersion})), c.code);
    const std::vector<uint8_t> ops = Ops(device_.Requests());
    // Must stop the test on failure, because back() on an empty vector is undefined.
    ASSERT_FALSE(ops.empty());
    EXPECT_EQ(std::count(ops.begin(), ops.end(), 0xB7) > 0, c.erased);
    // A file refused for its version leaves the device in its bootloader, so the upgrade ends by
    // asking it to run its application again. The rows that expect false end without that request.
    EXPECT_EQ(ops.back() == 0xB8, c.runRequest);
    if (c.code == -105) {
        EXPECT_GE(NowMs() - start, 8000) << "the erase is given 8 s";
    }
    if (c.code == -104) {
        // One query comes before the request to enter the bootloader, and 100 more follow it while
        // waiting for the bootloader to answer.
        EXPECT_EQ(std::count(ops.begin(), ops.end(), 0xBB), 101);
    }
    uint32_t percent = 1;
    bool inProgress = true;
    list_.GetUpgradeProgress(percent, inProgress);
    EXPECT_FALSE(inProgress);
}

// A silentFor of -1 leaves the op unanswered for good; the positive counts in the retry cases
// further down leave that many requests unanswered. The minimum 0x1701 is one above the file's
// 0x1700. The version 0xFFFF is refused even against a minimum of 0x0100, so it is not compared as
// a large number.
INSTANTIATE_TEST_SUITE_P(
    Steps, FieldUpgradeFailure,
    testing::Values(
        FailureCase{"QueryUnanswered", [](ScriptedBootloader& d) { d.silentFor[0xBB] = -1; }, 0x1700, -102, false, false},
        FailureCase{"EnterBootloaderUnanswered", [](ScriptedBootloader& d) { d.silentFor[0xB9] = -1; }, 0x1700, -103,
                    false, false},
        FailureCase{"BootloaderNeverRuns", [](ScriptedBootloader& d) { d.bootloaderNeverRuns = true; }, 0x1700, -104,
                    false, false},
        FailureCase{"EraseUnanswered", [](ScriptedBootloader& d) { d.silentFor[0xB7] = -1; }, 0x1700, -105, true, false},
        FailureCase{"SectorUnanswered", [](ScriptedBootloader& d) { d.silentFor[0xB1] = -1; }, 0x1700, -106, true,
                    false},
        FailureCase{"ValidationUnanswered", [](ScriptedBootloader& d) { d.silentFor[0xB5] = -1; }, 0x1700, -107, true,
                    false},
        FailureCase{"RunUnanswered", [](ScriptedBootloader& d) { d.silentFor[0xB8] = -1; }, 0x1700, -108, true, true},
        FailureCase{"OlderThanTheMinimum", [](ScriptedBootloader& d) { d.minAppVersion = 0x1701; }, 0x1700, -112,
                    false, true},
        FailureCase{"UnversionedFile", [](ScriptedBootloader& d) { d.minAppVersion = 0x0100; }, 0xFFFF, -112, false,
                    true},
        FailureCase{"OlderWithNoApplicationToRun",
                    [](ScriptedBootloader& d) {
                        // The device starts in its bootloader with no application to return to, so
                        // the version refusal is not followed by a run request.
                        d.inApplication = false;
                        d.applicationPresent = false;
                        d.minAppVersion = 0x1701;
                    },
                    0x1700, -112, false, false}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.label); });

TEST_F(FieldUpgradeTest, EntryNamesTheDeviceAndTheCodeAndLetsTheRefreshRunAtFullSpeed) {
    // record_ is used again below, so adding this second record must leave the first one at its
    // address.
    DeviceRecord& tracked = *list_.FindOrCreateRecord("", 0x0204F406, 0);
    tracked.entry.replyFlags = kFlagTracked;
    // The extra bit 0x4 shows that the entry clears just the link bits and leaves the other flags
    // alone.
    tracked.entry.linkFlags = kLinkBits | 0x4;
    record_->entry.linkFlags = kLinkBits;
    // Both paces start above zero, so the zeros checked after the upgrade must come from the entry
    // itself. They are reset even though the file is refused.
    list_.SetSeparationTimePace(5);
    list_.SetStepDelayPaceUs(3000);

    const std::vector<uint8_t> fourBytes = {0xAA, 0x17, 0x00, 0x00};
    char message[255];
    // Filled with x, so the string comparison passes only if the call writes the terminator as
    // well as the text.
    std::memset(message, 'x', sizeof message);
    EXPECT_EQ(list_.FieldUpgradeEntry(entry_, fourBytes.data(), 4, message, sizeof message), -200);
    EXPECT_STREQ(message, "Morvo QRK (Device ID 5) : Invalid QFW File : Bad Header");
    EXPECT_EQ(list_.LastUpgradeResult(), -200);
    EXPECT_EQ(list_.SeparationTimePace(), 0);
    EXPECT_EQ(list_.StepDelayPaceUs(), 0);
    EXPECT_EQ(tracked.entry.linkFlags, 0x4u) << "0x400000 records are re-opened by the next refresh";
    // This record is not marked as tracked, so its link flags stay as they were.
    EXPECT_EQ(record_->entry.linkFlags, kLinkBits);

    char small[10];
    EXPECT_EQ(list_.FieldUpgradeEntry(entry_, fourBytes.data(), 4, small, sizeof small), -200);
    // The text is cut to nine characters, with the tenth byte left for the terminator.
    EXPECT_STREQ(small, "Morvo QRK");

    const std::vector<uint8_t> good = FirmwareFileBytes({});
    EXPECT_EQ(list_.FieldUpgradeEntry(entry_, good.data(), static_cast<uint32_t>(good.size()), message, sizeof message),
              0);
    // Success empties the buffer, so the message of the earlier failure does not remain in it.
    EXPECT_STREQ(message, "");
    EXPECT_EQ(list_.LastUpgradeResult(), 0);
}

TEST_F(FieldUpgradeTest, ZeroX400000RecordsSendEverySectorInChunks) {
    record_->entry.replyFlags |= kFlagTracked;
    const FirmwareLayout layout{.sectors = 2};
    ASSERT_EQ(Upgrade(FirmwareFileBytes(layout)), 0);
    EXPECT_TRUE(device_.RequestsOf(0xB1).empty());
    // 1536 bytes in pieces of at most 110 make 14 requests per sector: 13 full ones cover 1430
    // bytes and the last carries 106.
    EXPECT_EQ(device_.RequestsOf(0xCC).size(), 2u * 14u);
    // One closing request per sector gives its address: 0x8000 for the first and 0x8600, which is
    // 0x600 further, for the second.
    EXPECT_EQ(device_.RequestsOf(0xCD), (std::vector<Bytes>{{0xCD, 0x00, 0x00, 0x80, 0x00}, {0xCD, 0x00, 0x00, 0x86, 0x00}}));
}

// The chunked upload on its own: a session to the scripted device and one sector of data.
class UploadSectorTest : public FieldUpgradeTest {
protected:
    UploadSectorTest() : stream_("", kStreamTransport, 0) {
        // FieldUpgrade is not involved in these tests, so the session it would otherwise provide
        // is opened here. stream_ is a member and therefore already exists when this runs.
        list_.OpenTpSession(session_, buffer_, sizeof buffer_, record_->entry, 0);
        // The byte pattern repeats after 256 bytes, which is not a multiple of 110, so
        // neighbouring pieces differ and one sent from the wrong offset is noticed.
        for (uint32_t i = 0; i < 1536; ++i) data_.push_back(static_cast<uint8_t>(i * 13 + 1));
    }
    // The four bytes of the address all differ, so a wrong byte order shows up in the closing
    // request.
    int Upload() { return list_.UploadSector(record_->entry, session_, 0x12345678, data_.data(), 1536); }

    ScopedDiagStream stream_;
    TpSession session_;
    uint8_t buffer_[100] = {};
    std::vector<uint8_t> data_;
};

TEST_F(UploadSectorTest, SendsPiecesOfAtMost110BytesThenTheSectorAddress) {
    const int64_t start = NowMs();
    ASSERT_EQ(Upload(), 0);
    // The pause before a retry is 2000 ms, so a shorter total proves that no piece was sent twice.
    EXPECT_LT(NowMs() - start, 2000) << "no retry pause";
    const std::vector<Bytes> pieces = device_.RequestsOf(0xCC);
    ASSERT_EQ(pieces.size(), 14u);
    for (uint32_t i = 0; i < pieces.size(); ++i) {
        const uint32_t offset = i * 110;
        const uint32_t length = std::min<uint32_t>(110, 1536 - offset);
        // The offset takes two bytes, high byte first, then comes a zero and the length. For piece
        // 3 the offset is 330, so the request begins CC 01 4A 00 6E.
        Bytes want = {0xCC, static_cast<uint8_t>(offset >> 8), static_cast<uint8_t>(offset), 0x00,
                      static_cast<uint8_t>(length)};
        want.insert(want.end(), data_.begin() + offset, data_.begin() + offset + length);
        EXPECT_EQ(pieces[i], want) << "piece " << i;
    }
    EXPECT_EQ(Ops(device_.Requests()).back(), 0xCD);
    EXPECT_EQ(device_.RequestsOf(0xCD), (std::vector<Bytes>{{0xCD, 0x12, 0x34, 0x56, 0x78}}));
}

struct RetryCase {
    const char* label;
    uint8_t op;
    int unanswered;
    int code;
    // Counts all requests with this op, the retry included. One unanswered piece makes 15, the 14
    // pieces plus one repeat; a piece that fails twice ends the upload after 2.
    size_t requestsOfOp;
};

class UploadSectorRetry : public UploadSectorTest, public testing::WithParamInterface<RetryCase> {};

TEST_P(UploadSectorRetry, RetriesOnceAfterTwoSeconds) {
    const RetryCase& c = GetParam();
    // 1 makes the device miss the first request and answer the retry; 2 makes it miss both, and
    // the upload gives up with -106.
    device_.silentFor[c.op] = c.unanswered;
    const int64_t start = NowMs();
    EXPECT_EQ(Upload(), c.code);
    EXPECT_EQ(device_.RequestsOf(c.op).size(), c.requestsOfOp);
    EXPECT_GE(NowMs() - start, 1000 + 2000) << "a 1 s wait, the 2 s pause, then the retry";
    if (c.code != 0) {
        EXPECT_EQ(Ops(device_.Requests()).back(), c.op) << "nothing after the second failure";
    }
}

// Both ops of the chunked upload, the pieces and the closing address, are tried with one and with
// two missed replies, so the retry is covered at each of them.
INSTANTIATE_TEST_SUITE_P(Steps, UploadSectorRetry,
                         testing::Values(RetryCase{"PieceAnsweredOnRetry", 0xCC, 1, 0, 15},
                                         RetryCase{"PieceNeverAnswered", 0xCC, 2, -106, 2},
                                         RetryCase{"EndAnsweredOnRetry", 0xCD, 1, 0, 2},
                                         RetryCase{"EndNeverAnswered", 0xCD, 2, -106, 2}),
                         [](const testing::TestParamInfo<RetryCase>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace zorv::aldrith::diagnostics::device_list_field_upgrade_test
