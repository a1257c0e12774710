/* A C program that uses the logger as robot programs written in C do: it includes only the public
 * header, links the shared library, and finds every logger export under its plain C name. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

#include "zorv_aldrith/logger.h"

static int failures = 0;

static void check(int condition, const char* what) {
    if (!condition) {
        fprintf(stderr, "FAILED: %s\n", what);
        ++failures;
    }
}

int main(void) {
    /* C linkage: each name resolves unmangled, the C++-only one included. */
    const char* const names[] = {"c_Logger_Log", "c_Logger_Description", "c_Logger_GetShortDescription",
                                 "c_LabVIEW_FilterMessage"};
    for (size_t i = 0; i < sizeof names / sizeof names[0]; ++i) check(dlsym(RTLD_DEFAULT, names[i]) != NULL, names[i]);

    char text[8];
    memset(text, 'x', sizeof text);
    check(c_Logger_GetShortDescription(-4, text, 4) == text, "returns the buffer");
    check(strcmp(text, "TxT") == 0 && text[4] == 'x', "cut to capacity - 1 and NUL-terminated");
    memset(text, 'x', sizeof text);
    c_Logger_GetShortDescription(-4, text, 1);
    check(text[0] == 'x', "capacity 1 leaves the buffer alone");

    check(c_LabVIEW_FilterMessage(-3, "C origin", NULL) == 1, "first message is shown");
    check(c_LabVIEW_FilterMessage(-3, "C origin", NULL) == 0, "repeat is suppressed");
    check(c_Logger_Log(-3, "C motor", "Get", 1, NULL) == 0, "logging returns 0");
    check(c_Logger_Log(0, "C motor", "Get", 1, NULL) == 0, "code 0 returns 0");

    if (failures == 0) printf("logger from C: ok\n");
    return failures == 0 ? 0 : 1;
}
