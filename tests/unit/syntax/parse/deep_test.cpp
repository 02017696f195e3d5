// The deepest trees the parser accepts read back from their JSON text, and
// one level more is refused. These trees are thousands of levels deep, so the
// walks run on a big stack as the commands do.
#include <gtest/gtest.h>

#include <functional>

#include "ast/program.hpp"
#include "fixture.hpp"
#include "host/stack.hpp"

namespace parser_test {
namespace {

std::string rep(const std::string& s, int n) { return text::repeat(s, n); }

std::string blocks(int n, const std::string& inner) {
    std::string src = "fn f()\n";
    for (int d = 1; d <= n; d++) src += rep("    ", d) + "if x\n";
    return src + rep("    ", n + 1) + inner + "\n";
}

int json_depth(const Json& j) {
    int deepest = 0;
    for (const Json& x : j.items) deepest = std::max(deepest, json_depth(x));
    for (const JsonMember& m : j.members) deepest = std::max(deepest, json_depth(m.value));
    return (j.tag == Json::Arr || j.tag == Json::Obj) ? deepest + 1 : 0;
}

void deepest_trees_read_back() {
    struct Case {
        const char* kind;
        std::function<std::string(int)> src;
        int n;          // the largest accepted
        int min_depth;  // of the written JSON
    };
    const Case cases[] = {
        {"sum", [](int n) { return "x := a" + rep(" + a", n); }, 3999, 4000},
        {"members", [](int n) { return "x := a" + rep(".b", n); }, 3999, 4000},
        {"calls", [](int n) { return "x := " + rep("f(", n) + "a" + rep(")", n); }, 65, 195},
        // Operands that stand alone take the short road past the operator
        // levels; the depth and chain counts must come out as on the long one.
        {"calls after an argument", [](int n) { return "x := " + rep("f(a, ", n) + "a" + rep(")", n); }, 65, 195},
        {"lists", [](int n) { return "x := " + rep("[", n) + "a" + rep("]", n); }, 65, 130},
        {"parentheses", [](int n) { return "x := " + rep("(", n) + "a" + rep(")", n); }, 98, 5},
        {"one-name holes in a sum", [](int n) { return "x := a" + rep(" + \"{a}\"", n); }, 3999, 4000},
        {"ifs", [](int n) { return "x := " + rep("if a then ", n) + "a" + rep(" else b", n); }, 197, 985},
        {"blocks", [](int n) { return blocks(n, "y()"); }, 197, 985},
        {"types", [](int n) { return "fn f(x " + rep("List[", n) + "int" + rep("]", n) + ")\n    return\n"; },
         199, 600},
        {"options", [](int n) { return "fn f(x int" + rep("?", n) + ")\n    return\n"; }, 200, 400},
        {"patterns", [](int n) { return "fn f()\n    match x\n        " + rep("Some(", n) + "a" + rep(")", n) + " => 1\n"; },
         200, 400},
        {"holes", [](int n) { return "x := " + rep("\"{", n) + "a" + rep("}\"", n); }, 50, 150},
        {"sum in a hole", [](int n) { return "x := \"{a" + rep(" + a", n) + "}\""; }, 3999, 4000},
        {"sum in ifs in blocks",
         [](int n) { return blocks(100, "z := " + rep("if a then ", 90) + "a" + rep(" + a", n) + rep(" else b", 90)); },
         3999, 4800},
        {"sum in blocks", [](int n) { return blocks(190, "z := a" + rep(" + a", n)); }, 3999, 4900},
    };
    for (const Case& c : cases) {
        auto p = parse(c.src(c.n) + "\n");
        ASSERT_EQ(diag_rules(p), "") << c.kind;
        Json j = p.prog.to_json();
        EXPECT_GE(json_depth(j), c.min_depth) << c.kind;
        std::string text = j.to_text();
        auto back = parse_json(text);
        ASSERT_TRUE(back.ok()) << c.kind << ": " << back.error().to_str();
        auto prog = ast::Program::from_json(*back);
        ASSERT_TRUE(prog.ok()) << c.kind << ": " << prog.error().to_str().substr(0, 200);
        EXPECT_TRUE(*prog == p.prog) << c.kind;
        EXPECT_EQ(prog->to_json().to_text(), text) << c.kind;
        EXPECT_NE(diag_rules(parse(c.src(c.n + 1) + "\n")), "") << c.kind << " one deeper";
    }
}

// Chains stacked on the left or inside operands add up along a path.
TEST(ParserDepth, StackedChainsCountTogether) {
    const std::string refused[] = {
        "x := (a" + rep(" + a", 2500) + ")" + rep(" + a", 2500),
        "x := a" + rep(" * a", 2500) + rep(" + a", 2500),
        "x := a + (a" + rep(" + a", 2500) + ")" + rep(" + a", 2500),
        "x := f(a" + rep(" + a", 2500) + ")" + rep(".b", 2500),
        "x := \"{a" + rep(" + a", 2500) + "}\"" + rep(" + a", 2500),
    };
    for (const std::string& src : refused) {
        auto p = parse(src + "\n");
        ASSERT_EQ(p.diags.size(), 1u) << src.substr(0, 30);
        EXPECT_EQ(p.diags[0].message, "this expression chains more than 4000 operations");
    }
    // Side by side they do not.
    EXPECT_EQ(diag_rules(parse("x := [a" + rep(" + a", 3000) + ", a" + rep(" + a", 3000) + "]\n")), "");
}

TEST(ParserDepth, DeepestTreesReadBack) {
    stack::run_big([] {
        deepest_trees_read_back();
        return 0;
    });
}

}  // namespace
}  // namespace parser_test
