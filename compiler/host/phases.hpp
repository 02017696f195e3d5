#pragma once
// ZYL_BUILD_PHASES=1: a build prints the time of each of its phases to
// stderr as it ends it, to find where the time of a build goes.
#include <chrono>
#include <cstdio>

#include "host/sys.hpp"

namespace zyl::phases {

inline bool on() {
    static const bool set = env::get("ZYL_BUILD_PHASES").value_or("") == "1";
    return set;
}

// The time since the last mark (the first: since the first call), named.
// Called from the build's own thread only.
inline void mark(const char* what) {
    if (!on()) return;
    using Clock = std::chrono::steady_clock;
    static Clock::time_point first = Clock::now(), last = first;
    Clock::time_point now = Clock::now();
    std::fprintf(stderr, "phase %-26s %8.2f ms (at %8.2f)\n", what,
                 std::chrono::duration<double, std::milli>(now - last).count(),
                 std::chrono::duration<double, std::milli>(now - first).count());
    last = now;
}

// A count beside the marks: how many of something a phase handled.
inline void count(const char* what, long n) {
    if (on()) std::fprintf(stderr, "count %-26s %8ld\n", what, n);
}

}  // namespace zyl::phases
