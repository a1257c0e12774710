/* A C program that drives an IO board as robot programs written in C do: it includes only the public
 * headers and links the shared library. The board has no simulation library of its own, so a
 * simulated motor controller carries a test bench that sends the board's status frames and watches
 * the board's two control frames on the bus. */
#define _POSIX_C_SOURCE 199309L
#include <stdio.h>
#include <string.h>
#include <time.h>

#include "zorv_aldrith/diagnostics.h"
#include "zorv_aldrith/gantrel.h"
#include "zorv_aldrith/global.h"
#include "zorv_aldrith/sim.h"

enum { kCarrier = 61, kBoard = 7, kOtherBoard = 8 };

static int failures = 0;

static void check(int condition, const char* what) {
    if (!condition) {
        fprintf(stderr, "FAILED: %s\n", what);
        ++failures;
    }
}

static void sleep_ms(long ms) {
    struct timespec t = {ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&t, NULL);
}

/* The carrier's bench (tests/e2e/bench_for_c.cpp); -100 for a value that cannot be read. */
int BenchInput(int carrier, const char* name, double value);
double BenchValue(int carrier, const char* name);

static int bench_input(const char* name, double value) { return BenchInput(kCarrier, name, value); }

static double bench_value(const char* name) { return BenchValue(kCarrier, name); }

/* The latest robot frame of a watched ID as 8 bytes; 0 once at least one was seen. */
static int watched_frame(unsigned id, int bytes[8]) {
    char name[48];
    snprintf(name, sizeof name, "BenchSeen %X", id);
    if (bench_value(name) < 1) return -1;
    for (int i = 0; i < 8; ++i) {
        snprintf(name, sizeof name, "BenchSeen %X %d", id, i);
        bytes[i] = (int)bench_value(name);
    }
    return 0;
}

/* Waits (bounded) until the watched frame carries the expected bytes. */
static int frame_becomes(unsigned id, const int expected[8]) {
    for (int attempt = 0; attempt < 500; ++attempt) {
        int bytes[8];
        if (watched_frame(id, bytes) == 0 && memcmp(bytes, expected, sizeof bytes) == 0) return 1;
        sleep_ms(10);
    }
    return 0;
}

/* Restarts the watches of a board's two control frames. */
static void watch_control_frames(unsigned board) {
    char watch[32];
    snprintf(watch, sizeof watch, "BenchWatch %X", 0x3040000u | board);
    bench_input(watch, 1);
    snprintf(watch, sizeof watch, "BenchWatch %X", 0x3040040u | board);
    bench_input(watch, 1);
}

/* How many of a board's control frames arrived since their watches were restarted. */
static double control_frames_seen(unsigned board) {
    char seen[32];
    snprintf(seen, sizeof seen, "BenchSeen %X", 0x3040000u | board);
    double count = bench_value(seen);
    snprintf(seen, sizeof seen, "BenchSeen %X", 0x3040040u | board);
    return count + bench_value(seen);
}

/* Watches a board's control frames for a while and answers how many arrived. */
static double control_frames_in(unsigned board, long ms) {
    watch_control_frames(board);
    sleep_ms(ms);
    return control_frames_seen(board);
}

/* Waits (bounded) until a board's control frames arrive again. */
static int control_frames_arrive(unsigned board) {
    watch_control_frames(board);
    for (int attempt = 0; attempt < 500 && control_frames_seen(board) == 0; ++attempt) sleep_ms(10);
    return control_frames_seen(board) > 0;
}

int main(void) {
    c_Aldrith_Diagnostics_SetSecondsToStart(1000000);
    check(c_SimCreate(ZA_SIM_MORVO_QRK, kCarrier) == 0, "carrier created");
    void* board = c_Gantrel_Create1(kBoard);
    check(board != NULL, "a handle");

    /* Outputs: the board's frames on the bus carry them. */
    check(bench_input("BenchWatch 3040007", 1) == 0, "main frame watched");
    check(bench_input("BenchWatch 3040047", 1) == 0, "PWM frame watched");
    check(c_Gantrel_SetLEDOutput(board, 1023, 1) == 0, "LED B");
    check(c_Gantrel_SetGeneralOutputs(board, 0x7FF, 0x7FF) == 0, "general outputs");
    check(c_Gantrel_SetGeneralOutput(board, 3, false, true) == 0, "pin 3 low");
    check(c_Gantrel_SetPWMOutput(board, 3, 1023) == 0, "PWM 3");
    check(c_Gantrel_EnablePWMOutput(board, 3, true) == 0, "PWM 3 enabled");
    const int main_frame[8] = {0x00, 0x3F, 0xF0, 0x00, 0x00, 0xFE, 0xE7, 0xFF};
    const int pwm_frame[8] = {0x00, 0x00, 0x00, 0x03, 0xFF, 0x00, 0x00, 0x80};
    check(frame_becomes(0x3040007, main_frame), "the main control frame on the bus");
    check(frame_becomes(0x3040047, pwm_frame), "the PWM control frame on the bus");
    check(c_Gantrel_SetLEDOutput(board, 5, 3) == -2, "LED channel 3 refused");
    check(c_Gantrel_GetLastError(board) == -2, "and kept");

    /* Inputs: the bench sends the board's status frames every 10 ms. */
    check(bench_input("BenchFrame 3041407 0000000000780000", 10) == 0, "voltage frame");
    check(bench_input("BenchFrame 3041447 FFFFFF0010850900", 10) == 0, "inputs frame");
    check(bench_input("BenchFrame 3041487 0008000800000000", 10) == 0, "PWM input 0 frame");
    double volts = 0;
    int attempt = 0;
    while (c_Gantrel_GetBusVoltage(board, &volts) != 0 && attempt++ < 500) sleep_ms(10);
    check(volts > 15.99 && volts < 16.01, "bus voltage 16 V");
    int32_t position = 0;
    int32_t velocity = 0;
    attempt = 0;
    while (c_Gantrel_GetQuadratureSensor(board, &position, &velocity) != 0 && attempt++ < 500) sleep_ms(10);
    check(position == -8 && velocity == 16, "quadrature position and velocity");
    bool pins[11];
    check(c_Gantrel_GetGeneralInputs(board, pins, 11) == 0, "general inputs read");
    check(pins[0] && !pins[1] && !pins[2] && pins[3] && !pins[4] && pins[8] && !pins[9] && pins[10], "pin levels");
    bool pin = false;
    check(c_Gantrel_GetGeneralInput(board, 10, &pin) == 0 && pin, "pin 10 high");
    check(c_Gantrel_GetGeneralInput(board, 35, &pin) == -2 && !pin, "pin 35 refused");
    double pwm[2] = {0, 0};
    attempt = 0;
    while (c_Gantrel_GetPWMInput(board, 0, pwm) != 0 && attempt++ < 500) sleep_ms(10);
    check(pwm[1] > 4194.30 && pwm[1] < 4194.31, "PWM input period");
    check(pwm[0] > 2097.15 && pwm[0] < 2097.16, "PWM input pulse width");
    check(c_Gantrel_GetPWMInput(board, 1, pwm) == -3 && pwm[0] == 0 && pwm[1] == 0, "PWM input 1 never sent");
    int32_t faults = 7;
    check(c_Gantrel_GetFaults(board, &faults) == 101 && faults == 0, "no fault flags");

    /* Destroyed, the board stops driving its outputs: neither control frame goes out any more. */
    check(c_Gantrel_Destroy(board) == 0, "destroyed");
    check(c_Gantrel_Destroy(board) == -601, "destroyed twice");
    sleep_ms(100);
    check(control_frames_in(kBoard, 300) == 0, "no control frame after the destroy");

    /* The same through the library's stop. */
    void* other = c_Gantrel_Create1(kOtherBoard);
    check(c_Gantrel_EnablePWMOutput(other, 0, true) == 0, "second board drives PWM 0");
    check(control_frames_arrive(kOtherBoard), "second board's frames on the bus");
    check(c_DestroyAll() == 0, "library stopped");
    check(c_Gantrel_SetLEDOutput(other, 1, 0) == -601, "the handle is gone");
    sleep_ms(100);
    check(control_frames_in(kOtherBoard, 300) == 0, "no control frame after the stop");

    if (failures == 0) printf("IO board from C: ok\n");
    return failures == 0 ? 0 : 1;
}
