#pragma once

// Test-only: a stand-in for the engine's side of a simulation library, for driving one library
// directly. It keeps every frame the library's devices transmit.

#include <cstdint>
#include <functional>
#include <vector>

namespace zorv::aldrith::testing_support {

struct Emitted {
    uint32_t arbId;
    std::vector<uint8_t> data;
    bool operator==(const Emitted&) const = default;
};

// What reached the engine's FrameFromDevice, and what to do when something does.
inline std::vector<Emitted>& EmittedFrames() {
    static auto* frames = new std::vector<Emitted>();
    return *frames;
}
inline std::function<void()>& OnEmit() {
    static auto* hook = new std::function<void()>();
    return *hook;
}
inline int RecordEmitted(uint32_t arbId, uint32_t len, const uint8_t* data) {
    EmittedFrames().push_back({arbId, std::vector<uint8_t>(data, data + len)});
    if (*&OnEmit()) OnEmit()();
    return 0;
}
inline int SilentLog(const char*, ...) { return 0; }

}  // namespace zorv::aldrith::testing_support
