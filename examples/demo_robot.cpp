// A robot program's view of the library: it includes only the public headers and links the
// shared library.
#include <cstdio>

#include "zorv_aldrith/global.h"
#include "zorv_aldrith/logger.h"

int main() {
    const int32_t version = c_GetAldrithVersion();
    std::printf("Library version %d.%d.%d\n", (version >> 16) & 0xFF, (version >> 8) & 0xFF, version & 0xFF);

    char text[128];
    std::printf("Result -601 means: %s\n", c_Logger_GetShortDescription(-601, text, sizeof text));

    // A failing operation is reported through the logger, once per origin within three seconds.
    c_Logger_Log(-3, "Demo motor 1", "GetSelectedSensorPosition", 1, nullptr);
    c_Logger_Log(-3, "Demo motor 1", "GetSelectedSensorPosition", 1, nullptr);  // suppressed repeat
    return 0;
}
