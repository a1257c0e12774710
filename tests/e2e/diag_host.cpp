// A program that uses the diagnostics server as the library's users do, through the product's
// exports, and takes commands on standard input so that a test can drive it:
//   diag_host <port> <start delay seconds>
// Commands: "state" (prints "state <n>"), "starttime <s>", "dispose". End of input ends the
// program normally, so the library's exit handler runs.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "zorv_aldrith/diagnostics.h"
#include "host_line.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <port> <start delay seconds>\n", argv[0]);
        return 2;
    }
    const int32_t port = std::atoi(argv[1]);
    c_Aldrith_Diagnostics_Create1(port);
    c_Aldrith_Diagnostics_SetSecondsToStart(std::atoi(argv[2]));
    HostLine() << "ready";

    for (std::string line; std::getline(std::cin, line);) {
        if (line == "state") {
            // Create1 reports the state; the port it passes is the one already set.
            HostLine() << "state " << c_Aldrith_Diagnostics_Create1(port);
        } else if (line.rfind("starttime ", 0) == 0) {
            c_SetAldrithDiagnosticsStartTime(std::atoi(line.c_str() + 10));
            HostLine() << "ok";
        } else if (line == "dispose") {
            c_Aldrith_Diagnostics_Dispose();
            HostLine() << "disposed";
        } else {
            HostLine() << "unknown " << line;
        }
    }
    return 0;
}
