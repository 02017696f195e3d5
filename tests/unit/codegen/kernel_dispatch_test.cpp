// The generator assembles a kernel in place of the body of every function
// of a reserved name, and compiles the other names' bodies.
#include <gtest/gtest.h>

#include "mir/ir/mir_read.hpp"
#include "mir/opt/switches.hpp"
#include "x64/gen.hpp"

using namespace zyl;

namespace {

std::vector<uint8_t> kernel_bytes(const std::string& name) {
    codegen::Image img;
    auto r = x64::gen_kernel(img, name, mir::OptSwitches{});
    EXPECT_TRUE(r.ok()) << name;
    int64_t at = img.funcs.get_or(name, 0);
    return std::vector<uint8_t>(img.code.begin() + at, img.code.end());
}

}  // namespace

TEST(KernelDispatch, ReservedNamesGetTheirKernels) {
    std::string text = "# MIR (unstable) of main.zyl\n";
    for (const char* name : {"rt.vec_axpyi", "rt.vec_axpyf", "rt.vec_escape", "rt.vec_mm", "f"})
        text += std::string("\nfn ") + name + "(v0 int) int\n  b0(v0 int):\n    return v0\n";
    auto m = mir::read_module(text);
    ASSERT_TRUE(m.ok()) << m.error();
    // Nothing calls them: every function gets its code.
    auto img = x64::generate(*m, mir::OptSwitches::parse("dropfns"));
    ASSERT_TRUE(img.ok()) << img.error().to_str();
    for (const char* name : {"rt.vec_axpyi", "rt.vec_axpyf", "rt.vec_escape"}) {
        std::vector<uint8_t> want = kernel_bytes(name);
        int64_t at = img->funcs.get_or(name, -1);
        ASSERT_GE(at, 0) << name;
        EXPECT_EQ(at % 32, 0) << name;
        ASSERT_LE(size_t(at) + want.size(), img->code.size()) << name;
        EXPECT_TRUE(std::equal(want.begin(), want.end(), img->code.begin() + at)) << name;
    }
    // Not a kernel on x86-64: its body is compiled, and it is far shorter.
    int64_t mm = img->funcs.get_or("rt.vec_mm", -1), f = img->funcs.get_or("f", -1);
    ASSERT_GE(mm, 0);
    EXPECT_LT(f - mm, 40);
}
