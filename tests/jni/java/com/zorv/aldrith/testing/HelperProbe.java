package com.zorv.aldrith.testing;

import com.zorv.aldrith.NativeLibrary;

/**
 * Natives built from the library's JNI helpers around a stand-in C function whose result the test
 * chooses. The stand-in family names handle h "Probe h"; an unknown handle (0) gets the empty text.
 * Every failing call logs under the label of its method name.
 */
public final class HelperProbe {
    static {
        NativeLibrary.load();
    }

    private HelperProbe() {}

    /** code kind: returns `code`. */
    public static native int code(long handle, int code);

    /** value kind, start value -1: the C call writes `written` and returns `code`. */
    public static native int value(long handle, int code, int written);

    /** int array of at least minLength: the C call sets element i to 100 + i and returns `code`. */
    public static native int intArray(long handle, int[] values, int minLength, int code);

    /** string argument: the C call returns the number of bytes it got (a non-zero count is logged). */
    public static native int string(long handle, String text);

    /** string out: the C call writes `fill` (cut to the buffer) and returns `code`. */
    public static native String stringOut(long handle, String fill, int code);

    /** code kind whose C call throws a C++ exception. */
    public static native int throwing(long handle);

    /** The Java stack-trace capture alone, without the throttle. */
    public static native String captureStackTrace();
}
