// A program lowered and optimised on several threads comes out as on one:
// the functions the lowering cleans up side by side, the module passes that
// work on each function apart and the verifier's runs keep their order.
#include <gtest/gtest.h>

#include "fixture.hpp"

namespace lower_threads_test {

using namespace lower_test;

// Enough functions that every thread takes a share: loops and branches for
// the clean-up, optional and record results for the result passes, short
// callees for the inlining, repeated pure calls for the call sharing.
std::string many_functions(int n) {
    std::string z = "struct Pt\n    x int\n    y int\n\n";
    for (int i = 0; i < n; ++i) {
        std::string k = std::to_string(i), prev = i ? "f" + std::to_string(i - 1) + "(n / 2)" : "0";
        z += "fn f" + k + "(n int) int\n    mut s := 0\n    mut k := 0\n    while k < n\n"
             "        if k % 3 == 0\n            s += k * " + k + "\n        else\n            s -= 1\n"
             "        k += 1\n    s + " + prev + "\n\n";
        z += "fn pt" + k + "(a int) Pt\n    Pt(x: a, y: a + " + k + ")\n\n";
        z += "fn some" + k + "(a int) int?\n    if a > " + k + "\n        return none\n    a\n\n";
        z += "fn twice" + k + "(a int) int\n    sq(a) + sq(a) + pt" + k + "(a).y\n\n";
    }
    z += "fn sq(a int) int\n    a * a\n\nfn main()\n    mut t := 0\n";
    for (int i = 0; i < n; i += 7) {
        std::string k = std::to_string(i);
        z += "    t += f" + k + "(20) + twice" + k + "(t)\n    if some" + k + "(t % 9) != none\n        t += 1\n";
    }
    return z + "    print(t)\n";
}

TEST(LowerThreads, SameModuleForAnyThreadCount) {
    std::vector<mir::Source> srcs{source(many_functions(200))};
    std::optional<ast::Program> rt = parse(PRINT_RT);
    mir::OptSwitches one, four;
    four.threads = 4;
    auto a = mir::lower_sources(srcs, rt, one);
    auto b = mir::lower_sources(srcs, rt, four);
    ASSERT_TRUE(a.ok()) << problems(a.error());
    ASSERT_TRUE(b.ok()) << problems(b.error());
    ASSERT_GT(a->funcs.size(), size_t(4 * 128));
    EXPECT_EQ(mir::module_text(*b), mir::module_text(*a));
}

// The sweeps that pass the runtime's functions by and work on the others in
// place give the module of the sweeps that copy every function, on one
// thread and on several, for a whole lowered program.
TEST(LowerThreads, SweepsInPlaceAsCopying) {
    std::vector<mir::Source> srcs{source(many_functions(160))};
    std::optional<ast::Program> rt = parse(PRINT_RT);
    auto built = [&](const std::string& off, size_t threads) {
        mir::OptSwitches s = mir::OptSwitches::parse(off);
        s.threads = threads;
        auto m = mir::lower_sources(srcs, rt, s);
        EXPECT_TRUE(m.ok()) << off << " " << threads << ": " << problems(m.error());
        return m.ok() ? mir::module_text(*m) : std::string();
    };
    std::string copying = built("idlesweep,sweepmove", 4);
    ASSERT_NE(copying.find("fn rt."), std::string::npos);
    for (const auto& [off, threads] : std::vector<std::pair<std::string, size_t>>{
             {"", 4}, {"", 1}, {"idlesweep", 4}, {"sweepmove", 4}, {"idlesweep,sweepmove", 1}})
        EXPECT_EQ(built(off, threads), copying) << off << " " << threads;
}

// The problems of functions cleaned up side by side keep their files and
// order: a refusal in each of two files, among many functions.
TEST(LowerThreads, ProblemsAsOnOneThread) {
    std::string bad = "fn bad() int\n    x := 1\n";
    std::vector<mir::Source> srcs{source(many_functions(150) + bad), source(bad + "fn ok() int\n    1\n", "m")};
    std::optional<ast::Program> rt = parse(PRINT_RT);
    mir::OptSwitches one, four;
    four.threads = 4;
    auto a = mir::lower_sources(srcs, rt, one);
    auto b = mir::lower_sources(srcs, rt, four);
    ASSERT_FALSE(a.ok());
    ASSERT_FALSE(b.ok());
    EXPECT_EQ(problems(b.error()), problems(a.error()));
    EXPECT_NE(problems(a.error()).find("m/m.zyl:"), std::string::npos) << problems(a.error());
}

}  // namespace lower_threads_test
