package com.zorv.aldrith.sensors;

import com.zorv.aldrith.NativeLibrary;

/**
 * The IMU operations. JNI_new_TirrelImu (an IMU on the bus) or JNI_new_TirrelImu_Morvo (one cabled to
 * a motor controller) returns the handle that every other method takes first; JNI_destroy_TirrelImu
 * frees it. Parameters follow the C functions' order. Methods returning int give the result code (0
 * success), except the getters, which return their value and report a failure through the log only.
 * The array methods fill the caller's array and return the result code; an array shorter than the
 * method needs is left as it was and gives -2. A failing call is logged with a Java stack trace.
 */
public class TirrelImuJNI {
    static {
        NativeLibrary.load();
    }

    // ---- Lifecycle ----
    public static native long JNI_new_TirrelImu(int deviceNumber, String hardwareVersion, String canbus);

    public static native long JNI_new_TirrelImu_Morvo(int morvoDeviceNumber, String hardwareVersion);

    public static native int JNI_destroy_TirrelImu(long handle);

    // ---- Settings ----
    public static native int JNI_ConfigSetCustomParam(long handle, int newValue, int paramIndex, int timeoutMs);

    public static native int JNI_ConfigSetParameter(long handle, int param, int subValue, int ordinal,
            int timeoutMs, double value);

    public static native int JNI_ConfigFactoryDefault(long handle, int timeoutMs);

    public static native int JNI_SetStatusFramePeriod(long handle, int frame, int periodMs, int timeoutMs);

    public static native int JNI_SetYaw(long handle, int timeoutMs, double angleDeg);

    public static native int JNI_AddYaw(long handle, int timeoutMs, double angleDeg);

    public static native int JNI_SetYawToCompass(long handle, int timeoutMs);

    public static native int JNI_SetFusedHeading(long handle, int timeoutMs, double angleDeg);

    public static native int JNI_AddFusedHeading(long handle, int timeoutMs, double angleDeg);

    public static native int JNI_SetFusedHeadingToCompass(long handle, int timeoutMs);

    public static native int JNI_SetAccumZAngle(long handle, int timeoutMs, double angleDeg);

    public static native int JNI_SetTemperatureCompensationDisable(long handle, int disable, int timeoutMs);

    public static native int JNI_SetCompassDeclination(long handle, int timeoutMs, double angleDegOffset);

    public static native int JNI_SetCompassAngle(long handle, int timeoutMs, double angleDeg);

    public static native int JNI_EnterCalibrationMode(long handle, int calMode, int timeoutMs);

    public static native int JNI_SetControlFramePeriod(long handle, int frame, int periodMs);

    public static native int JNI_ClearStickyFaults(long handle, int timeoutMs);

    public static native int JNI_GetLastError(long handle);

    // ---- Values ----
    public static native double JNI_ConfigGetParameter(long handle, int param, int ordinal, int timeoutMs);

    public static native double JNI_GetYaw(long handle);

    public static native double JNI_GetPitch(long handle);

    public static native double JNI_GetRoll(long handle);

    public static native double JNI_GetAbsoluteCompassHeading(long handle);

    public static native double JNI_GetCompassHeading(long handle);

    public static native double JNI_GetCompassFieldStrength(long handle);

    public static native double JNI_GetTemp(long handle);

    public static native double JNI_GetLastTimestamp(long handle);

    public static native int JNI_ConfigGetCustomParam(long handle, int paramIndex, int timeoutMs);

    public static native int JNI_GetUpTime(long handle);

    public static native int JNI_GetState(long handle);

    public static native int JNI_GetResetCount(long handle);

    public static native int JNI_GetResetFlags(long handle);

    public static native int JNI_GetFirmwareVersion(long handle);

    public static native int JNI_GetStatusFramePeriod(long handle, int frame, int timeoutMs);

    public static native int JNI_GetFaults(long handle);

    public static native int JNI_GetStickyFaults(long handle);

    public static native boolean JNI_HasResetOccurred(long handle);

    // ---- Arrays ----
    /** yaw, pitch, roll; at least 3 elements. */
    public static native int JNI_GetYawPitchRoll(long handle, double[] ypr);

    /** The same call as JNI_GetYawPitchRoll (the angles of the yaw/pitch/roll frame), under its label. */
    public static native int JNI_GetYawPitchRoll2(long handle, double[] ypr);

    /** w, x, y, z; at least 4 elements. */
    public static native int JNI_Get6dQuaternion(long handle, double[] wxyz);

    public static native int JNI_GetGravityVector(long handle, double[] xyz);

    public static native int JNI_GetAccumGyro(long handle, double[] xyz);

    public static native int JNI_GetRawGyro(long handle, double[] xyz);

    public static native int JNI_GetAccelerometerAngles(long handle, double[] tiltAngles);

    public static native int JNI_GetRawMagnetometer(long handle, short[] xyz);

    public static native int JNI_GetBiasedMagnetometer(long handle, short[] xyz);

    public static native int JNI_GetBiasedAccelerometer(long handle, short[] xyz);

    /**
     * state, current calibration mode, calibration error, boot-calibrating, temperature, up time,
     * no-motion bias count, temperature-compensation count; at least 8 elements.
     */
    public static native int JNI_GetGeneralStatus(long handle, double[] status);

    /** heading, fusing (1 or 0), valid (1 or 0); at least 3 elements. */
    public static native int JNI_GetFusedHeading(long handle, double[] status);
}
