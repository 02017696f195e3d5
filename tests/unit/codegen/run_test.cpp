// The MIR programs of tests/cases/codegen compiled to x86-64 executables and
// run, and the checks that look at more than a run.
//
// A case is NAME.mir: function texts (main and its helpers) read after the
// test runtime of run_support, which main ends through rt.exit. Leading "#"
// lines are comments; a "#: OPTION" line changes how the text is read:
//   sized-u8   u8 is the packed sized type, not the 8-byte char-like one.
//   x64-only   the case shows something of x86-64 alone (one of its kernels).
// Beside it, as in the other case folders: NAME.out and NAME.err (missing
// means empty) and NAME.status (missing means 0). A program that doesn't
// read or build shows "error: " and the reason on stderr, with status 1.
// Every case runs three times: as it is and with two sets of switches off;
// then once more built for AArch64 and run under qemu-aarch64, where
// NAME.a64.out, NAME.a64.err and NAME.a64.status, when present, stand for
// what that machine prints differently by design.
// ZYL_UPDATE=1 rewrites the expected files from the current output.
#include <gtest/gtest.h>

#include <algorithm>

#include "codegen/prep.hpp"
#include "codegen/regalloc.hpp"
#include "host/text.hpp"
#include "mir/ir/mir_read.hpp"
#include "run_support.hpp"
#include "a64/gen.hpp"
#include "x64/gen.hpp"

namespace run_cases {

using namespace zyl;
using zyl::testing_codegen::build_and_run;
using zyl::testing_codegen::read;

namespace {

const std::string CASES = std::string(ZYL_SOURCE_DIR) + "/tests/cases/codegen";

struct Outcome {
    std::string out, err;
    int status = 0;
};

std::string read_or_empty(const std::string& path) {
    auto t = fs::read_text(path);
    return t.ok() ? *t : std::string();
}

// Reads a case file into a module, or gives why it can't.
Result<mir::Module, std::string> load_case(const std::string& path,
                                          testing_codegen::Arch arch = testing_codegen::Arch::X64) {
    auto text = fs::read_text(path);
    if (!text.ok()) return err("cannot read " + path);
    std::vector<std::string> lines = text::lines(*text);
    bool sized_u8 = false;
    size_t at = 0;
    for (; at < lines.size() && text::starts_with(lines[at], "#"); ++at) {
        if (!text::starts_with(lines[at], "#: ")) continue;
        std::string opt = lines[at].substr(3);
        if (opt == "x64-only") continue;
        if (opt != "sized-u8") return err("line " + std::to_string(at + 1) + ": unknown option " + opt);
        sized_u8 = true;
    }
    while (at < lines.size() && lines[at].empty()) ++at;
    std::string funcs;
    for (size_t k = at; k < lines.size(); ++k) funcs += lines[k] + "\n";
    auto m = testing_codegen::read_program(funcs, int64_t(at) + 1, arch);
    if (!m.ok()) return m;
    if (sized_u8) {
        for (auto& f : m->funcs)
            for (auto& t : f.vals) {
                if (t == mir::Ty::U8()) t = mir::Ty::Sized(mir::IntKind::U8);
                if (t == mir::Ty::List(mir::Ty::U8())) t = mir::Ty::List(mir::Ty::Sized(mir::IntKind::U8));
            }
    }
    return m;
}

Outcome run_case(const Result<mir::Module, std::string>& m,
                 const std::vector<std::pair<std::string, std::string>>& env,
                 testing_codegen::Arch arch = testing_codegen::Arch::X64) {
    if (!m.ok()) return Outcome{"", "error: " + m.error() + "\n", 1};
    auto r = build_and_run(*m, env, arch);
    if (!r.built) return Outcome{"", "error: " + r.why + "\n", 1};
    return Outcome{r.out.out, r.out.err, r.out.status};
}

void write_expected(const std::string& base, const Outcome& o) {
    auto put = [&](const std::string& ext, const std::string& text) {
        std::string p = base + ext;
        if (text.empty()) {
            (void)fs::remove(p);
        } else {
            EXPECT_TRUE(fs::write_text(p, text).ok()) << "cannot write " << p;
        }
    };
    put(".out", o.out);
    put(".err", o.err);
    put(".status", o.status == 0 ? "" : std::to_string(o.status) + "\n");
}

}  // namespace

TEST(CodegenRun, Cases) {
    auto names = fs::list_dir(CASES);
    ASSERT_TRUE(names.ok()) << "cannot list " << CASES;
    std::vector<std::string> cases;
    for (const auto& n : *names)
        if (text::ends_with(n, ".mir")) cases.push_back(n.substr(0, n.size() - 4));
    std::sort(cases.begin(), cases.end());
    ASSERT_FALSE(cases.empty()) << "no cases in " << CASES;
    auto update = env::get("ZYL_UPDATE");
    bool updating = update && *update == "1";
    for (const std::string& name : cases) {
        std::string base = CASES + "/" + name;
        auto m = load_case(base + ".mir");
        Outcome want;
        if (updating) {
            want = run_case(m, {});
            write_expected(base, want);
        } else {
            std::string status = read_or_empty(base + ".status");
            want = Outcome{read_or_empty(base + ".out"), read_or_empty(base + ".err"),
                           status.empty() ? 0 : std::atoi(status.c_str())};
        }
        for (const auto& switches : {std::vector<std::pair<std::string, std::string>>{},
                                     {{"ZYL_OPT_OFF", "taildup,jumpline"}},
                                     {{"ZYL_OPT_OFF", "selfuse,mul3,holdconst,jmpshort"}}}) {
            Outcome got = run_case(m, switches);
            std::string where = name + (switches.empty() ? "" : " (" + switches[0].second + " off)");
            EXPECT_EQ(got.out, want.out) << where << ": stdout";
            EXPECT_EQ(got.err, want.err) << where << ": stderr";
            EXPECT_EQ(got.status, want.status) << where << ": status";
        }
    }
}

// The same programs built for AArch64 print, trap and exit as on x86-64.
TEST(CodegenRun, CasesOnAArch64) {
    auto names = fs::list_dir(CASES);
    ASSERT_TRUE(names.ok()) << "cannot list " << CASES;
    int64_t ran = 0;
    for (const auto& n : *names) {
        if (!text::ends_with(n, ".mir")) continue;
        std::string base = CASES + "/" + n.substr(0, n.size() - 4);
        if (read_or_empty(base + ".mir").find("\n#: x64-only\n") != std::string::npos) continue;
        auto expected = [&](const std::string& ext) {
            return read_or_empty(fs::exists(base + ".a64" + ext) ? base + ".a64" + ext : base + ext);
        };
        std::string status = expected(".status");
        Outcome want{expected(".out"), expected(".err"), status.empty() ? 0 : std::atoi(status.c_str())};
        Outcome got = run_case(load_case(base + ".mir", testing_codegen::Arch::A64), {}, testing_codegen::Arch::A64);
        EXPECT_EQ(got.out, want.out) << n << " on AArch64: stdout";
        EXPECT_EQ(got.err, want.err) << n << " on AArch64: stderr";
        EXPECT_EQ(got.status, want.status) << n << " on AArch64: status";
        ran += 1;
    }
    EXPECT_GT(ran, 0);
}

TEST(CodegenRun, ShrinkWrappedSaves) {
    // The case runs with the others; here the allocation of f shows that
    // only the path with the call saves a register.
    auto m = load_case(CASES + "/shrink_wrap_saves.mir");
    ASSERT_TRUE(m.ok()) << m.error();
    const mir::Func* f = nullptr;
    for (const auto& fn : m->funcs)
        if (fn.name == "f") f = &fn;
    ASSERT_NE(f, nullptr);
    mir::Func g = codegen::split_for_calls(codegen::split_edges(*f));
    codegen::Alloc al = codegen::allocate(g, x64::target());
    EXPECT_EQ(al.wrap, 1);
    ASSERT_EQ(al.region.size(), g.blocks.size());
    EXPECT_TRUE(al.region[1]);
    EXPECT_FALSE(al.region[2]);
    EXPECT_FALSE(al.saved.empty());
}

TEST(CodegenRun, HeldLoopExit) {
    // Too many values cross the call for the callee-saved registers, v20
    // among them: copied at the loop's exit, v20 itself crosses no call and
    // keeps a register inside the loop (holdexits); without, a stack slot.
    auto m = load_case(CASES + "/hold_loop_exit.mir");
    ASSERT_TRUE(m.ok()) << m.error();
    auto f = std::find_if(m->funcs.begin(), m->funcs.end(), [](const mir::Func& fn) { return fn.name == "f"; });
    ASSERT_NE(f, m->funcs.end());
    // On x86-64, whose five callee-saved registers the case outnumbers (it
    // runs on both machines with the other cases).
    codegen::Target target = x64::target();
    for (bool exits : {true, false}) {
        target.hold_exits = exits;
        mir::Func g = codegen::split_for_calls(codegen::split_edges(*f));
        codegen::Alloc al = codegen::allocate_holding(g, target);
        int64_t at = al.loc.at(20);
        EXPECT_EQ(at >= 0 && at < codegen::SLOT_BASE, exits) << "holdexits " << exits << ": " << at;
    }
}

TEST(CodegenRun, ShrinkWrappedManySaves) {
    // Two regions save: b1 (a call) and b3 (a loop with a call). The path
    // through b2 calls nothing and saves nothing; with one wrap block only
    // (wrapmany off) no block dominates both calls and the prologue saves.
    auto m = load_case(CASES + "/shrink_wrap_many.mir");
    ASSERT_TRUE(m.ok()) << m.error();
    const mir::Func* f = nullptr;
    for (const auto& fn : m->funcs)
        if (fn.name == "f") f = &fn;
    ASSERT_NE(f, nullptr);
    for (auto target : {x64::target(), a64::target()}) {
        mir::Func g = codegen::split_for_calls(codegen::split_edges(*f), true);
        codegen::Alloc al = codegen::allocate(g, target);
        // In layout order, which the tests of f's branches may change.
        mir::Ids wraps = al.wraps;
        std::sort(wraps.begin(), wraps.end());
        EXPECT_EQ(wraps, (mir::Ids{1, 3}));
        EXPECT_TRUE(al.early.empty());
        ASSERT_EQ(al.region.size(), g.blocks.size());
        for (int64_t b : {1, 3, 5, 6, 7}) EXPECT_TRUE(al.region[b]) << b;
        for (int64_t b : {0, 2, 4}) EXPECT_FALSE(al.region[b]) << b;
        EXPECT_FALSE(al.saved.empty());

        target.many_wraps = false;
        mir::Func one = codegen::split_for_calls(codegen::split_edges(*f), false);
        codegen::Alloc whole = codegen::allocate(one, target);
        EXPECT_EQ(whole.wrap, -1);
        EXPECT_FALSE(whole.saved.empty());
    }
}

namespace {

const std::string HEAD = "main.zyl:1:1: trap[test.trap]: ";

}  // namespace

// Not a file case: these reports carry addresses (a stack address, a
// string's place in the image), so only their start is checked.
TEST(CodegenRun, TrapsAndStackDepth) {
    // A stack limit above every address makes the next checked call trap.
    std::string depth = R"(fn main() int
  b0:
    v0 int = const 15
    v1 int = prim global(v0)
    v2 int = const -1
    v3 int = prim store64(v1, v2)
    v4 int = const 3
    v5 int = call g(v4)
    v6 unit = call rt.exit(v5)
    unreachable

fn g(v0 int) int
  b0(v0 int):
    return v0
)";
    mir::Module m = read(depth);
    for (auto& fn : m.funcs)
        if (fn.name == "main") fn.blocks[0].insts[5].site = int64_t(m.sites.size());
    m.sites.push_back(mir::Site{"stack.depth", mir::SiteKind::Call, "main.g", 2, 5, "main", 0, -1});
    auto r = build_and_run(m);
    ASSERT_TRUE(r.built) << r.why;
    EXPECT_EQ(r.out.status, 1);
    // Kind 11 passes no values: only the head and the callee are known.
    EXPECT_EQ(r.out.err.substr(0, 42), "main.zyl:2:5: trap[stack.depth]: main.g a=");
    // Without the site the call goes ahead.
    for (auto& fn : m.funcs)
        if (fn.name == "main") fn.blocks[0].insts[5].site = -1;
    r = build_and_run(m);
    ASSERT_TRUE(r.built) << r.why;
    EXPECT_EQ(r.out.status, 3);

    std::string trap = R"(fn main() int
  b0:
    v0 str = str #3
    v1 int = const 4
    trap v0, v1 !s0
    unreachable
)";
    mir::Module t = read(trap);
    t.strs.resize(4);
    t.strs[3] = "gone";
    t.funcs.back().blocks[0].insts[2].imm = 15;
    t.funcs.back().blocks[0].insts[2].name = "op";
    r = build_and_run(t);
    ASSERT_TRUE(r.built) << r.why;
    EXPECT_EQ(r.out.status, 1);
    EXPECT_EQ(r.out.err.substr(0, HEAD.size() + 5), HEAD + "op a=");
}

TEST(CodegenRun, SiteRuleChoosesTheTrapKind) {
    // This rt.trap exits with 100 + the kind the stub passed.
    auto kind_exit = mir::read_module(R"(# MIR (unstable) of main.zyl

fn rt.trap(v0 int, v1 int, v2 int, v3 str, v4 str, v5 str) unit
  b0(v0 int, v1 int, v2 int, v3 str, v4 str, v5 str):
    v6 int = const 100
    v7 int = add v0, v6
    v8 unit = call rt.exit(v7)
    unreachable
)");
    ASSERT_TRUE(kind_exit.ok()) << kind_exit.error();
    struct Row {
        const char* rule;
        int64_t kind;
        int status;
    } rows[] = {{"test.trap", 0, 100}, {"conc.atomic.5", 0, 116}, {"test.trap", 14, 114}, {"std.unreachable", 14, 117}};
    for (const Row& row : rows) {
        mir::Module m = read(R"(fn main() int
  b0:
    v0 int = const 1
    trap v0, v0 !s0
    unreachable
)");
        for (auto& f : m.funcs)
            if (f.name == "rt.trap") f = kind_exit->funcs[0];
        m.funcs.back().blocks[0].insts[1].imm = row.kind;
        m.sites[0].rule = row.rule;
        auto r = build_and_run(m);
        ASSERT_TRUE(r.built) << r.why;
        EXPECT_EQ(r.out.status, row.status) << row.rule << " " << row.kind;
    }
}

// Not a file case: it looks at the image's call rows and code.
TEST(CodegenRun, CallRowsAndTraceTable) {
    std::string text = R"(fn main() int
  b0:
    v0 int = const 3
    v1 int = call g(v0)
    v2 unit = call rt.exit(v1)
    unreachable

fn g(v0 int) int
  b0(v0 int):
    return v0
)";
    mir::Module m = read(text);
    mir::Func& main = m.funcs.back().name == "main" ? m.funcs.back() : m.funcs[m.funcs.size() - 2];
    main.blocks[0].insts[1].imm = mir::pos_word(0, 4, 9);
    auto img = x64::generate(m, mir::OptSwitches{});
    ASSERT_TRUE(img.ok()) << img.error().to_str();
    ASSERT_EQ(img->calls.size(), 1u);
    EXPECT_EQ(img->calls[0].pos, mir::pos_word(0, 4, 9));
    EXPECT_EQ(img->calls[0].func, "main");
    // The row's offset is just after a call instruction (E8 rel32).
    int64_t off = img->calls[0].off;
    EXPECT_EQ(img->code.at(off - 5), 0xE8);
    const int64_t* tab = img->funcs.find("trace.tab");
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(*tab % 8, 0);
    EXPECT_EQ(img->code.at(*tab), 1);
    auto r = build_and_run(m);
    ASSERT_TRUE(r.built) << r.why;
    EXPECT_EQ(r.out.status, 3);
}

}  // namespace run_cases
