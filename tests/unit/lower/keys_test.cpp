// Map keys: the key-kind word and the value words a new table gets, the
// shape text of composite keys with its back references, and the settling
// of an empty `{}` by its first use.
#include <gtest/gtest.h>

#include "fixture.hpp"

namespace lower_test {
namespace {

const char* MAP_RT =
    "fn map_new(k int, a int, b int) int\n    return 0\n"
    "fn map_set(m int, k int, v int)\n    return\n"
    "fn out_int(n int)\n    return\n"
    "fn out_nl()\n    return\n";

const char* TYPES =
    "struct P\n    x int\n    y int\n"
    "struct Node\n    value int\n    next Node?\n"
    "struct Outer\n    tag str\n    n Node\n"
    "struct Tags\n    names List[str]\n"
    "enum E\n    A(x float)\n    B(x float, y float)\n    C\n"
    "enum Flat\n    One\n    Two\n";

// The words of the first "rt.map_new" call of main: the key kind as a
// number or as the shape text in quotes, then the two value words.
std::string table_words(const std::string& body) {
    auto r = lower({source(std::string(TYPES) + "fn main()\n" + body)}, MAP_RT);
    if (!r.ok()) return "problems: " + problems(r.error());
    for (const auto& f : r.value().funcs) {
        if (f.name != "main") continue;
        auto def = [&](int64_t v) -> const mir::Inst* {
            for (const auto& b : f.blocks)
                for (const auto& i : b.insts)
                    if (i.dst == v) return &i;
            return nullptr;
        };
        for (const auto& b : f.blocks)
            for (const auto& i : b.insts) {
                if (i.op != "call" || i.name != "rt.map_new") continue;
                std::string out;
                for (int64_t k = 0; k < 3; k++) {
                    const mir::Inst* d = def(i.arg(k));
                    if (!d) return "no definition";
                    if (!out.empty()) out += " ";
                    out += d->op == "str" ? "\"" + r.value().strs[d->imm] + "\"" : std::to_string(d->imm);
                }
                return out;
            }
    }
    return "no table";
}

TEST(LowerKeys, TableWordsByKeyAndValueType) {
    struct Case {
        const char* body;
        const char* want;
    };
    const Case cases[] = {
        {"    m := Map[int, int]()\n", "0 0 0"},
        {"    m := Map[str, List[int]]()\n", "1 1 8"},
        {"    m := Map[bool, List[List[bool]]]()\n", "2 1 257"},
        {"    m := Map[char, Map[str, int]]()\n", "4 2 0"},
        {"    m := Map[int, List[P]]()\n", "0 0 0"},
        {"    m := Set[str]()\n", "1 0 0"},
        {"    m := Map[float, int]()\n", "\"f\" 0 0"},
        {"    m := Map[P, int]()\n", "\"S2;ii\" 0 0"},
        {"    m := Set[List[int]]()\n", "\"Li\" 0 0"},
        {"    m := Set[Node]()\n", "\"S2;iO@0;\" 0 0"},
        {"    m := Set[Outer]()\n", "\"S2;sS2;iO@4;\" 0 0"},
        {"    m := Set[Tags]()\n", "\"S1;Ls\" 0 0"},
        {"    m := Set[E]()\n", "\"E3;V1;fV2;ffV0;\" 0 0"},
        {"    m := Set[Flat]()\n", "\"i\" 0 0"},
        {"    m := Set[int?]()\n", "\"Oi\" 0 0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(table_words(std::string(c.body) + "    print(m.len())\n"), c.want) << c.body;
}

TEST(LowerKeys, EmptyTableSettledByFirstUse) {
    // The placeholder words (-1, 0, 0) are rewritten once the types are
    // known, to a number or to the key's shape.
    EXPECT_EQ(table_words("    mut m := {}\n    print(m.len())\n"), "-1 0 0");
    EXPECT_EQ(table_words("    mut m := {}\n    m[\"k\"] = [1, 2]\n    print(m.len())\n"), "1 1 8");
    EXPECT_EQ(table_words("    mut m := {}\n    m[P(x: 1, y: 2)] = 3\n    print(m.len())\n"), "\"S2;ii\" 0 0");
    EXPECT_EQ(table_words("    mut m := {}\n    m = {1.5: true}\n    print(m.len())\n"), "\"f\" 0 0");
}

TEST(LowerKeys, TypesWithoutKeyShapeAreRefused) {
    EXPECT_EQ(table_words("    m := {{1: 2}: 3}\n    print(m.len())\n"),
              "problems: main.zyl:20:10 native.subset.1 not in the native subset yet: a map of `Map[int, int]` to "
              "`int`");
    EXPECT_EQ(table_words("    m := {}\n    print(m)\n"),
              "problems: main.zyl:21:10 native.subset.1 not in the native subset yet: an empty `{}` whose type isn't "
              "known");
}

}  // namespace
}  // namespace lower_test
