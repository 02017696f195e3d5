// The AArch64 code generator on small hand-written MIR: the code shapes it
// promises (read back through llvm-mc's disassembler), the switches that
// turn shapes off, and its internal errors.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "a64/gen.hpp"
#include "codegen/regalloc.hpp"
#include "mir/ir/mir_read.hpp"
#include "mir/opt/switches.hpp"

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

Result<codegen::Image, codegen::Fault> build(const mir::Module& m, const std::string& off = "") {
    return a64::generate(m, a64::LINUX, mir::OptSwitches::parse(off));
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
    const char* t = getenv("TMPDIR");
    std::string dir = std::string(t && *t ? t : "/tmp") + "/zyl-a64gen-XXXXXX";
    std::vector<char> buf(dir.begin(), dir.end());
    buf.push_back(0);
    if (!mkdtemp(buf.data())) return {};
    std::string in = std::string(buf.data()) + "/in.txt", out = std::string(buf.data()) + "/out.txt";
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
    std::string rm = "rm -rf " + std::string(buf.data());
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
        "    return v1\n"));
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
    EXPECT_GT(replays(dispatch_text(3), ""), 0);
    EXPECT_EQ(replays(dispatch_text(4), ""), 0);
    EXPECT_EQ(replays(dispatch_text(3), "taildup"), 0);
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

TEST(A64Gen, EntryCodeAtOffsetZero) {
    auto img = build(module_of("fn main() int\n  b0:\n    v0 int = const 0\n    return v0\n"));
    ASSERT_TRUE(img.ok()) << img.error().message;
    EXPECT_EQ(img->entry, 0);
    std::vector<uint32_t> w;
    for (size_t k = 0; k < 32; k += 4)
        w.push_back(uint32_t(img->code[k]) | uint32_t(img->code[k + 1]) << 8 | uint32_t(img->code[k + 2]) << 16 |
                    uint32_t(img->code[k + 3]) << 24);
    auto lines = disasm(w);
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0], "mov x29, #0");
    EXPECT_EQ(lines[1], "ldr x0, [sp]");
    EXPECT_EQ(lines[2], "add x1, sp, #8");
    EXPECT_EQ(lines[7], "brk #0");
    std::vector<std::string> syms;
    for (const auto& r : img->relocs)
        if (r.at < 32) syms.push_back(r.sym);
    EXPECT_EQ(syms, (std::vector<std::string>{"rt.init", "main", "rt.exit"}));
}
