// Compiled only to build the test executables' precompiled headers.
