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

bool less(const Big& a, const Big& b) {
    if (a.size() != b.size()) return a.size() < b.size();
    for (std::size_t i = a.size(); i-- > 0;)
        if (a[i] != b[i]) return a[i] < b[i];
    return false;
}

void sub(Big& a, const Big& b) {
    int64_t borrow = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        int64_t v = int64_t(a[i]) - (i < b.size() ? b[i] : 0) - borrow;
        borrow = v < 0;
        a[i] = uint32_t(v + (borrow << 32));
    }
    while (!a.empty() && a.back() == 0) a.pop_back();
}

void shl1(Big& a, bool in) {
    uint32_t carry = in;
    for (auto& limb : a) {
        uint32_t next = limb >> 31;
        limb = (limb << 1) | carry;
        carry = next;
    }
    if (carry) a.push_back(carry);
}

// The top 128 bits of 5^q, truncated.
unsigned __int128 top_bits(const Big& p) {
    int len = bit_length(p);
    unsigned __int128 r = 0;
    for (int i = 0; i < 128; ++i) r = (r << 1) | bit(p, len - 1 - i);
    return r;
}

// ceil(2^(len + 127) / p) for a p that is no power of two: 128 bits with the
// top one set.
unsigned __int128 reciprocal(const Big& p) {
    int len = bit_length(p);
    Big r;
    unsigned __int128 q = 0;
    for (int i = 0; i < len + 128; ++i) {
        shl1(r, i == 0);
        q <<= 1;
        if (!less(r, p)) {
            sub(r, p);
            q |= 1;
        }
    }
    return r.empty() ? q : q + 1;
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
        p = Big{5};
        for (int q = -1; q >= POW5_MIN; --q) {
            unsigned __int128 t = reciprocal(p);
            e[q - POW5_MIN] = Pow5{uint64_t(t >> 64), uint64_t(t)};
            mul_small(p, 5);
        }
    }
};

}  // namespace

Pow5 pow5_entry(int q) {
    static const Table table;
    return table.e[q - POW5_MIN];
}

}  // namespace zyl::num
