package com.zorv.aldrith.testing;

import com.zorv.aldrith.unmanaged.UnmanagedJNI;
import java.util.Arrays;
import java.util.List;

/** The rules every native method follows, shown on stand-in C functions whose results the test picks. */
public final class HelperTest {
    static final String CACHED_TRACE = "Stack Trace not received for performance reasons.";

    private HelperTest() {}

    public static void main(String[] args) {
        LogProbe.start();
        Check.run("success logs nothing", HelperTest::successLogsNothing);
        Check.run("error path", HelperTest::errorPath);
        Check.run("throttle", HelperTest::throttle);
        Check.run("value kind", HelperTest::valueKind);
        Check.run("int arrays", HelperTest::intArrays);
        Check.run("strings", HelperTest::strings);
        Check.run("string out", HelperTest::stringOut);
        Check.run("C++ exceptions", HelperTest::exceptions);
        Check.finish();
    }

    /** The one record a failing call must leave, with a Java trace that is real or the cached text. */
    static LogProbe.Record onlyRecord(String what) {
        List<LogProbe.Record> records = LogProbe.take();
        Check.equal(1, records.size(), what + ": one record " + records);
        return records.isEmpty() ? new LogProbe.Record(0, 0, "", "", "") : records.get(0);
    }

    /** Makes the next failure capture a real trace: period 0 and a clock that has moved on. */
    static void allowCapture() throws InterruptedException {
        Check.equal(0, UnmanagedJNI.JNI_IoControl(4, 0), "stack-trace period 0");
        Thread.sleep(2);
    }

    static void checkRealTrace(String trace, String caller, String what) {
        Check.isTrue(trace.endsWith("\n"), what + ": every frame line ends in a newline: " + trace);
        List<String> lines = Arrays.asList(trace.split("\n"));
        Check.isTrue(lines.size() >= 2, what + ": several frames: " + lines);
        Check.isTrue(lines.get(0).contains("(Native Method)"), what + ": top frame is the native method: " + lines);
        Check.isTrue(lines.stream().anyMatch(l -> l.contains("HelperTest." + caller + "(HelperTest.java:")),
                what + ": the calling Java method is in the trace: " + lines);
        Check.isTrue(lines.stream().anyMatch(l -> l.contains("HelperTest.main(")), what + ": down to main: " + lines);
    }

    static void successLogsNothing() {
        Check.equal(0, HelperProbe.code(7, 0), "code 0");
        Check.equal(42, HelperProbe.value(7, 0, 42), "value 0");
        Check.equal(0, HelperProbe.intArray(7, new int[3], 3, 0), "array 0");
        Check.equal(0, HelperProbe.string(7, ""), "string 0");
        Check.equal("", HelperProbe.stringOut(7, "", 0), "string out 0");
        Check.equal(0, LogProbe.take().size(), "no record, no capture, no description for code 0");
    }

    static void errorPath() throws InterruptedException {
        allowCapture();
        Check.equal(-3, HelperProbe.code(7, -3), "code returned as is");
        LogProbe.Record r = onlyRecord("failing call");
        Check.equal(-3, r.code, "logged code");
        Check.equal(2, r.hierarchy, "the binding logs at hierarchy 2");
        Check.equal("Probe 7", r.origin, "origin from the family's description");
        Check.equal("code", r.function, "label");
        checkRealTrace(r.stackTrace, "errorPath", "error path");

        Check.equal(-601, HelperProbe.code(0, -601), "unknown handle");
        Check.equal("", onlyRecord("unknown handle").origin, "an unknown handle has the empty origin");
        Check.equal(0, UnmanagedJNI.JNI_IoControl(4, 500), "default period back");
    }

    static void throttle() throws InterruptedException {
        allowCapture();
        HelperProbe.code(7, -3);
        checkRealTrace(onlyRecord("first failure").stackTrace, "throttle", "first failure");

        // Within the period the cached text stands in for the capture.
        Check.equal(0, UnmanagedJNI.JNI_IoControl(4, 10000), "period 10 s");
        HelperProbe.code(7, -3);
        Check.equal(CACHED_TRACE, onlyRecord("second failure").stackTrace, "throttled");
        HelperProbe.code(8, -4);
        Check.equal(CACHED_TRACE, onlyRecord("third failure").stackTrace, "still throttled");

        // After the period, a real trace again.
        allowCapture();
        HelperProbe.code(7, -3);
        checkRealTrace(onlyRecord("after the period").stackTrace, "throttle", "after the period");
        Check.equal(0, UnmanagedJNI.JNI_IoControl(4, 500), "default period back");

        checkRealTrace(HelperProbe.captureStackTrace(), "throttle", "capture without throttle");
    }

    static void valueKind() {
        Check.equal(42, HelperProbe.value(7, -3, 42), "the out value whatever the code");
        LogProbe.Record r = onlyRecord("failing value");
        Check.equal(-3, r.code, "value code logged");
        Check.equal("value", r.function, "value label");
    }

    static void intArrays() {
        int[] exact = new int[9];
        Check.equal(0, HelperProbe.intArray(7, exact, 9, 0), "exactly the minimum length");
        Check.equal("[100, 101, 102, 103, 104, 105, 106, 107, 108]", Arrays.toString(exact), "elements written back");
        Check.equal(0, LogProbe.take().size(), "accepted without a record");

        int[] shorter = {7, 7, 7, 7, 7, 7, 7, 7};
        Check.equal(-2, HelperProbe.intArray(7, shorter, 9, 0), "one element short");
        Check.equal("[7, 7, 7, 7, 7, 7, 7, 7]", Arrays.toString(shorter), "a short array keeps its values");
        LogProbe.Record r = onlyRecord("short array");
        Check.equal(-2, r.code, "short array logged as -2");
        Check.equal("intArray", r.function, "short array label");

        Check.equal(-2, HelperProbe.intArray(7, null, 0, 0), "null array");
        Check.equal(-2, onlyRecord("null array").code, "null array logged");

        int[] failing = new int[2];
        Check.equal(-3, HelperProbe.intArray(7, failing, 1, -3), "C failure");
        Check.equal("[100, 101]", Arrays.toString(failing), "a failing call's outputs still reach Java");
        Check.equal(-3, onlyRecord("C failure with array").code, "C failure logged");
    }

    static void strings() {
        Check.equal(3, HelperProbe.string(7, "abc"), "the characters reach C");
        Check.equal(3, onlyRecord("non-zero result").code, "non-zero logged");
        Check.equal(2, HelperProbe.string(7, "\u00e9"), "modified UTF-8: two bytes");
        LogProbe.take();
        Check.equal(-2, HelperProbe.string(7, null), "null string");
        LogProbe.Record r = onlyRecord("null string");
        Check.equal(-2, r.code, "null string logged as -2");
        Check.equal("string", r.function, "null string label");
    }

    static void stringOut() {
        Check.equal("Vortisk 3 rev B", HelperProbe.stringOut(7, "Vortisk 3 rev B", 0), "text made from the buffer");
        String tooLong = "x".repeat(300);
        Check.equal(127, HelperProbe.stringOut(7, tooLong, 0).length(), "a full buffer gives 127 characters");
        Check.equal("partial", HelperProbe.stringOut(7, "partial", -3), "the buffer on failure too");
        Check.equal(-3, onlyRecord("failing string out").code, "string out failure logged");
    }

    static void exceptions() {
        Check.equal(-10, HelperProbe.throwing(7), "a C++ exception becomes a result code");
        LogProbe.Record r = onlyRecord("exception");
        Check.equal(-10, r.code, "exception logged");
        Check.equal("throwing", r.function, "exception label");
    }
}
