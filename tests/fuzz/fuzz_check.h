#pragma once
// What a fuzz target does when a property fails: say which one and abort, so libFuzzer keeps the
// input as a crash and the seed run fails its test.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#define FUZZ_CHECK(cond)                                                                                     \
    do {                                                                                                     \
        if (!(cond)) {                                                                                       \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond);                    \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (0)

// The bytes of a text without those in unwanted: what a model expects once a writer drops them.
inline std::string Drop(std::string_view bytes, std::string_view unwanted) {
    std::string out;
    for (char b : bytes)
        if (unwanted.find(b) == std::string_view::npos)
            out += b;
    return out;
}
