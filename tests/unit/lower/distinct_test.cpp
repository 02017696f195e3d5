// Distinct types erased before lowering: a program written with them lowers
// to the same MIR as the one written with their bases.
#include <gtest/gtest.h>

#include "fixture.hpp"
#include "mir/lower/core/distinct.hpp"

namespace lower_test {
namespace {

TEST(LowerDistinct, ErasedProgramsLowerLikeTheirBases) {
    // Each pair is laid out column for column, so call sites match too.
    const struct {
        const char* distinct;
        const char* plain;
    } cases[] = {
        // Conversions in and out, a parameter, a result and a field.
        {"type M = int\nstruct W\n    m M\nfn f(x M) M\n    M(int(x) + 1)\n"
         "fn main()\n    w := W(m: M(2))\n    print(int(f(w.m)))\n",
         "struct W\n    m int\nfn f(x int) int\n     (   (x) + 1)\n"
         "fn main()\n    w := W(m:  (2))\n    print(   (f(w.m)))\n"},
        // Inside a list, an optional-free nest and a comparison.
        {"type M = float\nfn main()\n    xs := [M(1.5), M(2.0)]\n    print(xs[0] < xs[1])\n",
         "fn main()\n    xs := [ (1.5),  (2.0)]\n    print(xs[0] < xs[1])\n"},
        // `default` on the common bases becomes a literal.
        {"type M = int\ntype S = str\nfn main()\n    print(M.default())\n    print(S.default())\n",
         "fn main()\n    print(0)\n    print(\"\")\n"},
        // A program's own `f64` is called, not taken for a conversion.
        {"type M = int\nfn f64(x int) int\n    x * 2\nfn main()\n    print(f64(M(4)))\n",
         "fn f64(x int) int\n    x * 2\nfn main()\n    print(f64( (4)))\n"},
    };
    for (const auto& c : cases) {
        auto d = lower({source(c.distinct)});
        auto p = lower({source(c.plain)});
        ASSERT_TRUE(d.ok()) << problems(d.error());
        EXPECT_EQ(fns(d, {"f", "f64", "main"}), fns(p, {"f", "f64", "main"})) << c.distinct;
    }
}

TEST(LowerDistinct, OnlyOneValueWithoutALabelConverts) {
    // `M(v: 1)` and `M(1, 2)` stay calls of a struct that no longer exists.
    EXPECT_EQ(problems_of("type M = int\nfn main()\n    print(int(M(v: 1)))\n"),
              "main.zyl:3:15 native.subset.1 not in the native subset yet: calling `M`");
    EXPECT_EQ(problems_of("type M = int\nfn main()\n    print(int(M(1, 2)))\n"),
              "main.zyl:3:15 native.subset.1 not in the native subset yet: calling `M`");
}

TEST(LowerDistinct, NamesResolveThroughTheirModule) {
    // `geo.M` through the module name and through an alias; a bare `M` in
    // the main program is not the module's type.
    const char* geo = "type M = int\nfn twice(m M) M\n    M(int(m) * 2)\n";
    for (const char* main : {"use geo\nfn main()\n    print(int(geo.twice(geo.M(4))))\n",
                             "use geo as g\nfn main()\n    print(int(g.twice(g.M(4))))\n"}) {
        auto r = lower({source(main), source(geo, "geo")});
        ASSERT_TRUE(r.ok()) << problems(r.error());
    }
    EXPECT_EQ(problems_of({source("use geo\nfn main()\n    print(int(M(4)))\n"), source(geo, "geo")}),
              "main.zyl:3:15 native.subset.1 not in the native subset yet: calling `M`");
}

TEST(LowerDistinct, ProgramsWithoutDistinctTypesComeBackUnchanged) {
    std::vector<mir::Source> in{source("struct P\n    x float\nfn main()\n    print(f64(P(x: 1.0).x))\n")};
    auto out = mir::erase_distinct(in);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(out[0].prog == in[0].prog);
    // With one distinct type anywhere, every distinct struct goes, even one
    // with two fields, which never became a base.
    auto mixed = mir::erase_distinct({source("type M = int\nstruct P\n    x int\n"),
                                      mir::Source{"", "b.zyl", "", [] {
                                                      auto p = parse("struct Q\n    a int\n    b int\n");
                                                      p.structs[0].is_distinct = true;
                                                      return p;
                                                  }(), {}, {}, {}}});
    ASSERT_EQ(mixed[0].prog.structs.size(), 1u);
    EXPECT_EQ(mixed[0].prog.structs[0].name, "P");
    EXPECT_TRUE(mixed[1].prog.structs.empty());
}

}  // namespace
}  // namespace lower_test
