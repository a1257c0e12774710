package com.zorv.aldrith.testing;

import com.zorv.aldrith.led.LumettaJNI;
import com.zorv.aldrith.platform.PlatformJNI;
import com.zorv.aldrith.unmanaged.UnmanagedJNI;
import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.Set;

/**
 * An LED controller driven from Java through LumettaJNI. It has no simulation library: a simulated
 * motor controller carries a bench that sends the controller's status frames and watches what the host
 * sends. Every native is also called with an unknown handle, and the log records are read back.
 */
public final class LumettaJniTest {
    static final int CARRIER = 5;
    static final int LED = 9;
    static final long UNKNOWN = 0x5eed0000L;

    /** Labels at the binding's level where they differ from the method name. */
    static final Map<String, String> LABELS = Map.of("ConfigGetCustomParam", "ConfigGetCustomParameter",
            "ConfigSetCustomParam", "ConfigSetCustomParameter");
    /** Labels of the C functions where they differ from the Java method name. */
    static final Map<String, String> C_LABELS = Map.of("Get5VRailVoltage", "Get5V", "GetVbatModulation",
            "GetVBatModulation");
    /** Methods whose result is the C result, never logged by the binding. */
    static final Set<String> FORWARDS = Set.of("Create", "GetLastError");
    /** int getters returning their out variable. */
    static final Set<String> INT_VALUES = Set.of("GetMaxSimultaneousAnimationCount", "ConfigGetCustomParam",
            "GetFaults", "GetStickyFaults", "GetStatusFramePeriod");

    private LumettaJniTest() {}

    public static void main(String[] args) {
        UnmanagedJNI.JNI_SetAldrithDiagnosticsStartTime(-1);
        LogProbe.start();
        Check.run("unknown handle", LumettaJniTest::unknownHandle);
        Check.run("drive", LumettaJniTest::drive);
        Check.finish();
    }

    static String bench(String name, double value) {
        Check.equal(0, PlatformJNI.JNI_SimSetPhysicsInput(PlatformJNI.MORVO_QRK, CARRIER, name, value), name);
        return name;
    }

    static double seen(String name) {
        return PlatformJNI.JNI_SimGetPhysicsValue(PlatformJNI.MORVO_QRK, CARRIER, name);
    }


    /** The bytes of the latest frame of a watched ID, as the bench saw it. */
    static String latest(String id) {
        StringBuilder text = new StringBuilder();
        for (int i = 0; i < 8; i++) text.append(String.format("%02X ", (int) seen("BenchSeen " + id + " " + i)));
        return text.toString().trim();
    }

    static List<LogProbe.Record> recordsOf(String label) {
        List<LogProbe.Record> out = new ArrayList<>();
        for (LogProbe.Record r : LogProbe.take()) {
            if (r.function.equals(label) || label.isEmpty()) out.add(r);
        }
        return out;
    }

    static Object argument(Class<?> type, int index) {
        if (type == long.class) return UNKNOWN;
        if (type == int.class) return 0;
        if (type == double.class) return 0.0;
        if (type == boolean.class) return false;
        throw new IllegalArgumentException("no argument for " + type);
    }

    static Object expectedResult(Method m) {
        Class<?> r = m.getReturnType();
        if (r == double.class) return 0.0;
        if (r == boolean.class) return false;
        if (m.getName().equals("GetFirmwareVersion")) return -1;
        if (INT_VALUES.contains(m.getName())) return 0;
        return -601;
    }

    static void unknownHandle() throws Exception {
        List<Method> natives = new ArrayList<>();
        for (Method m : LumettaJNI.class.getDeclaredMethods()) {
            if (Modifier.isNative(m.getModifiers())) natives.add(m);
        }
        Check.equal(28, natives.size(), "native methods of LumettaJNI");
        for (Method m : natives) {
            String name = m.getName();
            if (name.equals("Create")) continue;
            Class<?>[] types = m.getParameterTypes();
            Object[] args = new Object[types.length];
            for (int i = 0; i < types.length; i++) args[i] = argument(types[i], i);
            LogProbe.take();
            Check.equal(expectedResult(m), m.invoke(null, args), name + " result");
            List<LogProbe.Record> records = LogProbe.take();
            int binding = 0;
            int c = 0;
            for (LogProbe.Record r : records) {
                Check.equal(-601, r.code, name + " code " + r);
                Check.equal("", r.origin, name + " origin " + r);
                if (r.hierarchy == 2) {
                    binding++;
                    Check.equal(LABELS.getOrDefault(name, name), r.function, name + " binding label");
                    Check.isTrue(r.stackTrace.contains("LumettaJniTest") || r.stackTrace.startsWith("Stack Trace not"),
                            name + " carries a Java trace " + r);
                } else if (r.hierarchy == 1) {
                    c++;
                    Check.equal(C_LABELS.getOrDefault(name, name), r.function, name + " C label");
                }
            }
            boolean cLogs = !name.equals("Destroy");
            Check.equal(FORWARDS.contains(name) ? 0 : 1, binding, name + " records of the binding " + records);
            Check.equal(cLogs ? 1 : 0, c, name + " records of the C function " + records);
        }
        Check.equal(0L, LumettaJNI.Create(LED, null), "a null bus name gives no controller");
        Check.equal(0, recordsOf("").size(), "and logs nothing");
    }

    static void drive() throws InterruptedException {
        Check.equal(0, PlatformJNI.JNI_SimCreate(PlatformJNI.MORVO_QRK, CARRIER), "the carrier");
        bench("BenchFrame 16041489 1601000000000000", 20);  // firmware 22.1
        long h = LumettaJNI.Create(LED, "");
        Check.isTrue(h != 0, "a handle");
        Check.isTrue(Check.eventually(() -> LumettaJNI.GetFirmwareVersion(h) == 0x1601), "firmware 22.1 read");
        LogProbe.take();

        // The four methods whose labels differ between the two levels, failing for want of an answer.
        Check.equal(0.0, LumettaJNI.Get5VRailVoltage(h), "no power frame yet");
        Check.equal(1.0, LumettaJNI.GetVbatModulation(h), "an empty modulation frame: full output");
        Check.equal(0, LumettaJNI.ConfigGetCustomParam(h, 1, 5), "no answer");
        Check.equal(-200, LumettaJNI.ConfigSetCustomParam(h, 7, 1, 5), "no echo");
        String[][] pairs = {{"Get5V", "Get5VRailVoltage"}, {"GetVBatModulation", "GetVbatModulation"},
            {"ConfigGetCustomParam", "ConfigGetCustomParameter"}, {"ConfigSetCustomParam", "ConfigSetCustomParameter"}};
        List<LogProbe.Record> records = LogProbe.take();
        Check.equal(8, records.size(), "two records per failure " + records);
        for (int i = 0; i < pairs.length && 2 * i + 1 < records.size(); i++) {
            LogProbe.Record c = records.get(2 * i);
            LogProbe.Record binding = records.get(2 * i + 1);
            Check.equal(1, c.hierarchy, pairs[i][0] + " level");
            Check.equal(pairs[i][0], c.function, "C label");
            Check.equal(2, binding.hierarchy, pairs[i][1] + " level");
            Check.equal(pairs[i][1], binding.function, "binding label");
            Check.equal("Lumetta 9", binding.origin, "origin");
            Check.equal(c.code, binding.code, "the same code at both levels");
        }
        Check.equal(-506, LumettaJNI.SetStandardAnimation(h, 1, 10, 0, false, 0, 1, 1, 1, 1), "no count frame");
        records = LogProbe.take();
        Check.equal(2, records.size(), "logged at both levels " + records);
        for (LogProbe.Record r : records) Check.equal("SetStandardAnimation", r.function, "label " + r);

        // Status frames from the bench.
        bench("BenchFrame 16041409 1027000000000000", 20);
        Check.isTrue(Check.eventually(() -> LumettaJNI.GetBusVoltage(h) == 10.0), "10 V read");
        bench("BenchFrame 16041509 0000000000080000", 20);
        Check.isTrue(Check.eventually(() -> LumettaJNI.GetMaxSimultaneousAnimationCount(h) == 8), "8 animations");
        Check.equal(0, LumettaJNI.GetFaults(h), "no faults");

        // Control frames watched by the bench.
        bench("BenchWatch 16040009", 1);
        Check.equal(0, LumettaJNI.BlockSet(h, 300, -5, 10, 255, 600, 1000), "block set");
        Check.isTrue(Check.eventually(() -> latest("16040009").equals("01 FF 00 0A FF FF FF C0")),
                "block-set bytes " + latest("16040009"));
        bench("BenchWatch 16040549", 1);  // slot 5
        Check.equal(0, LumettaJNI.SetTwoSizeAnimation(h, 0x2A, 0xB4, 0x9C, 0xD8, 0x58, 347, 201, 2, 5, 5, 0.67),
                "two-colour animation");
        Check.isTrue(Check.eventually(() -> latest("16040549").equals("2A ED 69 AF EA D6 64 B0")),
                "two-colour bytes " + latest("16040549"));
        Check.equal(0, LumettaJNI.ClearAnimation(h, 5), "clear");
        Check.isTrue(Check.eventually(() -> latest("16040549").equals("50 ED 69 AF EA D6 64 B0")),
                "cleared bytes " + latest("16040549"));

        // A status-frame period of 300 ms is sent as the longest one a byte holds.
        bench("BenchWatch 16041889", 1);
        Check.equal(0, LumettaJNI.SetStatusFramePeriod(h, 0x1400, 300, 0), "status frame period");
        Check.isTrue(Check.eventually(() -> seen("BenchSeen 16041889 7") == 255), "period 255 sent");

        LogProbe.take();
        Check.equal(0, LumettaJNI.Destroy(h), "destroyed");
        Check.equal(0, recordsOf("").size(), "a destroy logs nothing");
        Check.equal(-601, LumettaJNI.Destroy(h), "destroyed twice");
        records = LogProbe.take();
        Check.equal(1, records.size(), "one record " + records);
        if (records.size() == 1) {
            Check.equal(2, records.get(0).hierarchy, "at the binding's level");
            Check.equal("Destroy", records.get(0).function, "label");
            Check.equal("", records.get(0).origin, "empty origin");
        }
        Check.equal(-1, LumettaJNI.GetFirmwareVersion(h), "gone: firmware version -1");
        Check.equal(0.0, LumettaJNI.GetBusVoltage(h), "gone: bus voltage 0.0");
    }
}
