import com.zorv.aldrith.unmanaged.UnmanagedJNI;

/**
 * The smallest Java program over an installed zorv_aldrith: the jar on the class path, the native
 * library found by name on java.library.path. Run as a source file:
 * java -Djava.library.path=PREFIX/lib -cp PREFIX/share/java/zorv_aldrith.jar ReadVersion.java
 */
public final class ReadVersion {
    private ReadVersion() {}

    public static void main(String[] args) {
        int version = UnmanagedJNI.JNI_GetAldrithVersion();
        System.out.printf("zorv_aldrith %d.%d.%d from Java%n", (version >> 16) & 0xFF, (version >> 8) & 0xFF,
                version & 0xFF);
        if (version <= 0) {
            System.exit(1);
        }
    }
}
