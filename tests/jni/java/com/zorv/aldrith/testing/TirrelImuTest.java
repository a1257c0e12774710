package com.zorv.aldrith.testing;

import com.zorv.aldrith.platform.PlatformJNI;
import com.zorv.aldrith.sensors.TirrelImuJNI;
import com.zorv.aldrith.unmanaged.UnmanagedJNI;
import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Comparator;
import java.util.List;
import java.util.Map;
import java.util.Set;

/**
 * TirrelImuJNI in a real JVM: every method on an unknown handle (result by kind, one record of the C
 * function and one of the binding under its label), the array methods at and below their minimum
 * lengths, and the element orders against a simulated IMU.
 */
public final class TirrelImuTest {
    static final long UNKNOWN = 0x5eed0000L;
    static final int SIM_ON_BUS = 2;
    static final int DEVICE = 4;

    static final Set<String> FORWARDS = Set.of("JNI_new_TirrelImu", "JNI_new_TirrelImu_Morvo", "JNI_destroy_TirrelImu");
    static final Map<String, String> LABELS = Map.of("JNI_GetYawPitchRoll2", "GetYawPitchRoll",
            "JNI_GetLastTimestamp", "GetLastError");

    private TirrelImuTest() {}

    public static void main(String[] args) {
        UnmanagedJNI.JNI_SetAldrithDiagnosticsStartTime(-1);
        LogProbe.start();
        Check.run("every method on an unknown handle", TirrelImuTest::everyMethod);
        Check.run("array lengths", TirrelImuTest::arrayLengths);
        Check.run("against the simulated IMU", TirrelImuTest::simulated);
        Check.finish();
    }

    static String label(String method) {
        return LABELS.getOrDefault(method, method.substring("JNI_".length()));
    }

    static Object argument(Class<?> type) {
        if (type == long.class) return UNKNOWN;
        if (type == int.class) return 0;
        if (type == double.class) return 0.0;
        if (type == double[].class) return new double[9];
        if (type == short[].class) return new short[3];
        throw new IllegalArgumentException("no argument for " + type);
    }

    /** The int getters, which return their out variable: it keeps its start value. */
    static final Set<String> INT_VALUES = Set.of("JNI_ConfigGetCustomParam", "JNI_GetUpTime", "JNI_GetState",
            "JNI_GetResetCount", "JNI_GetResetFlags", "JNI_GetStatusFramePeriod", "JNI_GetFaults",
            "JNI_GetStickyFaults");

    static Object expectedResult(Method m) {
        Class<?> r = m.getReturnType();
        if (r == double.class) return 0.0;
        if (r == boolean.class) return false;
        if (m.getName().equals("JNI_GetFirmwareVersion")) return -1;
        return INT_VALUES.contains(m.getName()) ? 0 : -601;
    }

    static void everyMethod() throws Exception {
        List<Method> natives = new ArrayList<>();
        for (Method m : TirrelImuJNI.class.getDeclaredMethods()) {
            if (Modifier.isNative(m.getModifiers())) natives.add(m);
        }
        natives.sort(Comparator.comparing(Method::getName));
        Check.equal(52, natives.size(), "native methods of TirrelImuJNI");
        for (Method m : natives) {
            String name = m.getName();
            if (name.startsWith("JNI_new_")) continue;
            Class<?>[] types = m.getParameterTypes();
            Object[] args = new Object[types.length];
            for (int i = 0; i < types.length; i++) args[i] = argument(types[i]);
            HelperTest.allowCapture();
            Object result;
            try {
                result = m.invoke(null, args);
            } catch (InvocationTargetException e) {
                Check.isTrue(false, name + " threw " + e.getCause());
                continue;
            }
            Check.equal(FORWARDS.contains(name) ? -601 : expectedResult(m), result, name + " result");
            List<LogProbe.Record> records = LogProbe.take();
            long fromC = records.stream().filter(r -> r.hierarchy == 1).count();
            List<LogProbe.Record> fromJni = records.stream().filter(r -> r.hierarchy == 2).toList();
            if (FORWARDS.contains(name)) {
                Check.equal(0, records.size(), name + ": no records " + records);
                continue;
            }
            Check.equal(1L, fromC, name + ": one record of the C function " + records);
            Check.equal(1, fromJni.size(), name + ": one record of the binding " + records);
            if (fromJni.size() == 1) {
                LogProbe.Record r = fromJni.get(0);
                Check.equal(-601, r.code, name + ": binding code");
                Check.equal("", r.origin, name + ": empty origin");
                Check.equal(label(name), r.function, name + ": label");
                Check.equal("com.zorv.aldrith.sensors.TirrelImuJNI." + name + "(Native Method)",
                        r.stackTrace.split("\n", 2)[0], name + ": the trace starts at the native method");
            }
        }
    }

    interface DoubleArrayMethod {
        int call(long handle, double[] values);
    }

    interface ShortArrayMethod {
        int call(long handle, short[] values);
    }

    static void arrayLengths() {
        Object[][] doubles = {
            {"GetYawPitchRoll", (DoubleArrayMethod) TirrelImuJNI::JNI_GetYawPitchRoll, 3},
            {"GetYawPitchRoll", (DoubleArrayMethod) TirrelImuJNI::JNI_GetYawPitchRoll2, 3},
            {"Get6dQuaternion", (DoubleArrayMethod) TirrelImuJNI::JNI_Get6dQuaternion, 4},
            {"GetGravityVector", (DoubleArrayMethod) TirrelImuJNI::JNI_GetGravityVector, 3},
            {"GetAccumGyro", (DoubleArrayMethod) TirrelImuJNI::JNI_GetAccumGyro, 3},
            {"GetRawGyro", (DoubleArrayMethod) TirrelImuJNI::JNI_GetRawGyro, 3},
            {"GetAccelerometerAngles", (DoubleArrayMethod) TirrelImuJNI::JNI_GetAccelerometerAngles, 3},
            {"GetGeneralStatus", (DoubleArrayMethod) TirrelImuJNI::JNI_GetGeneralStatus, 8},
            {"GetFusedHeading", (DoubleArrayMethod) TirrelImuJNI::JNI_GetFusedHeading, 3},
        };
        for (Object[] c : doubles) {
            String label = (String) c[0];
            DoubleArrayMethod method = (DoubleArrayMethod) c[1];
            int minimum = (Integer) c[2];
            for (int length : new int[] {minimum, minimum - 1}) {
                String what = label + " with " + length + " elements";
                double[] values = new double[length];
                Arrays.fill(values, 77.0);
                int expected = length >= minimum ? -601 : -2;
                Check.equal(expected, method.call(UNKNOWN, values), what);
                if (expected == -2) {
                    Check.isTrue(Arrays.stream(values).allMatch(v -> v == 77.0), what + ": kept");
                }
                List<LogProbe.Record> records = LogProbe.take();
                Check.equal(expected == -2 ? 0L : 1L, records.stream().filter(r -> r.hierarchy == 1).count(),
                        what + ": C records " + records);
                Check.isTrue(records.stream().anyMatch(r -> r.hierarchy == 2 && r.code == expected
                        && r.function.equals(label)), what + ": binding record " + records);
            }
            Check.equal(-2, method.call(UNKNOWN, null), label + " with no array");
            LogProbe.take();
        }
        Object[][] shorts = {
            {"GetRawMagnetometer", (ShortArrayMethod) TirrelImuJNI::JNI_GetRawMagnetometer},
            {"GetBiasedMagnetometer", (ShortArrayMethod) TirrelImuJNI::JNI_GetBiasedMagnetometer},
            {"GetBiasedAccelerometer", (ShortArrayMethod) TirrelImuJNI::JNI_GetBiasedAccelerometer},
        };
        for (Object[] c : shorts) {
            ShortArrayMethod method = (ShortArrayMethod) c[1];
            Check.equal(-601, method.call(UNKNOWN, new short[3]), c[0] + " with 3 elements");
            short[] two = {7, 7};
            Check.equal(-2, method.call(UNKNOWN, two), c[0] + " with 2 elements");
            Check.isTrue(two[0] == 7 && two[1] == 7, c[0] + ": kept");
            LogProbe.take();
        }
    }


    static void simulated() throws InterruptedException {
        // A null hardware version or bus name reads as the empty text: still an IMU.
        long unnamed = TirrelImuJNI.JNI_new_TirrelImu(DEVICE + 1, null, null);
        Check.isTrue(unnamed != 0, "null texts still make an IMU");
        Check.equal(0, TirrelImuJNI.JNI_destroy_TirrelImu(unnamed), "destroyed");

        long h = TirrelImuJNI.JNI_new_TirrelImu(DEVICE, "v2", "");
        Check.isTrue(h != 0, "a handle");
        Check.equal(0, PlatformJNI.JNI_SimSetPhysicsInput(SIM_ON_BUS, DEVICE, "Yaw", 30.0), "yaw");
        Check.equal(0, PlatformJNI.JNI_SimSetPhysicsInput(SIM_ON_BUS, DEVICE, "Pitch", 20.0), "pitch");
        Check.equal(0, PlatformJNI.JNI_SimSetPhysicsInput(SIM_ON_BUS, DEVICE, "CompassFieldStrength", 45.0), "field");
        double[] ypr = new double[3];
        Check.isTrue(Check.eventually(() -> TirrelImuJNI.JNI_GetYawPitchRoll(h, ypr) == 0 && Math.abs(ypr[1] - 20) < 0.05),
                "yaw, pitch, roll arrive: " + Arrays.toString(ypr));
        Check.isTrue(Math.abs(ypr[0] - 30) < 0.01, "yaw in element 0: " + Arrays.toString(ypr));

        // The second form answers from the same frame as the first.
        double[] ypr2 = {9, 9, 9, 9};
        Check.equal(0, TirrelImuJNI.JNI_GetYawPitchRoll2(h, ypr2), "second form");
        Check.equal(Arrays.toString(ypr), Arrays.toString(Arrays.copyOf(ypr2, 3)), "same values");
        Check.equal(9.0, ypr2[3], "element past the minimum untouched");

        double[] q = new double[4];
        Check.isTrue(Check.eventually(() -> TirrelImuJNI.JNI_Get6dQuaternion(h, q) == 0 && q[0] != 0),
                "quaternion: " + Arrays.toString(q));
        Check.isTrue(Math.abs(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3] - 1) < 1e-3, "unit quaternion");

        short[] mag = new short[3];
        Check.isTrue(Check.eventually(() -> TirrelImuJNI.JNI_GetRawMagnetometer(h, mag) == 0 && mag[0] == 300),
                "raw magnetometer in exactly 3 elements: " + Arrays.toString(mag));

        double[] status = new double[9];
        status[8] = 77;
        Check.isTrue(Check.eventually(() -> TirrelImuJNI.JNI_GetGeneralStatus(h, status) == 0 && status[0] == 2),
                "general status: " + Arrays.toString(status));
        Check.equal(25.0, status[4], "temperature in element 4");
        Check.equal(77.0, status[8], "element 8 untouched");

        Check.equal(0, TirrelImuJNI.JNI_SetFusedHeading(h, 1000, 50.0), "set fused heading");
        double[] fused = new double[3];
        Check.isTrue(Check.eventually(() -> TirrelImuJNI.JNI_GetFusedHeading(h, fused) == 0
                && Math.abs(fused[0] - 50.0) < 0.05), "fused heading first: " + Arrays.toString(fused));
        Check.equal(0.0, fused[1], "not fusing the compass");
        Check.equal(1.0, fused[2], "valid");
        Check.equal(0, TirrelImuJNI.JNI_destroy_TirrelImu(h), "destroyed");
        LogProbe.take();
    }
}
