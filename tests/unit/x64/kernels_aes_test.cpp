// The AES and GHASH kernels against the published vectors and a bitwise
// reference multiplication, and the one-pass GCM kernel against them.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstring>

#include "codegen/image.hpp"
#include "mir/opt/switches.hpp"
#include "x64/gen.hpp"

namespace kernels_aes_cases {

using namespace zyl;

namespace {

using Bytes = std::vector<uint8_t>;

// Generates one named kernel and makes it callable. The bytes from the kernel's offset to the end
// of the image are copied to the start of the mapping, so mem is the entry point and the tests
// cast it straight to a function type. The pages are filled while read-write and then switched to
// read-execute. A function pointer taken from mem is valid as long as the object lives.
struct Code {
    void* mem = nullptr;
    size_t size = 0;
    explicit Code(const std::string& name) {
        codegen::Image img;
        auto r = x64::gen_kernel(img, name, mir::OptSwitches{});
        EXPECT_TRUE(r.ok()) << name;
        int64_t at = img.funcs.get_or(name, 0);
        size = img.code.size() - size_t(at) + 4096;
        mem = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        std::memcpy(mem, img.code.data() + at, img.code.size() - size_t(at));
        mprotect(mem, size, PROT_READ | PROT_EXEC);
    }
    ~Code() { munmap(mem, size); }
};

// Two digits make one byte, so "0a1b" gives 0x0A, 0x1B; a lone last digit would be dropped.
Bytes hex(const std::string& h) {
    Bytes out;
    for (size_t i = 0; i + 1 < h.size(); i += 2) out.push_back(uint8_t(std::stoul(h.substr(i, 2), nullptr, 16)));
    return out;
}

// The key schedule of FIPS-197, written out for the test.
uint8_t sbox(uint8_t x) {
    // Multiplicative inverse in GF(2^8), then the affine map.
    auto mul = [](uint8_t a, uint8_t b) {
        // Shift-and-add product: a is doubled each turn and added (xor) into p where b has a bit.
        // A bit lost from the top is folded back as 0x1B, so doubling 0x80 gives 0x1B.
        uint8_t p = 0;
        for (int i = 0; i < 8; i++) {
            if (b & 1) p ^= a;
            bool hi = a & 0x80;
            a = uint8_t(a << 1);
            if (hi) a ^= 0x1B;
            b >>= 1;
        }
        return p;
    };
    // The inverse is found by trying every c. Zero has none, so the loop is skipped and inv stays
    // 0, which makes sbox(0) equal 0x63.
    uint8_t inv = 0;
    for (int c = 1; c < 256 && x; c++)
        if (mul(x, uint8_t(c)) == 1) inv = uint8_t(c);
    // Xors inv with its left rotations by 1 to 4. For x = 1, inv is 1, the sum is 0x1F, and 0x1F ^
    // 0x63 gives 0x7C.
    uint8_t s = inv;
    for (int i = 1; i < 5; i++) s ^= uint8_t((inv << i) | (inv >> (8 - i)));
    return uint8_t(s ^ 0x63);
}

// Grows the key word by word to 16 * (rounds + 1) bytes: a 16-byte key gives nk = 4, 10 rounds and
// 176 bytes, a 32-byte key 14 rounds and 240 bytes. The round keys lie in the order encryption
// uses them, which is how the kernels take them.
Bytes expand(const Bytes& key) {
    size_t nk = key.size() / 4, rounds = nk + 6;
    Bytes w = key;
    uint8_t rcon = 1;
    for (size_t i = nk; i < 4 * (rounds + 1); i++) {
        uint8_t t[4] = {w[4 * i - 4], w[4 * i - 3], w[4 * i - 2], w[4 * i - 1]};
        if (i % nk == 0) {
            // t[0] is overwritten first, so its old value is kept for the last step of the
            // rotation.
            uint8_t r = t[0];
            t[0] = uint8_t(sbox(t[1]) ^ rcon);
            t[1] = sbox(t[2]);
            t[2] = sbox(t[3]);
            t[3] = sbox(r);
            // Doubling in the same field: 1, 2, 4 up to 0x80, then 0x1B. A 16-byte key needs ten
            // of these, so it does get past 0x80.
            rcon = uint8_t((rcon << 1) ^ (rcon & 0x80 ? 0x1B : 0));
        } else if (nk > 6 && i % nk == 4) {
            // An extra substitution halfway through each group of eight words, for 32-byte keys; a
            // 24-byte key has nk = 6 and must not take this branch.
            for (uint8_t& b : t) b = sbox(b);
        }
        for (int k = 0; k < 4; k++) w.push_back(uint8_t(w[4 * (i - nk) + size_t(k)] ^ t[k]));
    }
    return w;
}

using Blocks = void(const uint8_t* keys, int64_t rounds, const uint8_t* src, int64_t count, uint8_t* dst);
using Ghash = void(const uint8_t* h, uint8_t* y, const uint8_t* data, int64_t count);
using Ok = int64_t();

// Y * H in GF(2^128), bit by bit.
Bytes gmul(const Bytes& x, const Bytes& y) {
    // v holds y times the i-th power of x, and z gathers the v of each bit set in x. Bits count
    // from the top of byte 0, so a block of 0x80 followed by zeros is the one of this field and
    // returns y unchanged.
    Bytes z(16, 0), v = y;
    for (int i = 0; i < 128; i++) {
        if (x[size_t(i / 8)] & (0x80 >> (i % 8)))
            for (int k = 0; k < 16; k++) z[size_t(k)] ^= v[size_t(k)];
        // The bit about to fall off must be read before the shift; it decides the reduction by
        // 0xE1 in byte 0.
        bool lsb = v[15] & 1;
        // Runs from the last byte down, so that v[k - 1] still has its old value when its low bit
        // moves into v[k].
        for (int k = 15; k > 0; k--) v[size_t(k)] = uint8_t((v[size_t(k)] >> 1) | (v[size_t(k - 1)] << 7));
        v[0] >>= 1;
        if (lsb) v[0] ^= 0xE1;
    }
    return z;
}

}  // namespace

TEST(AesKernels, BlocksGiveTheFipsCiphertexts) {
    Code blocks("rt.aes_hw_blocks");
    Bytes plain = hex("00112233445566778899aabbccddeeff");
    struct Case {
        std::string key, cipher;
    } cases[] = {
        {"000102030405060708090a0b0c0d0e0f", "69c4e0d86a7b0430d8cdb78070b4c55a"},
        {"000102030405060708090a0b0c0d0e0f1011121314151617", "dda97ca4864cdfe06eaf70a0ec0d7191"},
        {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "8ea2b7ca516745bfeafc49904b496089"},
    };
    for (const Case& c : cases) {
        Bytes key = hex(c.key), keys = expand(key);
        Bytes src = plain;
        src.insert(src.end(), plain.begin(), plain.end());
        // Room for three blocks while two are asked for; the third keeps its 0xEE filler if the
        // kernel stops at the count.
        Bytes dst(48, 0xEE);
        reinterpret_cast<Blocks*>(blocks.mem)(keys.data(), int64_t(key.size() / 4 + 6), src.data(), 2, dst.data());
        EXPECT_EQ(Bytes(dst.begin(), dst.begin() + 16), hex(c.cipher)) << c.key;
        EXPECT_EQ(Bytes(dst.begin() + 16, dst.begin() + 32), hex(c.cipher)) << c.key;
        EXPECT_EQ(Bytes(dst.begin() + 32, dst.end()), Bytes(16, 0xEE)) << "nothing past the count";
        // In place.
        reinterpret_cast<Blocks*>(blocks.mem)(keys.data(), int64_t(key.size() / 4 + 6), src.data(), 1, src.data());
        EXPECT_EQ(Bytes(src.begin(), src.begin() + 16), hex(c.cipher));
    }
    Bytes none(16, 0xAB);
    Bytes keys = expand(hex(cases[0].key));
    reinterpret_cast<Blocks*>(blocks.mem)(keys.data(), 10, plain.data(), 0, none.data());
    EXPECT_EQ(none, Bytes(16, 0xAB));
}

TEST(AesKernels, GhashMatchesTheGcmVectorsAndTheBitwiseProduct) {
    Code blocks("rt.aes_hw_blocks"), ghash("rt.aes_hw_ghash"), ok("rt.aes_hw_ok");
    EXPECT_EQ(reinterpret_cast<Ok*>(ok.mem)(), 1) << "this machine has AES-NI, SSSE3 and PCLMULQDQ";
    // The zero key: H = E(0), C = E(0, counter 2) for a zero block, and
    // GHASH(H, C || lengths) as the GCM paper gives it.
    Bytes keys = expand(Bytes(16, 0)), h(16), c(16);
    Bytes zero(16, 0), ctr = hex("00000000000000000000000000000002");
    reinterpret_cast<Blocks*>(blocks.mem)(keys.data(), 10, zero.data(), 1, h.data());
    reinterpret_cast<Blocks*>(blocks.mem)(keys.data(), 10, ctr.data(), 1, c.data());
    EXPECT_EQ(h, hex("66e94bd4ef8a2c3b884cfa59ca342b2e"));
    EXPECT_EQ(c, hex("0388dace60b6a392f328c2b971b2fe78"));
    // The length block holds a zero length for the additional data, then 0x80 = 128 bits for the
    // one ciphertext block.
    Bytes data = c, lengths = hex("00000000000000000000000000000080");
    data.insert(data.end(), lengths.begin(), lengths.end());
    Bytes y(16, 0);
    reinterpret_cast<Ghash*>(ghash.mem)(h.data(), y.data(), data.data(), 2);
    EXPECT_EQ(y, hex("f38cbb1ad69223dcc3457ae5b6b0f885"));

    // Random operands against the bitwise product; zero blocks leave Y alone.
    uint64_t s = 12345;
    // A fixed seed makes each run repeat the same data. The top byte is used because the low bits
    // of such a generator repeat after short periods.
    auto byte = [&] {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        return uint8_t(s >> 56);
    };
    for (int round = 0; round < 50; round++) {
        Bytes hh(16), yy(16), d(48);
        for (auto& b : hh) b = byte();
        for (auto& b : yy) b = byte();
        for (auto& b : d) b = byte();
        Bytes want = yy;
        for (int k = 0; k < 3; k++) {
            // One GHASH step per block: xor the block into Y, then multiply by H. The kernel must
            // match after three chained steps, so a wrong block order shows too.
            for (int i = 0; i < 16; i++) want[size_t(i)] ^= d[size_t(16 * k + i)];
            want = gmul(want, hh);
        }
        Bytes got = yy;
        reinterpret_cast<Ghash*>(ghash.mem)(hh.data(), got.data(), d.data(), 3);
        EXPECT_EQ(got, want) << round;
        Bytes same = yy;
        reinterpret_cast<Ghash*>(ghash.mem)(hh.data(), same.data(), d.data(), 0);
        EXPECT_EQ(same, yy);
    }
    Bytes y0 = hex("0123456789abcdef0123456789abcdef");
    reinterpret_cast<Ghash*>(ghash.mem)(zero.data(), y0.data(), data.data(), 1);
    EXPECT_EQ(y0, zero) << "H = 0 makes any block give 0";
}

namespace {

using Ctr = void(const uint8_t* keys, int64_t rounds, uint8_t* cb, const uint8_t* src, int64_t count, uint8_t* dst);
using Gcm = void(const uint8_t* key, uint8_t* cb, uint8_t* y, const uint8_t* src, int64_t count, uint8_t* dst);

}  // namespace

// The one-pass kernel against counter mode then GHASH, one block at a time:
// counts around the eight-block steps (none, only the first eight, the
// first fold inside the rounds, singles after them), with both key sizes, a
// counter that wraps, and both widths the processor offers.
TEST(AesKernels, GcmPassMatchesCounterModeThenGhash) {
    Code ctr("rt.aes_hw_ctr"), ghash("rt.aes_hw_ghash"), gcm("rt.aes_hw_gcm"), wide_ok("rt.aes_hw_wide_ok");
    uint64_t s = 777;
    auto byte = [&] {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        return uint8_t(s >> 56);
    };
    // A result of 0 from the check runs wide = 0 alone; a result of 1 adds a second pass with wide
    // = 1.
    int64_t widths = 1 + reinterpret_cast<Ok*>(wide_ok.mem)();
    for (int64_t wide = 0; wide < widths; ++wide)
    for (size_t klen : {16, 32})
        for (int64_t n : {0, 1, 7, 8, 9, 15, 16, 17, 24, 31, 100}) {
            Bytes k(klen);
            for (auto& b : k) b = byte();
            Bytes keys = expand(k);
            int64_t rounds = int64_t(klen / 4 + 6);
            // The key record: rounds, the round keys at 984, H at 1224.
            Bytes record(1248, 0);
            record[0] = uint8_t(rounds);
            // The longest schedule, 240 bytes for a 32-byte key, ends exactly at 1224 where H
            // starts. A shorter one leaves zeros between.
            std::memcpy(record.data() + 984, keys.data(), keys.size());
            for (int i = 0; i < 16; i++) record[size_t(1224 + i)] = byte();
            // The spare byte keeps the buffers non-empty for n = 0. It also stays 0 in want, so a
            // stray non-zero byte written just past the end of got fails the comparison.
            Bytes cb(16), y(16), in(size_t(16 * n + 1));
            for (auto& b : cb) b = byte();
            // The last four bytes are a big-endian 0xFFFFFFFB: five blocks use it up to 0xFFFFFFFF
            // and the sixth starts at 0, so the wrap falls within the first eight blocks.
            cb[12] = cb[13] = 0xFF, cb[14] = 0xFF, cb[15] = 0xFB;
            for (auto& b : y) b = byte();
            for (auto& b : in) b = byte();
            // The counter block, then the word that allows the wide loop.
            Bytes cb2 = cb, y2 = y, want(in.size(), 0), got(in.size(), 0);
            cb2.resize(24, 0);
            cb2[16] = uint8_t(wide);
            // The reference runs in two passes, and GHASH has to come second because it reads the
            // ciphertext in want. Both update cb and y in place, which is why cb2 and y2 were
            // copied beforehand.
            reinterpret_cast<Ctr*>(ctr.mem)(keys.data(), rounds, cb.data(), in.data(), n, want.data());
            reinterpret_cast<Ghash*>(ghash.mem)(record.data() + 1224, y.data(), want.data(), n);
            reinterpret_cast<Gcm*>(gcm.mem)(record.data(), cb2.data(), y2.data(), in.data(), n, got.data());
            EXPECT_EQ(got, want) << klen << " " << n << " wide " << wide;
            // The end counter must agree as well, as a caller may continue from it; the flag word
            // after the block is left out.
            EXPECT_EQ(Bytes(cb2.begin(), cb2.begin() + 16), cb) << klen << " " << n << " wide " << wide;
            EXPECT_EQ(y2, y) << klen << " " << n << " wide " << wide;
        }
}

}  // namespace kernels_aes_cases
