package com.zorv.aldrith.testing;

import com.zorv.aldrith.ZRVLoggerJNI;
import com.zorv.aldrith.platform.PlatformJNI;
import com.zorv.aldrith.platform.can.PlatformCANJNI;
import com.zorv.aldrith.unmanaged.UnmanagedJNI;
import java.util.List;

/** The small binding classes, called from Java against the library's simulation. */
public final class SmallClassesTest {
    private SmallClassesTest() {}

    public static void main(String[] args) {
        UnmanagedJNI.JNI_SetAldrithDiagnosticsStartTime(-1);  // no diagnostics listener in this test
        LogProbe.start();
        Check.run("logger", SmallClassesTest::logger);
        Check.run("unmanaged", SmallClassesTest::unmanaged);
        Check.run("platform", SmallClassesTest::platform);
        Check.run("platform CAN", SmallClassesTest::platformCan);
        Check.finish();
    }

    static void logger() {
        Check.equal(0, ZRVLoggerJNI.JNI_Logger_Log(-3, "Java arm", "Arm.lift\nRobot.loop\n"), "Logger_Log result");
        List<LogProbe.Record> records = LogProbe.take();
        Check.equal(1, records.size(), "one record from the Java side: " + records);
        if (records.size() == 1) {
            LogProbe.Record r = records.get(0);
            Check.equal(-3, r.code, "code");
            Check.equal(3, r.hierarchy, "Java-side records are hierarchy 3");
            Check.equal("Java arm", r.origin, "origin");
            Check.equal("", r.function, "no function label");
            Check.equal("Arm.lift\nRobot.loop\n", r.stackTrace, "the trace as given");
        }
        // A missing origin is refused before anything is logged.
        Check.equal(-2, ZRVLoggerJNI.JNI_Logger_Log(-3, null, "trace"), "null origin");
        Check.equal(0, LogProbe.take().size(), "nothing logged for a null origin");
        // A missing stack trace is the empty trace, as the C function takes it.
        Check.equal(0, ZRVLoggerJNI.JNI_Logger_Log(-4, "Java wrist", null), "null stack trace");
        records = LogProbe.take();
        Check.equal(1, records.size(), "one record for a null stack trace: " + records);
        if (records.size() == 1) {
            Check.equal(-4, records.get(0).code, "code");
            Check.equal("Java wrist", records.get(0).origin, "origin");
            Check.equal("", records.get(0).stackTrace, "the empty trace");
        }
    }

    static void unmanaged() {
        Check.equal(333059, UnmanagedJNI.JNI_GetAldrithVersion(), "version 5.21.3");
        Check.isTrue(UnmanagedJNI.JNI_LoadAldrith() != 0, "LoadAldrith gives the running library");
        UnmanagedJNI.JNI_FeedEnable(60_000);
        Check.equal(true, UnmanagedJNI.JNI_GetEnableState(), "enabled while the feed lasts");
        UnmanagedJNI.JNI_FeedEnable(0);
        Check.equal(false, UnmanagedJNI.JNI_GetEnableState(), "a zero feed disables");

        long[][] ioCases = { // operation, value, expected
            {4, 10000, 0}, {4, 10001, -2}, {4, -1, -2}, {4, 0, 0}, {3, 0, -1}, {5, 7, -1}};
        for (long[] c : ioCases) {
            Check.equal((int) c[2], UnmanagedJNI.JNI_IoControl((int) c[0], c[1]), "IoControl(" + c[0] + ", " + c[1] + ")");
        }
        UnmanagedJNI.JNI_IoControl(4, 500);
        Check.equal(0, LogProbe.take().size(), "the forwards never log");
    }

    static void platform() {
        final int qrk = PlatformJNI.MORVO_QRK;
        Check.equal(0, PlatformJNI.JNI_SimCreate(qrk, 7), "SimCreate");
        Check.equal(0, PlatformJNI.JNI_SimSetPhysicsInput(qrk, 7, "BusVoltage", 12.25), "set BusVoltage");
        Check.equal(12.25, PlatformJNI.JNI_SimGetPhysicsValue(qrk, 7, "BusVoltage"), "read back BusVoltage");
        Check.equal(-2, PlatformJNI.JNI_SimSetPhysicsInput(qrk, 7, null, 1.0), "null name to set");
        Check.equal(0.0, PlatformJNI.JNI_SimGetPhysicsValue(qrk, 7, null), "null name to get");
        Check.equal(0.0, PlatformJNI.JNI_SimGetPhysicsValue(qrk, 8, "BusVoltage"), "no such device: start value");
        Check.equal(0, PlatformJNI.JNI_SimGetLastError(qrk, 7), "no simulation error");
        // A name the device does not know, non-ASCII or not, is refused and becomes the last error.
        Check.equal(-2, PlatformJNI.JNI_SimSetPhysicsInput(qrk, 7, "Temperatur \u00b0C", 12.25), "unknown name");
        Check.equal(-2, PlatformJNI.JNI_SimGetLastError(qrk, 7), "the simulation's error");
        Check.equal(101, PlatformJNI.JNI_SimCreate(99, 1), "unknown kind");
        Check.equal(0, PlatformJNI.JNI_SimDestroy(qrk, 7), "SimDestroy");
        Check.equal(200, PlatformJNI.JNI_SimDestroy(qrk, 7), "SimDestroy again");
        Check.equal(0, LogProbe.take().size(), "the simulation methods never log");
    }

    static void platformCan() {
        Check.equal(-100, PlatformCANJNI.JNI_RegisterCANbus(null), "null bus name");
        Check.equal(102, PlatformCANJNI.JNI_RegisterCANbus("can0".toCharArray()), "one simulated bus");
        Check.equal(102, PlatformCANJNI.JNI_RegisterCANbus(new char[0]), "empty name");
        Check.equal(0, PlatformCANJNI.JNI_SetAutocacheLevel(1), "auto-cache on");
        Check.equal(0, PlatformCANJNI.JNI_SetAutocacheLevel(0), "auto-cache off");
    }
}
