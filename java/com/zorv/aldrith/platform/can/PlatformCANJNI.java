package com.zorv.aldrith.platform.can;

import com.zorv.aldrith.NativeLibrary;

/** Bus registration and the receive auto-cache. */
public class PlatformCANJNI {
    static {
        NativeLibrary.load();
    }

    /** -100 for a null name. */
    public static native int JNI_RegisterCANbus(char[] name);

    public static native int JNI_SetAutocacheLevel(int level);
}
