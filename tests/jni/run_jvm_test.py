#!/usr/bin/env python3
"""Runs one JVM test program and fails when it fails or when the JVM warns.

Usage: run_jvm_test.py <java> <java arguments...>

The JVM runs with -Xcheck:jni, whose findings are lines containing "WARNING"; any such line fails the
test, as does a non-zero exit. The whole output is echoed for the test log.
"""
import subprocess
import sys


def main():
    proc = subprocess.run(sys.argv[1:], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                          errors="replace", timeout=240)
    sys.stdout.write(proc.stdout)
    warnings = [line for line in proc.stdout.splitlines() if "WARNING" in line]
    if warnings:
        print(f"FAILED: the JVM warned {len(warnings)} time(s), first: {warnings[0]}")
        return 1
    if proc.returncode != 0:
        print(f"FAILED: exit code {proc.returncode}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
