// Only what the entry code reaches gets machine code: through calls and
// function addresses in the module, and through what the code placed
// names (a trap stub's call of rt.trap); every back end alike, and all of
// it with ZYL_OPT_OFF=dropfns.
#include <gtest/gtest.h>

#include <functional>

#include "a64/gen.hpp"
#include "mir/ir/mir_read.hpp"
#include "mir/opt/switches.hpp"
#include "x64/gen.hpp"

using namespace zyl;

namespace {

// g and k (which only g calls) are never reached; h only by its address,
// rt.trap only by main's trap stub.
const char* const MODULE = R"(# MIR (unstable) of main.zyl

fn main() int
  b0:
    v0 int = const 3
    v1 int = call f(v0)
    v2 int = fnaddr h()
    v3 int = icall v2, v1
    trap v3, v3 !s0
    unreachable

fn f(v0 int) int
  b0(v0 int):
    return v0

fn h(v0 int) int
  b0(v0 int):
    return v0

fn g(v0 int) int
  b0(v0 int):
    v1 int = call k(v0)
    return v1

fn k(v0 int) int
  b0(v0 int):
    return v0

fn rt.init(v0 int, v1 int) int
  b0(v0 int, v1 int):
    return v0

fn rt.exit(v0 int) int
  b0(v0 int):
    return v0

fn rt.trap(v0 int, v1 int, v2 int, v3 str, v4 str, v5 str) unit
  b0(v0 int, v1 int, v2 int, v3 str, v4 str, v5 str):
    v6 int = call rt.exit(v0)
    unreachable
)";

}  // namespace

TEST(Reach, OnlyReachedFunctionsGetCode) {
    auto m = mir::read_module(MODULE);
    ASSERT_TRUE(m.ok()) << m.error();
    using Gen = std::function<Result<codegen::Image, codegen::Fault>(const mir::OptSwitches&)>;
    struct Row {
        const char* target;
        Gen gen;
    } rows[] = {
        {"x86_64-linux", [&](const mir::OptSwitches& s) { return x64::generate(*m, s); }},
        {"x86_64-windows", [&](const mir::OptSwitches& s) { return x64::generate_windows(*m, s); }},
        {"aarch64-linux", [&](const mir::OptSwitches& s) { return a64::generate(*m, a64::LINUX, s); }},
        {"aarch64-windows", [&](const mir::OptSwitches& s) { return a64::generate(*m, a64::WINDOWS, s); }},
    };
    for (const Row& row : rows) {
        auto img = row.gen(mir::OptSwitches{});
        ASSERT_TRUE(img.ok()) << row.target << ": " << img.error().to_str();
        for (const char* name : {"main", "f", "h", "rt.trap", "rt.exit"}) EXPECT_TRUE(img->funcs.has(name)) << row.target << " " << name;
        for (const char* name : {"g", "k"}) EXPECT_FALSE(img->funcs.has(name)) << row.target << " " << name;
        // Every function has code again with the word off, the image no smaller.
        auto all = row.gen(mir::OptSwitches::parse("dropfns"));
        ASSERT_TRUE(all.ok()) << row.target << ": " << all.error().to_str();
        for (const auto& f : m->funcs) EXPECT_TRUE(all->funcs.has(f.name)) << row.target << " " << f.name;
        EXPECT_GT(all->code.size(), img->code.size()) << row.target;
    }
}
