package com.zorv.aldrith.motion;

import com.zorv.aldrith.NativeLibrary;

/**
 * Trajectory-point streams: lists of motion-profile points that a motor controller streams into its
 * buffer. Create1 returns the handle the other methods take first. Methods returning int give the
 * result code; a failing call is logged with the origin "Buffer Trajectory Point Stream".
 */
public class BuffTrajPointStreamJNI {
    static {
        NativeLibrary.load();
    }

    public static native long Create1();

    public static native void DestroyAll();

    public static native int Destroy(long handle);

    public static native int Clear(long handle);

    public static native int Write(long handle, int profileSlotSelect0, int profileSlotSelect1, boolean isLastPoint,
            boolean zeroPos, int duration, boolean useAuxPID, double position, double velocity, double arbFeedFwd,
            double auxPosition, double auxVelocity, double auxArbFeedFwd);
}
