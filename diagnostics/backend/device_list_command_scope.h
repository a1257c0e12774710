#pragma once

#include "diagnostics/backend/device_list.h"
#include "diagnostics/transport/diag_can_rings.h"
#include "diagnostics/transport/diag_stream_kind.h"

namespace zorv::aldrith::diagnostics {

// The frame of every device command: the transport stream of the device's bus is open and the task
// state idle on the way in; on every way out the stream is closed and the task state is idle again,
// and a command that reached a device whose state it changes lets the refresh catch up at full speed.
class DeviceList::CommandScope {
public:
    CommandScope(DeviceList& list, const DeviceEntry& entry) : list_(list), bus_(EntryText(entry.busName)) {
        DiagCanRings::Instance().OpenStream(bus_.c_str(), kStreamTransport, 0);
        list_.SetTaskState(kTaskIdle);
    }
    ~CommandScope() {
        DiagCanRings::Instance().CloseStream();
        list_.SetTaskState(kTaskIdle);
        if (changed_) list_.AfterDeviceChange();
    }
    CommandScope(const CommandScope&) = delete;
    CommandScope& operator=(const CommandScope&) = delete;

    void DeviceChanged() { changed_ = true; }

private:
    DeviceList& list_;
    const std::string bus_;
    bool changed_ = false;
};

}  // namespace zorv::aldrith::diagnostics
