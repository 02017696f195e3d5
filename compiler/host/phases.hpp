#pragma once
// ZYL_BUILD_PHASES=1: a build prints the time of each of its phases to
// stderr as it ends it, and the process's peak memory so far, to find where
// the time and the memory of a build go.
#include <chrono>
#include <cstdio>
#if !defined(_WIN32)
#include <sys/resource.h>
#endif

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
    long peak_kb = 0;
#if !defined(_WIN32)
    struct rusage ru {};
    if (getrusage(RUSAGE_SELF, &ru) == 0) peak_kb = ru.ru_maxrss;
#if defined(__APPLE__)
    peak_kb /= 1024;  // bytes there
#endif
#endif
    std::fprintf(stderr, "phase %-26s %8.2f ms (at %8.2f) peak %7.1f MB\n", what,
                 std::chrono::duration<double, std::milli>(now - last).count(),
                 std::chrono::duration<double, std::milli>(now - first).count(), (double)peak_kb / 1024.0);
    last = now;
}

// A count beside the marks: how many of something a phase handled.
inline void count(const char* what, long n) {
    if (on()) std::fprintf(stderr, "count %-26s %8ld\n", what, n);
}

}  // namespace zyl::phases
