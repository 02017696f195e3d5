// Map keys: the key-kind word and the value words a new table gets, the
// shape text of composite keys with its back references, and the settling
// of an empty `{}` by its first use.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "fixture.hpp"

namespace lower_test {
namespace {

const char* MAP_RT =
    "fn map_new(k int, a int, b int) int\n    return 0\n"
    "fn map_set(m int, k int, v int)\n    return\n"
    "fn map_at(m int, k int, h str, t str) int\n    return 0\n"
    "fn map_find(m int, k int) int\n    return 0\n"
    "fn map_find_str(m int, k int) int\n    return 0\n"
    "fn map_set_absent(m int, k int, v int)\n    return\n"
    "fn map_has(m int, k int) bool\n    return false\n"
    "fn map_probe_from(m int, k int, h int, s int) int\n    return 0\n"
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
                if (i.opcode != mir::Opcode::Call || i.name != "rt.map_new") continue;
                std::string out;
                for (int64_t k = 0; k < 3; k++) {
                    const mir::Inst* d = def(i.arg(k));
                    if (!d) return "no definition";
                    if (!out.empty()) out += " ";
                    out += d->opcode == mir::Opcode::Str ? "\"" + r.value().strs[d->imm] + "\"" : std::to_string(d->imm);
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
        {"    m := Set[str]()\n", "1 3 0"},
        {"    m := Map[float, int]()\n", "\"f\" 0 0"},
        {"    m := Map[P, int]()\n", "\"S2;ii\" 0 0"},
        {"    m := Set[List[int]]()\n", "\"Li\" 3 0"},
        {"    m := Set[Node]()\n", "\"S2;iO@0;\" 3 0"},
        {"    m := Set[Outer]()\n", "\"S2;sS2;iO@4;\" 3 0"},
        {"    m := Set[Tags]()\n", "\"S1;Ls\" 3 0"},
        {"    m := Set[E]()\n", "\"E3;V1;fV2;ffV0;\" 3 0"},
        {"    m := Set[Flat]()\n", "\"i\" 3 0"},
        {"    m := Set[int?]()\n", "\"Oi\" 3 0"},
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
    EXPECT_EQ(table_words("    mut m := {}\n    m.add(\"q\")\n    print(m.len())\n"), "1 3 0");
}

TEST(LowerKeys, TypesWithoutKeyShapeAreRefused) {
    EXPECT_EQ(table_words("    m := {{1: 2}: 3}\n    print(m.len())\n"),
              "problems: main.zyl:20:10 native.subset.1 not in the native subset yet: a map of `Map[int, int]` to "
              "`int`");
    EXPECT_EQ(table_words("    m := {}\n    print(m)\n"),
              "problems: main.zyl:21:10 native.subset.1 not in the native subset yet: an empty `{}` whose type isn't "
              "known");
}

// The runtime entries main calls, each once, in name order.
std::string entries_called(const std::string& body, const char* off = "") {
    auto r = lower({source("fn main()\n" + body)}, MAP_RT, mir::OptSwitches::parse(off));
    if (!r.ok()) return "problems: " + problems(r.error());
    std::vector<std::string> seen;
    for (const auto& f : r.value().funcs)
        if (f.name == "main")
            for (const auto& b : f.blocks)
                for (const auto& i : b.insts)
                    if (i.opcode == mir::Opcode::Call && std::find(seen.begin(), seen.end(), i.name) == seen.end())
                        seen.push_back(i.name);
    std::sort(seen.begin(), seen.end());
    return text::join(seen, " ");
}

TEST(LowerKeys, InlineProbingAndItsSwitch) {
    // Word keys probe the index inline and call the runtime only past two
    // slots or on a miss; string keys look into the pointer cache first;
    // composite keys and the `mapfast` switch leave everything to the runtime.
    const std::string word = "    m := {1: 2}\n    print(m[1])\n    print(m.contains(3))\n";
    const std::string text = "    m := {\"a\": 2}\n    print(m[\"a\"])\n";
    const std::string shaped = "    m := {1.5: 2}\n    print(m[1.5])\n";
    EXPECT_EQ(entries_called(word),
              "rt.map_at rt.map_new rt.map_probe_from rt.map_set rt.out_bool rt.out_int rt.out_nl");
    EXPECT_EQ(entries_called(text), "rt.map_at rt.map_find_str rt.map_new rt.map_set rt.out_int rt.out_nl");
    // A count of a missing key inserts without probing again.
    EXPECT_EQ(entries_called("    mut m := {\"a\": 2}\n    m[\"b\"] += 1\n"),
              "rt.map_find_str rt.map_new rt.map_set rt.map_set_absent");
    EXPECT_EQ(entries_called(shaped), "rt.map_at rt.map_new rt.map_set rt.out_int rt.out_nl");
    EXPECT_EQ(entries_called(word, "mapfast"),
              "rt.map_at rt.map_has rt.map_new rt.map_set rt.out_bool rt.out_int rt.out_nl");
}

}  // namespace
}  // namespace lower_test
