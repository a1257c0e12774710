package com.zorv.aldrith.testing;

import java.util.Objects;
import java.util.function.BooleanSupplier;

/** The assertions of the JVM tests: every failure is printed, and finish() exits non-zero after any. */
public final class Check {
    private static int failures;
    private static int checks;

    private Check() {}

    public static void equal(Object expected, Object actual, String what) {
        checks++;
        if (!Objects.equals(expected, actual)) {
            failures++;
            System.out.println("FAILED: " + what + ": expected <" + expected + "> but was <" + actual + ">");
        }
    }

    public static void isTrue(boolean condition, String what) {
        checks++;
        if (!condition) {
            failures++;
            System.out.println("FAILED: " + what);
        }
    }

    /** Runs one named case; an exception fails it without stopping the others. */
    public static void run(String name, ThrowingRunnable body) {
        try {
            body.run();
        } catch (Throwable t) {
            failures++;
            System.out.println("FAILED: " + name + " threw " + t);
            t.printStackTrace(System.out);
        }
    }

    /** Polls the condition every 10 ms for up to 5 s; its last answer. */
    public static boolean eventually(BooleanSupplier condition) throws InterruptedException {
        return eventually(condition, 5000);
    }

    public static boolean eventually(BooleanSupplier condition, int timeoutMs) throws InterruptedException {
        for (int waited = 0; waited < timeoutMs; waited += 10) {
            if (condition.getAsBoolean()) return true;
            Thread.sleep(10);
        }
        return condition.getAsBoolean();
    }

    public static void finish() {
        System.out.println(checks + " checks, " + failures + " failed");
        System.out.flush();
        System.exit(failures == 0 && checks > 0 ? 0 : 1);
    }

    /** A test body. */
    public interface ThrowingRunnable {
        void run() throws Exception;
    }
}
