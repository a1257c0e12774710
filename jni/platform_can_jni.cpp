// com.zorv.aldrith.platform.can.PlatformCANJNI: bus registration and the auto-cache; never logged.

#include <string>

#include "com_zorv_aldrith_platform_can_PlatformCANJNI.h"
#include "jni/jni_call.h"
#include "zorv_aldrith/global.h"

using namespace zorv::aldrith::jni;

namespace {

constexpr jint kNoBusName = -100;

// Bus names are ASCII; a character outside it cannot name a bus and becomes '?'. The name ends at the
// first NUL or at the end of the array.
std::string BusName(const jchar* chars, jsize length) {
    std::string name;
    for (jsize i = 0; i < length && chars[i] != 0; ++i) name.push_back(chars[i] < 0x80 ? char(chars[i]) : '?');
    return name;
}

}  // namespace

extern "C" {

JNIEXPORT jint JNICALL Java_com_zorv_aldrith_platform_can_PlatformCANJNI_JNI_1RegisterCANbus(JNIEnv* env, jclass,
                                                                                             jcharArray name) {
    return Forward([&] {
        const ArrayElements<jcharArray> chars(env, name);
        if (chars.get() == nullptr) return kNoBusName;
        return c_RegisterCANbus(BusName(chars.get(), chars.length()).c_str());
    });
}

JNIEXPORT jint JNICALL Java_com_zorv_aldrith_platform_can_PlatformCANJNI_JNI_1SetAutocacheLevel(JNIEnv*, jclass,
                                                                                                jint level) {
    return Forward([&] { return c_Autocache_SetAutocacheLevel(level); });
}

}  // extern "C"
