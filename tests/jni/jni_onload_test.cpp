/*
 * Calls the library's JNI_OnLoad and JNI_OnUnload directly with a fake VM and counts the global
 * references they hold. A load either returns the JNI version or JNI_ERR, and an unload must bring
 * the count back to zero, even after a load that failed halfway.
 */
#include <gtest/gtest.h>
#include <jni.h>

#include "fake_jni.h"

using zorv::aldrith::testing::FakeJni;

TEST(JniOnLoadTest, AsksForJni16AndHoldsThreeClassesUntilUnload) {
    FakeJni jni("");
    // 0x00010006 is the value of JNI_VERSION_1_6.
    EXPECT_EQ(JNI_OnLoad(jni.vm(), nullptr), 0x00010006);
    EXPECT_EQ(jni.liveGlobals(), 3u);
    EXPECT_EQ(jni.liveLocals(), 0u);
    JNI_OnUnload(jni.vm(), nullptr);
    EXPECT_EQ(jni.liveGlobals(), 0u);
    // A second load and unload start from nothing.
    EXPECT_EQ(JNI_OnLoad(jni.vm(), nullptr), 0x00010006);
    JNI_OnUnload(jni.vm(), nullptr);
    EXPECT_EQ(jni.liveGlobals(), 0u);
}

TEST(JniOnLoadTest, AVmWithoutJni16IsRefusedWithoutAReference) {
    FakeJni jni("GetEnv");
    EXPECT_EQ(JNI_OnLoad(jni.vm(), nullptr), JNI_ERR);
    // The fake does not list GetEnv itself, so an empty list means the load stopped before looking
    // up a class.
    EXPECT_TRUE(jni.calls().empty());
    EXPECT_EQ(jni.liveGlobals(), 0u);
}

TEST(JniOnLoadTest, AMissingClassRefusesTheLoadAndLeavesNoExceptionPending) {
    FakeJni jni("FindClass:java/lang/RuntimeException");
    EXPECT_EQ(JNI_OnLoad(jni.vm(), nullptr), JNI_ERR);
    EXPECT_FALSE(jni.pending());
    EXPECT_EQ(jni.callsWhilePending(), 0);
    EXPECT_EQ(jni.liveLocals(), 0u);
    JNI_OnUnload(jni.vm(), nullptr);  // releases the two made before the failure
    EXPECT_EQ(jni.liveGlobals(), 0u);
}
