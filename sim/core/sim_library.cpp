/*
 * Routes engine calls to the simulated devices of one family and carries their frames back. A
 * handle maps to a device number, which indexes the slot holding the device and its optional
 * diagnostic responder. Work on slots, handles and the outbox happens under one mutex; frames sent
 * meanwhile queue in the outbox and reach the engine callback only after the mutex is released.
 * Create must come before a handle is of use, and Bind before frames can reach the engine.
 */
#include "sim/core/sim_library.h"

#include <algorithm>
#include <cstring>

#include "protocol/arbitration_id.h"
#include "protocol/error_codes.h"
#include "sim/core/frame_layouts.h"

namespace zorv::aldrith::sim {
namespace {

namespace arbid = protocol::arbid;

std::vector<uint8_t> Bytes(const uint8_t* data, uint8_t len) {
    return data == nullptr ? std::vector<uint8_t>() : std::vector<uint8_t>(data, data + len);
}

}  // namespace

void SimLibrary::Bind(const protocol::_SimLibInterface_t& lib) {
    // Atomic because SendTaken reads the pointer without holding the mutex.
    frameFromDevice_.store(lib.FrameFromDevice);
    hooks_.OnBind(lib.FrameFromDevice);
}

int SimLibrary::Create(int deviceNumber, uint64_t* handle) {
    if (const int forced = hooks_.OnCreate(); forced != error::kOk) return Fail(forced);
    // The range check must precede the indexing of slots_, which has exactly kMaxDeviceNumber + 1
    // entries.
    if (handle == nullptr || deviceNumber < 0 || deviceNumber > kMaxDeviceNumber) return Fail(error::kInvalidParam);
    const auto number = static_cast<uint32_t>(deviceNumber);
    std::lock_guard<std::mutex> lock(mutex_);
    DeviceSlot& slot = slots_[number];
    if (!family_.oneDevicePerNumber || !slot.device) {
        // Handles name a number, not a device, so old handles left in the map would silently reach
        // the replacement.
        std::erase_if(handles_, [number](const auto& entry) { return entry.second == number; });
        auto device = family_.makeDevice(number, family_.familyBase, *this);
        slot.responder.reset();  // it refers to the device it replaces
        if (identity_ != nullptr) {
            device->AttachDiagIdentity(*identity_);
            FrameSink& sink = *this;
            slot.responder = std::make_unique<DiagResponder>(*device, sink);
        }
        // Inputs a test asked for before the device existed, e.g. the firmware version it powers up with.
        for (const auto& [name, value] : hooks_.CreationInputs(number)) SetDevicePhysicsInput(*device, name, value);
        // Stored only after the creation inputs. Those find the responder through the slot, so it
        // has to be in place before them, while the device itself is passed by reference.
        slot.device = std::move(device);
        // The slot's advancingHandle may still name an erased handle; AdvancesDevice notices that
        // and lets the first handle updated take over.
        slot.initialised = false;
        // The new device brings its own bench and a replaced one takes its watches away, so the
        // total has to be recounted once the slot holds the new device.
        CountBenchWatches();
    }
    // Numbers count up from 1 and are not reused, so a stale handle cannot come to mean a newer
    // device, and 0 stays free to mean no handle.
    const uint64_t newHandle = nextHandle_++;
    handles_[newHandle] = number;
    *handle = newHandle;
    return error::kOk;
}

int SimLibrary::Init(uint64_t handle) {
    if (const int forced = hooks_.OnInit(); forced != error::kOk) return Fail(forced);
    int result;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        DeviceSlot* slot = SlotOfHandle(handle);
        if (slot == nullptr) {
            result = error::kInvalidHandle;
        } else if (!slot->initialised) {
            // Set before the call, so a device whose Init fails is not initialised again; a later
            // Init on it returns kOk.
            slot->initialised = true;
            result = slot->device->Init();
            if (slot->responder) slot->responder->OnInit();
        } else {
            result = error::kOk;  // another handle to a running device
        }
    }
    // Must stay outside the locked block: FlushOutbox locks the same non-recursive mutex.
    FlushOutbox();
    return result == error::kOk ? result : Fail(result);
}

void SimLibrary::Update(uint64_t handle, int elapsedMs) {
    std::vector<OutgoingFrame> frames;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        DeviceSlot* slot = SlotOfHandle(handle);
        if (slot == nullptr || !AdvancesDevice(handle, *slot)) return;
        SimDevice* device = slot->device.get();
        if (hooks_.Recording()) {
            // Recorded after the AdvancesDevice check, so with two handles on one device only the
            // update that moves it is logged.
            hooks_.Record({RecordedEvent::Kind::Update, 0, {}, device->DeviceNumber(), elapsedMs});
        }
        DiagResponder* responder = slot->responder.get();
        // A device in its bootloader runs no application: no state changes, no status frames.
        if (responder == nullptr || !responder->InBootloader()) device->Update(elapsedMs);
        // The responder and the bench get the elapsed time even while the device is in its
        // bootloader.
        if (responder != nullptr) responder->Update(elapsedMs);
        device->Bench().Advance(elapsedMs, *this);
        // Taken under the same lock: the engine updates every device every millisecond, and a
        // second lock per update only to look at the outbox would cost as much as the update.
        if (!outbox_.empty()) frames = TakeOutboxLocked();
    }
    SendTaken(frames);
}

int SimLibrary::SetPhysicsInput(uint64_t handle, const std::string& name, double value) {
    // Runs before the mutex is taken, so a delay here does not hold up calls for other devices.
    hooks_.DelayPhysicsInput();
    int result;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        SimDevice* device = DeviceOf(handle);
        if (device == nullptr) {
            result = error::kInvalidHandle;
        } else if (BenchFrames::Owns(name)) {
            result = device->Bench().SetInput(name, value, *this);
            // A bench input can change what the bench watches, and OnFrameFromRobot skips the
            // benches while the total is 0.
            CountBenchWatches();
        } else {
            result = SetDevicePhysicsInput(*device, name, value);
        }
    }
    FlushOutbox();
    return result == error::kOk ? result : Fail(result);
}

int SimLibrary::GetPhysicsValue(uint64_t handle, const std::string& name, double& value) {
    int result;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        SimDevice* device = DeviceOf(handle);
        if (device == nullptr) {
            result = error::kInvalidHandle;
        } else if (BenchFrames::Owns(name)) {
            result = device->Bench().GetValue(name, value);
        } else if (!Answers(*device, name, PhysicsAccess::kValue)) {
            result = error::kInvalidParam;
        } else {
            const DiagResponder* responder = slots_[device->DeviceNumber()].responder.get();
            // An empty optional means the diagnostic side does not handle the name, and the device
            // is asked instead; a result, even an error, is final.
            const std::optional<int> diagnostic =
                responder == nullptr ? std::nullopt : responder->GetPhysicsValue(name, value);
            result = diagnostic ? *diagnostic : device->GetPhysicsValue(name, value);
        }
    }
    return result == error::kOk ? result : Fail(result);
}

int SimLibrary::GetLastError() {
    // A forced error hides the stored one without overwriting it. Successful calls do not reset
    // the stored error.
    if (const auto forced = hooks_.ForcedLastError()) return *forced;
    return lastError_.load();
}

int SimLibrary::OnFrameFromRobot(uint32_t arbId, uint8_t len, const uint8_t* data) {
    // Null data counts as an empty payload whatever length was given, and a length of 12 is cut to
    // 8. Both happen before the bytes are copied or passed on.
    if (data == nullptr) len = 0;
    len = std::min(len, SimDevice::kMaxPayload);
    // Benches and the recording come before the family filter, so they also see frames meant for
    // other families or for absent devices.
    if (benchWatches_.load(std::memory_order_relaxed) != 0) ShowToBenches(arbId, data, len);
    if (hooks_.Recording()) hooks_.Record({RecordedEvent::Kind::FrameFromRobot, arbId, Bytes(data, len), 0, 0});
    if (arbId == frames::kRobotEnableId) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ForEachDevice([&](DeviceSlot& slot) {
                // The enable frame reaches devices that are not initialised yet, but not those in
                // their bootloader, where no application runs to hear it.
                if (!slot.responder || !slot.responder->InBootloader()) slot.device->OnRobotEnableFrame(data, len);
            });
        }
        FlushOutbox();
        return error::kOk;
    }
    if (identity_ != nullptr && DiagResponder::IsBroadcast(arbId)) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            OnDiagnosticBroadcast(arbId, data, len);
        }
        FlushOutbox();
        return error::kOk;
    }
    if (arbid::Family(arbId) != family_.familyBase) return error::kOk;
    int result = error::kOk;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        DeviceSlot* slot = SlotOf(arbid::DeviceNumber(arbId));
        if (slot == nullptr) return error::kOk;
        DiagResponder* responder = slot->responder.get();
        // Diagnostic IDs are handled in the bootloader too. Other frames are dropped there, and
        // the sender still gets kOk.
        if (responder != nullptr && DiagResponder::IsDiagnosticId(arbId)) {
            responder->OnFrame(arbId, data, len);
        } else if (responder == nullptr || !responder->InBootloader()) {
            result = slot->device->OnFrameFromRobot(arbId, data, len);
        }
    }
    FlushOutbox();
    // Applies only to frames addressed to an existing device of this family. Neither this result
    // nor the device's own goes through Fail, so GetLastError does not report them.
    if (const int forced = hooks_.FrameFromRobotResult(); forced != error::kOk) return forced;
    return result;
}

void SimLibrary::DeliverFrame(uint32_t arbId, uint8_t len, const uint8_t* data, uint32_t deviceNumber) {
    if (data == nullptr) len = 0;
    len = std::min(len, SimDevice::kMaxPayload);
    if (hooks_.Recording()) {
        hooks_.Record({RecordedEvent::Kind::DeliveredFrame, arbId, Bytes(data, len), deviceNumber, 0});
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        DeviceSlot* slot = SlotOf(deviceNumber);
        if (slot == nullptr) return;
        slot->device->OnDeliveredFrame(arbId, data, len);
        // The hook's reply repeats the delivered payload under another ID. It is queued under the
        // mutex like a device's own frame.
        if (const auto replyId = hooks_.DeliverReplyId()) Send(*replyId, data, len);
    }
    FlushOutbox();
}

int SimLibrary::GetSubscribedIds(uint64_t handle, std::vector<uint32_t>& ids) {
    std::lock_guard<std::mutex> lock(mutex_);
    const SimDevice* device = DeviceOf(handle);
    if (device == nullptr) return Fail(error::kInvalidHandle);
    // IDs are appended; whatever the caller's vector already holds stays.
    device->AppendSubscribedIds(ids);
    hooks_.AppendSubscriptions(device->DeviceNumber(), ids);
    return error::kOk;
}

// Called by devices, responders and benches while the library holds the mutex, so it only queues.
// The payload is copied because the caller's buffer may be a local, as in SimDevice::Update.
void SimLibrary::Send(uint32_t arbId, const uint8_t* data, uint8_t len) {
    OutgoingFrame frame{arbId, data == nullptr ? uint8_t{0} : std::min(len, SimDevice::kMaxPayload), {}};
    if (frame.len != 0) std::memcpy(frame.data, data, frame.len);
    outbox_.push_back(frame);
}

namespace {

// Per thread, the buffer that the last send of this thread emptied; its capacity goes back into
// the outbox at the next take. A send that reaches the library again on the same thread finds it
// moved out and empty, so the two never share a buffer.
template <typename Frame>
std::vector<Frame>& SpareOutbox() {
    thread_local std::vector<Frame> spare;
    return spare;
}

}  // namespace

std::vector<SimLibrary::OutgoingFrame> SimLibrary::TakeOutboxLocked() {
    std::vector<OutgoingFrame> frames = std::move(SpareOutbox<OutgoingFrame>());
    frames.clear();
    // The queued frames move out and the outbox receives the emptied spare with its capacity.
    frames.swap(outbox_);
    return frames;
}

void SimLibrary::SendTaken(std::vector<OutgoingFrame>& frames) {
    if (frames.empty()) return;
    const auto send = frameFromDevice_.load();
    // Until a callback is bound, the taken frames are discarded, not kept for later.
    if (send != nullptr) {
        for (const OutgoingFrame& frame : frames) send(frame.arbId, frame.len, frame.data);
    }
    frames.clear();
    std::vector<OutgoingFrame>& spare = SpareOutbox<OutgoingFrame>();
    // A nested send may have left its own buffer here during the loop, so the larger of the two is
    // kept.
    if (frames.capacity() > spare.capacity()) spare.swap(frames);
}

void SimLibrary::FlushOutbox() {
    std::vector<OutgoingFrame> frames;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (outbox_.empty()) return;
        frames = TakeOutboxLocked();
    }
    SendTaken(frames);
}

bool SimLibrary::AdvancesDevice(uint64_t handle, DeviceSlot& slot) const {
    uint64_t& advancing = slot.advancingHandle;
    uint64_t& previous = slot.lastUpdateHandle;
    // Two updates in a row through one handle: the advancing handle is no longer updated.
    if (advancing != handle && (advancing == 0 || previous == handle || handles_.count(advancing) == 0)) {
        advancing = handle;
    }
    // Example with handles 1 and 2: updates 1, 2, 1, 2 advance through 1 only. If 1 then stops,
    // the next update through 2 follows another through 2 and takes over at once. Had the order
    // been 2, 1, the first lone update through 2 would still be refused and the second would take
    // over.
    previous = handle;
    return advancing == handle;
}

SimLibrary::DeviceSlot* SimLibrary::SlotOf(uint32_t number) {
    return number < slots_.size() && slots_[number].device ? &slots_[number] : nullptr;
}

void SimLibrary::OnDiagnosticBroadcast(uint32_t arbId, const uint8_t* data, uint8_t len) {
    ForEachDevice([&](DeviceSlot& slot) {
        // Unlike the enable frame, broadcasts skip a device until Init has run, so it does not
        // answer before it has powered up.
        if (slot.responder && slot.initialised) slot.responder->OnBroadcast(arbId, data, len);
    });
}

bool SimLibrary::Answers(const SimDevice& device, const std::string& name, PhysicsAccess access) {
    const auto tables = device.PhysicsNameTables();
    // A device without tables accepts any name.
    return tables.empty() || sim::Answers(tables, name, access);
}

int SimLibrary::SetDevicePhysicsInput(SimDevice& device, const std::string& name, double value) {
    if (!Answers(device, name, PhysicsAccess::kInput)) return error::kInvalidParam;
    if (DiagResponder* responder = slots_[device.DeviceNumber()].responder.get()) {
        if (const std::optional<int> result = responder->SetPhysicsInput(name, value)) return *result;
    }
    return device.SetPhysicsInput(name, value);
}

SimLibrary::DeviceSlot* SimLibrary::SlotOfHandle(uint64_t handle) {
    const auto number = handles_.find(handle);
    return number == handles_.end() ? nullptr : SlotOf(number->second);
}

SimDevice* SimLibrary::DeviceOf(uint64_t handle) {
    DeviceSlot* slot = SlotOfHandle(handle);
    return slot == nullptr ? nullptr : slot->device.get();
}

int SimLibrary::Fail(int result) {
    lastError_.store(result);
    return result;
}

void SimLibrary::CountBenchWatches() {
    size_t watches = 0;
    ForEachDevice([&](DeviceSlot& slot) { watches += slot.device->Bench().WatchCount(); });
    benchWatches_.store(watches, std::memory_order_relaxed);
}

void SimLibrary::ShowToBenches(uint32_t arbId, const uint8_t* data, uint8_t len) {
    // Takes and releases the mutex by itself, so OnFrameFromRobot must call it before its own
    // locked blocks.
    std::lock_guard<std::mutex> lock(mutex_);
    ForEachDevice([&](DeviceSlot& slot) { slot.device->Bench().OnRobotFrame(arbId, data, len); });
}

std::unique_ptr<SimDevice> MakePlainDevice(uint32_t deviceNumber, uint32_t familyBase, FrameSink& sink) {
    // With no overrides, BuildStatusFrame returns false, so such a device sends no status frames.
    return std::make_unique<SimDevice>(deviceNumber, familyBase, sink);
}

}  // namespace zorv::aldrith::sim
