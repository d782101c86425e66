#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

// A fuzz target checks results, not only crashes: a broken promise aborts with what was promised,
// and libFuzzer keeps the input that broke it.
inline void Require(bool kept, const char* promise, const std::string& detail = {}) {
    if (kept) return;
    std::fprintf(stderr, "broken promise: %s\n%s\n", promise, detail.c_str());
    std::abort();
}
