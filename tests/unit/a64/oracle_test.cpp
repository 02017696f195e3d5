// Every encoder family against an independent assembler: generated operands
// are encoded here and written as assembly text, llvm-mc assembles the text,
// and the words must agree. The constant encoders are also checked by
// decoding their words back into the value.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>

#include "a64/asm.hpp"
#include "temp_dir.hpp"

using namespace zyl;
using namespace zyl::a64;

namespace {

// A fixed-seed generator, so a failure repeats.
struct Rng {
    // The seed must not be zero: the shifts and xors in next() would turn zero into zero for good.
    // Each of the three steps can be undone, so a state that starts nonzero stays nonzero.
    uint64_t s = 0x9E3779B97F4A7C15ULL;
    uint64_t next() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return s;
    }
    // Needs n above zero, since n is the divisor. The result runs from 0 to n - 1, so below(4096)
    // covers a whole 12-bit field.
    int below(int n) { return int(next() % uint64_t(n)); }
    // A register 0..30, now and then 31.
    int reg() { return below(16) == 0 ? 31 : below(31); }
    // Leaves out 31, for operands where that number would mean sp or the zero register, or where
    // the text is built by gluing a number to a prefix and "x31" would be no register name.
    int reg30() { return below(31); }
};

// Register number 31 means sp in some operand positions and the zero register in others, so the
// caller has to say which name the instruction reads there. Picking the wrong one of xz and xs
// makes the text describe another instruction, or one the assembler refuses.
std::string x(int r, const char* r31) { return r == 31 ? r31 : "x" + std::to_string(r); }
std::string xz(int r) { return x(r, "xzr"); }
std::string xs(int r) { return x(r, "sp"); }
std::string wz(int r) { return r == 31 ? "wzr" : "w" + std::to_string(r); }
// arr is whatever follows the dot: an arrangement such as "2d" for a whole register, or one lane
// such as "d[0]".
std::string v(int r, const char* arr) { return "v" + std::to_string(r) + "." + arr; }
std::string d(int r) { return "d" + std::to_string(r); }
std::string s(int r) { return "s" + std::to_string(r); }
std::string q(int r) { return "q" + std::to_string(r); }
std::string num(int64_t n) { return "#" + std::to_string(n); }

// Copies the bytes rather than converting the value, so 0.0 and -0.0 give different results.
uint64_t bits_of_double(double d) {
    uint64_t b;
    std::memcpy(&b, &d, 8);
    return b;
}

// The position in this table is the AArch64 condition code, so COND[cc] names the same condition
// as the cc passed to the encoder. The order must not change. The last two codes, al and nv, are
// left out, as cset doesn't take them.
const char* COND[] = {"eq", "ne", "hs", "lo", "mi", "pl", "vs", "vc", "hi", "ls", "ge", "lt", "gt", "le"};

// One line of assembly and the words our encoder gave for it. A line may hold any number of words
// here; agree() is what insists on exactly one.
struct Line {
    std::string text;
    std::vector<uint32_t> words;
};

struct Family {
    std::string name;
    std::vector<Line> lines;
    explicit Family(std::string n) : name(std::move(n)) {}
    // Encodes with emit and records the text it must equal.
    void add(const std::string& text, const std::function<void(Asm&)>& emit) {
        // A new Asm for each line means a.code holds this instruction alone, and a fault can't
        // carry over to the next line. emit runs before add returns, so callers may capture loop
        // variables by reference.
        Asm a = new_asm();
        emit(a);
        EXPECT_FALSE(a.fault) << name << ": " << text << ": " << (a.fault ? a.fault->message : "");
        Line l{text, {}};
        // Instructions are stored with the low byte first, so byte k lands at bit 8 * k: the bytes
        // 20 00 02 8b become 0x8b020020. An encoder that emits nothing leaves words empty, which
        // agree() reports.
        for (size_t i = 0; i + 4 <= a.code.size(); i += 4) {
            uint32_t w = 0;
            for (int k = 0; k < 4; k++) w |= uint32_t(a.code[i + size_t(k)]) << (8 * k);
            l.words.push_back(w);
        }
        lines.push_back(l);
    }
};

std::string scratch_dir() {
    // An empty string counts as failure; assemble() tests for it before it builds any path.
    return zyl::test_support::make_temp_dir("zyl-a64");
}

// The words llvm-mc gives for each line of text, one list per line; an
// empty result when llvm-mc can't run.
std::vector<uint32_t> assemble(const std::vector<std::string>& text, std::string& problem) {
    // Runs in four steps: write the text to a file, run llvm-mc through the shell, read back its
    // output and errors, then pick the encodings out of the listing. A failure is told through
    // problem, which stays untouched on success, so the caller must pass it in empty.
    std::string dir = scratch_dir();
    if (dir.empty()) {
        problem = "can't make a scratch folder";
        return {};
    }
    std::string in = dir + "/in.s", out = dir + "/out.txt", errs = dir + "/err.txt";
    {
        // The inner scope closes the stream, which flushes it to disk before llvm-mc opens the
        // file.
        std::ofstream f(in);
        for (const std::string& t : text) f << t << "\n";
    }
    // The lse attribute is needed for swpal, ldaddal and casal, and aes for aese, aesmc and the
    // 64-bit pmull forms; without them llvm-mc rejects those lines. The encodings appear in the
    // listing only because of -show-encoding.
    std::string cmd = "llvm-mc -triple=aarch64 -mattr=+lse,+aes -show-encoding " + in + " >" + out + " 2>" + errs;
    // The status is nonzero both when the program isn't found and when it rejects some line, so a
    // single bad line of text fails its whole family. The error text tells the cases apart.
    int status = system(cmd.c_str());
    std::ifstream o(out), e(errs);
    std::stringstream os, es;
    os << o.rdbuf();
    es << e.rdbuf();
    // Both outputs are in memory by now. The files go before the folder because rmdir removes only
    // an empty one, and all of this comes before the status check so that a failed run cleans up
    // too.
    std::remove(in.c_str());
    std::remove(out.c_str());
    std::remove(errs.c_str());
    rmdir(dir.c_str());
    if (status != 0) {
        problem = "llvm-mc failed (is the llvm package installed?): " + es.str().substr(0, 2000);
        return {};
    }
    std::vector<uint32_t> words;
    std::string line;
    while (std::getline(os, line)) {
        // An instruction's line ends like "encoding: [0x20,0x00,0x02,0x8b]". Lines without that
        // mark, such as directives, are skipped; the search string is 11 characters long, hence
        // the offset below.
        size_t at = line.find("encoding: [");
        if (at == std::string::npos) continue;
        std::string bytes = line.substr(at + 11);
        uint32_t w = 0;
        int k = 0;
        // Takes at most four "0x" bytes, lowest first, the same order Family::add uses, so the
        // example above gives 0x8b020020 on both sides.
        for (size_t p = bytes.find("0x"); p != std::string::npos && k < 4; p = bytes.find("0x", p + 2), k++)
            w |= uint32_t(std::stoul(bytes.substr(p + 2, 2), nullptr, 16)) << (8 * k);
        words.push_back(w);
    }
    return words;
}

// The ASSERT macros return from this function only, so a family that fails here doesn't stop the
// caller from checking the families after it.
void agree(const Family& fam) {
    std::vector<std::string> text;
    std::vector<uint32_t> ours;
    for (const Line& l : fam.lines) {
        text.push_back(l.text);
        // The two lists are paired by position. A line that gave no word or two words would shift
        // everything after it, so it ends the check here.
        ASSERT_EQ(l.words.size(), 1u) << fam.name << ": " << l.text;
        ours.push_back(l.words[0]);
    }
    std::string problem;
    std::vector<uint32_t> theirs = assemble(text, problem);
    ASSERT_TRUE(problem.empty()) << fam.name << ": " << problem;
    // The sizes have to match before the loop below indexes theirs with a position from ours.
    ASSERT_EQ(theirs.size(), ours.size()) << fam.name;
    // EXPECT rather than ASSERT, so one run shows every word that differs in the family.
    for (size_t i = 0; i < ours.size(); i++)
        EXPECT_EQ(ours[i], theirs[i]) << fam.name << ": " << text[i] << std::hex << " ours 0x" << ours[i]
                                      << " llvm-mc 0x" << theirs[i];
}

}  // namespace

TEST(A64Oracle, IntegerFamilies) {
    Rng g;
    Family alu{"register alu"}, imm{"immediate alu"}, mul{"multiply and divide"}, sh{"shifts"}, sel{"selects"},
        misc{"compares and moves"};
    // The name and enum arrays here are read with the same index, so an entry added to one must be
    // added at the same place in the other, and the modulus in the loop changed with it.
    const char* rr_ops[] = {"add", "sub", "adds", "subs", "and", "orr", "ands", "eor"};
    const Alu rr_enums[] = {Alu::add, Alu::sub, Alu::adds, Alu::subs, Alu::and_, Alu::orr, Alu::ands, Alu::eor};
    const char* ri_ops[] = {"add", "sub", "adds", "subs"};
    const AddSub ri_enums[] = {AddSub::add, AddSub::sub, AddSub::adds, AddSub::subs};
    for (int i = 0; i < 240; i++) {
        int a = g.reg(), b = g.reg(), c = g.reg();
        std::string op = rr_ops[i % 8];
        Alu ao = rr_enums[i % 8];
        // The register form reads 31 as the zero register in all three operands, unlike the
        // immediate form below.
        alu.add(op + " " + xz(a) + ", " + xz(b) + ", " + xz(c), [&](Asm& m) { m.alu_rr(ao, a, b, c); });
    }
    for (int i = 0; i < 240; i++) {
        std::string op = ri_ops[i % 4];
        AddSub ao = ri_enums[i % 4];
        int a = g.reg(), b = g.reg();
        // The unshifted immediate is a 12-bit field, so 0 to 4095 covers its whole range.
        int64_t k = g.below(4096);
        // add and sub read 31 as sp on both sides; the flag-setting forms
        // write the zero register.
        bool flags = op == "adds" || op == "subs";
        imm.add(op + " " + (flags ? xz(a) : xs(a)) + ", " + xs(b) + ", " + num(k),
                [&](Asm& m) { m.alu_ri(ao, a, b, k); });
        if (!flags) {
            // The encoder is given the full value while the text gives the field and its shift. A
            // field of 5 is passed as 20480 and written "#5, lsl #12", so alu_ri has to find the
            // shifted form on its own.
            int64_t hi = g.below(4096) << 12;
            imm.add(op + " " + xs(a) + ", " + xs(b) + ", " + num(hi >> 12) + ", lsl #12",
                    [&](Asm& m) { m.alu_ri(ao, a, b, hi); });
        }
    }
    for (int i = 0; i < 200; i++) {
        int a = g.reg(), b = g.reg(), c = g.reg(), e = g.reg();
        switch (i % 6) {
            case 0: mul.add("mul " + xz(a) + ", " + xz(b) + ", " + xz(c), [&](Asm& m) { m.mul(a, b, c); }); break;
            case 1: mul.add("smulh " + xz(a) + ", " + xz(b) + ", " + xz(c), [&](Asm& m) { m.smulh(a, b, c); }); break;
            case 2: mul.add("umulh " + xz(a) + ", " + xz(b) + ", " + xz(c), [&](Asm& m) { m.umulh(a, b, c); }); break;
            case 3:
                // The fourth register is the one the product is added to, or taken from in msub
                // below. The encoder takes the operands in the order of the assembly text.
                mul.add("madd " + xz(a) + ", " + xz(b) + ", " + xz(c) + ", " + xz(e), [&](Asm& m) { m.madd(a, b, c, e); });
                break;
            case 4:
                mul.add("msub " + xz(a) + ", " + xz(b) + ", " + xz(c) + ", " + xz(e), [&](Asm& m) { m.msub(a, b, c, e); });
                break;
            default: mul.add("sdiv " + xz(a) + ", " + xz(b) + ", " + xz(c), [&](Asm& m) { m.sdiv(a, b, c); });
        }
    }
    const char* si_ops[] = {"lsl", "lsr", "asr"};
    const Shift si_enums[] = {Shift::lsl, Shift::lsr, Shift::asr};
    for (int i = 0; i < 240; i++) {
        int a = g.reg30(), b = g.reg30(), c = g.reg30(), k = g.below(64);
        std::string op = si_ops[i % 3];
        Shift so = si_enums[i % 3];
        // The immediate shifts are aliases of bitfield moves, so the amount isn't stored as
        // written. For lsl #3 the two fields hold 61 and 60, that is 64 - 3 and 63 - 3; for lsr #3
        // they hold 3 and 63. Amounts from 0 to 63 are drawn.
        sh.add(op + " " + xz(a) + ", " + xz(b) + ", " + num(k), [&](Asm& m) { m.shift_ri(so, a, b, k); });
        sh.add(op + " " + xz(a) + ", " + xz(b) + ", " + xz(c), [&](Asm& m) { m.shift_rr(so, a, b, c); });
        int kk = g.below(64);
        sh.add("add " + xz(a) + ", " + xz(b) + ", " + xz(c) + ", lsl " + num(kk), [&](Asm& m) { m.add_lsl(a, b, c, kk); });
    }
    for (int i = 0; i < 210; i++) {
        // cc steps through the 14 conditions while i / 14 picks the instruction, so 42 rounds
        // cover every pair once and 210 rounds cover each five times, with new registers each
        // time.
        int a = g.reg(), b = g.reg(), c = g.reg(), cc = i % 14;
        switch ((i / 14) % 3) {
            case 0:
                sel.add("csel " + xz(a) + ", " + xz(b) + ", " + xz(c) + ", " + COND[cc], [&](Asm& m) { m.csel(a, b, c, cc); });
                break;
            case 1:
                sel.add("csinc " + xz(a) + ", " + xz(b) + ", " + xz(c) + ", " + COND[cc],
                        [&](Asm& m) { m.csinc(a, b, c, cc); });
                break;
            // cset is csinc on two zero registers with the condition inverted, so "cset x3, eq"
            // carries the code for ne. The encoder is passed the condition as written.
            default: sel.add("cset " + xz(a) + ", " + COND[cc], [&](Asm& m) { m.cset(a, cc); });
        }
    }
    for (int i = 0; i < 200; i++) {
        int a = g.reg30(), b = g.reg30();
        int64_t k = g.below(4096);
        switch (i % 10) {
            case 0: misc.add("cmp " + xz(a) + ", " + xz(b), [&](Asm& m) { m.cmp_rr(a, b); }); break;
            case 1: misc.add("tst " + xz(a) + ", " + xz(b), [&](Asm& m) { m.tst_rr(a, b); }); break;
            case 2: misc.add("neg " + xz(a) + ", " + xz(b), [&](Asm& m) { m.neg(a, b); }); break;
            case 3: misc.add("negs " + xz(a) + ", " + xz(b), [&](Asm& m) { m.negs(a, b); }); break;
            case 4: misc.add("cmp " + xs(a) + ", " + num(k), [&](Asm& m) { m.cmp_ri(a, k); }); break;
            case 5: misc.add("cmn " + xs(a) + ", " + num(k), [&](Asm& m) { m.cmn_ri(a, k); }); break;
            // Comparing sp with a register needs the extended-register form, written uxtx, because
            // the plain register form would read 31 as the zero register.
            case 6: misc.add("cmp sp, " + xz(b) + ", uxtx", [&](Asm& m) { m.cmp_sp(b); }); break;
            // Shifting right by 63 fills the register with copies of the sign bit of b. The two
            // sides are equal when a is 0 and b isn't negative, or when a is -1 and b is negative.
            case 7: misc.add("cmp " + xz(a) + ", " + xz(b) + ", asr #63", [&](Asm& m) { m.cmp_sign(a, b); }); break;
            case 8: misc.add("eor " + xs(a) + ", " + xz(b) + ", #1", [&](Asm& m) { m.eor1(a, b); }); break;
            default:
                misc.add("mvn " + xz(a) + ", " + xz(b), [&](Asm& m) { m.mvn(a, b); });
                // A move to itself emits nothing.
                if (a != b) misc.add("mov " + xz(a) + ", " + xz(b), [&](Asm& m) { m.mov_rr(a, b); });
        }
    }
    // The families are compared once they are complete, so llvm-mc starts once per family and not
    // once per instruction.
    for (const Family* f : {&alu, &imm, &mul, &sh, &sel, &misc}) agree(*f);
}

TEST(A64Oracle, MemoryFamilies) {
    Rng g;
    Family off{"offset loads and stores"}, fixed{"fixed forms"}, idx{"indexed forms"}, pair{"pairs"},
        sys{"branch-register, system and atomics"};
    // One row drives one encoder through a member pointer. size is the access width in bytes,
    // which is also the unit of the scaled offset.
    struct Sized {
        const char* name;
        const char* reg;
        int size;
        void (Asm::*emit)(int, int, int64_t);
    } sized[] = {
        {"ldr", "x", 8, &Asm::ldr},   {"str", "x", 8, &Asm::str},   {"ldr", "d", 8, &Asm::ldr_d},
        {"str", "d", 8, &Asm::str_d}, {"ldr", "s", 4, &Asm::ldr_s}, {"str", "s", 4, &Asm::str_s},
    };
    for (int i = 0; i < 300; i++) {
        const Sized& z = sized[i % 6];
        // The same text code serves x, d and s rows by adding the number to the prefix, so 31 is
        // kept out of t. The base may be 31, which means sp.
        int t = g.reg30(), n = g.reg();
        bool scaled = g.below(2) == 0;
        // Scaled offsets go from 0 to 4095 times the size; the others cover the signed 9-bit range
        // from -256 to 255.
        int64_t o = scaled ? int64_t(g.below(4096)) * z.size : g.below(512) - 256;
        // An unscaled offset that happens to suit the scaled form takes it.
        bool takes_scaled = o >= 0 && o % z.size == 0;
        // With size 8, offset 24 is written ldr, 20 is written ldur because it isn't a multiple,
        // and -8 is written ldur because the scaled field is unsigned. The encoder gets only the
        // offset and must come to the same choice.
        std::string mn = takes_scaled ? z.name : (std::string(z.name) == "ldr" ? "ldur" : "stur");
        std::string text = mn + " " + z.reg + std::to_string(t) + ", [" + xs(n) + ", " + num(o) + "]";
        off.add(text, [&](Asm& m) { (m.*z.emit)(t, n, o); });
    }
    // plain takes no offset, and field takes the immediate already divided by the access size.
    struct Fixed {
        const char* name;
        int size;
        void (Asm::*plain)(int, int);
        void (Asm::*field)(int, int, int64_t);
    } fixed_forms[] = {
        {"ldrb", 1, &Asm::ldrb, &Asm::ldrb_off}, {"strb", 1, &Asm::strb, &Asm::strb_off},
        {"ldrh", 2, &Asm::ldrh, &Asm::ldrh_off}, {"strh", 2, &Asm::strh, &Asm::strh_off},
        {"ldr", 4, &Asm::ldr_w, &Asm::ldr_w_off}, {"str", 4, &Asm::str_w, &Asm::str_w_off},
    };
    for (int i = 0; i < 240; i++) {
        const Fixed& z = fixed_forms[i % 6];
        int t = g.reg(), n = g.reg();
        int64_t k = g.below(4096);
        fixed.add(std::string(z.name) + " " + wz(t) + ", [" + xs(n) + "]", [&](Asm& m) { (m.*z.plain)(t, n); });
        // The text needs bytes and the encoder needs units: for ldrh with k = 5 the text says #10
        // and the call passes 5.
        fixed.add(std::string(z.name) + " " + wz(t) + ", [" + xs(n) + ", " + num(k * z.size) + "]",
                  [&](Asm& m) { (m.*z.field)(t, n, k); });
    }
    for (int i = 0; i < 20; i++) {
        int t = g.reg(), n = g.reg();
        fixed.add("ldrsw " + xz(t) + ", [" + xs(n) + "]", [&](Asm& m) { m.ldrsw(t, n); });
        fixed.add("prfm pldl1keep, [" + xs(n) + "]", [&](Asm& m) { m.prfm(n); });
    }
    // The shift is the base-two logarithm of the access size, so the index register counts
    // elements. Byte accesses have no shift to write.
    struct Indexed {
        const char* name;
        const char* reg;
        const char* shift;
        void (Asm::*emit)(int, int, int);
    } indexed[] = {
        {"ldr", "x", ", lsl #3", &Asm::ldr_idx},  {"str", "x", ", lsl #3", &Asm::str_idx},
        {"ldr", "d", ", lsl #3", &Asm::ldr_d_idx}, {"str", "d", ", lsl #3", &Asm::str_d_idx},
        {"ldrb", "w", "", &Asm::ldrb_idx},         {"strb", "w", "", &Asm::strb_idx},
        {"ldrh", "w", ", lsl #1", &Asm::ldrh_idx}, {"strh", "w", ", lsl #1", &Asm::strh_idx},
        {"ldr", "w", ", lsl #2", &Asm::ldr_w_idx}, {"str", "w", ", lsl #2", &Asm::str_w_idx},
    };
    for (int i = 0; i < 300; i++) {
        const Indexed& z = indexed[i % 10];
        // m is the index register here, so the lambda below calls its assembler a.
        int t = g.reg30(), n = g.reg(), m = g.reg();
        idx.add(std::string(z.name) + " " + z.reg + std::to_string(t) + ", [" + xs(n) + ", " + xz(m) + z.shift + "]",
                [&](Asm& a) { (a.*z.emit)(t, n, m); });
    }
    for (int i = 0; i < 200; i++) {
        // Adding 1 to 30 modulo 31 reaches each of the other registers and never a itself: for a =
        // 30 and a draw of 0, b is 0.
        int a = g.reg30(), b = (a + 1 + g.below(30)) % 31, n = g.reg();  // a load pair into one register is unpredictable
        // Gives 0 to 504 in steps of 8, the nonnegative half of the signed 7-bit field that is
        // scaled by 8.
        int64_t o = int64_t(g.below(64)) * 8;
        switch (i % 4) {
            // Sixteen bytes are moved for the two registers, which also keeps sp on the 16-byte
            // boundary that AArch64 expects when memory is reached through it.
            case 0: pair.add("stp " + xz(a) + ", " + xz(b) + ", [sp, #-16]!", [&](Asm& m) { m.push_pair(a, b); }); break;
            case 1: pair.add("ldp " + xz(a) + ", " + xz(b) + ", [sp], #16", [&](Asm& m) { m.pop_pair(a, b); }); break;
            case 2:
                pair.add("stp " + xz(a) + ", " + xz(b) + ", [" + xs(n) + ", " + num(o) + "]",
                         [&](Asm& m) { m.stp_off(a, b, n, o); });
                break;
            default:
                pair.add("ldp " + xz(a) + ", " + xz(b) + ", [" + xs(n) + ", " + num(o) + "]",
                         [&](Asm& m) { m.ldp_off(a, b, n, o); });
        }
    }
    for (int i = 0; i < 200; i++) {
        int a = g.reg(), b = g.reg(), n = g.reg();
        // The svc operand is a 16-bit field, so the range covers it all.
        int64_t k = g.below(65536);
        switch (i % 8) {
            case 0: sys.add("br " + xz(n), [&](Asm& m) { m.br(n); }); break;
            case 1: sys.add("blr " + xz(n), [&](Asm& m) { m.blr(n); }); break;
            case 2: sys.add("svc " + num(k), [&](Asm& m) { m.svc(k); }); break;
            // For the swap and the add, the first register holds the operand and the second
            // receives the old memory value. For casal, the first is compared and then receives
            // the old value, and the second is stored on a match.
            case 3: sys.add("swpal " + xz(a) + ", " + xz(b) + ", [" + xs(n) + "]", [&](Asm& m) { m.swpal(a, b, n); }); break;
            case 4:
                sys.add("ldaddal " + xz(a) + ", " + xz(b) + ", [" + xs(n) + "]", [&](Asm& m) { m.ldaddal(a, b, n); });
                break;
            case 5: sys.add("casal " + xz(a) + ", " + xz(b) + ", [" + xs(n) + "]", [&](Asm& m) { m.casal(a, b, n); }); break;
            case 6: sys.add("ldar " + xz(a) + ", [" + xs(n) + "]", [&](Asm& m) { m.ldar(a, n); }); break;
            default: sys.add("stlr " + xz(a) + ", [" + xs(n) + "]", [&](Asm& m) { m.stlr(a, n); });
        }
    }
    // These have no varying operands, so one line each is enough.
    sys.add("ret", [](Asm& m) { m.ret(); });
    sys.add("brk #0", [](Asm& m) { m.brk(); });
    sys.add("dmb ish", [](Asm& m) { m.dmb(); });
    sys.add("dsb sy", [](Asm& m) { m.dsb(); });
    for (const Family* f : {&off, &fixed, &idx, &pair, &sys}) agree(*f);
}

TEST(A64Oracle, FloatVectorAndCryptoFamilies) {
    Rng g;
    Family sc{"scalar float"}, qm{"128-bit memory"}, vec{"vector arithmetic"}, lane{"lanes and conversions"},
        cry{"crypto"};
    const char* fops[] = {"fadd", "fsub", "fmul", "fdiv"};
    const Fop fop_ops[] = {Fop::fadd, Fop::fsub, Fop::fmul, Fop::fdiv};
    // dst and src are the naming functions for the two operands. They differ only in the fcvt
    // rows, which change precision.
    struct One {
        const char* name;
        Fop1 op;
        std::string (*dst)(int);
        std::string (*src)(int);
    } ones[] = {{"fsqrt", Fop1::fsqrt, d, d},     {"fneg", Fop1::fneg, d, d},       {"fabs", Fop1::fabs, d, d},
                {"frintm", Fop1::frintm, d, d},   {"frintp", Fop1::frintp, d, d},   {"frintz", Fop1::frintz, d, d},
                {"fcvt_sd", Fop1::fcvt_sd, s, d}, {"fcvt_ds", Fop1::fcvt_ds, d, s}, {"fmov", Fop1::fmov, d, d}};
    for (int i = 0; i < 300; i++) {
        // Vector register 31 is an ordinary register, so the float operands use all 32 numbers.
        // Only r names a general register, where 31 would be special.
        int a = g.below(32), b = g.below(32), c = g.below(32), r = g.reg30();
        std::string op = fops[i % 4];
        Fop fo = fop_ops[i % 4];
        sc.add(op + " " + d(a) + ", " + d(b) + ", " + d(c), [&](Asm& m) { m.fop(fo, a, b, c); });
        sc.add(op + " " + s(a) + ", " + s(b) + ", " + s(c), [&](Asm& m) { m.fop_s(fo, a, b, c); });
        const One& o = ones[i % 9];
        // fcvt_sd and fcvt_ds are both written fcvt in assembly; the register names give the
        // direction, as in "fcvt s3, d5" for double to single.
        std::string mn = std::string(o.name).substr(0, 4) == "fcvt" ? "fcvt" : o.name;
        Fop1 one = o.op;
        sc.add(mn + " " + o.dst(a) + ", " + o.src(b), [&](Asm& m) { m.fop1(one, a, b); });
        switch (i % 5) {
            case 0: sc.add("fcmp " + d(a) + ", " + d(b), [&](Asm& m) { m.fcmp(a, b); }); break;
            case 1: sc.add("scvtf " + d(a) + ", " + xz(r), [&](Asm& m) { m.scvtf(a, r); }); break;
            case 2: sc.add("fcvtzs " + xz(r) + ", " + d(b), [&](Asm& m) { m.fcvtzs(r, b); }); break;
            case 3: sc.add("fmov " + xz(r) + ", " + d(b), [&](Asm& m) { m.fmov_xd(r, b); }); break;
            default: sc.add("fmov " + d(a) + ", " + xz(r), [&](Asm& m) { m.fmov_dx(a, r); });
        }
    }
    for (int i = 0; i < 240; i++) {
        int t = g.below(32), n = g.reg(), mm = g.reg();
        // o16 runs from 0 to 65520 in steps of 16 and o9 from -256 to 255. Unlike the first memory
        // family, the scaled and unscaled forms have separate encoders, so an o9 that is a
        // multiple of 16 still has to come out as ldur or stur.
        int64_t o16 = int64_t(g.below(4096)) * 16, o9 = g.below(512) - 256;
        switch (i % 8) {
            case 0: qm.add("ldr " + q(t) + ", [" + xs(n) + ", " + num(o16) + "]", [&](Asm& m) { m.ldr_q(t, n, o16); }); break;
            case 1: qm.add("str " + q(t) + ", [" + xs(n) + ", " + num(o16) + "]", [&](Asm& m) { m.str_q(t, n, o16); }); break;
            case 2: qm.add("ldur " + q(t) + ", [" + xs(n) + ", " + num(o9) + "]", [&](Asm& m) { m.ldur_q(t, n, o9); }); break;
            case 3: qm.add("stur " + q(t) + ", [" + xs(n) + ", " + num(o9) + "]", [&](Asm& m) { m.stur_q(t, n, o9); }); break;
            // The post-index forms use the base as it is and then add 16 to it, so they write n as
            // well as the data.
            case 4: qm.add("ldr " + q(t) + ", [" + xs(n) + "], #16", [&](Asm& m) { m.ldr_q_post(t, n); }); break;
            case 5: qm.add("str " + q(t) + ", [" + xs(n) + "], #16", [&](Asm& m) { m.str_q_post(t, n); }); break;
            // The index register is added without a shift, so it counts bytes and not 16-byte
            // units.
            case 6: qm.add("ldr " + q(t) + ", [" + xs(n) + ", " + xz(mm) + "]", [&](Asm& m) { m.ldr_q_reg(t, n, mm); }); break;
            default: qm.add("str " + q(t) + ", [" + xs(n) + ", " + xz(mm) + "]", [&](Asm& m) { m.str_q_reg(t, n, mm); });
        }
    }
    // The bitwise operations work on the whole register and exist only in byte arrangement, while
    // add and sub need 2d to say how wide the carries run.
    struct Int {
        Vint op;
        const char* mn;
        const char* arr;
    } ints[] = {{Vint::viadd, "add", "2d"}, {Vint::visub, "sub", "2d"}, {Vint::vand, "and", "16b"},
                {Vint::vor, "orr", "16b"},   {Vint::vxor, "eor", "16b"}};
    for (int i = 0; i < 300; i++) {
        int a = g.below(32), b = g.below(32), c = g.below(32);
        std::string op = fops[i % 4];
        Fop fo = fop_ops[i % 4];
        vec.add(op + " " + v(a, "2d") + ", " + v(b, "2d") + ", " + v(c, "2d"), [&](Asm& m) { m.vop(fo, a, b, c); });
        vec.add(op + " " + v(a, "4s") + ", " + v(b, "4s") + ", " + v(c, "4s"), [&](Asm& m) { m.vop4(fo, a, b, c); });
        const Int& z = ints[i % 5];
        Vint vo = z.op;
        vec.add(std::string(z.mn) + " " + v(a, z.arr) + ", " + v(b, z.arr) + ", " + v(c, z.arr),
                [&](Asm& m) { m.vint(vo, a, b, c); });
    }
    for (int i = 0; i < 300; i++) {
        int a = g.below(32), b = g.below(32), c = g.below(32), r = g.reg();
        // Each range is the one its instruction can encode: ext starts at byte 0 to 15, a left
        // shift of 32-bit lanes is 0 to 31, and a right shift is 1 to 32. A ushr by 0 or an shl by
        // 32 has no encoding.
        int k16 = g.below(16), k31 = g.below(32), k32 = 1 + g.below(32);
        // The modulus must stay one above the last numbered case, or a case is skipped or the
        // default runs more often. In 300 rounds each case runs at least 11 times.
        switch (i % 27) {
            case 0: lane.add("dup " + v(a, "2d") + ", " + v(b, "d[0]"), [&](Asm& m) { m.vdup(a, b); }); break;
            case 1: lane.add("dup " + v(a, "4s") + ", " + v(b, "s[0]"), [&](Asm& m) { m.vdup4(a, b); }); break;
            case 2: lane.add("dup " + v(a, "2d") + ", " + xz(r), [&](Asm& m) { m.vdup_x(a, r); }); break;
            case 3: lane.add("dup " + v(a, "4s") + ", " + wz(r), [&](Asm& m) { m.vdup4w(a, r); }); break;
            case 4: lane.add("mov " + v(a, "d[1]") + ", " + v(b, "d[0]"), [&](Asm& m) { m.vins_hi(a, b); }); break;
            case 5: lane.add("mov " + d(a) + ", " + v(b, "d[1]"), [&](Asm& m) { m.vlane_hi(a, b); }); break;
            case 6: lane.add("mov " + xz(r) + ", " + v(b, "d[1]"), [&](Asm& m) { m.umov_hi(r, b); }); break;
            case 7: lane.add("fcvtn " + v(a, "2s") + ", " + v(b, "2d"), [&](Asm& m) { m.vcvtn(a, b); }); break;
            // The narrowing forms ending in 2 fill the upper half and keep the lower one, while
            // fcvtn above clears the upper half. For the widening forms the 2 means reading the
            // upper half of the source.
            case 8: lane.add("fcvtn2 " + v(a, "4s") + ", " + v(b, "2d"), [&](Asm& m) { m.vcvtn2(a, b); }); break;
            case 9: lane.add("fcvtl " + v(a, "2d") + ", " + v(b, "2s"), [&](Asm& m) { m.vcvtl(a, b); }); break;
            case 10: lane.add("fcvtl2 " + v(a, "2d") + ", " + v(b, "4s"), [&](Asm& m) { m.vcvtl2(a, b); }); break;
            case 11: lane.add("fcvtzs " + v(a, "2d") + ", " + v(b, "2d"), [&](Asm& m) { m.vfcvtzs2d(a, b); }); break;
            case 12: lane.add("xtn " + v(a, "2s") + ", " + v(b, "2d"), [&](Asm& m) { m.vxtn(a, b); }); break;
            case 13: lane.add("xtn2 " + v(a, "4s") + ", " + v(b, "2d"), [&](Asm& m) { m.vxtn2(a, b); }); break;
            case 14:
                lane.add("smull " + v(a, "2d") + ", " + v(b, "2s") + ", " + v(c, "2s"), [&](Asm& m) { m.vsmull(a, b, c); });
                break;
            case 15:
                lane.add("smull2 " + v(a, "2d") + ", " + v(b, "4s") + ", " + v(c, "4s"), [&](Asm& m) { m.vsmull2(a, b, c); });
                break;
            case 16:
                lane.add("add " + v(a, "2d") + ", " + v(b, "2d") + ", " + v(c, "2d"), [&](Asm& m) { m.vadd2d(a, b, c); });
                break;
            case 17: lane.add("faddp " + d(a) + ", " + v(b, "2d"), [&](Asm& m) { m.vfaddp_d(a, b); }); break;
            case 18: lane.add("addp " + d(a) + ", " + v(b, "2d"), [&](Asm& m) { m.vaddp_d(a, b); }); break;
            case 19: lane.add("movi " + v(a, "2d") + ", #0", [&](Asm& m) { m.vzero(a); }); break;
            case 20:
                lane.add("eor " + v(a, "16b") + ", " + v(b, "16b") + ", " + v(c, "16b"), [&](Asm& m) { m.veor(a, b, c); });
                break;
            case 21:
                lane.add("orr " + v(a, "16b") + ", " + v(b, "16b") + ", " + v(c, "16b"), [&](Asm& m) { m.vorr(a, b, c); });
                break;
            // This mov is another name for orr with the same source given twice, so the word must
            // hold b in both source fields.
            case 22: lane.add("mov " + v(a, "16b") + ", " + v(b, "16b"), [&](Asm& m) { m.vmov(a, b); }); break;
            case 23:
                // bif copies the bits of b into a where the bits of c are zero and leaves the
                // other bits of a, so a is read as well as written.
                lane.add("bif " + v(a, "16b") + ", " + v(b, "16b") + ", " + v(c, "16b"), [&](Asm& m) { m.vbif(a, b, c); });
                break;
            case 24:
                lane.add("ext " + v(a, "16b") + ", " + v(b, "16b") + ", " + v(c, "16b") + ", " + num(k16),
                         [&](Asm& m) { m.vext(a, b, c, k16); });
                break;
            case 25:
                lane.add("shl " + v(a, "4s") + ", " + v(b, "4s") + ", " + num(k31), [&](Asm& m) { m.vshl4(a, b, k31); });
                lane.add("ushr " + v(a, "4s") + ", " + v(b, "4s") + ", " + num(k32), [&](Asm& m) { m.vushr4(a, b, k32); });
                break;
            default:
                lane.add("rev64 " + v(a, "16b") + ", " + v(b, "16b"), [&](Asm& m) { m.vrev64(a, b); });
                lane.add("bic " + v(a, "16b") + ", " + v(b, "16b") + ", " + v(c, "16b"), [&](Asm& m) { m.vbic(a, b, c); });
                lane.add("fcmgt " + v(a, "2d") + ", " + v(b, "2d") + ", " + v(c, "2d"),
                         [&](Asm& m) { m.vfcmgt(a, b, c); });
        }
    }
    for (int i = 0; i < 200; i++) {
        int a = g.below(32), b = g.below(32), c = g.below(32);
        switch (i % 4) {
            case 0: cry.add("aese " + v(a, "16b") + ", " + v(b, "16b"), [&](Asm& m) { m.aese(a, b); }); break;
            case 1: cry.add("aesmc " + v(a, "16b") + ", " + v(b, "16b"), [&](Asm& m) { m.aesmc(a, b); }); break;
            case 2:
                // Multiplies the low 64-bit halves without carries into a 128-bit product, hence
                // the 1q result. pmull2 below does the same with the high halves.
                cry.add("pmull " + v(a, "1q") + ", " + v(b, "1d") + ", " + v(c, "1d"), [&](Asm& m) { m.pmull(a, b, c); });
                break;
            default:
                cry.add("pmull2 " + v(a, "1q") + ", " + v(b, "2d") + ", " + v(c, "2d"), [&](Asm& m) { m.pmull2(a, b, c); });
        }
    }
    for (const Family* f : {&sc, &qm, &vec, &lane, &cry}) agree(*f);
}

namespace {

// The value a movz/movn/movk sequence leaves in its register.
int64_t run_wide(const std::vector<uint32_t>& ws) {
    uint64_t r = 0;
    for (uint32_t w : ws) {
        // Bits 21 and 22 say which 16-bit part of the register the immediate goes to, so hw = 2
        // means a shift of 32.
        int hw = int((w >> 21) & 3);
        uint64_t imm = (w >> 5) & 0xFFFF;
        uint64_t field = imm << (16 * hw);
        // The top nine bits tell the three moves apart. The first two set the whole register, and
        // the third replaces one part and keeps the rest. As an example, the second with 0xFFFF
        // and hw = 0 gives ~0xFFFF, which is -65536 in one instruction.
        switch (w & 0xFF800000) {
            case 0xD2800000: r = field; break;
            case 0x92800000: r = ~field; break;
            case 0xF2800000: r = (r & ~(uint64_t(0xFFFF) << (16 * hw))) | field; break;
            default: ADD_FAILURE() << std::hex << "not a wide move: 0x" << w;
        }
    }
    return int64_t(r);
}

// The value a bitmask-immediate code stands for.
uint64_t decode_logical(int64_t code) {
    // The 13-bit code holds n at bit 12, the rotation immr in bits 6 to 11 and imms in bits 0 to
    // 5.
    int n = int(code >> 12) & 1, immr = int(code >> 6) & 63, imms = int(code) & 63;
    // The element size is found from the highest clear bit of imms unless n is set. For imms = 60
    // the inverted bits are 3, so len is 1, elements have 2 bits and ones is 1, which gives
    // 0x5555555555555555 unrotated. When n is 0, imms must not be 63, since __builtin_clz is
    // undefined on zero.
    int len = n ? 6 : 31 - __builtin_clz(uint32_t(~imms & 63));
    int e = 1 << len;
    int ones = (imms & (e - 1)) + 1;
    // Shifting a 64-bit value by 64 is undefined in C++, so full-width masks are written out here
    // and in the next line.
    uint64_t emask = e == 64 ? ~uint64_t(0) : (uint64_t(1) << e) - 1;
    uint64_t elem = ones == 64 ? ~uint64_t(0) : (uint64_t(1) << ones) - 1;
    int r = immr & (e - 1);
    // Rotates right within the element: with 4-bit elements, 0001 rotated by 1 becomes 1000. A
    // rotation of zero is skipped because e - r would then be a shift by 64 for the widest
    // element.
    if (r) elem = ((elem >> r) | (elem << (e - r))) & emask;
    uint64_t out = 0;
    // Repeats the element across the register, so the 4-bit element 1000 becomes
    // 0x8888888888888888.
    for (int k = 0; k < 64; k += e) out |= elem << k;
    return out;
}

}  // namespace

TEST(A64Oracle, ConstantsDecodeToTheirValues) {
    Rng g;
    // Edge values come first: all zeros, all ones, both ends of the signed range, and numbers with
    // one 16-bit part set or cleared.
    std::vector<int64_t> values = {0, -1, 1, 0xFFFF, 0x10000, INT64_MAX, INT64_MIN, -65536, 0xFFFF0000};
    for (int i = 0; i < 2000; i++) {
        uint64_t r = g.next();
        // Mix in 0 and 0xFFFF parts, which decide the movn choice.
        for (int k = 0; k < 4; k++) {
            // Each 16-bit part is cleared a quarter of the time, filled with ones a quarter of the
            // time, and left random otherwise.
            int pick = g.below(4);
            if (pick == 0) r &= ~(uint64_t(0xFFFF) << (16 * k));
            if (pick == 1) r |= uint64_t(0xFFFF) << (16 * k);
        }
        values.push_back(int64_t(r));
    }
    for (int64_t val : values) {
        Asm a = new_asm();
        a.mov_ri(5, val);
        std::vector<uint32_t> ws;
        for (size_t i = 0; i < a.code.size(); i += 4)
            ws.push_back(uint32_t(a.code[i]) | uint32_t(a.code[i + 1]) << 8 | uint32_t(a.code[i + 2]) << 16 |
                         uint32_t(a.code[i + 3]) << 24);
        EXPECT_EQ(run_wide(ws), val);
        // mov_cost predicts the length of the sequence without emitting it, so it must change
        // together with mov_ri.
        EXPECT_EQ(int(ws.size()), mov_cost(val)) << val;
        // The low five bits name the destination. run_wide doesn't look at them, so a word aimed
        // at another register would otherwise go unnoticed.
        for (uint32_t w : ws) EXPECT_EQ(w & 31, 5u);
    }

    // Every element size, run length and rotation encodes and decodes back;
    // random values encode only when they are such a pattern.
    Family logical{"logical immediates"};
    int encodable = 0;
    // Run lengths stop at e - 1, because a register of all zeros or all ones has no bitmask
    // encoding. Elements of 32 and 64 bits are rotated in steps of 7, which keeps the number of
    // patterns down; smaller ones go through every rotation.
    for (int e = 2; e <= 64; e *= 2)
        for (int ones = 1; ones < e; ones++)
            for (int rot = 0; rot < e; rot += (e > 16 ? 7 : 1)) {
                uint64_t emask = e == 64 ? ~uint64_t(0) : (uint64_t(1) << e) - 1;
                uint64_t elem = (uint64_t(1) << ones) - 1;
                if (rot) elem = ((elem >> rot) | (elem << (e - rot))) & emask;
                uint64_t val = 0;
                for (int k = 0; k < 64; k += e) val |= elem << k;
                // A negative result means the value has no encoding. Everything built here must
                // have one, so the test stops at the first that doesn't.
                int64_t code = logical_imm(int64_t(val));
                ASSERT_GE(code, 0) << std::hex << val;
                EXPECT_EQ(decode_logical(code), val) << std::hex << val;
                // Every pattern is decoded above, but only one in five goes to llvm-mc. The
                // counter has already moved on when it picks the operation, giving 1, 2, 3, 0 for
                // counts 1, 6, 11, 16, so all four operations are used.
                if (encodable++ % 5 == 0) {
                    char hex[32];
                    snprintf(hex, sizeof hex, "0x%llx", (unsigned long long)val);
                    const char* ops[] = {"and", "orr", "eor", "ands"};
                    const Logic enums[] = {Logic::and_, Logic::orr, Logic::eor, Logic::ands};
                    std::string op = ops[encodable % 4];
                    Logic lo = enums[encodable % 4];
                    // With destination 31, ands writes the zero register and the other three write
                    // sp, so 31 is drawn only for ands.
                    int dd = op == "ands" ? g.reg() : g.reg30(), nn = g.reg();
                    logical.add(op + " " + (op == "ands" ? xz(dd) : xs(dd)) + ", " + xz(nn) + ", #" + hex,
                                [&](Asm& m) { m.logic_ri(lo, dd, nn, int64_t(val)); });
                }
            }
    for (int i = 0; i < 2000; i++) {
        uint64_t val = g.next();
        int64_t code = logical_imm(int64_t(val));
        // A random value seldom fits the pattern, and a refusal is accepted without a check. What
        // is tested is that any code returned decodes to the very value asked for.
        if (code >= 0) {
            EXPECT_EQ(decode_logical(code), val);
        }
    }
    agree(logical);

    // Every 8-bit float code stands for one double, and only those doubles
    // have a code.
    Family fm{"fmov immediates"};
    for (int code = 0; code < 256; code++) {
        // The code splits into a sign bit, one bit b that sets the upper exponent, and six bits:
        // two for the low end of the exponent and four for the top of the fraction.
        int sign = code >> 7, b = (code >> 6) & 1, cdefgh = code & 63;
        // The exponent is the inverse of b, then eight copies of b, then two bits of the code.
        // Code 112 has b = 1 and cdefgh = 48, so the exponent is 0x3FC + 3 = 0x3FF with a zero
        // fraction, which is 1.0. Code 0 gives 0x400, which is 2.0.
        uint64_t exp = (uint64_t(!b) << 10) | (b ? 0x3FCu : 0) | uint64_t(cdefgh >> 4);
        uint64_t bits = (uint64_t(sign) << 63) | (exp << 52) | (uint64_t(cdefgh & 15) << 48);
        EXPECT_EQ(fmov_imm8(bits), code);
        double val;
        std::memcpy(&val, &bits, 8);
        char text[64];
        // Seventeen significant digits are enough for any double to read back exactly, so llvm-mc
        // sees the same value.
        snprintf(text, sizeof text, "%.17g", val);
        int reg = g.below(32);
        fm.add("fmov d" + std::to_string(reg) + ", #" + text, [&](Asm& m) { m.fmov_imm(reg, code); });
    }
    // Codes reach magnitudes from 0.125 to 31 with four fraction bits. Both zeros, 1e300, 33 and
    // 0.03125 lie outside that range, and 0.1 lies outside it too and has no short binary
    // fraction.
    for (double no : {0.0, -0.0, 0.1, 1e300, 33.0, 0.0625 * 0.5}) EXPECT_EQ(fmov_imm8(bits_of_double(no)), -1) << no;
    agree(fm);
}
