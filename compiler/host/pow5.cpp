#include "host/pow5.hpp"

#include <cstddef>
#include <vector>

namespace zyl::num {

namespace {

// Just enough of a binary big integer to build the table once: limbs of 32
// bits, least significant first.
using Big = std::vector<uint32_t>;

void mul_small(Big& a, uint32_t m) {
    uint64_t carry = 0;
    for (auto& limb : a) {
        uint64_t v = uint64_t(limb) * m + carry;
        limb = uint32_t(v);
        carry = v >> 32;
    }
    if (carry) a.push_back(uint32_t(carry));
}

int bit_length(const Big& a) {
    int top = 31;
    while (!(a.back() >> top)) --top;
    return int(a.size() - 1) * 32 + top + 1;
}

bool bit(const Big& a, int i) { return i >= 0 && std::size_t(i / 32) < a.size() && (a[i / 32] >> (i % 32)) & 1; }

// The top 128 bits of 5^q, truncated.
unsigned __int128 top_bits(const Big& p) {
    int len = bit_length(p);
    unsigned __int128 r = 0;
    for (int i = 0; i < 128; ++i) r = (r << 1) | bit(p, len - 1 - i);
    return r;
}

// Divides a by 5 in place.
void div5(Big& a) {
    uint64_t rem = 0;
    for (std::size_t i = a.size(); i-- > 0;) {
        uint64_t cur = (rem << 32) | a[i];
        a[i] = uint32_t(cur / 5);
        rem = cur % 5;
    }
    while (!a.empty() && a.back() == 0) a.pop_back();
}

// 128 bits of a from bit `low` up.
unsigned __int128 bits_from(const Big& a, int low) {
    unsigned __int128 r = 0;
    for (int i = 127; i >= 0; --i) r = (r << 1) | bit(a, low + i);
    return r;
}

struct Table {
    Pow5 e[POW5_MAX - POW5_MIN + 1];
    Table() {
        Big p{1};
        for (int q = 0; q <= POW5_MAX; ++q) {
            unsigned __int128 t = top_bits(p);
            e[q - POW5_MIN] = Pow5{uint64_t(t >> 64), uint64_t(t)};
            mul_small(p, 5);
        }
        // Entry q < 0 is ceil(2^(len + 127) / 5^-q), len the bit length of
        // 5^-q: the floor plus one, as no power of five is one of two. The
        // floor is that of 2^M / 5^-q shifted down, and each floor of 2^M
        // over a power of five is the one before divided by 5.
        constexpr int M = 1024;
        Big x(M / 32 + 1, 0);
        x.back() = 1;
        p = Big{1};
        for (int q = -1; q >= POW5_MIN; --q) {
            mul_small(p, 5);
            div5(x);
            unsigned __int128 t = bits_from(x, M - bit_length(p) - 127) + 1;
            e[q - POW5_MIN] = Pow5{uint64_t(t >> 64), uint64_t(t)};
        }
    }
};

}  // namespace

Pow5 pow5_entry(int q) {
    static const Table table;
    return table.e[q - POW5_MIN];
}

}  // namespace zyl::num
