// Declarations and what a round lowers: keys across modules, runtime
// functions on demand, lazy sources, primitives, call positions and the
// statement counters of instrumentation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "fixture.hpp"

namespace lower_test {
namespace {

std::vector<std::string> fn_names(const mir::Module& m) {
    std::vector<std::string> out;
    for (const auto& f : m.funcs)
        out.push_back(f.name);
    return out;
}

TEST(LowerDecls, KeysAcrossModules) {
    // Module functions carry their module's prefix, methods of str do not;
    // `geo.area` through the `use` alias calls the module function.
    auto r = lower(
        {source("use geo\nfn main()\n    print(geo.area(2))\n    print(\"x\".twice())\n"),
         source("fn area(n int) int\n    n * n\nfn str.twice(self) str\n    self\nfn helper()\n    return\n", "geo")});
    ASSERT_TRUE(r.ok()) << problems(r.error());
    EXPECT_EQ(text::join(fn_names(*r), " "), "main geo.area str.twice geo.helper rt.out_nl rt.out_str rt.out_int");
}

TEST(LowerDecls, GeneratedFilesTakeTheirModulesAliases) {
    // A generated file of module m names what m's ordinary files import; its
    // own alias of a name wins over theirs, and the earlier file wins a tie.
    auto run = [](const std::string& gen_text) {
        return lower({source("use m\nfn main()\n    print(m.g())\n"),
                      source("fn twice(n int) int\n    n * 2\n", "geo"),
                      source("fn twice(n int) int\n    n * 3\n", "alt"),
                      source("use geo as u\nfn f() int\n    1\n", "m", "m/a.zyl"),
                      source("use alt as u\nfn h() int\n    2\n", "m", "m/b.zyl"),
                      source(gen_text, "m", "gen:impl:m")});
    };
    auto shared = run("fn g() int\n    u.twice(2)\n");
    ASSERT_TRUE(shared.ok()) << problems(shared.error());
    std::string calls;
    for (const auto& f : shared->funcs)
        if (f.name == "m.g") calls = mir::func_text(f);
    EXPECT_NE(calls.find("geo.twice"), std::string::npos) << calls;
    auto own = run("use alt as u\nfn g() int\n    u.twice(2)\n");
    ASSERT_TRUE(own.ok()) << problems(own.error());
    for (const auto& f : own->funcs)
        if (f.name == "m.g") calls = mir::func_text(f);
    EXPECT_NE(calls.find("alt.twice"), std::string::npos) << calls;
}

TEST(LowerDecls, TestFunctionsAreNotLowered) {
    auto r = lower({source("@test\nfn check()\n    return\nfn main()\n    return\n")});
    ASSERT_TRUE(r.ok()) << problems(r.error());
    // rt.out_str is lowered always: the text builder's rewrite may call it.
    EXPECT_EQ(text::join(fn_names(*r), " "), "main rt.out_str");
}

TEST(LowerDecls, RuntimeFunctionsOnDemand) {
    // Only what is reached, plus the entries every build needs; a runtime
    // function reached from another runtime function is lowered too. The
    // names asked for form a stack, so the order is last asked, first done,
    // wave by wave: the calls of a wave's functions make the next. The order
    // is the executable's layout, the same on any number of threads (one
    // thread went depth first: a machine with one core wrote other bytes).
    const char* rt =
        "fn init()\n    return\nfn unused()\n    return\nfn out_nl()\n    flush()\n"
        "fn flush()\n    return\nfn out_int(n int)\n    return\n";
    for (size_t threads : {1, 2, 5}) {
        mir::OptSwitches sw;
        sw.threads = threads;
        auto r = lower({source("fn main()\n    print(1)\n")}, rt, sw);
        ASSERT_TRUE(r.ok()) << problems(r.error());
        EXPECT_EQ(text::join(fn_names(*r), " "), "main rt.out_nl rt.out_int rt.init rt.flush") << "threads " << threads;
    }
    // Two runtime files defining one name are refused.
    EXPECT_EQ(problems_of("fn main()\n    return\n", "fn out_nl()\n    return\nfn out_nl()\n    return\n"),
              "main.zyl:3:4 native.subset.1 runtime function `out_nl` is defined in two runtime files");
}

TEST(LowerDecls, RuntimeConstantsOfTheTarget) {
    // With the target known, a call of a runtime function that gives a
    // constant of target(), cpu(), literals and such calls is the constant,
    // so the branches it decides lower nothing they call; a body the back
    // end replaces (aes_hw_ok) is no constant. Lowered in waves side by
    // side (two threads), the same functions come out.
    const char* rt =
        "fn init()\n    if is_windows()\n        win_setup()\n    if not baked_on() or cpu() == 1\n"
        "        off_path()\n    if aes_hw_ok() == 1\n        hw_path()\n    if os_kind() != 0\n"
        "        elsewhere()\n"
        "fn is_windows() bool\n    target() == 3\nfn os_kind() int\n    target()\nfn baked_on() bool\n    true\n"
        "fn aes_hw_ok() int\n    0\nfn win_setup()\n    return\nfn off_path()\n    return\n"
        "fn hw_path()\n    return\nfn elsewhere()\n    return\n";
    const std::string all = "main rt.aes_hw_ok rt.baked_on rt.elsewhere rt.hw_path rt.init rt.is_windows rt.off_path "
                            "rt.os_kind rt.win_setup";
    struct Row {
        int64_t os, cpu;
        const char* off;
        size_t threads;
        std::string names;
    };
    const Row rows[] = {
        {0, 0, "", 1, "main rt.aes_hw_ok rt.hw_path rt.init"},
        {0, 0, "", 2, "main rt.aes_hw_ok rt.hw_path rt.init"},
        {1, 1, "", 2, "main rt.aes_hw_ok rt.elsewhere rt.hw_path rt.init rt.off_path"},
        {3, 0, "", 1, "main rt.aes_hw_ok rt.elsewhere rt.hw_path rt.init rt.win_setup"},
        {-1, -1, "", 2, all},
        {0, 0, "rtconst", 1, all},
        {0, 0, "rtconst,rtwaves", 2, all},
    };
    for (const Row& row : rows) {
        mir::OptSwitches sw = mir::OptSwitches::parse(row.off);
        sw.target_os = row.os;
        sw.target_cpu = row.cpu;
        sw.threads = row.threads;
        auto r = lower({source("fn main()\n    return\n")}, rt, sw);
        ASSERT_TRUE(r.ok()) << problems(r.error());
        std::vector<std::string> names = fn_names(*r);
        std::sort(names.begin(), names.end());
        EXPECT_EQ(text::join(names, " "), row.names) << "target " << row.os << " off " << row.off << " threads " << row.threads;
    }
}

TEST(LowerDecls, RuntimeProblemsNameTheRuntimeFile) {
    // The runtime is one joined text; a problem in it names the file it
    // came from and that file's own line, never the program's file.
    ast::Program rt = parse("fn out_nl()\n    return\nfn init()\n    missing_entry()\nfn out_nl()\n    return\n");
    rt.files = {ast::SourceFile{"rt/a.zyl", "rt", 0}, ast::SourceFile{"rt/b.zyl", "rt", 2}};
    auto r = mir::lower_sources({source("fn main()\n    return\n")}, rt, plain());
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(problems(r.error()),
              "rt/b.zyl:2:5 native.subset.1 not in the native subset yet: calling `missing_entry`\n"
              "rt/b.zyl:3:4 native.subset.1 runtime function `out_nl` is defined in two runtime files");
}

TEST(LowerDecls, LazySourcesReportOnlyWhatIsCalled) {
    // A lazy source's refused declaration stays quiet until a call names it;
    // its callable functions are lowered when called, and only then.
    mir::Source lazy =
        source("fn good(n int) int\n    n\nfn bad(x Thing)\n    return\nfn idle()\n    return\n", "", "prelude.zyl");
    auto quiet = lower_package_src({source("fn main()\n    print(good(1))\n"), lazy});
    ASSERT_TRUE(quiet.ok()) << problems(quiet.error());
    EXPECT_EQ(text::join(fn_names(*quiet), " "), "main good rt.out_nl rt.out_int rt.out_str");
    auto loud = lower_package_src({source("fn main()\n    bad(1)\n"), lazy});
    ASSERT_FALSE(loud.ok());
    EXPECT_EQ(problems(loud.error()),
              "prelude.zyl:3:8 native.subset.1 parameter `x`: its type isn't in the native subset yet");
}

TEST(LowerDecls, PrimitivesInRuntimeCode) {
    // Runtime code reaches the machine through primitives; in program code
    // the same names are ordinary (and here undeclared) functions.
    const char* rt =
        "fn out_nl()\n"
        "    a := load64(8)\n"
        "    store64(a, 1)\n"
        "    w := fn_addr(\"rt.worker_main\")\n"
        "    n := import_call(\"write\", a, w)\n"
        "fn worker_main()\n    return\n";
    auto r = lower({source("fn main()\n    print(\"\")\n")}, rt);
    ASSERT_TRUE(r.ok()) << problems(r.error());
    EXPECT_EQ(fns(r, {"rt.out_nl"}),
              "fn rt.out_nl() unit\n"
              "  b0:\n"
              "    v0 int = const 8\n"
              "    v1:a int = prim load64(v0)\n"
              "    v2 int = const 1\n"
              "    prim store64(v1:a, v2)\n"
              "    v3:w int = prim fn_addr:rt.worker_main()\n"
              "    v4:n int = call libsys.write(v1:a, v3:w)\n"
              "    return");
    EXPECT_EQ(text::join(fn_names(*r), " "), "main rt.out_nl rt.worker_main");
    EXPECT_EQ(problems_of("fn main()\n    x := load64(8)\n", rt),
              "main.zyl:2:10 native.subset.1 not in the native subset yet: calling `load64`");
    EXPECT_EQ(problems_of("fn main()\n    print(\"\")\n", "fn out_nl()\n    w := fn_addr(name())\n"),
              "main.zyl:2:22 native.subset.1 not in the native subset yet: a computed symbol name");
}

TEST(LowerDecls, CallsCarryTheirPositionOutsideRuntimeCode) {
    const char* rt = "fn out_nl()\n    flush()\nfn flush()\n    return\n";
    // g and h call each other: calls inside a cycle keep their trap sites.
    auto r = lower({source("fn main()\n    print(\"\")\n"), source("fn g()\n    h()\nfn h()\n    g()\n", "m")}, rt);
    ASSERT_TRUE(r.ok()) << problems(r.error());
    for (const auto& f : r->funcs) {
        for (const auto& b : f.blocks) {
            for (const auto& i : b.insts) {
                if (i.opcode != mir::Opcode::Call) continue;
                if (f.name == "m.g") {
                    EXPECT_EQ(i.imm, mir::pos_word(1, 2, 5));
                    ASSERT_GE(i.site, 0);
                    const mir::Site& s = r->sites[i.site];
                    EXPECT_EQ(s.rule + " " + std::string(mir::site_kind_text(s.kind)) + " " + s.op + " " + s.func, "err.trap.1 call h m.g");
                    EXPECT_EQ(s.file, 1);
                } else if (text::starts_with(f.name, "rt.")) {
                    EXPECT_EQ(i.imm, 0) << f.name;
                    EXPECT_EQ(i.site, -1) << f.name;
                }
            }
        }
    }
}

TEST(LowerDecls, StatementCountersWhenInstrumentationAsks) {
    const std::string src = "fn main()\n    x := 1\n    y := 2\n";
    EXPECT_EQ(main_of(src), "fn main() unit\n  b0:\n    return");
    setenv("ZYL_INSTRUMENT", "counts", 1);
    std::string counted = main_of(src);
    unsetenv("ZYL_INSTRUMENT");
    EXPECT_EQ(counted,
              "fn main() unit\n  b0:\n"
              "    v0 int = const 0\n    call rt.instr_count(v0)\n"
              "    v2 int = const 1\n    call rt.instr_count(v2)\n    return");
}

}  // namespace
TEST(LowerDecls, LazyTextMethodsOfHeldTypes) {
    // A lazy type's `to_str` is lowered, uncalled, when a lowered value holds
    // the type, also through a list field of another struct; a type that no
    // value holds keeps its method unlowered.
    mir::Source lazy = source(
        "struct P\n    x int\nfn P.to_str(self) str\n    \"p\"\n"
        "struct Q\n    y int\nfn Q.to_str(self) str\n    \"q\"\n"
        "struct R\n    z int\nfn R.to_str(self) str\n    \"r\"\n",
        "", "prelude.zyl");
    auto r = lower_package_src({source("struct W\n    qs List[Q]\n"
                                       "fn main()\n    p := P(x: 1)\n    w := W(qs: [])\n    print(p.x)\n"
                                       "    print(w.qs.len())\n"),
                                lazy});
    ASSERT_TRUE(r.ok()) << problems(r.error());
    EXPECT_EQ(text::join(fn_names(*r), " "), "main P.to_str Q.to_str rt.out_nl rt.out_int rt.out_str");
}

}  // namespace lower_test
