// The C call kernel, run in this process: a frame's words reach a C
// function's registers and stack, and its results come back into the frame.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstring>

#include "x64/kernels.hpp"

using namespace zyl;
using namespace zyl::x64;

namespace {

// Six integer registers, eight float registers and three stack words.
extern "C" int64_t wide(int64_t a, int64_t b, int64_t c, int64_t d, int64_t e, int64_t f, double x0, double x1,
                        double x2, double x3, double x4, double x5, double x6, double x7, int64_t s0, double s1,
                        int64_t s2) {
    return a + 2 * b + 3 * c + 4 * d + 5 * e + 6 * f + int64_t(x0 + x1 + x2 + x3 + x4 + x5 + x6 + x7) * 1000 +
           s0 * 100000 + int64_t(s1) * 10000000 + s2 * 1000000000;
}

struct Pair {
    int64_t a;
    int64_t b;
};
extern "C" Pair pair(int64_t a, int64_t b) { return Pair{b, a}; }
extern "C" double half(double x) { return x / 2; }

using Kernel = void (*)(int64_t*);

class KernelRun : public ::testing::Test {
protected:
    void SetUp() override {
        Asm a = new_asm();
        kernel_ffi_ccall(a);
        ASSERT_TRUE(a.resolve_labels().ok());
        size = a.code.size();
        mem = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(mem, MAP_FAILED);
        std::memcpy(mem, a.code.data(), size);
        ASSERT_EQ(mprotect(mem, size, PROT_READ | PROT_EXEC), 0);
        run = reinterpret_cast<Kernel>(mem);
    }
    void TearDown() override {
        if (mem && mem != MAP_FAILED) munmap(mem, size);
    }
    static int64_t bits(double x) {
        int64_t b;
        std::memcpy(&b, &x, 8);
        return b;
    }
    static double value(int64_t b) {
        double x;
        std::memcpy(&x, &b, 8);
        return x;
    }
    void* mem = nullptr;
    size_t size = 0;
    Kernel run = nullptr;
};

TEST_F(KernelRun, ArgumentsInRegistersAndOnTheStack) {
    int64_t frame[32] = {};
    frame[0] = int64_t(&wide);
    for (int k = 0; k < 6; ++k) frame[1 + k] = k + 1;
    for (int k = 0; k < 8; ++k) frame[9 + k] = bits(0.5 + k);
    frame[18] = 3;
    frame[25] = 8;
    frame[26] = 7;
    frame[27] = bits(4.0);  // a float past the eighth goes on the stack too
    frame[28] = 2;
    run(frame);
    EXPECT_EQ(frame[19], wide(1, 2, 3, 4, 5, 6, 0.5, 1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5, 7, 4.0, 2));
}

TEST_F(KernelRun, ResultWords) {
    // Two integer words in rax and rdx; a float in xmm0.
    int64_t frame[32] = {};
    frame[0] = int64_t(&pair);
    frame[1] = 11;
    frame[2] = 22;
    run(frame);
    EXPECT_EQ(frame[19], 22);
    EXPECT_EQ(frame[20], 11);
    std::memset(frame, 0, sizeof frame);
    frame[0] = int64_t(&half);
    frame[9] = bits(5.0);
    run(frame);
    EXPECT_EQ(value(frame[21]), 2.5);
}

}  // namespace
