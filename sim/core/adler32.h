#pragma once

#include <cstdint>
#include <span>

namespace zorv::aldrith::sim {

// A running Adler-32 checksum: the bootloader's checksum of the flashed bytes in arrival order.
class Adler32 {
public:
    static constexpr uint32_t kModulus = 65521;

    void Add(std::span<const uint8_t> bytes) {
        for (const uint8_t byte : bytes) {
            a_ = (a_ + byte) % kModulus;
            b_ = (b_ + a_) % kModulus;
        }
    }
    uint32_t Value() const { return (b_ << 16) | a_; }
    void Reset() { *this = Adler32(); }

private:
    uint32_t a_ = 1;
    uint32_t b_ = 0;
};

}  // namespace zorv::aldrith::sim
