/*
 * Builds the fault section of a motor controller's report as one string. MotorControllerFaultText
 * runs two table-driven passes that append to the same stream and set bits in a shared flags
 * value. Each pass collects its rows separately first, so that a heading appears only when
 * something follows it. The first pass has to come before the second, which looks at whether the
 * stream is still empty to decide if the heading is due. The collected flags then select at most
 * one explanation.
 */
#include "diagnostics/selftest/formatters/motor_controller_faults.h"

#include <array>
#include <sstream>
#include <string_view>

#include "protocol/bit_field.h"
#include "protocol/mot_controller_frames.h"

namespace zorv::aldrith::diagnostics::selftest {

namespace {

namespace mc = protocol::mot_controller;
using protocol::Flag;

// Which supply fault a row stands for, most serious first; the explanation of the most serious
// one shown follows the table.
enum Explanation : int { kNoExplanation = 0, kUnderVbat = 1, kExcessiveUnderVbat = 2, kFullReset = 4 };

// Names the frame that holds a row's sticky bit; kNone marks a fault that has only a current
// state.
enum class StickyFrom { kFeedback0, kFeedback1, kNone };

struct FirstRow {
    std::string_view label;
    Flag now;  // general frame
    StickyFrom from;
    Flag sticky;
    // Text put on the same line after the sticky value, empty when the row needs none.
    std::string_view suffix;
    int explanation;
};

// Fills the sticky member of a row that has no sticky bit. It still denotes a readable position,
// so StickyOf has to settle kNone without reading it.
constexpr Flag kNoFlag{0, 0};
constexpr auto& kNow = mc::general::kFaults;
constexpr auto& kSticky0 = mc::sensor0::kStickyFaults;

// The now and sticky lists do not share indexes. Entry 5 of the now list has no sticky partner, so
// later ones sit one lower on the sticky side: now 6 pairs with sticky 5, 8 with 7 and 10 with 9.
// The partner of now 11 is in the other feedback frame.
constexpr std::array<FirstRow, 11> kFirstRows{{
    {"         Fwd Limit Switch:        ", kNow[1], StickyFrom::kFeedback0, *kSticky0[1], "", kNoExplanation},
    {"         Rev Limit Switch:        ", kNow[2], StickyFrom::kFeedback0, *kSticky0[2], "", kNoExplanation},
    {"           Fwd Soft Limit:        ", kNow[3], StickyFrom::kFeedback0, *kSticky0[3], "", kNoExplanation},
    {"           Rev Soft Limit:        ", kNow[4], StickyFrom::kFeedback0, *kSticky0[4], "", kNoExplanation},
    {"               Under Vbat:        ", kNow[0], StickyFrom::kFeedback0, *kSticky0[0], "", kUnderVbat},
    {"             Reset Dur En:        ", kNow[6], StickyFrom::kFeedback0, *kSticky0[5], "", kFullReset},
    {"                API error:        ", kNow[11], StickyFrom::kFeedback1, mc::sensor1::kStickyFault10, "",
     kNoExplanation},
    {"         Hardware Failure:        ", kNow[5], StickyFrom::kNone, kNoFlag, "", kNoExplanation},
    {"        Sens Out Of Phase:        ", kNow[8], StickyFrom::kFeedback0, *kSticky0[7], "", kNoExplanation},
    {"            Sens Overflow:        ", kNow[7], StickyFrom::kFeedback0, *kSticky0[6], "", kNoExplanation},
    {"               Remote LOS:        ", kNow[10], StickyFrom::kFeedback0, *kSticky0[9],
     "  Remote Sensor is missing on the bus.  Check the remote sensor, limit switch, soft limit source.",
     kNoExplanation},
}};
// Shown (always 0 now, 1 sticky) while the PID-1 sensor frame reports the dither.
constexpr std::string_view kDitherLabel = "      Robot Enable Dither:        ";

struct SecondRow {
    std::string_view label;
    Flag now;
    Flag sticky;
    int explanation;
};

// Where positions are written out, the sticky flag has the same second number as the current one
// and a first number four higher, as in {3, 0} and {7, 0}.
constexpr std::array<SecondRow, 10> kSecondRows{{
    {" Device Temperature Fault:        ", {3, 0}, {7, 0}, kNoExplanation},
    {"    CPU Temperature Fault:        ", {2, 7}, {6, 7}, kNoExplanation},
    {" Neutral Brake Curr Limit:        ", {2, 4}, {6, 4}, kNoExplanation},
    {"  Supply Unstable Voltage:        ", mc::extra_faults::kFaults[1], mc::extra_faults::kStickyFaults[1], kFullReset},
    {"        Stator Curr Limit:        ", {2, 2}, {6, 2}, kNoExplanation},
    {"        Supply Curr Limit:        ", {2, 3}, {6, 3}, kNoExplanation},
    {"       Supply Overvoltage:        ", mc::extra_faults::kFaults[0], mc::extra_faults::kStickyFaults[0], kFullReset},
    {"     Excessive Under Vbat:        ", {3, 7}, {7, 7}, kExcessiveUnderVbat},
    {"   Persis Storage Failure:        ", {3, 2}, {7, 2}, kNoExplanation},
    {" Integrated Sensor Failed:        ", {3, 4}, {7, 4}, kNoExplanation},
}};

constexpr std::string_view kHeading = "                (Fault)         (Now)   (Sticky) ";

struct ExplanationText {
    int flag;
    std::array<std::string_view, 3> lines;
};

// The order here is the priority, since only the first entry whose flag is set gets printed. It
// does not follow from the enum values alone, so a new entry must be placed by seriousness.
constexpr std::array<ExplanationText, 3> kExplanations{{
    {kFullReset,
     {"  A fault associated with a full device reset occurred  ",
      "  (Reset during enable, supply unstable, or supply overvoltage). ",
      "  This can happen if a breaker trip event occurs."}},
    {kExcessiveUnderVbat,
     {"  Motor drive disabled due to supply voltage spike below 4.9V.",
      "  Check battery and cable/power path.  This can be caused by an",
      "  intermittent-short/electrical-arc/spark event in power harness."}},
    {kUnderVbat,
     {"  Supply voltage is less than 6.5V.  Check battery and cable/power path.  ",
      "  Motor drive can still be requested however some robot-controllers ",
      "  (main controller) may disable robot to protect itself."}},
}};

void WriteHeading(std::ostream& out) { out << '\n' << "Faults" << '\n' << kHeading << '\n'; }

// feedback0 must not be null here, which MotorControllerFaultText ensures. feedback1 may be null,
// and its fault then counts as not sticky.
bool StickyOf(const FirstRow& row, const uint8_t* feedback0, const uint8_t* feedback1) {
    switch (row.from) {
        case StickyFrom::kFeedback0:
            return protocol::ReadFlag(feedback0, row.sticky);
        case StickyFrom::kFeedback1:
            return feedback1 != nullptr && protocol::ReadFlag(feedback1, row.sticky);
        case StickyFrom::kNone:
            return false;
    }
    return false;
}

// The first table's rows; returns whether any row was shown and ORs the explanations into flags.
void WriteFirstTable(std::ostream& out, const uint8_t* general, const uint8_t* feedback0, const uint8_t* feedback1,
                     int& flags) {
    const bool dither = feedback1 != nullptr && protocol::ReadFlag(feedback1, mc::sensor1::kRobotEnableDither);
    // Rows are held back here because the heading has to precede them and is wanted only if there
    // are some.
    std::ostringstream rows;
    bool any = false;
    for (const FirstRow& row : kFirstRows) {
        const bool now = protocol::ReadFlag(general, row.now);
        const bool sticky = StickyOf(row, feedback0, feedback1);
        if (!now && !sticky) continue;
        any = true;
        flags |= row.explanation;
        rows << row.label << (now ? 1 : 0) << "        ";
        // A fault without a sticky copy leaves the column blank, so that it cannot be mistaken for
        // a sticky value of 0.
        if (row.from != StickyFrom::kNone) rows << (sticky ? 1 : 0);
        rows << row.suffix << '\n';
    }
    // The dither row sets no explanation flag, but it is enough by itself to bring up the heading.
    if (dither) rows << kDitherLabel << 0 << "        " << 1 << '\n';
    // Leaving the stream untouched here tells WriteSecondTable that the heading is still to be
    // written.
    if (!any && !dither) return;
    WriteHeading(out);
    out << rows.str();
}

void WriteSecondTable(std::ostream& out, const uint8_t* faults, int& flags) {
    std::ostringstream rows;
    for (const SecondRow& row : kSecondRows) {
        const bool now = protocol::ReadFlag(faults, row.now);
        const bool sticky = protocol::ReadFlag(faults, row.sticky);
        if (!now && !sticky) continue;
        flags |= row.explanation;
        rows << row.label << (now ? 1 : 0) << "        " << (sticky ? 1 : 0) << '\n';
    }
    // An empty stream reports position 0 and a failed one -1, so both count as having no rows.
    if (rows.tellp() <= 0) return;
    // Both tables share one heading. Anything already in the stream came from the first table,
    // which begins with it.
    if (out.tellp() <= 0) WriteHeading(out);
    out << rows.str();
}

}  // namespace

std::string MotorControllerFaultText(const uint8_t* general, const uint8_t* feedback0, const uint8_t* feedback1,
                                     const uint8_t* secondFaults) {
    std::ostringstream out;
    int flags = 0;
    if (general != nullptr && feedback0 != nullptr) WriteFirstTable(out, general, feedback0, feedback1, flags);
    if (secondFaults != nullptr) WriteSecondTable(out, secondFaults, flags);
    // If Under Vbat and Reset Dur En are both shown, flags is 1 | 4 = 5 and only the full-reset
    // text is printed, because the loop stops at its first match.
    for (const ExplanationText& text : kExplanations) {
        if ((flags & text.flag) == 0) continue;
        out << '\n' << text.lines[0] << '\n' << text.lines[1] << '\n' << text.lines[2] << '\n' << '\n';
        break;
    }
    return out.str();
}

}  // namespace zorv::aldrith::diagnostics::selftest
