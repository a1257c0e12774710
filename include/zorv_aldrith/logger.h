#ifndef ZORV_ALDRITH_LOGGER_H
#define ZORV_ALDRITH_LOGGER_H

#include <stdint.h>

#include "zorv_aldrith/export.h"

#ifdef __cplusplus
#include <string>
extern "C" {
#endif

/* Logs a result code. Records of one origin and hierarchy are printed at most once per 3000 ms;
 * codes 0 and 10 are ignored. stackTrace may be NULL. Always returns 0. */
ZA_API int32_t c_Logger_Log(int32_t code, const char* origin, const char* function, int32_t hierarchy,
                            const char* stackTrace);

/* Writes the short text of a code, cut to capacity - 1 characters and NUL-terminated, into buffer.
 * A capacity below 2 leaves the buffer untouched. Returns buffer. */
ZA_API char* c_Logger_GetShortDescription(int32_t code, char* buffer, int32_t capacity);

/* 1 when a LabVIEW caller should show the message, 0 when it repeats within 3000 ms. Prints nothing. */
ZA_API int32_t c_LabVIEW_FilterMessage(int32_t code, const char* origin, const char* stackTrace);

#ifdef __cplusplus
/* The short and long texts of a code (C++ callers only). */
ZA_API void c_Logger_Description(int32_t code, std::string& shortDescription, std::string& longDescription);
}
#endif

#endif
