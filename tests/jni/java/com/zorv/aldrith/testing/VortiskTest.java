package com.zorv.aldrith.testing;

import com.zorv.aldrith.platform.PlatformJNI;
import com.zorv.aldrith.sensors.VortiskJNI;
import com.zorv.aldrith.unmanaged.UnmanagedJNI;
import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.util.ArrayList;
import java.util.Comparator;
import java.util.List;
import java.util.Set;

/**
 * The encoder's Java class in a real JVM: an encoder created and read against its simulated device,
 * its two text getters, a null and a non-ASCII unit name, and every native method with a handle that
 * names no encoder.
 */
public final class VortiskTest {
    static final int DEVICE = 6;
    static final int TIMEOUT = 1000;
    static final long UNKNOWN = 0x5eed0000L;

    /** Methods that return the C result unlogged. */
    static final Set<String> FORWARDS = Set.of("Create", "GetLastError");

    /** The C function that answers an unknown handle without a record of its own. */
    static final Set<String> C_UNLOGGED = Set.of("Destroy");

    /** Getters whose int result is their out value, which keeps its start value 0. */
    static final Set<String> INT_VALUES = Set.of("GetMagnetFieldStrength", "ConfigGetCustomParam", "GetFaults",
            "GetStickyFaults", "GetStatusFramePeriod", "ConfigGetVelocityMeasurementPeriod",
            "ConfigGetVelocityMeasurementWindow", "ConfigGetAbsoluteSensorRange", "ConfigGetSensorDirection",
            "ConfigGetSensorInitializationStrategy", "ConfigGetFeedbackTimeBase");

    private VortiskTest() {}

    public static void main(String[] args) {
        UnmanagedJNI.JNI_SetAldrithDiagnosticsStartTime(-1);
        LogProbe.start();
        Check.run("read an encoder", VortiskTest::readAnEncoder);
        Check.run("unit names", VortiskTest::unitNames);
        Check.run("every method on an unknown handle", VortiskTest::unknownHandle);
        Check.finish();
    }


    static void readAnEncoder() throws InterruptedException {
        long h = VortiskJNI.Create(DEVICE, "");
        Check.isTrue(h != 0, "a handle");
        Check.isTrue(Check.eventually(() -> VortiskJNI.GetFirmwareVersion(h) == 0x1600), "firmware 22.0");
        Check.equal(0, PlatformJNI.JNI_SimSetPhysicsInput(PlatformJNI.VORTISK, DEVICE, "Position", 0.25), "moved");
        Check.isTrue(Check.eventually(() -> VortiskJNI.GetPosition(h) == 90.0), "a quarter turn: " + VortiskJNI.GetPosition(h));
        Check.equal("degrees", VortiskJNI.GetLastUnitString(h), "unit of the position");
        Check.equal(90.0, VortiskJNI.GetAbsolutePosition(h), "absolute position");
        Check.equal(0.0, VortiskJNI.GetVelocity(h), "at rest");
        Check.equal("degrees per sec", VortiskJNI.GetLastUnitString(h), "unit of the velocity");
        Check.equal(12.0, VortiskJNI.GetBusVoltage(h), "bus voltage");
        Check.equal("Volts", VortiskJNI.GetLastUnitString(h), "unit of the voltage");
        Check.equal(3, VortiskJNI.GetMagnetFieldStrength(h), "magnet strength");
        Check.equal("degrees", VortiskJNI.ConfigGetFeedbackUnitString(h, TIMEOUT), "configured unit");
        Check.equal(0.087890625, VortiskJNI.ConfigGetFeedbackCoefficient(h, TIMEOUT), "configured coefficient");
        Check.equal(0, VortiskJNI.ConfigSensorDirection(h, 5, TIMEOUT), "direction set");
        Check.equal(1, VortiskJNI.ConfigGetSensorDirection(h, TIMEOUT), "direction reads 1");
        Check.equal(0, VortiskJNI.GetLastError(h), "no error");
        LogProbe.take();

        // A failing getter: the value is still returned, the code is the last error, and GetLastError
        // itself adds no record.
        Check.equal(-2, VortiskJNI.SetPosition(h, TIMEOUT, Double.NaN), "a position that is no count");
        Check.equal(-2, VortiskJNI.GetLastError(h), "stored as the last error");
        List<LogProbe.Record> records = LogProbe.take();
        Check.equal(2, records.size(), "one C and one binding record " + records);
        Check.isTrue(records.stream().allMatch(r -> r.code == -2 && r.function.equals("SetPosition")
                && r.origin.equals("Vortisk " + DEVICE)), "both under SetPosition with the description " + records);

        Check.equal(0, VortiskJNI.Destroy(h), "destroyed");
        Check.equal(-601, VortiskJNI.Destroy(h), "destroyed twice");
        records = LogProbe.take();
        Check.isTrue(records.stream().anyMatch(r -> r.hierarchy == 2 && r.code == -601
                && r.function.equals("Destroy") && r.origin.isEmpty()), "Destroy logs with the empty origin " + records);
    }

    static void unitNames() throws InterruptedException {
        long h = VortiskJNI.Create(DEVICE + 1, null);
        Check.isTrue(h != 0, "a null bus name is the default bus");
        Check.equal("degrees", VortiskJNI.ConfigGetFeedbackUnitString(h, TIMEOUT), "default unit");
        LogProbe.take();

        Check.equal(-2, VortiskJNI.ConfigFeedbackCoefficient(h, null, 0, TIMEOUT, 1.0), "null unit name");
        List<LogProbe.Record> records = LogProbe.take();
        Check.equal(1, records.size(), "logged once " + records);
        if (records.size() == 1) {
            Check.equal(2, records.get(0).hierarchy, "by the binding alone");
            Check.equal("ConfigFeedbackCoefficient", records.get(0).function, "under its label");
        }
        Check.equal("degrees", VortiskJNI.ConfigGetFeedbackUnitString(h, TIMEOUT), "nothing sent: unit kept");
        Check.equal(0.087890625, VortiskJNI.ConfigGetFeedbackCoefficient(h, TIMEOUT), "nothing sent: coefficient kept");

        // A name the device stores byte for byte comes back with '?' for each byte beyond ASCII.
        Check.equal(0, VortiskJNI.ConfigFeedbackCoefficient(h, "\u00b0C", 0, TIMEOUT, 1.0), "a non-ASCII name");
        Check.equal("??C", VortiskJNI.ConfigGetFeedbackUnitString(h, TIMEOUT), "read back");
        Check.isTrue(Check.eventually(() -> {
            VortiskJNI.GetPosition(h);
            return VortiskJNI.GetLastUnitString(h).equals("??C");
        }), "the position's unit: " + VortiskJNI.GetLastUnitString(h));
        Check.equal(0, VortiskJNI.ConfigFeedbackCoefficient(h, "rotations", 1, TIMEOUT, 1.0 / 4096), "rotations");
        Check.equal("rotations", VortiskJNI.ConfigGetFeedbackUnitString(h, TIMEOUT), "rotations read back");
        Check.equal(0, VortiskJNI.Destroy(h), "destroyed");
    }

    static Object argument(Class<?> type, int index) {
        if (type == long.class) return index == 0 ? UNKNOWN : 0L;
        if (type == int.class) return 0;
        if (type == double.class) return 0.0;
        if (type == String.class) return "deg";
        throw new IllegalArgumentException("no argument for " + type);
    }

    static Object expectedResult(Method m) {
        String name = m.getName();
        Class<?> r = m.getReturnType();
        if (r == double.class) return 0.0;
        if (r == boolean.class) return false;
        if (r == String.class) return "";
        if (name.equals("GetFirmwareVersion")) return -1;
        if (INT_VALUES.contains(name)) return 0;
        return -601;
    }

    static void unknownHandle() throws Exception {
        List<Method> natives = new ArrayList<>();
        for (Method m : VortiskJNI.class.getDeclaredMethods()) {
            if (Modifier.isNative(m.getModifiers())) natives.add(m);
        }
        natives.sort(Comparator.comparing(Method::getName));
        Check.equal(40, natives.size(), "native methods of VortiskJNI");
        LogProbe.take();
        for (Method m : natives) {
            String name = m.getName();
            if (name.equals("Create")) continue;
            Class<?>[] types = m.getParameterTypes();
            Check.equal(long.class, types[0], name + " takes the handle first");
            Object[] args = new Object[types.length];
            for (int i = 0; i < types.length; i++) args[i] = argument(types[i], i);

            HelperTest.allowCapture();
            Object result;
            try {
                result = m.invoke(null, args);
            } catch (InvocationTargetException e) {
                Check.isTrue(false, name + " threw " + e.getCause());
                continue;
            }
            Check.equal(expectedResult(m), result, name + " result");

            List<LogProbe.Record> records = LogProbe.take();
            long fromC = records.stream().filter(r -> r.hierarchy == 1).count();
            List<LogProbe.Record> fromJni = records.stream().filter(r -> r.hierarchy == 2).toList();
            Check.equal(C_UNLOGGED.contains(name) ? 0L : 1L, fromC, name + ": records of the C function " + records);
            if (FORWARDS.contains(name)) {
                Check.equal(0, fromJni.size(), name + ": a forward adds no record of its own " + records);
                continue;
            }
            Check.equal(1, fromJni.size(), name + ": one record of the binding " + records);
            if (fromJni.size() == 1) {
                LogProbe.Record r = fromJni.get(0);
                Check.equal(-601, r.code, name + ": code");
                Check.equal("", r.origin, name + ": the empty origin");
                Check.equal(name, r.function, name + ": label");
                Check.equal("com.zorv.aldrith.sensors.VortiskJNI." + name + "(Native Method)",
                        r.stackTrace.split("\n", 2)[0], name + ": the trace starts at the native method");
            }
        }
    }
}
