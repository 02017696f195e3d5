// The machine-code kernels, run in this process: the test maps a kernel's
// bytes executable and calls them with the C convention, which for these
// argument lists is the compiled code's own.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cmath>
#include <cstring>
#include <csignal>
#include <functional>

#include "codegen/image.hpp"
#include "mir/opt/switches.hpp"
#include "x64/gen.hpp"

namespace kernels_cases {

using namespace zyl;

namespace {

// Runs generated machine code inside the test process and checks it against plain C++ loops that
// spell out the expected arithmetic. The wrapper generates one routine into an image, copies its
// bytes into a fresh mapping and turns that mapping executable; a test then casts the start to the
// matching signature and calls it. Buffers mostly carry extra cells with a known filler, so that a
// write past the requested length shows up in the comparison. Reference loops store intermediates
// in volatile variables where the rounding of a separate step matters. Routines that need
// particular processor features run after a probe routine has reported them.
struct Kernel {
    std::vector<uint8_t> bytes;  // the kernel alone
    int64_t offset = 0;          // where it started in the image
    codegen::Image img;
    void* mem = nullptr;

    // With window set the switch list is empty, otherwise it names jumpline. The before argument
    // puts that many one-byte nops ahead of the kernel, so a test can see whether the generator
    // aligns the start or simply appends.
    explicit Kernel(const std::string& name, bool window = true, size_t before = 0) {
        img.code.assign(before, 0x90);
        mir::OptSwitches opts = mir::OptSwitches::parse(window ? "" : "jumpline");
        auto r = x64::gen_kernel(img, name, opts);
        EXPECT_TRUE(r.ok()) << name << ": " << (r.ok() ? "" : r.error().message);
        offset = img.funcs.get_or(name, -1);
        // Everything from the kernel's recorded start to the end of the image is taken, so padding
        // in front of the kernel is left out of the size checks and of the executable copy.
        bytes.assign(img.code.begin() + offset, img.code.end());
        // The pages are writable first and become executable after the copy, so they are not both
        // at once. The same length, code plus 4096, has to be given to mprotect and munmap.
        mem = mmap(nullptr, bytes.size() + 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        std::memcpy(mem, bytes.data(), bytes.size());
        mprotect(mem, bytes.size() + 4096, PROT_READ | PROT_EXEC);
    }
    ~Kernel() { munmap(mem, bytes.size() + 4096); }
    // The cast checks nothing: F must be the signature of the kernel named in the constructor. The
    // pointer is good for as long as this object lives, because the destructor unmaps the code.
    template <typename F>
    F* as() const {
        return reinterpret_cast<F*>(mem);
    }
};

using Axpy = void(double* y, const double* x, int64_t n, int64_t round, double a);
using Axpyf = void(double* y, const double* x, int64_t n, double a);
using Axpyi = void(int64_t* y, const int64_t* x, int64_t n, int64_t a);
using Axpy32 = void(float* y, const float* x, int64_t n, double a);
using Zip = void(int64_t op, double* out, const double* a, const double* b, int64_t n, int64_t round);
using Zip32 = void(int64_t op, float* out, const float* a, const float* b, int64_t n);
using Scal = void(int64_t op, double* out, const double* x, int64_t n, int64_t round, int64_t order, double s);
using Scal32 = void(int64_t op, float* out, const float* x, int64_t n, int64_t order, double s);
using Widen = void(double* out, const float* x, int64_t n);
using Narrow = void(float* out, const double* x, int64_t n);
using Sum16 = void(const double* x, const double* y, int64_t n, double* out);
using Sum16f = void(const float* x, int64_t n, double* out);
using Exp = int64_t(double* out, const double* in, int64_t n);
using Escape = void(const double* cr, int64_t* out, int64_t n, int64_t limit, double ci, double threshold);
using Copy = void(uint8_t* dst, const uint8_t* src, int64_t n);
using LimbRow = uint64_t(uint64_t* z, const uint64_t* a, int64_t n, uint64_t y, int64_t op, int64_t adx);
using Flag = int64_t();

// Filler for cells a kernel must leave alone, and for results it must overwrite.
const int64_t SENTINEL = 0x5A5A5A5A5A5A5A5A;

// Rounds to the nearest single and widens again, so 0.1 becomes about 0.10000000149. It models the
// kernels' round flag, where values stay stored as doubles.
double round_single(double d) { return double(float(d)); }

}  // namespace

// Pins the byte size of ten kernels in both layouts, so a change to the generated code must update
// this table. It also checks placement after five bytes of earlier code, and the last
// instructions.
TEST(Kernels, SizesPlacementAndNoRelocations) {
    struct Case {
        const char* name;
        size_t window, flat;
    } cases[] = {
        {"rt.vec_axpy", 181, 179},   {"rt.vec_axpyf", 126, 126},   {"rt.vec_axpyi", 137, 126},
        {"rt.vec_axpy32", 124, 115}, {"rt.vec_zip", 643, 602},     {"rt.vec_zip32", 510, 466},
        {"rt.vec_scal", 1278, 1194}, {"rt.vec_scal32", 1017, 954}, {"rt.vec_widen", 86, 86},
        {"rt.vec_narrow", 90, 90},
    };
    for (const Case& c : cases) {
        Kernel w(c.name, true, 5), f(c.name, false, 5);
        EXPECT_EQ(w.bytes.size(), c.window) << c.name;
        EXPECT_EQ(f.bytes.size(), c.flat) << c.name << " without the window";
        EXPECT_EQ(w.offset % 32, 0) << c.name;
        EXPECT_EQ(f.offset, 5) << c.name << " follows the code before it";
        // The padding between the earlier code and the aligned start must be int3 bytes. For a
        // start at 32 that covers offsets 5 to 31.
        for (int64_t i = 5; i < w.offset; i++) EXPECT_EQ(w.img.code[size_t(i)], 0xCC) << c.name;
        EXPECT_TRUE(w.img.relocs.empty()) << c.name;
        // vzeroupper; ret, or ud2 after the last variant.
        std::vector<uint8_t> tail(w.bytes.end() - 4, w.bytes.end());
        // The third byte from the front tells the two endings apart: it is 0x0F when ud2 follows
        // the return and 0x77 when vzeroupper and ret come last. In the first case the four bytes
        // begin in the middle of vzeroupper, at its final 0x77.
        std::vector<uint8_t> ends = tail[2] == 0x0F ? std::vector<uint8_t>{0x77, 0xC3, 0x0F, 0x0B}
                                                    : std::vector<uint8_t>{0xC5, 0xF8, 0x77, 0xC3};
        EXPECT_EQ(tail, ends) << c.name;
    }
}

TEST(Kernels, AxpyiIsExactForThirtyTwoBitInputsAndTouchesNothingPastN) {
    Kernel k("rt.vec_axpyi");
    // The lengths lie on both sides of the eight-element step, and include zero, where y must come
    // back unchanged.
    for (int64_t n : {0, 1, 3, 7, 8, 9, 17, 33}) {
        std::vector<int64_t> y(size_t(n) + 4, SENTINEL), x(size_t(n) + 4, SENTINEL), want;
        for (int64_t i = 0; i < n; i++) {
            y[size_t(i)] = (i * 7919) % 2000003 - 1000000;
            // The factors sit near both ends of the 32-bit range. Their products reach about
            // 4.6e18, below the 64-bit maximum of about 9.2e18, so the reference loop does not
            // overflow.
            x[size_t(i)] = (i % 2 ? -1 : 1) * (2147483647 - i * 12345);
        }
        int64_t a = -2147483648LL + 17;
        want = y;
        for (int64_t i = 0; i < n; i++) want[size_t(i)] = y[size_t(i)] + x[size_t(i)] * a;
        k.as<Axpyi>()(y.data(), x.data(), n, a);
        EXPECT_EQ(y, want) << n;
    }
    // Only the low 32 bits count in the vector part: eight elements take
    // it, seven run through the full-width tail.
    for (int64_t n : {8, 7}) {
        // The low half of x is 1, so the vector path yields 3 * 1 = 3. The tail multiplies the
        // whole word and yields 12884901891.
        std::vector<int64_t> y(8, 0), x(8, (int64_t(1) << 32) + 1);
        k.as<Axpyi>()(y.data(), x.data(), n, 3);
        for (int64_t i = 0; i < n; i++) EXPECT_EQ(y[size_t(i)], n == 8 ? 3 : 3 * ((int64_t(1) << 32) + 1)) << n;
    }
}

// A fused multiply-add would round once and could differ in the last bit, so the expected values
// round the product and then the sum. The two elements past n are compared too and must keep their
// old value.
TEST(Kernels, FloatAxpysRoundTheProductBeforeTheSum) {
    Kernel f("rt.vec_axpyf"), d("rt.vec_axpy"), s("rt.vec_axpy32");
    for (int64_t n : {0, 1, 3, 7, 8, 9, 17, 33}) {
        std::vector<double> x(size_t(n) + 2), y(size_t(n) + 2), yf, yd, yr;
        for (int64_t i = 0; i < n + 2; i++) {
            x[size_t(i)] = 1.0 / double(i + 3) + 1e-9 * double(i);
            y[size_t(i)] = std::sqrt(double(i) + 0.5);
        }
        const double a = 0.1;
        yf = yd = yr = y;
        f.as<Axpyf>()(yf.data(), x.data(), n, a);
        d.as<Axpy>()(yd.data(), x.data(), n, 0, a);
        d.as<Axpy>()(yr.data(), x.data(), n, 1, a);
        for (int64_t i = 0; i < n + 2; i++) {
            // Storing the product in a volatile makes it a rounded double before the addition, and
            // keeps the compiler from fusing the two steps.
            volatile double p = x[size_t(i)] * a;
            double plain = i < n ? y[size_t(i)] + p : y[size_t(i)];
            // With the flag set, both the product and the sum go through single precision, not
            // just the final result.
            double rounded = i < n ? round_single(y[size_t(i)] + round_single(p)) : y[size_t(i)];
            EXPECT_EQ(yf[size_t(i)], plain) << n << " " << i;
            EXPECT_EQ(yd[size_t(i)], plain) << n << " " << i;
            EXPECT_EQ(yr[size_t(i)], rounded) << n << " " << i;
        }
        std::vector<float> xs(size_t(n) + 2), ys(size_t(n) + 2), want;
        for (int64_t i = 0; i < n + 2; i++) {
            xs[size_t(i)] = float(x[size_t(i)]);
            ys[size_t(i)] = float(y[size_t(i)]);
        }
        want = ys;
        for (int64_t i = 0; i < n; i++) {
            // The scalar is passed to the kernel as a double, but the arithmetic expected here is
            // in single precision throughout, so it is narrowed before the multiplication.
            volatile float p = xs[size_t(i)] * float(a);
            want[size_t(i)] = ys[size_t(i)] + p;
        }
        s.as<Axpy32>()(ys.data(), xs.data(), n, a);
        EXPECT_EQ(ys, want) << n;
    }
    // The flagged form: the single nearest (single of 0.2) + 0.1.
    double y = 0.1, x = 0.2;
    d.as<Axpy>()(&y, &x, 1, 1, 1.0);
    EXPECT_EQ(y, round_single(0.1 + round_single(0.2)));
    // One array as both operands.
    std::vector<double> z = {1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5, 8.5, 9.5};
    // Source and destination are the same array, so y + 2y gives three times the old value: 1.5
    // becomes 4.5 and 9.5 becomes 28.5. Nine elements take the loop one past a multiple of eight.
    f.as<Axpyf>()(z.data(), z.data(), int64_t(z.size()), 2.0);
    EXPECT_EQ(z[0], 4.5);
    EXPECT_EQ(z[8], 28.5);
}

namespace {

// Counts completed steps of z = z * z + c, starting from zero. The threshold is tested before a
// step, so cr = 3 with ci = 0 passes once at 0, moves to 3, then stops because 9 > 4, giving 1. A
// point that stays inside returns limit, and a limit of zero returns 0.
int64_t escape_count(double cr, double ci, int64_t limit, double threshold) {
    double zr = 0, zi = 0;
    int64_t n = 0;
    for (int64_t k = 0; k < limit; k++) {
        volatile double r2 = zr * zr, i2 = zi * zi;
        if (r2 + i2 > threshold) break;
        volatile double nzr = r2 - i2 + cr;
        // The new real part is held aside because the imaginary part still needs the old zr;
        // assigning zr earlier would change the result.
        volatile double two_zr = 2.0 * zr;
        volatile double nzi = two_zr * zi + ci;
        zr = nzr;
        zi = nzi;
        n++;
    }
    return n;
}

}  // namespace

TEST(Kernels, EscapeCountsMatchTheScalarIteration) {
    Kernel k("rt.vec_escape");
    auto run = [&](std::vector<double> cr, double ci, int64_t limit) {
        // The counts start as filler, so a limit of zero must still write zeros. The rows used
        // here hold 8 or 16 points.
        std::vector<int64_t> out(cr.size(), SENTINEL);
        k.as<Escape>()(cr.data(), out.data(), int64_t(cr.size()), limit, ci, 4.0);
        return out;
    };
    EXPECT_EQ(run(std::vector<double>(8, 0.0), 0.0, 50), std::vector<int64_t>(8, 50));
    std::vector<double> cr(8, 0.0);
    // One point leaves after a single step while its seven neighbours stay inside, so its count
    // must stop growing although the block carries on.
    cr[3] = 3.0;
    EXPECT_EQ(run(cr, 0.0, 50)[3], 1);
    EXPECT_EQ(run(std::vector<double>(16, 0.1), 0.0, 0), std::vector<int64_t>(16, 0));
    // Every element escapes at once: the block leaves early, counts untouched.
    EXPECT_EQ(run(std::vector<double>(8, 5.0), 5.0, 1000), std::vector<int64_t>(8, 1));
    std::vector<double> row;
    // The row runs from -2.0 to 0.55 and mixes early and late escapes. At cr = -2 and ci = 0 the
    // square stays exactly 4, which is not greater than the threshold, so the count is the full
    // 200; a greater-or-equal test would give 1.
    for (int i = 0; i < 16; i++) row.push_back(-2.0 + 0.17 * i);
    for (double ci : {0.0, 0.3, -0.7}) {
        std::vector<int64_t> got = run(row, ci, 200);
        for (size_t i = 0; i < row.size(); i++) EXPECT_EQ(got[i], escape_count(row[i], ci, 200, 4.0)) << i << " " << ci;
    }
}

namespace {

// The operation codes are the kernels' own: 0 adds, 1 subtracts, 2 multiplies, and here anything
// else divides. The volatile result has type T, so a float operation ends rounded to single.
template <typename T>
T apply(int op, T a, T b) {
    volatile T r = op == 0 ? a + b : op == 1 ? a - b : op == 2 ? a * b : a / b;
    return r;
}

}  // namespace

// Checks four operations in double and single precision, between two arrays and between an array
// and a scalar. The extra last cell holds -7 and must survive.
TEST(Kernels, ElementWiseKernelsEqualTheirScalarLoops) {
    Kernel zip("rt.vec_zip"), zip32("rt.vec_zip32"), scal("rt.vec_scal"), scal32("rt.vec_scal32");
    for (int64_t n : {0, 1, 5, 11, 19}) {
        std::vector<double> a(size_t(n) + 1), b(size_t(n) + 1);
        std::vector<float> af(size_t(n) + 1), bf(size_t(n) + 1);
        for (int64_t i = 0; i <= n; i++) {
            // These values run -0.25, -0.15, -0.05, 0.05 and so on, changing sign without hitting
            // zero. That matters because they serve as divisors when the scalar is on the left,
            // and a NaN would make the vector comparison fail.
            a[size_t(i)] = 0.1 * double(i + 1) - 0.35;
            b[size_t(i)] = 1.0 / 3.0 + double(i % 4);
            af[size_t(i)] = float(a[size_t(i)]);
            bf[size_t(i)] = float(b[size_t(i)]);
        }
        for (int op = 0; op < 4; op++) {
            for (int64_t round : {0, 1}) {
                std::vector<double> out(size_t(n) + 1, -7.0), want(size_t(n) + 1, -7.0);
                for (int64_t i = 0; i < n; i++) {
                    double r = apply(op, a[size_t(i)], b[size_t(i)]);
                    // The operation is done in double and its result is then rounded to single;
                    // the operands are not narrowed first.
                    want[size_t(i)] = round ? round_single(r) : r;
                }
                zip.as<Zip>()(op, out.data(), a.data(), b.data(), n, round);
                EXPECT_EQ(out, want) << "zip " << op << " " << n << " " << round;
                for (int64_t order : {0, 1}) {
                    std::vector<double> sout(size_t(n) + 1, -7.0), swant(size_t(n) + 1, -7.0);
                    for (int64_t i = 0; i < n; i++) {
                        // Order 1 puts the scalar on the left and order 0 on the right, which
                        // matters for subtraction and division.
                        double r = order ? apply(op, 2.5, a[size_t(i)]) : apply(op, a[size_t(i)], 2.5);
                        swant[size_t(i)] = round ? round_single(r) : r;
                    }
                    scal.as<Scal>()(op, sout.data(), a.data(), n, round, order, 2.5);
                    EXPECT_EQ(sout, swant) << "scal " << op << " " << order << " " << n << " " << round;
                }
            }
            std::vector<float> out(size_t(n) + 1, -7.0f), want(size_t(n) + 1, -7.0f);
            for (int64_t i = 0; i < n; i++) want[size_t(i)] = apply(op, af[size_t(i)], bf[size_t(i)]);
            zip32.as<Zip32>()(op, out.data(), af.data(), bf.data(), n);
            EXPECT_EQ(out, want) << "zip32 " << op << " " << n;
            for (int64_t order : {0, 1}) {
                std::vector<float> sout(size_t(n) + 1, -7.0f), swant(size_t(n) + 1, -7.0f);
                // 0.1 is not exact in either format, so this shows that the kernel narrows its
                // double argument before using it.
                float sv = float(0.1);
                for (int64_t i = 0; i < n; i++)
                    swant[size_t(i)] = order ? apply(op, sv, af[size_t(i)]) : apply(op, af[size_t(i)], sv);
                scal32.as<Scal32>()(op, sout.data(), af.data(), n, order, 0.1);
                EXPECT_EQ(sout, swant) << "scal32 " << op << " " << order << " " << n;
            }
        }
    }
    // s - x and x - s, in place.
    std::vector<double> x = {1, 2};
    // The first call computes 10 - 1 and 10 - 2, leaving 9 and 8. The second starts from those and
    // computes 9 - 10 and 8 - 10.
    scal.as<Scal>()(1, x.data(), x.data(), 2, 0, 1, 10.0);
    EXPECT_EQ(x, (std::vector<double>{9, 8}));
    scal.as<Scal>()(1, x.data(), x.data(), 2, 0, 0, 10.0);
    EXPECT_EQ(x, (std::vector<double>{-1, -2}));
}

TEST(Kernels, ConversionsRoundToNearestAndKeepSpecialValues) {
    Kernel widen("rt.vec_widen"), narrow("rt.vec_narrow");
    // The inputs cover overflow to both infinities, underflow to zero, NaN, negative zero and
    // inexact fractions. Nine of them take the loops one past a multiple of eight.
    std::vector<double> d = {1e300, -1e300, 0.1, NAN, 1.0 / 3.0, -0.0, 65504.0, 1e-50, 7.0};
    std::vector<float> f(d.size() + 1, 9.0f);
    narrow.as<Narrow>()(f.data(), d.data(), int64_t(d.size()));
    for (size_t i = 0; i < d.size(); i++) {
        float want = float(d[i]);
        // Comparing bytes tells -0.0 from 0.0 and lets a NaN match itself, which == would not do.
        EXPECT_TRUE(std::memcmp(&f[i], &want, 4) == 0) << i;
    }
    EXPECT_EQ(f[d.size()], 9.0f);
    std::vector<double> back(f.size(), 5.0);
    widen.as<Widen>()(back.data(), f.data(), int64_t(d.size()));
    EXPECT_TRUE(std::isinf(back[0]) && back[0] > 0);
    EXPECT_TRUE(std::isnan(back[3]));
    for (size_t i = 0; i < d.size(); i++) {
        if (std::isnan(back[i])) continue;
        EXPECT_EQ(back[i], double(f[i])) << i;
    }
    EXPECT_EQ(back[d.size()], 5.0);
}

// The bad operation code or operand order ends in ud2, which raises SIGILL. EXPECT_EXIT runs the
// call in a child process, so the signal does not end the test program.
TEST(KernelsDeathTest, UnknownCodesReachTheInvalidInstruction) {
    Kernel zip("rt.vec_zip"), scal("rt.vec_scal");
    double out = 0, in = 1;
    EXPECT_EXIT(zip.as<Zip>()(4, &out, &in, &in, 1, 0), testing::KilledBySignal(SIGILL), "");
    EXPECT_EXIT(scal.as<Scal>()(0, &out, &in, 1, 0, 2, 1.0), testing::KilledBySignal(SIGILL), "");
}

// Floating-point addition is not associative, so the grouping of the partial sums is part of the
// result. The kernels return four partial totals, not one, and the lengths used are multiples of
// 16.
TEST(Kernels, SumsKeepTheirOrderOfAdditions) {
    Kernel sum("rt.vec_sum16"), sumf("rt.vec_sum16_32");
    for (int64_t n : {0, 16, 48}) {
        std::vector<double> x(static_cast<size_t>(n)), y(static_cast<size_t>(n));
        std::vector<float> xf(static_cast<size_t>(n));
        for (int64_t i = 0; i < n; i++) {
            // Where the index is a multiple of three the term is negative and 1e8 times larger.
            // Mixing such sizes makes a different order of additions likely to show in the low
            // bits.
            x[size_t(i)] = 1.0 / double(i + 1) * (i % 3 ? 1 : -1e8);
            y[size_t(i)] = 0.5 + 1e-7 * double(i);
            xf[size_t(i)] = float(x[size_t(i)]);
        }
        for (int dot = 0; dot < 3; dot++) {
            // Running sums per index mod 16, combined as ((s0 + s8) + (s4 + s12)).
            double s[16] = {};
            for (int64_t i = 0; i < n; i++) {
                volatile double term = dot == 1 ? x[size_t(i)] * y[size_t(i)] : dot == 2 ? double(xf[size_t(i)]) : x[size_t(i)];
                s[i % 16] += term;
            }
            double want[4], out[4] = {-1, -1, -1, -1};
            for (int j = 0; j < 4; j++) {
                // Sixteen sums fold into four. For j = 1 this is (s1 + s9) + (s5 + s13), with both
                // inner sums rounded before the outer one.
                volatile double lo = s[j] + s[j + 8], hi = s[j + 4] + s[j + 12];
                want[j] = lo + hi;
            }
            if (dot == 2) {
                sumf.as<Sum16f>()(xf.data(), n, out);
            } else {
                // A null second array selects the plain sum, and otherwise products are added. For
                // n = 0 the four outputs must still change from -1 to positive zero.
                sum.as<Sum16>()(x.data(), dot ? y.data() : nullptr, n, out);
            }
            for (int j = 0; j < 4; j++) EXPECT_EQ(std::memcmp(&out[j], &want[j], 8), 0) << n << " " << dot << " " << j;
        }
    }
}

namespace {

// The kernel's formula for one element, with the same roundings.
double exp_reference(double x) {
    const double ln2hi = 0.6931471803691238, ln2lo = 1.9082149292705877e-10, inv_ln2 = 1.4426950408889634;
    const double P1 = 0.16666666666666602, P2 = -0.0027777777777015593, P3 = 6.613756321437934e-05,
                 P4 = -1.6533902205465252e-06, P5 = 4.1381367970572385e-08;
    double a = std::fabs(x);
    volatile double q = x * inv_ln2;
    // Rounds to the nearest integer, halves away from zero. For x = 2.5, q is about 3.607, k is 4
    // and r is about -0.273.
    double k = x > 0 ? std::floor(q + 0.5) : std::ceil(q - 0.5);
    if (a < 1.0397207708399179) k = x > 0 ? 1 : -1;
    // This has to come after the previous line, because a small input meets both conditions. For
    // 0.3 the line above sets k to 1 and this one brings it back to 0.
    if (a <= 0.34657359027997264) k = 0;
    // The product with ln 2 is split into a large and a small part, so that subtracting the large
    // part loses little and the small part then corrects it.
    volatile double kh = k * ln2hi;
    volatile double hi = x - kh;
    volatile double lo = k * ln2lo;
    volatile double r = hi - lo;
    volatile double t = r * r;
    volatile double h = t * P5;
    // Horner's scheme from the highest coefficient down. Since the multiplication by t follows the
    // addition, h ends as t * (P1 + t * (P2 + ...)).
    for (double p : {P4, P3, P2, P1}) {
        volatile double s = h + p;
        h = s * t;
    }
    volatile double c = r - h;
    volatile double rc = r * c;
    volatile double d = 2.0 - c;
    volatile double e = rc / d;
    volatile double f = lo - e;
    volatile double g = f - hi;
    volatile double y = 1.0 - g;
    // Builds 2 to the power k directly from exponent bits: k = 1 gives 1024 in the exponent field,
    // which is 2.0. This holds for k from -1022 to 1023; an input of 699 gives 1008.
    uint64_t bits = uint64_t(int64_t(k) + 1023) << 52;
    double scale;
    std::memcpy(&scale, &bits, 8);
    volatile double out = y * scale;
    if (a < 3.725290298461914e-09) out = x + 1.0;
    return out;
}

}  // namespace

// The kernel works in blocks of four and returns how many elements it finished. It stops before a
// short block or one holding a value it does not handle, so a caller must compute the rest itself.
TEST(Kernels, ExponentialStopsBeforeBlocksItCannotDo) {
    Kernel k("rt.vec_exp");
    std::vector<double> in = {0.0, 1e-10, -1e-10, 1.0, -1.0, 0.3, 0.5, -0.6, 2.5, -7.25, 100.0, -300.0, 699.0, -699.5, 0.25, 0.75};
    std::vector<double> out(in.size(), -1.0);
    EXPECT_EQ(k.as<Exp>()(out.data(), in.data(), int64_t(in.size())), int64_t(in.size()));
    for (size_t i = 0; i < in.size(); i++) {
        EXPECT_EQ(out[i], exp_reference(in[i])) << in[i];
        EXPECT_NEAR(out[i], std::exp(in[i]), std::exp(in[i]) * 4e-16) << in[i];
    }
    EXPECT_EQ(out[0], 1.0);
    EXPECT_EQ(out[1], 1.0 + 1e-10);
    std::vector<double> three = {1, 2, 3}, none(3, -1.0);
    EXPECT_EQ(k.as<Exp>()(none.data(), three.data(), 3), 0);
    EXPECT_EQ(none, std::vector<double>(3, -1.0));
    for (double bad : {700.0, -700.0, double(NAN)}) {
        // The bad value sits at index 5, in the second block, so the count is 4. Index 4 stays
        // unwritten although its own input, 5, is ordinary.
        std::vector<double> x = {1, 2, 3, 4, 5, bad, 6, 7, 8, 9};
        std::vector<double> y(x.size(), -1.0);
        EXPECT_EQ(k.as<Exp>()(y.data(), x.data(), int64_t(x.size())), 4) << bad;
        EXPECT_EQ(y[4], -1.0);
    }
    // In place.
    std::vector<double> z = {0.5, 1.5, -2.0, 3.0};
    k.as<Exp>()(z.data(), z.data(), 4);
    EXPECT_EQ(z[2], exp_reference(-2.0));
}

// The runtime's long copy: exactly n bytes at any alignment, none around
// them, and a move to a lower address over its own source (a list's
// elements closing a gap) comes out whole.
TEST(Kernels, CopyMovesExactlyItsBytes) {
    Kernel k("rt.mem_copy_big");
    for (int64_t n : {0, 1, 7, 8, 63, 64, 65, 255, 256, 4099}) {
        for (int64_t off : {0, 1, 8, 13}) {
            std::vector<uint8_t> src(size_t(n + 32)), dst(size_t(n + 32), 0xEE);
            for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t(i * 7 + 3);
            k.as<Copy>()(dst.data() + off, src.data() + 5, n);
            for (int64_t i = 0; i < int64_t(dst.size()); ++i) {
                // The source begins at byte 5, so with off = 8 the destination byte 10 must equal
                // source byte 7. Bytes outside the moved range must still be 0xEE.
                uint8_t want = i >= off && i < off + n ? src[size_t(i - off + 5)] : 0xEE;
                ASSERT_EQ(dst[size_t(i)], want) << "n " << n << " offset " << off << " at " << i;
            }
        }
    }
    std::vector<uint8_t> v(600);
    for (size_t i = 0; i < v.size(); ++i) v[i] = uint8_t(i);
    std::vector<uint8_t> want = v;
    // The expected value is built by a forward copy within a second vector, which is allowed when
    // the destination starts below the source.
    std::copy(want.begin() + 8, want.end(), want.begin());
    k.as<Copy>()(v.data(), v.data() + 8, 592);
    EXPECT_EQ(v, want);
}

// The copy up over its own source (a list's tail moved for an insert):
// every length around the 16- and 64-byte steps, the destination on and
// off a 16-byte boundary, shifts shorter and longer than a step; the bytes
// moved come out whole and none around them changes. The same for the ymm
// steps where the processor has them.
TEST(Kernels, CopyBackMovesUpOverItsSource) {
    Kernel ok("rt.copy_hw_ok");
    // The probe decides whether the ymm kernel may be called at all; on a processor without those
    // instructions the call would fault.
    bool wide = reinterpret_cast<int64_t (*)()>(ok.mem)() != 0;
    for (std::string name : {"rt.mem_copy_back", "rt.copy_hw_back"}) {
        if (!wide && name == "rt.copy_hw_back") continue;
        Kernel k(name);
        for (int64_t n : {0, 8, 16, 56, 64, 72, 80, 120, 128, 136, 200, 4104}) {
            for (int64_t shift : {8, 16, 24, 64, 200}) {
                for (int64_t base : {8, 16, 40}) {
                    // At least 8 bytes stay free below the source and 56 above the moved block, so
                    // stray writes on either side land in the vector and are compared.
                    std::vector<uint8_t> v(size_t(n + shift + 96));
                    for (size_t i = 0; i < v.size(); ++i) v[i] = uint8_t(i * 13 + 1);
                    std::vector<uint8_t> want = v;
                    // memmove allows overlap, so it serves as the reference when shift is smaller
                    // than n. Comparing the whole vector also covers source bytes below the
                    // destination, which must survive.
                    std::memmove(want.data() + base + shift, want.data() + base, size_t(n));
                    k.as<Copy>()(v.data() + base + shift, v.data() + base, n);
                    ASSERT_EQ(v, want) << name << " n " << n << " shift " << shift << " base " << base;
                }
            }
        }
    }
}

namespace {

// The row by 128-bit arithmetic: op 0 z = a y, 1 z += a y, 2 z -= a y; the
// word carried out (for 2, the word to take from the next place); op 3
// z += a and 4 z -= a, 5 z = a + w and 6 z = a - w, the carry or borrow.
uint64_t row_ref(std::vector<uint64_t>& z, const std::vector<uint64_t>& a, int64_t n, uint64_t y, int64_t op,
                 const std::vector<uint64_t>& w) {
    uint64_t c = 0;
    for (size_t i = 0; i < size_t(n) && op >= 5; ++i) {
        // A difference below zero wraps in 128 bits and fills the upper half with ones, so one bit
        // of it is the borrow. For 0 - 1 the word is all ones and c is 1.
        unsigned __int128 t = op == 5 ? (unsigned __int128)a[i] + w[i] + c : (unsigned __int128)a[i] - w[i] - c;
        z[i] = uint64_t(t);
        c = uint64_t(t >> 64) & 1;
    }
    for (size_t i = 0; i < size_t(n) && (op == 3 || op == 4); ++i) {
        unsigned __int128 t = op == 3 ? (unsigned __int128)z[i] + a[i] + c : (unsigned __int128)z[i] - a[i] - c;
        z[i] = uint64_t(t);
        c = uint64_t(t >> 64) & 1;
    }
    for (size_t i = 0; i < size_t(n) && op < 3; ++i) {
        // The product of two full words plus a full carry is still below 2 to the power 128, so
        // nothing is lost here.
        unsigned __int128 p = (unsigned __int128)a[i] * y + c;
        uint64_t t = uint64_t(p);
        c = uint64_t(p >> 64);
        if (op == 0) {
            z[i] = t;
        } else if (op == 1) {
            z[i] += t;
            // The sum wrapped exactly when it is smaller than what was added, which is one more
            // carry.
            c += z[i] < t;
        } else {
            // The borrow is found before z changes; after the subtraction the comparison would no
            // longer tell. With z = 0 and t = 1 it adds 1 to c, and z becomes all ones.
            c += z[i] < t;
            z[i] -= t;
        }
    }
    return c;
}

}  // namespace

// Both forms (the mulx one where this processor has BMI2 and ADX) on words
// of all ones, which carry through every place, and on mixed words, for the
// lengths around the four-word step; the words past n stay as they were.
// The sums and differences take one form.
TEST(Kernels, LimbRowsEqualWideArithmetic) {
    Kernel k("rt.limb_hw_row"), ok("rt.limb_hw_adx");
    const uint64_t ONES = ~uint64_t(0);
    std::vector<int64_t> forms{0};
    if (ok.as<Flag>()() == 1) forms.push_back(1);
    // A fixed, nonzero start gives the same words on each run. Zero would stay zero under these
    // shifts.
    uint64_t seed = 0x9E3779B97F4A7C15ULL;
    auto next = [&] {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return seed;
    };
    for (int64_t adx : forms)
        for (int64_t op : {0, 1, 2, 3, 4, 5, 6})
            for (int64_t n = 0; n <= 13; ++n)
                for (int fill = 0; fill < 3; ++fill) {
                    // 0: a, z, y and w all ones; 1: mixed; 2: a all ones, z zero, y and w mixed.
                    std::vector<uint64_t> a(size_t(n) + 2, uint64_t(SENTINEL)), z(size_t(n) + 2, uint64_t(SENTINEL));
                    std::vector<uint64_t> w(size_t(n) + 2, uint64_t(SENTINEL));
                    uint64_t y = fill == 0 ? ONES : next();
                    for (size_t i = 0; i < size_t(n); ++i) {
                        a[i] = fill == 1 ? next() : ONES;
                        z[i] = fill == 0 ? ONES : fill == 1 ? next() : 0;
                        w[i] = fill == 0 ? ONES : next();
                    }
                    // The two-row sums read their second row at y.
                    if (op >= 5) y = uint64_t(reinterpret_cast<uintptr_t>(w.data()));
                    // Copied before the kernel overwrites z, and including the two filler words
                    // past n, so the comparison below covers them as well.
                    std::vector<uint64_t> want = z;
                    uint64_t c = row_ref(want, a, n, y, op, w);
                    uint64_t got = k.as<LimbRow>()(z.data(), a.data(), n, y, op, adx);
                    EXPECT_EQ(got, c) << "adx " << adx << " op " << op << " n " << n << " fill " << fill;
                    EXPECT_EQ(z, want) << "adx " << adx << " op " << op << " n " << n << " fill " << fill;
                }
}

}  // namespace kernels_cases
