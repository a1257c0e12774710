package com.zorv.aldrith.testing;

import com.zorv.aldrith.motorcontrol.can.MotControllerJNI;
import com.zorv.aldrith.unmanaged.UnmanagedJNI;
import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Comparator;
import java.util.HashSet;
import java.util.List;
import java.util.Map;
import java.util.Set;

/**
 * Every native method of MotControllerJNI called through reflection with a handle that names no motor
 * controller: each returns what its kind gives for -601, and each logging method leaves its own record
 * (hierarchy 2, its label, the empty origin, a real Java trace) beside the C function's (hierarchy 1).
 */
public final class MotControllerUnknownHandleTest {
    static final long UNKNOWN = 0x5eed0000L;

    /** Methods that return the C result unlogged, or return nothing and cannot report at all. */
    static final Set<String> FORWARDS = Set.of("Create", "Create2", "JNI_destroy_MotController", "SelectProfileSlot",
            "SetNeutralMode", "SetSensorPhase", "SetInverted", "SetInverted_2", "EnableVoltageCompensation",
            "OverrideLimitSwitchesEnable", "OverrideSoftLimitsEnable");

    /** Log labels that are not the method name. */
    static final Map<String, String> LABELS = Map.of(
            "ConfigForwardSoftLimitThreshold", "ConfigForwardSoftLimitTheshold",
            "GetActiveTrajectoryPosition3", "GetActiveTrajectoryPosition",
            "GetActiveTrajectoryVelocity3", "GetActiveTrajectoryVelocity",
            "GetActiveTrajectoryArbFeedFwd3", "GetActiveTrajectoryArbFeedFwd",
            "PushMotionProfileTrajectory2", "PushMotionProfileTrajectory_2",
            "PushMotionProfileTrajectory3", "PushMotionProfileTrajectory",
            "GetMotionProfileStatus2", "GetMotionProfileStatus",
            "ConfigMotionProfileTrajectoryPeriod", "ChangeMotionControlFramePeriod");

    /** Getters that return their out variable, which keeps its start value. */
    static final Set<String> VALUE_GETTERS = Set.of("ConfigGetCustomParam", "ConfigGetMotorCommutation",
            "GetActiveTrajectoryPosition", "GetActiveTrajectoryPosition3", "GetActiveTrajectoryVelocity",
            "GetActiveTrajectoryVelocity3", "GetAnalogIn", "GetAnalogInRaw", "GetAnalogInVel", "GetBaseID",
            "GetClosedLoopError", "GetClosedLoopTarget", "GetDeviceNumber", "GetFaults", "GetFirmwareVersion",
            "GetMotionProfileTopLevelBufferCount", "GetPinStateQuadA", "GetPinStateQuadB", "GetPinStateQuadIdx",
            "GetPulseWidthPosition", "GetPulseWidthRiseToFallUs", "GetPulseWidthRiseToRiseUs",
            "GetPulseWidthVelocity", "GetQuadraturePosition", "GetQuadratureVelocity", "GetSelectedSensorPosition",
            "GetSelectedSensorVelocity", "GetStatusFramePeriod", "GetStickyFaults", "IsFwdLimitSwitchClosed",
            "IsRevLimitSwitchClosed", "ConfigGetSupplyCurrentLimit", "ConfigGetStatorCurrentLimit");

    /** The C function that answers an unknown handle without a record of its own. */
    static final Set<String> C_UNLOGGED = Set.of("GetDeviceNumber");

    private MotControllerUnknownHandleTest() {}

    public static void main(String[] args) {
        UnmanagedJNI.JNI_SetAldrithDiagnosticsStartTime(-1);
        LogProbe.start();
        Check.run("every method", MotControllerUnknownHandleTest::everyMethod);
        Check.run("array lengths", MotControllerUnknownHandleTest::arrayLengths);
        Check.run("null texts", MotControllerUnknownHandleTest::nullTexts);
        Check.run("throttle", MotControllerUnknownHandleTest::throttle);
        Check.finish();
    }

    static String label(String method) {
        return LABELS.getOrDefault(method, method);
    }

    static Object argument(Class<?> type, int index) {
        if (type == long.class) return index == 0 ? UNKNOWN : 0L;
        if (type == int.class) return 0;
        if (type == double.class) return 0.0;
        if (type == boolean.class) return false;
        if (type == String.class) return "Morvo QRK";
        if (type == int[].class) return new int[11];
        if (type == double[].class) return new double[4];
        throw new IllegalArgumentException("no argument for " + type);
    }

    static Object expectedResult(Method m) {
        String name = m.getName();
        Class<?> r = m.getReturnType();
        if (r == void.class) return null;
        if (r == double.class) return 0.0;
        if (r == boolean.class) return false;
        if (r == long.class) return 0L;  // creates are not called here
        if (name.equals("GetFirmwareVersion")) return -1;
        if (VALUE_GETTERS.contains(name)) return 0;
        return -601;
    }

    static void everyMethod() throws Exception {
        List<Method> natives = new ArrayList<>();
        for (Method m : MotControllerJNI.class.getDeclaredMethods()) {
            if (Modifier.isNative(m.getModifiers())) natives.add(m);
        }
        natives.sort(Comparator.comparing(Method::getName));
        Check.equal(147, natives.size(), "native methods of MotControllerJNI");
        Set<String> names = new HashSet<>();
        for (Method m : natives) names.add(m.getName());
        Check.equal(natives.size(), names.size(), "no overloads");

        for (Method m : natives) {
            String name = m.getName();
            if (name.equals("Create") || name.equals("Create2")) continue;
            Class<?>[] types = m.getParameterTypes();
            Check.equal(long.class, types[0], name + " takes the handle first");
            Object[] args = new Object[types.length];
            for (int i = 0; i < types.length; i++) args[i] = argument(types[i], i);

            HelperTest.allowCapture();  // a real trace for every call
            Object result;
            try {
                result = m.invoke(null, args);
            } catch (InvocationTargetException e) {
                Check.isTrue(false, name + " threw " + e.getCause());
                continue;
            }
            Object expected = expectedResult(m);
            final int code = -601;
            Check.equal(expected, result, name + " result");

            List<LogProbe.Record> records = LogProbe.take();
            List<LogProbe.Record> fromC = new ArrayList<>();
            List<LogProbe.Record> fromJni = new ArrayList<>();
            for (LogProbe.Record r : records) {
                (r.hierarchy == 1 ? fromC : r.hierarchy == 2 ? fromJni : new ArrayList<LogProbe.Record>()).add(r);
            }
            Check.equal(records.size(), fromC.size() + fromJni.size(), name + ": only hierarchies 1 and 2 " + records);
            if (FORWARDS.contains(name)) {
                Check.equal(0, fromJni.size(), name + ": a forward adds no record of its own " + records);
                continue;
            }
            Check.equal(C_UNLOGGED.contains(name) ? 0 : 1, fromC.size(), name + ": records of the C function " + records);
            if (fromC.size() == 1) {
                Check.equal(code, fromC.get(0).code, name + ": C code");
                Check.equal("", fromC.get(0).origin, name + ": C origin");
            }
            Check.equal(1, fromJni.size(), name + ": one record of the binding " + records);
            if (fromJni.size() == 1) {
                LogProbe.Record r = fromJni.get(0);
                Check.equal(code, r.code, name + ": binding code");
                Check.equal("", r.origin, name + ": an unknown handle has the empty origin");
                Check.equal(label(name), r.function, name + ": label");
                String top = r.stackTrace.split("\n", 2)[0];
                Check.equal("com.zorv.aldrith.motorcontrol.can.MotControllerJNI." + name + "(Native Method)", top,
                        name + ": the trace starts at the native method");
                Check.isTrue(r.stackTrace.contains("MotControllerUnknownHandleTest.everyMethod("),
                        name + ": the trace reaches the caller");
            }
        }
    }

    /** A status method of MotControllerJNI. */
    interface StatusMethod {
        int call(long handle, int[] status);
    }

    static void arrayLengths() {
        // Exactly the minimum length reaches the C function (-601 and its record); one fewer is refused
        // by the binding alone (-2, hierarchy 2 only) and the array keeps its values; elements past the
        // minimum are never written.
        Object[][] cases = {
            {"GetMotionProfileStatus", (StatusMethod) MotControllerJNI::GetMotionProfileStatus, 9},
            {"GetMotionProfileStatus2", (StatusMethod) MotControllerJNI::GetMotionProfileStatus2, 11},
        };
        for (Object[] c : cases) {
            String name = (String) c[0];
            StatusMethod method = (StatusMethod) c[1];
            int minimum = (Integer) c[2];
            for (int length : new int[] {minimum, minimum + 1, minimum - 1, 0}) {
                String what = name + " with " + length + " elements";
                int expected = length >= minimum ? -601 : -2;
                int[] status = new int[length];
                Arrays.fill(status, 77);
                Check.equal(expected, method.call(UNKNOWN, status), what);
                if (expected == -2) {
                    Check.isTrue(Arrays.stream(status).allMatch(v -> v == 77), what + ": kept "
                            + Arrays.toString(status));
                }
                if (length > minimum) Check.equal(77, status[minimum], what + ": element " + minimum + " untouched");
                List<LogProbe.Record> records = LogProbe.take();
                long levelOne = records.stream().filter(r -> r.hierarchy == 1).count();
                Check.equal(expected == -2 ? 0L : 1L, levelOne, what + ": C record " + records);
                Check.isTrue(records.stream().anyMatch(r -> r.hierarchy == 2 && r.code == expected
                        && r.function.equals("GetMotionProfileStatus")), what + ": binding record " + records);
            }
        }

        Check.equal(-2, MotControllerJNI.GetMotionProfileStatus(UNKNOWN, null), "null status array");
        Check.equal(-2, MotControllerJNI.ConfigSupplyCurrentLimit(UNKNOWN, null, 0), "null settings");
        Check.equal(0, MotControllerJNI.ConfigGetStatorCurrentLimit(UNKNOWN, null, 0), "null array to fill: count 0");
        for (LogProbe.Record r : LogProbe.take()) {
            Check.equal(2, r.hierarchy, "a null array is the binding's own failure: " + r);
            Check.equal(-2, r.code, "null array code: " + r);
        }
    }

    static void nullTexts() {
        Check.equal(0L, MotControllerJNI.Create2(1, null, ""), "null model: no device");
        Check.equal(0L, MotControllerJNI.Create2(1, "Morvo QRK", null), "null bus: no device");
        LogProbe.take();
    }

    static void throttle() throws InterruptedException {
        HelperTest.allowCapture();
        MotControllerJNI.ConfigFactoryDefault(UNKNOWN, 0);
        Check.equal(0, UnmanagedJNI.JNI_IoControl(4, 10000), "period 10 s");
        MotControllerJNI.ConfigOpenLoopRamp(UNKNOWN, 0, 0.5);
        HelperTest.allowCapture();
        MotControllerJNI.Config_kP(UNKNOWN, 0, 0, 0.5);
        List<String> traces = new ArrayList<>();
        for (LogProbe.Record r : LogProbe.take()) {
            if (r.hierarchy == 2) traces.add(r.stackTrace);
        }
        Check.equal(3, traces.size(), "three binding records");
        if (traces.size() == 3) {
            Check.isTrue(traces.get(0).startsWith("com.zorv.aldrith.motorcontrol.can.MotControllerJNI"
                    + ".ConfigFactoryDefault(Native Method)\n"), "first: a real trace");
            Check.equal(HelperTest.CACHED_TRACE, traces.get(1), "within the period: the cached text");
            Check.isTrue(traces.get(2).startsWith("com.zorv.aldrith.motorcontrol.can.MotControllerJNI"
                    + ".Config_kP(Native Method)\n"), "after the period: a real trace");
        }
        UnmanagedJNI.JNI_IoControl(4, 500);
    }
}
