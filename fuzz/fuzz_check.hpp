#pragma once

#include <cstdio>
#include <cstdlib>

// Stops the run when a property of the code under test does not hold: libFuzzer records the
// input as a finding, and a corpus replay fails.
#define FUZZ_CHECK(condition)                                                                  \
    do {                                                                                       \
        if (!(condition)) {                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                      \
        }                                                                                      \
    } while (false)
