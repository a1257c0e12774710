#include "platform/console_print.h"

#include <algorithm>
#include <cstring>
#include <iostream>

namespace zorv::aldrith::platform {

void ConsolePrint(bool /*isError*/, int /*code*/, bool /*isLVCode*/, const char* details, const char* location,
                  const char* /*callStack*/) {
    // One write per record keeps the two lines together as far as the stream allows.
    std::string text;
    text.append(details ? details : "").append("\n\t").append(location ? location : "").append("\n");
    std::cout << text << std::flush;
}

size_t CopyStringToCharBuffer(char* buffer, size_t capacity, const std::string& text) {
    if (buffer == nullptr || capacity == 0) return 0;
    const size_t n = std::min(capacity - 1, text.size());
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return n + 1;
}

void SetThreadName(const std::string& /*name*/) {}

}  // namespace zorv::aldrith::platform
