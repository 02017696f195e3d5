/*
 * Checks the text that the JSON, default and argument generators return for hand-built type
 * descriptions. Longer outputs are compared with golden files, short ones with strings written out
 * in the test, so a change in spacing or in the names of generated variables fails too. Failures
 * go through the same comparison, because `text_of` turns an error into a string that starts with
 * `error: `. The small functions at the top build the records and the enum that the golden cases
 * share.
 */
#include "fixture.hpp"

using namespace zyl;
using namespace derive_test;
using derive::VariantInfo;

namespace {

// Covers a plain value, a list and an optional in one record.
derive::TypeInfo point() {
    return record("Point", {field("x", "int"), field("tags", "List[str]"), field("label", "str?")});
}

// One variant without a payload and one with a field, since the two take different forms in JSON.
derive::TypeInfo shape() { return enumeration("Shape", {{"Dot", {}}, {"Circle", {field("r", "float")}}}); }

// Mixes a documented flag, optional values, a list and a required string, so one golden text shows
// how each of these is read from the command line.
derive::TypeInfo opts() {
    return record("Opts", {field("verbose", "bool", "Talk more"), field("out", "str?"), field("count", "int?"),
                           field("files", "List[str]"), field("name", "str")});
}

// One field for each kind of default: number, string, bool, float, empty list, absent optional,
// and a type that has to supply its own.
derive::TypeInfo config() {
    return record("Config", {field("port", "int"), field("host", "str"), field("debug", "bool"),
                             field("ratio", "float"), field("tags", "List[str]"), field("note", "str?"),
                             field("inner", "Inner")});
}

}  // namespace

// The last two cases share one golden file: `default_text` with nothing to skip must give the same
// text as `derive_default`.
TEST(Golden, WorkedExamples) {
    struct Case {
        const char* file;
        derive::Text got;
    };
    Case cases[] = {
        {"point_to_json.txt", derive::derive_to_json(point())},
        {"point_from_json.txt", derive::derive_from_json(point())},
        {"shape_to_json.txt", derive::derive_to_json(shape())},
        {"shape_from_json.txt", derive::derive_from_json(shape())},
        {"opts_from_args.txt", derive::derive_from_args(opts())},
        {"config_default.txt", derive::default_text(config(), {})},
        {"config_default.txt", derive::derive_default(config())},
    };
    for (auto& c : cases) EXPECT_EQ(text_of(c.got), golden(c.file)) << c.file;
}

// The last argument of `json_write` is the number of the first loop variable. For `Map[str,
// List[int?]]` the map's loop takes `x0` and the list inside it takes `x1`, so nested loops don't
// shadow each other. A list of plain elements is left to its own `to_json`, while a list whose
// elements are lists, optionals or tuples is spelled out element by element.
TEST(JsonWrite, FieldExpressions) {
    struct Case {
        const char* type;
        const char* want;
    } cases[] = {
        {"List[List[int]]", "Json.Arr([x0.to_json() for x0 in self.f])"},
        {"List[int?]", "Json.Arr([(x0?.to_json() else Json.Null) for x0 in self.f])"},
        {"List[int]", "self.f.to_json()"},
        {"(int, str)?", "(if x0 := self.f then Json.Arr([x0.0.to_json(), x0.1.to_json()]) else Json.Null)"},
        {"Map[str, int]", "Json.Obj([JsonMember(x0, self.f[x0].to_json()) for x0 in self.f.keys()])"},
        {"Map[str, List[int?]]",
         "Json.Obj([JsonMember(x0, Json.Arr([(x1?.to_json() else Json.Null) for x1 in self.f[x0]])) for x0 in "
         "self.f.keys()])"},
        {"geo.Point", "self.f.to_json()"},
    };
    for (auto& c : cases) EXPECT_EQ(derive::json_write(c.type, "self.f", 0), c.want) << c.type;
}

// With no fields the writer must spell out the element type of the empty list, and the reader
// builds `E()` without looking at `j`. The plain enum is read from a bare string, and a name that
// matches no variant falls through to the final error, which quotes it.
TEST(JsonDerive, EmptyRecordAndPlainEnum) {
    EXPECT_EQ(text_of(derive::derive_to_json(record("E", {}))), "fn to_json(self) Json\n    Json.Obj(List[JsonMember]())\n");
    EXPECT_EQ(text_of(derive::derive_from_json(record("E", {}))), "fn from_json(j Json) Self ! JsonError\n    E()\n");
    EXPECT_EQ(text_of(derive::derive_from_json(enumeration("Mode", {{"On", {}}, {"Off", {}}}))),
              "fn from_json(j Json) Self ! JsonError\n"
              "    name := j.need_str()?\n"
              "    if name == \"On\"\n        return Mode.On\n"
              "    if name == \"Off\"\n        return Mode.Off\n"
              "    return JsonError(-1, \"unknown Mode `{name}`\")\n");
}

TEST(JsonDerive, TupleAndMapReaders) {
    // Variable names grow from the field name: `x_p` is the raw member, `v_p_a` the array, `v_p_0`
    // and `v_p_1` its elements, and `v_p` the finished tuple. The length is checked before any
    // element is indexed. Each failure is wrapped with the path to the bad value, so a wrong
    // second element is reported under `p[1]`.
    EXPECT_EQ(text_of(derive::derive_from_json(record("R", {field("p", "(int, str)")}))),
              "fn from_json(j Json) Self ! JsonError\n"
              "    x_p := j.need(\"p\")?\n"
              "    v_p_a := x_p.need_arr() else e\n"
              "        return e.under(\"p\")\n"
              "    if v_p_a.len() != 2\n"
              "        return JsonError(-1, \"expected 2 elements, found {v_p_a.len()}\").under(\"p\")\n"
              "    v_p_0 := v_p_a[0].need_int() else e\n"
              "        return e.under(\"p[0]\")\n"
              "    v_p_1 := v_p_a[1].need_str() else e\n"
              "        return e.under(\"p[1]\")\n"
              "    v_p := (v_p_0, v_p_1)\n"
              "    R(p: v_p)\n");
    // Called directly here, `json_read` takes the type, the variable to read, the variable to
    // define, the path for errors and the indent of the output. The map is filled entry by entry,
    // and a bad value is reported under its key, as in `m.{v_m_m.key}`. The other JSON forms are
    // listed by name in the last arm, which returns a mismatch.
    EXPECT_EQ(text_of(derive::json_read("Map[str, Item]", "x_m", "v_m", "m", "    ")),
              "    mut v_m := Map[str, Item]()\n"
              "    match x_m\n"
              "        Obj(v_m_o) =>\n"
              "            for v_m_m in v_m_o\n"
              "                v_m_y := Item.from_json(v_m_m.value) else e\n"
              "                    return e.under(\"m.{v_m_m.key}\")\n"
              "                v_m[v_m_m.key] = v_m_y\n"
              "        Null | Bool | Num | Str | Arr => return x_m.mismatch(\"an object\").under(\"m\")\n");
    // An optional is read through a list that holds at most one value. Null leaves the list empty,
    // so `first()` gives none; a value that is present but has the wrong type still returns an
    // error instead of counting as absent.
    EXPECT_EQ(text_of(derive::json_read("int?", "a", "v", "p", "")),
              "mut v_l := List[int]()\n"
              "if v_x := a.non_null()\n"
              "    v_y := v_x.need_int() else e\n"
              "        return e.under(\"p\")\n"
              "    v_l.push(v_y)\n"
              "v := v_l.first()\n");
}

TEST(JsonDerive, ReaderFailures) {
    auto unreadable = [](const std::string& t) {
        return "error: it can't read the type `" + t +
               "`; it reads scalars, `Json`, `List[T]`, `Map[str, T]`, `T?`, tuples and types that derive "
               "`FromJson`";
    };
    // Pointer, function and bare-failable texts have no `from_json` to call.
    for (std::string t : {"Set[int]", "Map[int, str]", "ref Item", "*Item", "fn()", "!int", "int ! E"}) {
        // The unreadable field sits between a readable one and a second unreadable one. The error
        // must name the type of `f`, not `Set[str]`, which shows that the first bad field in order
        // is the one reported. The writer accepts the same record, so this limit belongs to
        // reading.
        auto r = record("R", {field("ok", "int"), field("f", t), field("g", "Set[str]")});
        EXPECT_EQ(text_of(derive::derive_from_json(r)), unreadable(t)) << t;
        EXPECT_TRUE(derive::derive_to_json(r).ok()) << t;
    }
    // The error names the innermost type that can't be read, here `*T`, and not the list or the
    // tuple around it.
    EXPECT_EQ(text_of(derive::derive_from_json(record("R", {field("xs", "List[(int, *T)]")}))), unreadable("*T"));

    // A variant with fields is written as an object whose member `kind` holds the variant's name,
    // so a field of that name makes the reader refuse the enum. The writer has no such check and
    // still returns text.
    auto clash = enumeration("Ev", {{"A", {}}, {"B", {field("kind", "str")}}});
    EXPECT_EQ(text_of(derive::derive_from_json(clash)),
              "error: `Ev.B` has a field `kind`, which would clash with the member `kind` that names the variant "
              "in JSON");
    EXPECT_EQ(text_of(derive::derive_to_json(clash)),
              "fn to_json(self) Json\n    match self\n        A => Json.Str(\"A\")\n"
              "        B(v_kind) => Json.Obj([\n"
              "                JsonMember(\"kind\", Json.Str(\"B\")),\n"
              "                JsonMember(\"kind\", v_kind.to_json()),\n"
              "            ])\n");
}

// Commas split the text at the outer level alone: `(Map[str, int], (a, b))` has two parts, not
// four. One type in parentheses still counts as a tuple of one part, and a text that doesn't open
// with a parenthesis gives no value at all, which differs from an empty list of parts.
TEST(JsonDerive, TupleParts) {
    struct Case {
        const char* text;
        std::vector<std::string> parts;
        bool tuple;
    } cases[] = {
        {"(int, str)", {"int", "str"}, true},
        {"(Map[str, int], (a, b))", {"Map[str, int]", "(a, b)"}, true},
        {"(int)", {"int"}, true},
        {"List[(int, str)]", {}, false},
        {"int", {}, false},
    };
    for (auto& c : cases) {
        auto got = derive::json_tuple_parts(c.text);
        // Asserted before `got` is dereferenced; the check below then runs for tuples alone, as
        // the other cases have no parts to compare.
        ASSERT_EQ(got.has_value(), c.tuple) << c.text;
        if (got) {
            EXPECT_EQ(*got, c.parts) << c.text;
        }
    }
}

// Built-in types get a literal or an empty container. Other types, tuples among them, are asked
// for their own `default()`, as with `geo.Inner.default()`.
TEST(Default, ValuesAndSkips) {
    struct Case {
        const char* type;
        const char* want;
    } cases[] = {
        {"int?", "none"},       {"List[int]", "List[int]()"},     {"Map[str, int]", "Map[str, int]()"},
        {"Set[str]", "Set[str]()"}, {"(int, str)", "(int, str).default()"}, {"float", "0.0"},
        {"str", "\"\""},        {"bool", "false"},                {"geo.Inner", "geo.Inner.default()"},
    };
    for (auto& c : cases) EXPECT_EQ(derive::default_of(c.type), c.want) << c.type;

    EXPECT_EQ(text_of(derive::derive_default(record("T", {}))), "fn default() Self\n    T()\n");
    auto s = record("S", {field("a", "int"), field("b", "str")});
    // The second argument names fields to leave out of the constructor call. Skipping `a` leaves
    // `S(b: "")`, and an empty list keeps both fields.
    EXPECT_EQ(text_of(derive::default_text(s, {"a"})), "fn default() Self\n    S(b: \"\")\n");
    EXPECT_EQ(text_of(derive::default_text(s, {})), "fn default() Self\n    S(a: 0, b: \"\")\n");
    auto mode = enumeration("Mode", {{"On", {}}});
    EXPECT_EQ(text_of(derive::default_text(mode, {})),
              "error: an enum has no default variant to pick; write `fn default() Self` in the `impl`");
}

// A short name is the field's first letter, given to the first option that claims it: `verbose`
// takes `v`, so `version` gets an empty one. `help` gets none even when it stands alone. A
// positional field claims no letter, which is why `new` can still have `n` after `name`. In the
// C++ literal `str\?` the backslash is just an escape, so the type is the same `str?`.
TEST(FromArgs, ShortNames) {
    struct Case {
        std::vector<derive::FieldInfo> fields;
        const char* specs;
    } cases[] = {
        {{field("verbose", "bool"), field("version", "bool")},
         "[args.flag(\"verbose\", \"v\", \"\"), args.flag(\"version\", \"\", \"\")]"},
        {{field("help", "bool")}, "[args.flag(\"help\", \"\", \"\")]"},
        {{field("name", "str"), field("new", "bool")}, "[args.pos(\"name\", \"\"), args.flag(\"new\", \"n\", \"\")]"},
        {{field("out", "str?"), field("old", "float?")},
         "[args.opt(\"out\", \"o\", \"\", \"\"), args.opt(\"old\", \"\", \"\", \"\")]"},
        {{field("a", "str\?"), field("b", "bool")}, "[args.opt(\"a\", \"a\", \"\", \"\"), args.flag(\"b\", \"b\", \"\")]"},
        // A doc comment becomes a string literal: quote, backslash, line
        // break and brace must not change its meaning.
        {{field("q", "bool", "say \"hi\" \\ now\nto {name}")},
         "[args.flag(\"q\", \"q\", \"say \\\"hi\\\" \\\\ now to \\{name}\")]"},
    };
    for (auto& c : cases) {
        std::string got = text_of(derive::derive_from_args(record("O", c.fields)));
        // Looks for the parse call alone, so these cases pin the option specs and leave the rest
        // of the generated function to other tests.
        EXPECT_NE(got.find(std::string("args.parse(name, about, ") + c.specs + ", words)"), std::string::npos)
            << got;
    }
}

TEST(FromArgs, FloatsEmptyAndFailures) {
    // A required float is a positional argument. It can fail twice, once when the words are parsed
    // and once when its text is converted, and both paths must hand on the same `why` and `usage`.
    EXPECT_EQ(text_of(derive::derive_from_args(record("R", {field("ratio", "float")}))),
              "fn parse(name str, about str, words List[str]) Self ! ArgsFailure\n"
              "    a := args.parse(name, about, [args.pos(\"ratio\", \"\")], words) else e\n"
              "        return ArgsFailure(why: e.why, usage: e.usage)\n"
              "    v_ratio := a.float(\"ratio\") else e\n"
              "        return ArgsFailure(why: e.why, usage: e.usage)\n"
              "    R(ratio: v_ratio)\n");
    // A struct without fields still calls `args.parse` with an empty list, so its words go through
    // the same parser and its failures are returned the same way.
    EXPECT_EQ(text_of(derive::derive_from_args(record("T", {}))),
              "fn parse(name str, about str, words List[str]) Self ! ArgsFailure\n"
              "    a := args.parse(name, about, [], words) else e\n"
              "        return ArgsFailure(why: e.why, usage: e.usage)\n"
              "    T()\n");
    // `xs` and `m` both have unsupported types; the error names `xs`, the first in field order,
    // and lists the types that would work.
    EXPECT_EQ(text_of(derive::derive_from_args(record("R", {field("ok", "bool"), field("xs", "List[int]"),
                                                             field("m", "Map[str, str]")}))),
              "error: field `xs` has the type `List[int]`; FromArgs reads `bool`, `str`, `int`, `float`, `str?`, "
              "`int?`, `float?` and `List[str]`");
    EXPECT_EQ(text_of(derive::derive_from_args(enumeration("Mode", {{"On", {}}}))),
              "error: `FromArgs` needs a struct; `Mode` is an enum");
}
