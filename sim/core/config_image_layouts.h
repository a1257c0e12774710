#pragma once

// The config image of each simulated device kind: its length, its format word (little-endian word 0)
// and, word by word, which config parameter each image word shows. A device keeps one store: an
// image word that shows a parameter is read from that parameter and writing it sets the parameter,
// so the config-parameter protocol and the diagnostic image always agree, and the parameters'
// defaults are the factory image. A word without a parameter (said next to each table) is kept as
// the bytes last written, 0 from the factory. Every image word is a little-endian u32.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "protocol/device_families.h"
#include "protocol/device_params.h"
#include "protocol/frame_codec.h"
#include "protocol/mot_controller_params.h"
#include "protocol/vortisk_frames.h"

namespace zorv::aldrith::sim {

// How an image word holds its parameter's raw value.
enum class ImageWordForm : uint8_t {
    kRaw,           // the raw value itself
    kInvertedFlag,  // 1 when the parameter is 0, else 0
};

struct ImageView {
    uint32_t word;
    int param;
    uint32_t ordinal = 0;
    ImageWordForm form = ImageWordForm::kRaw;
};

struct ConfigImageLayout {
    uint32_t sizeBytes;
    uint32_t formatWord;
    std::span<const ImageView> views;
};

inline uint32_t ImageWordOf(const ImageView& view, int32_t paramValue) {
    if (view.form == ImageWordForm::kInvertedFlag) return paramValue == 0 ? 1 : 0;
    return static_cast<uint32_t>(paramValue);
}
inline int32_t ParamValueOf(const ImageView& view, uint32_t word) {
    if (view.form == ImageWordForm::kInvertedFlag) return word == 0 ? 1 : 0;
    return static_cast<int32_t>(word);
}

// A word of an image; a word beyond its end reads 0 and is not written.
inline uint32_t ReadImageWord(std::span<const uint8_t> image, uint32_t index) {
    const size_t at = size_t{index} * 4;
    if (at + 4 > image.size()) return 0;
    return protocol::codec::ReadULe(image.data(), static_cast<int>(at), 4);
}
inline void WriteImageWord(std::vector<uint8_t>& image, uint32_t index, uint32_t value) {
    const size_t at = size_t{index} * 4;
    if (at + 4 > image.size()) return;
    protocol::codec::WriteLe(image.data(), static_cast<int>(at), 4, value);
}
inline bool HasImageWord(std::span<const uint8_t> image, uint32_t index) { return size_t{index} * 4 + 4 <= image.size(); }

namespace image_layouts {

namespace mc = protocol::mot_controller::param;
namespace vx = protocol::vortisk::param;
using protocol::device_param::kCustomParam;
using enum ImageWordForm;

template <size_t A, size_t B>
constexpr std::array<ImageView, A + B> Join(const std::array<ImageView, A>& a, const std::array<ImageView, B>& b) {
    std::array<ImageView, A + B> joined{};
    for (size_t i = 0; i < A; ++i) joined[i] = a[i];
    for (size_t i = 0; i < B; ++i) joined[A + i] = b[i];
    return joined;
}

// One closed-loop slot's nine words, from word 34 + 9 x slot.
constexpr std::array<ImageView, 9> SlotViews(uint32_t slot) {
    const uint32_t b = 34 + 9 * slot;
    return {{{b, mc::kSlotP, slot},
             {b + 1, mc::kSlotI, slot},
             {b + 2, mc::kSlotD, slot},
             {b + 3, mc::kSlotF, slot},
             {b + 4, mc::kSlotIntegralZone, slot},
             {b + 5, mc::kSlotAllowableError, slot},
             {b + 6, mc::kSlotMaxIntegralAccumulator, slot},
             {b + 7, mc::kSlotPeakOutput, slot},
             {b + 8, mc::kSlotClosedLoopPeriod, slot}}};
}

// The words both motor-controller images share, besides the slots (words 1-27 and 31-88). Word 1
// (neutral mode) and word 70 (the auxiliary loop's polarity) have no parameter: the neutral mode
// travels in the control frame, and no parameter carries the polarity.
inline constexpr std::array<ImageView, 47> kSharedMotorControllerViews{{
    {2, mc::kLimitSwitchNormalOpenOrClose, 0},
    {3, mc::kLimitSwitchNormalOpenOrClose, 1},
    {4, mc::kForwardSoftLimitThreshold},
    {5, mc::kReverseSoftLimitThreshold},
    {6, mc::kForwardSoftLimitEnable},
    {7, mc::kReverseSoftLimitEnable},
    {8, mc::kPeakOutputForward},
    {9, mc::kNominalOutputForward},
    {10, mc::kPeakOutputReverse},
    {11, mc::kNominalOutputReverse},
    {12, mc::kVoltageCompSaturation},
    {13, mc::kVelocityMeasurementPeriod},
    {14, mc::kVelocityMeasurementWindow},
    {15, mc::kVoltageMeasurementFilter},
    {16, mc::kSelectedFeedbackSensor, 0},
    {17, mc::kSelectedFeedbackSensor, 1},
    {18, mc::kSelectedFeedbackCoefficient, 0},
    {19, mc::kSelectedFeedbackCoefficient, 1},
    {20, mc::kLimitSwitchSource, 0},
    {21, mc::kLimitSwitchSource, 1},
    {22, mc::kLimitSwitchRemoteDeviceId, 0},
    {23, mc::kLimitSwitchRemoteDeviceId, 1},
    {24, mc::kSensorTerm, 0},  // sum 0, sum 1, difference 0, difference 1
    {25, mc::kSensorTerm, 1},
    {26, mc::kSensorTerm, 2},
    {27, mc::kSensorTerm, 3},
    {31, mc::kOpenLoopRamp},
    {32, mc::kClosedLoopRamp},
    {33, mc::kNeutralDeadband},
    {71, mc::kRemoteSensorDeviceId, 0},
    {72, mc::kRemoteSensorDeviceId, 1},
    {73, mc::kRemoteSensorSource, 0},
    {74, mc::kRemoteSensorSource, 1},
    {75, mc::kMotionCruiseVelocity},
    {76, mc::kMotionAcceleration},
    {77, mc::kMotionProfileBasePeriod},
    {78, mc::kMotionProfileTrajectoryInterpolation, 0, kInvertedFlag},  // the word says "no interpolation"
    {79, mc::kFeedbackNotContinuous},
    {80, mc::kRemoteSensorClosedLoopDisableNeutralOnLOS},
    {81, mc::kClearPositionOnLimitF},
    {82, mc::kClearPositionOnLimitR},
    {83, mc::kClearPositionOnQuadIdx},
    {84, mc::kLimitSwitchDisableNeutralOnLOS},
    {85, mc::kSoftLimitDisableNeutralOnLOS},
    {86, mc::kPulseWidthPeriodEdgesPerRot},
    {87, mc::kPulseWidthPeriodFilterWindowSz},
    {88, mc::kMotionSCurveStrength},
}};

inline constexpr auto kSlotViews = Join(Join(SlotViews(0), SlotViews(1)), Join(SlotViews(2), SlotViews(3)));

// The brushed models: words 28-30 are the peak limit, its duration and the continuous limit.
inline constexpr auto kMotorControllerViews = Join(Join(kSharedMotorControllerViews, kSlotViews),
                                                   std::array<ImageView, 3>{{
                                                       {28, mc::kPeakCurrentLimit},
                                                       {29, mc::kPeakCurrentDuration},
                                                       {30, mc::kContinuousCurrentLimit},
                                                   }});

// The brushless model: words 28-30 and 89 are the supply limit (ordinal 0), 90-93 the stator limit
// (ordinal 1). Words 94-97 (neutral-brake and regen-brake limits) have no parameter.
inline constexpr auto kMorvoZdViews = Join(Join(kSharedMotorControllerViews, kSlotViews),
                                           std::array<ImageView, 13>{{
                                               {28, mc::kPeakCurrentLimit, 0},
                                               {29, mc::kCurrentLimitTriggerTime, 0},
                                               {30, mc::kContinuousCurrentLimit, 0},
                                               {89, mc::kCurrentLimitEnable, 0},
                                               {90, mc::kPeakCurrentLimit, 1},
                                               {91, mc::kCurrentLimitTriggerTime, 1},
                                               {92, mc::kContinuousCurrentLimit, 1},
                                               {93, mc::kCurrentLimitEnable, 1},
                                               {98, kCustomParam, 0},
                                               {99, kCustomParam, 1},
                                               {100, mc::kIntegratedSensorAbsoluteRange},
                                               {101, mc::kIntegratedSensorInitializationStrategy},
                                               {102, mc::kIntegratedSensorOffset},
                                           }});

// Every word of the encoder's image is a parameter; the unit text is two words of parameter 442.
inline constexpr ImageView kVortiskViews[] = {
    {1, vx::kAbsoluteSensorRange},
    {2, vx::kSensorInitializationStrategy},
    {3, vx::kSensorDirection},
    {4, vx::kMagnetOffset},
    {5, vx::kVelocityMeasurementPeriod},
    {6, vx::kVelocityMeasurementWindow},
    {7, kCustomParam, 0},
    {8, kCustomParam, 1},
    {9, vx::kUnitCode, 0},
    {10, vx::kUnitCode, 1},
    {11, vx::kFeedbackCoefficient},
    {12, vx::kFeedbackTimeBase},
};

// A family's image: its size and format word from the families table, its words from the views.
constexpr ConfigImageLayout LayoutOf(protocol::DeviceFamilyId family, std::span<const ImageView> views) {
    const protocol::ConfigImageSize image = protocol::FamilyRow(family).ConfigImage();
    return {image.bytes, image.formatWord, views};
}

inline constexpr ConfigImageLayout kMorvoQrk = LayoutOf(protocol::DeviceFamilyId::kMorvoQrk, kMotorControllerViews);
inline constexpr ConfigImageLayout kPellanTvk = LayoutOf(protocol::DeviceFamilyId::kPellanTvk, kMotorControllerViews);
inline constexpr ConfigImageLayout kMorvoZd = LayoutOf(protocol::DeviceFamilyId::kMorvoZd, kMorvoZdViews);
inline constexpr ConfigImageLayout kVortisk = LayoutOf(protocol::DeviceFamilyId::kVortisk, kVortiskViews);
// The first IMU model's image holds one setting, "Invert" in word 31, which no parameter carries.
// (The second model's schema-coded image is its parameters, see TirrelImuDevice.)
inline constexpr ConfigImageLayout kTirrelImu = LayoutOf(protocol::DeviceFamilyId::kTirrelImu, {});

}  // namespace image_layouts
}  // namespace zorv::aldrith::sim
