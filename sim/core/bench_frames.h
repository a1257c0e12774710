#pragma once

#include <cstdint>
#include <map>
#include <string_view>

#include "sim/core/frame_sink.h"
#include "sim/core/status_frame_scheduler.h"

namespace zorv::aldrith::sim {

// A test bench carried by any simulated device: it stands in for the devices that have no simulation
// library of their own, emitting frames of any ID and watching the robot frames of any ID. It is
// reached through physics names; IDs and data are hex, one blank between tokens:
//   input "BenchFrame <id> <data>"  value = period: 0 sends once now; a whole 1..60000 sends now and
//                                   then every period ms of simulated time, replacing an earlier
//                                   periodic bench frame of that ID; < 0 stops it.
//   input "BenchWatch <id>"         non-zero (re)starts watching that exact ID at count 0; 0 stops.
//   value "BenchSeen <id>"          robot frames of the ID seen since the watch began, -1 unwatched.
//   value "BenchSeen <id> <i>"      byte i (decimal) of the latest one, -1 when none or i >= its length.
// A malformed name or period gives -2.
class BenchFrames {
public:
    static constexpr double kMaxPeriodMs = 60000;

    // Whether a physics name belongs to the bench (rather than to the device's own physics).
    static bool Owns(std::string_view name) { return name.starts_with("Bench"); }

    int SetInput(std::string_view name, double value, FrameSink& sink);
    int GetValue(std::string_view name, double& value) const;
    // Sends the periodic bench frames that fall due after elapsedMs of simulated time.
    void Advance(int elapsedMs, FrameSink& sink);
    // A robot frame shown to the library; kept when its ID is watched.
    void OnRobotFrame(uint32_t arbId, const uint8_t* data, uint8_t len);

    size_t WatchCount() const { return watches_.size(); }

private:
    static constexpr uint8_t kMaxPayload = 8;

    struct Frame {
        uint8_t len = 0;
        uint8_t data[kMaxPayload] = {};
    };
    struct Watch {
        double seen = 0;
        bool any = false;
        Frame latest;
    };

    std::map<uint32_t, Frame> periodic_;  // by arbitration ID
    StatusFrameScheduler schedule_;        // keyed by full arbitration ID
    std::map<uint32_t, Watch> watches_;
};

}  // namespace zorv::aldrith::sim
