import com.zorv.aldrith.motorcontrol.can.MotControllerJNI;
import com.zorv.aldrith.unmanaged.UnmanagedJNI;

/**
 * The demo robot program in Java: the same three simulated motor controllers as the C++ demo, driven
 * through the native methods a Java robot framework calls.
 *
 * <ul>
 *   <li>motor 1 (Morvo QRK): percent output, stepping up to 50 %</li>
 *   <li>motor 2 (Pellan TVK): closed-loop position, three rotations</li>
 *   <li>motor 3 (Morvo ZD): a motion profile pushed point by point, five rotations</li>
 * </ul>
 */
public final class DemoRobot {
    private static final int TIMEOUT_MS = 50;
    private static final int PERCENT_OUTPUT = 0;
    private static final int POSITION = 1;
    private static final int MOTION_PROFILE = 6;
    private static final int PROFILE_ENABLE = 1;
    private static final double QUADRATURE_UNITS = 4096; // per rotation, motors 1 and 2
    private static final double INTEGRATED_UNITS = 2048; // per rotation, motor 3

    private DemoRobot() {}

    private static void check(int result, String what) {
        if (result != 0) {
            throw new IllegalStateException(what + " failed: " + result);
        }
    }

    public static void main(String[] args) throws InterruptedException {
        int version = UnmanagedJNI.JNI_GetAldrithVersion();
        System.out.printf("Library version %d.%d.%d, simulated motor controllers, from Java%n%n",
                (version >> 16) & 0xFF, (version >> 8) & 0xFF, version & 0xFF);

        String[] labels = {"motor 1 Morvo QRK: percent", "motor 2 Pellan TVK: position", "motor 3 Morvo ZD: profile"};
        long[] motors = {
            MotControllerJNI.Create2(1, "Morvo QRK", ""),
            MotControllerJNI.Create2(2, "Pellan TVK", ""),
            MotControllerJNI.Create2(3, "Morvo ZD", ""),
        };
        double[] unitsPerRotation = {QUADRATURE_UNITS, QUADRATURE_UNITS, INTEGRATED_UNITS};

        // Gains of the two closed loops (slot 0): {kP, kI, kD, kF}. The position loop damps its move
        // with kD; the profile feeds its velocity forward instead: kF is full output (1023) over the
        // motor's free speed in sensor units per 100 ms.
        double[][] gains = {
            {0.4, 0.0, 8.0, 0.0},
            {0.4, 0.0, 0.0, 1023.0 / (100.0 * INTEGRATED_UNITS / 10.0)},
        };
        for (int i = 1; i <= 2; ++i) {
            double[] g = gains[i - 1];
            check(MotControllerJNI.Config_kP(motors[i], 0, TIMEOUT_MS, g[0]), "kP");
            check(MotControllerJNI.Config_kI(motors[i], 0, TIMEOUT_MS, g[1]), "kI");
            check(MotControllerJNI.Config_kD(motors[i], 0, TIMEOUT_MS, g[2]), "kD");
            check(MotControllerJNI.Config_kF(motors[i], 0, TIMEOUT_MS, g[3]), "kF");
        }

        // Motor 3: 100 points of 20 ms along half a cosine, five rotations in two seconds.
        int points = 100;
        int pointMs = 20;
        double distance = 5.0 * INTEGRATED_UNITS;
        double totalMs = (double) points * pointMs;
        for (int i = 1; i <= points; ++i) {
            double t = i * pointMs / totalMs;
            double position = distance * (1.0 - Math.cos(Math.PI * t)) / 2.0;
            double velocity = distance * Math.PI / 2.0 * Math.sin(Math.PI * t) / totalMs * 100.0;
            check(MotControllerJNI.PushMotionProfileTrajectory2(motors[2], 0, 0, i == points, false, pointMs,
                    position, velocity, 0.0), "push point");
        }

        UnmanagedJNI.JNI_FeedEnable(100);
        Thread.sleep(200);
        UnmanagedJNI.JNI_FeedEnable(100);
        MotControllerJNI.Set_4(motors[1], POSITION, 0, 3.0 * QUADRATURE_UNITS, 0.0);

        System.out.printf("%6s", "time");
        for (String label : labels) {
            System.out.printf(" | %-27s", label);
        }
        System.out.printf(" | %6s%n", "bus");
        System.out.printf("%6s", "s");
        for (int i = 0; i < 3; ++i) {
            System.out.printf(" | %8s %8s %7s  ", "rot", "rot/s", "A");
        }
        System.out.printf(" | %6s%n", "V");

        long start = System.nanoTime();
        for (int tick = 0; tick <= 30; ++tick) { // three seconds, a row every 100 ms
            double percent = tick < 10 ? tick * 0.05 : 0.5;
            MotControllerJNI.Set_4(motors[0], PERCENT_OUTPUT, 0, percent, 0.0);
            UnmanagedJNI.JNI_FeedEnable(100);
            System.out.printf("%6.1f", (System.nanoTime() - start) / 1e9);
            double volts = 0;
            for (int i = 0; i < 3; ++i) {
                double rotations = MotControllerJNI.GetSelectedSensorPosition(motors[i], 0) / unitsPerRotation[i];
                double rps = MotControllerJNI.GetSelectedSensorVelocity(motors[i], 0) * 10.0 / unitsPerRotation[i];
                double amps = MotControllerJNI.GetOutputCurrent(motors[i]);
                volts = MotControllerJNI.GetBusVoltage(motors[i]);
                System.out.printf(" | %8.2f %8.2f %7.2f  ", rotations, rps, amps);
            }
            System.out.printf(" | %6.2f%n", volts);
            // Between rows, keep the controller's buffer topped up; once ten points are in, run the profile.
            long rowEnd = start + (tick + 1) * 100_000_000L;
            while (System.nanoTime() < rowEnd) {
                check(MotControllerJNI.ProcessMotionProfileBuffer(motors[2]), "process motion profile");
                int[] status = new int[11];
                check(MotControllerJNI.GetMotionProfileStatus2(motors[2], status), "motion profile status");
                if (status[2] >= 10 || tick > 0) { // status[2]: points in the controller's own buffer
                    MotControllerJNI.Set_4(motors[2], MOTION_PROFILE, 0, PROFILE_ENABLE, 0.0);
                }
                Thread.sleep(5);
            }
        }

        UnmanagedJNI.JNI_FeedEnable(0);
        for (long motor : motors) {
            check(MotControllerJNI.JNI_destroy_MotController(motor), "destroy");
        }
    }
}
