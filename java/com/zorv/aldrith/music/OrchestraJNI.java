package com.zorv.aldrith.music;

import com.zorv.aldrith.NativeLibrary;

/**
 * The orchestra: plays a music file through motor controllers. JNI_new_Orchestra returns the handle
 * that every other method takes first; JNI_destroy_Orchestra frees it. Methods returning int give the
 * result code (0 success); a failing call is logged with a Java stack trace. JNI_IsPlaying and
 * JNI_GetCurrentTime return their value (false and 0 for an unknown handle) and never log.
 */
public class OrchestraJNI {
    static {
        NativeLibrary.load();
    }

    public static native long JNI_new_Orchestra();

    public static native int JNI_destroy_Orchestra(long handle);

    public static native int JNI_LoadMusic(long handle, String path);

    public static native int JNI_Play(long handle);

    public static native int JNI_Stop(long handle);

    public static native int JNI_Pause(long handle);

    public static native boolean JNI_IsPlaying(long handle);

    public static native int JNI_GetCurrentTime(long handle);

    public static native int JNI_ClearInstruments(long handle);

    /** Adds a motor-controller handle as the next instrument; the handle is not checked. */
    public static native int JNI_AddInstrument(long handle, long motorControllerHandle);

    /** Does nothing; 0. */
    public static native int JNI_GetDescription(long handle);

    /** Does nothing; 0. */
    public static native int JNI_SetDescription(long handle, String description);
}
