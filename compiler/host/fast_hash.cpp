// A 64-bit hash of bytes at memory speed, for checking that a file is the
// one recorded (not for keys that must resist a chosen collision): four
// lanes of multiply-rotate rounds over 8-byte words, then an avalanche.
#include <cstdint>
#include <cstring>

#include "host/sys.hpp"

namespace zyl::hash {

namespace {

constexpr uint64_t P1 = 0x9E3779B185EBCA87ULL, P2 = 0xC2B2AE3D27D4EB4FULL, P3 = 0x165667B19E3779F9ULL,
                   P4 = 0x85EBCA77C2B2AE63ULL, P5 = 0x27D4EB2F165667C5ULL;

uint64_t rotl(uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }
uint64_t mix(uint64_t acc, uint64_t in) { return rotl(acc + in * P2, 31) * P1; }
uint64_t word(const char* p) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

}  // namespace

std::string fast64(const std::string& bytes) {
    const char* p = bytes.data();
    size_t n = bytes.size(), i = 0;
    uint64_t a = P1 + P2, b = P2, c = 0, d = 0 - P1;
    for (; i + 32 <= n; i += 32) {
        a = mix(a, word(p + i));
        b = mix(b, word(p + i + 8));
        c = mix(c, word(p + i + 16));
        d = mix(d, word(p + i + 24));
    }
    uint64_t h = rotl(a, 1) + rotl(b, 7) + rotl(c, 12) + rotl(d, 18) + P5 + uint64_t(n);
    for (; i + 8 <= n; i += 8) h = rotl(h ^ mix(0, word(p + i)), 27) * P1 + P4;
    for (; i < n; ++i) h = rotl(h ^ (uint64_t(uint8_t(p[i])) * P5), 11) * P1;
    h ^= h >> 33;
    h *= P2;
    h ^= h >> 29;
    h *= P3;
    h ^= h >> 32;
    static const char* hex = "0123456789abcdef";
    std::string out(16, '0');
    for (int k = 15; k >= 0; --k, h >>= 4) out[size_t(k)] = hex[h & 15];
    return out;
}

}  // namespace zyl::hash
