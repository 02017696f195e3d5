// Byte-level shapes of the x86-64 generator where the exact code matters:
// frames and parallel moves.
#include <gtest/gtest.h>

#include <cstdlib>

#include "codegen/image_tables.hpp"
#include "host/sys.hpp"
#include "mir/ir/mir_read.hpp"
#include "x64/gen.hpp"

using namespace zyl;
using namespace zyl::x64;

namespace {

using Bytes = std::vector<uint8_t>;

// A generator for n integer values with no code yet.
Gen fixture(size_t n) {
    Gen g;
    g.a = new_asm();
    g.f.vals.assign(n, mir::Ty::Int());
    g.remat.assign(n, mir::Inst{});
    g.loc.assign(n, -1);
    return g;
}

}  // namespace

TEST(Gen, ParallelMoves) {
    struct Case {
        std::string name;
        std::vector<Move> moves;
        Bytes code;
    };
    std::vector<Case> cases = {
        {"swap is one xchg", {{6, 7, 0, "", false}, {7, 6, 0, "", false}}, {0x48, 0x87, 0xF7}},
        {"rotation is two xchg",
         {{1, 2, 0, "", false}, {2, 8, 0, "", false}, {8, 1, 0, "", false}},
         {0x48, 0x87, 0xCA, 0x49, 0x87, 0xD0}},
        {"moves to the same place emit nothing", {{6, 6, 0, "", false}, {-1, 7, 0, "", false}}, {}},
        {"a chain is ordered", {{6, 7, 0, "", false}, {7, 1, 0, "", false}}, {0x48, 0x8B, 0xF7, 0x48, 0x8B, 0xF9}},
    };
    for (const Case& c : cases) {
        Gen g = fixture(1);
        g.parallel(c.moves);
        EXPECT_EQ(g.a.code, c.code) << c.name;
    }
    // A cycle of two slots goes through RAX; each slot-to-slot move through R10.
    Gen g = fixture(1);
    g.parallel({{1000, 1001, 0, "", false}, {1001, 1000, 0, "", false}});
    Bytes want = {0x48, 0x8B, 0x45, 0xF8,   // mov rax, [rbp-8]
                  0x4C, 0x8B, 0x55, 0xF0,   // mov r10, [rbp-16]
                  0x4C, 0x89, 0x55, 0xF8,   // mov [rbp-8], r10
                  0x48, 0x89, 0x45, 0xF0};  // mov [rbp-16], rax
    EXPECT_EQ(g.a.code, want);
}

TEST(Gen, LeafFunctionFrame) {
    auto m = mir::read_module(
        "# MIR (unstable) of main.zyl\n\n"
        "fn sum(v0 int, v1 int) int\n"
        "  b0(v0 int, v1 int):\n"
        "    v2 int = add v0, v1\n"
        "    return v2");
    ASSERT_TRUE(m.ok()) << m.error();
    codegen::Image img = codegen::new_image();
    SiteList sites{m->sites};
    auto r = gen_func(img, *m, sites, m->funcs[0], false, mir::OptSwitches::parse("jumpline"));
    ASSERT_TRUE(r.ok()) << r.error().to_str();
    Bytes want = {0x55, 0x48, 0x8B, 0xEC,  // push rbp; mov rbp, rsp
                  0x48, 0x03, 0xFE,        // add rdi, rsi (the sum took RDI)
                  0x48, 0x8B, 0xC7,        // mov rax, rdi
                  0x48, 0x8B, 0xE5, 0x5D, 0xC3};
    EXPECT_EQ(img.code, want);
    EXPECT_EQ(*img.funcs.find("sum"), 0);
}

TEST(Gen, ConditionCodes) {
    EXPECT_EQ(flags_of(mir::Opcode::Lt), single(CC_L));
    EXPECT_EQ(flags_of(mir::Opcode::Flt), single(CC_A));  // read with the operands swapped
    EXPECT_EQ(flags_of(mir::Opcode::Fge), single(CC_AE));
    EXPECT_EQ(flags_of(mir::Opcode::Feq)->kind, Flags::FloatEq);
    EXPECT_EQ(flags_of(mir::Opcode::Add), std::nullopt);
    EXPECT_EQ(invert(*flags_of(mir::Opcode::Feq)).kind, Flags::FloatNe);
    EXPECT_EQ(invert(*flags_of(mir::Opcode::Fne)).kind, Flags::FloatEq);
    EXPECT_EQ(invert(CC_L), CC_GE);
    EXPECT_EQ(invert(single(CC_E)), single(CC_NE));
    EXPECT_EQ(swap_cc(CC_L), CC_G);
    EXPECT_EQ(swap_cc(CC_GE), CC_LE);
    EXPECT_EQ(swap_cc(CC_B), CC_A);
    EXPECT_EQ(swap_cc(CC_E), CC_E);
    EXPECT_EQ(power_of_two(1), 0);
    EXPECT_EQ(power_of_two(int64_t(1) << 62), 62);
    EXPECT_EQ(power_of_two(6), -1);
    EXPECT_EQ(power_of_two(0), -1);
}

// A lane past the second, an opcode that names nothing, and a stack area
// the verifier would refuse stop the build with an internal error; none is
// skipped or given a default.
TEST(Gen, InstructionsWithoutCodeAreInternalErrors) {
    struct Case {
        const char* what;
        mir::Inst inst;
        const char* message;
    };
    mir::Inst empty_area = mir::inst(0, mir::Opcode::Salloc, {});
    mir::Inst lane2 = mir::inst(0, mir::Opcode::Vlane, {0});
    lane2.imm = 2;
    const Case cases[] = {
        {"third lane", lane2, "internal error: f: vlane 2: only lanes 0 and 1 can be read"},
        {"no opcode", mir::inst(-1, mir::Opcode::Invalid, {}), "internal error: f: x64: an instruction without an opcode"},
        {"empty stack area", empty_area, "internal error: f: x64: salloc v0 of 0 bytes"},
    };
    for (const Case& c : cases) {
        mir::Module m;
        m.path = "main.zyl";
        mir::Func f;
        f.name = "f";
        f.vals = {mir::Ty::Int()};
        f.names = {""};
        f.blocks.resize(1);
        f.blocks[0].insts = {c.inst};
        f.blocks[0].term = mir::return_of(-1);
        m.funcs = {f};
        // Nothing calls f: every function gets its code.
        auto img = generate(m, mir::OptSwitches::parse("dropfns"));
        ASSERT_FALSE(img.ok()) << c.what;
        EXPECT_EQ(img.error().to_str(), c.message) << c.what;
    }
}

// The switches reach the generator as a value: no environment is read.
TEST(Gen, SwitchesArePassedIn) {
    auto m = mir::read_module(
        "# MIR (unstable) of main.zyl\n\n"
        "fn sum(v0 int, v1 int) int\n"
        "  b0(v0 int, v1 int):\n"
        "    v2 int = add v0, v1\n"
        "    return v2");
    ASSERT_TRUE(m.ok()) << m.error();
    // What the environment says does not reach the generator.
    setenv("ZYL_OPT_OFF", "jumpline", 1);
    SiteList sites{m->sites};
    // The same 15-byte function twice: with jumpline on, the second starts
    // on the next 32-byte boundary.
    auto second_at = [&](const mir::OptSwitches& sw) {
        codegen::Image img = codegen::new_image();
        EXPECT_TRUE(gen_func(img, *m, sites, m->funcs[0], false, sw).ok());
        EXPECT_TRUE(gen_func(img, *m, sites, m->funcs[0], false, sw).ok());
        return *img.funcs.find("sum");
    };
    EXPECT_EQ(second_at(mir::OptSwitches{}), 32);
    EXPECT_EQ(second_at(mir::OptSwitches::parse("jumpline")), 15);
    unsetenv("ZYL_OPT_OFF");
}

// The low half of a word by its mask is one 32-bit move, from either
// side of the and; with low32 off the mask is loaded and and-ed.
TEST(Gen, LowHalfMaskIsAMove) {
    for (std::string order : {"v0, v1", "v1, v0"}) {
        auto m = mir::read_module(
            "# MIR (unstable) of main.zyl\n\n"
            "fn low(v0 int) int\n"
            "  b0(v0 int):\n"
            "    v1 int = const 4294967295\n"
            "    v2 int = band " + order + "\n"
            "    return v2");
        ASSERT_TRUE(m.ok()) << m.error();
        SiteList sites{m->sites};
        codegen::Image on = codegen::new_image(), off = codegen::new_image();
        ASSERT_TRUE(gen_func(on, *m, sites, m->funcs[0], false, mir::OptSwitches::parse("jumpline")).ok());
        ASSERT_TRUE(gen_func(off, *m, sites, m->funcs[0], false, mir::OptSwitches::parse("jumpline,low32")).ok());
        Bytes want = {0x55, 0x48, 0x8B, 0xEC,  // push rbp; mov rbp, rsp
                      0x8B, 0xFF,              // mov edi, edi
                      0x48, 0x8B, 0xC7,        // mov rax, rdi
                      0x48, 0x8B, 0xE5, 0x5D, 0xC3};
        EXPECT_EQ(on.code, want) << order;
        EXPECT_GT(off.code.size(), want.size()) << order;
    }
}

// A loop's forward exit and its checked additions' jumps to the stubs take
// the 2-byte form when the body is laid out again, the backward jump
// already had it: the body shrinks by what each near form cost.
TEST(Gen, ShortJumpsShrinkTheBody) {
    auto m = mir::read_module(
        "# MIR (unstable) of main.zyl\n\n"
        "fn sum(v0 int) int\n"
        "  b0(v0 int):\n"
        "    v1 int = const 0\n"
        "    v2 int = const 1\n"
        "    jump b1(v2, v1)\n"
        "  b1(v3 int, v4 int):\n"
        "    v5 bool = le v3, v0\n"
        "    branch v5, b2(), b3()\n"
        "  b2:\n"
        "    v6 int = add v4, v3 !s0\n"
        "    v7 int = add v3, v2 !s1\n"
        "    jump b1(v7, v6)\n"
        "  b3:\n"
        "    return v4");
    ASSERT_TRUE(m.ok()) << m.error();
    SiteList sites{m->sites};
    auto size = [&](const char* off) {
        codegen::Image img = codegen::new_image();
        EXPECT_TRUE(gen_func(img, *m, sites, m->funcs[0], false, mir::OptSwitches::parse(off)).ok()) << off;
        return int64_t(img.code.size());
    };
    int64_t near = size("jumpline,jmpshort"), relaxed = size("jumpline");
    EXPECT_LT(relaxed, near);
    // Each jump saves 3 or 4 bytes; at most one jump of the loop is a jmp.
    EXPECT_GE(near - relaxed, 3 * 3);
}

// The limb steps of the run case carry_chains (which checks their values),
// the product's instructions apart: its two words come from one MUL (no
// IMUL), which reads a loaded factor from memory, and the carries out of the
// adds and subtracts from the flags, into ADC or SETcc with no compare.
TEST(Gen, CarriesFromTheFlags) {
    auto file = fs::read_text(std::string(ZYL_SOURCE_DIR) + "/tests/cases/codegen/carry_chains.mir");
    ASSERT_TRUE(file.ok());
    auto m = mir::read_module("# MIR (unstable) of main.zyl\n\n" + file->substr(file->find("fn mul_sum(")));
    ASSERT_TRUE(m.ok()) << m.error();
    // The text form gives no area size; the run's reader makes it 32 bytes.
    for (auto& f : m->funcs)
        for (auto& b : f.blocks)
            for (auto& i : b.insts)
                if (i.opcode == mir::Opcode::Salloc) i.imm = 32;
    auto code = [&](const std::string& fn, const std::string& off) {
        SiteList sites{m->sites};
        codegen::Image img = codegen::new_image();
        for (const mir::Func& f : m->funcs) {
            if (f.name == fn) {
                auto r = gen_func(img, *m, sites, f, false, mir::OptSwitches::parse(off));
                EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().message);
            }
        }
        return img.code;
    };
    // Two-byte opcodes, and the register forms of CMP, MUL and ADC r, 0.
    auto count = [](const Bytes& c, auto is) {
        int n = 0;
        for (size_t k = 0; k + 2 < c.size(); ++k) n += is(c[k], c[k + 1], c[k + 2]) ? 1 : 0;
        return n;
    };
    auto imul = [](uint8_t x, uint8_t y, uint8_t) { return x == 0x0F && y == 0xAF; };
    auto setb = [](uint8_t x, uint8_t y, uint8_t) { return x == 0x0F && y == 0x92; };
    auto cmp = [](uint8_t x, uint8_t y, uint8_t z) { return (x & 0xF8) == 0x48 && y == 0x3B && z >= 0xC0; };
    auto mul = [](uint8_t x, uint8_t y, uint8_t z) { return (x & 0xF8) == 0x48 && y == 0xF7 && (z & 0xF8) == 0xE0; };
    auto adc = [](uint8_t x, uint8_t y, uint8_t z) { return (x & 0xF8) == 0x48 && y == 0x83 && (z & 0xF8) == 0xD0; };
    Bytes on = code("mul_carry_s", "");
    EXPECT_EQ(count(on, mul), 1);
    EXPECT_EQ(count(on, imul), 0);
    EXPECT_EQ(count(on, adc), 2);
    EXPECT_EQ(count(on, setb) + count(on, cmp), 0);
    Bytes off = code("mul_carry_s", "widemul,carryflag");
    EXPECT_EQ(count(off, imul), 1);
    EXPECT_EQ(count(off, adc), 0);
    EXPECT_EQ(count(off, setb), 2);
    // The loaded factor is the multiply's memory operand.
    auto mul_mem = [](uint8_t x, uint8_t y, uint8_t z) {
        return (x & 0xF8) == 0x48 && y == 0xF7 && (z & 0x38) == 0x20 && z < 0xC0;
    };
    Bytes mem = code("mem_carry", "");
    EXPECT_EQ(count(mem, mul_mem), 1);
    EXPECT_EQ(count(mem, mul), 0);
    EXPECT_EQ(count(code("mem_carry", "mulmem"), mul_mem), 0);
    Bytes sub = code("sub_borrow", "");
    EXPECT_EQ(count(sub, adc), 1);
    EXPECT_EQ(count(sub, setb), 1);
    EXPECT_EQ(count(sub, cmp), 0);
}

// The remainders and quotients of the run case arith_rem_then_div (which
// checks their values): one IDIV gives both where they are next to each
// other or only a pure add lies between; a call between keeps two.
TEST(Gen, RemainderAndQuotientFromOneDivision) {
    auto file = fs::read_text(std::string(ZYL_SOURCE_DIR) + "/tests/cases/codegen/arith_rem_then_div.mir");
    ASSERT_TRUE(file.ok());
    auto m = mir::read_module("# MIR (unstable) of main.zyl\n\n" + file->substr(file->find("fn show(")));
    ASSERT_TRUE(m.ok()) << m.error();
    auto idivs = [&](const std::string& fn, const std::string& off) {
        SiteList sites{m->sites};
        codegen::Image img = codegen::new_image();
        for (const mir::Func& f : m->funcs) {
            if (f.name == fn) {
                EXPECT_TRUE(gen_func(img, *m, sites, f, false, mir::OptSwitches::parse(off)).ok());
            }
        }
        int n = 0;
        for (size_t k = 0; k + 2 < img.code.size(); ++k)
            n += (img.code[k] & 0xF8) == 0x48 && img.code[k + 1] == 0xF7 && (img.code[k + 2] & 0xF8) == 0xF8;
        return n;
    };
    EXPECT_EQ(idivs("pair", ""), 1);
    EXPECT_EQ(idivs("apart", ""), 1);
    EXPECT_EQ(idivs("called", ""), 2);
    EXPECT_EQ(idivs("pair", "divrem"), 2);
    EXPECT_EQ(idivs("apart", "divrem"), 2);
}

// The loop of the run case memory_changes (which checks its values): each
// load, add, sub, xor or or and store back is one ALU instruction on memory,
// by a register or an immediate; with memrmw off, none is.
TEST(Gen, ChangesInMemory) {
    auto file = fs::read_text(std::string(ZYL_SOURCE_DIR) + "/tests/cases/codegen/memory_changes.mir");
    ASSERT_TRUE(file.ok());
    auto m = mir::read_module("# MIR (unstable) of main.zyl\n\n" + file->substr(file->find("fn changes(")));
    ASSERT_TRUE(m.ok()) << m.error();
    auto code = [&](const std::string& off) {
        SiteList sites{m->sites};
        codegen::Image img = codegen::new_image();
        auto r = gen_func(img, *m, sites, m->funcs[0], false, mir::OptSwitches::parse(off));
        EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().message);
        return img.code;
    };
    // REX.W, then an ALU opcode (add, or, and, sub, xor of a register into
    // r/m, or 83 /digit with an imm8, cmp left out) whose ModRM names memory.
    auto on_memory = [](const Bytes& c) {
        int n = 0;
        for (size_t k = 0; k + 2 < c.size(); ++k) {
            if ((c[k] & 0xF8) != 0x48 || c[k + 2] >= 0xC0) continue;
            uint8_t op = c[k + 1], digit = (c[k + 2] >> 3) & 7;
            bool by_reg = op == 0x01 || op == 0x09 || op == 0x21 || op == 0x29 || op == 0x31;
            n += by_reg || (op == 0x83 && digit != 7) ? 1 : 0;
        }
        return n;
    };
    EXPECT_EQ(on_memory(code("")), 4);
    EXPECT_EQ(on_memory(code("memrmw")), 0);
    // Its two 64-bit constants, the second read twice, are each one movabs
    // before the loop (holdint); else one at each read.
    auto movabs = [](const Bytes& c) {
        int n = 0;
        for (size_t k = 0; k + 1 < c.size(); ++k) n += (c[k] & 0xF8) == 0x48 && (c[k + 1] & 0xF8) == 0xB8 ? 1 : 0;
        return n;
    };
    EXPECT_EQ(movabs(code("")), 2);
    EXPECT_EQ(movabs(code("holdint")), 3);
}

// A spilled operand is read in its slot by and, or and xor (bitslot) and by
// a compare with a constant (cmpslot); a remainder by a constant is made in
// its own register (remreg). Each shape beside what its word off gives.
TEST(Gen, SpilledOperandsAndRemainders) {
    constexpr int64_t SLOT = codegen::SLOT_BASE;
    auto gen = [](const std::string& off, const mir::Inst& i) {
        Gen g = fixture(4);
        g.opts = mir::OptSwitches::parse(off);
        g.loc = {RDI, SLOT, RSI, -1};
        g.remat[3] = mir::packed(3, mir::Opcode::Const, {}, 139968, 0.0, "", -1);
        if (mir::is_compare(i.opcode)) {
            g.compare(i);
        } else {
            g.gen_inst(i);
        }
        return g.a.code;
    };
    auto want = [](auto emit) {
        Gen g = fixture(4);
        g.loc = {RDI, SLOT, RSI, -1};
        emit(g);
        return g.a.code;
    };
    mir::Inst bxor = mir::inst(2, mir::Opcode::Bxor, {0, 1});
    EXPECT_EQ(gen("", bxor), want([&](Gen& g) {
                  g.a.mov_rr(RSI, RDI);
                  g.a.alu_rm(Alu::xor_, RSI, g.slot(SLOT));
              }));
    EXPECT_EQ(gen("bitslot", bxor), want([&](Gen& g) {
                  g.a.mov_rm(S0, g.slot(SLOT));
                  g.a.mov_rr(RSI, RDI);
                  g.a.alu_rr(Alu::xor_, RSI, S0);
              }));
    mir::Inst lt = mir::inst(2, mir::Opcode::Lt, {1, 3});
    EXPECT_EQ(gen("", lt), want([&](Gen& g) { g.a.alu_mi(Alu::cmp, g.slot(SLOT), 139968); }));
    EXPECT_EQ(gen("cmpslot", lt), want([&](Gen& g) {
                  g.a.mov_rm(S0, g.slot(SLOT));
                  g.a.alu_ri(Alu::cmp, S0, 139968);
              }));
    // x % 139968 into RSI: the last two instructions make it there, or make
    // it in RAX and move it.
    mir::Inst rem = mir::inst(2, mir::Opcode::Rem, {0, 3});
    rem.name = "nnm";
    Bytes on = gen("", rem), off = gen("remreg", rem);
    Bytes tail_on = want([&](Gen& g) {
        g.a.mov_rr(RSI, RDI);
        g.a.alu_rr(Alu::sub, RSI, RDX);
    });
    Bytes tail_off = want([&](Gen& g) {
        g.a.mov_rr(RAX, RDI);
        g.a.alu_rr(Alu::sub, RAX, RDX);
        g.a.mov_rr(RSI, RAX);
    });
    ASSERT_GE(on.size(), tail_on.size());
    ASSERT_GE(off.size(), tail_off.size());
    EXPECT_EQ(Bytes(on.end() - int64_t(tail_on.size()), on.end()), tail_on);
    EXPECT_EQ(Bytes(off.end() - int64_t(tail_off.size()), off.end()), tail_off);
    EXPECT_EQ(Bytes(on.begin(), on.end() - int64_t(tail_on.size())),
              Bytes(off.begin(), off.end() - int64_t(tail_off.size())));
}


// A switch's table of offsets: under tableout it lies past the function's
// code, out of the lines the jump is fetched from; without, right after the
// jump. Either way each offset, from the table's start, lands on a case.
TEST(Gen, SwitchTableLiesPastTheCode) {
    auto m = mir::read_module(
        "# MIR (unstable) of main.zyl\n\n"
        "fn pick(v0 int) int\n"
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
        "    v4 int = const 99\n"
        "    return v4");
    ASSERT_TRUE(m.ok()) << m.error();
    SiteList sites{m->sites};
    for (bool out : {true, false}) {
        codegen::Image img = codegen::new_image();
        auto sw = mir::OptSwitches::parse(out ? "switchchain" : "switchchain,tableout");
        ASSERT_TRUE(gen_func(img, *m, sites, m->funcs[0], false, sw).ok());
        const Bytes& c = img.code;
        // The first jmp r64: FF /4 with a register operand, REX.B or not.
        size_t jmp = 0;
        for (size_t k = 0; k + 1 < c.size() && jmp == 0; ++k)
            if (c[k] == 0xFF && (c[k + 1] & 0xF8) == 0xE0) jmp = k + 2;
        ASSERT_GT(jmp, 0u) << out;
        size_t start = out ? c.size() - 12 : jmp;
        ASSERT_LE(start + 12, c.size()) << out;
        if (out) {
            EXPECT_GT(start, jmp) << "the table follows the code";
            EXPECT_EQ(start % 4, 0u);
        }
        std::vector<int64_t> to;
        for (size_t k = 0; k < 3; ++k) {
            int32_t v = int32_t(uint32_t(c[start + 4 * k]) | uint32_t(c[start + 4 * k + 1]) << 8 |
                                uint32_t(c[start + 4 * k + 2]) << 16 | uint32_t(c[start + 4 * k + 3]) << 24);
            to.push_back(int64_t(start) + v);
        }
        for (size_t k = 0; k < 3; ++k) {
            EXPECT_GE(to[k], int64_t(out ? jmp : start + 12)) << out << " case " << k;
            EXPECT_LT(to[k], int64_t(out ? start : c.size())) << out << " case " << k;
            for (size_t j = 0; j < k; ++j) EXPECT_NE(to[j], to[k]) << out;
        }
    }
}

// A switch on the tag word a boxed enum value holds first, every variant a
// case (the default unreachable), jumps with no range test under tagload;
// without it the tag is compared with the count of cases first.
TEST(Gen, LoadedTagNeedsNoRangeTest) {
    auto m = mir::read_module(
        "# MIR (unstable) of main.zyl\n\n"
        "fn pick(v0 Op) int\n"
        "  b0(v0 Op):\n"
        "    v1 int = load v0 +0\n"
        "    switch v1, [b1(), b2(), b3(), b4(), b5()]\n"
        "  b1:\n"
        "    v2 int = const 10\n"
        "    return v2\n"
        "  b2:\n"
        "    v3 int = const 20\n"
        "    return v3\n"
        "  b3:\n"
        "    v4 int = const 30\n"
        "    return v4\n"
        "  b4:\n"
        "    v5 int = const 40\n"
        "    return v5\n"
        "  b5:\n"
        "    unreachable",
        {"Op"});
    ASSERT_TRUE(m.ok()) << m.error();
    SiteList sites{m->sites};
    // cmp r64, 4 (REX.W 83 /7 ib) ahead of the table's jump.
    auto compares = [&](const char* off) {
        codegen::Image img = codegen::new_image();
        EXPECT_TRUE(gen_func(img, *m, sites, m->funcs[0], false, mir::OptSwitches::parse(off)).ok()) << off;
        const Bytes& c = img.code;
        for (size_t k = 0; k + 3 < c.size(); ++k)
            if ((c[k] & 0xF8) == 0x48 && c[k + 1] == 0x83 && (c[k + 2] & 0xF8) == 0xF8 && c[k + 3] == 4) return true;
        return false;
    };
    EXPECT_FALSE(compares("switchchain"));
    EXPECT_TRUE(compares("switchchain,tagload"));
}
