/*
 * Computes SHA-256 and returns it as lowercase hex. The digest code owns the initial state, the
 * padding and the output text, and hands runs of 64-byte blocks to a block function that updates
 * the eight state words in place. That function is either portable code or one using the
 * processor's SHA instructions, and both must leave the same state for the same input.
 */
#include <cstdint>
#include <cstdio>
#include <string>

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

#include "host/identity.hpp"
#include "host/sys.hpp"

namespace zyl::hash {

namespace {
// One constant per round; blocks_ni loads them four at a time, so they must stay contiguous and in
// order.
const uint32_t K[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// n must be from 1 to 31: a shift by 32, as n = 0 would cause, is undefined.
uint32_t rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }


void compress(uint32_t h[8], const unsigned char* p) {
    uint32_t w[64];
    // Words are read big-endian whatever the host's byte order: bytes 61 62 63 80 give 0x61626380.
    for (int i = 0; i < 16; ++i)
        w[i] = (uint32_t(p[i * 4]) << 24) | (uint32_t(p[i * 4 + 1]) << 16) | (uint32_t(p[i * 4 + 2]) << 8) | p[i * 4 + 3];
    for (int i = 16; i < 64; ++i) {
        uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], hh = h[7];
    for (int i = 0; i < 64; ++i) {
        uint32_t S1 = rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25);
        uint32_t ch = (e & f) ^ (~e & g);
        uint32_t t1 = hh + S1 + ch + K[i] + w[i];
        uint32_t S0 = rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22);
        uint32_t mj = (a & b) ^ (a & c) ^ (b & c);
        uint32_t t2 = S0 + mj;
        // The order matters: each variable takes its neighbour's old value before that neighbour
        // is overwritten, and e needs d before d becomes c.
        hh = g; g = f; f = e; e = d + t1; d = c; c = b; b = a; a = t1 + t2;
    }
    h[0] += a; h[1] += b; h[2] += c; h[3] += d; h[4] += e; h[5] += f; h[6] += g; h[7] += hh;
}
void blocks_portable(uint32_t h[8], const unsigned char* p, size_t n) {
    for (size_t i = 0; i < n; ++i) compress(h, p + i * 64);
}

#if defined(__x86_64__)
// The processor's SHA instructions: the compiler hashes its own executable
// and the toolchain's sources for build keys, megabytes at a time.
__attribute__((target("sha,sse4.1,ssse3"))) void blocks_ni(uint32_t h[8], const unsigned char* p, size_t n) {
    // Reverses the bytes within each 32-bit lane, giving the big-endian words that compress builds
    // by shifts.
    const __m128i order = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
    // The SHA instructions want the state split as a b e f and c d g h, highest lane first, not in
    // the order of h; the shuffles up to the blend regroup it.
    __m128i t = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(h)), 0xB1);
    __m128i s1 = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(h + 4)), 0x1B);
    __m128i s0 = _mm_alignr_epi8(t, s1, 8);  // a b e f
    s1 = _mm_blend_epi16(s1, t, 0xF0);       // c d g h
    for (size_t b = 0; b < n; ++b, p += 64) {
        const __m128i abef = s0, cdgh = s1;
        __m128i w[4];
        for (int i = 0; i < 4; ++i)
            w[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i)), order);
        // Each pass does four rounds, 16 passes making 64. w is a ring of four groups: the first
        // four passes use the block's own words, later ones replace the oldest group.
        for (int i = 0; i < 16; ++i) {
            if (i >= 4) {
                // w[i&3] holds the words of four groups back.
                __m128i x = _mm_sha256msg1_epu32(w[i & 3], w[(i + 1) & 3]);
                // Adds the words seven places back, which straddle the two latest groups; msg2
                // needs this sum before it can finish the group.
                x = _mm_add_epi32(x, _mm_alignr_epi8(w[(i + 3) & 3], w[(i + 2) & 3], 4));
                w[i & 3] = _mm_sha256msg2_epu32(x, w[(i + 3) & 3]);
            }
            __m128i m = _mm_add_epi32(w[i & 3], _mm_loadu_si128(reinterpret_cast<const __m128i*>(K + 4 * i)));
            // Two rounds yield the new a b e f, while the old a b e f serves as the new c d g h.
            // So s0 and s1 trade roles here and trade back on the next line, where the shuffle
            // brings down the upper two words of m.
            s1 = _mm_sha256rnds2_epu32(s1, s0, m);
            s0 = _mm_sha256rnds2_epu32(s0, s1, _mm_shuffle_epi32(m, 0x0E));
        }
        s0 = _mm_add_epi32(s0, abef);
        s1 = _mm_add_epi32(s1, cdgh);
    }
    // Undoes the regrouping, so h is again a to h in memory order.
    t = _mm_shuffle_epi32(s0, 0x1B);
    s1 = _mm_shuffle_epi32(s1, 0xB1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(h), _mm_blend_epi16(t, s1, 0xF0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(h + 4), _mm_alignr_epi8(s1, t, 8));
}

bool has_sha_ni() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
    // Must be saved now, as the next query overwrites b.
    bool sha = (b >> 29) & 1;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
    return sha && ((c >> 19) & 1) && ((c >> 9) & 1);  // SSE4.1 and SSSE3
}
#endif

using Blocks = void (*)(uint32_t*, const unsigned char*, size_t);

Blocks best_blocks() {
#if defined(__x86_64__)
    // The processor is queried once, on the first call.
    static const Blocks best = has_sha_ni() ? blocks_ni : blocks_portable;
    return best;
#else
    return blocks_portable;
#endif
}

std::string digest(const std::string& bytes, Blocks blocks) {
    uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t whole = bytes.size() / 64;
    blocks(h, data, whole);
    // Holds 0 to 63 bytes; for an input of whole blocks it is empty and the padding forms a block
    // of its own.
    std::string tail = bytes.substr(whole * 64);
    uint64_t bits = static_cast<uint64_t>(bytes.size()) * 8;
    // The marker byte, zeros up to 56 and the 8-byte length complete the last block. A tail of 55
    // bytes fits in one block; 56 bytes become 57 with the marker, are filled to 120 and end as
    // two blocks of 128 bytes.
    tail += static_cast<char>(0x80);
    while (tail.size() % 64 != 56) tail += '\0';
    // The length is in bits, highest byte first: for 3 bytes of input the last byte is 24.
    for (int i = 7; i >= 0; --i) tail += static_cast<char>((bits >> (i * 8)) & 0xff);
    blocks(h, reinterpret_cast<const unsigned char*>(tail.data()), tail.size() / 64);
    std::string out;
    char buf[9];
    for (uint32_t v : h) {
        // Zero-padding keeps eight digits per word, so the text is 64 characters long; buf has
        // room for the closing null.
        std::snprintf(buf, sizeof buf, "%08x", v);
        out += buf;
    }
    return out;
}

}  // namespace

// Whole blocks are read in place; only the padded tail is copied.
std::string sha256(const std::string& bytes) { return digest(bytes, best_blocks()); }

// Skips the processor check, so the portable path can be run on a machine where sha256 would
// choose the other.
std::string sha256_portable(const std::string& bytes) { return digest(bytes, blocks_portable); }

}  // namespace zyl::hash
