/*
 * Turns the status frames of one followed motor controller into named plot samples. A request
 * first returns what the store holds, then sets the target, bus and channel mask; the worker's
 * ticks read the stream session and pass its frames to the decoder. Both sides change the session
 * and target under mutex_, while the store has a lock of its own and can be read without it.
 * Decoding looks the frame up in a table of layouts, descrambles a copy and scales the selected
 * fields. Closed-loop frames have two layouts, and a sensor1 frame must arrive first to tell which
 * one applies.
 */
#include "diagnostics/control/plotter.h"

#include <bit>
#include <chrono>
#include <span>
#include <string_view>

#include "diagnostics/backend/diag_error_code.h"
#include "diagnostics/control/motor_controller_target.h"
#include "protocol/arbitration_id.h"
#include "protocol/bit_field.h"
#include "protocol/frame_row.h"
#include "protocol/mot_controller_frames.h"
#include "protocol/status_frame_scrambling.h"

namespace zorv::aldrith::diagnostics {
namespace {

namespace mc = protocol::mot_controller;
using protocol::FieldForm;
using protocol::FrameRow;

// A field of a frame row by its name; a wrong name stops the build.
consteval FieldForm FieldOf(const FrameRow& row, std::string_view name) {
    for (const protocol::FieldRow& field : row.fields) {
        if (std::string_view(field.name) == name) return field.form;
    }
    // Reached only when no field matches; a throw cannot be part of a constant evaluation, so the
    // compiler rejects the call.
    throw "the frame row has no such field";
}

// One channel of a sample: the raw integer read from the field is multiplied by scale to give the
// plotted number.
struct PlotValue {
    const char* channel;
    FieldForm field;
    double scale;
};

// How one layout of a frame is read.
struct PlotLayout {
    // Identity matters here: DecodeFrame compares this address to recognise the sensor1 frame, so
    // it must point at the shared row and not at a copy.
    const FrameRow* row;
    std::array<PlotValue, 3> values;
    int count;
};

// A frame that carries channels: the mask bits that select it and, for the closed-loop frames,
// the wide layout besides the compact one.
struct PlotGroup {
    // One overlapping bit is enough to select the whole group: with mask 0x002 the 0x00E group
    // still stores all three of its values.
    uint32_t channelBits;
    PlotLayout layout;
    bool hasWideLayout;
    PlotLayout wideLayout;
};

constexpr double kWhole = 1.0;
// Brings the output to a fraction and not a percentage: a raw 1023 becomes about 1.0 and a raw
// -1023 about -1.0.
constexpr double kOutputFullScale = 1023.0;

// The scaled values keep their product: a value sent with its low bits dropped is eight times
// the field, whatever the field's own width.
constexpr PlotGroup kGroups[] = {
    {0x001, {&mc::general::kFrame, {{{"MotorOutput", FieldOf(mc::general::kFrame, "outputPercent"), 1.0 / kOutputFullScale}}}, 1},
     false, {}},
    {0x00E,
     {&mc::sensor0::kFrame,
      {{{"SensorPos", FieldOf(mc::sensor0::kFrame, "position"), kWhole},
        {"SensorVel", FieldOf(mc::sensor0::kFrame, "velocity"), kWhole},
        {"Current", FieldOf(mc::sensor0::kFrame, "supplyCurrent"), mc::sensor0::kAmpsPerSupplyCurrentUnit}}},
      3},
     false, {}},
    {0x030,
     {&mc::sensor1::kFrame,
      {{{"SensorPos1", FieldOf(mc::sensor1::kFrame, "position"), kWhole},
        {"SensorVel1", FieldOf(mc::sensor1::kFrame, "velocity"), kWhole}}},
      2},
     false, {}},
    {0x040, {&mc::closed_loop::kFrame0, {{{"CloseLoopErr0", FieldOf(mc::closed_loop::kFrame0, "error"), kWhole}}}, 1},
     true, {&mc::closed_loop::kWideFrame0, {{{"CloseLoopErr0", FieldOf(mc::closed_loop::kWideFrame0, "error"), kWhole}}}, 1}},
    {0x080, {&mc::closed_loop::kFrame1, {{{"CloseLoopErr1", FieldOf(mc::closed_loop::kFrame1, "error"), kWhole}}}, 1},
     true, {&mc::closed_loop::kWideFrame1, {{{"CloseLoopErr1", FieldOf(mc::closed_loop::kWideFrame1, "error"), kWhole}}}, 1}},
    {0x300,
     {&mc::trajectory::kFrame0,
      {{{"ActTrajPos", FieldOf(mc::trajectory::kFrame0, "position"), kWhole},
        {"ActTrajVel", FieldOf(mc::trajectory::kFrame0, "velocity"), kWhole}}},
      2},
     false, {}},
};

// Sits in the sensor1 frame but describes the closed-loop frames, which is why DecodeFrame carries
// the answer over from one frame to later ones.
constexpr FieldForm kCompactLayoutFlag = FieldOf(mc::sensor1::kFrame, "compactClosedLoopLayout");
constexpr double kSecondsPerUs = 1e-6;

// Matches on the compact layout's API part only, so a wide closed-loop frame is found through its
// compact row. Null means the frame carries no plot channel.
const PlotGroup* GroupOf(uint32_t apiPart) {
    for (const PlotGroup& group : kGroups) {
        if (group.layout.row->apiPart == apiPart) return &group;
    }
    return nullptr;
}

// Changes the data in place, so it must run once per frame copy. A row without a selector is left
// as received, and so is data whose selector names one of the plain forms.
void Descramble(uint8_t data[8], const FrameRow& row, int deviceNumber) {
    if (!row.selector) return;
    switch (protocol::ReadScrambleSelector(data, *row.selector)) {
        case protocol::ScrambleSelector::kScheme1:
            Plotter_DescrambleScheme1(data);
            break;
        case protocol::ScrambleSelector::kScheme2:
            Plotter_DescrambleScheme2(data, deviceNumber);
            break;
        case protocol::ScrambleSelector::kPlain:
        case protocol::ScrambleSelector::kPlainAlternate:
            break;
    }
}

}  // namespace

void Plotter_DescrambleScheme1(uint8_t data[8]) {
    // The key terms are derived on the first call and kept; initialisation of a local static is
    // thread-safe, so callers on several threads need no lock for it.
    static const protocol::Scheme1KeyTerms terms =
        protocol::DeriveScheme1KeyTerms(protocol::kMotControllerScheme1KeyTable);
    protocol::DescrambleScheme1(data, terms);
}

// Unlike scheme 1, this one also depends on the device number, which the decoder takes from the
// arbitration ID of the same frame.
void Plotter_DescrambleScheme2(uint8_t data[8], int deviceNumber) {
    static const protocol::Scheme2KeyTerms terms =
        protocol::DeriveScheme2KeyTerms(protocol::kMotControllerScheme2KeyTable);
    protocol::DescrambleScheme2(data, terms, deviceNumber);
}

Plotter::Plotter(DiagCanPort& port, bool startWorker) : port_(port) {
    if (!startWorker) return;
    worker_.Start([this] {
        while (!worker_.WaitForStop(NextRest())) Step();
    });
}

Plotter::~Plotter() { Stop(); }

void Plotter::Stop() { worker_.Stop(std::chrono::milliseconds(kStopWaitMs)); }

// The reply is filled before the device is checked, so a device that is not a motor controller
// still gets the stored samples and the current mask along with the error.
int Plotter::HandleRequest(const DeviceEntry& device, const QueryMap& query, nlohmann::json& reply) {
    store_.Serialize(reply);
    reply["Channels"] = channelMask_.load();
    const std::string bus = EntryText(device.busName);
    const uint32_t target = DiagnosticControlId(device.keyId);
    if (!IsMotorControllerId(device.keyId)) return ZORV_DI_FeatureNotSupported;

    bool workerIdle;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Must be read before target_ is assigned below, because that assignment is what ends the
        // idle state.
        workerIdle = target_ == kNoTarget;
        // The bus is compared too, since the same ID on another bus is another device. Closing
        // after bus_ has changed still works because the close uses sessionBus_.
        if (target != target_ || bus != bus_) {
            target_ = target;
            bus_ = bus;
            CloseSessionLocked();
            OpenSessionLocked();
        }
        // The default of -1 marks an absent key and keeps the mask. A value that does not read as
        // a number gives 0, which deselects all channels.
        const int channels = QueryGetInt(query, "channels", -1);
        if (channels >= 0) channelMask_ = static_cast<uint32_t>(channels);
        // Capacity follows the number of mask bits: 0x3 has two, giving 2 * 50 = 100 samples, and
        // a mask of 0 gives a capacity of 0.
        store_.SetCapacity(static_cast<uint32_t>(std::popcount(channelMask_.load())) * kSamplesPerChannel);
    }
    // Needed only when the worker may be in its hour-long rest. It comes after the lock is
    // released, so the woken worker does not run straight into a mutex still held here.
    if (workerIdle) worker_.Wake();
    return ZORV_DI_OKAY;
}

std::chrono::milliseconds Plotter::NextRest() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return target_ == kNoTarget ? kIdleRest : std::chrono::milliseconds(kTickMs);
}

void Plotter::Step() {
    std::lock_guard<std::mutex> lock(mutex_);
    // This is also the retry path: a failed open leaves session_ at 0, so the next tick tries
    // again. Without a target both calls return at once.
    if (session_ == 0) OpenSessionLocked();
    DecodeLocked();
}

uint32_t Plotter::Session() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return session_;
}

// -1 while unknown, 0 for the compact layout, 1 for the wide one.
int Plotter::ClosedLoopLayout() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return closedLoopLayout_;
}

// Needs mutex_ held and no open session, because session_ is overwritten without closing what it
// named.
void Plotter::OpenSessionLocked() {
    if (target_ == kNoTarget) return;
    uint32_t session = 0;
    // ID and mask are both limited to the device bits, so the stream takes frames of this device
    // whatever their API part.
    const int status = port_.OpenStream(session, target_ & kSessionMask, kSessionMask, kSessionDepth, bus_);
    if (status != 0) {
        // A half-open session is closed; the next tick tries again.
        if (session != 0) port_.CloseStream(session, bus_);
        session = 0;
    }
    session_ = session;
    // Kept beside the session because bus_ may move to another bus before this session is closed.
    sessionBus_ = bus_;
}

void Plotter::CloseSessionLocked() {
    if (session_ == 0) return;
    port_.CloseStream(session_, sessionBus_);
    session_ = 0;
}

void Plotter::DecodeLocked() {
    if (session_ == 0) return;
    uint32_t count = 0;
    const int status = port_.ReadStream(session_, frames_.data(), kFramesPerTick, count, sessionBus_);
    // The session is replaced at once but not read until the next tick. Other statuses are not
    // examined: count starts at 0, so a read that reports no frames decodes nothing.
    if (status == kSessionInvalid) {
        CloseSessionLocked();
        OpenSessionLocked();
        return;
    }
    const uint32_t mask = channelMask_.load();
    for (uint32_t i = 0; i < count && i < kFramesPerTick; ++i) DecodeFrame(frames_[i], mask);
}

void Plotter::DecodeFrame(const platform::can::_canframe_t& frame, uint32_t mask) {
    // The descramblers and field reads work on eight bytes, so a shorter frame cannot be decoded.
    if (frame.len < 8) return;
    const PlotGroup* group = GroupOf(frame.arbID & protocol::arbid::kManufacturerApiMask);
    if (group == nullptr) return;
    uint8_t data[8];
    std::copy(frame.data, frame.data + 8, data);
    const bool sensor1 = group->layout.row == &mc::sensor1::kFrame;
    const bool closedLoop = group->hasWideLayout;
    // Dropped until a sensor1 frame has settled the layout, since reading with the wrong one would
    // give false values.
    if (closedLoop && closedLoopLayout_ < 0) return;
    const PlotLayout& layout = closedLoop && closedLoopLayout_ == 1 ? group->wideLayout : group->layout;
    Descramble(data, *layout.row, static_cast<int>(protocol::arbid::DeviceNumber(frame.arbID)));
    // Comes after the descrambling, which the flag needs to be readable, and before the mask
    // check, so the layout is learned even when no sensor1 channel is selected.
    if (sensor1) closedLoopLayout_ = protocol::ReadAny(data, kCompactLayoutFlag) != 0 ? 0 : 1;
    if ((mask & group->channelBits) == 0) return;

    PlotSample sample;
    // Microseconds to seconds: a stamp of 2500000 becomes 2.5.
    sample.time = frame.timeStampUs * kSecondsPerUs;
    sample.count = layout.count;
    for (int i = 0; i < layout.count; ++i) {
        sample.names[i] = layout.values[i].channel;
        sample.values[i] = static_cast<double>(protocol::ReadAny(data, layout.values[i].field)) * layout.values[i].scale;
    }
    store_.Add(std::move(sample));
}

}  // namespace zorv::aldrith::diagnostics
