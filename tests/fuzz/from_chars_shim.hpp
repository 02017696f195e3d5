#pragma once
// libc++ 14 has no floating-point std::from_chars; the fuzz build reads
// doubles through strtod instead (correctly rounded in the C locale).
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <type_traits>

namespace std {
template <class T>
from_chars_result zyl_fuzz_from_chars(const char* first, const char* last, T& value) {
    if constexpr (is_floating_point_v<T>) {
        string s(first, last);
        char* end = nullptr;
        errno = 0;
        double v = strtod(s.c_str(), &end);
        const char* stop = first + (end - s.c_str());
        if (end == s.c_str()) return {first, errc::invalid_argument};
        if (errno == ERANGE && (isinf(v) || v == 0)) return {stop, errc::result_out_of_range};
        value = static_cast<T>(v);
        return {stop, errc{}};
    } else {
        return from_chars(first, last, value);
    }
}
}  // namespace std

#define from_chars zyl_fuzz_from_chars
