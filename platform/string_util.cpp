/*
 * Small text and buffer helpers that share no state. The copy functions clamp the length to the
 * destination's capacity and return the number of elements copied, so a caller detects truncation
 * by comparing that with its count. The tokeniser edits the caller's buffer in place, while the
 * splitter builds new strings.
 */
#include "platform/string_util.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <sstream>

namespace zorv::aldrith::string_util {
namespace {

// True when c (never the NUL) is one of the NUL-terminated delimiters.
bool IsDelimiter(char c, const char* delimiters) {
    // Without this, a caller skipping a run of delimiters could not rely on stopping at the end of
    // its text.
    if (c == '\0') return false;
    for (const char* d = delimiters; *d != '\0'; ++d) {
        if (*d == c) return true;
    }
    return false;
}

}  // namespace

std::string toLower(const std::string& text) {
    std::string out(text);
    // The lambda takes unsigned char because std::tolower is undefined for negative values other
    // than EOF, which a plain char above 127 can give.
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

int strcmp_nocase(const char* a, const char* b) { return strcasecmp(a, b); }

uint32_t safe_memcpy_(uint8_t* dst, const uint8_t* src, uint32_t dstCapacity, uint32_t count) {
    const uint32_t n = std::min(dstCapacity, count);
    // Skipping the call at zero matters because memcpy requires valid pointers even for zero
    // bytes.
    if (n > 0) std::memcpy(dst, src, n);
    return n;
}

int safe_memcpy_(uint8_t* dst, const uint8_t* src, int dstCapacity, int count) {
    // Must precede the casts: -1 would turn into 4294967295 and no longer limit the copy.
    if (dstCapacity < 0 || count < 0) return 0;
    // The uint32_t casts also select the unsigned overload; with int arguments this would call
    // itself.
    return static_cast<int>(safe_memcpy_(dst, src, static_cast<uint32_t>(dstCapacity), static_cast<uint32_t>(count)));
}

int safe_copyDoubles(double* dst, const double* src, int dstCapacity, int count) {
    if (dstCapacity < 0 || count < 0) return 0;
    const int n = std::min(dstCapacity, count);
    if (n > 0) std::memcpy(dst, src, sizeof(double) * static_cast<size_t>(n));
    return n;
}

int safe_copyDoubles(double* dst, const std::vector<double>& src, int dstCapacity) {
    if (dstCapacity < 0) return 0;
    // The minimum is taken in size_t, so a huge vector is not truncated first, and the result fits
    // an int because it cannot exceed dstCapacity.
    const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(dstCapacity), src.size()));
    if (n > 0) std::memcpy(dst, src.data(), sizeof(double) * static_cast<size_t>(n));
    return n;
}

int safe_strlen(const char* s, int max) {
    if (s == nullptr || max < 1) return 0;
    int n = 0;
    while (n < max && s[n] != '\0') ++n;
    return n;
}

// With "," and the text ",a,,b", the first call leaves *cursor at "a" and returns the address of
// "b". The caller passes that address as the next cursor; that call leaves it at "b" and returns
// null, marking the last token. A null cursor afterwards means no token was left, as with text
// made only of delimiters.
char* strtok_next(char** cursor, const char* delimiters) {
    if (cursor == nullptr || *cursor == nullptr || delimiters == nullptr) return nullptr;
    if (*delimiters == '\0') return nullptr;  // the whole string is one token
    char* start = *cursor;
    for (;;) {
        char* p = start;
        while (*p != '\0' && !IsDelimiter(*p, delimiters)) ++p;
        if (*p == '\0') {
            *cursor = (*start == '\0') ? nullptr : start;
            return nullptr;
        }
        // The whole run is overwritten with NULs, which ends the token and makes adjacent
        // delimiters count as one.
        char* afterRun = p;
        while (IsDelimiter(*afterRun, delimiters)) *afterRun++ = '\0';
        if (p != start) {
            *cursor = start;
            return afterRun;
        }
        start = afterRun;  // leading delimiters are skipped
    }
}

// "a,,b," gives "a", "" and "b"; an empty text gives no pieces.
std::deque<std::string> string_split(const std::string& text, char delimiter) {
    std::deque<std::string> pieces;
    std::istringstream in(text);
    std::string piece;
    while (std::getline(in, piece, delimiter)) pieces.push_back(piece);
    return pieces;
}

void safe_strcopy(std::string& dst, const char* src) {
    if (src == nullptr) {
        dst.clear();
        return;
    }
    // The bounded length means src needs no NUL within its first 29 characters; a 40-character src
    // is cut to 29.
    dst.assign(src, static_cast<size_t>(safe_strlen(src, 29)));
}

}  // namespace zorv::aldrith::string_util
