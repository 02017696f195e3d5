#include "host/num.hpp"

#include <cstdio>
#include <cstdlib>

namespace zyl::num {

std::string int_text(int64_t v) { return std::to_string(v); }

// Placeholder until the language's own shortest form is in: the shortest
// %.*g text that reads back.
std::string float_text(double v) {
    char buf[40];
    for (int p = 1; p <= 17; ++p) {
        std::snprintf(buf, sizeof buf, "%.*g", p, v);
        if (std::strtod(buf, nullptr) == v) break;
    }
    return buf;
}

}  // namespace zyl::num
