// Texts to numbers. The float grammar is checked here; the correctly rounded
// conversion of the digits is the standard library's.
#include <bit>
#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "host/num.hpp"

namespace zyl::num {

namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }

constexpr int64_t EXP_CAP = 100000;

}  // namespace

std::optional<int64_t> parse_int(const std::string& s) {
    size_t i = 0;
    bool neg = false;
    if (i < s.size() && s[i] == '-') {
        neg = true;
        ++i;
    }
    if (i == s.size()) return std::nullopt;
    // Accumulate toward the negative so that the most negative value fits.
    const int64_t limit = std::numeric_limits<int64_t>::min() / 10;
    int64_t acc = 0;
    for (; i < s.size(); ++i) {
        if (!digit(s[i])) return std::nullopt;
        int d = s[i] - '0';
        if (acc < limit || (acc == limit && d > 8)) return std::nullopt;
        acc = acc * 10 - d;
    }
    if (neg) return acc;
    if (acc == std::numeric_limits<int64_t>::min()) return std::nullopt;
    return -acc;
}

std::optional<double> parse_float(const std::string& s) {
    if (s == "inf") return std::numeric_limits<double>::infinity();
    if (s == "-inf") return -std::numeric_limits<double>::infinity();
    if (s == "nan") return std::bit_cast<double>(uint64_t(0x7FF8000000000000));
    size_t i = 0, n = s.size();
    bool neg = i < n && s[i] == '-';
    if (neg) ++i;
    // The significant digits go to a canonical text "D...e X" with the
    // exponent held to the cap, so huge exponents cost nothing.
    std::string canon = neg ? "-" : "";
    int64_t shift = 0;  // decimal exponent contributed by the point
    size_t start = i;
    bool seen_nonzero = false;
    for (; i < n && digit(s[i]); ++i) {
        if (s[i] != '0') seen_nonzero = true;
        if (seen_nonzero) canon += s[i];
    }
    if (i == start) return std::nullopt;
    if (i < n && s[i] == '.') {
        size_t frac = ++i;
        for (; i < n && digit(s[i]); ++i) {
            if (s[i] != '0') seen_nonzero = true;
            if (seen_nonzero) canon += s[i];
            --shift;
        }
        if (i == frac) return std::nullopt;
    }
    int64_t exp = 0;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        bool eneg = false;
        if (i < n && (s[i] == '+' || s[i] == '-')) eneg = s[i++] == '-';
        size_t es = i;
        for (; i < n && digit(s[i]); ++i)
            if (exp < EXP_CAP) exp = exp * 10 + (s[i] - '0');
        if (i == es) return std::nullopt;
        if (eneg) exp = -exp;
    }
    if (i != n) return std::nullopt;
    if (!seen_nonzero) return neg ? -0.0 : 0.0;
    // Digits past the first count toward the magnitude, the point's shift
    // against it; beyond these bounds every result is an infinity or a zero.
    int64_t ndig = int64_t(canon.size()) - (neg ? 1 : 0);
    int64_t e10 = ndig + shift + exp;  // the value lies in [10^(e10-1), 10^e10)
    if (e10 > 400) return neg ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    if (e10 < -400) return neg ? -0.0 : 0.0;
    canon += 'e';
    canon += std::to_string(shift + exp);
    double v = 0;
    auto [end, ec] = std::from_chars(canon.data(), canon.data() + canon.size(), v);
    if (ec == std::errc::result_out_of_range) {
        if (e10 > 0) return neg ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
        return neg ? -0.0 : 0.0;
    }
    if (ec != std::errc{} || end != canon.data() + canon.size()) return std::nullopt;
    return v;
}

double parse_float_or_nan(const std::string& s) {
    if (auto v = parse_float(s)) return *v;
    return std::bit_cast<double>(uint64_t(0x7FF8000000000001));
}

}  // namespace zyl::num
