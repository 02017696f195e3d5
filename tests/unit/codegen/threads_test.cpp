// The back ends generate functions side by side: the image comes out as on
// one thread, its code, relocations, data and call table in function order.
#include <gtest/gtest.h>

#include "a64/gen.hpp"
#include "mir/ir/mir_read.hpp"
#include "x64/gen.hpp"

using namespace zyl;

namespace codegen_threads_test {

// Enough functions that every thread takes a share, with calls, checked
// arithmetic (trap texts), a float constant and a C callback for Windows.
std::string module_text(int n) {
    std::string t = "# MIR (unstable) of main.zyl\n\n";
    for (int i = 0; i < n; ++i) {
        // The calls form a chain: f0 calls leaf, f1 calls f0, and with n = 600 main calls f599. So
        // a call's target is a different function, which another thread may be generating.
        std::string k = std::to_string(i), callee = i ? "f" + std::to_string(i - 1) : "leaf";
        // The site number wraps at 40, so f1, f41 and f81 all name !s1 and functions far apart
        // refer to the same trap site.
        t += "fn f" + k + "(v0 int) int\n  b0(v0 int):\n    v1 int = const " + k + "\n    v2 int = call " + callee +
             "(v0)\n    v3 int = add v2, v1 !s" + std::to_string(i % 40) + "\n    v4 float = fconst 1.5\n"
             "    return v3\n\n";
    }
    t += "fn leaf(v0 int) int\n  b0(v0 int):\n    return v0\n\n";
    // The callback calls f3 by name, so n must be at least 4.
    t += "fn cb#0(v0 int) int\n  b0(v0 int):\n    v1 int = call f3(v0)\n    return v1\n\n";
    t += "fn main() int\n  b0:\n    v0 int = const 1\n    v1 int = call f" + std::to_string(n - 1) +
         "(v0)\n    return v1";
    return t;
}

// Flattens the image into one string, so that a single comparison covers bytes, offsets and the
// order of the entries in each table.
std::string image_text(const codegen::Image& img) {
    std::string out(img.code.begin(), img.code.end());
    out += "|" + std::string(img.data.begin(), img.data.end()) + "|";
    for (const auto& r : img.relocs) out += std::to_string(r.at) + r.kind + r.sym + std::to_string(r.tail) + ";";
    for (const auto& c : img.calls) out += std::to_string(c.off) + "," + c.func + ";";
    for (const auto& [name, at] : img.funcs) out += name + "@" + std::to_string(at) + ";";
    for (const auto& [name, at] : img.data_syms) out += name + "@" + std::to_string(at) + ";";
    for (const auto& f : img.frames) out += std::to_string(f.start) + "-" + std::to_string(f.end) + ";";
    return out;
}

TEST(GenThreads, SameImageForAnyThreadCount) {
    auto m = mir::read_module(module_text(600));
    ASSERT_TRUE(m.ok()) << m.error();
    // The two differ in the thread count alone; any other switch set on one side could change the
    // code and break the comparison.
    mir::OptSwitches one, four;
    four.threads = 4;
    using Gen = std::function<Result<codegen::Image, codegen::Fault>(const mir::OptSwitches&)>;
    // The generators hold m by reference, and both runs of a back end read the same module.
    const std::pair<const char*, Gen> back_ends[] = {
        {"x86_64-linux", [&](const mir::OptSwitches& sw) { return x64::generate(*m, sw); }},
        {"x86_64-windows", [&](const mir::OptSwitches& sw) { return x64::generate_windows(*m, sw); }},
        {"aarch64-linux", [&](const mir::OptSwitches& sw) { return a64::generate(*m, a64::LINUX, sw); }},
        {"aarch64-windows", [&](const mir::OptSwitches& sw) { return a64::generate(*m, a64::WINDOWS, sw); }},
    };
    for (const auto& [target, gen] : back_ends) {
        auto a = gen(one);
        auto b = gen(four);
        // A failed ASSERT leaves the test, so a and b are dereferenced only when both hold an
        // image.
        ASSERT_TRUE(a.ok()) << target << ": " << a.error().to_str();
        ASSERT_TRUE(b.ok()) << target << ": " << b.error().to_str();
        // Two empty images would compare equal; this lower bound shows that there was real work to
        // put in order.
        EXPECT_GT(a->relocs.size(), size_t(600)) << target;
        // Compared inside EXPECT_TRUE, a mismatch prints the target; EXPECT_EQ would print both
        // texts, raw code bytes included.
        EXPECT_TRUE(image_text(*a) == image_text(*b)) << target;
    }
}

}  // namespace codegen_threads_test
