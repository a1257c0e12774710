package com.zorv.aldrith;

/** Logging from the Java side: records a result code with its origin and a Java stack trace. */
public class ZRVLoggerJNI {
    static {
        NativeLibrary.load();
    }

    /** Logs at hierarchy 3; -2 without a record when origin is null; a null stackTrace is logged as the empty trace. */
    public static native int JNI_Logger_Log(int code, String origin, String stackTrace);
}
