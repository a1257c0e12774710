package com.zorv.aldrith.unmanaged;

import com.zorv.aldrith.NativeLibrary;

/** Robot enable and its feed watchdog, the library version and load, diagnostics start, I/O control. */
public class UnmanagedJNI {
    static {
        NativeLibrary.load();
    }

    public static native void JNI_FeedEnable(int timeoutMs);

    public static native boolean JNI_GetEnableState();

    public static native int JNI_GetAldrithVersion();

    /** Starts the library's background work; returns an opaque value. */
    public static native long JNI_LoadAldrith();

    public static native void JNI_SetAldrithDiagnosticsStartTime(int seconds);

    /** Operation 4 sets the minimum spacing in ms of Java stack-trace captures (0..10000, else -2). */
    public static native int JNI_IoControl(int operation, long value);
}
