// The periodic refresh: discovery on every bus, then a few devices re-read per call (identity,
// status, name, config image), round robin, and the records that stopped answering marked stale.

#include <algorithm>
#include <cstring>
#include <vector>

#include "diagnostics/backend/device_list.h"
#include "diagnostics/backend/diag_error_code.h"
#include "diagnostics/backend/diag_log.h"
#include "diagnostics/backend/diag_requests.h"
#include "diagnostics/backend/files/version_text.h"
#include "diagnostics/backend/records/device_record_status.h"
#include "diagnostics/transport/diag_can_rings.h"
#include "diagnostics/transport/transport_sleep.h"
#include "platform/can/can_comm.h"
#include "protocol/diag_transport.h"

namespace zorv::aldrith::diagnostics {
namespace {

namespace wire = protocol::diag;
using namespace std::chrono_literals;

// Devices re-read per refresh call, over all buses.
constexpr int kRefreshBudget = 4;
constexpr uint16_t kRefreshBufferSize = 500;
// RefreshOne asks only for device info and status, so it gets by with less than RefreshRecord,
// which also reads the name and the configs.
constexpr uint16_t kTrackedBufferSize = 200;
constexpr auto kDiscoveryListen = 40ms;
constexpr auto kTpOpenRetryPause = 20ms;
constexpr int kTpOpenTries = 3;

// The server's version, announced to the devices before each discovery.
constexpr uint8_t kAnnounceKind = 0x02;

// A null stop event means the refresh cannot be stopped.
bool Stopped(DeviceList::StopEvent stop) { return stop != nullptr && stop->StopRequested(); }

// The task state returns to idle however an operation ends.
class IdleOnExit {
public:
    explicit IdleOnExit(std::atomic<int>& state) : state_(state) {}
    ~IdleOnExit() { state_.store(DeviceList::kTaskIdle); }
    // A copy would set the state to idle when it was destroyed, while the operation was still
    // running.
    IdleOnExit(const IdleOnExit&) = delete;
    IdleOnExit& operator=(const IdleOnExit&) = delete;

private:
    std::atomic<int>& state_;
};

}  // namespace

void DeviceList::PauseStep() const {
    if (stepDelayPaceUs_ > 0) TransportSleep(std::chrono::microseconds(stepDelayPaceUs_));
}

// Flags, poll interval and timeout all come from the request, so Ask, AskWith and QueryStatus
// differ only in how they send.
bool DeviceList::AwaitReply(TpSession& session, DeviceRecord& record, const DiagRequest& request) {
    return WaitForFlags(session, record.entry, request.awaitedFlags, request.pollUs, true,
                        std::chrono::milliseconds(request.timeoutMs));
}

// A negative argument means the request has none; 0 is a real argument and is sent as a second
// byte.
bool DeviceList::Ask(TpSession& session, DeviceRecord& record, const DiagRequest& request) {
    if (request.argument >= 0) {
        session.SendOp2(record.entry.busName, request.op, static_cast<uint8_t>(request.argument));
    } else {
        session.SendOp(record.entry.busName, request.op);
    }
    return AwaitReply(session, record, request);
}

// request.op is not sent from here: bytes must already carry it, as SendSector does by writing the
// flash header first.
bool DeviceList::AskWith(TpSession& session, DeviceRecord& record, const DiagRequest& request,
                         const uint8_t* bytes, std::size_t length) {
    session.StartSend(record.entry.busName, bytes, length, false);
    return AwaitReply(session, record, request);
}

bool DeviceList::ReadConfigs(TpSession& session, DeviceRecord& record) {
    return Ask(session, record,
               record.entry.versionFormat == 4 ? diag_requests::kConfigReadCommand : diag_requests::kConfigRead);
}

// Each try opens the session anew and proves it with a device info request. Three silent tries
// still return ZORV_DI_OKAY, only without setting kLinkTpOpen, so callers go on to QueryStatus;
// the one other result is a requested stop.
int DeviceList::OpenTp(TpSession& session, uint8_t* rxBuffer, uint16_t rxCapacity, DeviceRecord& record,
                       StopEvent stop) {
    static constexpr const char* kRetryTexts[kTpOpenTries] = {
        nullptr, "TP broke but worked after 1st retry", "TP broke but worked after 2nd retry"};
    for (int attempt = 0; attempt < kTpOpenTries; ++attempt) {
        if (attempt > 0) {
            if (Stopped(stop)) return ZORV_DI_StoppedByServer;
            TransportSleep(kTpOpenRetryPause);
        }
        OpenTpSession(session, rxBuffer, rxCapacity, record.entry);
        if (Ask(session, record, diag_requests::kDeviceInfo)) {
            if (kRetryTexts[attempt] != nullptr) DiagLog::LogText(kLogTransport, "diag", kRetryTexts[attempt]);
            record.entry.linkFlags |= kLinkTpOpen;
            return ZORV_DI_OKAY;
        }
    }
    DiagLog::LogText(kLogTransport, "diag", "TP broke after three tries.");
    return ZORV_DI_OKAY;
}

// The query is repeated up to kQuery.tries times, and the application status is asked only when
// the answer shows a bootloader. ApplyQueryStatus also runs when nothing answered, so silence
// reaches the record as well.
void DeviceList::QueryStatus(TpSession& session, DeviceRecord& record) {
    bool answered = false;
    for (int attempt = 0; attempt < diag_requests::kQuery.tries && !answered; ++attempt) {
        session.SendOp(record.entry.busName, diag_requests::kQuery.op);
        // Flags left from an earlier refresh would satisfy the wait at once, so they are cleared
        // before it.
        ChangeFlags(record.entry, 0, kQueryReplyFlags);
        answered = AwaitReply(session, record, diag_requests::kQuery);
    }
    if (answered && QueryShowsBootloader(record)) {
        session.SendOp(record.entry.busName, diag_requests::kAppStatus.op);
        ChangeFlags(record.entry, 0, kFlagAppStatus | kFlagAppPresent | kFlagMinAppVersion);
        AwaitReply(session, record, diag_requests::kAppStatus);
    }
    // The lock is taken only now because ChangeFlags and OnReply need the same mutex while the
    // exchanges above run.
    std::lock_guard<std::mutex> lock(recordsMutex_);
    ApplyQueryStatus(record, answered);
}

int DeviceList::RefreshAll(StopEvent stop) {
    RefreshBuses(stop);  // a stopped refresh still lets the paces recover
    // Each call moves both paces one step back towards their defaults; the min below keeps the
    // last step from overshooting.
    if (separationTimePace_ < kDefaultSeparationTimePace) ++separationTimePace_;
    if (stepDelayPaceUs_ < kDefaultStepDelayPaceUs) {
        stepDelayPaceUs_ = std::min(stepDelayPaceUs_ + kStepDelayPaceStepUs, kDefaultStepDelayPaceUs);
    }
    return static_cast<int>(RecordCount());
}

// busPosition_ and refreshedCount_ persist between calls, so a round over all buses can span
// several of them. Each call starts where the last one ended and spends one budget across as many
// buses as it covers.
int DeviceList::RefreshBuses(StopEvent stop) {
    IdleOnExit idle(upgradeState_);
    SetTaskState(kTaskIdle);
    // The names are copied so that the loop below can index them while replies add records to the
    // map.
    const auto busNames = [this] {
        std::vector<std::string> names;
        for (const auto& [bus, records] : devices_) names.push_back(bus);
        return names;
    };
    std::vector<std::string> buses = busNames();
    // A round is over, or none has begun: with no buses yet, 0 >= 0 holds and the list is read.
    // Buses are added here but not removed, so their records survive a bus that is no longer
    // listed.
    if (busPosition_ >= buses.size()) {
        const std::vector<std::string> listed = platform::can::GetCANbusList();
        {
            std::lock_guard<std::mutex> lock(recordsMutex_);
            for (const std::string& bus : listed) devices_.try_emplace(bus);
        }
        buses = busNames();
        busPosition_ = 0;
    }
    int budget = kRefreshBudget;
    while (busPosition_ < buses.size() && budget > 0) {
        const std::size_t position = busPosition_;
        const int result = RefreshBus(buses[position], budget, stop);
        if (result != ZORV_DI_OKAY) return result;
        if (busPosition_ == position) break;  // the bus is not done: the next call goes on with it
    }
    return ZORV_DI_OKAY;
}

// Announces the server version, sends discovery and listens, then re-reads the next devices within
// the budget and marks stale records. budget is reduced in place, so RefreshBuses passes the
// remainder to the next bus.
int DeviceList::RefreshBus(const std::string& bus, int& budget, StopEvent stop) {
    DiagCanRings& rings = DiagCanRings::Instance();
    ScopedDiagStream stream(bus.c_str(), kStreamTransport, 0);

    // With a full transmit ring the announcement is skipped and the discovery goes ahead without
    // it.
    if (!rings.Tx().Full()) {
        uint32_t major = 0;
        uint32_t minor = 0;
        GetServerVersion(major, minor);
        const uint8_t announce[] = {kAnnounceKind, static_cast<uint8_t>(major), static_cast<uint8_t>(minor)};
        rings.PushFrame(wire::kServerAnnounceId, sizeof announce, announce);
    }

    TpSession session;
    uint8_t buffer[kRefreshBufferSize];
    // The pace is an int but the session takes a byte; without the clamp a value such as 256 would
    // wrap to 0.
    session.Init(buffer, sizeof buffer, wire::kDiscoveryRequestId, wire::kDiscoveryPrimaryRxId,
                 wire::kDiscoveryRequestId, static_cast<uint8_t>(std::clamp(separationTimePace_, 0, 255)));
    RestartTicks();
    if (Stopped(stop)) return ZORV_DI_StoppedByServer;

    SetTaskState(kTaskDiscovering);
    session.StartSend(bus.c_str(), wire::kDiscoveryRequest, sizeof wire::kDiscoveryRequest, true);
    PumpOnce(session, std::chrono::nanoseconds(10));
    if (rings.Tx().Count() != 0) DiagLog::LogText(kLogTransport, "diag", "tx not empty");
    PumpFor(session, kDiscoveryListen);

    SetTaskState(kTaskRefreshing);
    // Collected after the listening time, so devices that have just answered discovery are
    // included. Copying the keys also keeps the loop below independent of changes to the map.
    std::vector<uint32_t> keys;
    uint32_t recordCount = 0;
    if (const auto records = devices_.find(bus); records != devices_.end()) {
        recordCount = static_cast<uint32_t>(records->second.size());
        for (const auto& [key, record] : records->second) {
            if (IsDiagManufacturer(key)) keys.push_back(key);
        }
    }
    // With 10 records, all with diagnostic keys, and a budget of 4, the first call reads keys 0 to
    // 3 and the second 4 to 7. The third skips 8 and raises the count to 12, which is past 10, so
    // the count resets and the bus position advances. It reads the last two keys and leaves a
    // budget of 2 for the next bus.
    const uint32_t skip = refreshedCount_;
    refreshedCount_ += static_cast<uint32_t>(budget);
    if (refreshedCount_ >= recordCount) {
        refreshedCount_ = 0;
        ++busPosition_;
    }

    for (std::size_t i = skip; i < keys.size() && budget > 0; ++i) {
        // Spent before the lookup, so a record that is gone or needs no work still uses its share,
        // in step with the advance of refreshedCount_.
        --budget;
        DeviceRecord* record = FindRecord(bus, keys[i]);
        if (record == nullptr) continue;
        const int result = RefreshRecord(bus, *record, stop);
        if (result != ZORV_DI_OKAY) return result;
    }

    // A stop returns before this point, so an interrupted pass does not mark records stale.
    MarkStaleRecords(bus);
    return ZORV_DI_OKAY;
}

// Reads one device in order: device info, status, name, configs, then the tracked record that
// belongs to it. Stop requests are checked between the exchanges, so a stop takes effect after the
// current one ends or times out. What was read until then stays in the record.
int DeviceList::RefreshRecord(const std::string& bus, DeviceRecord& record, StopEvent stop) {
    if (Stopped(stop)) return ZORV_DI_StoppedByServer;
    DeviceEntry& entry = record.entry;
    // A tracked record whose link bits are all set needs no further reading.
    if (HasFlags(record, kFlagTracked) && (entry.linkFlags & kLinkBits) == kLinkBits) return ZORV_DI_OKAY;
    uint32_t tpBaseId = 0;
    // A device without a claim in the inventory has no slot to talk to, so it is passed over with
    // its record unchanged.
    if (LookupReal(bus, entry.keyId, &tpBaseId) == 0) return ZORV_DI_OKAY;
    entry.tpBaseId = tpBaseId;

    PauseStep();
    if (Stopped(stop)) return ZORV_DI_StoppedByServer;
    TpSession session;
    uint8_t buffer[kRefreshBufferSize];
    if (const int result = OpenTp(session, buffer, sizeof buffer, record, stop); result != ZORV_DI_OKAY) return result;
    if (Stopped(stop)) return ZORV_DI_StoppedByServer;
    PauseStep();
    QueryStatus(session, record);
    if (Stopped(stop)) return ZORV_DI_StoppedByServer;

    if (HasFlags(record, kFlagSupportsConfigs)) {
        PauseStep();
        session.SendOp(entry.busName, diag_requests::kGetName.op);
        {
            // The flag and the text are reset under one lock, so no reader holding it sees the
            // flag with an empty name. ChangeFlags would lock the same mutex again, so the flag is
            // cleared directly.
            std::lock_guard<std::mutex> lock(recordsMutex_);
            entry.replyFlags &= ~kFlagName;
            std::memset(record.nameText, 0, sizeof record.nameText);
        }
        AwaitReply(session, record, diag_requests::kGetName);
    }
    if (Stopped(stop)) return ZORV_DI_StoppedByServer;

    if (HasFlags(record, kFlagConfigWritable)) {
        PauseStep();
        if (ReadConfigs(session, record)) {
            DiagLog::Logf(kLogConfigRead, "config", "Configs read: %s", EntryText(entry.name).c_str());
        } else {
            DiagLog::Logf(kLogTransport, "config", "Configs read failed: %s", EntryText(entry.name).c_str());
        }
    }
    if (Stopped(stop)) return ZORV_DI_StoppedByServer;

    // Counted before the records mutex is taken, because the inventory has its own, as in OnReply.
    const int claims = CountReal(bus, entry.keyId);
    {
        std::lock_guard<std::mutex> lock(recordsMutex_);
        PrefixDuplicateIdStatus(record, claims);
        TakeDeviceNameIfAny(record);
    }
    return RefreshOne(entry.keyId, bus, HasFlags(record, kFlagsPresent), stop);
}

// Keeps the tracked record in step with the real device. While the device is present, the record
// is created if needed, given its current slot and opened once; later calls return early for as
// long as all its link bits stay set.
int DeviceList::RefreshOne(uint32_t realId, const std::string& bus, bool present, StopEvent stop) {
    if (!present) {
        if (DeviceRecord* tracked = FindTrackedRecord(bus, realId)) {
            // Without link bits the record is opened again when the device returns. Without
            // kFlagDeviceInfo it becomes a candidate for MarkStaleRecords.
            tracked->entry.linkFlags &= ~kLinkBits;
            ChangeFlags(tracked->entry, 0, kFlagDeviceInfo);
        }
        return ZORV_DI_OKAY;
    }
    DeviceRecord* tracked = FindOrCreateRecord(bus, TrackedKeyOf(realId), 0);
    ChangeFlags(tracked->entry, kFlagTracked, 0);
    uint32_t tpBaseId = 0;
    const int claims = LookupReal(bus, tracked->entry.keyId, &tpBaseId);
    // The record stays, marked as tracked, and a later refresh tries again once the inventory has
    // a claim for it.
    if (claims <= 0) return ZORV_DI_OKAY;
    tracked->entry.tpBaseId = tpBaseId;
    if ((tracked->entry.linkFlags & kLinkBits) == kLinkBits) return ZORV_DI_OKAY;
    if (Stopped(stop)) return ZORV_DI_StoppedByServer;
    TpSession session;
    uint8_t buffer[kTrackedBufferSize];
    if (const int result = OpenTp(session, buffer, sizeof buffer, *tracked, stop); result != ZORV_DI_OKAY) {
        return result;
    }
    if (Stopped(stop)) return ZORV_DI_StoppedByServer;
    QueryStatus(session, *tracked);
    return ZORV_DI_OKAY;
}

// Runs over every record of the bus, including those this pass did not read. Records whose key is
// not a diagnostic manufacturer's are left alone.
void DeviceList::MarkStaleRecords(const std::string& bus) {
    std::lock_guard<std::mutex> lock(recordsMutex_);
    const auto records = devices_.find(bus);
    if (records == devices_.end()) return;
    for (auto it = records->second.begin(); it != records->second.end();) {
        DeviceRecord& record = it->second;
        if (!IsDiagManufacturer(it->first)) {
            ++it;
            continue;
        }
        // seenFlags only gathers bits here, so it keeps flags that replyFlags loses later.
        record.entry.seenFlags |= record.entry.replyFlags;
        // MarkStale is called only for records without device info, and its false result means the
        // record is to be removed.
        if (!HasFlags(record, kFlagDeviceInfo) && !MarkStale(record)) {
            // erase returns the next iterator; incrementing the erased one would be undefined,
            // which is why the loop header advances nothing.
            it = records->second.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace zorv::aldrith::diagnostics
