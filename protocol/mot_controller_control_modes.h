#pragma once

// The control modes of the motor controllers: the number a robot program passes as controlMode to
// c_MotController_Set_4 (and StartMotionProfile) and that the main control frame carries in its 4-bit
// mode field. The device layer checks a mode against its rules by these numbers; the simulated
// controllers act on them. The comment after each is what the mode does with demand0 (the README's
// table of control modes is generated from these lines: keep one line each).

namespace zorv::aldrith::protocol::mot_controller::control_mode {

inline constexpr int kPercentOutput = 0;     // output as a fraction of full, -1 to 1
inline constexpr int kPosition = 1;          // closed loop to a position in selected-sensor units
inline constexpr int kVelocity = 2;          // closed loop to a velocity in sensor units per 100 ms
inline constexpr int kCurrent = 3;           // drives a stator current in mA
inline constexpr int kFollower = 5;          // follows another controller (the simulation holds neutral)
inline constexpr int kMotionProfile = 6;     // buffered trajectory points (c_MotController_StartMotionProfile)
inline constexpr int kTrapezoidMove = 7;     // trapezoidal move to a position (parameters 410 and 411)
inline constexpr int kMotionProfileArc = 10; // buffered points with the auxiliary loop
inline constexpr int kMusicTone = 13;        // a tone, Morvo ZD only (the simulation holds neutral)
inline constexpr int kDisabled = 15;         // neutral output

}  // namespace zorv::aldrith::protocol::mot_controller::control_mode
