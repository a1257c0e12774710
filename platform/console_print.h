#pragma once

#include <cstddef>
#include <string>

namespace zorv::aldrith::platform {

// The one place the library writes log lines to standard output: `details`, then a line holding a
// tab and `location`. The other arguments are carried for a richer sink and change nothing here.
void ConsolePrint(bool isError, int code, bool isLVCode, const char* details, const char* location,
                  const char* callStack);

// Copies text into a caller's buffer, NUL-terminated and cut to fit. Returns the bytes written
// including the NUL; 0 (nothing written) for a null buffer or capacity 0.
size_t CopyStringToCharBuffer(char* buffer, size_t capacity, const std::string& text);

// Names the calling thread; a no-op on this platform.
void SetThreadName(const std::string& name);

}  // namespace zorv::aldrith::platform
