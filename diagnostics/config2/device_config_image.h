#pragma once

#include <array>
#include <cstdint>

#include "protocol/device_families.h"

// The device config image: a device's whole configuration as little-endian u32 words, word 0
// being the format word. The record travels by reference between the diagnostics server, the
// device backend and the config groups.
namespace zorv::aldrith::diagnostics::config2 {

inline constexpr uint32_t kImageDataBytes = 4096;

struct DeviceConfigImage {
    // Bytes the holder may use; a store refuses an image whose capacity is below the model's size.
    uint32_t capacity = kImageDataBytes;
    // Zeroed on creation so that no word is ever read from uninitialised memory.
    std::array<uint8_t, kImageDataBytes> data{};
    // Bytes in use, set by the storing aggregate or by whoever read the image from a device.
    uint32_t length = 0;
};
static_assert(sizeof(DeviceConfigImage) == 4104, "the image record is 4104 bytes");

// Size and format word of one model's image: the families table states them once per config group,
// for the config model and the simulated devices alike.
using ImageLayout = protocol::ConfigImageSize;

inline constexpr int kImageWords = static_cast<int>(kImageDataBytes / 4);

// Word `index` of the data (0 for an index outside the data area).
uint32_t ReadWord(const DeviceConfigImage& image, int index);
int32_t ReadSignedWord(const DeviceConfigImage& image, int index);
// Writes word `index`; an index outside the data area writes nothing.
void WriteWord(DeviceConfigImage& image, int index, uint32_t value);

// Starts a store of `layout`: kImageTooSmall with the image untouched when its capacity is below
// the image size; otherwise sets the length, zeroes the model's bytes, writes the format word.
int BeginStore(DeviceConfigImage& image, ImageLayout layout);
// kImageTooSmall when fewer bytes are in use than `layout` needs, so a short image is never
// decoded from stale bytes beyond its length.
int CheckLoad(const DeviceConfigImage& image, ImageLayout layout);

}  // namespace zorv::aldrith::diagnostics::config2
