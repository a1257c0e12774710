// A small robot program, written as a robot programmer would write one: it includes only the public
// headers and links the shared library. Three simulated motor controllers, one of each model:
//
//   motor 1 (Morvo QRK)   percent output, stepping up to 50 %
//   motor 2 (Pellan TVK)  closed-loop position: three rotations
//   motor 3 (Morvo ZD)    a buffered motion profile: five rotations along a smooth curve
//
// Every 100 ms, for three seconds, it reads position (rotations), velocity (rotations per second),
// output current and bus voltage of each motor; then it prints them as one table, in one write,
// destroys everything and exits. The library writes its own lines to the same standard output while
// the program runs (its start-up message comes 3 s after the first device is created): printed row
// by row, the table would have those lines inside it.
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <string>
#include <thread>

#include "zorv_aldrith/buff_traj_point_stream.h"
#include "zorv_aldrith/global.h"
#include "zorv_aldrith/logger.h"
#include "zorv_aldrith/mot_controller.h"

namespace {

// Wait for each configuration reply: it comes within milliseconds, and a busy machine may delay it.
constexpr int kTimeoutMs = 500;
constexpr int kPercentOutput = 0;      // control modes
constexpr int kPosition = 1;
constexpr int kMotionProfile = 6;
constexpr double kQuadratureUnitsPerRotation = 4096;  // motors 1 and 2: quadrature encoder
constexpr double kIntegratedUnitsPerRotation = 2048;  // motor 3: its integrated sensor
// The robot stays enabled this long after each feed: the loop feeds every 100 ms, and a loop that runs
// late on a busy machine must not let the motors drop out.
constexpr int kFeedTimeoutMs = 300;

struct Motor {
    const char* label;
    void* handle;
    double unitsPerRotation;
};

// Stops the program with a readable message when a call fails.
void Check(int result, const char* what) {
    if (result == 0) return;
    char text[128];
    std::fprintf(stderr, "%s failed: %d (%s)\n", what, result, c_Logger_GetShortDescription(result, text, sizeof text));
    std::exit(1);
}

// A smooth move of `rotations` made of `points` points of `pointMs` each: position along half a
// cosine, velocity its derivative. Positions in sensor units, velocities in units per 100 ms.
void* MakeSmoothMove(double rotations, double unitsPerRotation, int points, int pointMs) {
    constexpr double kPi = std::numbers::pi;
    void* stream = c_BuffTrajPointStream_Create1();
    const double distance = rotations * unitsPerRotation;
    const double totalMs = static_cast<double>(points) * pointMs;
    for (int i = 1; i <= points; ++i) {
        const double t = i * pointMs / totalMs;
        const double position = distance * (1.0 - std::cos(kPi * t)) / 2.0;
        const double velocity = distance * kPi / 2.0 * std::sin(kPi * t) / totalMs * 100.0;
        Check(c_BuffTrajPointStream_Write(stream, 0, 0, i == points, false, pointMs, false, position, velocity, 0.0,
                                          0.0, 0.0, 0.0),
              "writing a trajectory point");
    }
    return stream;
}

// Appends printf-style text to the table.
[[gnu::format(printf, 2, 3)]] void Appendf(std::string& table, const char* format, ...) {
    char text[256];
    std::va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    table += text;
}

void AppendHeader(std::string& table, const Motor (&motors)[3]) {
    Appendf(table, "%6s", "time");
    for (const Motor& m : motors) Appendf(table, " | %-27s", m.label);
    Appendf(table, " | %6s\n", "bus");
    Appendf(table, "%6s", "s");
    for (int i = 0; i < 3; ++i) Appendf(table, " | %8s %8s %7s  ", "rot", "rot/s", "A");
    Appendf(table, " | %6s\n", "V");
}

// Reads each motor's position, velocity and current, and the bus voltage, into one row.
void AppendRow(std::string& table, double seconds, const Motor (&motors)[3]) {
    Appendf(table, "%6.1f", seconds);
    double volts = 0;
    for (const Motor& m : motors) {
        int32_t position = 0;
        int32_t velocity = 0;  // units per 100 ms
        double amps = 0;
        c_MotController_GetSelectedSensorPosition(m.handle, &position, 0);
        c_MotController_GetSelectedSensorVelocity(m.handle, &velocity, 0);
        c_MotController_GetOutputCurrent(m.handle, &amps);
        c_MotController_GetBusVoltage(m.handle, &volts);
        Appendf(table, " | %8.2f %8.2f %7.2f  ", position / m.unitsPerRotation, velocity * 10.0 / m.unitsPerRotation,
                amps);
    }
    Appendf(table, " | %6.2f\n", volts);
}

}  // namespace

int main() {
    const int32_t version = c_GetAldrithVersion();
    std::printf("Library version %d.%d.%d, simulated motor controllers\n\n", (version >> 16) & 0xFF,
                (version >> 8) & 0xFF, version & 0xFF);

    Motor motors[3] = {
        {"motor 1 Morvo QRK: percent", c_MotController_Create2(1, "Morvo QRK", ""), kQuadratureUnitsPerRotation},
        {"motor 2 Pellan TVK: position", c_MotController_Create2(2, "Pellan TVK", ""), kQuadratureUnitsPerRotation},
        {"motor 3 Morvo ZD: profile", c_MotController_Create2(3, "Morvo ZD", ""), kIntegratedUnitsPerRotation},
    };

    // Gains of the two closed loops (slot 0). The position loop damps its move with kD; the profile
    // feeds its velocity forward instead: kF is full output (1023) over the motor's free speed in
    // sensor units per 100 ms.
    struct Gains {
        void* handle;
        double kP, kI, kD, kF;
    };
    const Gains gains[] = {
        {motors[1].handle, 0.4, 0.0, 8.0, 0.0},
        {motors[2].handle, 0.4, 0.0, 0.0, 1023.0 / (100.0 * kIntegratedUnitsPerRotation / 10.0)},
    };
    for (const Gains& g : gains) {
        Check(c_MotController_Config_kP(g.handle, 0, kTimeoutMs, g.kP), "kP");
        Check(c_MotController_Config_kI(g.handle, 0, kTimeoutMs, g.kI), "kI");
        Check(c_MotController_Config_kD(g.handle, 0, kTimeoutMs, g.kD), "kD");
        Check(c_MotController_Config_kF(g.handle, 0, kTimeoutMs, g.kF), "kF");
    }

    // The robot is enabled while it keeps feeding the watchdog. Give the enable state and the first
    // status frames a moment to arrive before commanding anything.
    c_FeedEnable(kFeedTimeoutMs);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    c_FeedEnable(kFeedTimeoutMs);
    const auto start = std::chrono::steady_clock::now();
    auto seconds = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };

    // Motor 3 follows 100 points of 20 ms: five rotations in two seconds.
    void* stream = MakeSmoothMove(5.0, kIntegratedUnitsPerRotation, 100, 20);
    Check(c_MotController_StartMotionProfile(motors[2].handle, stream, 10, kMotionProfile), "start motion profile");
    Check(c_MotController_Set_4(motors[1].handle, kPosition, 0, 3.0 * kQuadratureUnitsPerRotation, 0.0),
          "position command");

    std::printf("Driving for three seconds...\n");
    std::fflush(stdout);
    std::string table = "\n";
    AppendHeader(table, motors);
    for (int tick = 0; tick <= 30; ++tick) {  // three seconds, a row every 100 ms
        const double percent = tick < 10 ? tick * 0.05 : 0.5;
        Check(c_MotController_Set_4(motors[0].handle, kPercentOutput, 0, percent, 0.0), "percent command");
        c_FeedEnable(kFeedTimeoutMs);
        AppendRow(table, seconds(), motors);
        std::this_thread::sleep_until(start + std::chrono::milliseconds(100 * (tick + 1)));
    }
    bool finished = false;
    c_MotController_IsMotionProfileFinished(motors[2].handle, &finished);
    Appendf(table, "\nmotion profile %s\n", finished ? "finished" : "still running");
    // One write: the library's lines, which go through the same standard output, come before or after.
    std::fwrite(table.data(), 1, table.size(), stdout);
    std::fflush(stdout);

    // Stop feeding: the robot disables and the controllers go neutral.
    c_FeedEnable(0);
    c_BuffTrajPointStream_Destroy(stream);
    for (const Motor& m : motors) c_MotController_Destroy(m.handle);
    return 0;
}
