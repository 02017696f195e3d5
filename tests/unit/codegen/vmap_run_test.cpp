// Map loops in vector lanes, run: each program prints the same with its
// loops vectorised as without, for lengths that take the peel, the four-
// and two-lane loops and the scalar tail, and for a lane that overflows.
#include <gtest/gtest.h>

#include "mir/opt/later.hpp"
#include "run_support.hpp"

using namespace zyl;
using zyl::testing_codegen::build_and_run;
using zyl::testing_codegen::number;
using zyl::testing_codegen::read;

namespace {

// run(n, skip) makes three lists of 12 words whose data starts `skip`
// words into its area (so the first store's alignment varies), fills x and
// y, sets z to -1, calls f(x, y, z, n) and prints z. `f` is the map loop;
// `fill` gives x[i] and y[i] from i.
std::string program(const std::string& f, const std::string& fill, const std::string& elem) {
    // Each list is a header of three words, 12, 12 and the data pointer, copied into a List value.
    // `skip` takes 0, 3 and 9, so with 8-byte words the data starts 0, 24 or 72 bytes into its
    // area. The lengths 0 to 5, 7 and 11 stay below the 12 words filled and printed, so a store at
    // or beyond n shows in place of the fill value. Float elements are printed times 100 as an
    // int, 3.25 as 325.
    return number(R"(fn main() int
  b0:
    %zero int = const 0
    %three int = const 3
    %big int = const 9
    %u0 unit = call each(%zero)
    %u1 unit = call each(%three)
    %u2 unit = call each(%big)
    %end unit = call rt.exit(%zero)
    unreachable

fn each(%skip int) unit
  b0(%skip int):
    %n0 int = const 0
    %u0 unit = call run(%n0, %skip)
    %n1 int = const 1
    %u1 unit = call run(%n1, %skip)
    %n2 int = const 2
    %u2 unit = call run(%n2, %skip)
    %n3 int = const 3
    %u3 unit = call run(%n3, %skip)
    %n4 int = const 4
    %u4 unit = call run(%n4, %skip)
    %n5 int = const 5
    %u5 unit = call run(%n5, %skip)
    %n7 int = const 7
    %u7 unit = call run(%n7, %skip)
    %n11 int = const 11
    %u11 unit = call run(%n11, %skip)
    return

fn run(%n int, %skip int) unit
  b0(%n int, %skip int):
    %xh int = salloc 
    %xa int = salloc 
    %yh int = salloc 
    %ya int = salloc 
    %zh int = salloc 
    %za int = salloc 
    %eight int = const 8
    %off int = mul %skip, %eight
    %xd int = add %xa, %off
    %yd int = add %ya, %off
    %zd int = add %za, %off
    %twelve int = const 12
    store %xh, %twelve +0
    store %xh, %twelve +8
    store %xh, %xd +16
    store %yh, %twelve +0
    store %yh, %twelve +8
    store %yh, %yd +16
    store %zh, %twelve +0
    store %zh, %twelve +8
    store %zh, %zd +16
    %x List[int] = copy %xh
    %y List[int] = copy %yh
    %z List[int] = copy %zh
    %i0 int = const 0
    %one int = const 1
    %minus int = const -1
    jump b1(%i0)
  b1(%i int):
    %more bool = lt %i, %twelve
    branch %more, b2(), b3()
  b2:
)" + fill + R"(    stx %xd, %i, %xv *8
    stx %yd, %i, %yv *8
    stx %zd, %i, %minus *8
    %inext int = add %i, %one
    jump b1(%inext)
  b3:
    %u unit = call f(%x, %y, %z, %n)
    jump b4(%i0)
  b4(%k int):
    %go bool = lt %k, %twelve
    branch %go, b5(), b6()
  b5:
    %e )" + elem + R"( = ldx %zd, %k *8
    %shown unit = call show(%e)
    %knext int = add %k, %one
    jump b4(%knext)
  b6:
    %nl str = str #2
    %w unit = call rt.write_text(%nl)
    return

)" + f + R"(

fn show(%e )" + elem + R"() unit
  b0(%e )" + elem + R"():
    %sp str = str #0
    %w unit = call rt.write_text(%sp)
)" + (elem == "int" ? "    %w2 unit = call rt.write_int(%e)\n"
                    : "    %h float = fconst 100.0\n    %s float = fmul %e, %h\n    %t int = ftoi %s\n"
                      "    %w2 unit = call rt.write_int(%t)\n") +
                  "    return\n");
}

// The loop of f(x, y, z, n) with body `body` over i, reading x and y
// through %xd and %yd and writing z through %zd.
std::string map_loop(const std::string& elem, const std::string& body) {
    // The bound is tested before the body, so n = 0 stores nothing. The body may use %i, %xd, %yd
    // and %zd. It must not define a name the skeleton has taken, such as %one or %inext, and must
    // not end its block, since the step and the jump back to b1 follow it.
    return "fn f(%x List[" + elem + "], %y List[" + elem + "], %z List[" + elem + "], %n int) unit\n"
           "  b0(%x List[" + elem + "], %y List[" + elem + "], %z List[" + elem + "], %n int):\n"
           "    %xd int = data %x\n    %yd int = data %y\n    %zd int = data %z\n"
           "    %i0 int = const 0\n    %one int = const 1\n    jump b1(%i0)\n"
           "  b1(%i int):\n    %go bool = lt %i, %n\n    branch %go, b2(), b3()\n"
           "  b2:\n" + body + "    %inext int = add %i, %one\n    jump b1(%inext)\n"
           "  b3:\n    return";
}

// The salloc lines of the program text carry no size, so the size is set here once the text is
// read. The module comes in by value and the changed copy goes back.
mir::Module with_room(mir::Module m) {
    // 256 bytes hold the largest area: 9 words of skip and 12 of data are 21 * 8 = 168 bytes. The
    // three-word headers get the same amount.
    for (auto& fn : m.funcs)
        for (auto& b : fn.blocks)
            for (auto& i : b.insts)
                if (i.opcode == mir::Opcode::Salloc) i.imm = 256;
    return m;
}

// Counts the instructions as they stand in the blocks, not how often they run, so the result
// doesn't depend on n.
int64_t vector_stores(const mir::Func& f) {
    int64_t n = 0;
    for (const auto& b : f.blocks)
        for (const auto& i : b.insts) n += i.opcode == mir::Opcode::Vstx;
    return n;
}

}  // namespace

TEST(VmapRun, VectorLoopsPrintWhatTheScalarLoopPrints) {
    struct Case {
        const char* what;
        std::string f, fill, elem;
    };
    // x[i] is 12i and y[i] is 5 - i, so x[3] + y[3] = 36 + 2 = 38. A fill must define %xv and %yv;
    // it can use %i and %twelve, which run defines before it.
    const std::string int_fill =
        "    %xv int = mul %i, %twelve\n    %c5 int = const 5\n    %yv int = sub %c5, %i\n";
    // x[i] is i / 4 and y[i] is 2.0. Quarters are exact in binary, so the printed values lose
    // nothing: at i = 3, 0.75 * 3.0 + 1.0 = 3.25 shows as 325.
    const std::string float_fill =
        "    %fi float = itof %i\n    %q float = fconst 0.25\n    %xv float = fmul %fi, %q\n"
        "    %yv float = fconst 2.0\n";
    // In the last case y[6] is the largest 64-bit int and x[6] is 72, so the checked add overflows
    // at i = 6. The lengths up to 5 stop short of it; 7 is the first to reach it, with skip 0, and
    // the program is expected to end there with status 1.
    const Case cases[] = {
        {"z[i] = x[i] + y[i] on ints, checked",
         map_loop("int", "    %a int = ldx %xd, %i *8\n    %b int = ldx %yd, %i *8\n"
                         "    %s int = add %a, %b !s0\n    stx %zd, %i, %s *8\n"),
         int_fill, "int"},
        {"z[i] = x[i] * 3.0 + 1.0 on floats",
         map_loop("float", "    %a float = ldx %xd, %i *8\n    %k float = fconst 3.0\n    %p float = fmul %a, %k\n"
                           "    %c float = fconst 1.0\n    %s float = fadd %p, %c\n    stx %zd, %i, %s *8\n"),
         float_fill, "float"},
        {"x[i] = x[i] + 1.0 in place, then z[i] = x[i]",
         map_loop("float", "    %a float = ldx %xd, %i *8\n    %c float = fconst 1.0\n    %s float = fadd %a, %c\n"
                           "    stx %xd, %i, %s *8\n    stx %zd, %i, %s *8\n"),
         float_fill, "float"},
        {"z[i] = (x[i] - y[i]) ^ 7 on ints",
         map_loop("int", "    %a int = ldx %xd, %i *8\n    %b int = ldx %yd, %i *8\n    %d int = sub %a, %b !s0\n"
                         "    %m int = const 7\n    %s int = bxor %d, %m\n    stx %zd, %i, %s *8\n"),
         int_fill, "int"},
        {"an overflowing lane traps at its own element with nothing of its iteration stored",
         map_loop("int", "    %a int = ldx %xd, %i *8\n    %b int = ldx %yd, %i *8\n"
                         "    %s int = add %a, %b !s0\n    stx %zd, %i, %s *8\n"),
         "    %xv int = mul %i, %twelve\n    %six int = const 6\n    %top int = const 9223372036854775807\n"
         "    %atsix bool = eq %i, %six\n    %yv int = select %atsix, %top, %i\n",
         "int"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mir::Module m = with_room(read(program(c.f, c.fill, c.elem)));
        // A copy, so that m keeps its scalar loops and the two programs differ in f alone.
        mir::Module v = m;
        for (auto& fn : v.funcs)
            if (fn.name == "f") {
                mir::vmap_loops(fn, mir::OptSwitches{});
                // Two vector stores are expected for one scalar stx of the body, one in the
                // four-lane and one in the two-lane loop. The body that stores to x as well as z
                // gives 4. The search looks at f's own text, since the stx %xd that fills x is in
                // run.
                EXPECT_EQ(vector_stores(fn), 2 * (c.f.find("stx %xd") != std::string::npos ? 2 : 1));
            }
        auto want = build_and_run(m);
        auto got = build_and_run(v);
        ASSERT_TRUE(want.built) << want.why;
        ASSERT_TRUE(got.built) << got.why;
        EXPECT_EQ(got.out.out, want.out.out);
        EXPECT_EQ(got.out.err, want.out.err);
        EXPECT_EQ(got.out.status, want.out.status) << want.out.out;
        // The expected status is picked by a word in the case's name, so renaming that case
        // changes what is asked of it. Looking at the scalar run is enough here, as the vector run
        // has just been compared with it.
        if (std::string(c.what).find("overflow") != std::string::npos) {
            EXPECT_EQ(want.out.status, 1);
        } else {
            EXPECT_EQ(want.out.status, 0);
        }
    }
}
