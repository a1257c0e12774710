package com.zorv.aldrith.motorcontrol.can;

import com.zorv.aldrith.NativeLibrary;

/**
 * The motor-controller operations. Create or Create2 returns the handle that every other method takes
 * first; JNI_destroy_MotController frees it. Parameters follow the C functions' order. Methods
 * returning int give the result code (0 success), except the getters, which return their value and
 * report a failure through the log only. A failing call is logged with a Java stack trace.
 */
public class MotControllerJNI {
    static {
        NativeLibrary.load();
    }

    public static native long Create(int baseArbId);

    public static native long Create2(int deviceNumber, String model, String canbus);

    public static native int JNI_destroy_MotController(long handle);

    public static native int GetDeviceNumber(long handle);

    public static native int GetBaseID(long handle);

    public static native int GetFirmwareVersion(long handle);

    public static native boolean HasResetOccurred(long handle);

    public static native int GetLastError(long handle);

    public static native void SetDemand(long handle, int mode, int demand0, int demand1);

    public static native void Set_4(long handle, int controlMode, int demand1Type, double demand0, double demand1);

    public static native int SelectDemandType(long handle, int enable);

    public static native void SetNeutralMode(long handle, int neutralMode);

    public static native void SetSensorPhase(long handle, boolean phaseSensor);

    public static native void SetInverted(long handle, boolean invert);

    public static native void SetInverted_2(long handle, int invertType);

    public static native boolean GetInverted(long handle);

    public static native void EnableVoltageCompensation(long handle, boolean enable);

    public static native void OverrideLimitSwitchesEnable(long handle, boolean enable);

    public static native void OverrideSoftLimitsEnable(long handle, boolean enable);

    public static native int EnableCurrentLimit(long handle, boolean enable);

    public static native int SelectProfileSlot(long handle, int slotIdx, int pidIdx);

    public static native int SetMPEOutput(long handle, int mpeOutput);

    public static native int EnableHeadingHold(long handle, int enable);

    public static native int SetControlFramePeriod(long handle, int frame, int periodMs);

    public static native int ConfigFactoryDefault(long handle, int timeoutMs);

    public static native int ConfigOpenLoopRamp(long handle, int timeoutMs, double ramp);

    public static native int ConfigClosedLoopRamp(long handle, int timeoutMs, double ramp);

    public static native int ConfigPeakOutputForward(long handle, int timeoutMs, double percentOut);

    public static native int ConfigPeakOutputReverse(long handle, int timeoutMs, double percentOut);

    public static native int ConfigNominalOutputForward(long handle, int timeoutMs, double percentOut);

    public static native int ConfigNominalOutputReverse(long handle, int timeoutMs, double percentOut);

    public static native int ConfigNeutralDeadband(long handle, int timeoutMs, double percentDeadband);

    public static native int ConfigVoltageCompSaturation(long handle, int timeoutMs, double volts);

    public static native int ConfigVoltageMeasurementFilter(long handle, int filterWindow, int timeoutMs);

    public static native int ConfigSelectedFeedbackSensor(long handle, int feedbackDevice, int pidIdx, int timeoutMs);

    public static native int ConfigSelectedFeedbackCoefficient(long handle, int pidIdx, int timeoutMs, double coefficient);

    public static native int ConfigRemoteFeedbackFilter(long handle, int deviceId, int remoteSensorSource, int remoteOrdinal, int timeoutMs);

    public static native int ConfigSensorTerm(long handle, int sensorTerm, int feedbackDevice, int timeoutMs);

    public static native int ConfigVelocityMeasurementPeriod(long handle, int period, int timeoutMs);

    public static native int ConfigVelocityMeasurementWindow(long handle, int windowSize, int timeoutMs);

    public static native int ConfigFeedbackNotContinuous(long handle, boolean notContinuous, int timeoutMs);

    public static native int ConfigRemoteSensorClosedLoopDisableNeutralOnLOS(long handle, boolean disable, int timeoutMs);

    public static native int ConfigClearPositionOnLimitF(long handle, boolean clear, int timeoutMs);

    public static native int ConfigClearPositionOnLimitR(long handle, boolean clear, int timeoutMs);

    public static native int ConfigClearPositionOnQuadIdx(long handle, boolean clear, int timeoutMs);

    public static native int ConfigPulseWidthPeriod_EdgesPerRot(long handle, int edgesPerRot, int timeoutMs);

    public static native int ConfigPulseWidthPeriod_FilterWindowSz(long handle, int filterWindowSize, int timeoutMs);

    public static native int ConfigMotorCommutation(long handle, int motorCommutation, int timeoutMs);

    public static native int ConfigGetMotorCommutation(long handle, int timeoutMs);

    public static native int ConfigForwardLimitSwitchSource(long handle, int type, int normalOpenOrClose, int deviceId, int timeoutMs);

    public static native int ConfigReverseLimitSwitchSource(long handle, int type, int normalOpenOrClose, int deviceId, int timeoutMs);

    public static native int ConfigLimitSwitchDisableNeutralOnLOS(long handle, boolean disable, int timeoutMs);

    public static native int ConfigForwardSoftLimitThreshold(long handle, int threshold, int timeoutMs);

    public static native int ConfigReverseSoftLimitThreshold(long handle, int threshold, int timeoutMs);

    public static native int ConfigForwardSoftLimitEnable(long handle, boolean enable, int timeoutMs);

    public static native int ConfigReverseSoftLimitEnable(long handle, boolean enable, int timeoutMs);

    public static native int ConfigSoftLimitDisableNeutralOnLOS(long handle, boolean disable, int timeoutMs);

    public static native int Config_kP(long handle, int slotIdx, int timeoutMs, double value);

    public static native int Config_kI(long handle, int slotIdx, int timeoutMs, double value);

    public static native int Config_kD(long handle, int slotIdx, int timeoutMs, double value);

    public static native int Config_kF(long handle, int slotIdx, int timeoutMs, double value);

    public static native int Config_IntegralZone(long handle, int slotIdx, int timeoutMs, double izone);

    public static native int ConfigAllowableClosedloopError(long handle, int slotIdx, int allowableError, int timeoutMs);

    public static native int ConfigMaxIntegralAccumulator(long handle, int slotIdx, int timeoutMs, double iaccum);

    public static native int ConfigClosedLoopPeakOutput(long handle, int slotIdx, int timeoutMs, double percentOut);

    public static native int ConfigClosedLoopPeriod(long handle, int slotIdx, int loopTimeMs, int timeoutMs);

    public static native int SetIntegralAccumulator(long handle, int pidIdx, int timeoutMs, double iaccum);

    public static native int GetClosedLoopError(long handle, int pidIdx);

    public static native double GetIntegralAccumulator(long handle, int pidIdx);

    public static native double GetErrorDerivative(long handle, int pidIdx);

    public static native int GetClosedLoopTarget(long handle, int pidIdx);

    public static native int ConfigMotionCruiseVelocity(long handle, int cruiseVelocity, int timeoutMs);

    public static native int ConfigMotionAcceleration(long handle, int acceleration, int timeoutMs);

    public static native int ConfigMotionSCurveStrength(long handle, int curveStrength, int timeoutMs);

    public static native int GetActiveTrajectoryPosition3(long handle, int pidIdx);

    public static native int GetActiveTrajectoryVelocity3(long handle, int pidIdx);

    public static native double GetActiveTrajectoryArbFeedFwd3(long handle, int pidIdx);

    public static native int GetActiveTrajectoryPosition(long handle);

    public static native int GetActiveTrajectoryVelocity(long handle);

    public static native double GetActiveTrajectoryHeading(long handle);

    public static native int ClearMotionProfileTrajectories(long handle);

    public static native int GetMotionProfileTopLevelBufferCount(long handle);

    public static native int PushMotionProfileTrajectory(long handle, int unused0, boolean unused1, boolean unused2);

    public static native int PushMotionProfileTrajectory2(long handle, int profileSlotSelect0, int profileSlotSelect1, boolean isLastPoint, boolean zeroPos, int duration, double position, double velocity, double auxPosition);

    public static native int PushMotionProfileTrajectory3(long handle, int profileSlotSelect0, int profileSlotSelect1, boolean isLastPoint, boolean zeroPos, int duration, boolean useAuxPID, double position, double velocity, double arbFeedFwd, double auxPosition, double auxVelocity, double auxArbFeedFwd);

    public static native int StartMotionProfile(long handle, long pointStreamHandle, int minBufferedPts, int controlMode);

    public static native boolean IsMotionProfileTopLevelBufferFull(long handle);

    public static native boolean IsMotionProfileFinished(long handle);

    public static native int ProcessMotionProfileBuffer(long handle);

    /** As GetMotionProfileStatus2 with the first nine values; at least 9 elements. */
    public static native int GetMotionProfileStatus(long handle, int[] status);

    /**
     * Fills status[0..10]: top buffer remaining, top buffer count, bottom buffer count, has underrun,
     * is underrun, active point valid, is last, profile slot 0, output enable, duration ms, profile slot 1.
     * At least 11 elements, else -2 with the array unchanged.
     */
    public static native int GetMotionProfileStatus2(long handle, int[] status);

    public static native int ClearMotionProfileHasUnderrun(long handle, int timeoutMs);

    public static native int ChangeMotionControlFramePeriod(long handle, int periodMs);

    public static native int ConfigMotionProfileTrajectoryPeriod(long handle, int basePeriodMs, int timeoutMs);

    public static native int ConfigMotionProfileTrajectoryInterpolationEnable(long handle, boolean enable, int timeoutMs);

    public static native int SetStatusFramePeriod(long handle, int frame, int periodMs, int timeoutMs);

    public static native int GetStatusFramePeriod(long handle, int frame, int timeoutMs);

    public static native double GetBusVoltage(long handle);

    public static native double GetMotorOutputPercent(long handle);

    public static native double GetOutputCurrent(long handle);

    public static native double GetSupplyCurrent(long handle);

    public static native double GetStatorCurrent(long handle);

    public static native double GetTemperature(long handle);

    public static native int GetSelectedSensorPosition(long handle, int pidIdx);

    public static native int GetSelectedSensorVelocity(long handle, int pidIdx);

    public static native int SetSelectedSensorPosition(long handle, int sensorPos, int pidIdx, int timeoutMs);

    public static native int GetAnalogIn(long handle);

    public static native int GetAnalogInRaw(long handle);

    public static native int GetAnalogInVel(long handle);

    public static native int SetAnalogPosition(long handle, int newPosition, int timeoutMs);

    public static native int GetQuadraturePosition(long handle);

    public static native int SetQuadraturePosition(long handle, int newPosition, int timeoutMs);

    public static native int GetQuadratureVelocity(long handle);

    public static native int GetPulseWidthPosition(long handle);

    public static native int SetPulseWidthPosition(long handle, int newPosition, int timeoutMs);

    public static native int GetPulseWidthVelocity(long handle);

    public static native int GetPulseWidthRiseToFallUs(long handle);

    public static native int GetPulseWidthRiseToRiseUs(long handle);

    public static native int GetPinStateQuadA(long handle);

    public static native int GetPinStateQuadB(long handle);

    public static native int GetPinStateQuadIdx(long handle);

    public static native int IsFwdLimitSwitchClosed(long handle);

    public static native int IsRevLimitSwitchClosed(long handle);

    public static native int SetIntegratedSensorPosition(long handle, int timeoutMs, double newPosition);

    public static native int SetIntegratedSensorPositionToAbsolute(long handle, int timeoutMs);

    public static native double GetIntegratedSensorAbsolutePosition(long handle);

    public static native double GetIntegratedSensorPosition(long handle);

    public static native double GetIntegratedSensorVelocity(long handle);

    public static native int ConfigIntegratedSensorAbsoluteRange(long handle, int absoluteSensorRange, int timeoutMs);

    public static native int ConfigIntegratedSensorOffset(long handle, int timeoutMs, double offset);

    public static native int ConfigIntegratedSensorInitializationStrategy(long handle, int initializationStrategy, int timeoutMs);

    public static native int GetFaults(long handle);

    public static native int GetStickyFaults(long handle);

    public static native int ClearStickyFaults(long handle, int timeoutMs);

    public static native int ConfigPeakCurrentLimit(long handle, int value, int timeoutMs);

    public static native int ConfigPeakCurrentDuration(long handle, int value, int timeoutMs);

    public static native int ConfigContinuousCurrentLimit(long handle, int value, int timeoutMs);

    public static native int ConfigSupplyCurrentLimit(long handle, double[] settings, int timeoutMs);

    public static native int ConfigStatorCurrentLimit(long handle, double[] settings, int timeoutMs);

    public static native int ConfigSupplyCurrentLimitEnable(long handle, boolean enable, int timeoutMs);

    public static native int ConfigStatorCurrentLimitEnable(long handle, boolean enable, int timeoutMs);

    /** Fills up to settings.length of the four settings; returns how many it filled. */
    public static native int ConfigGetSupplyCurrentLimit(long handle, double[] settings, int timeoutMs);

    /** Fills up to settings.length of the four settings; returns how many it filled. */
    public static native int ConfigGetStatorCurrentLimit(long handle, double[] settings, int timeoutMs);

    public static native int ConfigSetParameter(long handle, int param, int subValue, int ordinal, int timeoutMs, double value);

    public static native double ConfigGetParameter(long handle, int param, int ordinal, int timeoutMs);

    public static native int ConfigSetCustomParam(long handle, int value, int paramIndex, int timeoutMs);

    public static native int ConfigGetCustomParam(long handle, int paramIndex, int timeoutMs);
}
