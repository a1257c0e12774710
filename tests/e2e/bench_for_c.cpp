// The bench of a simulated device for the C test programs: the physics exchange takes C++ types, so
// this small C++ unit hands it to C under plain names.

#include <string>

#include "zorv_aldrith/sim.h"

extern "C" int BenchInput(int carrier, const char* name, double value) {
    return c_SimSetPhysicsInput(ZA_SIM_MORVO_QRK, carrier, std::string(name), value);
}

extern "C" double BenchValue(int carrier, const char* name) {
    double value = -100;
    return c_SimGetPhysicsValue(ZA_SIM_MORVO_QRK, carrier, std::string(name), value) == 0 ? value : -100;
}
