package com.zorv.aldrith.testing;

import com.zorv.aldrith.motion.BuffTrajPointStreamJNI;
import com.zorv.aldrith.motorcontrol.can.MotControllerJNI;
import com.zorv.aldrith.music.OrchestraJNI;
import com.zorv.aldrith.platform.PlatformJNI;
import com.zorv.aldrith.unmanaged.UnmanagedJNI;
import java.io.ByteArrayOutputStream;
import java.io.File;
import java.nio.file.Files;
import java.util.ArrayList;
import java.util.List;
import java.util.function.BooleanSupplier;
import java.util.function.Supplier;

/**
 * The orchestra and trajectory-stream classes from Java: every method on a handle that names nothing,
 * the lifecycle of a handle, and a song played through a simulated brushless motor controller.
 */
public final class OrchestraTest {
    static final long UNKNOWN = 0x5eed0000L;
    static final int DEVICE = 6;
    static final String STREAM_ORIGIN = "Buffer Trajectory Point Stream";

    private OrchestraTest() {}

    public static void main(String[] args) {
        UnmanagedJNI.JNI_SetAldrithDiagnosticsStartTime(-1);
        LogProbe.start();
        Check.run("unknown handle", OrchestraTest::unknownHandle);
        Check.run("lifecycle", OrchestraTest::lifecycle);
        Check.run("play", OrchestraTest::play);
        Check.finish();
    }

    /** One method called with an unknown handle, and the records it must leave. */
    static final class Case {
        final String method;
        final Supplier<Object> call;
        final Object result;
        final String bindingLabel; // null: the binding adds no record
        final String cLabel;       // null: the C function adds no record
        final String origin;

        Case(String method, Supplier<Object> call, Object result, String bindingLabel, String cLabel, String origin) {
            this.method = method;
            this.call = call;
            this.result = result;
            this.bindingLabel = bindingLabel;
            this.cLabel = cLabel;
            this.origin = origin;
        }
    }

    static void unknownHandle() {
        final String s = STREAM_ORIGIN;
        Case[] cases = {
            new Case("JNI_destroy_Orchestra", () -> OrchestraJNI.JNI_destroy_Orchestra(UNKNOWN), -601, "Destructor", null, ""),
            new Case("JNI_LoadMusic", () -> OrchestraJNI.JNI_LoadMusic(UNKNOWN, "song.bin"), -601, "LoadMusic", "LoadMusic", ""),
            new Case("JNI_LoadMusic null", () -> OrchestraJNI.JNI_LoadMusic(UNKNOWN, null), -2, "LoadMusic", null, ""),
            new Case("JNI_Play", () -> OrchestraJNI.JNI_Play(UNKNOWN), -601, "Play", "Play", ""),
            new Case("JNI_Stop", () -> OrchestraJNI.JNI_Stop(UNKNOWN), -601, "Stop", "Stop", ""),
            new Case("JNI_Pause", () -> OrchestraJNI.JNI_Pause(UNKNOWN), -601, "Pause", "Pause", ""),
            new Case("JNI_IsPlaying", () -> OrchestraJNI.JNI_IsPlaying(UNKNOWN), false, null, "IsPlaying", ""),
            new Case("JNI_GetCurrentTime", () -> OrchestraJNI.JNI_GetCurrentTime(UNKNOWN), 0, null, "CurrentTime", ""),
            new Case("JNI_ClearInstruments", () -> OrchestraJNI.JNI_ClearInstruments(UNKNOWN), -601, "ClearInstruments",
                    "Clear Instruments", ""),
            new Case("JNI_AddInstrument", () -> OrchestraJNI.JNI_AddInstrument(UNKNOWN, 1L), -601, "AddInstrument",
                    "Add Instrument", ""),
            new Case("JNI_GetDescription", () -> OrchestraJNI.JNI_GetDescription(UNKNOWN), 0, null, null, ""),
            new Case("JNI_SetDescription", () -> OrchestraJNI.JNI_SetDescription(UNKNOWN, "x"), 0, null, null, ""),
            new Case("Destroy", () -> BuffTrajPointStreamJNI.Destroy(UNKNOWN), -601, "Destroy", null, s),
            new Case("Clear", () -> BuffTrajPointStreamJNI.Clear(UNKNOWN), -601, "Destroy", "Clear", s),
            new Case("Write", () -> BuffTrajPointStreamJNI.Write(UNKNOWN, 0, 1, true, false, 10, true, 1, 2, 3, 4, 5, 6),
                    -601, "Write", "Write", s),
        };
        for (Case c : cases) {
            LogProbe.take();
            Check.equal(c.result, c.call.get(), c.method + " result");
            List<LogProbe.Record> records = LogProbe.take();
            List<LogProbe.Record> binding = new ArrayList<>();
            List<LogProbe.Record> fromC = new ArrayList<>();
            for (LogProbe.Record r : records) {
                if (r.hierarchy == 2) binding.add(r);
                else if (r.hierarchy == 1) fromC.add(r);
            }
            Check.equal(records.size(), binding.size() + fromC.size(), c.method + ": levels 1 and 2 only " + records);
            Check.equal(c.bindingLabel == null ? 0 : 1, binding.size(), c.method + ": binding records " + records);
            Check.equal(c.cLabel == null ? 0 : 1, fromC.size(), c.method + ": C records " + records);
            if (binding.size() == 1) {
                LogProbe.Record r = binding.get(0);
                Check.equal(c.bindingLabel, r.function, c.method + ": binding label");
                Check.equal(c.origin, r.origin, c.method + ": binding origin");
                Check.equal(c.result, r.code, c.method + ": binding code");
            }
            if (fromC.size() == 1) {
                Check.equal(c.cLabel, fromC.get(0).function, c.method + ": C label");
                Check.equal(c.origin, fromC.get(0).origin, c.method + ": C origin");
            }
        }
        // The forwards of the stream class never log.
        BuffTrajPointStreamJNI.DestroyAll();
        Check.equal(0, LogProbe.take().size(), "DestroyAll does not log");
    }

    static void lifecycle() {
        long orchestra = OrchestraJNI.JNI_new_Orchestra();
        Check.isTrue(orchestra != 0, "an orchestra handle");
        Check.equal(0, OrchestraJNI.JNI_destroy_Orchestra(orchestra), "destroy");
        Check.equal(0, LogProbe.take().size(), "a good destroy does not log");
        Check.equal(-601, OrchestraJNI.JNI_destroy_Orchestra(orchestra), "destroy again");
        List<LogProbe.Record> records = LogProbe.take();
        Check.equal(1, records.size(), "the second destroy is logged by the binding only: " + records);

        long stream = BuffTrajPointStreamJNI.Create1();
        Check.isTrue(stream != 0, "a stream handle");
        Check.equal(0, BuffTrajPointStreamJNI.Write(stream, 0, 0, true, false, 10, false, 1, 0, 0, 0, 0, 0), "write");
        Check.equal(0, BuffTrajPointStreamJNI.Clear(stream), "clear");
        Check.equal(0, BuffTrajPointStreamJNI.Destroy(stream), "stream destroy");
        Check.equal(-601, BuffTrajPointStreamJNI.Destroy(stream), "stream destroy again");
        LogProbe.take();
    }

    static byte[] song(int[][] notes) {
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        int[] header = {0x00, 0x00, 0x00, 0x01, 1, 0, notes.length & 0xff, notes.length >> 8};
        for (int b : header) out.write(b);
        for (int[] n : notes) { // value0, value1, start, end
            for (int i = 0; i < 2; i++) {
                out.write(n[i] & 0xff);
                out.write(n[i] >> 8);
            }
            for (int i = 2; i < 4; i++) {
                for (int shift = 0; shift < 32; shift += 8) out.write(n[i] >> shift);
            }
        }
        int sum = 0;
        for (byte b : out.toByteArray()) sum += b & 0xff;
        int trailer = -sum;
        for (int shift = 0; shift < 32; shift += 8) out.write(trailer >> shift);
        return out.toByteArray();
    }

    static boolean eventually(BooleanSupplier condition) throws InterruptedException {
        return Check.eventually(condition, 10000);
    }

    /**
     * Waits while the song plays. On a machine stalled past the device's command timeout the device
     * stops echoing the music mode and the player rightly pauses; a robot presses Play again, so does this.
     */
    static boolean whilePlaying(long orchestra, BooleanSupplier condition) throws InterruptedException {
        return eventually(() -> {
            if (!OrchestraJNI.JNI_IsPlaying(orchestra)) OrchestraJNI.JNI_Play(orchestra);
            return condition.getAsBoolean();
        });
    }

    static double demand0() {
        return PlatformJNI.JNI_SimGetPhysicsValue(PlatformJNI.MORVO_ZD, DEVICE, "Demand0");
    }

    static void play() throws Exception {
        Check.equal(0, PlatformJNI.JNI_SimCreate(PlatformJNI.MORVO_ZD, DEVICE), "simulated device");
        long motor = MotControllerJNI.Create2(DEVICE, "Morvo ZD", "");
        long orchestra = OrchestraJNI.JNI_new_Orchestra();
        File file = File.createTempFile("za_song", ".bin");
        file.deleteOnExit();
        Files.write(file.toPath(), song(new int[][] {{440, 7, 0, 800}, {660, 9, 800, 1000}}));
        Check.equal(0, OrchestraJNI.JNI_AddInstrument(orchestra, motor), "add instrument");
        Check.equal(0, OrchestraJNI.JNI_LoadMusic(orchestra, file.getPath()), "load");
        Check.equal(0, OrchestraJNI.JNI_Play(orchestra), "play");
        Check.isTrue(whilePlaying(orchestra, () -> demand0() == 440.0), "first note reaches the device: " + demand0());
        Check.equal(7.0, PlatformJNI.JNI_SimGetPhysicsValue(PlatformJNI.MORVO_ZD, DEVICE, "Demand1"), "its second value");
        Check.equal(true, OrchestraJNI.JNI_IsPlaying(orchestra), "playing");
        int early = OrchestraJNI.JNI_GetCurrentTime(orchestra);
        Check.isTrue(whilePlaying(orchestra, () -> OrchestraJNI.JNI_GetCurrentTime(orchestra) > early), "time grows");

        Check.equal(0, OrchestraJNI.JNI_Pause(orchestra), "pause");
        int paused = OrchestraJNI.JNI_GetCurrentTime(orchestra);
        Thread.sleep(60);
        Check.equal(paused, OrchestraJNI.JNI_GetCurrentTime(orchestra), "paused time stands");
        Check.equal(0, OrchestraJNI.JNI_Play(orchestra), "play on");
        Check.isTrue(whilePlaying(orchestra, () -> demand0() == 660.0), "second note: " + demand0());
        Check.isTrue(whilePlaying(orchestra, () -> OrchestraJNI.JNI_GetCurrentTime(orchestra) > 1100), "past the last note");
        Check.equal(0.0, demand0(), "silent after the last note");

        // Records dropped, then seen playing: no interruption slipped in between.
        Check.isTrue(whilePlaying(orchestra, () -> {
            LogProbe.take();
            return OrchestraJNI.JNI_IsPlaying(orchestra);
        }), "playing before the foreign command");
        MotControllerJNI.Set_4(motor, 0, 0, 0.25, 0.0);  // percent output
        // The song pauses first and then logs: gather records until the interruption's arrives.
        List<LogProbe.Record> gathered = new ArrayList<>();
        Check.isTrue(eventually(() -> {
            gathered.addAll(LogProbe.take());
            return gathered.stream().anyMatch(r -> r.code == -906);
        }), "an interruption is logged");
        Check.equal(false, OrchestraJNI.JNI_IsPlaying(orchestra), "the song pauses");
        int interrupted = 0;
        for (LogProbe.Record r : gathered) {
            if (r.code != -906) continue;
            interrupted++;
            Check.equal("Orchestra", r.origin, "-906 origin");
            Check.equal("", r.function, "-906 function");
            Check.equal(0, r.hierarchy, "-906 level");
            Check.equal("", r.stackTrace, "-906 trace");
        }
        Check.equal(1, interrupted, "one -906 record");

        Check.equal(0, OrchestraJNI.JNI_Stop(orchestra), "stop");
        Check.equal(0, OrchestraJNI.JNI_GetCurrentTime(orchestra), "stop zeroes the time");
        Check.equal(0, OrchestraJNI.JNI_destroy_Orchestra(orchestra), "destroy");
        MotControllerJNI.JNI_destroy_MotController(motor);
        PlatformJNI.JNI_SimDestroyAll();
    }
}
