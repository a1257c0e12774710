// com.zorv.aldrith.platform.PlatformJNI: the simulated devices; forwards, never logged.

#include "com_zorv_aldrith_platform_PlatformJNI.h"

#include <optional>
#include <string>

#include "jni/jni_call.h"
#include "protocol/device_families.h"
#include "zorv_aldrith/sim.h"

using namespace zorv::aldrith::jni;

namespace {

// The Java class's kinds (javac -h writes its constants into the header) are the public C kinds,
// and they name every simulated kind of the families table.
struct JavaKind {
    // javac -h writes int constants with an L suffix, hence long here. Comparing it with the
    // int32_t widens the C value, so nothing is lost.
    long java;
    int32_t c;
};
// The table is read only by the compile-time checks below; the natives never look a kind up in it.
// The order of the rows does not matter to the comparison, but each row must pair the same device
// on both sides.
constexpr JavaKind kJavaKinds[] = {
    {com_zorv_aldrith_platform_PlatformJNI_MORVO_QRK, ZA_SIM_MORVO_QRK},
    {com_zorv_aldrith_platform_PlatformJNI_PELLAN_TVK, ZA_SIM_PELLAN_TVK},
    {com_zorv_aldrith_platform_PlatformJNI_TIRREL_IMU, ZA_SIM_TIRREL_IMU},
    {com_zorv_aldrith_platform_PlatformJNI_TIRREL_IMU_THROUGH_MOT_CONTROLLER, ZA_SIM_TIRREL_IMU_THROUGH_MOT_CONTROLLER},
    {com_zorv_aldrith_platform_PlatformJNI_MORVO_ZD, ZA_SIM_MORVO_ZD},
    {com_zorv_aldrith_platform_PlatformJNI_VORTISK, ZA_SIM_VORTISK},
};
// Stops at the first pair that differs. It says nothing about a kind left out of the table, since
// an absent row is never compared; the second half of the static_assert covers that.
constexpr bool JavaKindsAreTheCKinds() {
    for (const JavaKind& k : kJavaKinds) {
        if (k.java != k.c) return false;
    }
    return true;
}
// These checks are what lets the natives below hand type to the C functions without translating
// it. If a constant changes on one side only, the build stops here instead of Java creating one
// device while naming another.
static_assert(JavaKindsAreTheCKinds() &&
                  zorv::aldrith::protocol::NamesEverySimKindOnce(kJavaKinds, [](const JavaKind& k) { return k.java; }),
              "each simulated kind of the families table has its PlatformJNI constant, the C kind");

}  // namespace

extern "C" {

JNIEXPORT jint JNICALL Java_com_zorv_aldrith_platform_PlatformJNI_JNI_1SimCreate(JNIEnv*, jclass, jint type,
                                                                                 jint deviceNumber) {
    // Java can pass an int that is none of the constants; it is not filtered here and reaches the
    // C function as it is.
    return Forward([&] { return c_SimCreate(type, deviceNumber); });
}

JNIEXPORT jint JNICALL Java_com_zorv_aldrith_platform_PlatformJNI_JNI_1SimDestroy(JNIEnv*, jclass, jint type,
                                                                                  jint deviceNumber) {
    return Forward([&] { return c_SimDestroy(type, deviceNumber); });
}

JNIEXPORT jint JNICALL Java_com_zorv_aldrith_platform_PlatformJNI_JNI_1SimDestroyAll(JNIEnv*, jclass) {
    return Forward([&] { return c_SimDestroyAll(); });
}

JNIEXPORT jint JNICALL Java_com_zorv_aldrith_platform_PlatformJNI_JNI_1SimSetPhysicsInput(JNIEnv* env, jclass,
                                                                                          jint type, jint deviceNumber,
                                                                                          jstring name, jdouble value) {
    return Guarded([&] {
        // The name is copied and its characters released before the simulation is called.
        const std::optional<std::string> n = CopyUtf(env, name);
        // Without this return, *n below would read an empty optional, which is undefined. The
        // simulation is not called in this case, and Java gets the invalid-parameter code.
        if (!n) return zorv::aldrith::error::kInvalidParam;
        return c_SimSetPhysicsInput(type, deviceNumber, *n, value);
    });
}

JNIEXPORT jdouble JNICALL Java_com_zorv_aldrith_platform_PlatformJNI_JNI_1SimGetPhysicsValue(JNIEnv* env, jclass,
                                                                                             jint type,
                                                                                             jint deviceNumber,
                                                                                             jstring name) {
    // Java gets 0.0 when the name could not be copied or when the C function leaves value alone.
    // The code from Guarded is dropped, so that 0.0 looks the same as a real reading of zero.
    double value = 0.0;
    Guarded([&] {
        const std::optional<std::string> n = CopyUtf(env, name);
        if (!n) return zorv::aldrith::error::kInvalidParam;
        return c_SimGetPhysicsValue(type, deviceNumber, *n, value);
    });
    // Read only after Guarded has returned, when the lambda has had its chance to write value
    // through its reference capture.
    return value;
}

JNIEXPORT jint JNICALL Java_com_zorv_aldrith_platform_PlatformJNI_JNI_1SimGetLastError(JNIEnv*, jclass, jint type,
                                                                                       jint deviceNumber) {
    return Forward([&] { return c_SimGetLastError(type, deviceNumber); });
}

}  // extern "C"
