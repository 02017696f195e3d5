/*
 * Checks the code generated for observed fields and tool functions, and the step that gathers the
 * facts for it from a program. Most tests fill an `ObserveFacts` by hand through `facts_with` and
 * pass it to `derive_observe`, or to `value_lines` and `arg_lines`, which return pieces of the
 * output as lines. The last test goes the other way: it builds a syntax tree and looks at what
 * `observe_facts` takes from it.
 */
#include "fixture.hpp"
#include "host/text.hpp"

using namespace zyl;
using namespace derive_test;

namespace {

// Each set of facts knows two enums: `Mode`, with two variants, and `Empty`, with none, which
// serves the error case in `ArgLines`.
derive::ObserveFacts facts_with(std::vector<std::string> observed) {
    derive::ObserveFacts f;
    f.observed = std::move(observed);
    f.enums.set("Mode", {"On", "Off"});
    f.enums.set("Empty", {});
    return f;
}

bool holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

// `hidden` is a field of the record but isn't in the observed list, so the golden text covers
// `count` alone.
TEST(Observe, CountGolden) {
    auto t = record("Counter", {field("count", "int"), field("hidden", "str")});
    EXPECT_EQ(text_of(derive::derive_observe(t, facts_with({"count"}))), golden("observe_count.txt"));
}

TEST(Observe, Tools) {
    auto f = facts_with({});
    // The last two values are the return type and whether the tool can fail. `reset` returns
    // nothing and can't fail; `count_up` returns an `int` and can.
    f.tools.push_back(derive::ToolFn{"reset", "", {}, {}, "", false});
    f.tools.push_back(derive::ToolFn{"count_up", "", {}, {}, "int", true});
    std::string got = text_of(derive::derive_observe(record("Counter", {}), f));
    EXPECT_TRUE(holds(got, golden("observe_reset_item.txt"))) << got;
    EXPECT_TRUE(holds(got, golden("observe_reset_call.txt"))) << got;
    // The second tool's result names carry its index.
    std::string up = golden("observe_count_up_call.txt");
    // The golden text was written for a tool at index 0, so its names are renumbered before the
    // search. The order of the two replacements doesn't matter, since `rv0` doesn't contain `r0`.
    EXPECT_TRUE(holds(got, text::replace_all(text::replace_all(up, "r0", "r1"), "rv0", "rv1"))) << got;
    EXPECT_TRUE(holds(got, "\nfn call(mut self, zyl_tool str, zyl_args Json) str\n")) << got;
    // The text must end with the fallback: a name that matched no tool reaches `attach.no_tool`
    // after the last tool's branch.
    EXPECT_TRUE(text::ends_with(got, "        return attach.called(rv1)\n    attach.no_tool(zyl_tool)\n")) << got;

    // The same tool on its own has index 0, so it must match the golden text without renumbering.
    derive::ObserveFacts alone = facts_with({});
    alone.tools.push_back(derive::ToolFn{"count_up", "", {}, {}, "int", true});
    EXPECT_TRUE(holds(text_of(derive::derive_observe(record("Counter", {}), alone)), up));
}

// The numbers in the names follow nesting depth. For `List[List[str]]` the outer loop uses
// `parts0`, `e0` and `p0`, and the inner one `parts1`, `e1` and `p1`, four spaces further in.
// Strings go through `Json.Str` for quoting, while a bool is inserted as it stands. The lines
// assign to `v`, which the caller has to have declared.
TEST(Observe, ValueForms) {
    auto f = facts_with({});
    struct Case {
        const char* type;
        std::vector<std::string> lines;
    } cases[] = {
        {"List[List[str]]",
         {"    mut parts0 := List[str]()", "    for e0 in self.x", "        mut p0 := \"\"",
          "        mut parts1 := List[str]()", "        for e1 in e0", "            mut p1 := \"\"",
          "            p1 = Json.Str(e1).to_text()", "            parts1.push(p1)",
          "        p0 = \"[{parts1.join(\",\")}]\"", "        parts0.push(p0)", "    v = \"[{parts0.join(\",\")}]\""}},
        {"Mode", {"    match self.x", "        On => v = \"\\\"On\\\"\"", "        Off => v = \"\\\"Off\\\"\""}},
        {"bool", {"    v = \"{self.x}\""}},
    };
    for (auto& c : cases) {
        auto got = derive::value_lines(c.type, "self.x", "v", f, 0, "    ");
        ASSERT_TRUE(got.ok()) << c.type;
        EXPECT_EQ(*got, c.lines) << c.type;
    }
}

TEST(Observe, Failures) {
    auto f = facts_with({"m"});
    EXPECT_EQ(text_of(derive::derive_observe(record("S", {field("m", "Map[str, int]")}), f)),
              "error: `@observe` can't report a `Map[str, int]`: use int, float, bool, str, an enum without "
              "payloads, or a List of those");
    EXPECT_EQ(text_of(derive::derive_observe(enumeration("E", {}), f)),
              "error: `Observe` is for a struct with `@observe` fields");
    // A tool's return type is held to the same set of types as an observed field and gives the
    // same message.
    auto tool = facts_with({});
    tool.tools.push_back(derive::ToolFn{"go", "", {}, {}, "Set[int]", false});
    EXPECT_EQ(text_of(derive::derive_observe(record("S", {}), tool)),
              "error: `@observe` can't report a `Set[int]`: use int, float, bool, str, an enum without payloads, "
              "or a List of those");
}

// `v0` and `v1` are numbered by field, but the names inside each list start again at 0, because
// depth is counted afresh for every field.
TEST(Observe, ListFieldsRestartNames) {
    auto t = record("S", {field("a", "List[int]"), field("b", "List[int]")});
    std::string got = text_of(derive::derive_observe(t, facts_with({"a", "b"})));
    EXPECT_TRUE(holds(got, "    mut v0 := \"\"\n    mut parts0 := List[str]()\n    for e0 in self.a\n")) << got;
    EXPECT_TRUE(holds(got, "    mut v1 := \"\"\n    mut parts0 := List[str]()\n    for e0 in self.b\n")) << got;
}

// The enum argument is first read as a string into `a0_0s`, then matched against the variant
// names. A missing argument and an unknown name both return the same `bad_arg`. The mutable
// variable needs a value before the match, for which the first variant is used; an enum without
// variants has none to offer and is refused further down.
TEST(Observe, ArgLines) {
    auto f = facts_with({});
    auto got = derive::arg_lines("set", "mode", "Mode", "a0_0", f);
    ASSERT_TRUE(got.ok());
    std::string bad = "return attach.bad_arg(\"set\", \"mode\", \"Mode\")";
    EXPECT_EQ(*got, (std::vector<std::string>{
                        "        a0_0s := attach.arg_str(zyl_args, \"mode\") else " + bad,
                        "        mut a0_0 := Mode.On", "        if a0_0s == \"On\"", "            a0_0 = Mode.On",
                        "        elif a0_0s == \"Off\"", "            a0_0 = Mode.Off", "        else",
                        "            " + bad}));
    auto n = derive::arg_lines("set", "n", "int", "a0_1", f);
    ASSERT_TRUE(n.ok());
    EXPECT_EQ(*n, (std::vector<std::string>{"        a0_1 := attach.arg_int(zyl_args, \"n\") else return "
                                            "attach.bad_arg(\"set\", \"n\", \"int\")"}));
    EXPECT_EQ(derive::arg_lines("set", "e", "Empty", "a", f).error().message,
              "a `@tool` parameter can't be the enum `Empty`, which has no variants");
    EXPECT_EQ(derive::arg_lines("set", "l", "List[int]", "a", f).error().message,
              "a `@tool` parameter can't be a `List[int]`: use int, float, bool, str or an enum without payloads "
              "(attach.tool.2)");
}

// The struct and the enum are declared as `app.Counter` and `app.Mode` but looked up as `Counter`
// and `Mode`, so the facts go by the name without its module.
TEST(Observe, FactsFromPrograms) {
    ast::Program p;
    p.structs.push_back(ast_struct("app.Counter", {ast_field("count", named("int"), 1, true),
                                                   ast_field("name", named("str"), 2, false)}));
    p.enums.push_back(ast_enum("app.Mode", {"On", "Off"}));
    // An enum with a type parameter must be left out of the facts, even though its variant has no
    // payload.
    auto generic = ast_enum("Opt", {"A"});
    generic.generics.push_back(ast::GenericParam{"T", {}, {}, false});
    p.enums.push_back(generic);
    ast::FnDecl tool;
    tool.name = "bump";
    tool.owner = ast::Owner{"app.Counter", {}, std::nullopt};
    tool.attrs.push_back(ast::Attr{"tool", {}, std::nullopt});
    // The spaces around the text are there to be trimmed.
    tool.doc = "  Adds one.  ";
    ast::Param by;
    by.name = "by";
    by.ty = named("int");
    tool.params.push_back(by);
    // The return type is a fallible `int`. The facts split it in two: `ret` is `int` and `fails`
    // is true.
    ast::TypeRef ret;
    ast::TypeShape::Fallible fb;
    fb.ok = Box<ast::TypeRef>(named("int"));
    ret.shape.v = fb;
    tool.ret = ret;
    p.fns.push_back(tool);
    // A copy that differs in its name and its missing `tool` attribute, so the single tool
    // expected below shows that the attribute decides.
    ast::FnDecl plain = tool;
    plain.name = "quiet";
    plain.attrs.clear();
    p.fns.push_back(plain);

    auto f = derive::observe_facts({p}, "Counter");
    EXPECT_EQ(f.observed, std::vector<std::string>{"count"});
    // `find` returns a pointer, null when the enum isn't known.
    ASSERT_NE(f.enums.find("Mode"), nullptr);
    EXPECT_EQ(f.enums.find("Opt"), nullptr);
    ASSERT_EQ(f.tools.size(), 1u);
    EXPECT_EQ(f.tools[0].doc, "Adds one.");
    EXPECT_EQ(f.tools[0].types, std::vector<std::string>{"int"});
    EXPECT_EQ(f.tools[0].ret, "int");
    EXPECT_TRUE(f.tools[0].fails);
}
