/*
 * Reads and writes the image as 4-byte words addressed by index. BeginStore has to run before a
 * model's other words are written, since it clears them, and CheckLoad belongs before decoding.
 */
#include "diagnostics/config2/device_config_image.h"

#include <algorithm>

#include "diagnostics/config2/config_result.h"
#include "protocol/frame_codec.h"

namespace zorv::aldrith::diagnostics::config2 {

namespace codec = protocol::codec;

namespace {
bool InData(int index) { return index >= 0 && index < kImageWords; }
}  // namespace

// The last index accepted is 1023, whose word starts at byte 4092.
uint32_t ReadWord(const DeviceConfigImage& image, int index) {
    return InData(index) ? codec::ReadULe(image.data.data(), 4 * index, 4) : 0;
}

int32_t ReadSignedWord(const DeviceConfigImage& image, int index) {
    return static_cast<int32_t>(ReadWord(image, index));
}

void WriteWord(DeviceConfigImage& image, int index, uint32_t value) {
    if (InData(index)) codec::WriteLe(image.data.data(), 4 * index, 4, value);
}

int BeginStore(DeviceConfigImage& image, ImageLayout layout) {
    if (image.capacity < layout.bytes) return kImageTooSmall;
    image.length = layout.bytes;
    // Must precede the format word, which sits in the cleared range; words that no group writes
    // stay zero.
    std::fill_n(image.data.begin(), layout.bytes, uint8_t{0});
    WriteWord(image, 0, layout.formatWord);
    return ZORV_DI_OKAY;
}

int CheckLoad(const DeviceConfigImage& image, ImageLayout layout) {
    return image.length < layout.bytes ? kImageTooSmall : ZORV_DI_OKAY;
}

}  // namespace zorv::aldrith::diagnostics::config2
