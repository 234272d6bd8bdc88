#pragma once

#include <cstdio>
#include <cstdlib>

// A property of the code under test that every input must keep. A broken one is a finding:
// libFuzzer sees the abort, saves the input and stops.
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #condition);  \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)
