// The Windows x64 C call kernel and the C callback adapter, run in this
// process: the C side is compiled with the Windows convention (ms_abi), the
// program side is a System V function, whose argument registers are those of
// the generated code's own convention.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstring>

#include "codegen/image_tables.hpp"
#include "mir/ir/mir.hpp"
#include "obj/link.hpp"
#include "x64/gen.hpp"
#include "x64/kernels.hpp"

using namespace zyl;
using namespace zyl::x64;

namespace {

#define MS __attribute__((ms_abi))

// Positions 0-3 by position in either register kind, then the stack.
extern "C" MS double win_mixed(double x0, int64_t i1, double x2, int64_t i3, int64_t s4, double s5, int64_t s6) {
    return x0 + 10 * double(i1) + 100 * x2 + 1000 * double(i3) + 10000 * double(s4) + 100000 * s5 +
           1000000 * double(s6);
}
extern "C" MS int64_t win_ints(int64_t a, int64_t b, int64_t c, int64_t d, int64_t e) {
    return a + 2 * b + 3 * c + 4 * d + 5 * e;
}
extern "C" MS int64_t win_none() { return 77; }

int64_t bits(double x) {
    int64_t b;
    std::memcpy(&b, &x, 8);
    return b;
}
double value(int64_t b) {
    double x;
    std::memcpy(&x, &b, 8);
    return x;
}

// Executable copy of some code; freed with the object.
struct Code {
    void* mem = MAP_FAILED;
    size_t size = 0;
    explicit Code(const std::vector<uint8_t>& bytes) : size(bytes.size()) {
        mem = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mem == MAP_FAILED) return;
        std::memcpy(mem, bytes.data(), size);
        mprotect(mem, size, PROT_READ | PROT_EXEC);
    }
    ~Code() {
        if (mem != MAP_FAILED) munmap(mem, size);
    }
    Code(const Code&) = delete;
    Code& operator=(const Code&) = delete;
};

using Kernel = void (*)(int64_t*);

std::vector<uint8_t> win_kernel() {
    Asm a = new_asm();
    kernel_ffi_ccall(a, true);
    EXPECT_TRUE(a.resolve_labels().ok());
    return a.code;
}

TEST(WinCcall, FiveArgumentsAndFloatsByPosition) {
    Code k(win_kernel());
    ASSERT_NE(k.mem, MAP_FAILED);
    auto run = reinterpret_cast<Kernel>(k.mem);
    int64_t frame[32] = {};
    frame[0] = int64_t(&win_mixed);
    frame[9] = bits(1.0);   // xmm0
    frame[2] = 2;           // rdx
    frame[11] = bits(3.0);  // xmm2
    frame[4] = 4;           // r9
    frame[18] = 3;
    frame[26] = 5;
    frame[27] = bits(6.0);
    frame[28] = 7;
    run(frame);
    EXPECT_EQ(value(frame[21]), win_mixed(1.0, 2, 3.0, 4, 5, 6.0, 7));
    std::memset(frame, 0, sizeof frame);
    frame[0] = int64_t(&win_ints);
    for (int i = 0; i < 4; ++i) frame[1 + i] = i + 1;
    frame[18] = 1;
    frame[26] = 5;
    run(frame);
    EXPECT_EQ(frame[19], win_ints(1, 2, 3, 4, 5));
}

TEST(WinCcall, StackRoomAndResultWords) {
    // k words reserve the shadow area plus k words, rounded to 16 bytes.
    Asm a = new_asm();
    kernel_ffi_ccall(a, true);
    const std::vector<uint8_t> add47 = {0x48, 0x83, 0xC0, 0x2F};
    EXPECT_NE(std::search(a.code.begin(), a.code.end(), add47.begin(), add47.end()), a.code.end());
    Code k(win_kernel());
    auto run = reinterpret_cast<Kernel>(k.mem);
    int64_t frame[32] = {};
    for (int w = 19; w <= 22; ++w) frame[w] = -1;
    frame[0] = int64_t(&win_none);
    run(frame);
    EXPECT_EQ(frame[19], 77);
    // Every result word is written, whatever the function's result is.
    for (int w = 20; w <= 22; ++w) EXPECT_NE(frame[w], -1) << w;
}

// The program side of the callbacks: ints then floats, as the internal
// convention counts them.
int64_t got[8];
double gotf[8];
extern "C" int64_t body_mixed(int64_t a, int64_t c, int64_t d, int64_t f, int64_t g, double b, double e) {
    got[0] = a, got[1] = c, got[2] = d, got[3] = f, got[4] = g;
    gotf[0] = b, gotf[1] = e;
    return 99;
}
extern "C" double body_floats(double a, double b, double c, double d) { return a + 2 * b + 3 * c + 4 * d; }
extern "C" int64_t body_none() { return 5; }

mir::Func callback(const std::string& name, const std::vector<mir::Ty>& params) {
    mir::Func f;
    f.name = name;
    for (size_t k = 0; k < params.size(); ++k) {
        f.params.push_back(int64_t(k));
        f.vals.push_back(params[k]);
    }
    return f;
}

// The adapter of f, its call of f.name + ".zyl" pointed at body, in memory.
std::vector<uint8_t> adapter(const mir::Func& f, void* body, codegen::Image& img) {
    EXPECT_TRUE(gen_cb_adapter(img, f).ok());
    std::vector<uint8_t> code = img.code;
    // Room for an absolute jump to the body after the adapter.
    int64_t jmp_at = int64_t(code.size());
    code.insert(code.end(), {0x48, 0xB8});
    uint64_t addr = uint64_t(body);
    for (int k = 0; k < 8; ++k) code.push_back(uint8_t(addr >> (8 * k)));
    code.insert(code.end(), {0xFF, 0xE0});
    for (const auto& r : img.relocs) {
        EXPECT_EQ(r.sym, f.name + ".zyl");
        EXPECT_EQ(r.kind, "rel32");
        int64_t d = jmp_at - (r.at + 4 + r.tail);
        for (int k = 0; k < 4; ++k) code[size_t(r.at + k)] = uint8_t(uint64_t(d) >> (8 * k));
    }
    return code;
}

TEST(CbAdapter, SevenMixedParametersArriveWhole) {
    using mir::Ty;
    codegen::Image img = codegen::new_image();
    mir::Func f = callback("cb#3", {Ty::Int(), Ty::Float(), Ty::Int(), Ty::Int(), Ty::Float(), Ty::Int(), Ty::Int()});
    Code c(adapter(f, reinterpret_cast<void*>(&body_mixed), img));
    ASSERT_NE(c.mem, MAP_FAILED);
    const int64_t* at = img.funcs.find("cb#3");
    ASSERT_TRUE(at);
    EXPECT_EQ(*at, 0);
    EXPECT_EQ(img.relocs.size(), 1u);
    using Fn = int64_t(MS*)(int64_t, double, int64_t, int64_t, double, int64_t, int64_t);
    auto fn = reinterpret_cast<Fn>(c.mem);
    EXPECT_EQ(fn(1, 2.5, 3, 4, 5.5, 6, 7), 99);
    EXPECT_EQ(got[0], 1);
    EXPECT_EQ(got[1], 3);
    EXPECT_EQ(got[2], 4);
    EXPECT_EQ(got[3], 6);
    EXPECT_EQ(got[4], 7);
    EXPECT_EQ(gotf[0], 2.5);
    EXPECT_EQ(gotf[1], 5.5);
}

TEST(CbAdapter, FloatsInPlaceAndNoParameters) {
    using mir::Ty;
    codegen::Image img = codegen::new_image();
    mir::Func f = callback("cb#1", {Ty::Float(), Ty::Float(), Ty::Float(), Ty::Float()});
    Code c(adapter(f, reinterpret_cast<void*>(&body_floats), img));
    using Fn = double(MS*)(double, double, double, double);
    EXPECT_EQ(reinterpret_cast<Fn>(c.mem)(1, 2, 3, 4), body_floats(1, 2, 3, 4));
    // No vmovapd at all: every float already sits in its register.
    Asm probe = new_asm();
    probe.vmov_rr(XMM1, XMM2);
    EXPECT_EQ(std::search(img.code.begin(), img.code.end(), probe.code.begin(), probe.code.begin() + 2),
              img.code.end());

    codegen::Image none = codegen::new_image();
    Code n(adapter(callback("cb#2", {}), reinterpret_cast<void*>(&body_none), none));
    using Fn0 = int64_t(MS*)();
    EXPECT_EQ(reinterpret_cast<Fn0>(n.mem)(), 5);
    // rsi, rdi and xmm6..15 saved and restored: ten movdqu stores.
    int stores = 0, loads = 0;
    for (size_t k = 2; k + 1 < none.code.size(); ++k) {
        bool f3 = none.code[k - 1] == 0xF3 || none.code[k - 2] == 0xF3;
        if (f3 && none.code[k] == 0x0F && none.code[k + 1] == 0x7F) stores += 1;
        if (f3 && none.code[k] == 0x0F && none.code[k + 1] == 0x6F) loads += 1;
    }
    EXPECT_EQ(stores, 10);
    EXPECT_EQ(loads, 10);
}

TEST(CbAdapter, TooManyParametersAreAnInternalError) {
    codegen::Image img = codegen::new_image();
    std::vector<mir::Ty> ints(7, mir::Ty::Int());
    auto r = gen_cb_adapter(img, callback("cb#9", ints));
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().message.find("six integer-like"), std::string::npos);
    std::vector<mir::Ty> floats(9, mir::Ty::Float());
    EXPECT_FALSE(gen_cb_adapter(img, callback("cb#9", floats)).ok());
}

}  // namespace
