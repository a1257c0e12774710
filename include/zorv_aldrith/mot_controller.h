#ifndef ZORV_ALDRITH_MOT_CONTROLLER_H
#define ZORV_ALDRITH_MOT_CONTROLLER_H

/* Motor controllers: create one with c_MotController_Create2 (or Create1 from its base arbitration
 * ID), pass the returned handle to every other call, and destroy it with c_MotController_Destroy.
 *
 * Every call that takes a handle returns a result code: 0 success, negative errors, small positive
 * warnings, and -601 for a handle that is not (or no longer) registered. A non-zero result is logged
 * once per call. Outputs go through the caller's pointers, which must be valid; on -601 nothing is
 * written. Calls on one handle are serialised; calls on different handles run in parallel. */

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "zorv_aldrith/export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* --- Lifecycle ---------------------------------------------------------------------------------- */

/* Model "Pellan TVK" when baseArbId carries every bit of that model's family base (device type 1,
 * manufacturer 4), else "Morvo QRK"; device number the low six bits of baseArbId; default bus. */
ZA_API void* c_MotController_Create1(int32_t baseArbId);
/* A model text containing "pellan" makes the second model, one containing "zd" the brushless model
 * (letter case ignored). An empty bus name is the default bus. */
ZA_API void* c_MotController_Create2(int32_t deviceNumber, const char* model, const char* canbus);
/* 0, or -601 (not logged). */
ZA_API int32_t c_MotController_Destroy(void* handle);
ZA_API void c_MotController_DestroyAll(void);
/* Writes the empty text first when capacity > 0; 0 or -601; never logs. */
ZA_API int32_t c_MotController_GetDescription(void* handle, char* buffer, int32_t capacity, size_t* length);

/* --- Identity, firmware, errors ----------------------------------------------------------------- */

/* Never logs. */
ZA_API int32_t c_MotController_GetDeviceNumber(void* handle, int32_t* deviceNumber);
ZA_API int32_t c_MotController_GetBaseID(void* handle, int32_t* baseArbId);
ZA_API int32_t c_MotController_GetFirmwareVersion(void* handle, int32_t* version);
ZA_API int32_t c_MotController_HasResetOccurred(void* handle, bool* hasReset);
/* Returns the device's last error; logs only -601. */
ZA_API int32_t c_MotController_GetLastError(void* handle);
/* Not supported: logs and returns 101 for any handle. */
ZA_API int32_t c_MotController_SetLastError(void* handle, int32_t error);

/* --- Output command ----------------------------------------------------------------------------- */

ZA_API int32_t c_MotController_SetDemand(void* handle, int32_t mode, int32_t demand0, int32_t demand1);
ZA_API int32_t c_MotController_Set_4(void* handle, int32_t controlMode, int32_t demand1Type, double demand0,
                                     double demand1);
ZA_API int32_t c_MotController_GetAppliedControlMode(void* handle, int32_t* mode);
ZA_API int32_t c_MotController_SelectDemandType(void* handle, bool enable);
ZA_API int32_t c_MotController_SetNeutralMode(void* handle, int32_t neutralMode);
ZA_API int32_t c_MotController_SetSensorPhase(void* handle, bool phaseSensor);
ZA_API int32_t c_MotController_SetInverted(void* handle, bool invert);
ZA_API int32_t c_MotController_SetInverted_2(void* handle, int32_t invertType);
ZA_API int32_t c_MotController_GetInverted(void* handle, bool* inverted);
ZA_API int32_t c_MotController_EnableVoltageCompensation(void* handle, bool enable);
ZA_API int32_t c_MotController_OverrideLimitSwitchesEnable(void* handle, bool enable);
ZA_API int32_t c_MotController_OverrideSoftLimitsEnable(void* handle, bool enable);
ZA_API int32_t c_MotController_EnableCurrentLimit(void* handle, bool enable);
ZA_API int32_t c_MotController_SelectProfileSlot(void* handle, int32_t slotIdx, int32_t pidIdx);
ZA_API int32_t c_MotController_SetMPEOutput(void* handle, int32_t mpeOutput);
ZA_API int32_t c_MotController_EnableHeadingHold(void* handle, bool enable);
ZA_API int32_t c_MotController_SetControlFramePeriod(void* handle, int32_t frame, int32_t periodMs);

/* --- Output and sensor configuration ------------------------------------------------------------ */

ZA_API int32_t c_MotController_ConfigFactoryDefault(void* handle, int32_t timeoutMs);
ZA_API int32_t c_MotController_ConfigOpenLoopRamp(void* handle, int32_t timeoutMs, double ramp);
ZA_API int32_t c_MotController_ConfigClosedLoopRamp(void* handle, int32_t timeoutMs, double ramp);
ZA_API int32_t c_MotController_ConfigPeakOutputForward(void* handle, int32_t timeoutMs, double percentOut);
ZA_API int32_t c_MotController_ConfigPeakOutputReverse(void* handle, int32_t timeoutMs, double percentOut);
ZA_API int32_t c_MotController_ConfigNominalOutputForward(void* handle, int32_t timeoutMs, double percentOut);
ZA_API int32_t c_MotController_ConfigNominalOutputReverse(void* handle, int32_t timeoutMs, double percentOut);
ZA_API int32_t c_MotController_ConfigNeutralDeadband(void* handle, int32_t timeoutMs, double percentDeadband);
ZA_API int32_t c_MotController_ConfigVoltageCompSaturation(void* handle, int32_t timeoutMs, double volts);
ZA_API int32_t c_MotController_ConfigVoltageMeasurementFilter(void* handle, int32_t filterWindow, int32_t timeoutMs);
ZA_API int32_t c_MotController_ConfigSelectedFeedbackSensor(void* handle, int32_t feedbackDevice, int32_t pidIdx,
                                                            int32_t timeoutMs);
ZA_API int32_t c_MotController_ConfigSelectedFeedbackCoefficient(void* handle, int32_t pidIdx, int32_t timeoutMs,
                                                                 double coefficient);
ZA_API int32_t c_MotController_ConfigRemoteFeedbackFilter(void* handle, int32_t deviceId, int32_t remoteSensorSource,
                                                          int32_t remoteOrdinal, int32_t timeoutMs);
ZA_API int32_t c_MotController_ConfigSensorTerm(void* handle, int32_t sensorTerm, int32_t feedbackDevice,
                                                int32_t timeoutMs);
ZA_API int32_t c_MotController_ConfigVelocityMeasurementPeriod(void* handle, int32_t period, int32_t timeoutMs);
ZA_API int32_t c_MotController_ConfigVelocityMeasurementWindow(void* handle, int32_t windowSize, int32_t timeoutMs);
ZA_API int32_t c_MotController_ConfigFeedbackNotContinuous(void* handle, bool notContinuous, int32_t timeoutMs);
ZA_API int32_t c_MotController_ConfigRemoteSensorClosedLoopDisableNeutralOnLOS(void* handle, bool disable,
                                                                               int32_t timeoutMs);
ZA_API int32_t c_MotController_ConfigClearPositionOnLimitF(void* handle, bool clear, int32_t timeoutMs);
ZA_API int32_t c_MotController_ConfigClearPositionOnLimitR(void* handle, bool clear, int32_t timeoutMs);
ZA_API int32_t c_MotController_ConfigClearPositionOnQuadIdx(void* handle, bool clear, int32_t timeoutMs);
ZA_API int32_t c_MotController_ConfigPulseWidthPeriod_EdgesPerRot(void* handle, int32_t edgesPerRot,
                                                                  int32_t timeoutMs);
ZA_API int32_t c_MotController_ConfigPulseWidthPeriod_FilterWindowSz(void* handle, int32_t filterWindowSize,
                                                                     int32_t timeoutMs);
ZA_API int32_t c_MotController_ConfigMotorCommutation(void* handle, int32_t motorCommutation, int32_t timeoutMs);
ZA_API int32_t c_MotController_ConfigGetMotorCommutation(void* handle, int32_t* motorCommutation, int32_t timeoutMs);

/* --- Limit switches and soft limits ------------------------------------------------------------- */

ZA_API int32_t c_MotController_ConfigForwardLimitSwitchSource(void* handle, int32_t type, int32_t normalOpenOrClose,
                                                              int32_t deviceId, int32_t timeoutMs);
ZA_API int32_t c_MotController_ConfigReverseLimitSwitchSource(void* handle, int32_t type, int32_t normalOpenOrClose,
                                                              int32_t deviceId, int32_t timeoutMs);
ZA_API int32_t c_MotController_ConfigLimitSwitchDisableNeutralOnLOS(void* handle, bool disable, int32_t timeoutMs);
ZA_API int32_t c_MotController_ConfigForwardSoftLimitThreshold(void* handle, int32_t threshold, int32_t timeoutMs);
ZA_API int32_t c_MotController_ConfigReverseSoftLimitThreshold(void* handle, int32_t threshold, int32_t timeoutMs);
ZA_API int32_t c_MotController_ConfigForwardSoftLimitEnable(void* handle, bool enable, int32_t timeoutMs);
ZA_API int32_t c_MotController_ConfigReverseSoftLimitEnable(void* handle, bool enable, int32_t timeoutMs);
ZA_API int32_t c_MotController_ConfigSoftLimitDisableNeutralOnLOS(void* handle, bool disable, int32_t timeoutMs);

/* --- Closed loop -------------------------------------------------------------------------------- */

ZA_API int32_t c_MotController_Config_kP(void* handle, int32_t slotIdx, int32_t timeoutMs, double value);
ZA_API int32_t c_MotController_Config_kI(void* handle, int32_t slotIdx, int32_t timeoutMs, double value);
ZA_API int32_t c_MotController_Config_kD(void* handle, int32_t slotIdx, int32_t timeoutMs, double value);
ZA_API int32_t c_MotController_Config_kF(void* handle, int32_t slotIdx, int32_t timeoutMs, double value);
/* izone is truncated toward zero to an integer. */
ZA_API int32_t c_MotController_Config_IntegralZone(void* handle, int32_t slotIdx, int32_t timeoutMs, double izone);
ZA_API int32_t c_MotController_ConfigAllowableClosedloopError(void* handle, int32_t slotIdx, int32_t allowableError,
                                                              int32_t timeoutMs);
ZA_API int32_t c_MotController_ConfigMaxIntegralAccumulator(void* handle, int32_t slotIdx, int32_t timeoutMs,
                                                            double iaccum);
ZA_API int32_t c_MotController_ConfigClosedLoopPeakOutput(void* handle, int32_t slotIdx, int32_t timeoutMs,
                                                          double percentOut);
ZA_API int32_t c_MotController_ConfigClosedLoopPeriod(void* handle, int32_t slotIdx, int32_t loopTimeMs,
                                                      int32_t timeoutMs);
ZA_API int32_t c_MotController_SetIntegralAccumulator(void* handle, int32_t pidIdx, int32_t timeoutMs, double iaccum);
ZA_API int32_t c_MotController_GetClosedLoopError(void* handle, int32_t* error, int32_t pidIdx);
ZA_API int32_t c_MotController_GetIntegralAccumulator(void* handle, double* iaccum, int32_t pidIdx);
ZA_API int32_t c_MotController_GetErrorDerivative(void* handle, double* derivError, int32_t pidIdx);
ZA_API int32_t c_MotController_GetClosedLoopTarget(void* handle, int32_t* target, int32_t pidIdx);
ZA_API int32_t c_MotController_ConfigMotionCruiseVelocity(void* handle, int32_t cruiseVelocity, int32_t timeoutMs);
ZA_API int32_t c_MotController_ConfigMotionAcceleration(void* handle, int32_t acceleration, int32_t timeoutMs);
ZA_API int32_t c_MotController_ConfigMotionSCurveStrength(void* handle, int32_t curveStrength, int32_t timeoutMs);

/* --- Active trajectory -------------------------------------------------------------------------- */

ZA_API int32_t c_MotController_GetActiveTrajectoryPosition_3(void* handle, int32_t* position, int32_t pidIdx);
ZA_API int32_t c_MotController_GetActiveTrajectoryVelocity_3(void* handle, int32_t* velocity, int32_t pidIdx);
ZA_API int32_t c_MotController_GetActiveTrajectoryArbFeedFwd_3(void* handle, double* arbFeedFwd, int32_t pidIdx);
/* The PID 0 forms of the two above. */
ZA_API int32_t c_MotController_GetActiveTrajectoryPosition(void* handle, int32_t* position);
ZA_API int32_t c_MotController_GetActiveTrajectoryVelocity(void* handle, int32_t* velocity);
ZA_API int32_t c_MotController_GetActiveTrajectoryHeading(void* handle, double* heading);
ZA_API int32_t c_MotController_GetActiveTrajectoryAll(void* handle, int32_t* velocity, int32_t* position,
                                                      double* heading);
ZA_API int32_t c_MotController_GetActiveTrajectoryAll_5(void* handle, int32_t* velocity, int32_t* position,
                                                        double* arbFeedFwd, int32_t pidIdx);

/* --- Motion profile ----------------------------------------------------------------------------- */

/* Every motor controller keeps a top-level buffer of points (10240 by default) and hands them to the
 * device one at a time, as the device makes room, each time c_MotController_ProcessMotionProfileBuffer
 * runs or, after c_MotController_StartMotionProfile, from the controller's own streaming thread. */

/* Empties the top-level buffer and tells the device to empty its own. */
ZA_API int32_t c_MotController_ClearMotionProfileTrajectories(void* handle);
ZA_API int32_t c_MotController_GetMotionProfileTopLevelBufferCount(void* handle, int32_t* count);
/* Not implemented: returns 102. */
ZA_API int32_t c_MotController_PushMotionProfileTrajectory(void* handle, int32_t unused0, bool unused1, bool unused2);
/* A point without auxiliary PID and without feed-forward. 0; 6 when the top-level buffer is full
 * (nothing appended); -2 when a profile slot above 3 was stored as 3. */
ZA_API int32_t c_MotController_PushMotionProfileTrajectory_2(void* handle, int32_t profileSlotSelect0,
                                                             int32_t profileSlotSelect1, bool isLastPoint,
                                                             bool zeroPos, int32_t duration, double position,
                                                             double velocity, double auxPosition);
/* As c_MotController_PushMotionProfileTrajectory_2, with every field of the point. */
ZA_API int32_t c_MotController_PushMotionProfileTrajectory_3(void* handle, int32_t profileSlotSelect0,
                                                             int32_t profileSlotSelect1, bool isLastPoint,
                                                             bool zeroPos, int32_t duration, bool useAuxPID,
                                                             double position, double velocity, double arbFeedFwd,
                                                             double auxPosition, double auxVelocity,
                                                             double auxArbFeedFwd);
/* Streams the points of a trajectory-point stream (c_BuffTrajPointStream_Create1) from its first one:
 * the device buffer is filled to minBufferedPts points (a negative value counts as 0) before the
 * output is enabled; controlMode 6 or 10, else -2. An unknown stream handle gives -601 and leaves
 * the motor controller as it was. */
ZA_API int32_t c_MotController_StartMotionProfile(void* handle, void* pointStreamHandle, int32_t minBufferedPts,
                                                  int32_t controlMode);
ZA_API int32_t c_MotController_IsMotionProfileTopLevelBufferFull(void* handle, bool* isFull);
/* True once the device runs the last point of a started profile (and holds it). */
ZA_API int32_t c_MotController_IsMotionProfileFinished(void* handle, bool* finished);
/* Hands the next point to the device when the device has taken the previous one. */
ZA_API int32_t c_MotController_ProcessMotionProfileBuffer(void* handle);
/* Not implemented: returns 102 and writes nothing. Use c_MotController_GetMotionProfileStatus_2. */
ZA_API int32_t c_MotController_GetMotionProfileStatus(void* handle, size_t* topBufferRem, size_t* topBufferCnt,
                                                      int32_t* btmBufferCnt, bool* hasUnderrun, bool* isUnderrun,
                                                      bool* activePointValid, bool* isLast,
                                                      int32_t* profileSlotSelect0, int32_t* outputEnable);
/* The top-level buffer's free room and count, then the device's motion-profile status (outputEnable
 * 0 disable, 1 enable, 2 hold). The outputs are written also when no status arrived (then decoded
 * from zeros, and the receive code returned). */
ZA_API int32_t c_MotController_GetMotionProfileStatus_2(void* handle, size_t* topBufferRem, size_t* topBufferCnt,
                                                        int32_t* btmBufferCnt, bool* hasUnderrun, bool* isUnderrun,
                                                        bool* activePointValid, bool* isLast,
                                                        int32_t* profileSlotSelect0, int32_t* outputEnable,
                                                        int32_t* timeDurMs, int32_t* profileSlotSelect1);
ZA_API int32_t c_MotController_ClearMotionProfileHasUnderrun(void* handle, int32_t timeoutMs);
/* The period of the point frame; the streaming thread runs at half of it. */
ZA_API int32_t c_MotController_ChangeMotionControlFramePeriod(void* handle, int32_t periodMs);
ZA_API int32_t c_MotController_ConfigMotionProfileTrajectoryPeriod(void* handle, int32_t basePeriodMs,
                                                                   int32_t timeoutMs);
ZA_API int32_t c_MotController_ConfigMotionProfileTrajectoryInterpolationEnable(void* handle, bool enable,
                                                                                int32_t timeoutMs);

/* --- Status frames and sensors ------------------------------------------------------------------ */

ZA_API int32_t c_MotController_SetStatusFramePeriod(void* handle, int32_t frame, int32_t periodMs, int32_t timeoutMs);
ZA_API int32_t c_MotController_GetStatusFramePeriod(void* handle, int32_t frame, int32_t* periodMs, int32_t timeoutMs);
ZA_API int32_t c_MotController_GetBusVoltage(void* handle, double* volts);
ZA_API int32_t c_MotController_GetMotorOutputPercent(void* handle, double* percent);
ZA_API int32_t c_MotController_GetOutputCurrent(void* handle, double* amps);
ZA_API int32_t c_MotController_GetSupplyCurrent(void* handle, double* amps);
ZA_API int32_t c_MotController_GetStatorCurrent(void* handle, double* amps);
ZA_API int32_t c_MotController_GetTemperature(void* handle, double* temperature);
ZA_API int32_t c_MotController_GetSelectedSensorPosition(void* handle, int32_t* position, int32_t pidIdx);
ZA_API int32_t c_MotController_GetSelectedSensorVelocity(void* handle, int32_t* velocity, int32_t pidIdx);
ZA_API int32_t c_MotController_SetSelectedSensorPosition(void* handle, int32_t sensorPos, int32_t pidIdx,
                                                         int32_t timeoutMs);
ZA_API int32_t c_MotController_GetAnalogIn(void* handle, int32_t* value);
/* The analog input's low 10 bits. */
ZA_API int32_t c_MotController_GetAnalogInRaw(void* handle, int32_t* value);
ZA_API int32_t c_MotController_GetAnalogInVel(void* handle, int32_t* velocity);
ZA_API int32_t c_MotController_GetAnalogInAll(void* handle, int32_t* position, int32_t* raw, int32_t* velocity);
ZA_API int32_t c_MotController_SetAnalogPosition(void* handle, int32_t newPosition, int32_t timeoutMs);
ZA_API int32_t c_MotController_GetQuadraturePosition(void* handle, int32_t* position);
ZA_API int32_t c_MotController_SetQuadraturePosition(void* handle, int32_t newPosition, int32_t timeoutMs);
ZA_API int32_t c_MotController_GetQuadratureVelocity(void* handle, int32_t* velocity);
ZA_API int32_t c_MotController_GetQuadratureSensor(void* handle, int32_t* position, int32_t* velocity);
ZA_API int32_t c_MotController_GetPulseWidthPosition(void* handle, int32_t* position);
ZA_API int32_t c_MotController_SetPulseWidthPosition(void* handle, int32_t newPosition, int32_t timeoutMs);
ZA_API int32_t c_MotController_GetPulseWidthVelocity(void* handle, int32_t* velocity);
ZA_API int32_t c_MotController_GetPulseWidthRiseToFallUs(void* handle, int32_t* microseconds);
ZA_API int32_t c_MotController_GetPulseWidthRiseToRiseUs(void* handle, int32_t* microseconds);
ZA_API int32_t c_MotController_GetPulseWidthAll(void* handle, int32_t* position, int32_t* velocity,
                                                int32_t* riseToRiseUs, int32_t* riseToFallUs);
ZA_API int32_t c_MotController_GetPinStateQuadA(void* handle, int32_t* pinState);
ZA_API int32_t c_MotController_GetPinStateQuadB(void* handle, int32_t* pinState);
ZA_API int32_t c_MotController_GetPinStateQuadIdx(void* handle, int32_t* pinState);
ZA_API int32_t c_MotController_GetQuadPinStates(void* handle, int32_t* quadA, int32_t* quadB, int32_t* quadIdx);
ZA_API int32_t c_MotController_IsFwdLimitSwitchClosed(void* handle, int32_t* isClosed);
ZA_API int32_t c_MotController_IsRevLimitSwitchClosed(void* handle, int32_t* isClosed);
ZA_API int32_t c_MotController_GetLimitSwitchState(void* handle, int32_t* forwardClosed, int32_t* reverseClosed);
ZA_API int32_t c_MotController_SetIntegratedSensorPosition(void* handle, int32_t timeoutMs, double newPosition);
ZA_API int32_t c_MotController_SetIntegratedSensorPositionToAbsolute(void* handle, int32_t timeoutMs);
ZA_API int32_t c_MotController_GetIntegratedSensor(void* handle, double* position, double* absolutePosition,
                                                   double* velocity);
ZA_API int32_t c_MotController_ConfigIntegratedSensorAbsoluteRange(void* handle, int32_t absoluteSensorRange,
                                                                   int32_t timeoutMs);
ZA_API int32_t c_MotController_ConfigIntegratedSensorOffset(void* handle, int32_t timeoutMs, double offset);
ZA_API int32_t c_MotController_ConfigIntegratedSensorInitializationStrategy(void* handle,
                                                                            int32_t initializationStrategy,
                                                                            int32_t timeoutMs);

/* --- Faults ------------------------------------------------------------------------------------- */

/* Fault flags packed into bits 0-13 (faults) and 0-12 (sticky faults). */
ZA_API int32_t c_MotController_GetFaults(void* handle, int32_t* faultBits);
ZA_API int32_t c_MotController_GetStickyFaults(void* handle, int32_t* faultBits);
ZA_API int32_t c_MotController_ClearStickyFaults(void* handle, int32_t timeoutMs);

/* --- Current limits ----------------------------------------------------------------------------- */

ZA_API int32_t c_MotController_ConfigPeakCurrentLimit(void* handle, int32_t value, int32_t timeoutMs);
ZA_API int32_t c_MotController_ConfigPeakCurrentDuration(void* handle, int32_t value, int32_t timeoutMs);
ZA_API int32_t c_MotController_ConfigContinuousCurrentLimit(void* handle, int32_t value, int32_t timeoutMs);
/* Current-limit arrays: [0] enable (non-zero is on), [1] limit in A, [2] trigger threshold current in A,
 * [3] trigger threshold time in s. The setters read at most 4 entries; entries beyond count are 0. */
ZA_API int32_t c_MotController_ConfigSupplyCurrentLimit(void* handle, const double* params, int32_t count,
                                                        int32_t timeoutMs);
ZA_API int32_t c_MotController_ConfigStatorCurrentLimit(void* handle, const double* params, int32_t count,
                                                        int32_t timeoutMs);
ZA_API int32_t c_MotController_ConfigSupplyCurrentLimitEnable(void* handle, bool enable, int32_t timeoutMs);
ZA_API int32_t c_MotController_ConfigStatorCurrentLimitEnable(void* handle, bool enable, int32_t timeoutMs);
/* The getters copy at most capacity of the 4 values into out and set count to the number copied;
 * a null out returns -2. */
ZA_API int32_t c_MotController_ConfigGetSupplyCurrentLimit(void* handle, double* out, int32_t* count,
                                                           int32_t capacity, int32_t timeoutMs);
ZA_API int32_t c_MotController_ConfigGetStatorCurrentLimit(void* handle, double* out, int32_t* count,
                                                           int32_t capacity, int32_t timeoutMs);

/* --- Raw parameters ----------------------------------------------------------------------------- */

/* subValue is sent as its low 8 bits. */
ZA_API int32_t c_MotController_ConfigSetParameter(void* handle, int32_t param, int32_t subValue, int32_t ordinal,
                                                  int32_t timeoutMs, double value);
ZA_API int32_t c_MotController_ConfigGetParameter(void* handle, int32_t param, double* value, int32_t ordinal,
                                                  int32_t timeoutMs);
/* value is sent with the request; subValue is sent and receives the answer's sub-value. */
ZA_API int32_t c_MotController_ConfigGetParameter_6(void* handle, int32_t param, int32_t value, int32_t* valueOut,
                                                    uint8_t* subValue, int32_t ordinal, int32_t timeoutMs);
ZA_API int32_t c_MotController_ConfigSetCustomParam(void* handle, int32_t value, int32_t paramIndex,
                                                    int32_t timeoutMs);
ZA_API int32_t c_MotController_ConfigGetCustomParam(void* handle, int32_t* value, int32_t paramIndex,
                                                    int32_t timeoutMs);

#ifdef __cplusplus
}
#endif

#endif
