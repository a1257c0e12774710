package com.zorv.aldrith.testing;

import com.zorv.aldrith.NativeLibrary;
import java.util.ArrayList;
import java.util.List;

/**
 * Sees every record the library's logger builds, printed or not (the printed line carries neither the
 * hierarchy nor the stack trace). Its natives exist only in the test build of the library.
 */
public final class LogProbe {
    static {
        NativeLibrary.load();
    }

    private LogProbe() {}

    /** One record as the logger built it. */
    public static final class Record {
        public final int code;
        public final int hierarchy;
        public final String origin;
        public final String function;
        public final String stackTrace;

        Record(int code, int hierarchy, String origin, String function, String stackTrace) {
            this.code = code;
            this.hierarchy = hierarchy;
            this.origin = origin;
            this.function = function;
            this.stackTrace = stackTrace;
        }

        @Override
        public String toString() {
            return "{code " + code + ", level " + hierarchy + ", origin '" + origin + "', label '" + function
                    + "', trace '" + stackTrace.replace("\n", "|") + "'}";
        }
    }

    /** Starts recording (records made before are not kept). */
    public static native void start();

    /** Code, hierarchy, origin, function and stack trace of each record since the last call, in order. */
    private static native String[] takeFields();

    public static List<Record> take() {
        String[] f = takeFields();
        List<Record> records = new ArrayList<>();
        for (int i = 0; i + 4 < f.length; i += 5) {
            records.add(new Record(Integer.parseInt(f[i]), Integer.parseInt(f[i + 1]), f[i + 2], f[i + 3], f[i + 4]));
        }
        return records;
    }
}
