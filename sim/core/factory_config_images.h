#pragma once

// The config image each simulated device kind powers up with and returns to on a factory default:
// its length, its format word (little-endian word 0) and the fields that are not 0, as word index
// and value. Every image word is a little-endian u32.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace zorv::aldrith::sim {

struct ConfigImageWord {
    uint32_t index;
    int32_t value;
};

struct FactoryConfigImage {
    uint32_t sizeBytes;
    uint32_t formatWord;
    std::span<const ConfigImageWord> words;
};

// A word of an image; a word beyond its end reads 0 and is not written.
inline uint32_t ReadImageWord(std::span<const uint8_t> image, uint32_t index) {
    const size_t at = size_t{index} * 4;
    if (at + 4 > image.size()) return 0;
    return uint32_t{image[at]} | (uint32_t{image[at + 1]} << 8) | (uint32_t{image[at + 2]} << 16) |
           (uint32_t{image[at + 3]} << 24);
}
inline void WriteImageWord(std::vector<uint8_t>& image, uint32_t index, uint32_t value) {
    const size_t at = size_t{index} * 4;
    if (at + 4 > image.size()) return;
    for (size_t i = 0; i < 4; ++i) image[at + i] = static_cast<uint8_t>(value >> (8 * i));
}
inline bool HasImageWord(std::span<const uint8_t> image, uint32_t index) { return size_t{index} * 4 + 4 <= image.size(); }

namespace factory_images {

// The motor controllers share their field layout; the brushless model's image is longer.
inline constexpr ConfigImageWord kMotorControllerWords[] = {
    {8, 1023}, {10, -1023}, {12, 3072}, {13, 100}, {14, 64}, {18, 65536}, {19, 65536},
    {41, 1023}, {50, 1023}, {59, 1023}, {68, 1023}, {42, 1}, {51, 1}, {60, 1}, {69, 1},
};

// The encoder's unit "degrees" packed in words 9-10, coefficient 360/4096 x 2^27, time base 1.
inline constexpr ConfigImageWord kVortiskWords[] = {
    {9, 0x72676564}, {10, 0x00736565}, {11, 11796480}, {12, 1},
};

inline constexpr FactoryConfigImage kMorvoQrk{356, 2, kMotorControllerWords};
inline constexpr FactoryConfigImage kPellanTvk{356, 2, kMotorControllerWords};
inline constexpr FactoryConfigImage kMorvoZd{412, 2, kMotorControllerWords};
inline constexpr FactoryConfigImage kVortisk{52, 1, kVortiskWords};
inline constexpr FactoryConfigImage kTirrelImu{128, 1, {}};

}  // namespace factory_images
}  // namespace zorv::aldrith::sim
