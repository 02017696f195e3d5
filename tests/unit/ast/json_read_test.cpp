/*
 * Feeds hand-written JSON to the syntax tree readers and checks the exact error message or the
 * text written back. A case holds a type name, a document and the wanted outcome; read_as expands
 * `$P`, parses, picks the reader by type name and returns one string for success and failure
 * alike. Many documents come from a few valid templates by text replacement, so a single changed
 * spot causes the expected message. The last test nests a value past the reader's depth bound and
 * runs on a larger stack.
 */
#include <gtest/gtest.h>

#include "ast/json_io.hpp"
#include "ast/program.hpp"
#include "host/json.hpp"
#include "host/stack.hpp"

using namespace zyl;
using namespace zyl::ast;

namespace {

// Has to look exactly as the writer prints a position, without spaces and with `line` before
// `col`, because LenientForms compares written text with documents that contain it.
const std::string P = R"({"line":1,"col":1})";

// Replaces all occurrences and continues behind the inserted text. That matters where `to`
// contains `from`: turning `"params":[]` into `"params":[],"body":null` would otherwise find its
// own output again and never end. `from` must not be empty. If it does not occur, the text comes
// back unchanged, and the case then tests the plain template.
std::string subst(std::string s, const std::string& from, const std::string& to) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

// "$P" stands for a valid position.
std::string doc(const std::string& s) { return subst(s, "$P", P); }

// The prefix keeps the two outcomes apart within one string. On success the value goes through the
// writer, so the result shows what the reader kept and not what the document said.
template <class T>
std::string outcome(const Result<T, JsonError>& r) {
    if (!r.ok()) return "error: " + r.error().message;
    return r->to_json().to_text();
}

// The text written back after reading, or "error: " and the message.
std::string read_as(const std::string& type, const std::string& text) {
    auto j = parse_json(doc(text));
    // Text that is not JSON gets a prefix of its own, so a typing slip in a case does not pass for
    // an error from the reader.
    if (!j.ok()) return "bad test document: " + j.error().to_str();
    if (type == "Program") return outcome(Program::from_json(*j));
    if (type == "Expr") return outcome(Expr::from_json(*j));
    if (type == "Stmt") return outcome(Stmt::from_json(*j));
    if (type == "Pattern") return outcome(Pattern::from_json(*j));
    if (type == "SelectOp") return outcome(SelectOp::from_json(*j));
    if (type == "Within") return outcome(Within::from_json(*j));
    // FormatSpec is read and written by free functions and not by members, so outcome() does not
    // fit it.
    if (type == "FormatSpec") {
        auto r = format_spec_from_json(*j);
        return r.ok() ? to_json(*r).to_text() : "error: " + r.error().message;
    }
    return "no reader " + type;
}

// The start of `want` decides its meaning: with "error: " it is a message, otherwise a document.
struct Case {
    const char* type;
    std::string text;
    std::string want;  // the error message, or the text written back
};

// Smallest valid function and program; members left out read as absent.
const std::string FN =
    R"({"attrs":[],"name":"f","pos":$P,"generics":[],"params":[],"within":"TopLevel","contracts":[],"unsafe_fn":false})";
// The type is the bare name `Fallible`, which is enough for a variant whose members may be absent.
// ProgramErrors swaps in `Named`, which needs a name, to get an error below `shape`.
const std::string PARAM = R"({"name":"a","pos":$P,"mutable":false,"moved":false,"ty":{"shape":"Fallible","pos":$P}})";

// `fns` is the inside of the array, so the caller joins several functions with commas. asks,
// else_ops and unsafe_allowed are left out, and LenientForms relies on that.
std::string program(const std::string& fns) {
    return R"({"fns":[)" + fns +
           R"(],"structs":[],"enums":[],"traits":[],"impls":[],"consts":[],"uses":[],"public":[],"files":[],)"
           R"("grants":[],"driver_allowed":[],"generated":[]})";
}

// Works on FN before `$P` is expanded, so a position has to be given as `"pos":$P` to be found.
std::string fn_with(const std::string& from, const std::string& to) { return subst(FN, from, to); }

const std::string NAME = R"({"kind":"Name","name":"x","pos":$P})";
const std::string ARG = R"({"label":null,"mutable":false,"moved":false,"value":)" + NAME + "}";

}  // namespace

TEST(AstJsonRead, ProgramErrors) {
    // The first parameter is valid and the second has a number for `mutable`, so the path must say
    // params[1] and not params[0].
    std::string params2 = "[" + PARAM + "," + subst(PARAM, R"("mutable":false)", R"("mutable":1)") + "]";
    std::string ty_ptr = "[" + subst(PARAM, R"({"shape":"Fallible")", R"({"shape":{"kind":"Ptr"})") + "]";
    std::string ty_named = "[" + subst(PARAM, R"({"shape":"Fallible")", R"({"shape":"Named")") + "]";
    // Lets the Json writer spell this number, so that the expected message does not fix a spelling
    // of its own.
    const std::string BIG = Json::num(1e300).to_text();
    // `missing <path>` reports an absent member, `<path>: ...` a wrong value. A value that is no
    // object counts as having no members, so `[]` and `3` both miss `fns`. Indexes are checked
    // against the list they point into: with one function the bound is 1, so 7, 3 and -1 are
    // refused, and with no impls even 0 is. A function nested in a body does not raise that bound.
    // Positions must fit 0 to 2147483647; 4294967296 is 2 to the power 32 and would turn into 0 if
    // cut to 32 bits.
    Case cases[] = {
        {"Program", "[]", "error: missing fns"},
        {"Program", "3", "error: missing fns"},
        {"Program", program(FN + "," + FN + "," + FN + "," + fn_with(R"("name":"f",)", "")),
         "error: missing fns[3].name"},
        {"Program", program(fn_with(R"("params":[])", R"("params":)" + params2)),
         "error: fns[0].params[1].mutable: expected a bool, found number"},
        {"Program", program(fn_with(R"("pos":$P)", R"("pos":{"line":1,"col":1.5})")),
         "error: fns[0].pos.col: expected a whole number, found 1.5"},
        {"Program", subst(program(FN), R"("public":[])", R"("public":[1,"x"])"),
         R"(error: public[1]: expected a whole number, found "x")"},
        {"Program", program(fn_with(R"("pos":$P)", R"("pos":[1,2])")), "error: missing fns[0].pos.line"},
        {"Program", program(fn_with(R"("TopLevel")", R"("InTrait")")), "error: missing fns[0].within.index"},
        {"Program", program(fn_with(R"("TopLevel")", "7")),
         "error: fns[0].within: expected a variant name or an object with `kind`, found number"},
        {"Program", program(fn_with(R"("params":[])", R"("params":)" + ty_ptr)),
         "error: fns[0].params[0].ty.shape: unknown TypeShape `Ptr`"},
        {"Program", program(fn_with(R"("params":[])", R"("params":)" + ty_named)),
         "error: missing fns[0].params[0].ty.shape.name"},
        {"Program", program(fn_with(R"("name":"f")", R"("name":"f","comment":"x","name":"g")")),
         program(FN)},  // ignored on purpose: compared below through the written text
        // Index fields and positions are checked, so later stages can index.
        {"Program", program(fn_with(R"("TopLevel")", R"({"kind":"InTrait","index":5})")),
         "error: fns[0].within.index: expected an index below 0, found 5"},
        {"Program", subst(program(FN), R"("traits":[])", R"("traits":[{"name":"T","pos":$P,"methods":[0,7],"supers":[]}])"),
         "error: traits[0].methods[1]: expected an index below 1, found 7"},
        {"Program",
         subst(program(FN), R"("impls":[])",
               R"("impls":[{"trait_name":"T","trait_pos":$P,"target":{"name":"X","pos":$P},"pos":$P,)"
               R"("methods":[-1],"uses":[]}])"),
         "error: impls[0].methods[0]: expected an index below 1, found -1"},
        {"Program", program(fn_with(R"("unsafe_fn":false)", R"("unsafe_fn":false,"inherits":3)")),
         "error: fns[0].inherits: expected an index below 1, found 3"},
        // Functions declared inside a body are checked the same way.
        {"Program", program(fn_with(R"("params":[])", R"("params":[],"body":[{"kind":"LocalFn","decl":)" +
                                                          fn_with(R"("TopLevel")", R"({"kind":"InImpl","index":0})") + "}]")),
         "error: fns[0].body[0].decl.within.index: expected an index below 0, found 0"},
        {"Program",
         program(fn_with(R"("params":[])",
                         R"("params":[],"body":[{"kind":"Eval","value":{"kind":"If","branches":[{"cond":{"kind":"Test",)"
                         R"("value":{"kind":"Hole","pos":$P}},"body":[{"kind":"LocalFn","decl":)" +
                             fn_with(R"("unsafe_fn":false)", R"("unsafe_fn":false,"inherits":-2)") + R"(}]}],"pos":$P}}])")),
         "error: fns[0].body[0].value.branches[0].body[0].decl.inherits: expected an index below 1, found -2"},
        {"Program", subst(program(FN), R"("generated":[])", R"("generated":[{"file":0,"impl_pos":$P,"label":"a","generator":"g"}])"),
         "error: generated[0].file: expected an index below 0, found 0"},
        {"Program", program(fn_with(R"("pos":$P)", R"("pos":{"line":-1,"col":1})")),
         "error: fns[0].pos.line: expected a whole number from 0 to 2147483647, found -1"},
        {"Program", program(fn_with(R"("pos":$P)", R"("pos":{"line":1,"col":4294967296})")),
         "error: fns[0].pos.col: expected a whole number from 0 to 2147483647, found 4294967296"},
        {"Program", program(fn_with(R"("pos":$P)", R"("pos":{"line":1e300,"col":1})")),
         "error: fns[0].pos.line: expected a whole number that a JSON number holds exactly (within "
         "±9007199254740991), found " + BIG},
    };
    for (auto& c : cases) {
        std::string got = read_as(c.type, c.text);
        // Without the error prefix the wanted text is a document: it is read too, and the two
        // written texts are compared. The one such row repeats `name` and adds `comment`, and must
        // equal plain FN. So the first `name` counts and the unknown member is dropped.
        if (c.want.rfind("error: ", 0) == 0)
            EXPECT_EQ(got, c.want) << c.text;
        else
            EXPECT_EQ(got, read_as(c.type, c.want)) << c.text;
    }
}

TEST(AstJsonRead, ExpressionErrors) {
    // Two valid arguments and a list left open: a row adds its own third argument and closes the
    // call, so the path must say args[2]. The row that puts the call under Unary gets `operand.`
    // in front of the same path.
    std::string call3 = R"({"kind":"Call","callee":)" + NAME + ",\"args\":[" + ARG + "," + ARG + ",";
    // Reading ends at the first problem, so a document may stop there: `{"kind":"Binary"}` reports
    // `op` and not the operands. A bare string such as `"NoneLit"` is a variant name without
    // members, hence `missing pos`. Method wants `name_pos`, and the `pos` in that row does not
    // stand in for it. Messages about whole numbers show the value found, such as `true` or `2.5`,
    // while those about bools and strings show its type, such as `number`.
    Case cases[] = {
        {"Expr", R"({"kind":"Call","callee":{"kind":"Name","name":"f"},"args":[],"pos":$P})",
         "error: missing callee.pos"},
        {"Expr", call3 + R"({"label":null,"mutable":false,"moved":false,"value":{"kind":"Name","name":"x"}}],"pos":$P})",
         "error: missing args[2].value.pos"},
        {"Expr", call3 + subst(ARG, R"("mutable":false)", R"("mutable":1)") + R"(],"pos":$P})",
         "error: args[2].mutable: expected a bool, found number"},
        {"Expr",
         R"({"kind":"Unary","op":"Neg","operand":)" + call3 + subst(ARG, R"("mutable":false)", R"("mutable":1)") +
             R"(],"pos":$P},"pos":$P})",
         "error: operand.args[2].mutable: expected a bool, found number"},
        {"Expr", R"({"kind":"Call","callee":null,"args":[],"pos":$P})",
         "error: callee: expected a variant name or an object with `kind`, found null"},
        {"Expr", R"({"kind":"Name","name":"x","pos":null})", "error: missing pos.line"},
        {"Expr", R"("NoneLit")", "error: missing pos"},
        {"Expr", R"({"kind":"str"})", "error: unknown Expr `str`"},
        {"Expr", R"({"kind":"Int","value":42,"pos":$P})", "error: value: expected a string, found number"},
        {"Expr", R"({"kind":"Float","value":"1","pos":$P})", "error: value: expected a number, found string"},
        {"Expr", R"({"kind":"Binary"})", "error: missing op"},
        {"Expr", R"({"kind":"Binary","op":{"kind":"Add"}})", "error: op: expected a string, found object"},
        {"Expr", R"({"kind":"Unary","op":"X","operand":)" + NAME + R"(,"pos":$P})", "error: op: unknown UnOp `X`"},
        {"Expr", R"({"kind":"Method","recv":)" + NAME + R"(,"name":"m","pos":$P,"args":[]})",
         "error: missing name_pos"},
        {"Expr", R"({"kind":5})", "error: kind: expected a string, found number"},
        {"Expr", "42", "error: expected a variant name or an object with `kind`, found number"},
        {"Expr", "{}", "error: missing kind"},
        {"Expr", R"({"kind":"Comp","form":"listcomp"})", "error: form: unknown CompKind `listcomp`"},
        {"Expr", R"({"kind":"If","branches":[{"cond":"Test","body":[]}],"pos":$P})",
         "error: missing branches[0].cond.value"},
        {"Expr", R"({"kind":"Interp","parts":[{"kind":"Fmt","value":)" + NAME +
                     R"(,"spec":{"width":true,"hex":false,"flags":""}}],"pos":$P})",
         "error: parts[0].spec.width: expected a whole number, found true"},
        {"Expr", R"({"kind":"Interp","parts":[{"kind":"Fmt","value":)" + NAME +
                     R"(,"spec":{"width":2.5,"hex":false,"flags":""}}],"pos":$P})",
         "error: parts[0].spec.width: expected a whole number, found 2.5"},
        {"Expr", R"({"kind":"Interp","parts":[{"kind":"Pad"}],"pos":$P})",
         "error: parts[0]: unknown InterpPart `Pad`"},
        {"Expr", R"({"kind":"Call","callee":)" + NAME + R"(,"args":[{"label":null,"mutable":false,"value":)" + NAME +
                     R"(}],"pos":$P})",
         "error: missing args[0].moved"},
        {"Expr", R"({"kind":"Comp","form":"ListComp","elem":)" + NAME + R"(,"clauses":[{"is_par":false,"var":"x",)"
                     R"("var_pos":$P,"iter":)" + NAME + R"(}],"pos":$P})",
         "error: missing clauses[0].unpack"},
        {"Expr", R"({"kind":"Match","scrutinee":)" + NAME + R"(,"arms":[{"pat":{"kind":"Star"},"body":[]}],"pos":$P})",
         "error: arms[0].pat: unknown Pattern `Star`"},
        {"Expr", R"({"kind":"Match","scrutinee":)" + NAME +
                     R"(,"arms":[{"pat":{"kind":"Alt","alts":[{"kind":"Wildcard","pos":$P},{"kind":"Star"}]}}]})",
         "error: arms[0].pat.alts[1]: unknown Pattern `Star`"},
        {"Expr", R"({"kind":"Match","scrutinee":)" + NAME +
                     R"(,"arms":[{"pat":{"kind":"Wildcard","pos":$P},"guard":null,"body":{}}],"pos":$P})",
         "error: arms[0].body: expected an array, found object"},
        {"Expr", R"({"kind":"If","branches":[{"cond":{"kind":"Maybe"},"body":[]}],"pos":$P})",
         "error: branches[0].cond: unknown Cond `Maybe`"},
        {"Expr", R"({"kind":"OrElse","value":)" + NAME + R"(,"otherwise":{"kind":"Oops"},"pos":$P})",
         "error: otherwise: unknown Else `Oops`"},
        {"Expr", R"({"kind":"Closure","params":[{"name":"x","pos":$P,"ty":{"shape":{"kind":"Named","name":"int"},)"
                     R"("pos":$P}}],"body":)" + NAME + R"(,"pos":$P})",
         "error: missing params[0].ty.shape.args"},
    };
    // All rows here expect an error, so the wanted text is compared as it stands. A failure prints
    // the document with `$P` unexpanded.
    for (auto& c : cases) EXPECT_EQ(read_as(c.type, c.text), c.want) << c.text;
}

TEST(AstJsonRead, StatementAndPatternErrors) {
    // Two valid ones stand before a Break without `pos`, so the path must say body[2].
    std::string brk = R"({"kind":"Break","pos":$P})";
    // A valid bound, so that reading gets past `lo` and reaches the problem in `hi` or
    // `inclusive`.
    std::string lit0 = R"({"kind":"IntLit","value":"0"})";
    // An IntLit holds text, so the number 0 is refused where "0" is accepted, while a BoolLit
    // takes a real bool and not "true". An optional member may be left out, but a wrong type is
    // still an error: a `qualifier` of 5 is not read as absent. Null in place of a position gives
    // `missing pos.line`, naming the first member inside the position.
    Case cases[] = {
        {"Stmt", R"({"kind":"Loop"})", "error: unknown Stmt `Loop`"},
        {"Stmt", R"({"kind":"While","cond":)" + NAME + ",\"body\":[" + brk + "," + brk + R"(,{"kind":"Break"}],"pos":$P})",
         "error: missing body[2].pos"},
        {"Stmt", R"({"kind":"Select","arms":[{"op":{"kind":"Send","chan":{"kind":"Foo"}},"body":[],"pos":$P}]})",
         "error: arms[0].op.chan: unknown Expr `Foo`"},
        {"Stmt", R"({"kind":"Assign","target":)" + NAME + R"(,"op":"Pow"})", "error: op: unknown BinOp `Pow`"},
        {"Stmt", R"({"kind":"Defer","stmt":{"kind":"Eval","value":"Hole"},"pos":$P})", "error: missing stmt.value.pos"},
        {"SelectOp", R"("Recv")", "error: missing var"},
        {"SelectOp", R"({"kind":"Nope"})", "error: unknown SelectOp `Nope`"},
        {"Within", R"({"kind":"Nowhere"})", "error: unknown Within `Nowhere`"},
        {"Pattern", R"("Wildcard")", "error: missing pos"},
        {"Pattern", R"("Literal")", "error: missing value"},
        {"Pattern", R"("Alt")", "error: missing alts"},
        {"Pattern", R"("Variant")", "error: missing name"},
        {"Pattern", R"("Nested")", "error: missing name"},
        {"Pattern", R"({"kind":"Variant"})", "error: missing name"},
        {"Pattern", R"({"kind":"Range","lo":{"kind":"IntLit","value":0}})", "error: lo.value: expected a string, found number"},
        {"Pattern", R"({"kind":"Range","lo":)" + lit0 + R"(,"hi":"IntLit"})", "error: missing hi.value"},
        {"Pattern", R"({"kind":"Range","lo":)" + lit0 + R"(,"hi":)" + lit0 + R"(,"inclusive":"yes"})",
         "error: inclusive: expected a bool, found string"},
        {"Pattern", R"({"kind":"Literal","value":{"kind":"BoolLit","value":"true"},"pos":$P})",
         "error: value.value: expected a bool, found string"},
        {"Pattern", R"({"kind":"Literal","value":{"kind":"FloatLit","value":"1"},"pos":$P})",
         "error: value: unknown Literal `FloatLit`"},
        {"Pattern", R"({"kind":"Alt","alts":[{"kind":"Wildcard","pos":$P},{"kind":"Star"}],"pos":$P})",
         "error: alts[1]: unknown Pattern `Star`"},
        {"Pattern",
         R"({"kind":"TuplePat","elems":[{"kind":"Nested","name":"N","fields":[{"kind":"Wildcard","pos":$P},)"
         R"({"kind":"Wildcard","pos":$P},{"kind":"Wildcard"}],"pos":$P}],"pos":$P})",
         "error: missing elems[0].fields[2].pos"},
        {"Pattern", R"({"kind":"Wildcard","pos":null})", "error: missing pos.line"},
        {"Pattern", R"({"kind":"Variant","name":"V","bindings":[{"name":"x"}],"pos":$P})",
         "error: missing bindings[0].pos"},
        {"Pattern", R"({"kind":"StructPat","name":"S","labels":["a",3],"fields":[],"pos":$P})",
         "error: labels[1]: expected a string, found number"},
        {"Pattern", R"({"kind":"Variant","qualifier":5,"name":"V","pos":$P})",
         "error: qualifier: expected a string, found number"},
    };
    for (auto& c : cases) EXPECT_EQ(read_as(c.type, c.text), c.want) << c.text;
}

// Forms the reader accepts beside the one the writer gives.
TEST(AstJsonRead, LenientForms) {
    // A left-out optional member and a null one both read as absent and are written as null, while
    // an empty list stays a list, as `bindings` and `els` show. A variant without members may come
    // as an object and is written as its bare name. The reader checks structure and not meaning:
    // an IntLit of "abc" is kept, and so are two labels with no fields. Of two `name` members the
    // first counts, and members that the type does not have, such as `pos` on Member, are dropped.
    Case cases[] = {
        {"Stmt", R"({"kind":"Break","pos":$P})", R"({"kind":"Break","pos":$P,"target":null})"},
        {"Stmt", R"({"kind":"Break","pos":$P,"target":null})", R"({"kind":"Break","pos":$P,"target":null})"},
        {"SelectOp", R"({"kind":"Closed","extra":1})", R"("Closed")"},
        {"Within", R"({"kind":"TopLevel"})", R"("TopLevel")"},
        {"Pattern", R"({"kind":"Variant","name":"None","pos":$P})",
         R"({"kind":"Variant","qualifier":null,"name":"None","bindings":null,"pos":$P})"},
        {"Pattern", R"({"kind":"Variant","qualifier":null,"name":"E","bindings":[],"pos":$P})",
         R"({"kind":"Variant","qualifier":null,"name":"E","bindings":[],"pos":$P})"},
        {"Pattern", R"({"kind":"StructPat","name":"S","labels":["a","b"],"fields":[],"pos":$P})",
         R"({"kind":"StructPat","qualifier":null,"name":"S","labels":["a","b"],"fields":[],"pos":$P})"},
        {"Pattern", R"({"kind":"Literal","value":{"kind":"IntLit","value":"abc"},"pos":$P})",
         R"({"kind":"Literal","value":{"kind":"IntLit","value":"abc"},"pos":$P})"},
        {"Expr", R"({"kind":"Name","name":"a","pos":$P,"name":"b","comment":"x"})", R"({"kind":"Name","name":"a","pos":$P})"},
        {"Expr", R"({"kind":"Member","recv":)" + NAME + R"(,"name":"m","name_pos":$P,"pos":{"line":9,"col":9}})",
         R"({"kind":"Member","recv":)" + NAME + R"(,"name":"m","name_pos":$P})"},
        {"Expr", R"({"kind":"Float","value":1.5,"pos":$P})", R"({"kind":"Float","value":1.5,"pos":$P})"},
        {"Expr", R"({"kind":"Range","lo":null,"inclusive":false,"pos":$P})",
         R"({"kind":"Range","lo":null,"hi":null,"inclusive":false,"pos":$P})"},
        {"Expr", R"({"kind":"If","branches":[],"els":[],"pos":$P})",
         R"({"kind":"If","branches":[],"els":[],"else_err":null,"pos":$P})"},
        {"Expr", R"({"kind":"If","branches":[],"pos":$P})",
         R"({"kind":"If","branches":[],"els":null,"else_err":null,"pos":$P})"},
        {"FormatSpec", R"({"hex":true,"flags":"+"})",
         R"({"fill":null,"align":null,"width":null,"precision":null,"hex":true,"flags":"+"})"},
        {"FormatSpec", "[]", "error: missing hex"},
        {"Program", program(FN), program(subst(FN, R"("params":[])", R"("params":[],"body":null)")) +
                                     ""},  // compared through the written text below
    };
    for (auto& c : cases) {
        // Written text has its positions spelled out, so `$P` in the wanted text must be expanded
        // before comparing. Error messages are taken as they are.
        std::string want = c.want.rfind("error: ", 0) == 0 ? c.want : doc(c.want);
        // The wanted program is a document and not yet the writer's form, so it is read and
        // written back as well. Its function has `"body":null`, which shows that null and a
        // left-out body come to the same.
        if (std::string(c.type) == "Program") want = read_as(c.type, c.want);
        EXPECT_EQ(read_as(c.type, c.text), want) << c.text;
    }
    // A program without asks, else_ops and unsafe_allowed has them absent.
    auto p = Program::from_json(*parse_json(doc(program(FN))));
    // Must end the test on failure, because the checks below reach into the value.
    ASSERT_TRUE(p.ok());
    EXPECT_FALSE(p->asks.has_value());
    EXPECT_FALSE(p->else_ops.has_value());
    EXPECT_FALSE(p->unsafe_allowed.has_value());
}

// Hostile nesting ends in an error, not a stack overflow.
void deep_nesting_is_refused() {
    // Built from the inside out: a Name first, then one NewRef around it on each turn.
    Json e = Json::obj();
    // `kind` goes in first and the next member second, here and in the loop. Taking the value
    // apart at the end relies on this order, as it picks members[1].
    e.add("kind", Json::str("Name")).add("name", Json::str("x")).add("pos", *parse_json(P));
    // A hundred levels past the bound, so the refusal does not hang on whether the outermost value
    // counts as a level.
    for (int i = 0; i < json_io::MAX_DEPTH + 100; ++i) {
        Json u = Json::obj();
        // The value is moved in and the result moved back, so no turn copies the levels built so
        // far.
        u.add("kind", Json::str("NewRef")).add("value", std::move(e)).add("pos", *parse_json(P));
        e = std::move(u);
    }
    auto r = Expr::from_json(e);
    // On failure this returns from the function, which GoogleTest allows only where the return
    // type is void. That is why the checks sit in a helper and the lambda that calls it returns 0
    // on its own.
    ASSERT_FALSE(r.ok());
    const std::string& m = r.error().message;
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix:
    // the path begins at the outermost value, as it does in shallow errors.
    EXPECT_EQ(m.rfind("value.value.value.", 0), 0u);
    std::string bound = ": nesting deeper than " + std::to_string(json_io::MAX_DEPTH) + " levels";
    // The message carries a long path in front, so the bound is searched for inside it and a
    // failure prints only the last 80 characters.
    EXPECT_NE(m.find(bound), std::string::npos) << m.substr(m.size() - 80);
    // Tear the deep value down level by level.
    while (e.tag == Json::Obj && e.members.size() > 1) {
        // `inner` holds the child while the assignment drops the object around it; assigning the
        // member straight to `e` would read from the value being replaced. Each turn removes one
        // level. The innermost Name yields its second member, the string "x", which is no object
        // and ends the loop.
        Json inner = std::move(e.members[1].value);
        e = std::move(inner);
    }
}

// The reader at its bound needs more than the main thread's stack.
TEST(AstJsonRead, DeepNestingIsRefused) { stack::run_big([] { deep_nesting_is_refused(); return 0; }); }
