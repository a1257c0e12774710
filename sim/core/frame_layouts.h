#pragma once

// Where the frames of our simulated devices live: the API parts, the fixed IDs, and the status frames
// each motor controller sends with their periods and scramble-selector positions. The one place the
// simulated devices read these from; the byte layouts themselves are written out next to the code that
// fills them (motor_controller_status_frames.cpp, config_param_frame.h).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "protocol/status_frame_scrambling.h"

namespace zorv::aldrith::sim::frames {

// The robot-enable frame every device on the bus hears: byte 0 bit 0 = enabled.
inline constexpr uint32_t kRobotEnableId = 0x000401BF;

// API parts (manufacturer bits included) shared by the devices that speak the parameter protocol.
inline constexpr uint32_t kResetStatusApi = 0x41500;
inline constexpr uint32_t kFirmwareVersionApi = 0x41780;
inline constexpr uint32_t kParamRequestApi = 0x41800;
inline constexpr uint32_t kParamResponseApi = 0x41840;
inline constexpr uint32_t kParamSetApi = 0x41880;

// Motor-controller frames from the robot.
inline constexpr uint32_t kControlApi = 0x40080;
inline constexpr uint32_t kMotionProfilePointApi = 0x40140;
inline constexpr uint32_t kMotionProfileAuxPointApi = 0x40240;

// Motor-controller status frames.
inline constexpr uint32_t kStatusGeneralApi = 0x401C0;           // output, limit switches, mode, faults
inline constexpr uint32_t kStatusFeedback0Api = 0x41440;         // selected sensor (PID 0), sticky faults
inline constexpr uint32_t kStatusQuadratureApi = 0x41480;        // quadrature sensor, pins
inline constexpr uint32_t kStatusAnalogTempVbatApi = 0x414C0;    // bus voltage, analog, temperature
inline constexpr uint32_t kStatusPulseWidthApi = 0x415C0;        // pulse-width sensor
inline constexpr uint32_t kStatusMotionProfileApi = 0x41600;     // bottom-buffer state
inline constexpr uint32_t kStatusTrajectory0Api = 0x41640;       // active trajectory (PID 0)
inline constexpr uint32_t kStatusFeedback1Api = 0x416C0;         // selected sensor (PID 1), layout flag
inline constexpr uint32_t kStatusClosedLoop0Api = 0x41700;       // error, integral, derivative (PID 0)
inline constexpr uint32_t kStatusClosedLoop1Api = 0x41740;       // same for PID 1
inline constexpr uint32_t kStatusTrajectory1Api = 0x41C00;       // active trajectory (PID 1) / heading
inline constexpr uint32_t kStatusExtraFaultsApi = 0x41280;       // supply fault bits, never scrambled
inline constexpr uint32_t kStatusIntegratedSensorApi = 0x42500;  // brushless model only
inline constexpr uint32_t kStatusCurrentsApi = 0x41240;          // brushless model only, little-endian

// A periodic status frame: its default period, and where byte 7 keeps its scramble selector (none for
// the frames that are never scrambled).
struct StatusFrameSpec {
    uint32_t apiPart;
    uint32_t periodMs;
    std::optional<protocol::ScrambleSelectorBits> selector;
};

using protocol::ScrambleSelectorBits;

// The frames every motor-controller model sends. Periods follow the host's expected-period table; the
// frames that table does not list get periods well inside the host's 255 ms staleness limit.
inline constexpr std::array kMotorControllerStatusFrames = {
    StatusFrameSpec{kStatusGeneralApi, 10, ScrambleSelectorBits::kBits6_5},
    StatusFrameSpec{kStatusFeedback0Api, 20, ScrambleSelectorBits::kBits1_0},
    StatusFrameSpec{kStatusQuadratureApi, 160, ScrambleSelectorBits::kBits4_3},
    StatusFrameSpec{kStatusAnalogTempVbatApi, 160, ScrambleSelectorBits::kBits7_6},
    StatusFrameSpec{kStatusPulseWidthApi, 160, ScrambleSelectorBits::kBits1_0},
    StatusFrameSpec{kStatusTrajectory0Api, 160, ScrambleSelectorBits::kBits7_6},
    StatusFrameSpec{kStatusFeedback1Api, 250, ScrambleSelectorBits::kBits7_6},
    StatusFrameSpec{kStatusClosedLoop0Api, 160, ScrambleSelectorBits::kBits1_0},
    StatusFrameSpec{kStatusClosedLoop1Api, 250, ScrambleSelectorBits::kBits1_0},
    StatusFrameSpec{kStatusTrajectory1Api, 160, ScrambleSelectorBits::kBits7_6},
    StatusFrameSpec{kStatusExtraFaultsApi, 100, std::nullopt},
    // The host paces motion-profile points on this frame's echo, so it comes often.
    StatusFrameSpec{kStatusMotionProfileApi, 10, std::nullopt},
};

// The brushless model's own frames, sent besides the ones above.
inline constexpr std::array kBrushlessOwnStatusFrames = {
    StatusFrameSpec{kStatusIntegratedSensorApi, 20, ScrambleSelectorBits::kBits1_0},
    StatusFrameSpec{kStatusCurrentsApi, 20, std::nullopt},
};

template <size_t A, size_t B>
constexpr std::array<StatusFrameSpec, A + B> Join(const std::array<StatusFrameSpec, A>& a,
                                                  const std::array<StatusFrameSpec, B>& b) {
    std::array<StatusFrameSpec, A + B> all{};
    for (size_t i = 0; i < A; ++i) all[i] = a[i];
    for (size_t i = 0; i < B; ++i) all[A + i] = b[i];
    return all;
}

inline constexpr auto kBrushlessControllerStatusFrames = Join(kMotorControllerStatusFrames, kBrushlessOwnStatusFrames);

// The firmware-version frame goes out at this period until the host says it has read it.
inline constexpr uint32_t kFirmwareVersionPeriodMs = 160;

// The spec of a status frame by API part among the given tables; null when not listed.
inline const StatusFrameSpec* FindStatusFrame(std::span<const StatusFrameSpec> table, uint32_t apiPart) {
    for (const StatusFrameSpec& spec : table) {
        if (spec.apiPart == apiPart) return &spec;
    }
    return nullptr;
}

}  // namespace zorv::aldrith::sim::frames
