// The SHA-256 kernel against the host's own SHA-256 (messages padded here,
// every block through the kernel, the digest compared), the ChaCha20
// kernel against RFC 8439's block and a plain C twin of the block function,
// and the sealing kernel against that twin and the Poly1305 kernel.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstring>

#include "codegen/image.hpp"
#include "host/sys.hpp"
#include "mir/opt/switches.hpp"
#include "x64/gen.hpp"

namespace kernels_crypto_cases {

using namespace zyl;

namespace {

// Maps one kernel for calling, with its entry at mem. The switches in opts go to the generator, so
// two objects with the same name can hold different code; the SHA-512 test uses this to set a
// kernel beside its variant. The memory goes back in the destructor, so the object must outlive
// every pointer cast from mem.
struct Code {
    void* mem = nullptr;
    size_t size = 0;
    explicit Code(const std::string& name, const mir::OptSwitches& opts = {}) {
        codegen::Image img;
        auto r = x64::gen_kernel(img, name, opts);
        EXPECT_TRUE(r.ok()) << name;
        int64_t at = img.funcs.get_or(name, 0);
        size = img.code.size() - size_t(at) + 4096;
        mem = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        std::memcpy(mem, img.code.data() + at, img.code.size() - size_t(at));
        mprotect(mem, size, PROT_READ | PROT_EXEC);
    }
    ~Code() { munmap(mem, size); }
};

using Ok = int64_t();
using Blocks = void(uint32_t*, const uint8_t*, int64_t, const uint32_t*);
using Chacha = void(uint32_t*, const uint8_t*, uint8_t*, int64_t);
using Poly = void(uint64_t*, const uint64_t*, const uint8_t*, int64_t);
using Seal = void(uint32_t*, const uint8_t*, uint8_t*, int64_t, int64_t, uint64_t*);

// The kernel does not bring its own round constants; this table is handed to it as the last
// argument of each call.
const uint32_t K[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// Pads msg with 0x80, zeros up to 56 modulo 64 and the bit length as eight big-endian bytes, then
// sends all blocks through f in one call. 55 bytes still fit one block; 56 bytes need a second,
// since the marker leaves no room for the length.
std::string digest(Blocks* f, const std::string& msg) {
    std::string m = msg;
    m += char(0x80);
    while (m.size() % 64 != 56) m += char(0);
    uint64_t bits = uint64_t(msg.size()) * 8;
    for (int i = 7; i >= 0; i--) m += char((bits >> (8 * i)) & 0xFF);
    // The kernel updates these words in place, so they start as the SHA-256 initial value and end
    // as the digest.
    uint32_t st[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    f(st, reinterpret_cast<const uint8_t*>(m.data()), int64_t(m.size() / 64), K);
    std::string hex;
    const char* digits = "0123456789abcdef";
    for (uint32_t w : st)
        for (int i = 28; i >= 0; i -= 4) hex += digits[(w >> i) & 15];
    return hex;
}

TEST(ShaKernels, BlocksMatchTheHostDigest) {
    Code ok("rt.sha_hw_ok");
    // The check kernel has to run first: the block kernel uses instructions that would fault on a
    // processor without them.
    if (reinterpret_cast<Ok*>(ok.mem)() == 0) GTEST_SKIP() << "no SHA extensions here";
    Code blocks("rt.sha_hw_blocks");
    auto* f = reinterpret_cast<Blocks*>(blocks.mem);
    EXPECT_EQ(digest(f, "abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    uint64_t s = 99;
    // Sizes around the padding edges: 55 and 119 are the longest that fit one and two blocks, 56
    // and 64 spill into a second, and 0 is a block of padding alone.
    for (size_t n : {0, 55, 56, 64, 119, 1000, 4096}) {
        std::string m(n, '\0');
        for (char& c : m) {
            s = s * 6364136223846793005ULL + 1442695040888963407ULL;
            c = char(s >> 56);
        }
        EXPECT_EQ(digest(f, m), hash::sha256(m)) << n;
    }
    // With no blocks to read, the null source must not be touched and the state has to come back
    // word for word.
    uint32_t st[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    f(st, nullptr, 0, K);
    for (uint32_t i = 0; i < 8; i++) EXPECT_EQ(st[i], i + 1) << "a count of 0 leaves the state";
}

// SHA-512's 80 round constants, as hexadecimal.
const char* const K512 =
    "428a2f98d728ae227137449123ef65cdb5c0fbcfec4d3b2fe9b5dba58189dbbc3956c25bf348b53859f111f1b605d019"
    "923f82a4af194f9bab1c5ed5da6d8118d807aa98a303024212835b0145706fbe243185be4ee4b28c550c7dc3d5ffb4e2"
    "72be5d74f27b896f80deb1fe3b1696b19bdc06a725c71235c19bf174cf692694e49b69c19ef14ad2efbe4786384f25e3"
    "0fc19dc68b8cd5b5240ca1cc77ac9c652de92c6f592b02754a7484aa6ea6e4835cb0a9dcbd41fbd476f988da831153b5"
    "983e5152ee66dfaba831c66d2db43210b00327c898fb213fbf597fc7beef0ee4c6e00bf33da88fc2d5a79147930aa725"
    "06ca6351e003826f142929670a0e6e7027b70a8546d22ffc2e1b21385c26c9264d2c6dfc5ac42aed53380d139d95b3df"
    "650a73548baf63de766a0abb3c77b2a881c2c92e47edaee692722c851482353ba2bfe8a14cf10364a81a664bbc423001"
    "c24b8b70d0f89791c76c51a30654be30d192e819d6ef5218d69906245565a910f40e35855771202a106aa07032bbd1b8"
    "19a4c116b8d2d0c81e376c085141ab532748774cdf8eeb9934b0bcb5e19b48a8391c0cb3c5c95a634ed8aa4ae3418acb"
    "5b9cca4f7763e373682e6ff3d6b2b8a3748f82ee5defb2fc78a5636f43172f6084c87814a1f0ab728cc702081a6439ec"
    "90befffa23631e28a4506cebde82bde9bef9a3f7b2c67915c67178f2e372532bca273eceea26619cd186b8c721c0c207"
    "eada7dd6cde0eb1ef57d4f7fee6ed17806f067aa72176fba0a637dc5a2c898a6113f9804bef90dae1b710b35131c471b"
    "28db77f523047d8432caab7b40c724933c9ebe0a15c9bebc431d67c49c100d4c4cc5d4becb3e42b6597f299cfc657e2a"
    "5fcb6fab3ad6faec6c44198c4a475817";

using Blocks512 = void(uint64_t*, const uint8_t*, int64_t, int64_t);

// The digest of msg padded here, its whole blocks through f with the rounds
// of level; the message starts at an odd address, as slices do.
std::string digest512(Blocks512* f, const std::string& msg, int64_t level) {
    // Same scheme as digest with larger numbers: zeros up to 112 modulo 128, then a 16-byte
    // length. 111 bytes fill one block exactly; 112 bytes need two.
    std::string m = msg;
    m += char(0x80);
    while (m.size() % 128 != 112) m += char(0);
    // The upper half of the 128-bit length, zero because the size in bits fits the 64-bit half
    // that follows.
    m += std::string(8, '\0');
    uint64_t bits = uint64_t(msg.size()) * 8;
    for (int i = 7; i >= 0; i--) m += char((bits >> (8 * i)) & 0xFF);
    // State and constants share one array: words 0 to 7 are the state and words 8 to 87 the round
    // constants, so the kernel reaches both through its first pointer.
    std::vector<uint64_t> st = {0x6a09e667f3bcc908, 0xbb67ae8584caa73b, 0x3c6ef372fe94f82b, 0xa54ff53a5f1d36f1,
                                0x510e527fade682d1, 0x9b05688c2b3e6c1f, 0x1f83d9abfb41bd6b, 0x5be0cd19137e2179};
    // Each constant is 16 hex digits, so constant i starts at character 16 * i of the joined
    // string.
    for (int i = 0; i < 80; i++) st.push_back(std::stoull(std::string(K512 + 16 * i, 16), nullptr, 16));
    // The extra leading character just moves the message one byte on; the call skips it with + 1.
    std::string odd = " " + m;
    f(st.data(), reinterpret_cast<const uint8_t*>(odd.data()) + 1, int64_t(m.size() / 128), level);
    std::string hex;
    const char* digits = "0123456789abcdef";
    // Prints the eight state words, highest digit first, and leaves out the constants behind them.
    for (int w = 0; w < 8; w++)
        for (int i = 60; i >= 0; i -= 4) hex += digits[(st[size_t(w)] >> i) & 15];
    return hex;
}

// The SHA-512 kernel at each level of rounds the processor offers (plain,
// rorx, the vector schedule) and with the schedule switched off: the
// FIPS 180-4 examples, then messages of 1 to 20 blocks against the plain
// rounds, and a count of 0.
TEST(ShaKernels, Sha512BlocksAgreeAtEveryLevel) {
    Code ok("rt.sha_hw_bmi2"), blocks("rt.sha_hw_blocks512");
    // The same kernel name generated with the vector schedule disabled; it still takes a level
    // argument and must give the same digests.
    Code scalar("rt.sha_hw_blocks512", mir::OptSwitches::parse("sha512vec"));
    // The highest level this processor can run. The loop below stays at or under it, since a
    // higher one could pick instructions the processor lacks.
    int64_t top = reinterpret_cast<Ok*>(ok.mem)();
    auto* f = reinterpret_cast<Blocks512*>(blocks.mem);
    auto* g = reinterpret_cast<Blocks512*>(scalar.mem);
    const std::string abc = "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
                            "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f";
    const std::string two = "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018"
                            "501d289e4900f7e4331b99dec4b5433ac7d329eeb6dd26545e96e55b874be909";
    const std::string two_blocks = "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmno"
                                   "ijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu";
    uint64_t s = 5;
    std::vector<std::string> msgs;
    // 111 bytes pad to one block, 112 and 128 to two, 255 to three, 383 to four, 640 to six, 1000
    // to eight and 2559 to 21, so both odd and even block counts occur.
    for (size_t n : {111, 112, 128, 255, 383, 640, 1000, 2559}) {
        std::string m(n, '\0');
        for (char& c : m) {
            s = s * 6364136223846793005ULL + 1442695040888963407ULL;
            c = char(s >> 56);
        }
        msgs.push_back(m);
    }
    for (int64_t level = 0; level <= top; ++level) {
        // The two published digests tie every level, 0 included, to the standard. The random
        // messages below are compared with level 0, so they rely on this check for their
        // reference.
        EXPECT_EQ(digest512(f, "abc", level), abc) << "level " << level;
        EXPECT_EQ(digest512(f, two_blocks, level), two) << "level " << level;
        for (const std::string& m : msgs) EXPECT_EQ(digest512(f, m, level), digest512(f, m, 0)) << m.size() << " bytes, level " << level;
        EXPECT_EQ(digest512(g, msgs.back(), level), digest512(f, msgs.back(), 0)) << "switched off, level " << level;
    }
    // 88 words, as the kernel expects the constants after the state; they can stay zero because no
    // round runs.
    uint64_t st[88] = {1, 2, 3, 4, 5, 6, 7, 8};
    f(st, nullptr, 0, top);
    for (uint64_t i = 0; i < 8; i++) EXPECT_EQ(st[i], i + 1) << "a count of 0 leaves the state";
}

// One key-stream block of the state, as RFC 8439 writes it.
void chacha_block(const uint32_t* in, uint8_t* out) {
    uint32_t x[16];
    std::memcpy(x, in, 64);
    auto rotl = [](uint32_t v, int n) { return (v << n) | (v >> (32 - n)); };
    auto qr = [&](int a, int b, int c, int d) {
        x[a] += x[b], x[d] = rotl(x[d] ^ x[a], 16);
        x[c] += x[d], x[b] = rotl(x[b] ^ x[c], 12);
        x[a] += x[b], x[d] = rotl(x[d] ^ x[a], 8);
        x[c] += x[d], x[b] = rotl(x[b] ^ x[c], 7);
    };
    for (int r = 0; r < 10; r++) {
        // One double round: the four columns, then the four diagonals. Ten of them make the 20
        // rounds of ChaCha20.
        qr(0, 4, 8, 12), qr(1, 5, 9, 13), qr(2, 6, 10, 14), qr(3, 7, 11, 15);
        qr(0, 5, 10, 15), qr(1, 6, 11, 12), qr(2, 7, 8, 13), qr(3, 4, 9, 14);
    }
    // The input is added back at the end; without it the rounds could be run backwards from the
    // output.
    for (int i = 0; i < 16; i++) x[i] += in[i];
    std::memcpy(out, x, 64);
}

TEST(ChachaKernel, BlocksMatchTheRfcAndThePlainBlockFunction) {
    Code code("rt.chacha_hw_blocks");
    auto* f = reinterpret_cast<Chacha*>(code.mem);
    uint32_t st[16] = {0x61707865, 0x3320646e, 0x79622d32, 0x6b206574};
    // Key bytes 0 to 31 packed as little-endian words: st[4] becomes 0x03020100 and st[5]
    // 0x07060504.
    for (int i = 0; i < 8; i++) st[4 + i] = uint32_t(4 * i) | uint32_t(4 * i + 1) << 8 | uint32_t(4 * i + 2) << 16 |
                                            uint32_t(4 * i + 3) << 24;
    st[12] = 1, st[13] = 0x09000000, st[14] = 0x4a000000, st[15] = 0;
    // Encrypting zeros gives the key stream itself, which is what the expected bytes are.
    std::vector<uint8_t> zero(64, 0), out(64);
    f(st, zero.data(), out.data(), 1);
    const uint8_t want[16] = {0x10, 0xf1, 0xe7, 0xe4, 0xd1, 0x3b, 0x59, 0x15,
                              0x50, 0x0f, 0xdd, 0x1f, 0xa3, 0x20, 0x71, 0xc4};
    EXPECT_EQ(std::memcmp(out.data(), want, 16), 0) << "RFC 8439, 2.3.2";
    // The kernel leaves the counter at the next unused block, so one call can continue another.
    EXPECT_EQ(st[12], 2u);
    // Several blocks over data, the counter wrapping past 2^32 - 1.
    uint64_t s = 7;
    std::vector<uint8_t> in(5 * 64), got(5 * 64, 0xEE), want5(5 * 64);
    for (auto& b : in) {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        b = uint8_t(s >> 56);
    }
    // Five blocks use the counters 0xFFFFFFFE, 0xFFFFFFFF, 0, 1 and 2, and leave 3. The reference
    // wraps word 12 alone, so a carry into word 13 would spoil the output from the third block on.
    st[12] = 0xFFFFFFFE;
    uint32_t ref[16];
    std::memcpy(ref, st, 64);
    for (int k = 0; k < 5; k++) {
        uint8_t ks[64];
        chacha_block(ref, ks);
        for (int i = 0; i < 64; i++) want5[size_t(64 * k + i)] = uint8_t(in[size_t(64 * k + i)] ^ ks[i]);
        ref[12]++;
    }
    f(st, in.data(), got.data(), 5);
    EXPECT_EQ(got, want5);
    EXPECT_EQ(st[12], 3u);
    std::vector<uint8_t> untouched(64, 0xAB);
    f(st, in.data(), untouched.data(), 0);
    EXPECT_EQ(untouched, std::vector<uint8_t>(64, 0xAB)) << "a count of 0 writes nothing";
    EXPECT_EQ(st[12], 3u);
}

// The kernels that seal six or eight blocks a step and fold their Poly1305
// while they compute the next step: the output against the plain block
// function (and that of the kernels without the MAC), the accumulator
// against the scalar Poly1305 kernel over that output, for one step, two
// (the first fold inside the rounds) and many, with each kind of rotation
// the processor offers.
TEST(ChachaKernel, SealFoldsTheMacOfWhatItWrites) {
    Code ok("rt.chacha_hw_ok");
    int64_t level = reinterpret_cast<Ok*>(ok.mem)();
    if (level == 0) GTEST_SKIP() << "no AVX2 here";
    Code seal("rt.chacha_hw_seal"), poly("rt.chacha_hw_poly"), wide("rt.chacha_hw_wide");
    Code seal8("rt.chacha_hw_seal8"), wide8("rt.chacha_hw_wide8");
    auto* g = reinterpret_cast<Poly*>(poly.mem);
    using Wide = void(uint32_t*, const uint8_t*, uint8_t*, int64_t, int64_t);
    using Seal8 = void(uint32_t*, const uint8_t*, uint8_t*, int64_t, uint64_t*);
    using Wide8 = void(uint32_t*, const uint8_t*, uint8_t*, int64_t);
    uint64_t s = 11;
    auto next = [&] {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        return s;
    };
    // Kinds 0 and 1: six blocks with shifts or vprold; 2: eight blocks.
    const int64_t kinds = level >= 3 ? 3 : level;
    for (int64_t kind = 0; kind < kinds; ++kind)
        for (int64_t steps : {1, 2, 3, 10}) {
            // The kernels work in whole steps, so n is a multiple of the step: 6 to 60 blocks for
            // kinds 0 and 1, 8 to 80 for kind 2.
            const int64_t n = steps * (kind == 2 ? 8 : 6);
            uint32_t st[16] = {0x61707865, 0x3320646e, 0x79622d32, 0x6b206574};
            for (int i = 4; i < 16; i++) st[i] = uint32_t(next() >> 32);
            // Six blocks use 0xFFFFFFFA to 0xFFFFFFFF. An eight-block step therefore wraps after
            // its sixth block, while a six-block step ends right at the wrap and the next one
            // starts from 0.
            st[12] = 0xFFFFFFFA;  // the counter wraps inside a step
            // Input and outputs at odd addresses, as slices of bytes are.
            std::vector<uint8_t> in_at(size_t(64 * n) + 1), got_at(in_at.size() + 2), plain_at(in_at.size() + 4);
            std::vector<uint8_t> want(size_t(64 * n)), got(want.size()), plain(want.size()), in(want.size());
            for (auto& b : in) b = uint8_t(next() >> 56);
            std::memcpy(in_at.data() + 1, in.data(), in.size());
            // Three equal states: st for the sealing kernel, st2 for the one without the MAC and
            // ref for the twin. Each advances its own counter, and the three must end alike.
            uint32_t ref[16], st2[16];
            std::memcpy(ref, st, 64);
            std::memcpy(st2, st, 64);
            for (int64_t k = 0; k < n; k++) {
                uint8_t ks[64];
                chacha_block(ref, ks);
                for (int i = 0; i < 64; i++) want[size_t(64 * k + i)] = uint8_t(in[size_t(64 * k + i)] ^ ks[i]);
                ref[12]++;
            }
            // h part-reduced and r clamped, as the runtime hands them over.
            uint64_t acc[5] = {next(), next(), next() & 3, next() & 0x0ffffffc0fffffffULL, next() & 0x0ffffffc0ffffffcULL};
            // Copied before sealing, because the kernel updates the first three words of acc in
            // place and the scalar kernel must start from the same accumulator.
            uint64_t h[3] = {acc[0], acc[1], acc[2]};
            const uint8_t* src = in_at.data() + 1;
            uint8_t *dst = got_at.data() + 3, *dst2 = plain_at.data() + 5;
            // The eight-block kernels have a signature of their own without the kind argument, so
            // they need separate casts.
            if (kind == 2) {
                reinterpret_cast<Seal8*>(seal8.mem)(st, src, dst, n, acc);
                reinterpret_cast<Wide8*>(wide8.mem)(st2, src, dst2, n);
            } else {
                reinterpret_cast<Seal*>(seal.mem)(st, src, dst, n, kind, acc);
                reinterpret_cast<Wide*>(wide.mem)(st2, src, dst2, n, kind);
            }
            std::memcpy(got.data(), dst, got.size());
            std::memcpy(plain.data(), dst2, plain.size());
            EXPECT_EQ(got, want) << n << " blocks, kind " << kind;
            EXPECT_EQ(plain, want) << n << " blocks without the MAC, kind " << kind;
            EXPECT_EQ(st[12], ref[12]) << n;
            EXPECT_EQ(st2[12], ref[12]) << n;
            // The scalar kernel counts 16-byte blocks, four to each 64-byte ChaCha20 block: six
            // blocks sealed are 24 here. It reads want rather than got, so a wrong ciphertext
            // cannot hide a wrong MAC.
            g(h, acc + 3, want.data(), 4 * n);
            // Compares the three words as they stand, not modulo the prime, so both kernels have
            // to leave the accumulator in the same partly reduced form.
            EXPECT_EQ(std::vector<uint64_t>(acc, acc + 3), std::vector<uint64_t>(h, h + 3)) << n << " blocks, kind " << kind;
        }
}

}  // namespace

}  // namespace kernels_crypto_cases
