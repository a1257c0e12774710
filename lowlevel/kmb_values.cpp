/*
 * Takes one reading of the power panel in a single pass: each status frame is received, its
 * channel fields go into a local table, and the bus voltage comes from the last frame. A failed
 * receive does not end the pass, so the outputs are still written and the return code tells
 * whether they are complete.
 */
#include "lowlevel/kmb_values.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "lowlevel/device_lowlevel.h"
#include "platform/can/network_state_manager.h"
#include "protocol/power_panel_frames.h"

namespace zorv::aldrith::lowlevel {

namespace kmb = protocol::kmb;
using platform::can::NetworkStateManager;

ErrorCode KMB_GetValues(int deviceNumber, double* busVoltage, double* currents, int capacity, int* count) {
    if (busVoltage == nullptr || count == nullptr || (currents == nullptr && capacity > 0)) {
        return error::kInvalidParam;
    }
    const uint32_t base = protocol::arbid::MakeId(kmb::kFamilyBase, 0, static_cast<uint32_t>(deviceNumber));
    std::array<int32_t, kmb::kChannels> raw{};
    uint8_t last[8] = {};
    ErrorCode result = error::kOk;
    for (size_t frame = 0; frame < std::size(kmb::kStatusApi); ++frame) {
        uint64_t word = 0;
        uint8_t len = 0;
        uint32_t timestamp = 0;
        const ErrorCode rc = NetworkStateManager::GetInstance().GetRxFrame("", base | kmb::kStatusApi[frame], word, len,
                                                                           kmb::kStatusMaxAgeMs, true, timestamp);
        // Whatever a failed receive left in word is dropped, so this frame's channels decode as
        // zeros.
        if (rc != error::kOk) word = 0;
        if (result == error::kOk) result = rc;
        uint8_t data[8];
        std::memcpy(data, &word, sizeof data);
        const size_t first = frame * kmb::kChannelsPerFrame;
        // Sixteen channels do not divide evenly over three frames; the bound on first + i stops
        // the unpacking at channel 15.
        for (size_t i = 0; i < kmb::kChannelsPerFrame && first + i < raw.size(); ++i) {
            raw[first + i] = protocol::ReadField(data, kmb::kChannel[i]);
        }
        // After the loop this holds the final frame; if that one is missing, the voltage comes out
        // as kOffsetVolts, not 0.
        std::memcpy(last, data, sizeof last);
    }
    // Computed in single precision, as the panel's own figures are.
    const float volts =
        static_cast<float>(protocol::ReadField(last, kmb::kVoltage)) * kmb::kVoltsPerBit + kmb::kOffsetVolts;
    *busVoltage = volts;
    *count = 0;
    if (capacity > 0) {
        const int k = std::min(capacity, kmb::kChannels);
        for (int i = 0; i < k; ++i) currents[i] = raw[static_cast<size_t>(i)] * kmb::kAmperesPerBit;
        *count = k;
    }
    return result;
}

}  // namespace zorv::aldrith::lowlevel
