package com.zorv.aldrith.led;

import com.zorv.aldrith.NativeLibrary;

/**
 * The LED-strip controller operations. Create returns the handle that every other method takes first;
 * Destroy frees it. Parameters follow the C functions' order. Methods returning int give the result
 * code (0 success), except the getters, which return their value and report a failure through the log
 * only. A failing call is logged with a Java stack trace.
 */
public class LumettaJNI {
    static {
        NativeLibrary.load();
    }

    /** A null bus name gives handle 0. */
    public static native long Create(int deviceNumber, String canbus);

    public static native int Destroy(long handle);

    public static native int GetLastError(long handle);

    public static native double GetLastTimestamp(long handle);

    public static native int BlockSet(long handle, int r, int g, int b, int w, int startIdx, int count);

    public static native int SetStandardAnimation(long handle, int animIdx, int numLed, int ledOffset, boolean flag,
            int slot, double value1, double value2, double value3, double value4);

    public static native int SetTwoSizeAnimation(long handle, int animIdx, int r, int g, int b, int w, int numLed,
            int ledOffset, int direction, int size, int slot, double speed);

    public static native int ClearAnimation(long handle, int slot);

    public static native int ModulateVBatOutput(long handle, double dutyCycle);

    public static native double GetBusVoltage(long handle);

    public static native double Get5VRailVoltage(long handle);

    public static native double GetCurrent(long handle);

    public static native double GetTemperature(long handle);

    public static native double GetVbatModulation(long handle);

    public static native int GetMaxSimultaneousAnimationCount(long handle);

    public static native double ConfigGetParameter(long handle, int param, int ordinal, int timeoutMs);

    public static native int ConfigSetParameter(long handle, int param, int subValue, int ordinal, int timeoutMs,
            double value);

    public static native int ConfigGetCustomParam(long handle, int paramIndex, int timeoutMs);

    public static native int ConfigSetCustomParam(long handle, int value, int paramIndex, int timeoutMs);

    public static native int ConfigFactoryDefault(long handle, int timeoutMs);

    public static native int GetFaults(long handle);

    public static native int GetStickyFaults(long handle);

    public static native int ClearStickyFaults(long handle, int timeoutMs);

    /** -1 while the version is unknown. */
    public static native int GetFirmwareVersion(long handle);

    public static native boolean HasResetOccurred(long handle);

    /** The period is clamped to 0..255 ms. */
    public static native int SetStatusFramePeriod(long handle, int frame, int periodMs, int timeoutMs);

    public static native int GetStatusFramePeriod(long handle, int frame, int timeoutMs);

    public static native int SetControlFramePeriod(long handle, int frame, int periodMs);
}
