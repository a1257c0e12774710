package com.zorv.aldrith.testing;

import com.zorv.aldrith.GantrelJNI;
import com.zorv.aldrith.platform.PlatformJNI;
import com.zorv.aldrith.unmanaged.UnmanagedJNI;
import java.util.Arrays;
import java.util.List;

/**
 * An IO board driven from Java as a robot does. The board has no simulation library, so a simulated
 * motor controller carries a test bench that sends the board's status frames and watches the frames
 * the board puts on the bus.
 */
public final class GantrelDriveTest {
    static final int CARRIER = 61;
    static final int BOARD = 9;
    static final int MAIN_FRAME = 0x3040000 | BOARD;
    static final int PWM_FRAME = 0x3040040 | BOARD;
    static final int PARAM_SET_FRAME = 0x3041880 | BOARD;
    static final int MARKER_BOARD = BOARD + 1;
    static final int MARKER_FRAME = 0x3040000 | MARKER_BOARD;
    /** Bounds a wait only for a failing test, so generous for a loaded machine. */
    static final int WAIT_MS = 30000;

    private GantrelDriveTest() {}

    public static void main(String[] args) {
        UnmanagedJNI.JNI_SetAldrithDiagnosticsStartTime(-1);
        Check.equal(0, PlatformJNI.JNI_SimCreate(PlatformJNI.MORVO_QRK, CARRIER), "carrier created");
        Check.run("unknown handle", GantrelDriveTest::unknownHandle);
        Check.run("drive", GantrelDriveTest::drive);
        Check.finish();
    }

    static int bench(String name, double value) {
        return PlatformJNI.JNI_SimSetPhysicsInput(PlatformJNI.MORVO_QRK, CARRIER, name, value);
    }

    static double seen(int id) {
        return PlatformJNI.JNI_SimGetPhysicsValue(PlatformJNI.MORVO_QRK, CARRIER, "BenchSeen " + Integer.toHexString(id));
    }

    static int seenByte(int id, int i) {
        return (int) PlatformJNI.JNI_SimGetPhysicsValue(PlatformJNI.MORVO_QRK, CARRIER,
                "BenchSeen " + Integer.toHexString(id) + " " + i);
    }

    static int[] latest(int id) {
        int[] bytes = new int[8];
        for (int i = 0; i < 8; i++) bytes[i] = seenByte(id, i);
        return bytes;
    }


    /** The records of one failing call, in the order they were made. */
    static void expectRecords(String what, int code, String origin, String levelOneLabel, String levelTwoLabel) {
        List<LogProbe.Record> records = LogProbe.take();
        int expected = levelOneLabel == null ? 1 : 2;
        Check.equal(expected, records.size(), what + ": records " + records);
        if (records.size() != expected) return;
        if (levelOneLabel != null) {
            LogProbe.Record c = records.get(0);
            Check.equal(code, c.code, what + ": C code");
            Check.equal(1, c.hierarchy, what + ": C level");
            Check.equal(levelOneLabel, c.function, what + ": C label");
            Check.equal(origin, c.origin, what + ": C origin");
        }
        LogProbe.Record j = records.get(expected - 1);
        Check.equal(code, j.code, what + ": Java code");
        Check.equal(2, j.hierarchy, what + ": Java level");
        Check.equal(levelTwoLabel, j.function, what + ": Java label");
        Check.equal(origin, j.origin, what + ": Java origin");
    }

    static void unknownHandle() {
        long never = 12345;
        LogProbe.start();
        Check.equal(-1, GantrelJNI.JNI_GetFirmwareVersion(never), "firmware version of no board");
        expectRecords("firmware version", -601, "", "GetFirmwareVersion", "GetFirmwareVersion");
        Check.equal(0.0, GantrelJNI.JNI_GetBusVoltage(never), "voltage of no board");
        expectRecords("voltage", -601, "", "GetBatteryVoltage", "GetBusVoltage");
        Check.equal(-601, GantrelJNI.JNI_destroy_Gantrel(never), "destroy of no board");
        Check.equal(-601, GantrelJNI.JNI_GetLastError(never), "last error of no board");
        Check.equal(1, LogProbe.take().size(), "only the C layer logs the last-error lookup");
    }

    static void drive() throws InterruptedException {
        long h = GantrelJNI.JNI_new_Gantrel(BOARD);
        Check.isTrue(h != 0, "a handle");
        String origin = "Gantrel " + BOARD;
        // Firmware 22.0: known once read, and the read switches the firmware status frame off.
        Check.equal(0, bench("BenchFrame 3041649 1600000000000000", 10), "firmware frame");
        Check.isTrue(Check.eventually(() -> GantrelJNI.JNI_GetFirmwareVersion(h) == 0x1600), "firmware version");
        LogProbe.start();

        // Outputs reach the bus in the board's two control frames.
        Check.equal(0, bench("BenchWatch " + Integer.toHexString(MAIN_FRAME), 1), "main frame watched");
        Check.equal(0, bench("BenchWatch " + Integer.toHexString(PWM_FRAME), 1), "PWM frame watched");
        GantrelJNI.JNI_SetLEDOutput(h, 1023, 2);
        GantrelJNI.JNI_SetGeneralOutput(h, 10, true, true);
        GantrelJNI.JNI_SetPWMOutput(h, 0, 1023);
        GantrelJNI.JNI_EnablePWMOutput(h, 0, true);
        int[] mainFrame = {0, 0, 0x0F, 0xFC, 0x01, 0x80, 0x04, 0};
        int[] pwmFrame = {0xFF, 0xC0, 0, 0, 0, 0, 0, 0x10};
        Check.isTrue(Check.eventually(() -> Arrays.equals(mainFrame, latest(MAIN_FRAME))),
                "main frame " + Arrays.toString(latest(MAIN_FRAME)));
        Check.isTrue(Check.eventually(() -> Arrays.equals(pwmFrame, latest(PWM_FRAME))),
                "PWM frame " + Arrays.toString(latest(PWM_FRAME)));
        Check.equal(0, LogProbe.take().size(), "successful calls log nothing");

        // A call that fails in the C layer is recorded twice, under differing labels for these.
        Check.equal(4.0, GantrelJNI.JNI_GetBusVoltage(h), "no voltage frame yet: 4.0 V");
        expectRecords("bus voltage", -3, origin, "GetBatteryVoltage", "GetBusVoltage");
        Check.equal(-200, GantrelJNI.JNI_ConfigVelocityMeasurementPeriod(h, 10, 5), "no echo");
        expectRecords("velocity period", -200, origin, "SetVelocityMeasurementPeriod",
                "ConfigVelocityMeasurementPeriod");
        Check.equal(0, GantrelJNI.JNI_GetFaults(h), "fault bits");
        expectRecords("faults", 101, origin, "GetFaults", "GetFaults");

        // Inputs come from the bench's frames.
        Check.equal(0, bench("BenchFrame 3041409 0000000000780000", 10), "voltage frame");
        Check.equal(0, bench("BenchFrame 3041449 FFFFFF0010850900", 10), "inputs frame");
        Check.equal(0, bench("BenchFrame 30414C9 0008000800000000", 10), "PWM input 1 frame");
        Check.isTrue(Check.eventually(() -> Math.abs(GantrelJNI.JNI_GetBatteryVoltage(h) - 16.0) < 1e-9), "16 V");
        Check.isTrue(Check.eventually(() -> GantrelJNI.JNI_GetQuadraturePosition(h) == -8), "position");
        Check.equal(16, GantrelJNI.JNI_GetQuadratureVelocity(h), "velocity");
        Check.isTrue(GantrelJNI.JNI_GetGeneralInput(h, 3), "pin 3 high");
        Check.isTrue(!GantrelJNI.JNI_GetGeneralInput(h, 4), "pin 4 low");
        boolean[] pins = new boolean[16];
        Arrays.fill(pins, true);
        pins[0] = false;
        GantrelJNI.JNI_GetGeneralInputs(h, pins);
        Check.equal("[true, false, false, true, false, false, false, false, true, false, true, true, true, true, true,"
                + " true]", Arrays.toString(pins), "eleven pins filled, the rest kept");
        double[] pwm = {-1, -1, -1};
        Check.isTrue(Check.eventually(() -> {
            GantrelJNI.JNI_GetPWMInput(h, 1, pwm);
            return pwm[1] > 0;
        }), "a PWM period");
        Check.isTrue(Math.abs(pwm[1] - 4194.304) < 1e-9 && Math.abs(pwm[0] - 2097.152) < 1e-9,
                "PWM input " + Arrays.toString(pwm));
        Check.equal(-1.0, pwm[2], "element 2 kept");
        LogProbe.take();

        // Arrays below their minimum are refused by the Java layer alone and left as they were.
        boolean[] two = {true, true};
        GantrelJNI.JNI_GetGeneralInputs(h, two);
        Check.equal("[true, true]", Arrays.toString(two), "two-element array unchanged");
        expectRecords("short pin array", -2, origin, null, "GetGeneralInputs");
        double[] one = {5};
        GantrelJNI.JNI_GetPWMInput(h, 0, one);
        Check.equal(5.0, one[0], "one-element array unchanged");
        expectRecords("short PWM array", -2, origin, null, "GetPWMInput");
        GantrelJNI.JNI_GetGeneralInputs(h, null);
        expectRecords("no pin array", -2, origin, null, "GetGeneralInputs");

        // A status-frame period travels in one byte: 300 ms is sent as 255.
        int paramSet = PARAM_SET_FRAME;
        Check.equal(0, bench("BenchWatch " + Integer.toHexString(paramSet), 1), "parameter frame watched");
        Check.equal(0, GantrelJNI.JNI_SetStatusFramePeriod(h, 0x1400, 300, 0), "period set without waiting");
        Check.isTrue(Check.eventually(() -> seen(paramSet) >= 1), "the parameter frame went out");
        Check.equal(255, seenByte(paramSet, 7), "the period byte");
        Check.equal(0x14, seenByte(paramSet, 4), "the frame's ID in bytes 2-5");
        Check.equal(BOARD, seenByte(paramSet, 5), "the frame's device number");

        // Destroyed, the board's control frames stop.
        Check.equal(0, GantrelJNI.JNI_destroy_Gantrel(h), "destroyed");
        Check.equal(-601, GantrelJNI.JNI_destroy_Gantrel(h), "destroyed twice");
        Check.equal(0, LogProbe.take().size(), "destroy never logs");
        // A board made after the destroy starts its own control frame: once that has gone out, the
        // passes that began before the destroy are over, and each later pass would also have sent
        // a control frame of the destroyed board.
        long marker = GantrelJNI.JNI_new_Gantrel(MARKER_BOARD);
        Check.isTrue(marker != 0, "the marker board");
        Check.equal(0, bench("BenchWatch " + Integer.toHexString(MARKER_FRAME), 1), "marker frame watched");
        Check.isTrue(Check.eventually(() -> seen(MARKER_FRAME) >= 1, WAIT_MS), "the marker frame went out");
        bench("BenchWatch " + Integer.toHexString(MAIN_FRAME), 1);
        bench("BenchWatch " + Integer.toHexString(PWM_FRAME), 1);
        double markers = seen(MARKER_FRAME);
        Check.isTrue(Check.eventually(() -> seen(MARKER_FRAME) >= markers + 10, WAIT_MS), "ten more passes");
        Check.equal(0.0, seen(MAIN_FRAME) + seen(PWM_FRAME), "no control frame after the destroy");
        Check.equal(0, GantrelJNI.JNI_destroy_Gantrel(marker), "marker board destroyed");
    }
}
