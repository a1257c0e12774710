// The product with its diagnostics server and simulated devices, driven as a robot program drives
// them, for the self-test requests over HTTP:
//   selftest_host <port>
// Commands: "create <kind> <n>", "input <kind> <n> <name> <value>", "enable <timeout ms>"; each
// answers "ok <result>". End of input ends the program normally.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

#include "zorv_aldrith/diagnostics.h"
#include "zorv_aldrith/global.h"
#include "zorv_aldrith/sim.h"
#include "host_line.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <port>\n", argv[0]);
        return 2;
    }
    c_Aldrith_Diagnostics_Create1(std::atoi(argv[1]));
    c_Aldrith_Diagnostics_SetSecondsToStart(0);
    HostLine() << "ready";

    for (std::string line; std::getline(std::cin, line);) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        int kind = 0;
        int number = 0;
        if (command == "create" && words >> kind >> number) {
            HostLine() << "ok " << c_SimCreate(kind, number);
        } else if (std::string name; command == "input" && words >> kind >> number >> name) {
            double value = 0;
            words >> value;
            HostLine() << "ok " << c_SimSetPhysicsInput(kind, number, name, value);
        } else if (int timeoutMs = 0; command == "enable" && words >> timeoutMs) {
            c_FeedEnable(timeoutMs);
            HostLine() << "ok 0";
        } else {
            HostLine() << "unknown " << line;
        }
    }
    return 0;
}
