// The AArch64 kernels: their sizes, and their results against the x86-64
// kernels. One C driver is built twice, for this machine with the x86-64
// kernel bytes and for AArch64 (run under qemu) with the AArch64 ones; both
// print what the kernels computed, and the two prints must be the same. The
// driver also checks the published vectors and the target-specific cases.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "a64/gen.hpp"
#include "a64/kernels.hpp"
#include "codegen/image.hpp"
#include "mir/ir/mir_read.hpp"
#include "mir/opt/switches.hpp"
#include "x64/gen.hpp"
#include "temp_dir.hpp"

using namespace zyl;

namespace {

// Generates one kernel into a fresh assembler and returns its machine code. Errors come back
// through problem, which is left untouched on success, so callers pass a new empty string for each
// kernel. A label that can't be resolved gives an empty vector. A leftover fix-up sets problem but
// still returns the bytes, so callers have to check problem and not just the size.
std::vector<uint8_t> a64_kernel(const std::string& name, std::string& problem) {
    a64::Asm a = a64::new_asm();
    a64::gen_kernel(a, name);
    // Branches inside the kernel go through labels, so they have to be resolved before the code is
    // taken out as plain bytes.
    auto r = a.resolve_labels();
    if (!r) {
        problem = r.error().message;
        return {};
    }
    // The C drivers copy these bytes into an anonymous mapping and jump to them with no link step
    // in between. Nothing would fill in a reference left open here, so a kernel must be complete
    // by itself.
    if (!a.fixups.empty()) problem = name + " keeps a fix-up";
    return a.code;
}

// The x86-64 counterpart, which takes the code out of a whole image instead of an assembler. It
// returns an empty vector when generation is refused and has no problem string. bytes_as_c turns
// that into a one-byte array, so the driver still compiles. For rt.vec_mm and rt.vec_mm32 the
// x86-64 bytes are never run, because the driver calls those two only inside its __aarch64__
// block.
std::vector<uint8_t> x64_kernel(const std::string& name) {
    codegen::Image img;
    auto r = x64::gen_kernel(img, name, mir::OptSwitches{});
    if (!r.ok()) return {};
    int64_t at = img.funcs.get_or(name, 0);
    // Copies from the kernel's entry to the end of the image, not to the end of the function.
    // Anything placed after the entry comes along, at the same distance from it as in the image.
    return std::vector<uint8_t>(img.code.begin() + at, img.code.end());
}

// Makes the directory for generated sources and binaries. The tests treat an empty string as
// failure and check for it before building any path, since "" + "/x64" would name a file in the
// root directory.
std::string scratch() {
    return zyl::test_support::make_temp_dir("zyl-kern");
}

// Runs a shell command and returns what it wrote to stdout. Stderr is not captured, so the build
// commands add 2>&1 to get the compiler's messages into the log. status is -1 if the pipe can't be
// opened.
std::string run(const std::string& cmd, int& status) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) {
        status = -1;
        return out;
    }
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    // pclose waits for the command and gives a wait status, not the bare exit code: on Linux, exit
    // code 1 arrives as 256. Callers therefore only compare with 0, which means a normal exit with
    // code 0.
    status = pclose(p);
    return out;
}

// The kernels embedded in both builds of DRIVER. The driver reaches each one through the name that
// macro() derives, so removing an entry that it calls breaks the C build. Adding an entry gets the
// kernel generated and checked for emptiness and fix-ups, but its results are compared only once
// DRIVER calls it.
const char* NAMES[] = {"rt.vec_axpy",  "rt.vec_axpyi",  "rt.vec_axpyf", "rt.vec_escape",   "rt.vec_zip",
                       "rt.vec_zip32", "rt.vec_scal",   "rt.vec_scal32", "rt.vec_widen",   "rt.vec_narrow",
                       "rt.vec_sum16", "rt.vec_sum16_32", "rt.vec_mm",   "rt.vec_mm32",    "rt.aes_hw_blocks",
                       "rt.aes_hw_ghash", "rt.ffi_ccall"};

// The scenarios, in C. P prints the bits of what a kernel stored.
const char* DRIVER = R"DRIVER(
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>

static void* load(const unsigned char* b, size_t n) {
    if (n == 0) return 0;
    void* m = mmap(0, n + 4096, PROT_READ | PROT_WRITE | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    memcpy(m, b, n);
    __builtin___clear_cache((char*)m, (char*)m + n);
    return m;
}
static void pd(const char* what, const double* v, int n) {
    printf("%s:", what);
    for (int i = 0; i < n; i++) { uint64_t b; memcpy(&b, &v[i], 8); printf(" %016llx", (unsigned long long)b); }
    printf("\n");
}
static void pf(const char* what, const float* v, int n) {
    printf("%s:", what);
    for (int i = 0; i < n; i++) { uint32_t b; memcpy(&b, &v[i], 4); printf(" %08x", b); }
    printf("\n");
}
static void pi(const char* what, const int64_t* v, int n) {
    printf("%s:", what);
    for (int i = 0; i < n; i++) printf(" %lld", (long long)v[i]);
    printf("\n");
}
static void pb(const char* what, const unsigned char* v, int n) {
    printf("%s: ", what);
    for (int i = 0; i < n; i++) printf("%02x", v[i]);
    printf("\n");
}
static int failures = 0;
#define CHECK(c) do { if (!(c)) { printf("FAIL line %d: %s\n", __LINE__, #c); failures++; } } while (0)

typedef void Axpy(double*, const double*, int64_t, int64_t, double);
typedef void Axpyf(double*, const double*, int64_t, double);
typedef void Axpyi(int64_t*, const int64_t*, int64_t, int64_t);
typedef void Zip(int64_t, double*, const double*, const double*, int64_t, int64_t);
typedef void Zip32(int64_t, float*, const float*, const float*, int64_t);
typedef void Scal(int64_t, double*, const double*, int64_t, int64_t, int64_t, double);
typedef void Scal32(int64_t, float*, const float*, int64_t, int64_t, double);
typedef void Widen(double*, const float*, int64_t);
typedef void Narrow(float*, const double*, int64_t);
typedef void Sum16(const double*, const double*, int64_t, double*);
typedef void Sum16f(const float*, int64_t, double*);
typedef void Escape(const double*, int64_t*, int64_t, int64_t, double, double);
typedef void Mm(double*, const double*, const double*, int64_t, int64_t, int64_t);
typedef void Mm32(float*, const float*, const float*, int64_t, int64_t);
typedef void Blocks(const unsigned char*, int64_t, const unsigned char*, int64_t, unsigned char*);
typedef void Ghash(const unsigned char*, unsigned char*, const unsigned char*, int64_t);

/* The key schedule of FIPS-197, so the driver needs no stored round keys. */
static unsigned char gmul8(unsigned char a, unsigned char b) {
    unsigned char p = 0;
    for (int i = 0; i < 8; i++) { if (b & 1) p ^= a; int hi = a & 0x80; a <<= 1; if (hi) a ^= 0x1B; b >>= 1; }
    return p;
}
static unsigned char sbox(unsigned char x) {
    unsigned char inv = 0;
    for (int c = 1; c < 256 && x; c++) if (gmul8(x, (unsigned char)c) == 1) inv = (unsigned char)c;
    unsigned char s = inv;
    for (int i = 1; i < 5; i++) s ^= (unsigned char)((inv << i) | (inv >> (8 - i)));
    return s ^ 0x63;
}
static void expand(const unsigned char* key, int nk, unsigned char* w) {
    int rounds = nk + 6; unsigned char rcon = 1;
    memcpy(w, key, 4 * nk);
    for (int i = nk; i < 4 * (rounds + 1); i++) {
        unsigned char t[4] = {w[4 * i - 4], w[4 * i - 3], w[4 * i - 2], w[4 * i - 1]};
        if (i % nk == 0) {
            unsigned char r = t[0];
            t[0] = sbox(t[1]) ^ rcon; t[1] = sbox(t[2]); t[2] = sbox(t[3]); t[3] = sbox(r);
            rcon = (unsigned char)((rcon << 1) ^ (rcon & 0x80 ? 0x1B : 0));
        } else if (nk > 6 && i % nk == 4) {
            for (int k = 0; k < 4; k++) t[k] = sbox(t[k]);
        }
        for (int k = 0; k < 4; k++) w[4 * i + k] = w[4 * (i - nk) + k] ^ t[k];
    }
}

static void hex(unsigned char* out, const char* h) {
    for (int i = 0; h[2 * i]; i++) { unsigned v; sscanf(h + 2 * i, "%2x", &v); out[i] = (unsigned char)v; }
}

// C functions for the C call kernel. The frame's words 7 and 8 are integer
// registers on AArch64 only, so the AArch64 build names them and gets 0.
typedef void Ccall(int64_t*);
static int64_t cc_ints(int64_t a, int64_t b, int64_t c, int64_t d, int64_t e, int64_t f,
#ifdef __aarch64__
                       int64_t g, int64_t h,
#endif
                       int64_t s0, int64_t s1, int64_t s2) {
#ifndef __aarch64__
    int64_t g = 0, h = 0;
#endif
    return a + 2 * b + 3 * c + 4 * d + 5 * e + 6 * f + 7 * g + 8 * h + 100 * s0 + 1000 * s1 + 10000 * s2;
}
static double cc_floats(double a, double b, double c, double d, double e, double f, double g, double h) {
    return a + 2 * b + 3 * c + 4 * d + 5 * e + 6 * f + 7 * g + 8 * h;
}
typedef struct { int64_t a, b; } CcPair;
static CcPair cc_pair(int64_t a, int64_t b) { CcPair p = {b, a}; return p; }

int main(void) {
    char what[64];
    static const int NS[] = {0, 1, 3, 5, 7, 8, 9, 11, 17, 33};
    double x[40], y[40], z[40];
    float xf[40], yf[40], zf[40];
    int64_t xi[40], yi[40];
    for (int i = 0; i < 40; i++) {
        x[i] = 1.0 / (i + 3) + 1e-9 * i;
        y[i] = sqrt(i + 0.5) * (i % 3 ? 1 : -1);
        xf[i] = (float)x[i];
        yf[i] = (float)y[i] + 0.25f;
        xi[i] = (i % 2 ? -1 : 1) * (2147483647LL - i * 12345);
    }
    for (int k = 0; k < 10; k++) {
        int n = NS[k];
        memcpy(z, y, sizeof z); ((Axpyf*)K_AXPYF)(z, x, n, 0.1); sprintf(what, "axpyf %d", n); pd(what, z, n + 1);
        for (int f = 0; f < 2; f++) {
            memcpy(z, y, sizeof z); ((Axpy*)K_AXPY)(z, x, n, f, 0.1); sprintf(what, "axpy %d %d", n, f); pd(what, z, n + 1);
        }
        for (int i = 0; i < 40; i++) yi[i] = (i * 7919) % 2000003 - 1000000;
        ((Axpyi*)K_AXPYI)(yi, xi, n, -2147483648LL + 17); sprintf(what, "axpyi %d", n); pi(what, yi, n + 1);
        for (int op = 0; op < 4; op++) {
            for (int r = 0; r < 2; r++) {
                memset(z, 0, sizeof z); ((Zip*)K_ZIP)(op, z, x, y, n, r); sprintf(what, "zip %d %d %d", op, n, r); pd(what, z, n + 1);
                for (int o = 0; o < 2; o++) {
                    memset(z, 0, sizeof z); ((Scal*)K_SCAL)(op, z, y, n, r, o, 2.5);
                    sprintf(what, "scal %d %d %d %d", op, o, n, r); pd(what, z, n + 1);
                }
            }
            memset(zf, 0, sizeof zf); ((Zip32*)K_ZIP32)(op, zf, xf, yf, n); sprintf(what, "zip32 %d %d", op, n); pf(what, zf, n + 1);
            for (int o = 0; o < 2; o++) {
                memset(zf, 0, sizeof zf); ((Scal32*)K_SCAL32)(op, zf, yf, n, o, 0.1);
                sprintf(what, "scal32 %d %d %d", op, o, n); pf(what, zf, n + 1);
            }
        }
    }
    /* Only the low 32 bits of x count in the vector part. */
    for (int i = 0; i < 8; i++) { yi[i] = 0; xi[i] = (1LL << 32) + 1; }
    ((Axpyi*)K_AXPYI)(yi, xi, 8, 3);
    for (int i = 0; i < 8; i++) CHECK(yi[i] == 3);
    double special[9] = {1e300, -1e300, 0.1, NAN, 1.0 / 3.0, -0.0, 65504.0, 1e-50, 7.0};
    memset(zf, 0, sizeof zf); ((Narrow*)K_NARROW)(zf, special, 9); pf("narrow", zf, 10);
    CHECK(isinf(zf[0]) && zf[0] > 0);
    memset(z, 0, sizeof z); ((Widen*)K_WIDEN)(z, zf, 9); pd("widen", z, 10);
    CHECK(isnan(z[3]));
    for (int n = 0; n <= 32; n += 16) {
        double out[4];
        ((Sum16*)K_SUM16)(y, 0, n, out); sprintf(what, "sum %d", n); pd(what, out, 4);
        ((Sum16*)K_SUM16)(y, x, n, out); sprintf(what, "dot %d", n); pd(what, out, 4);
        ((Sum16f*)K_SUM16_32)(yf, n, out); sprintf(what, "sumf %d", n); pd(what, out, 4);
    }
    {
        double cr[16]; int64_t out[16];
        for (int i = 0; i < 16; i++) cr[i] = 0.0;
        ((Escape*)K_ESCAPE)(cr, out, 8, 50, 0.0, 4.0);
        for (int i = 0; i < 8; i++) CHECK(out[i] == 50);
        cr[3] = 3.0;
        ((Escape*)K_ESCAPE)(cr, out, 8, 50, 0.0, 4.0);
        CHECK(out[3] == 1);
        ((Escape*)K_ESCAPE)(cr, out, 16, 0, 0.0, 4.0);
        for (int i = 0; i < 16; i++) CHECK(out[i] == 0);
        for (int i = 0; i < 16; i++) cr[i] = -2.0 + 0.17 * i;
        for (int c = 0; c < 3; c++) {
            ((Escape*)K_ESCAPE)(cr, out, 16, 200, c * 0.3 - 0.3, 4.0);
            sprintf(what, "escape %d", c); pi(what, out, 16);
        }
    }
    {
        unsigned char plain[32], key[32], keys[240], out[48], h[16], yy[16], data[32];
        hex(plain, "00112233445566778899aabbccddeeff");
        hex(key, "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
        for (int nk = 4; nk <= 8; nk += 2) {
            expand(key, nk, keys);
            ((Blocks*)K_AES_BLOCKS)(keys, nk + 6, plain, 1, out);
            sprintf(what, "aes%d", 32 * nk);
            pb(what, out, 16);
        }
        memset(key, 0, sizeof key);
        expand(key, 4, keys);
        memset(plain, 0, 16);
        ((Blocks*)K_AES_BLOCKS)(keys, 10, plain, 1, h);
        pb("H", h, 16);
        hex(data, "0388dace60b6a392f328c2b971b2fe7800000000000000000000000000000080");
        memset(yy, 0, 16);
        ((Ghash*)K_AES_GHASH)(h, yy, data, 2);
        pb("ghash", yy, 16);
    }
#ifdef __aarch64__
    {
        /* Rows of a product against the same sums written as plain loops. */
        static double A[8], B[8 * 21], out[22], want[22];
        static float Af[8], Bf[8 * 21], outf[22], wantf[22];
        for (int i = 0; i < 8; i++) { A[i] = 0.1 * (i + 1); Af[i] = (float)A[i]; }
        for (int i = 0; i < 8 * 21; i++) { B[i] = 1.0 / (i + 1); Bf[i] = (float)B[i]; }
        int ks[3] = {0, 3, 8}, ns[3] = {9, 21, 0};
        for (int a = 0; a < 3; a++) for (int b = 0; b < 3; b++) {
            int k = ks[a], n = ns[b];
            for (int single = 0; single < 2; single++) {
                for (int j = 0; j < 22; j++) out[j] = want[j] = -5.0;
                for (int j = 0; j < n; j++) {
                    double s = 0.0; float sf = 0.0f;
                    for (int p = 0; p < k; p++) {
                        if (single) { volatile float t = (float)A[p] * (float)B[p * n + j]; sf = sf + t; }
                        else { volatile double t = A[p] * B[p * n + j]; s = s + t; }
                    }
                    want[j] = single ? (double)sf : s;
                }
                ((Mm*)K_MM)(out, A, B, n, k, single);
                CHECK(memcmp(out, want, sizeof out) == 0);
            }
            for (int j = 0; j < 22; j++) outf[j] = wantf[j] = -5.0f;
            for (int j = 0; j < n; j++) {
                float sf = 0.0f;
                for (int p = 0; p < k; p++) { volatile float t = Af[p] * Bf[p * n + j]; sf = sf + t; }
                wantf[j] = sf;
            }
            ((Mm32*)K_MM32)(outf, Af, Bf, n, k);
            CHECK(memcmp(outf, wantf, sizeof outf) == 0);
        }
    }
#endif
    {
        Ccall* cc = (Ccall*)K_FFI_CCALL;
        int64_t fr[40];
        memset(fr, 0, sizeof fr);
        fr[0] = (int64_t)(intptr_t)&cc_ints;
        for (int i = 0; i < 6; i++) fr[1 + i] = i + 1;
        fr[18] = 3;
        fr[26] = 7;
        fr[27] = -2;
        fr[28] = 5;
        cc(fr);
        pi("ccall ints", &fr[19], 1);
        CHECK(fr[19] == 1 + 4 + 9 + 16 + 25 + 36 + 700 - 2000 + 50000);
        memset(fr, 0, sizeof fr);
        fr[0] = (int64_t)(intptr_t)&cc_floats;
        for (int i = 0; i < 8; i++) { double v = 0.5 + i; memcpy(&fr[9 + i], &v, 8); }
        cc(fr);
        pd("ccall floats", (double*)&fr[21], 1);
        memset(fr, 0, sizeof fr);
        fr[0] = (int64_t)(intptr_t)&cc_pair;
        fr[1] = 11;
        fr[2] = 22;
        cc(fr);
        pi("ccall pair", &fr[19], 2);
        CHECK(fr[19] == 22 && fr[20] == 11);
    }
    printf("failures %d\n", failures);
    return failures != 0;
}
)DRIVER";

// The three kernels every executable carries, checked on their own terms:
// exact integer sums, no fused multiply-add, escape counts against the
// scalar loop, and nothing written past n.
const char* ROOT_DRIVER = R"DRIVER(
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>

static void* load(const unsigned char* b, size_t n) {
    void* m = mmap(0, n + 4096, PROT_READ | PROT_WRITE | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    memcpy(m, b, n);
    __builtin___clear_cache((char*)m, (char*)m + n);
    return m;
}
static int failures = 0;
#define CHECK(c, ...) do { if (!(c)) { printf("FAIL line %d: %s:", __LINE__, #c); printf(" " __VA_ARGS__); printf("\n"); failures++; } } while (0)

typedef void Axpyi(int64_t*, const int64_t*, int64_t, int64_t);
typedef void Axpyf(double*, const double*, int64_t, double);
typedef void Escape(const double*, int64_t*, int64_t, int64_t, double, double);

static int64_t escape_ref(double cr, int64_t limit, double ci, double threshold) {
    double zr = 0.0, zi = 0.0;
    int64_t count = 0;
    while (count < limit && zr * zr + zi * zi <= threshold) {
        double t = zr * zr - zi * zi + cr;
        zi = 2.0 * zr * zi + ci;
        zr = t;
        count++;
    }
    return count;
}

int main(void) {
    Axpyi* axpyi = (Axpyi*)load(AXPYI_BYTES, sizeof AXPYI_BYTES);
    Axpyf* axpyf = (Axpyf*)load(AXPYF_BYTES, sizeof AXPYF_BYTES);
    Escape* escape = (Escape*)load(ESCAPE_BYTES, sizeof ESCAPE_BYTES);
    static const int NS[] = {0, 1, 3, 7, 8, 9, 17, 33};
    for (int k = 0; k < 8; k++) {
        int n = NS[k];
        int64_t x[40], y[40], want[40];
        double xf[40], yf[40], wantf[40];
        for (int i = 0; i < 40; i++) {
            x[i] = (i % 2 ? -1 : 1) * (2147483647LL - i * 7777);
            y[i] = (i * 104729LL) % 4000037 - 2000000;
            want[i] = i < n ? y[i] + x[i] * (-2147483647LL + 5) : y[i];
            xf[i] = 1.0 / (i + 3) + 1e-9 * i;
            yf[i] = (i % 3 ? 1.5 : -2.25) * (i + 1);
            volatile double prod = 0.1 * xf[i];
            wantf[i] = i < n ? yf[i] + prod : yf[i];
        }
        axpyi(y, x, n, -2147483647LL + 5);
        axpyf(yf, xf, n, 0.1);
        for (int i = 0; i < 40; i++) {
            CHECK(y[i] == want[i], "axpyi n=%d i=%d: %lld, not %lld", n, i, (long long)y[i], (long long)want[i]);
            CHECK(memcmp(&yf[i], &wantf[i], 8) == 0, "axpyf n=%d i=%d: %.17g, not %.17g", n, i, yf[i], wantf[i]);
        }
    }
    double cr[24];
    int64_t out[24];
    for (int i = 0; i < 24; i++) { cr[i] = 0.0; out[i] = -5; }
    cr[3] = 3.0;
    escape(cr, out, 8, 50, 0.0, 4.0);
    for (int i = 0; i < 8; i++) CHECK(out[i] == (i == 3 ? 1 : 50), "escape i=%d: %lld", i, (long long)out[i]);
    for (int i = 8; i < 24; i++) CHECK(out[i] == -5, "escape wrote out[%d]", i);
    escape(cr, out, 16, 0, 0.0, 4.0);
    for (int i = 0; i < 16; i++) CHECK(out[i] == 0, "escape limit 0 i=%d: %lld", i, (long long)out[i]);
    for (int c = 0; c < 3; c++) {
        for (int i = 0; i < 16; i++) cr[i] = -2.0 + 0.17 * i;
        escape(cr, out, 16, 200, c * 0.3 - 0.3, 4.0);
        for (int i = 0; i < 16; i++) {
            int64_t w = escape_ref(cr[i], 200, c * 0.3 - 0.3, 4.0);
            CHECK(out[i] == w, "escape c=%d i=%d: %lld, not %lld", c, i, (long long)out[i], (long long)w);
        }
    }
    printf("%d failures\n", failures);
    return failures != 0;
}
)DRIVER";

// Writes the bytes as a C array definition. For the name K_AXPY and the bytes 0x1F 0x20 the text
// is: static const unsigned char K_AXPY_BYTES[] = {31,32}; The drivers take the kernel's length
// from sizeof, so the array must hold nothing but the kernel.
std::string bytes_as_c(const std::string& name, const std::vector<uint8_t>& b) {
    std::ostringstream o;
    o << "static const unsigned char " << name << "_BYTES[] = {";
    // The int cast matters: a uint8_t goes to a stream as a character, not as a number.
    for (size_t i = 0; i < b.size(); i++) o << (i ? "," : "") << int(b[i]);
    // An empty initializer list is not portable C, so an empty kernel becomes a single zero byte.
    // sizeof is then 1, not 0.
    if (b.empty()) o << "0";
    o << "};\n";
    return o.str();
}

// Derives the C macro name the drivers use from a runtime name. rt.vec_axpy becomes K_VEC_AXPY and
// then K_AXPY; rt.aes_hw_blocks becomes K_AES_HW_BLOCKS and then K_AES_BLOCKS; rt.ffi_ccall has
// nothing to drop and gives K_FFI_CCALL. Two kernels must not shorten to the same name, or their
// arrays would clash in the generated source.
std::string macro(const std::string& rt) {
    // Skips the three characters of "rt.", so the argument has to carry that prefix.
    std::string m = "K_" + rt.substr(3);
    // Upper-casing comes first because the two searches below look for upper-case text.
    for (char& c : m) c = char(toupper(c));
    // Each pass searches from the start again and erases one match, so the loop ends when none is
    // left.
    for (size_t p = 0; (p = m.find("VEC_")) != std::string::npos;) m.erase(p, 4);
    for (size_t p = 0; (p = m.find("_HW")) != std::string::npos;) m.erase(p, 3);
    return m;
}

}  // namespace

// Checks the AArch64 kernels as bytes, without running them, so this test needs neither a cross
// compiler nor qemu. It pins some exact sizes, then looks at every entry of NAMES, at the trap
// that ends the kernels with variants, and at how unknown names are handled.
TEST(A64Kernels, SizesAndNoFixups) {
    // Sizes are in bytes, and an AArch64 instruction takes four, so 120 stands for 30
    // instructions. Any change to the instructions emitted for these kernels that alters their
    // length has to be matched here. Kernels missing from the table, such as rt.vec_escape, are
    // only checked for being non-empty.
    struct Case {
        const char* name;
        size_t size;
    } cases[] = {
        {"rt.vec_axpyi", 120}, {"rt.vec_axpyf", 112}, {"rt.vec_zip", 388},   {"rt.vec_axpy", 128},  {"rt.vec_zip32", 372},
        {"rt.vec_scal", 804},  {"rt.vec_scal32", 772}, {"rt.vec_widen", 80}, {"rt.vec_narrow", 80},
    };
    for (const Case& c : cases) {
        std::string problem;
        EXPECT_EQ(a64_kernel(c.name, problem).size(), c.size) << c.name;
        EXPECT_EQ(problem, "") << c.name;
    }
    for (const char* name : NAMES) {
        std::string problem;
        EXPECT_FALSE(a64_kernel(name, problem).empty()) << name;
        EXPECT_EQ(problem, "") << name;
        // has_kernel and gen_kernel have to agree: a name that generates code must also be
        // reported as a kernel.
        EXPECT_TRUE(a64::has_kernel(name)) << name;
    }
    // An operation code or order outside the variants reaches brk #0.
    for (const char* name : {"rt.vec_zip", "rt.vec_zip32", "rt.vec_scal", "rt.vec_scal32"}) {
        std::string problem;
        std::vector<uint8_t> b = a64_kernel(name, problem);
        // Stops here for a kernel shorter than one instruction, because size() - 4 is unsigned and
        // would wrap round to a huge index.
        ASSERT_GE(b.size(), 4u);
        // Instructions are stored low byte first, so brk #0 appears as the bytes 00 00 20 D4 and
        // is put together as 0xD4200000. Each byte is widened before its shift so that the top one
        // doesn't land in the sign bit of an int.
        uint32_t last = uint32_t(b[b.size() - 4]) | uint32_t(b[b.size() - 3]) << 8 | uint32_t(b[b.size() - 2]) << 16 |
                        uint32_t(b[b.size() - 1]) << 24;
        // With the trap as the last word, control that falls through the whole kernel stops there
        // instead of running into whatever follows it. This looks only at the word itself; no bad
        // operation code is executed here.
        EXPECT_EQ(last, 0xD4200000u) << name;
    }
    // Names that has_kernel must turn down, including one that differs from a real kernel only by
    // its suffix: rt.vec_axpy exists, rt.vec_axpy32 does not.
    for (const char* absent : {"rt.vec_exp", "rt.fill", "rt.aes_hw_ok", "rt.vec_axpy32"}) EXPECT_FALSE(a64::has_kernel(absent));
    a64::Asm a = a64::new_asm();
    a64::gen_kernel(a, "rt.vec_nope");
    // An unknown name is reported as a fault recorded in the assembler. The ASSERT has to come
    // before the message is read, since there is nothing to dereference when no fault was set.
    ASSERT_TRUE(a.fault);
    EXPECT_EQ(a.fault->message, "a64: unknown kernel rt.vec_nope");
}

// Writes one C source per target, with the same DRIVER text after different kernel bytes, builds
// and runs both, and compares the outputs line by line. Floating-point results are printed as
// hexadecimal bit patterns, so even a difference in the last bit or in the sign of a zero shows
// up. Most scenarios print n + 1 elements, which also brings a write just past the end into the
// comparison.
TEST(A64Kernels, GiveTheResultsOfTheX64KernelsUnderQemu) {
    std::string dir = scratch();
    ASSERT_NE(dir, "");
    std::string common;
    // Target 0 is the x86-64 source and target 1 the AArch64 one.
    for (int target = 0; target < 2; target++) {
        std::ostringstream src;
        src << common;
        for (const char* name : NAMES) {
            std::string m = macro(name), problem;
            std::vector<uint8_t> b = target ? a64_kernel(name, problem) : x64_kernel(name);
            ASSERT_EQ(problem, "") << name;
            src << bytes_as_c(m, b);
            // The macro expands to a call of load, which the driver defines further down. That
            // works because a macro is expanded where it is used, and it means that each use maps
            // its own executable copy of the kernel.
            src << "#define " << m << " load(" << m << "_BYTES, sizeof " << m << "_BYTES)\n";
        }
        // The driver comes last because its code uses the K_ macros, which must be defined by
        // then.
        src << DRIVER;
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before a compiler reads it.
        std::ofstream(dir + (target ? "/a64.c" : "/x64.c")) << src.str();
    }
    int status = 0;
    // -ffp-contract=off keeps the compiler from fusing a multiply and an add in the driver's own
    // arithmetic. Fusing rounds once instead of twice, which could change the inputs and the
    // expected sums on AArch64, where the instruction is in the base set. -static lets qemu run
    // the program without an AArch64 dynamic loader and C library on the host.
    std::string log = run("cd " + dir + " && gcc -O1 -ffp-contract=off -o x64 x64.c -lm 2>&1 && "
                          "aarch64-linux-gnu-gcc -O1 -ffp-contract=off -static -o a64 a64.c -lm 2>&1",
                          status);
    // A missing compiler fails the test instead of skipping it. The return also comes before the
    // clean-up, so the sources stay in the scratch directory after a failed build.
    ASSERT_EQ(status, 0) << "building the drivers needs gcc and gcc-aarch64-linux-gnu: " << log;
    std::string x = run(dir + "/x64", status);
    // The driver's main returns non-zero if one of its CHECKs failed. The output is shown because
    // it holds the FAIL lines that say which.
    EXPECT_EQ(status, 0) << x;
    std::string a = run("qemu-aarch64 " + dir + "/a64", status);
    EXPECT_EQ(status, 0) << "under qemu-aarch64 (package qemu-user): " << a;
    // Set ZYL_KEEP in the environment, to any value, to keep the sources and binaries for a closer
    // look. This call overwrites status, so both exit checks come before it.
    if (!getenv("ZYL_KEEP")) run("rm -rf " + dir, status);
    // The published values are searched for in the x86-64 output only. The comparison below then
    // carries them over to AArch64. They are needed because two kernels with the same mistake
    // would still agree with each other.
    EXPECT_NE(x.find("aes128: 69c4e0d86a7b0430d8cdb78070b4c55a"), std::string::npos) << x;
    EXPECT_NE(x.find("aes192: dda97ca4864cdfe06eaf70a0ec0d7191"), std::string::npos) << x;
    EXPECT_NE(x.find("aes256: 8ea2b7ca516745bfeafc49904b496089"), std::string::npos) << x;
    EXPECT_NE(x.find("H: 66e94bd4ef8a2c3b884cfa59ca342b2e"), std::string::npos) << x;
    EXPECT_NE(x.find("ghash: f38cbb1ad69223dcc3457ae5b6b0f885"), std::string::npos) << x;
    std::istringstream xs(x), as(a);
    std::string xl, al;
    int line = 0;
    // The x86-64 output sets the pace. The matrix product checks exist only in the AArch64 build,
    // but they print nothing unless they fail, so the two outputs still line up. New output in a
    // target-specific part of the driver would shift every later line.
    while (std::getline(xs, xl)) {
        line++;
        // A missing line ends the test, since there is nothing left to compare, while a differing
        // line is only recorded and the loop goes on to report the others.
        ASSERT_TRUE(std::getline(as, al)) << "the AArch64 driver stopped before line " << line;
        EXPECT_EQ(al, xl) << "line " << line;
    }
    // Catches the opposite case, where the AArch64 output goes on after the x86-64 output has
    // ended.
    EXPECT_FALSE(std::getline(as, al)) << "extra AArch64 line: " << al;
}

// The kernels as a generated AArch64 program carries them: taken from the
// image under their names, they are the assembler's kernels and, driven from
// C under qemu, give their results.
TEST(A64Kernels, RootKernelsOfAGeneratedProgramRunUnderQemu) {
    // Builds a small module as text. The functions with kernel names get a stub body that just
    // returns its argument. The checks below expect the assembler's kernel at those names, so the
    // generator has to put the kernel in place of the stub.
    std::string text = "# MIR (unstable) of main.zyl\n";
    for (const char* name : {"main", "rt.vec_axpyi", "rt.vec_axpyf", "rt.vec_escape"})
        text += std::string("\nfn ") + name + "(v0 int) int\n  b0(v0 int):\n    return v0\n";
    auto m = mir::read_module(text);
    ASSERT_TRUE(m.ok()) << m.error();
    // main calls none of them: every function gets its code.
    auto img = a64::generate(*m, a64::LINUX, mir::OptSwitches::parse("dropfns"));
    ASSERT_TRUE(img.ok()) << img.error().to_str();
    std::ostringstream src;
    for (const char* name : {"rt.vec_axpyi", "rt.vec_axpyf", "rt.vec_escape"}) {
        std::string problem;
        std::vector<uint8_t> want = a64_kernel(name, problem);
        ASSERT_EQ(problem, "") << name;
        // The fallback is -1 because 0 is a valid offset for a function; with 0, an absent kernel
        // would look like one at the start of the code.
        int64_t at = img->funcs.get_or(name, -1);
        ASSERT_GE(at, 0) << name;
        // Has to hold before the copy below, which would otherwise read past the end of the code.
        ASSERT_LE(size_t(at) + want.size(), img->code.size()) << name;
        // Takes as many bytes as the assembler's kernel has, so what follows in the image, such as
        // the next function, plays no part.
        std::vector<uint8_t> got(img->code.begin() + at, img->code.begin() + at + int64_t(want.size()));
        EXPECT_EQ(got, want) << name;
        // A relocation would mean the bytes change at link time, while the driver runs them as
        // they stand. The range is half open: for a 120-byte kernel at offset 400, a relocation at
        // 519 is reported and one at 520 is not, as it belongs to what follows.
        for (const auto& r : img->relocs)
            EXPECT_FALSE(r.at >= at && r.at < at + int64_t(want.size())) << name << " has a relocation";
        // Without its first two characters K_AXPYI becomes AXPYI, which gives the array name
        // AXPYI_BYTES that ROOT_DRIVER loads directly. The bytes written are those from the image,
        // so the run tests what a generated program would carry.
        src << bytes_as_c(macro(name).substr(2), got);
    }
    src << ROOT_DRIVER;
    std::string dir = scratch();
    ASSERT_NE(dir, "");
    std::ofstream(dir + "/root.c") << src.str();
    int status = 0;
    // Only the AArch64 program is built, because ROOT_DRIVER works out its expected values itself
    // in plain C. Contraction is off so that its reference escape loop rounds after each multiply
    // and each add.
    std::string log = run("cd " + dir + " && aarch64-linux-gnu-gcc -O1 -ffp-contract=off -static -o root root.c 2>&1", status);
    ASSERT_EQ(status, 0) << "building the driver needs gcc-aarch64-linux-gnu: " << log;
    std::string out = run("qemu-aarch64 " + dir + "/root", status);
    if (!getenv("ZYL_KEEP")) run("rm -rf " + dir, status);
    EXPECT_EQ(status, 0) << out;
    // The whole output has to match, so a FAIL line, or a run that dies before its summary, does
    // not pass.
    EXPECT_EQ(out, "0 failures\n");
}
