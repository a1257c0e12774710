// The field upgrade: check the firmware file, put the device into its bootloader, erase it, send
// the file sector by sector, validate, run the new application and wait until it answers. Devices
// tracked by the bus's inventory restart on a fresh report, so the sequence follows them there.

#include "diagnostics/backend/device_list_field_upgrade.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

#include "diagnostics/backend/device_list.h"
#include "diagnostics/backend/diag_error_code.h"
#include "diagnostics/backend/diag_requests.h"
#include "diagnostics/backend/files/qfw_file.h"
#include "diagnostics/backend/reply_flags.h"
#include "diagnostics/transport/diag_can_rings.h"
#include "diagnostics/transport/diag_stream_kind.h"
#include "diagnostics/transport/transport_sleep.h"
#include "protocol/diag_messages.h"

namespace zorv::aldrith::diagnostics {
namespace {

using namespace field_upgrade;
namespace req = diag_requests;

constexpr std::size_t kSectorRequestHeader = protocol::diag::kFlashWriteHeader;
constexpr std::size_t kUploadPieceHeader = protocol::diag::kUploadPieceHeader;

void SleepMs(int ms) { TransportSleep(std::chrono::milliseconds(ms)); }


}  // namespace

// One upgrade of one device, from the file check to the running application; the caller opens and
// closes the stream around it.
class DeviceList::UpgradeRun {
public:
    UpgradeRun(DeviceList& list, DeviceRecord& record)
        : list_(list), record_(record), entry_(record.entry), bus_(EntryText(record.entry.busName)) {}

    int Run(const uint8_t* bytes, uint32_t size) {
        QfwFile file;
        if (const int code = file.Open(bytes, size, static_cast<int>(record_.productCode)); code != 0) return code;

        SetProgress(kStatePreparing, kStartPercent);
        claims_ = list_.LookupReal(bus_, entry_.keyId, &entry_.tpBaseId);
        tracked_ = claims_ > 0;
        Open();
        SetPercent(kSessionOpenPercent);
        if (!Exchange(req::kQueryUpgrade)) return ZORV_DI_EcuIsNotPresent;

        bool applicationWasRunning = false;
        if (tracked_) {
            SetPercent(kTrackedPercent);
            applicationWasRunning = Has(kFlagAppRunning);
            SetPercent(kEnteringBootloaderPercent);
            list_.ClearReady(bus_);
        } else {
            SetPercent(kEnteringBootloaderPercent);
        }
        if (!Exchange(req::kEnterBootloader)) return ZORV_DI_CouldNotEnterBl;

        if (tracked_) {
            if (applicationWasRunning) {
                if (const int code = FollowRestart(); code != 0) return code;
            }
            SetPercent(kInBootloaderPercent);
            SleepMs(kReopenPauseMs);
            Reopen();
        } else {
            SetPercent(kInBootloaderPercent);
        }
        if (const int code = ConfirmBootloader(); code != 0) return code;
        if (const int code = CheckVersion(file); code != 0) return code;

        SetPercent(kErasingPercent);
        if (!Exchange(req::kErase)) return ZORV_DI_CouldNotErase;

        SetProgress(kStateFlashing, kFlashingPercent);
        if (const int code = SendSectors(file); code != 0) {
            SetState(kStateFinishing);
            return code;
        }

        SetProgress(kStateFinishing, kValidatingPercent);
        if (!Exchange(req::kAppStatusUpgrade)) return ZORV_DI_CouldNotValidate;

        SetPercent(kRunningAppPercent);
        if (tracked_) list_.ClearReady(bus_);
        if (!Exchange(req::kLeaveBootloader)) return ZORV_DI_CouldNotRunApp;
        SetPercent(kRunConfirmPercent);
        for (int i = 0; i < kRunRepeats; ++i) {
            SleepMs(kRunRepeatPauseMs);
            Exchange(req::kLeaveBootloader, false);
        }

        if (tracked_) {
            // The new application always restarts, whatever ran before.
            if (const int code = FollowRestart(); code != 0) return code;
            if (list_.LookupReal(bus_, entry_.keyId, &entry_.tpBaseId) > 0) Open();
        }
        ConfirmApplication();
        return ZORV_DI_OKAY;
    }

private:
    bool Has(uint32_t flags) const { return (entry_.replyFlags & flags) == flags; }

    void SetPercent(uint32_t percent) { list_.StoreUpgradeProgress(-1, percent); }
    void SetState(int state) { list_.StoreUpgradeProgress(state, UINT32_MAX); }
    void SetProgress(int state, uint32_t percent) { list_.StoreUpgradeProgress(state, percent); }
    void ClearFlags(uint32_t flags) { list_.ChangeFlags(entry_, 0, flags); }

    void Open() { list_.OpenTpSession(session_, list_.tpRxBuffer_, sizeof list_.tpRxBuffer_, entry_); }
    // A restarted tracked device is reached through the slot its latest report claimed.
    void Reopen() {
        list_.LookupReal(bus_, entry_.keyId, &entry_.tpBaseId);
        Open();
    }

    bool Wait(const DiagRequest& request, bool log = true) {
        return list_.WaitForFlags(session_, entry_, request.awaitedFlags, request.pollUs, log,
                                  std::chrono::milliseconds(request.timeoutMs));
    }
    // Sends the request's op byte and waits for its flags.
    bool Exchange(const DiagRequest& request, bool log = true) {
        session_.SendOp(entry_.busName, request.op);
        return Wait(request, log);
    }

    // The device restarted: wait for the inventory to hear from it (a kFlagTracked device only gets a
    // short pause) and for its claims to be what they were.
    int FollowRestart() {
        if (Has(kFlagTracked)) {
            SleepMs(kTrackedRestartPauseMs);
        } else if (list_.WaitReady(bus_, kRestartReadyWaitMs) != 0) {
            return ZORV_DI_DidNotGetDhcp;
        }
        for (int check = 0; list_.CountReal(bus_, entry_.keyId) != claims_; ++check) {
            if (check == kClaimChecks) return ZORV_DI_DidNotGetFullDhcp;
            SleepMs(kClaimCheckPauseMs);
        }
        return 0;
    }

    // Asks until the query reply says the application is not running: the bootloader is.
    int ConfirmBootloader() {
        for (int attempt = 0; attempt < kBootloaderCheckAttempts; ++attempt) {
            ClearFlags(kFlagAppRunning);
            if (Exchange(req::kQueryUpgrade, false) && !Has(kFlagAppRunning)) return 0;
            SleepMs(kBootloaderCheckPauseMs);
            if (tracked_) {
                SleepMs(kBootloaderCheckPauseMs);
                Reopen();
            }
        }
        return ZORV_DI_CouldNotConfirmBl;
    }

    // A bootloader that names a minimum application version refuses older files and unversioned
    // ones; when it still holds an application, that is started again before giving up.
    int CheckVersion(const QfwFile& file) {
        session_.SendOp(entry_.busName, req::kAppStatusUpgrade.op);
        ClearFlags(kFlagAppStatus | kFlagAppPresent | kFlagMinAppVersion);
        list_.WaitForFlags(session_, entry_, kFlagAppStatus, req::kAppStatusUpgrade.pollUs, true,
                           std::chrono::milliseconds(req::kAppStatusUpgrade.timeoutMs));
        if (!Has(kFlagMinAppVersion)) return 0;
        const uint16_t version = file.FirmwareVersion();
        const uint16_t minimum = protocol::diag::MinAppVersion(record_.minAppVersion);
        if (version >= minimum && version != kUnversionedFirmware) return 0;
        if (Has(kFlagAppStatus | kFlagAppPresent)) {
            if (tracked_) list_.ClearReady(bus_);
            Exchange(req::kLeaveBootloader);
        }
        return ZORV_DI_AppTooOld;
    }

    int SendSectors(QfwFile& file) {
        uint32_t address = 0;
        const uint8_t* data = nullptr;
        int read = file.FirstSector(address, data);
        while (read == 0) {
            const bool sent = Has(kFlagTracked)
                                  ? list_.UploadSector(entry_, session_, address, data, QfwFile::SectorDataSize()) == 0
                                  : SendSector(address, data);
            if (!sent) return ZORV_DI_CouldNotSendFlash;
            const uint32_t percent = file.Percent();
            if (percent >= kFirstSectorPercent && percent <= kLastSectorPercent) SetPercent(percent);
            read = file.NextSector(address, data);
        }
        // Open checked every sector, so the walk can only end past the last one.
        return read == -1 ? 0 : file.ErrorCode();
    }

    bool SendSector(uint32_t address, const uint8_t* data) {
        uint8_t* const tx = list_.txBuffer_;
        protocol::diag::WriteFlashHeader(tx, req::kFlashWrite.op, address);
        std::memcpy(tx + kSectorRequestHeader, data, QfwFile::SectorDataSize());
        return list_.AskWith(session_, record_, req::kFlashWrite, tx,
                             kSectorRequestHeader + QfwFile::SectorDataSize());
    }

    // The application answers the query with its running bit; a few tries, none of which changes
    // the result: the device is flashed.
    void ConfirmApplication() {
        for (int attempt = 0; attempt < kAppCheckAttempts; ++attempt) {
            SetPercent(kAppCheckPercent);
            session_.SendOp(entry_.busName, req::kQueryUpgrade.op);
            ClearFlags(kFlagQuery | kFlagAppRunning);
            if (Wait(req::kQueryUpgrade)) {
                if (Has(kFlagAppRunning)) return;
                SleepMs(kAppCheckPauseMs);
            } else if (tracked_) {
                Reopen();
            }
        }
    }

    DeviceList& list_;
    DeviceRecord& record_;
    DeviceEntry& entry_;
    const std::string bus_;
    TpSession session_;
    int claims_ = 0;
    bool tracked_ = false;
};

void DeviceList::StoreUpgradeProgress(int state, uint32_t percent) {
    // The percent goes first: a poll that sees the new state also sees its percent.
    if (percent != UINT32_MAX) upgradePercent_.store(percent, std::memory_order_release);
    if (state >= 0) upgradeState_.store(state, std::memory_order_release);
}

void DeviceList::GetUpgradeProgress(uint32_t& percent, bool& inProgress) const {
    const int state = upgradeState_.load(std::memory_order_acquire);
    if (state >= kStatePreparing && state <= kStateFinishing) {
        percent = upgradePercent_.load(std::memory_order_acquire);
        inProgress = true;
    } else {
        percent = state > kStateHighest ? 100 : 0;
        inProgress = false;
    }
}

int DeviceList::FieldUpgrade(DeviceEntry& entry, const uint8_t* bytes, uint32_t size) {
    const std::string bus = EntryText(entry.busName);
    DiagCanRings::Instance().OpenStream(bus.c_str(), kStreamTransport, 0);
    StoreUpgradeProgress(kStateIdle, UINT32_MAX);

    int result = ZORV_DI_InvalidDeviceSpec;
    if (DeviceRecord* record = FindRecord(bus, entry.keyId)) {
        result = UpgradeRun(*this, *record).Run(bytes, size);
    }

    // Whatever happened, the inventory hears from every device again before the refresh resumes.
    ClearReady(bus);
    RequestRepoll(bus, true);
    WaitReady(bus, kFinalReadyWaitMs);
    DiagCanRings::Instance().CloseStream();
    StoreUpgradeProgress(kStateIdle, UINT32_MAX);
    return result;
}

int DeviceList::FieldUpgradeEntry(DeviceEntry& entry, const uint8_t* bytes, uint32_t size, char* message,
                                  uint32_t capacity) {
    const int result = FieldUpgrade(entry, bytes, size);
    lastUpgradeResult_ = result;
    const std::string text = result == 0 ? std::string() : EntryText(entry.name) + " : " + ErrorCodeToString(result);

    // The refresh runs at full speed afterwards and re-opens every kFlagTracked device.
    AfterDeviceChange();

    if (message != nullptr && capacity > 0) {
        const std::size_t n = std::min<std::size_t>(text.size(), capacity - 1);
        std::memcpy(message, text.data(), n);
        message[n] = '\0';
    }
    return result;
}

int DeviceList::UploadSector(DeviceEntry& entry, TpSession& session, uint32_t address, const uint8_t* data,
                             uint32_t length) {
    // Sends one request and waits for its acknowledgement, once more after a pause when none came.
    const auto sendAndWait = [&](const DiagRequest& request, std::size_t bytes) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (attempt > 0) TransportSleep(std::chrono::milliseconds(req::kUploadRetryPauseMs));
            session.StartSend(entry.busName, txBuffer_, static_cast<uint16_t>(bytes), false);
            if (WaitForFlags(session, entry, request.awaitedFlags, request.pollUs, true,
                             std::chrono::milliseconds(request.timeoutMs))) {
                return true;
            }
        }
        return false;
    };

    for (uint32_t offset = 0; offset < length; offset += req::kUploadMaxChunk) {
        const uint32_t piece = std::min(req::kUploadMaxChunk, length - offset);
        protocol::diag::WriteUploadPieceHeader(txBuffer_, offset, piece);
        std::memcpy(txBuffer_ + kUploadPieceHeader, data + offset, piece);
        if (!sendAndWait(req::kUpload, kUploadPieceHeader + piece)) return ZORV_DI_CouldNotSendFlash;
    }
    protocol::diag::WriteFlashHeader(txBuffer_, req::kUploadEnd.op, address);
    if (!sendAndWait(req::kUploadEnd, 1 + 4)) return ZORV_DI_CouldNotSendFlash;
    return ZORV_DI_OKAY;
}

}  // namespace zorv::aldrith::diagnostics
