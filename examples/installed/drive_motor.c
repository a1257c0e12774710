/* Drives one simulated motor controller at 50 % output for a moment and reads it back: the output it
 * reports and the distance its sensor travelled. Exits 0 when the motor did what it was told, 1 when
 * not, so a script can run it to check an installed library. */
#define _POSIX_C_SOURCE 199309L
#include <stdint.h>
#include <stdio.h>
#include <time.h>

#include "zorv_aldrith/diagnostics.h"
#include "zorv_aldrith/global.h"
#include "zorv_aldrith/logger.h"
#include "zorv_aldrith/mot_controller.h"

enum { kPercentOutput = 0, kTickMs = 20, kDriveTicks = 50 };

static void sleep_ms(long ms) {
    struct timespec t = {ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&t, NULL);
}

static int failed(const char* what, int32_t code) {
    char text[128];
    fprintf(stderr, "drive_motor: %s: %d (%s)\n", what, (int)code, c_Logger_GetShortDescription(code, text, sizeof text));
    return 1;
}

int main(void) {
    /* This program has no use for the diagnostics server: keep it from opening its port. */
    c_Aldrith_Diagnostics_SetSecondsToStart(-1);

    const int32_t version = c_GetAldrithVersion();
    printf("zorv_aldrith %d.%d.%d\n", (int)((version >> 16) & 0xFF), (int)((version >> 8) & 0xFF), (int)(version & 0xFF));

    void* motor = c_MotController_Create2(1, "Morvo QRK", "");
    if (motor == NULL) {
        fprintf(stderr, "drive_motor: no motor controller was created\n");
        return 1;
    }
    int32_t start = 0;
    int32_t code;
    c_FeedEnable(100);
    sleep_ms(200); /* the first status frames arrive */

    for (int tick = 0; tick < kDriveTicks; ++tick) {
        if ((code = c_MotController_Set_4(motor, kPercentOutput, 0, 0.5, 0.0)) != 0) return failed("Set", code);
        c_FeedEnable(100);
        if (tick == 0 && (code = c_MotController_GetSelectedSensorPosition(motor, &start, 0)) != 0) {
            return failed("GetSelectedSensorPosition", code);
        }
        sleep_ms(kTickMs);
    }

    double percent = 0;
    int32_t position = 0;
    if ((code = c_MotController_GetMotorOutputPercent(motor, &percent)) != 0) return failed("GetMotorOutputPercent", code);
    if ((code = c_MotController_GetSelectedSensorPosition(motor, &position, 0)) != 0) {
        return failed("GetSelectedSensorPosition", code);
    }
    c_FeedEnable(0);
    c_MotController_Destroy(motor);

    printf("output %.3f, sensor moved %ld units\n", percent, (long)position - (long)start);
    if (percent < 0.45 || percent > 0.55) {
        fprintf(stderr, "drive_motor: commanded 50 %% output, the controller reports %.3f\n", percent);
        return 1;
    }
    if (position <= start) {
        fprintf(stderr, "drive_motor: the sensor did not move forward (%ld -> %ld)\n", (long)start, (long)position);
        return 1;
    }
    return 0;
}
