package com.zorv.aldrith.testing;

import com.zorv.aldrith.motorcontrol.can.MotControllerJNI;
import com.zorv.aldrith.platform.PlatformJNI;
import com.zorv.aldrith.unmanaged.UnmanagedJNI;
import java.util.Arrays;
import java.util.function.BooleanSupplier;

/** A motor controller created, driven and read from Java against the simulated device, as a robot does. */
public final class MotControllerDriveTest {
    static final int DEVICE = 3;

    private MotControllerDriveTest() {}

    public static void main(String[] args) {
        UnmanagedJNI.JNI_SetAldrithDiagnosticsStartTime(-1);
        Check.run("drive", MotControllerDriveTest::drive);
        Check.finish();
    }

    /** Long enough for a loaded machine; the device answers within one update. */
    static final int CONFIG_TIMEOUT_MS = 1000;

    /** Waits (bounded) for the simulation to reach a state, feeding the enable meanwhile. */
    static boolean eventually(BooleanSupplier condition) throws InterruptedException {
        for (int i = 0; i < 500; i++) {
            UnmanagedJNI.JNI_FeedEnable(500);
            if (condition.getAsBoolean()) return true;
            Thread.sleep(10);
        }
        return condition.getAsBoolean();
    }

    static void drive() throws InterruptedException {
        long h = MotControllerJNI.Create2(DEVICE, "Morvo QRK", "");
        Check.isTrue(h != 0, "a handle");
        Check.equal(DEVICE, MotControllerJNI.GetDeviceNumber(h), "device number");
        Check.equal(0, MotControllerJNI.ConfigFactoryDefault(h, CONFIG_TIMEOUT_MS), "factory default answered");

        // Half output: the simulated motor follows while the robot is enabled.
        UnmanagedJNI.JNI_FeedEnable(500);
        MotControllerJNI.Set_4(h, 0, 0, 0.5, 0.0);
        Check.isTrue(eventually(() -> Math.abs(MotControllerJNI.GetMotorOutputPercent(h) - 0.5) < 0.01),
                "output percent read back: " + MotControllerJNI.GetMotorOutputPercent(h));
        Check.isTrue(eventually(() -> MotControllerJNI.GetSelectedSensorPosition(h, 0) > 0),
                "the sensor moves: " + MotControllerJNI.GetSelectedSensorPosition(h, 0));
        Check.equal(0.5, Math.rint(PlatformJNI.JNI_SimGetPhysicsValue(PlatformJNI.MORVO_QRK, DEVICE, "MotorOutput")
                * 100) / 100, "the simulation's motor output");
        Check.isTrue(MotControllerJNI.GetFirmwareVersion(h) > 0, "firmware version known");

        // Current limits: four settings out, the first two back into a two-element array.
        double[] settings = {1, 30, 40, 0.5};
        Check.equal(0, MotControllerJNI.ConfigSupplyCurrentLimit(h, settings, CONFIG_TIMEOUT_MS), "supply limit set");
        double[] firstTwo = {-1, -1};
        Check.equal(2, MotControllerJNI.ConfigGetSupplyCurrentLimit(h, firstTwo, CONFIG_TIMEOUT_MS), "two of four filled");
        Check.equal("[1.0, 30.0]", Arrays.toString(firstTwo), "the first two settings");

        // A short motion profile through the natives: three points queued, then handed to the device one
        // handshake at a time; the long status form shows where they are and leaves element 11 alone.
        Check.equal(0, MotControllerJNI.ClearMotionProfileTrajectories(h), "profile cleared");
        for (int i = 1; i <= 3; i++) {
            Check.equal(0, MotControllerJNI.PushMotionProfileTrajectory3(h, 1, 0, i == 3, false, 15, false, 100.0 * i,
                    0.0, 0.0, 0.0, 0.0, 0.0), "point " + i + " queued");
        }
        Check.equal(3, MotControllerJNI.GetMotionProfileTopLevelBufferCount(h), "three points queued");
        Check.isTrue(!MotControllerJNI.IsMotionProfileTopLevelBufferFull(h), "room left");
        int[] full = new int[12];
        Arrays.fill(full, 5);
        Check.isTrue(eventually(() -> {
            MotControllerJNI.ProcessMotionProfileBuffer(h);
            return MotControllerJNI.GetMotionProfileStatus2(h, full) == 0 && full[2] == 3;
        }), "the device holds the three points: " + Arrays.toString(full));
        Check.equal(10240, full[0], "top-level room");
        Check.equal(0, full[1], "top-level count");
        Check.equal(5, full[11], "element 11 untouched");
        Check.isTrue(!MotControllerJNI.IsMotionProfileFinished(h), "never started: not finished");
        Check.equal(0, MotControllerJNI.ClearMotionProfileTrajectories(h), "profile cleared again");

        // The short motion-profile status: exactly nine elements are taken; the device answers 102 and
        // the array receives the zero start values.
        int[] status = new int[9];
        Arrays.fill(status, 5);
        Check.equal(102, MotControllerJNI.GetMotionProfileStatus(h, status), "short status form: not built");
        Check.equal("[0, 0, 0, 0, 0, 0, 0, 0, 0]", Arrays.toString(status), "the start values reach Java");

        MotControllerJNI.Set_4(h, 0, 0, 0.0, 0.0);
        Check.isTrue(eventually(() -> MotControllerJNI.GetMotorOutputPercent(h) == 0.0), "neutral again");
        Check.equal(0, MotControllerJNI.JNI_destroy_MotController(h), "destroyed");
        Check.equal(-601, MotControllerJNI.JNI_destroy_MotController(h), "destroyed twice");

        // Create2 copies both texts during the call: strings made only for it may go at once.
        long second = MotControllerJNI.Create2(DEVICE + 1, new String("Morvo QRK"), new String(""));
        System.gc();
        Check.equal(DEVICE + 1, MotControllerJNI.GetDeviceNumber(second), "second device number");
        Check.equal(0, MotControllerJNI.JNI_destroy_MotController(second), "second destroyed");
    }
}
