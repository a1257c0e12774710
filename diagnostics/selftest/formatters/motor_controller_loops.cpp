/*
 * Decodes the closed-loop and trajectory frames of a motor controller and writes them as indented
 * report lines. A PID frame does not describe its own layout, so DecodePidFrame takes the PID-1
 * sensor frame along with it and returns plain numbers for WritePidValues. The header and
 * trajectory writers leave out what the caller marks as unknown, and the frames passed in must not
 * be null.
 */
#include "diagnostics/selftest/formatters/motor_controller_loops.h"

#include "diagnostics/selftest/formatters/motor_controller_texts.h"
#include "diagnostics/selftest/number_text.h"
#include "diagnostics/selftest/sensor_lines.h"
#include "protocol/bit_field.h"
#include "protocol/mot_controller_frames.h"

namespace zorv::aldrith::diagnostics::selftest {

namespace mc = protocol::mot_controller;

PidValues DecodePidFrame(const uint8_t sensor1Frame[8], const uint8_t pidFrame[8]) {
    namespace f = mc::closed_loop;
    PidValues v;
    // One flag in the sensor frame decides the layout for either PID loop, so both frames should
    // belong to the same device.
    if (protocol::ReadFlag(sensor1Frame, mc::sensor1::kCompactClosedLoopLayout)) {
        v.error = protocol::ReadScaled(pidFrame, f::kCompactError);
        v.accumulator = protocol::ReadScaled(pidFrame, f::kCompactIntegral);
        v.derivative = protocol::ReadScaled(pidFrame, f::kCompactDerivative);
    } else {
        v.error = protocol::ReadField(pidFrame, f::kWideErrorAllBits);
        v.accumulator = protocol::ReadField(pidFrame, f::kWideIntegral);
        v.derivative = protocol::ReadField(pidFrame, f::kWideDerivative);
    }
    return v;
}

void WritePidHeader(std::ostream& report, const std::string& title, int slotSelect, int feedbackDevice,
                    const std::string& sensorText) {
    report << title << '\n';
    // Zero is a real device number and is printed; only negative values mean unknown. The slot
    // select below follows the same rule.
    if (feedbackDevice >= 0) report << "  Feedback: " << FeedbackDeviceName(feedbackDevice) << '\n';
    if (!sensorText.empty()) report << "  " << sensorText << '\n';
    if (slotSelect >= 0) report << "  Slot Select: " << slotSelect << '\n';
}

void WritePidValues(std::ostream& report, const PidValues& values) {
    report << "  " << "Err: " << values.error << " u" << "   |   " << "iacc: " << values.accumulator << " u-ms"
           << "   |   " << "derr: " << values.derivative << " u/ms" << '\n';
}

void WriteTrajectoryLines(std::ostream& report, const uint8_t frame[8], int slot) {
    namespace f = mc::trajectory;
    // The raw fields go to PosVelText together with their times-eight flags, so no scaling may be
    // applied here.
    report << "  Targets:"
           << PosVelText(protocol::ReadField(frame, f::kPosition.field), protocol::ReadField(frame, f::kVelocity.field),
                         protocol::ReadFlag(frame, f::kPosition.timesEight),
                         protocol::ReadFlag(frame, f::kVelocity.timesEight))
           << '\n';
    report << "  ArbFeedFwd:" << ArbFeedFwdPercentText(protocol::ReadField(frame, f::kArbFeedFwd)) << '\n';
    report << "  Valid:" << (protocol::ReadFlag(frame, f::kValid) ? "T" : "F") << '\n';
    if (slot >= 0) report << "  PID Slot:" << slot << '\n';
}

}  // namespace zorv::aldrith::diagnostics::selftest
