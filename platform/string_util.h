#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "zorv_aldrith/export.h"

// Bounded copies, case folding, tokenising and splitting, exported for the library's callers.
namespace zorv::aldrith::string_util {

ZA_API std::string toLower(const std::string& text);
ZA_API int strcmp_nocase(const char* a, const char* b);
// Copies min(dstCapacity, count) bytes; returns that number.
ZA_API uint32_t safe_memcpy_(uint8_t* dst, const uint8_t* src, uint32_t dstCapacity, uint32_t count);
// As the unsigned form; 0 and nothing copied when either number is negative.
ZA_API int safe_memcpy_(uint8_t* dst, const uint8_t* src, int dstCapacity, int count);
ZA_API int safe_copyDoubles(double* dst, const double* src, int dstCapacity, int count);
ZA_API int safe_copyDoubles(double* dst, const std::vector<double>& src, int dstCapacity);
// Characters before the first NUL, at most max; never reads beyond index max - 1.
ZA_API int safe_strlen(const char* s, int max);
// In-place tokeniser: leaves the current token at *cursor and returns the start of the next one.
ZA_API char* strtok_next(char** cursor, const char* delimiters);
// Pieces between delimiters; empty inner pieces kept, no piece after a trailing delimiter.
ZA_API std::deque<std::string> string_split(const std::string& text, char delimiter);
// dst becomes the first 29 characters of src at most (empty for a null src).
ZA_API void safe_strcopy(std::string& dst, const char* src);

}  // namespace zorv::aldrith::string_util
