package com.zorv.aldrith.platform;

import com.zorv.aldrith.NativeLibrary;

/** The simulated devices: create and destroy them, exchange physics values with them. */
public class PlatformJNI {
    static {
        NativeLibrary.load();
    }

    /** Device kinds. */
    public static final int MORVO_QRK = 0;
    public static final int PELLAN_TVK = 1;
    public static final int TIRREL_IMU = 2;
    public static final int TIRREL_IMU_THROUGH_MOT_CONTROLLER = 3;
    public static final int MORVO_ZD = 4;
    public static final int VORTISK = 5;

    public static native int JNI_SimCreate(int type, int deviceNumber);

    public static native int JNI_SimDestroy(int type, int deviceNumber);

    public static native int JNI_SimDestroyAll();

    /** -2 for a null name. */
    public static native int JNI_SimSetPhysicsInput(int type, int deviceNumber, String name, double value);

    /** The value, 0.0 for a null name or a failing read. */
    public static native double JNI_SimGetPhysicsValue(int type, int deviceNumber, String name);

    public static native int JNI_SimGetLastError(int type, int deviceNumber);
}
