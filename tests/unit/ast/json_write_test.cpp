/*
 * Checks the JSON text of the syntax tree: that it reads back to an equal program, that its
 * spelling stays fixed, and that the streaming writer and the tree writer agree. Most tests start
 * from the program of the shared fixture, so their reach depends on which nodes it holds. Reading
 * goes from text through parse_json to Program::from_json; writing goes through to_json and
 * to_text, or straight to a callback with write_json. The copy test uses the same text as a
 * snapshot to show that the original did not change.
 */
#include <gtest/gtest.h>

#include <set>

#include "fixture.hpp"
#include "host/json.hpp"

using namespace zyl;
using namespace zyl::ast;

namespace {

Program read_back(const std::string& text) {
    auto j = parse_json(text);
    EXPECT_TRUE(j.ok()) << (j.ok() ? "" : j.error().to_str());
    auto p = Program::from_json(*j);
    EXPECT_TRUE(p.ok()) << (p.ok() ? "" : p.error().to_str());
    // ASSERT_TRUE can't be used in a function that returns a value, so a program that fails to
    // read is reported above and an empty one takes its place; the caller's comparison with the
    // fixture then fails too.
    return p.ok() ? *p : Program{};
}

// Variant names as they show in the text: "kind" values and bare names.
void names_in(const Json& j, std::set<std::string>& out) {
    // Takes every string value, not just those under "kind", because variants without fields are
    // written as bare strings. Member keys are left out. An identifier or text in the tree that is
    // spelled like a variant is therefore collected as well.
    if (j.tag == Json::Str) out.insert(j.s);
    for (const Json& x : j.items) names_in(x, out);
    for (const JsonMember& m : j.members) names_in(m.value, out);
}

}  // namespace

TEST(AstJson, RoundTripTouchesEveryVariant) {
    Program prog = fixture::Build{}.program();
    Json j = prog.to_json();
    std::string text = j.to_text();
    // The text has to stay on one line, so a newline inside a string value must come out escaped.
    EXPECT_EQ(text.find('\n'), std::string::npos);

    Program back = read_back(text);
    EXPECT_TRUE(back == prog);
    // Writing the program again also shows a difference that operator== might let through.
    EXPECT_EQ(back.to_json().to_text(), text);

    std::set<std::string> seen;
    names_in(j, seen);
    // Kept by hand: a new variant goes unchecked until its name is added here and the fixture
    // holds a node of it. A name shared by two types is satisfied by either one.
    const char* all[] = {
        // Stmt
        "Let", "Assign", "While", "For", "Break", "Continue", "Return", "Eval", "Handle", "Defer", "With", "Unsafe",
        "LetTuple", "LocalFn", "Select",
        // Expr
        "Str", "Bytes", "Interp", "Int", "Float", "Char", "Bool", "NoneLit", "Hole", "Name", "TypeArgs", "ListLit",
        "Call", "Method", "Member", "Index", "Unary", "Binary", "Range", "MapLit", "SetLit", "TupleLit", "If",
        "Match", "Try", "Comp", "OrElse", "NewRef", "Closure",
        // Pattern, Literal
        "Wildcard", "Literal", "Alt", "Variant", "TuplePat", "BindName", "Nested", "StructPat", "IntLit", "CharLit",
        "StrLit", "BoolLit",
        // TypeShape, Within, Else, SelectOp, Cond, InterpPart, CompKind
        "Named", "Optional", "Fallible", "AnyTrait", "RefTo", "PtrTo", "FnType", "TupleType", "TopLevel", "InTrait",
        "InImpl", "Fallback", "Leave", "Handler", "Recv", "Send", "After", "Closed", "Test", "Bind", "Lit", "Fmt",
        "ListComp", "SetComp", "MapComp",
        // operators used
        "Or", "Ge", "Add", "Rem", "Not", "Spawn"};
    for (const char* n : all) EXPECT_TRUE(seen.count(n)) << "fixture lacks " << n;
}

TEST(AstJson, EveryOperatorRoundTrips) {
    // Covers the 13 values 0 to 12 by casting, so an operator added after them needs a higher
    // bound here.
    for (int i = 0; i <= 12; ++i) {
        auto back = bin_op_from_json(to_json(BinOp(i)));
        // Stops the test before an empty result is dereferenced below.
        ASSERT_TRUE(back.ok());
        EXPECT_EQ(int(*back), i);
    }
    // Unary operators and comprehension kinds share a loop since both are checked over the values
    // 0 to 2.
    for (int i = 0; i <= 2; ++i) {
        EXPECT_EQ(int(*un_op_from_json(to_json(UnOp(i)))), i);
        EXPECT_EQ(int(*comp_kind_from_json(to_json(CompKind(i)))), i);
    }
    // Round trips would still pass if writer and reader agreed on a wrong name, so one spelling is
    // pinned.
    EXPECT_STREQ(bin_op_name(BinOp::Le), "Le");
}

TEST(AstJson, CopiesAreDeep) {
    Program prog = fixture::Build{}.program();
    std::string before = prog.to_json().to_text();
    Program copy = prog;
    // Renames the callee of each call that stands as its own statement at the top level of the
    // first function. std::get throws if such a callee isn't a plain name, and the body must be
    // present, so the fixture has to keep that shape.
    for (Stmt& s : *copy.fns[0].body)
        if (auto* ev = std::get_if<Stmt::Eval>(&s.v))
            if (auto* call = std::get_if<Expr::Call>(&ev->value.v)) std::get<Expr::Name>(call->callee->v).name = "changed";
    copy.fns[0].contracts[0].olds[0].name = "x";
    EXPECT_EQ(prog.to_json().to_text(), before);
    // Shows that at least one edit took effect; otherwise the unchanged text above would prove
    // nothing.
    EXPECT_FALSE(copy == prog);
}

// A renamed key or a new member order could pass every round trip, because writer and reader would
// change together. These literals fix names, order and the form of absent values: an empty list is
// [], an unset optional is null, and neither is omitted.
TEST(AstJson, ExactTexts) {
    Program empty;
    EXPECT_EQ(empty.to_json().to_text(),
              R"({"fns":[],"structs":[],"enums":[],"traits":[],"impls":[],"consts":[],"uses":[],"public":[],)"
              R"("files":[],"grants":[],"unsafe_allowed":null,"driver_allowed":[],"generated":[],"asks":[],)"
              R"("else_ops":[]})");

    // The integer keeps its digits as a string, "1", while the Float case further down is written
    // as a bare number.
    Stmt let{Stmt::Let{"x", Pos{3, 5}, false, Expr{Expr::Int{"1", Pos{3, 10}}}, std::nullopt}};
    EXPECT_EQ(let.to_json().to_text(),
              R"({"kind":"Let","name":"x","pos":{"line":3,"col":5},"mutable":false,)"
              R"("value":{"kind":"Int","value":"1","pos":{"line":3,"col":10}},"otherwise":null})");

    // Used again as the type in the Param case, which is why position 3:5 shows up there.
    TypeRef t{TypeShape{TypeShape::Named{"int", {}}}, Pos{3, 5}};
    EXPECT_EQ(t.to_json().to_text(), R"({"shape":{"kind":"Named","name":"int","args":[]},"pos":{"line":3,"col":5}})");

    struct Case {
        Json got;
        const char* want;
    } cases[] = {
        {Within{}.to_json(), R"("TopLevel")"},
        {Within{Within::InImpl{2}}.to_json(), R"({"kind":"InImpl","index":2})"},
        {SelectOp{SelectOp::Closed{}}.to_json(), R"("Closed")"},
        {Pattern{Pattern::Variant{std::nullopt, "None", std::nullopt, Pos{1, 2}}}.to_json(),
         R"({"kind":"Variant","qualifier":null,"name":"None","bindings":null,"pos":{"line":1,"col":2}})"},
        {Expr{Expr::Member{Expr{Expr::Name{"t", Pos{1, 1}}}, "0", Pos{1, 3}}}.to_json(),
         R"({"kind":"Member","recv":{"kind":"Name","name":"t","pos":{"line":1,"col":1}},"name":"0",)"
         R"("name_pos":{"line":1,"col":3}})"},
        {Expr{Expr::Float{2.5, Pos{1, 1}}}.to_json(), R"({"kind":"Float","value":2.5,"pos":{"line":1,"col":1}})"},
        {Expr{Expr::Comp{CompKind::SetComp, Expr{Expr::Hole{Pos{1, 2}}}, std::nullopt, {}, Pos{1, 1}}}.to_json(),
         R"({"kind":"Comp","form":"SetComp","elem":{"kind":"Hole","pos":{"line":1,"col":2}},"value":null,)"
         R"("clauses":[],"pos":{"line":1,"col":1}})"},
        {Arg{Ident{"k", Pos{1, 1}}, true, false, Expr{Expr::NoneLit{Pos{1, 4}}}, std::nullopt}.to_json(),
         R"({"label":{"name":"k","pos":{"line":1,"col":1}},"mutable":true,"moved":false,)"
         R"("value":{"kind":"NoneLit","pos":{"line":1,"col":4}},"param":null})"},
        {to_json(FormatSpec{std::nullopt, ">", 8, std::nullopt, false, ""}),
         R"({"fill":null,"align":">","width":8,"precision":null,"hex":false,"flags":""})"},
        {Use{{Ident{"std", Pos{1, 5}}}, std::nullopt, Pos{1, 1}}.to_json(),
         R"({"path":[{"name":"std","pos":{"line":1,"col":5}}],"alias":null,"pos":{"line":1,"col":1}})"},
        {Param{"d", Pos{2, 1}, false, true, t, std::nullopt}.to_json(),
         R"({"name":"d","pos":{"line":2,"col":1},"mutable":false,"moved":true,)"
         R"("ty":{"shape":{"kind":"Named","name":"int","args":[]},"pos":{"line":3,"col":5}},"default":null})"},
    };
    for (auto& c : cases) EXPECT_EQ(c.got.to_text(), c.want);
}

namespace {

// Shared by the callback and the test, so it must be cleared before each run of the writer.
std::string streamed;
void take(const std::string& s) { streamed += s; }

}  // namespace

// The streaming writer of `zyl parse` and `zyl load` must write the text of
// the tree writer byte for byte: every variant, escapes, and numbers on both
// sides of the range printed as whole numbers.
TEST(AstJson, StreamedTextEqualsTreeText) {
    Program prog = fixture::Build{}.program();
    // 999999999999999 and 1000000000000000 are neighbours, with 15 and 16 digits. Only agreement
    // between the two writers is checked here, not a fixed spelling.
    prog.public_ = {0, -7, 999999999999999, 1000000000000000, -1000000000000001, INT64_MAX};
    // The space after \x07 ends the hex escape. The last string, at 70000 bytes, is longer than 64
    // KiB.
    prog.driver_allowed = {"quote \" backslash \\ nl \n cr \r bell \x07 tab \t", "", "é", std::string(70000, 'x')};
    // Short texts are tested a word at a time: a byte to escape at each end
    // and inside of every length up to two words, beside bytes that need
    // none (DEL, UTF-8, the last ones below and above the escapes).
    for (size_t len = 1; len <= 17; len++) {
        for (char c : {'"', '\\', '\n', '\x01', '\x1f'}) {
            // Length 9 gives places 0, 4 and 8, the last being the first byte of a second 8-byte
            // word. At length 1 all three are 0, so the same text is simply added three times.
            for (size_t at : {size_t(0), len / 2, len - 1}) {
                std::string t(len, 'a');
                t[at] = c;
                prog.driver_allowed.push_back(t);
            }
        }
        prog.driver_allowed.push_back(std::string(len, ' '));
        prog.driver_allowed.push_back(std::string(len, '\x7f'));
        prog.driver_allowed.push_back(std::string(len, '!'));
        prog.driver_allowed.push_back(std::string(len, ']'));
        // Negative where char is signed, so a signed comparison with 0x20 would take it for a
        // control byte.
        prog.driver_allowed.push_back(std::string(len, '\xc3'));
    }
    streamed.clear();
    prog.write_json(take);
    EXPECT_EQ(streamed, prog.to_json().to_text());
}
