// Shortest float text by the Schubfach algorithm over the 128-bit powers of
// five: the fewest digits that read back to the same value, the closest of
// them when several qualify.
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>

#include "host/num.hpp"
#include "host/pow5.hpp"

namespace zyl::num {

namespace {

using u128 = unsigned __int128;

// The digits may end in zeros until the loop at the end of shortest moves them into exp.
struct Digits {
    uint64_t d;  // the significant digits as an integer
    int exp;     // the value is d * 10^exp
};

// High 64 bits of g * x, with the lowest bit set when the rest is inexact.
uint64_t round_to_odd(Pow5 g, uint64_t x) {
    uint64_t x1 = uint64_t((u128(g.lo) * x) >> 64);
    u128 y = u128(g.hi) * x;
    uint64_t y0 = uint64_t(y);
    uint64_t y1 = uint64_t(y >> 64);
    uint64_t z = x1 + y0;
    if (z < x1) ++y1;
    // A remainder of 0 or 1 counts as exact. The sticky low bit keeps the later bound and tie
    // comparisons right although the lower bits are dropped.
    return y1 | ((z & ~uint64_t(1)) != 0);
}

// Takes the bits of a positive finite double. With `single` they must hold a float's value, since
// the 29 extra fraction bits are shifted out. The value is c * 2^q; `closer` marks a power of two,
// whose lower neighbour is only half as far away as the upper one.
Digits shortest(uint64_t bits, bool single) {
    int E = int((bits >> 52) & 0x7FF);
    uint64_t F = bits & ((uint64_t(1) << 52) - 1);
    uint64_t c;
    int q;
    bool closer;
    if (!single) {
        if (E > 0) {
            c = F + (uint64_t(1) << 52);
            q = E - 1075;
        } else {
            c = F;
            q = -1074;
        }
        closer = F == 0 && E > 1;
    } else {
        if (E - 1023 >= -126) {
            c = (F + (uint64_t(1) << 52)) >> 29;
            q = E - 1075 + 29;
        } else {
            c = (F + (uint64_t(1) << 52)) >> (-149 - (E - 1075));
            q = -149;
        }
        closer = (F >> 29) == 0 && E - 1023 > -126;
    }
    Digits r;
    // Whole numbers below 2^53 need no search: 1.0 has c = 2^52 and q = -52, which gives 1.
    if (-52 <= q && q <= 0 && (c & ((uint64_t(1) << -q) - 1)) == 0) {
        r = Digits{c >> -q, 0};
    } else {
        // Fixed-point logarithms: k is floor(log10(2^q)), or of 3/4 * 2^q when `closer`, and h
        // aligns the product with the power of ten.
        int64_t k = closer ? (int64_t(q) * 1262611 - 524031) >> 22 : (int64_t(q) * 1262611) >> 22;
        int h = q + int((-k * 1741647) >> 19) + 1;
        Pow5 g = pow5_entry(int(-k));
        if (k <= 0) g.lo += 1;
        // Scaling by 4 makes the halfway points to both neighbours whole numbers.
        uint64_t cb = 4 * c;
        uint64_t cbl = closer ? cb - 1 : cb - 2;
        uint64_t cbr = cb + 2;
        uint64_t vb = round_to_odd(g, cb << h);
        uint64_t vbl = round_to_odd(g, cbl << h);
        uint64_t vbr = round_to_odd(g, cbr << h);
        // A halfway point reads back to the even neighbour, so an odd c must exclude both ends of
        // the interval.
        if (c & 1) {
            vbl += 1;
            vbr -= 1;
        }
        uint64_t s = vb >> 2;
        bool done = false;
        // First try one digit fewer. For 0.1, k is -17 and s is 10^16; only 10 * sp lies inside
        // the interval, giving 10^15 * 10^-16, which the loop below strips to 1 * 10^-1.
        if (s >= 10) {
            uint64_t sp = s / 10;
            bool u = vbl <= 40 * sp;
            bool w = 40 * sp + 40 <= vbr;
            if (u != w) {
                r = Digits{u ? sp : sp + 1, int(k) + 1};
                done = true;
            }
        }
        if (!done) {
            uint64_t t = s + 1;
            bool u = vbl <= 4 * s;
            bool w = 4 * t <= vbr;
            if (u != w) r = Digits{u ? s : t, int(k)};
            // The nearer, and at a tie (vb exact) the even, as the runtime's.
            else r = Digits{vb < 4 * s + 2 || (vb == 4 * s + 2 && (s & 1) == 0) ? s : t, int(k)};
        }
    }
    // Needs a nonzero d, or it would not end; text_of returns for zero before calling this.
    while (r.d % 10 == 0) {
        r.d /= 10;
        r.exp += 1;
    }
    return r;
}

// p is the position of the decimal point counted from the first digit. 0.0001 has p = -3 and stays
// plain, while 0.00001 becomes 1e-05; at the other end 1e15 prints as 1000000000000000.0 and 1e16
// as 1e+16.
void lay_out(std::string& out, Digits dg) {
    std::string ds = std::to_string(dg.d);
    int n = int(ds.size());
    int p = dg.exp + n;
    if (-3 <= p && p <= 16) {
        if (p <= 0) {
            out += "0.";
            out.append(size_t(-p), '0');
            out += ds;
        } else if (p >= n) {
            out += ds;
            out.append(size_t(p - n), '0');
            out += ".0";
        } else {
            out.append(ds, 0, size_t(p));
            out += '.';
            out.append(ds, size_t(p));
        }
        return;
    }
    out += ds[0];
    if (n > 1) {
        out += '.';
        out.append(ds, 1);
    }
    int e = p - 1;
    out += 'e';
    out += e < 0 ? '-' : '+';
    if (e < 0) e = -e;
    if (e < 10) out += '0';
    out += std::to_string(e);
}

std::string text_of(double v, bool single) {
    if (std::isnan(v)) return "nan";
    if (v > 1.7976931348623157e308) return "inf";
    if (v < -1.7976931348623157e308) return "-inf";
    std::string out;
    // signbit, unlike v < 0, also sees negative zero, which prints as -0.0.
    if (std::signbit(v)) {
        out += '-';
        v = -v;
    }
    if (v == 0) return out + "0.0";
    lay_out(out, shortest(std::bit_cast<uint64_t>(v), single));
    return out;
}

}  // namespace

std::string float_text(double v) { return text_of(v, false); }
std::string float32_text(double v) { return text_of(v, true); }

}  // namespace zyl::num
