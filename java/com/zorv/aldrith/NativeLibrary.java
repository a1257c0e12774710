package com.zorv.aldrith;

/** Loads the native library once, before the first native method of any class runs. */
public final class NativeLibrary {
    /** Absolute path of the library to load instead of "zorv_aldrith" on java.library.path. */
    public static final String PATH_PROPERTY = "zorv.aldrith.library";

    private static boolean loaded;

    private NativeLibrary() {}

    public static synchronized void load() {
        if (loaded) {
            return;
        }
        String path = System.getProperty(PATH_PROPERTY);
        if (path != null && !path.isEmpty()) {
            System.load(path);
        } else {
            System.loadLibrary("zorv_aldrith");
        }
        loaded = true;
    }
}
