#pragma once

// What the fuzz targets share: a failed property aborts with a message, which libFuzzer reports
// as a finding with the input that caused it.
#include <cstdio>
#include <cstdlib>

namespace fuzz_support {

inline void Require(bool condition, const char* target, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "%s fuzz: %s\n", target, what);
    std::abort();
}

}  // namespace fuzz_support
