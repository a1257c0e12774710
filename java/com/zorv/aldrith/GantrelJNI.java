package com.zorv.aldrith;

/**
 * The IO-board operations: three LED outputs, eleven general-purpose pins, four PWM outputs and
 * inputs, a quadrature encoder and the bus voltage. JNI_new_Gantrel returns the handle that every
 * other method takes first; JNI_destroy_Gantrel frees it. Methods returning int give the result
 * code (0 success), except the getters, which return their value and report a failure through the
 * log only. The output setters and the two array methods report failures through the log only. A
 * failing call is logged with a Java stack trace.
 */
public class GantrelJNI {
    static {
        NativeLibrary.load();
    }

    public static native long JNI_new_Gantrel(int deviceNumber);

    /** 0, or -601 for a handle that is not registered; never logs. */
    public static native int JNI_destroy_Gantrel(long handle);

    public static native void JNI_SetLEDOutput(long handle, int dutyCycle, int ledChannel);

    public static native void JNI_SetGeneralOutputs(long handle, int outputBits, int isOutputBits);

    public static native void JNI_SetGeneralOutput(long handle, int pin, boolean outputValue, boolean outputEnable);

    public static native void JNI_SetPWMOutput(long handle, int pwmChannel, int dutyCycle);

    public static native void JNI_EnablePWMOutput(long handle, int pwmChannel, boolean enable);

    /** Fills up to 11 pin levels, pin 0 first; an array shorter than 3 is left unchanged (-2 logged). */
    public static native void JNI_GetGeneralInputs(long handle, boolean[] allPins);

    public static native boolean JNI_GetGeneralInput(long handle, int pin);

    /** Element 0 the pulse width, element 1 the period, in microseconds; needs two elements. */
    public static native void JNI_GetPWMInput(long handle, int pwmChannel, double[] pulseWidthAndPeriod);

    public static native int JNI_GetLastError(long handle);

    public static native double JNI_GetBatteryVoltage(long handle);

    public static native double JNI_GetBusVoltage(long handle);

    public static native int JNI_GetQuadraturePosition(long handle);

    public static native int JNI_SetQuadraturePosition(long handle, int newPosition, int timeoutMs);

    public static native int JNI_GetQuadratureVelocity(long handle);

    public static native int JNI_ConfigVelocityMeasurementPeriod(long handle, int period, int timeoutMs);

    public static native int JNI_ConfigVelocityMeasurementWindow(long handle, int windowSize, int timeoutMs);

    public static native int JNI_ConfigClearPositionOnLimitF(long handle, boolean clear, int timeoutMs);

    public static native int JNI_ConfigClearPositionOnLimitR(long handle, boolean clear, int timeoutMs);

    public static native int JNI_ConfigClearPositionOnQuadIdx(long handle, boolean clear, int timeoutMs);

    public static native int JNI_ConfigSetCustomParam(long handle, int value, int paramIndex, int timeoutMs);

    public static native int JNI_ConfigGetCustomParam(long handle, int paramIndex, int timeoutMs);

    public static native int JNI_ConfigSetParameter(long handle, int param, int subValue, int ordinal, int timeoutMs,
            double value);

    public static native double JNI_ConfigGetParameter(long handle, int param, int ordinal, int timeoutMs);

    public static native int JNI_ConfigFactoryDefault(long handle, int timeoutMs);

    /** A period above 255 ms is sent as 255. */
    public static native int JNI_SetStatusFramePeriod(long handle, int frame, int periodMs, int timeoutMs);

    public static native int JNI_GetStatusFramePeriod(long handle, int frame, int timeoutMs);

    public static native int JNI_SetControlFramePeriod(long handle, int frame, int periodMs);

    /** -1 while the version is unknown. */
    public static native int JNI_GetFirmwareVersion(long handle);

    public static native boolean JNI_HasResetOccurred(long handle);

    public static native int JNI_GetFaults(long handle);

    public static native int JNI_GetStickyFaults(long handle);

    public static native int JNI_ClearStickyFaults(long handle, int timeoutMs);
}
