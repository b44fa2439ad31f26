// The property check of the fuzz targets: a failed property prints what failed and aborts, which
// libFuzzer reports as a crash and saves the input for.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace brantelo::fuzz {

[[noreturn]] inline void property_failed(const char* what, const char* file, int line) {
    std::fprintf(stderr, "\nproperty failed: %s\n  at %s:%d\n", what, file, line);
    std::abort();
}

}  // namespace brantelo::fuzz

// Kept in release builds (unlike assert).
#define FUZZ_CHECK(cond) ((cond) ? (void)0 : ::brantelo::fuzz::property_failed(#cond, __FILE__, __LINE__))
