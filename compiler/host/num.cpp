#include "host/num.hpp"

#include <cmath>
#include <charconv>
#include <string>
#include <vector>

namespace zyl::num {

std::string int_text(int64_t v) { return std::to_string(v); }

std::string float_fixed(double v, int decimals) {
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    if (decimals < 0) decimals = 0;
    // to_chars with a precision writes the exact binary value rounded half
    // to even, as printf does; the sign of -0.0 is kept as well.
    std::vector<char> buf(size_t(decimals) + 400);
    auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed, decimals);
    return std::string(buf.data(), r.ptr);
}

}  // namespace zyl::num
