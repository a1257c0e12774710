package com.zorv.aldrith.sensors;

import com.zorv.aldrith.NativeLibrary;

/**
 * The magnetic-encoder operations. Create returns the handle that every other method takes first;
 * Destroy frees it. Parameters follow the C functions' order. Methods returning int give the result
 * code (0 success), except the getters, which return their value and report a failure through the
 * log only. A failing call is logged with a Java stack trace.
 */
public class VortiskJNI {
    static {
        NativeLibrary.load();
    }

    public static native long Create(int deviceNumber, String canbus);

    public static native int Destroy(long handle);

    public static native int GetLastError(long handle);

    public static native String GetLastUnitString(long handle);

    public static native double GetLastTimestamp(long handle);

    public static native double GetBusVoltage(long handle);

    public static native int GetMagnetFieldStrength(long handle);

    public static native double GetPosition(long handle);

    public static native int SetPosition(long handle, int timeoutMs, double newPosition);

    public static native int SetPositionToAbsolute(long handle, int timeoutMs);

    public static native int ConfigSensorDirection(long handle, int bSensorDirection, int timeoutMs);

    public static native double GetVelocity(long handle);

    public static native double GetAbsolutePosition(long handle);

    public static native int ConfigVelocityMeasurementPeriod(long handle, int period, int timeoutMs);

    public static native int ConfigVelocityMeasurementWindow(long handle, int windowSize, int timeoutMs);

    public static native int ConfigAbsoluteSensorRange(long handle, int absoluteSensorRange, int timeoutMs);

    public static native int ConfigMagnetOffset(long handle, int timeoutMs, double offsetDegrees);

    public static native int ConfigSensorInitializationStrategy(long handle, int initializationStrategy,
            int timeoutMs);

    public static native int ConfigFeedbackCoefficient(long handle, String unitString, int sensorTimeBase,
            int timeoutMs, double sensorCoefficient);

    public static native int ConfigSetParameter(long handle, int param, int subValue, int ordinal, int timeoutMs,
            double value);

    public static native double ConfigGetParameter(long handle, int param, int ordinal, int timeoutMs);

    public static native int ConfigSetCustomParam(long handle, int newValue, int paramIndex, int timeoutMs);

    public static native int ConfigGetCustomParam(long handle, int paramIndex, int timeoutMs);

    public static native int ConfigFactoryDefault(long handle, int timeoutMs);

    public static native int GetFaults(long handle);

    public static native int GetStickyFaults(long handle);

    public static native int ClearStickyFaults(long handle, int timeoutMs);

    public static native int GetFirmwareVersion(long handle);

    public static native boolean HasResetOccurred(long handle);

    public static native int SetStatusFramePeriod(long handle, int frame, int periodMs, int timeoutMs);

    public static native int GetStatusFramePeriod(long handle, int frame, int timeoutMs);

    public static native int ConfigGetVelocityMeasurementPeriod(long handle, int timeoutMs);

    public static native int ConfigGetVelocityMeasurementWindow(long handle, int timeoutMs);

    public static native int ConfigGetAbsoluteSensorRange(long handle, int timeoutMs);

    public static native double ConfigGetMagnetOffset(long handle, int timeoutMs);

    public static native int ConfigGetSensorDirection(long handle, int timeoutMs);

    public static native int ConfigGetSensorInitializationStrategy(long handle, int timeoutMs);

    public static native double ConfigGetFeedbackCoefficient(long handle, int timeoutMs);

    public static native String ConfigGetFeedbackUnitString(long handle, int timeoutMs);

    public static native int ConfigGetFeedbackTimeBase(long handle, int timeoutMs);
}
