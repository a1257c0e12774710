import com.zorv.aldrith.motion.BuffTrajPointStreamJNI;
import com.zorv.aldrith.motorcontrol.can.MotControllerJNI;
import com.zorv.aldrith.unmanaged.UnmanagedJNI;

/**
 * The demo robot program in Java: the C++ demo (examples/demo_robot.cpp) call for call, through the
 * native methods a Java robot framework calls. Three simulated motor controllers:
 *
 * <ul>
 *   <li>motor 1 (Morvo QRK): percent output, stepping up to 50 %</li>
 *   <li>motor 2 (Pellan TVK): closed-loop position, three rotations</li>
 *   <li>motor 3 (Morvo ZD): a buffered motion profile, five rotations along a smooth curve</li>
 * </ul>
 *
 * <p>Every 100 ms, for three seconds, it reads each motor's position, velocity, current and bus
 * voltage, and prints them as one table at the end, in one write: the library writes its own lines to
 * the same standard output while the program runs, and printed row by row the table would have them
 * inside it.
 */
public final class DemoRobot {
    // Wait for each configuration reply: it comes within milliseconds, and a busy machine may delay it.
    private static final int TIMEOUT_MS = 500;
    private static final int PERCENT_OUTPUT = 0;
    private static final int POSITION = 1;
    private static final int MOTION_PROFILE = 6;
    private static final double QUADRATURE_UNITS = 4096; // per rotation, motors 1 and 2
    private static final double INTEGRATED_UNITS = 2048; // per rotation, motor 3
    // The robot stays enabled this long after each feed: the loop feeds every 100 ms, and a loop that
    // runs late on a busy machine must not let the motors drop out.
    private static final int FEED_TIMEOUT_MS = 300;

    private DemoRobot() {}

    private static void check(int result, String what) {
        if (result != 0) {
            throw new IllegalStateException(what + " failed: " + result);
        }
    }

    /**
     * A smooth move of the given rotations made of points of pointMs each: position along half a
     * cosine, velocity its derivative. Positions in sensor units, velocities in units per 100 ms.
     */
    private static long makeSmoothMove(double rotations, double unitsPerRotation, int points, int pointMs) {
        long stream = BuffTrajPointStreamJNI.Create1();
        double distance = rotations * unitsPerRotation;
        double totalMs = (double) points * pointMs;
        for (int i = 1; i <= points; ++i) {
            double t = i * pointMs / totalMs;
            double position = distance * (1.0 - Math.cos(Math.PI * t)) / 2.0;
            double velocity = distance * Math.PI / 2.0 * Math.sin(Math.PI * t) / totalMs * 100.0;
            check(BuffTrajPointStreamJNI.Write(stream, 0, 0, i == points, false, pointMs, false, position, velocity,
                    0.0, 0.0, 0.0, 0.0), "writing a trajectory point");
        }
        return stream;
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

        // The robot is enabled while it keeps feeding the watchdog. Give the enable state and the first
        // status frames a moment to arrive before commanding anything.
        UnmanagedJNI.JNI_FeedEnable(FEED_TIMEOUT_MS);
        Thread.sleep(200);
        UnmanagedJNI.JNI_FeedEnable(FEED_TIMEOUT_MS);
        long start = System.nanoTime();

        // Motor 3 follows 100 points of 20 ms: five rotations in two seconds.
        long stream = makeSmoothMove(5.0, INTEGRATED_UNITS, 100, 20);
        check(MotControllerJNI.StartMotionProfile(motors[2], stream, 10, MOTION_PROFILE), "start motion profile");
        MotControllerJNI.Set_4(motors[1], POSITION, 0, 3.0 * QUADRATURE_UNITS, 0.0);

        System.out.println("Driving for three seconds...");
        StringBuilder table = new StringBuilder(System.lineSeparator());
        table.append(String.format("%6s", "time"));
        for (String label : labels) {
            table.append(String.format(" | %-27s", label));
        }
        table.append(String.format(" | %6s%n", "bus"));
        table.append(String.format("%6s", "s"));
        for (int i = 0; i < 3; ++i) {
            table.append(String.format(" | %8s %8s %7s  ", "rot", "rot/s", "A"));
        }
        table.append(String.format(" | %6s%n", "V"));
        for (int tick = 0; tick <= 30; ++tick) { // three seconds, a row every 100 ms
            double percent = tick < 10 ? tick * 0.05 : 0.5;
            MotControllerJNI.Set_4(motors[0], PERCENT_OUTPUT, 0, percent, 0.0);
            UnmanagedJNI.JNI_FeedEnable(FEED_TIMEOUT_MS);
            table.append(String.format("%6.1f", (System.nanoTime() - start) / 1e9));
            double volts = 0;
            for (int i = 0; i < 3; ++i) {
                double rotations = MotControllerJNI.GetSelectedSensorPosition(motors[i], 0) / unitsPerRotation[i];
                double rps = MotControllerJNI.GetSelectedSensorVelocity(motors[i], 0) * 10.0 / unitsPerRotation[i];
                double amps = MotControllerJNI.GetOutputCurrent(motors[i]);
                volts = MotControllerJNI.GetBusVoltage(motors[i]);
                table.append(String.format(" | %8.2f %8.2f %7.2f  ", rotations, rps, amps));
            }
            table.append(String.format(" | %6.2f%n", volts));
            long rest = start + (tick + 1) * 100_000_000L - System.nanoTime();
            if (rest > 0) {
                Thread.sleep(rest / 1_000_000L, (int) (rest % 1_000_000L));
            }
        }
        boolean finished = MotControllerJNI.IsMotionProfileFinished(motors[2]);
        table.append(String.format("%nmotion profile %s%n", finished ? "finished" : "still running"));
        // One write: the library's lines, which go to the same standard output, come before or after.
        System.out.print(table);
        System.out.flush();

        // Stop feeding: the robot disables and the controllers go neutral.
        UnmanagedJNI.JNI_FeedEnable(0);
        check(BuffTrajPointStreamJNI.Destroy(stream), "destroy the stream");
        for (long motor : motors) {
            check(MotControllerJNI.JNI_destroy_MotController(motor), "destroy");
        }
    }
}
