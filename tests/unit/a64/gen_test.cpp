// The AArch64 code generator on small hand-written MIR: the code shapes it
// promises (read back through llvm-mc's disassembler), the switches that
// turn shapes off, and its internal errors.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "a64/gen.hpp"
#include "a64/kernels.hpp"
#include "codegen/regalloc.hpp"
#include "host/sys.hpp"
#include "host/text.hpp"
#include "mir/ir/mir_read.hpp"
#include "mir/opt/switches.hpp"
#include "temp_dir.hpp"

using namespace zyl;

namespace {

// Functions of a test stand one after the other; the text form wants an
// empty line between them.
mir::Module module_of(const std::string& funcs) {
    std::string text;
    for (size_t k = 0; k < funcs.size(); ++k) {
        if (k > 0 && funcs.compare(k, 3, "fn ") == 0 && funcs[k - 1] == '\n') text += "\n";
        text += funcs[k];
    }
    auto m = mir::read_module("# MIR (unstable) of main.zyl\n\n" + text);
    EXPECT_TRUE(m.ok()) << (m.ok() ? "" : m.error());
    if (!m.ok()) return {};
    for (auto& s : m->sites) {
        s.rule = "test.trap";
        s.line = 1;
        s.col = 1;
        s.func = "f";
    }
    return *m;
}

// Every function gets its code, whether the entry reaches it or not.
Result<codegen::Image, codegen::Fault> build(const mir::Module& m, const std::string& off = "") {
    return a64::generate(m, a64::LINUX, mir::OptSwitches::parse(off.empty() ? "dropfns" : off + ",dropfns"));
}

// The words of one function: from its offset to the next function's.
std::vector<uint32_t> words_of(const codegen::Image& img, const std::string& name) {
    int64_t from = img.funcs.get_or(name, -1);
    int64_t to = int64_t(img.code.size());
    for (const auto& [n, off] : img.funcs.entries())
        if (off > from && off < to) to = off;
    std::vector<uint32_t> w;
    for (int64_t k = from; from >= 0 && k + 4 <= to; k += 4)
        w.push_back(uint32_t(img.code[k]) | uint32_t(img.code[k + 1]) << 8 | uint32_t(img.code[k + 2]) << 16 |
                    uint32_t(img.code[k + 3]) << 24);
    return w;
}

// One line of assembly text per word, as llvm-mc reads it back.
std::vector<std::string> disasm(const std::vector<uint32_t>& words) {
    std::string dir = zyl::test_support::make_temp_dir("zyl-a64gen");
    if (dir.empty()) return {};
    std::string in = dir + "/in.txt", out = dir + "/out.txt";
    {
        std::ofstream f(in);
        for (uint32_t w : words) {
            char line[64];
            std::snprintf(line, sizeof line, "0x%02x 0x%02x 0x%02x 0x%02x\n", w & 0xFF, (w >> 8) & 0xFF,
                          (w >> 16) & 0xFF, w >> 24);
            f << line;
        }
    }
    std::string cmd = "llvm-mc --disassemble -triple=aarch64 -mattr=+lse " + in + " >" + out + " 2>/dev/null";
    EXPECT_EQ(system(cmd.c_str()), 0) << "llvm-mc failed (is the llvm package installed?)";
    std::ifstream f(out);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(f, line)) {
        size_t a = line.find_first_not_of(" \t");
        if (a == std::string::npos || line[a] == '.') continue;
        std::string s = line.substr(a);
        for (char& c : s)
            if (c == '\t') c = ' ';
        lines.push_back(s);
    }
    std::string rm = "rm -rf " + dir;
    (void)system(rm.c_str());
    return lines;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
}

int count_prefix(const std::vector<std::string>& lines, const std::string& p) {
    int n = 0;
    for (const auto& l : lines)
        if (l.rfind(p, 0) == 0) n += 1;
    return n;
}

std::vector<std::string> code_of(const std::string& text, const std::string& name, const std::string& off = "") {
    auto img = build(module_of(text), off);
    EXPECT_TRUE(img.ok()) << (img.ok() ? "" : img.error().message);
    if (!img.ok()) return {};
    return disasm(words_of(*img, name));
}

}  // namespace

TEST(A64Gen, FrameLimit) {
    // A salloc of b bytes takes (b + 7) / 8 + 1 slot words: 4095 words fit
    // the frame, 4096 do not.
    const std::string text =
        "fn main() int\n"
        "  b0:\n"
        "    v0 int = salloc \n"
        "    return v0\n";
    for (int64_t bytes : {int64_t(8 * 4094), int64_t(8 * 4095)}) {
        mir::Module m = module_of(text);
        m.funcs[0].blocks[0].insts[0].imm = bytes;
        ASSERT_EQ(codegen::salloc_slots(bytes), bytes / 8 + 1);
        auto img = build(m);
        if (bytes / 8 + 1 <= 4095) {
            EXPECT_TRUE(img.ok()) << img.error().message;
        } else {
            ASSERT_FALSE(img.ok());
            EXPECT_EQ(img.error().message, "a64: frame of 32768 bytes is too large");
            EXPECT_EQ(img.error().rule, "native.build.2");
        }
    }
}

TEST(A64Gen, UnknownOpcodeStops) {
    mir::Module m = module_of(
        "fn main() int\n"
        "  b0:\n"
        "    v0 int = const 1\n"
        "    v1 int = add v0, v0\n"
        "    return v1\n");
    m.funcs[0].blocks[0].insts[1].opcode = mir::Opcode::Invalid;
    auto img = build(m);
    ASSERT_FALSE(img.ok());
    EXPECT_EQ(img.error().message.rfind("a64: no code for `", 0), 0u) << img.error().message;
}

TEST(A64Gen, ConstantsAndThePool) {
    auto lines = code_of(
        "fn f(v0 int) int\n"
        "  b0(v0 int):\n"
        "    v1 int = const 1311768467463790320\n"
        "    v2 int = add v0, v1\n"
        "    v3 int = bxor v2, v1\n"
        "    v4 int = const 281470681743360\n"
        "    v5 int = add v3, v4\n"
        "    v6 int = const 1085102592571150095\n"
        "    v7 int = band v5, v6\n"
        "    return v7\n"
        "fn main() int\n"
        "  b0:\n"
        "    v0 int = const 1\n"
        "    v1 int = call f(v0)\n"
        "    return v1\n",
        "f");
    std::string s = joined(lines);
    // 0x123456789ABCDEF0 twice: one entry, two literal loads.
    EXPECT_EQ(count_prefix(lines, "ldr x"), 2) << s;
    // 0x0000FFFF00000000 is one movz; the mask is one and with an immediate.
    EXPECT_NE(s.find(", #281470681743360\n"), std::string::npos) << s;
    EXPECT_NE(s.find("and x"), std::string::npos) << s;
    EXPECT_NE(s.find("#0xf0f0f0f0f0f0f0f"), std::string::npos) << s;
    EXPECT_EQ(count_prefix(lines, "movk"), 0) << s;
}

TEST(A64Gen, BranchesOnCompares) {
    const std::string text =
        "fn f(v0 int, v1 int) int\n"
        "  b0(v0 int, v1 int):\n"
        "    v2 int = const 5\n"
        "    v3 bool = lt v0, v2\n"
        "    branch v3, b1(), b2()\n"
        "  b1:\n"
        "    v4 int = const 0\n"
        "    v5 bool = eq v1, v4\n"
        "    branch v5, b2(), b3()\n"
        "  b2:\n"
        "    return v0\n"
        "  b3:\n"
        "    return v1\n"
        "fn main() int\n"
        "  b0:\n"
        "    v0 int = const 1\n"
        "    v1 int = call f(v0, v0)\n"
        "    return v1\n";
    auto lines = code_of(text, "f");
    std::string s = joined(lines);
    EXPECT_NE(s.find(", #5\n"), std::string::npos) << s;
    EXPECT_EQ(count_prefix(lines, "cmp x"), 1) << s;
    EXPECT_EQ(count_prefix(lines, "b.lt") + count_prefix(lines, "b.ge"), 1) << s;
    EXPECT_EQ(count_prefix(lines, "cbz") + count_prefix(lines, "cbnz"), 1) << s;
    EXPECT_EQ(count_prefix(lines, "cset"), 0) << s;
}

TEST(A64Gen, SwitchIsSevenInstructionsAndATable) {
    auto img = build(module_of(
        "fn f(v0 int) int\n"
        "  b0(v0 int):\n"
        "    switch v0, [b1(), b2(), b3(), b4()]\n"
        "  b1:\n"
        "    v1 int = const 10\n"
        "    return v1\n"
        "  b2:\n"
        "    v2 int = const 20\n"
        "    return v2\n"
        "  b3:\n"
        "    v3 int = const 30\n"
        "    return v3\n"
        "  b4:\n"
        "    v4 int = const 40\n"
        "    return v4\n"
        "fn main() int\n"
        "  b0:\n"
        "    v0 int = const 1\n"
        "    v1 int = call f(v0)\n"
        "    return v1\n"),
                     "switchchain");
    ASSERT_TRUE(img.ok()) << img.error().message;
    auto w = words_of(*img, "f");
    size_t br = 0;
    while (br < w.size() && w[br] != 0xD61F0200u) ++br;  // br x16
    ASSERT_LT(br, w.size());
    ASSERT_GE(br, 6u);
    auto lines = disasm(std::vector<uint32_t>(w.begin() + long(br) - 6, w.begin() + long(br) + 1));
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0].rfind("cmp x", 0), 0u) << joined(lines);
    EXPECT_NE(lines[0].find(", #3"), std::string::npos) << joined(lines);
    EXPECT_EQ(lines[1].rfind("b.hs", 0), 0u) << joined(lines);
    EXPECT_EQ(lines[2].rfind("adr x17", 0), 0u) << joined(lines);
    EXPECT_EQ(lines[3].rfind("add x17, x17, x", 0), 0u) << joined(lines);
    EXPECT_NE(lines[3].find(", lsl #2"), std::string::npos) << joined(lines);
    EXPECT_EQ(lines[4], "ldrsw x16, [x17]");
    EXPECT_EQ(lines[5], "add x16, x17, x16");
    // Three table words follow, each the distance from itself to its case.
    ASSERT_GE(w.size(), br + 4);
    for (size_t k = 1; k <= 3; ++k) {
        int32_t d = int32_t(w[br + k]);
        EXPECT_EQ(d % 4, 0);
        EXPECT_GT(d, 0);
    }
}

namespace {

// A loop whose cases jump back to a chain of `hops` jump blocks before the
// switch block.
std::string dispatch_text(int hops) {
    std::ostringstream t;
    t << "fn run(v0 int) int\n"
         "  b0(v0 int):\n"
         "    v1 int = const 1\n"
         "    jump b1(v0)\n";
    int v = 10;
    for (int k = 1; k <= hops; ++k) {
        t << "  b" << k << "(v" << v << " int):\n";
        t << "    v" << v + 1 << " int = add v" << v << ", v1\n";
        t << "    jump b" << k + 1 << "(v" << v + 1 << ")\n";
        v += 2;
    }
    int sw = hops + 1;
    t << "  b" << sw << "(v" << v << " int):\n";
    t << "    v" << v + 1 << " int = const 3\n";
    t << "    v" << v + 2 << " int = band v" << v << ", v" << v + 1 << "\n";
    t << "    switch v" << v + 2 << ", [b" << sw + 1 << "(), b" << sw + 2 << "(), b" << sw + 3 << "()]\n";
    t << "  b" << sw + 1 << ":\n    jump b1(v" << v << ")\n";
    t << "  b" << sw + 2 << ":\n    v" << v + 3 << " int = add v" << v << ", v" << v << "\n    jump b1(v" << v + 3
      << ")\n";
    t << "  b" << sw + 3 << ":\n    return v" << v << "\n";
    t << "fn main() int\n  b0:\n    v0 int = const 1\n    v1 int = call run(v0)\n    return v1\n";
    return t.str();
}

int replays(const std::string& text, const std::string& off) {
    auto img = build(module_of(text), off);
    EXPECT_TRUE(img.ok()) << (img.ok() ? "" : img.error().message);
    if (!img.ok()) return -1;
    int n = 0;
    for (uint32_t w : words_of(*img, "run"))
        if (w == 0xD61F0200u) n += 1;
    return n - 1;
}

}  // namespace

TEST(A64Gen, DispatchReplay) {
    // Three jump blocks and the switch block: four blocks, replayed at the
    // jumps back; a fourth jump block makes the chain too long.
    // The switch's four runs would take compares: the table is kept.
    EXPECT_GT(replays(dispatch_text(3), "switchchain"), 0);
    EXPECT_EQ(replays(dispatch_text(4), "switchchain"), 0);
    EXPECT_EQ(replays(dispatch_text(3), "switchchain,taildup"), 0);
}

TEST(A64Gen, MultiplyAddFusion) {
    const std::string text =
        "fn f(v0 int, v1 int, v2 int) int\n"
        "  b0(v0 int, v1 int, v2 int):\n"
        "    v3 int = mul v0, v1\n"
        "    v4 int = add v2, v3\n"
        "    v5 int = mul v4, v1\n"
        "    v6 int = sub v0, v5\n"
        "    v7 int = const 8\n"
        "    v8 int = mul v6, v7\n"
        "    v9 int = add v2, v8\n"
        "    return v9\n"
        "fn main() int\n"
        "  b0:\n"
        "    v0 int = const 1\n"
        "    v1 int = call f(v0, v0, v0)\n"
        "    return v1\n";
    auto on = code_of(text, "f");
    std::string s = joined(on);
    EXPECT_EQ(count_prefix(on, "madd"), 1) << s;
    EXPECT_EQ(count_prefix(on, "msub"), 1) << s;
    EXPECT_NE(s.find(", lsl #3"), std::string::npos) << s;
    EXPECT_EQ(count_prefix(on, "mul"), 0) << s;
    auto off = code_of(text, "f", "madd");
    std::string o = joined(off);
    EXPECT_EQ(count_prefix(off, "madd") + count_prefix(off, "msub"), 0) << o;
    EXPECT_EQ(count_prefix(off, "mul"), 2) << o;
}

TEST(A64Gen, NinthIntegerArgumentOnTheStack) {
    std::ostringstream t;
    t << "fn f(v0 int, v1 int, v2 int, v3 int, v4 int, v5 int, v6 int, v7 int, v8 int) int\n"
         "  b0(v0 int, v1 int, v2 int, v3 int, v4 int, v5 int, v6 int, v7 int, v8 int):\n"
         "    v9 int = add v0, v8\n"
         "    return v9\n"
         "fn main() int\n"
         "  b0:\n";
    for (int k = 0; k < 9; ++k) t << "    v" << k << " int = const " << 100 + k << "\n";
    t << "    v9 int = call f(v0, v1, v2, v3, v4, v5, v6, v7, v8)\n    return v9\n";
    auto caller = code_of(t.str(), "main");
    std::string c = joined(caller);
    size_t sub = c.find("sub sp, sp, #16"), store = c.find(", [sp]\n"), call = c.find("bl "),
           add = c.find("add sp, sp, #16");
    ASSERT_NE(sub, std::string::npos) << c;
    ASSERT_NE(store, std::string::npos) << c;
    ASSERT_NE(call, std::string::npos) << c;
    ASSERT_NE(add, std::string::npos) << c;
    EXPECT_TRUE(sub < store && store < call && call < add) << c;
    auto callee = joined(code_of(t.str(), "f"));
    EXPECT_NE(callee.find(", [x29, #16]"), std::string::npos) << callee;
}

TEST(A64Gen, TrapStubsNameTheirTexts) {
    auto m = module_of(
        "fn f(v0 int, v1 int) int\n"
        "  b0(v0 int, v1 int):\n"
        "    v2 int = add v0, v1 !s0\n"
        "    return v2\n"
        "fn main() int\n"
        "  b0:\n"
        "    v0 int = const 1\n"
        "    v1 int = call f(v0, v0)\n"
        "    return v1\n");
    auto img = build(m);
    ASSERT_TRUE(img.ok()) << img.error().message;
    EXPECT_TRUE(img->data_syms.has("d:h0"));
    EXPECT_TRUE(img->data_syms.has("d:t0"));
    EXPECT_TRUE(img->data_syms.has("d:o+"));
    std::string s = joined(disasm(words_of(*img, "f")));
    EXPECT_NE(s.find("adds x"), std::string::npos) << s;
    EXPECT_NE(s.find("b.vs"), std::string::npos) << s;
    EXPECT_NE(s.find("brk #0"), std::string::npos) << s;
    int traps = 0;
    for (const auto& r : img->relocs)
        if (r.sym == "rt.trap") traps += 1;
    EXPECT_EQ(traps, 1);
}

TEST(A64Gen, EntryCodeOfEachSystem) {
    mir::Module m = module_of("fn main() int\n  b0:\n    v0 int = const 0\n    return v0\n");
    struct Case {
        int64_t os;
        std::vector<std::string> code;  // "adrp" stands for any adrp line
        std::vector<std::string> syms;
    } cases[] = {
        // x18 points at the main thread's call-depth word, global word 15;
        // argc and argv lie on the initial stack.
        {a64::LINUX,
         {"mov x29, #0", "adrp", "add x18, x18, #120", "ldr x0, [sp]", "add x1, sp, #8", "bl", "bl", "mov x0, #0",
          "bl", "brk #0"},
         {"globals", "rt.init", "main", "rt.exit"}},
        // dyld passes argc and argv in x0 and x1; x18 is the system's.
        {a64::MACOS,
         {"mov x29, #0", "bl", "bl", "mov x0, #0", "bl", "brk #0"},
         {"rt.init", "main", "rt.exit"}},
        // No depth limit in the thread block yet; two zero words for the
        // arguments; ExitProcess should rt.exit return.
        {a64::WINDOWS,
         {"mov x29, #0", "sub sp, sp, #16", "mov x16, #0", "str x16, [x18, #40]", "str x16, [sp]", "str x16, [sp, #8]",
          "mov x0, #0",
          "mov x1, sp", "bl", "bl", "mov x0, #0", "bl", "adrp", "add x16, x16, #0", "ldr x16, [x16]", "blr x16",
          "brk #0"},
         {"rt.init", "main", "rt.exit", "imp:ExitProcess", "imp:ExitProcess"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(a64::target_name(c.os));
        auto img = a64::generate(m, c.os, mir::OptSwitches{});
        ASSERT_TRUE(img.ok()) << img.error().message;
        EXPECT_EQ(img->entry, 0);
        int64_t len = 4 * int64_t(c.code.size());
        std::vector<uint32_t> w;
        for (int64_t k = 0; k < len; k += 4)
            w.push_back(uint32_t(img->code[k]) | uint32_t(img->code[k + 1]) << 8 | uint32_t(img->code[k + 2]) << 16 |
                        uint32_t(img->code[k + 3]) << 24);
        auto lines = disasm(w);
        ASSERT_EQ(lines.size(), c.code.size()) << joined(lines);
        for (size_t k = 0; k < lines.size(); ++k) {
            const std::string& want = c.code[k];
            bool prefix = want == "adrp" || want == "bl";
            EXPECT_TRUE(prefix ? lines[k].rfind(want + " ", 0) == 0 : lines[k] == want) << k << ": " << lines[k];
        }
        // main follows the entry code directly.
        EXPECT_EQ(img->funcs.get_or("main", -1), len);
        std::vector<std::string> syms;
        for (const auto& r : img->relocs)
            if (r.at < len) syms.push_back(r.sym);
        EXPECT_EQ(syms, c.syms);
    }
}

TEST(A64Gen, KernelNamesTakeTheKernelsCode) {
    // Whatever MIR body a function of a kernel's name has, its code is the
    // kernel's; both C call names get the same kernel.
    auto img = build(module_of(
        "fn rt.vec_axpyi(v0 int) int\n"
        "  b0(v0 int):\n"
        "    return v0\n"
        "fn rt.ffi_ccall(v0 int) int\n"
        "  b0(v0 int):\n"
        "    return v0\n"
        "fn rt.ffi_ccall_win(v0 int) int\n"
        "  b0(v0 int):\n"
        "    return v0\n"
        "fn main() int\n"
        "  b0:\n"
        "    v0 int = const 0\n"
        "    return v0\n"));
    ASSERT_TRUE(img.ok()) << img.error().message;
    for (const char* name : {"rt.vec_axpyi", "rt.ffi_ccall"}) {
        a64::Asm k = a64::new_asm();
        a64::gen_kernel(k, name);
        ASSERT_TRUE(k.resolve_labels().ok());
        int64_t at = img->funcs.get_or(name, -1);
        ASSERT_GE(at, 0);
        ASSERT_LE(at + k.len(), int64_t(img->code.size()));
        EXPECT_TRUE(std::equal(k.code.begin(), k.code.end(), img->code.begin() + at)) << name;
    }
    EXPECT_EQ(words_of(*img, "rt.ffi_ccall"), words_of(*img, "rt.ffi_ccall_win"));
}

TEST(A64Gen, PoolOutOfReachTakesWideMoves) {
    // A constant loaded at the start of a function whose code runs past the
    // 1 MiB reach of the literal load is built with wide moves instead.
    mir::Module m = module_of(
        "fn f(v0 int) int\n"
        "  b0(v0 int):\n"
        "    v1 int = const 1311768467463790320\n"
        "    v2 int = add v0, v1\n"
        "    return v2\n"
        "fn main() int\n"
        "  b0:\n"
        "    v0 int = const 1\n"
        "    v1 int = call f(v0)\n"
        "    return v1\n");
    mir::Func& f = m.funcs[0];
    auto& insts = f.blocks[0].insts;
    int64_t last = 2;
    for (int k = 0; k < 270000; ++k) {
        int64_t v = int64_t(f.vals.size());
        f.vals.push_back(mir::Ty::Int());
        f.names.push_back("");
        insts.push_back(mir::inst(v, mir::Opcode::Bxor, {last, 0}));
        last = v;
    }
    insts.push_back(mir::inst(int64_t(f.vals.size()), mir::Opcode::Add, {last, 1}));
    f.vals.push_back(mir::Ty::Int());
    f.names.push_back("");
    f.blocks[0].term = mir::return_of(int64_t(f.vals.size()) - 1);
    auto img = build(m);
    ASSERT_TRUE(img.ok()) << img.error().message;
    auto w = words_of(*img, "f");
    int literal = 0, movk = 0;
    for (uint32_t x : w) {
        if ((x & 0xFF000000u) == 0x58000000u) literal += 1;
        if ((x & 0xFF800000u) == 0xF2800000u) movk += 1;
    }
    EXPECT_EQ(literal, 0);
    EXPECT_EQ(movk, 6);
}

// ---- Division, constant multiplication, shifts, primitives, vectors ----

namespace {

// f(v0) with one instruction OP applied to v0 and the constant K, as text.
std::string unary_with_const(const std::string& op, int64_t k, const std::string& ty = "int") {
    return "fn f(v0 int) " + ty + "\n  b0(v0 int):\n    v1 int = const " + std::to_string(k) + "\n    v2 " + ty +
           " = " + op + " v0, v1\n    return v2\n"
           "fn main() int\n  b0:\n    v0 int = const 1\n    v1 int = call f(v0)\n    return v1\n";
}

std::vector<std::string> code_of_module(const mir::Module& m, const std::string& name, const std::string& off = "") {
    auto img = build(m, off);
    EXPECT_TRUE(img.ok()) << (img.ok() ? "" : img.error().message);
    if (!img.ok()) return {};
    return disasm(words_of(*img, name));
}

// Whether the lines hold the pattern's lines one after the other; "R" in a
// pattern stands for any register number, with its "x" ("wR" for a w one).
bool has_run(const std::vector<std::string>& lines, const std::vector<std::string>& pattern) {
    for (size_t at = 0; at + pattern.size() <= lines.size(); ++at) {
        bool ok = true;
        for (size_t k = 0; ok && k < pattern.size(); ++k) {
            const std::string& p = pattern[k];
            const std::string& l = lines[at + k];
            size_t i = 0, j = 0;
            while (ok && i < p.size()) {
                if (p[i] == 'R' && (i + 1 == p.size() || !std::isalnum(static_cast<unsigned char>(p[i + 1])))) {
                    size_t e = j;
                    if (e < l.size() && l[e] == 'x') ++e;
                    size_t digits = e;
                    while (e < l.size() && std::isdigit(static_cast<unsigned char>(l[e]))) ++e;
                    if (e == digits) ok = false;
                    j = e;
                    ++i;
                } else if (j < l.size() && l[j] == p[i]) {
                    ++i;
                    ++j;
                } else {
                    ok = false;
                }
            }
            if (j != l.size()) ok = false;
        }
        if (ok) return true;
    }
    return false;
}

// The module with f's second instruction checked at a new site.
mir::Module checked_at(mir::Module m, const std::string& op) {
    m.funcs[0].blocks[0].insts[1].site = int64_t(m.sites.size());
    m.sites.push_back(mir::Site{"test.trap", mir::SiteKind::Arith, op, 1, 1, "f", 0, -1});
    return m;
}

// f(v0, v1) = v0 OP v1, checked or not, with its argument values.
std::string binary(const std::string& op, bool checked) {
    return "fn f(v0 int, v1 int) int\n  b0(v0 int, v1 int):\n    v2 int = " + op + " v0, v1" +
           (checked ? " !s0" : "") + "\n    return v2\n"
           "fn main() int\n  b0:\n    v0 int = const 1\n    v1 int = call f(v0, v0)\n    return v1\n";
}

}  // namespace

TEST(A64Gen, DivisionByConstantsInTheirThreeForms) {
    // By 8: the shift form with its bias for negative dividends.
    auto by8 = code_of(unary_with_const("div", 8), "f");
    EXPECT_TRUE(has_run(by8, {"asr x8, R, #63", "lsr x8, x8, #61", "add x8, R, x8", "asr R, x8, #3"})) << joined(by8);
    auto rem8 = code_of(unary_with_const("rem", 8), "f");
    EXPECT_TRUE(has_run(rem8, {"add x8, R, x8", "asr x8, x8, #3", "lsl x8, x8, #3", "sub R, R, x8"})) << joined(rem8);
    // By 2 the bias is the sign bit alone; by 2^40 still the shift form.
    auto by2 = code_of(unary_with_const("div", 2), "f");
    EXPECT_TRUE(has_run(by2, {"lsr x8, R, #63", "add x8, R, x8", "asr R, x8, #1"})) << joined(by2);
    auto big2 = code_of(unary_with_const("div", int64_t(1) << 40), "f");
    EXPECT_TRUE(has_run(big2, {"lsr x8, x8, #24", "add x8, R, x8", "asr R, x8, #40"})) << joined(big2);
    // By 7: the magic multiplier from the pool, the signed high product and
    // the correction for a negative dividend.
    auto by7 = code_of(unary_with_const("div", 7), "f");
    EXPECT_TRUE(has_run(by7, {"smulh x8, R, x17", "add x8, x8, R", "asr x8, x8, #2", "lsr x17, R, #63",
                              "add x8, x8, x17"}))
        << joined(by7);
    EXPECT_EQ(count_prefix(by7, "sdiv"), 0) << joined(by7);
    // By 2^31 + 1: the hardware form, unchecked as the divisor is a constant.
    auto big = code_of(unary_with_const("div", 2147483649), "f");
    EXPECT_TRUE(has_run(big, {"mov x17, #1", "movk x17, #32768, lsl #16", "sdiv R, R, x17"})) << joined(big);
    EXPECT_EQ(count_prefix(big, "cbz"), 0) << joined(big);
    // A remainder by 3 marked "nnm": the unsigned high product, no sign
    // correction, and msub for the remainder.
    mir::Module nnm = module_of(unary_with_const("rem", 3));
    nnm.funcs[0].blocks[0].insts[1].name = "nnm";
    auto r3 = code_of_module(nnm, "f");
    EXPECT_TRUE(has_run(r3, {"umulh x8, R, x17", "lsr x8, x8, #1", "mov x17, #3", "msub R, x8, x17, R"})) << joined(r3);
    EXPECT_EQ(count_prefix(r3, "smulh"), 0) << joined(r3);
}

TEST(A64Gen, CheckedHardwareDivision) {
    auto div = code_of(binary("div", true), "f");
    std::string s = joined(div);
    EXPECT_EQ(count_prefix(div, "cbz"), 1) << s;
    EXPECT_EQ(count_prefix(div, "cmn"), 1) << s;
    EXPECT_EQ(count_prefix(div, "negs"), 1) << s;
    EXPECT_EQ(count_prefix(div, "b.vs"), 1) << s;
    EXPECT_EQ(count_prefix(div, "sdiv"), 1) << s;
    // The remainder of the smallest integer by -1 is 0 without a test.
    auto rem = code_of(binary("rem", true), "f");
    EXPECT_EQ(count_prefix(rem, "cbz"), 1) << joined(rem);
    EXPECT_EQ(count_prefix(rem, "cmn"), 0) << joined(rem);
    EXPECT_TRUE(has_run(rem, {"sdiv x8, R, R"})) << joined(rem);
    EXPECT_EQ(count_prefix(rem, "msub"), 1) << joined(rem);
    // Unchecked, the hardware alone.
    auto plain = code_of(binary("div", false), "f");
    EXPECT_EQ(count_prefix(plain, "cbz") + count_prefix(plain, "cmn"), 0) << joined(plain);
}

TEST(A64Gen, MultiplicationByConstants) {
    struct Case {
        int64_t k;
        const char* off;
        const char* want;  // a line that must be there
        const char* never;
    } cases[] = {
        {5, "", "add R, R, R, lsl #2", "mul "},
        {9, "", "add R, R, R, lsl #3", "mul "},
        {5, "mul3", "mul R, R, x17", "add "},
        {1024, "", "lsl R, R, #10", "mul "},
        {1024, "mul3", "lsl R, R, #10", "mul "},
        {6, "", "mul R, R, x17", "lsl "},
        {-4, "", "mul R, R, x17", "lsl "},
    };
    for (const Case& c : cases) {
        auto lines = code_of(unary_with_const("mul", c.k), "f", c.off);
        std::string s = joined(lines);
        EXPECT_TRUE(has_run(lines, {c.want})) << c.k << " " << c.off << "\n" << s;
        EXPECT_EQ(count_prefix(lines, c.never), 0) << c.k << " " << c.off << "\n" << s;
    }
    // A checked multiplication by 8 keeps its overflow test.
    mir::Module m = checked_at(module_of(unary_with_const("mul", 8)), "*");
    auto checked = code_of_module(m, "f");
    EXPECT_EQ(count_prefix(checked, "smulh"), 1) << joined(checked);
    EXPECT_EQ(count_prefix(checked, "lsl"), 0) << joined(checked);
}

TEST(A64Gen, Shifts) {
    auto by63 = code_of(unary_with_const("shl", 63), "f");
    EXPECT_TRUE(has_run(by63, {"lsl R, R, #63"})) << joined(by63);
    auto sar = code_of(unary_with_const("shr", 5), "f");
    EXPECT_TRUE(has_run(sar, {"asr R, R, #5"})) << joined(sar);
    // A constant count of 64 goes through the register form, which shifts
    // by the count modulo 64 when unchecked ...
    auto by64 = code_of(unary_with_const("shl", 64), "f");
    EXPECT_TRUE(has_run(by64, {"mov x17, #64", "lsl R, R, x17"})) << joined(by64);
    EXPECT_EQ(count_prefix(by64, "b.hi"), 0) << joined(by64);
    // ... and always traps when checked; a register count is tested too.
    mir::Module m = checked_at(module_of(unary_with_const("shl", 64)), "<<");
    auto checked = code_of_module(m, "f");
    EXPECT_TRUE(has_run(checked, {"mov x17, #64", "cmp x17, #63"})) << joined(checked);
    EXPECT_EQ(count_prefix(checked, "b.hi"), 1) << joined(checked);
    auto reg = code_of(binary("shr", true), "f");
    EXPECT_TRUE(has_run(reg, {"cmp R, #63"})) << joined(reg);
    EXPECT_EQ(count_prefix(reg, "asr"), 1) << joined(reg);
}

namespace {

// f(v0, v1) running one primitive on its parameters, as text.
std::string prim_fn(const std::string& call, const std::string& ty = "int") {
    return "fn f(v0 int, v1 int) " + ty + "\n  b0(v0 int, v1 int):\n    v2 " + ty + " = prim " + call +
           "\n    return v2\n"
           "fn main() int\n  b0:\n    v0 int = const 1\n    v1 int = call f(v0, v0)\n    return v1\n";
}

// An image of f alone, generated for the system os (the whole program's
// entry code exists for Linux only).
Result<codegen::Image, codegen::Fault> func_for(const mir::Module& m, int64_t os) {
    codegen::Image img;
    a64::SiteList sites{m.sites};
    auto r = a64::gen_func(img, m, sites, m.funcs.at(0), os, mir::OptSwitches{});
    if (!r.ok()) return err(r.error());
    return img;
}

}  // namespace

TEST(A64Gen, PrimitiveSequences) {
    struct Case {
        const char* call;
        std::vector<std::string> run;
    } cases[] = {
        // Indexed: displacement 16, scale 8; the index register scaled by
        // the access width.
        {"load64(v0, v1) +259", {"add x16, R, #16", "ldr R, [x16, R, lsl #3]"}},
        {"load64(v0, v1) +3", {"ldr R, [R, R, lsl #3]"}},
        {"load64(v0) +24", {"ldr R, [R, #24]"}},
        {"load8(v0, v1) +0", {"ldrb wR, [R, R]"}},
        {"store8(v0, v1) +4", {"strb wR, [R, #4]"}},
        {"pload16(v0)", {"ldrh wR, [R]"}},
        {"pstore32(v0, v1)", {"str wR, [R]"}},
        // A run-time word index is scaled in, not dropped.
        {"global(v0)", {"adrp R, #0", "add R, R, R, lsl #3"}},
        {"atomic_add(v0, v1)", {"ldaddal R, x8, [R]", "mov R, x8"}},
        {"atomic_xchg(v0, v1)", {"swpal R, x8, [R]", "mov R, x8"}},
        {"atomic_cas(v0, v1, v0)", {"mov x8, R", "casal x8, R, [R]"}},
        {"atomic_load(v0)", {"ldar R, [R]"}},
        {"atomic_store(v0, v1)", {"stlr R, [R]"}},
        {"store_release(v0, v1)", {"stlr R, [R]"}},
        {"pfence()", {"dmb ish"}},
        {"pfence_io()", {"dsb sy"}},
        {"syscall(v0, v1, v0)", {"mov x8, R", "mov x0, R", "mov x1, R", "svc #0"}},
        {"gc_regs(v0)", {"str x19, [R]", "str x20, [R, #8]", "str x21, [R, #16]", "str x22, [R, #24]",
                         "str x23, [R, #32]", "str x24, [R, #40]", "str x25, [R, #48]", "str x26, [R, #56]",
                         "str x27, [R, #64]", "str x28, [R, #72]", "mov R, sp"}},
        {"target()", {"mov R, #1"}},
        {"sp()", {"mov R, sp"}},
        {"frame_ptr()", {"mov R, x29"}},
        {"code_tab()", {"adrp R, #0", "add R, R, #0"}},
        {"fn_addr:main()", {"adrp R, #0", "add R, R, #0"}},
        {"restart(v0, v1)", {"mov x16, R", "mov x0, R", "mov sp, x16", "mov x29, #0", "bl #0", "brk #0"}},
        // The new thread starts the worker with its argument; the parent
        // goes on with the thread id.
        {"clone(v0, v1)", {"mov x0, #3840", "movk x0, #5, lsl #16", "mov x2, #0", "mov x3, #0", "mov x8, #220",
                           "svc #0", "cmp x0, #0", "b.ne #20", "mov x0, x4", "mov x29, #0", "bl #0", "brk #0"}},
    };
    for (const Case& c : cases) {
        auto lines = code_of(prim_fn(c.call), "f");
        EXPECT_TRUE(has_run(lines, c.run)) << c.call << "\n" << joined(lines);
    }
    // A negative displacement comes back whole from the packed word (imm
    // >> 4, not imm / 16, which would round -16 * 16 + 3 to 0).
    mir::Module neg = module_of(prim_fn("load64(v0, v1) +3"));
    neg.funcs[0].blocks[0].insts[0].imm = -16 * 16 + 3;
    auto back = code_of_module(neg, "f");
    EXPECT_TRUE(has_run(back, {"sub x16, R, #16", "ldr R, [x16, R, lsl #3]"})) << joined(back);
    // A constant word index is an offset; word 0 is the area itself.
    auto g0 = code_of(
        "fn f() int\n  b0:\n    v0 int = const 0\n    v1 int = prim global(v0)\n    v2 int = const 5\n"
        "    v3 int = prim global(v2)\n    v4 int = add v1, v3\n    return v4\n"
        "fn main() int\n  b0:\n    v0 int = call f()\n    return v0\n",
        "f");
    EXPECT_EQ(count_prefix(g0, "adrp"), 2) << joined(g0);
    EXPECT_TRUE(has_run(g0, {"adrp R, #0", "add R, R, #40"})) << joined(g0);
    // On macOS a failed call's positive error number is negated.
    auto img = func_for(module_of(prim_fn("syscall(v0, v1)")), a64::MACOS);
    ASSERT_TRUE(img.ok()) << img.error().message;
    auto mac = disasm(words_of(*img, "f"));
    EXPECT_TRUE(has_run(mac, {"mov x16, R", "mov x0, R", "svc #0x80", "b.lo #8", "neg x0, x0"})) << joined(mac);
}

TEST(A64Gen, FloatBitPrimitives) {
    const std::string text =
        "fn f(v0 float) float\n  b0(v0 float):\n    v1 int = prim float_bits(v0)\n    v2 float = prim bits_float(v1)\n"
        "    v3 float = prim f32_round(v2)\n    return v3\n"
        "fn main() int\n  b0:\n    v0 float = fconst 1.5\n    v1 float = call f(v0)\n    v2 int = const 0\n"
        "    return v2\n";
    auto lines = code_of(text, "f");
    EXPECT_TRUE(has_run(lines, {"fmov R, dR", "fmov dR, R", "fcvt s31, dR", "fcvt dR, s31"})) << joined(lines);
}

// The primitives a system can't make, and the faults of a primitive's own
// operands, stop the build with an internal error instead of code that
// would fail at run time. (A system call on Windows is a brk: every program
// holds the runtime's branches for the other systems.)
TEST(A64Gen, PrimitivesThatStopTheBuild) {
    struct Case {
        const char* call;
        int64_t os;
        const char* message;
    } cases[] = {
        {"sigreturn()", a64::LINUX, "a64: the primitive sigreturn has no code for aarch64-linux"},
        {"sigreturn()", a64::MACOS, "a64: the primitive sigreturn has no code for aarch64-macos"},
        {"nope(v0)", a64::LINUX, "a64: unknown primitive nope"},
        {"load64(v0, v1) +18", a64::LINUX, "a64: primitive load64 scales its index by 4, not by its width of 8 bytes"},
        {"store8(v0, v1, v1) +3", a64::LINUX, "a64: primitive store8 scales its index by 8, not by its width of 1 bytes"},
        {"loadf32(v0, v1) +0", a64::LINUX, "a64: primitive loadf32 takes no index"},
    };
    for (const Case& c : cases) {
        auto img = func_for(module_of(prim_fn(c.call)), c.os);
        ASSERT_FALSE(img.ok()) << c.call;
        EXPECT_EQ(img.error().message, c.message) << c.call;
    }
}

// Calls of other systems' functions compile to brk #0, since the runtime
// holds them behind tests of the target; the rest go through import slots.
// Outside Linux x18 is never set: each thread's depth limit is read through
// the system's own thread pointer.
TEST(A64Gen, SystemCallsOfEachTarget) {
    auto call_fn = [](const std::string& callee) {
        return "fn f(v0 int, v1 int) int\n  b0(v0 int, v1 int):\n    v2 int = call " + callee +
               "(v0, v1)\n    return v2\n"
               "fn main() int\n  b0:\n    v0 int = const 1\n    v1 int = call f(v0, v0)\n    return v1\n";
    };
    struct Case {
        const char* callee;
        int64_t os;
        bool imported;
    } cases[] = {
        {"libsys._write", a64::MACOS, true},       {"libsys.WriteFile", a64::MACOS, false},
        {"libsys.dlopen", a64::MACOS, false},      {"libsys.WriteFile", a64::WINDOWS, true},
        {"libsys._write", a64::WINDOWS, false},    {"libsys.dlsym", a64::WINDOWS, false},
        {"libsys.dlsym", a64::LINUX, true},        {"libsys.WriteFile", a64::LINUX, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.callee) + " for " + a64::target_name(c.os));
        auto img = func_for(module_of(call_fn(c.callee)), c.os);
        ASSERT_TRUE(img.ok()) << img.error().message;
        auto lines = disasm(words_of(*img, "f"));
        std::string sym = std::string(c.callee).substr(7);
        EXPECT_EQ(img->imports, c.imported ? std::vector<std::string>{sym} : std::vector<std::string>{});
        EXPECT_EQ(has_run(lines, {"ldr x16, [x16]", "blr x16"}), c.imported) << joined(lines);
        EXPECT_EQ(count_prefix(lines, "brk #0"), c.imported ? 0 : 1) << joined(lines);
        // Only Linux keeps x18 across a C call.
        EXPECT_EQ(joined(lines).find("x18") != std::string::npos, c.imported && c.os == a64::LINUX) << joined(lines);
    }
    // A system call on Windows, and Linux's raw thread start anywhere but
    // Linux, stop at brk #0.
    for (auto [call, os] : {std::pair{"syscall(v0, v1)", a64::WINDOWS}, std::pair{"clone(v0, v1)", a64::MACOS},
                            std::pair{"clone(v0, v1)", a64::WINDOWS}}) {
        SCOPED_TRACE(std::string(call) + " for " + a64::target_name(os));
        auto img = func_for(module_of(prim_fn(call)), os);
        ASSERT_TRUE(img.ok()) << img.error().message;
        auto wl = disasm(words_of(*img, "f"));
        EXPECT_EQ(count_prefix(wl, "brk #0"), 1) << joined(wl);
        EXPECT_EQ(count_prefix(wl, "svc"), 0) << joined(wl);
    }
    // The thread's system block: Windows's thread block is x18, macOS's
    // thread data is tpidrro_el0 without its low three bits.
    struct Block {
        int64_t os;
        std::vector<std::string> run;
    } blocks[] = {
        {a64::WINDOWS, {"mov R, x18"}},
        {a64::MACOS, {"mrs R, TPIDRRO_EL0", "and R, R, #0xfffffffffffffff8"}},
        {a64::LINUX, {"mov R, #0"}},
    };
    for (const Block& b : blocks) {
        SCOPED_TRACE(a64::target_name(b.os));
        auto img = func_for(module_of(prim_fn("teb()")), b.os);
        ASSERT_TRUE(img.ok()) << img.error().message;
        auto lines = disasm(words_of(*img, "f"));
        EXPECT_TRUE(has_run(lines, b.run)) << joined(lines);
    }

    // The stack-depth check of a recursive call.
    mir::Module rec = module_of(call_fn("f"));
    rec.funcs[0].blocks[0].insts[0].site = int64_t(rec.sites.size());
    rec.sites.push_back(mir::Site{"test.trap", mir::SiteKind::Call, "f", 1, 1, "f", 0, -1});
    for (int64_t os : {a64::LINUX, a64::MACOS, a64::WINDOWS}) {
        SCOPED_TRACE(a64::target_name(os));
        auto img = func_for(rec, os);
        ASSERT_TRUE(img.ok()) << img.error().message;
        auto lines = disasm(words_of(*img, "f"));
        // Linux: x18 holds the limit word's address. Windows: the thread
        // block's ArbitraryUserPointer word holds the limit. macOS: the
        // slot of the key in global word 53, when there is one, holds it.
        std::vector<std::string> check =
            os == a64::LINUX     ? std::vector<std::string>{"ldr x16, [x18]", "cmp sp, x16", "b.lo"}
            : os == a64::WINDOWS ? std::vector<std::string>{"ldr x16, [x18, #40]", "cmp sp, x16", "b.lo"}
                                 : std::vector<std::string>{"adrp x17, #0",
                                                            "ldr x17, [x17, #424]",
                                                            "cbz x17, #24",
                                                            "mrs x16, TPIDRRO_EL0",
                                                            "and x16, x16, #0xfffffffffffffff8",
                                                            "ldr x16, [x16, x17, lsl #3]",
                                                            "cmp sp, x16",
                                                            "b.lo"};
        std::vector<std::string> head;
        for (const std::string& l : lines) head.push_back(l.substr(0, l.rfind("b.lo", 0) == 0 ? 4 : l.size()));
        EXPECT_TRUE(has_run(head, check)) << joined(lines);
        // The system's x18 is read on Windows and never written.
        for (const std::string& l : lines)
            EXPECT_FALSE(os != a64::LINUX && l.find(" x18,") != std::string::npos) << l;
    }
}

// Windows grows the stack a guard page at a time: a frame of more than a
// page stores to each page it lowers sp over.
TEST(A64Gen, WindowsTouchesEachPageOfALargeFrame) {
    std::ostringstream t;
    t << "fn f(v0 int) int\n  b0(v0 int):\n";
    // More loaded values live across a call than registers hold: they take
    // slots, 8 bytes each.
    const int n = 700;
    for (int k = 1; k <= n; ++k) t << "    v" << k << " int = load v0 +" << 8 * k << "\n";
    t << "    v" << n + 1 << " int = call g()\n";
    for (int k = 1; k <= n; ++k) t << "    v" << n + 1 + k << " int = add v" << n + k << ", v" << k << "\n";
    t << "    return v" << 2 * n + 1 << "\n";
    t << "fn g() int\n  b0:\n    v0 int = const 1\n    return v0\n";
    t << "fn main() int\n  b0:\n    v0 int = const 0\n    v1 int = call f(v0)\n    return v1\n";
    mir::Module m = module_of(t.str());
    for (int64_t os : {a64::LINUX, a64::WINDOWS}) {
        SCOPED_TRACE(a64::target_name(os));
        auto img = func_for(m, os);
        ASSERT_TRUE(img.ok()) << img.error().message;
        auto lines = disasm(words_of(*img, "f"));
        int subs = 0, touches = 0;
        for (size_t k = 0; k + 1 < lines.size() && k < 12; ++k) {
            if (lines[k].rfind("sub sp, sp, #", 0) == 0) subs += 1;
            if (lines[k] == "str xzr, [sp]") touches += 1;
        }
        EXPECT_GE(subs, 2) << joined(lines);
        EXPECT_EQ(touches, os == a64::WINDOWS ? subs : 0) << joined(lines);
    }
}

namespace {

// A generator record for f's instructions with locations chosen by the
// test, not by the allocator; an empty `saved` and no slots below.
a64::Gen bare(const std::string& text, const std::map<int64_t, int64_t>& locs) {
    mir::Module m = module_of(text);
    a64::Gen g;
    g.a = a64::new_asm();
    g.f = m.funcs.at(0);
    size_t n = g.f.vals.size();
    g.loc.assign(n, -1);
    g.remat.assign(n, mir::Inst{});
    g.uses.assign(n, 1);
    for (const auto& blk : g.f.blocks)
        for (const auto& i : blk.insts)
            if (codegen::is_remat(i) && i.dst >= 0) {
                g.remat[i.dst] = i;
                g.loc[i.dst] = -2;
            }
    for (auto [v, l] : locs) g.loc.at(v) = l;
    return g;
}

// Generates the instructions of f's entry block after the first `skip`.
std::vector<std::string> emit(a64::Gen& g, size_t skip = 0) {
    const auto& insts = g.f.blocks.at(0).insts;
    for (size_t k = skip; k < insts.size(); ++k) g.gen_inst(insts[k]);
    std::vector<uint32_t> w;
    for (size_t k = 0; k + 4 <= g.a.code.size(); k += 4)
        w.push_back(uint32_t(g.a.code[k]) | uint32_t(g.a.code[k + 1]) << 8 | uint32_t(g.a.code[k + 2]) << 16 |
                    uint32_t(g.a.code[k + 3]) << 24);
    std::vector<std::string> lines = w.empty() ? std::vector<std::string>{} : disasm(w);
    // Without llvm-mc's comments ("// =65536").
    for (auto& l : lines) {
        size_t c = l.find("//");
        if (c != std::string::npos) l = l.substr(0, l.find_last_not_of(' ', c - 1) + 1);
    }
    return lines;
}

constexpr int64_t V = 32;  // float register locations

}  // namespace

TEST(A64Gen, VectorMemoryOffsets) {
    struct Case {
        bool load;
        int64_t off;
        std::vector<std::string> want;
    } cases[] = {
        {true, 24, {"ldur q30, [sp, #24]"}},
        {true, 32, {"ldr q30, [sp, #32]"}},
        {false, 65520, {"str q30, [sp, #65520]"}},
        {true, -256, {"ldur q30, [sp, #-256]"}},
        {true, 65536, {"add x8, sp, #16, lsl #12", "ldr q30, [x8]"}},
        {false, -300, {"sub x8, sp, #300", "str q30, [x8]"}},
    };
    for (const Case& c : cases) {
        a64::Gen g = bare("fn f() int\n  b0:\n    v0 int = const 0\n    return v0\n", {});
        g.vec_mem(c.load, 30, a64::SP, c.off);
        EXPECT_EQ(emit(g, 1), c.want) << c.off;
    }
    // A vector in a slot is read whole from the slot's offset, past the
    // saved registers and any outgoing stack arguments.
    const std::string text =
        "fn f(v0 float2) float\n  b0(v0 float2):\n    v1 float = vhadd v0\n    return v1\n";
    a64::Gen g = bare(text, {{0, 1003}, {1, V + 4}});
    g.saved = {19};
    EXPECT_EQ(emit(g), (std::vector<std::string>{"ldr q30, [sp, #32]", "faddp d4, v30.2d"}));
    a64::Gen h = bare(text, {{0, 1002}, {1, V + 4}});
    h.saved = {19};
    h.sp_shift = 16;
    EXPECT_EQ(emit(h), (std::vector<std::string>{"ldur q30, [sp, #40]", "faddp d4, v30.2d"}));
}

TEST(A64Gen, VectorElementAccess) {
    struct Case {
        const char* access;
        std::vector<std::string> want;
    } cases[] = {
        // A constant element index: base + 8 * (3 + 2), unaligned for ldr.
        {"v3 float2 = vldx v0, v2 *8 +2", {"ldur q5, [x9, #40]"}},
        {"v3 float2 = vldx v0, v2 *8", {"ldur q5, [x9, #24]"}},
        // A byte index in a register: the register-offset form.
        {"v3 float2 = vldx v0, v1 *1", {"ldr q5, [x9, x10]"}},
        {"v3 float2 = vldx v0, v1 *1 +2", {"add x17, x9, x10", "ldr q5, [x17, #16]"}},
        {"v3 float2 = vldx v0, v1 *8 +1", {"add x17, x9, x10, lsl #3", "ldur q5, [x17, #8]"}},
        {"vstx v0, v1, v4 *1", {"str q6, [x9, x10]"}},
        {"vstx v0, v2, v4 *1", {"stur q6, [x9, #3]"}},
    };
    for (const Case& c : cases) {
        std::string text = std::string("fn f(v0 int, v1 int, v4 float2) unit\n  b0(v0 int, v1 int, v4 float2):\n") +
                           "    v2 int = const 3\n    " + c.access + "\n    return\n";
        a64::Gen g = bare(text, {{0, 9}, {1, 10}, {3, V + 5}, {4, V + 6}});
        EXPECT_EQ(emit(g, 1), c.want) << c.access;
    }
}

TEST(A64Gen, VectorOperations) {
    const std::string head =
        "fn f(v0 float, v1 float, v2 float2, v3 float2, v4 int) unit\n"
        "  b0(v0 float, v1 float, v2 float2, v3 float2, v4 int):\n    ";
    struct Case {
        const char* inst;
        std::map<int64_t, int64_t> locs;
        std::vector<std::string> want;
    } cases[] = {
        {"v5 float2 = vfadd v2, v3", {{5, V + 7}}, {"fadd v7.2d, v2.2d, v3.2d"}},
        {"v5 float2 = vfdiv v2, v3", {{5, V + 7}}, {"fdiv v7.2d, v2.2d, v3.2d"}},
        {"v5 float2 = viadd v2, v3", {{5, V + 7}}, {"add v7.2d, v2.2d, v3.2d"}},
        {"v5 float2 = vxor v2, v3", {{5, V + 7}}, {"eor v7.16b, v2.16b, v3.16b"}},
        // Spilled operands come into v30 and v31; a result without a
        // register goes back to its slot.
        {"v5 float2 = vfmul v2, v3",
         {{2, 1000}, {3, 1002}, {5, 1004}},
         {"ldr q30, [sp]", "ldr q31, [sp, #16]", "fmul v30.2d, v30.2d, v31.2d", "str q30, [sp, #32]"}},
        {"v5 float2 = vsplat v0", {{5, V + 7}}, {"dup v7.2d, v0.d[0]"}},
        {"v5 float2 = vsplat v4", {{5, V + 7}}, {"dup v7.2d, x4"}},
        // The result in lane 1's register is built in v31 first.
        {"v5 float2 = vpack v0, v1", {{5, V + 1}}, {"fmov d31, d0", "mov v31.d[1], v1.d[0]", "mov v1.16b, v31.16b"}},
        {"v5 float2 = vpack v0, v1", {{5, V + 0}}, {"mov v0.d[1], v1.d[0]"}},
        {"v5 float2 = vpack v0, v1", {{5, V + 7}}, {"fmov d7, d0", "mov v7.d[1], v1.d[0]"}},
        {"v5 float = vlane v2 +1", {{5, V + 7}}, {"mov d7, v2.d[1]"}},
        {"v5 float = vlane v2", {{5, V + 7}}, {"fmov d7, d2"}},
        {"v5 float = vlane v2", {{5, V + 2}}, {}},
        {"v5 float = vhadd v3", {{5, V + 7}}, {"faddp d7, v3.2d"}},
        {"v5 int = vsign v3", {{5, 9}}, {"mov x8, v3.d[1]", "fmov x9, d3", "orr x9, x9, x8", "lsr x9, x9, #63"}},
        {"vend ", {}, {}},
    };
    for (const Case& c : cases) {
        std::map<int64_t, int64_t> locs = {{0, V + 0}, {1, V + 1}, {2, V + 2}, {3, V + 3}, {4, 4}};
        for (auto [v, l] : c.locs) locs[v] = l;
        a64::Gen g = bare(head + c.inst + "\n    return\n", locs);
        EXPECT_EQ(emit(g), c.want) << c.inst;
        EXPECT_FALSE(g.a.fault) << c.inst << ": " << g.a.fault->message;
    }
}

TEST(A64Gen, VectorFaults) {
    struct Case {
        const char* inst;
        int64_t loc2;
        const char* message;
    } cases[] = {
        {"v3 float = vlane v2 +2", 32 + 2, "a64: vlane 2: only lanes 0 and 1 can be read"},
        {"v3 float = vhadd v2", -1, "a64: the vector v2 has no location"},
    };
    for (const Case& c : cases) {
        a64::Gen g = bare(std::string("fn f(v2 float2) unit\n  b0(v2 float2):\n    ") + c.inst + "\n    return\n",
                          {{0, c.loc2}, {1, V + 5}});
        emit(g);
        ASSERT_TRUE(g.a.fault) << c.inst;
        EXPECT_EQ(g.a.fault->message, c.message);
    }
    a64::Gen g = bare("fn f(v0 float4) float\n  b0(v0 float4):\n    v1 float = vhadd v0\n    return v1\n",
                      {{0, V + 2}, {1, V + 5}});
    emit(g);
    ASSERT_TRUE(g.a.fault);
    EXPECT_EQ(g.a.fault->message, "a64: the four-lane value v0 was not split into pairs");
}

// The limb steps of the run case carry_chains (which checks their values):
// ADDS and SUBS set C, which CINC adds in or CSET reads, with no compare;
// with the switch off each carry is a compare and a CSET.
TEST(A64Gen, CarriesFromTheFlags) {
    auto file = fs::read_text(std::string(ZYL_SOURCE_DIR) + "/tests/cases/codegen/carry_chains.mir");
    ASSERT_TRUE(file.ok());
    // module_of puts back the empty lines between functions; the steps
    // through memory, last, are left out.
    size_t from = file->find("fn mul_sum("), to = file->find("fn mem_sum(");
    std::string text;
    for (const std::string& l : text::lines(file->substr(from, to - from)))
        if (!l.empty()) text += l + "\n";
    struct Case {
        const char* fn;
        int adds, subs, cinc, cset;
    } cases[] = {{"mul_carry", 2, 0, 2, 0}, {"sub_borrow", 0, 2, 1, 1}};
    for (const Case& c : cases) {
        auto on = code_of(text, c.fn);
        std::string s = joined(on);
        EXPECT_EQ(count_prefix(on, "adds "), c.adds) << s;
        EXPECT_EQ(count_prefix(on, "subs "), c.subs) << s;
        EXPECT_EQ(count_prefix(on, "cinc "), c.cinc) << s;
        EXPECT_EQ(count_prefix(on, "cset "), c.cset) << s;
        EXPECT_EQ(count_prefix(on, "cmp "), 0) << s;
        auto off = code_of(text, c.fn, "carryflag");
        std::string o = joined(off);
        EXPECT_EQ(count_prefix(off, "cmp "), 2) << o;
        EXPECT_EQ(count_prefix(off, "cset "), 2) << o;
        EXPECT_EQ(count_prefix(off, "adds ") + count_prefix(off, "subs ") + count_prefix(off, "cinc "), 0) << o;
    }
}

// The loop of the run case memory_changes (which checks its values): the
// constant read twice, of four 16-bit parts, is loaded from the literal pool
// once before the loop (holdint), not at each read; its bitmask neighbour is
// the and's immediate.
TEST(A64Gen, HoldsWideConstants) {
    auto file = fs::read_text(std::string(ZYL_SOURCE_DIR) + "/tests/cases/codegen/memory_changes.mir");
    ASSERT_TRUE(file.ok());
    std::string text;
    for (const std::string& l : text::lines(file->substr(file->find("fn changes("))))
        if (!l.empty()) text += l + "\n";
    auto literals = [](const std::vector<std::string>& lines) {
        int n = 0;
        for (const auto& l : lines) n += l.rfind("ldr x", 0) == 0 && l.find('[') == std::string::npos ? 1 : 0;
        return n;
    };
    auto on = code_of(text, "changes");
    EXPECT_EQ(literals(on), 1) << joined(on);
    EXPECT_TRUE(std::any_of(on.begin(), on.end(), [](const std::string& l) {
        return l.rfind("and x", 0) == 0 && l.find("#0x7f7f7f7f7f7f7f7f") != std::string::npos;
    })) << joined(on);
    auto off = code_of(text, "changes", "holdint");
    EXPECT_EQ(literals(off), 2) << joined(off);
}
