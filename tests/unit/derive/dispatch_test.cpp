/*
 * Exercises deriving from single types up to whole programs: printing and unqualifying type text,
 * collecting a `TypeInfo` and writing it as a literal, wrapping long generated calls, and turning
 * `impl`s into jobs. The programs are built by hand as syntax trees, so positions are just what a
 * test assigns. Several results hang on those lines, since they decide which fields are public and
 * which module or file a declaration belongs to.
 */
#include "fixture.hpp"

using namespace zyl;
using namespace derive_test;

namespace {

ast::TypeRef shape_of(ast::TypeShape s) {
    ast::TypeRef t;
    t.shape = std::move(s);
    return t;
}

// A missing error list and a present one are different states: without a list the type prints as
// "!T", with one as "T ! A | B". Passing `nullopt` therefore isn't the same as leaving out the
// success type.
ast::TypeShape fallible(std::optional<ast::TypeRef> ok, std::optional<std::vector<ast::TypeRef>> errs) {
    ast::TypeShape::Fallible f;
    if (ok) f.ok = Box<ast::TypeRef>(*ok);
    f.errors = std::move(errs);
    return ast::TypeShape{f};
}

}  // namespace

TEST(TypeText, ShowType) {
    ast::TypeShape::FnType fn;
    fn.params = {named("int"), named("str")};
    fn.ret = Box<ast::TypeRef>(named("bool"));
    // With no parameters and no return type set, this must print as "fn()" with no trailing space.
    ast::TypeShape::FnType bare;
    struct Case {
        ast::TypeRef type;
        const char* want;
    } cases[] = {
        {named("Map", {named("str"), named("List", {named("ast.Expr")})}), "Map[str, List[ast.Expr]]"},
        {shape_of({ast::TypeShape::Optional{named("int")}}), "int?"},
        {shape_of(fallible(named("T"), std::vector{named("A"), named("B")})), "T ! A | B"},
        {shape_of(fallible(named("T"), std::nullopt)), "!T"},
        {shape_of(fallible(std::nullopt, std::vector{named("A")})), "! A"},
        {shape_of(fallible(std::nullopt, std::nullopt)), "!"},
        {shape_of({ast::TypeShape::AnyTrait{"Show"}}), "any Show"},
        {shape_of({ast::TypeShape::RefTo{named("Node")}}), "ref Node"},
        {shape_of({ast::TypeShape::PtrTo{named("u8")}}), "*u8"},
        {shape_of({fn}), "fn(int, str) bool"},
        {shape_of({bare}), "fn()"},
        {shape_of({ast::TypeShape::TupleType{{named("int"), named("str")}}}), "(int, str)"},
    };
    for (auto& c : cases) EXPECT_EQ(derive::show_type(c.type), c.want) << c.want;
}

// The module prefix goes only where it begins a whole path, such as after "[", "(" or a space. A
// letter, an underscore or a dot before it means another name, so "mygeo.Point" and "a.geo.Point"
// stay. The "é" row guards against a check that knows only ASCII letters, and an empty module
// strips nothing.
TEST(TypeText, Unqualify) {
    struct Case {
        const char* text;
        const char* module;
        const char* want;
    } cases[] = {
        {"geo.Point", "geo", "Point"},
        {"Map[str, geo.Point]", "geo", "Map[str, Point]"},
        {"List[geo.Point]", "geo", "List[Point]"},
        {"mygeo.Point", "geo", "mygeo.Point"},
        {"a.geo.Point", "geo", "a.geo.Point"},
        {"_geo.Point", "geo", "_geo.Point"},
        {"égeo.Point", "geo", "égeo.Point"},
        {"(geo.A, geo.B)", "geo", "(A, B)"},
        {"geo.Point", "", "geo.Point"},
        {"Map[str, List[ast.Expr]]", "ast", "Map[str, List[Expr]]"},
    };
    for (auto& c : cases) EXPECT_EQ(derive::unqualify(c.text, c.module), c.want) << c.text;
}

TEST(TypeInfo, ChoosesDeclaration) {
    ast::Program a, b, c;
    a.structs.push_back(ast_struct("a.Item", {ast_field("x", named("a.Inner"), 3)}));
    a.public_ = {3};
    b.structs.push_back(ast_struct("b.Item", {ast_field("y", named("b.Inner"), 7)}));
    // `b` holds both a struct and an enum called `Item`; the lookup below must settle on the
    // struct.
    b.enums.push_back(ast_enum("b.Item", {"One"}));
    c.enums.push_back(ast_enum("c.Mode", {"On", "Off"}));
    std::vector<std::string> mods = {"a", "b", "c"};
    std::vector<ast::Program> progs = {a, b, c};

    auto in_b = derive::type_info(mods, progs, "Item", "b");
    ASSERT_TRUE(in_b);
    EXPECT_EQ(in_b->module, "b");
    EXPECT_EQ(in_b->kind, derive::TypeKind::Struct);
    EXPECT_EQ(in_b->fields, (std::vector{derive::FieldInfo{"y", "Inner", false, ""}}));

    // `c` declares no `Item`, so the search goes through the modules in order and stops at `a`,
    // before `b`. The id carries the bare type name, without the module it was found in.
    auto elsewhere = derive::type_info(mods, progs, "Item", "c");
    ASSERT_TRUE(elsewhere);
    EXPECT_EQ(elsewhere->module, "a");
    EXPECT_EQ(elsewhere->id, "type:Item");
    EXPECT_TRUE(elsewhere->fields[0].public_);

    auto mode = derive::type_info(mods, progs, "Mode", "");
    ASSERT_TRUE(mode);
    EXPECT_EQ(mode->kind, derive::TypeKind::Enum);
    EXPECT_EQ(mode->variants.size(), 2u);
    EXPECT_FALSE(derive::type_info(mods, progs, "Nothing", ""));
}

// An empty list must be written with its element type, as in `List[str]()`, while a list with
// elements is written in plain brackets.
TEST(InfoText, Literals) {
    auto empty = record("E", {});
    EXPECT_EQ(derive::info_text(empty),
              "TypeInfo(name: \"E\", id: \"type:E\", module: \"\", kind: TypeKind.Struct, is_error: false, params: "
              "List[str](), fields: List[FieldInfo](), variants: List[VariantInfo]())");
    // The doc text holds each character that needs escaping inside a string literal: a quote, a
    // backslash, a newline and an opening brace. The closing brace is left as it is.
    auto t = enumeration("Ev", {{"A", {field("n", "int", "count {of} \"things\"\\\nhere")}}});
    t.is_error = true;
    t.params = {"T"};
    EXPECT_EQ(derive::info_text(t),
              "TypeInfo(name: \"Ev\", id: \"type:Ev\", module: \"\", kind: TypeKind.Enum, is_error: true, params: "
              "[\"T\"], fields: List[FieldInfo](), variants: [VariantInfo(name: \"A\", fields: [FieldInfo(name: "
              "\"n\", type_text: \"int\", public: false, doc: \"count \\{of} \\\"things\\\"\\\\\\nhere\")])])");
}

TEST(Wrap, LongCalls) {
    auto line_of = [](size_t total, const std::string& head, const std::string& arg1) {
        // The 4 stands for the characters added around the arguments: "(", ", " and ")". For a
        // total of 100 with the head "    call" (8) and "a" (1), the second argument gets 100 - 8
        // - 1 - 4 = 87 characters.
        std::string arg2(total - head.size() - arg1.size() - 4, 'b');
        return head + "(" + arg1 + ", " + arg2 + ")";
    };
    // 100 columns is the last length that stays on one line; 101 is the first that wraps. The
    // wrapped call takes one line for the head, one for each argument four columns deeper, and one
    // for the closing parenthesis at the old indent.
    std::string l100 = line_of(100, "    call", "a");
    std::string l101 = line_of(101, "    call", "a");
    ASSERT_EQ(l100.size(), 100u);
    EXPECT_EQ(derive::wrap_call(l100), std::vector<std::string>{l100});
    auto wrapped = derive::wrap_call(l101);
    ASSERT_EQ(wrapped.size(), 4u);
    EXPECT_EQ(wrapped[0], "    call(");
    EXPECT_EQ(wrapped[1], "        a,");
    EXPECT_EQ(wrapped[3], "    )");

    // The padding takes each of these lines past 100 columns, yet they must stay whole. The commas
    // of the first two sit inside a list and inside a string that also has an escaped quote, so
    // they separate no arguments; the third is an assignment, not a bare call.
    std::string pad(95, 'x');
    for (std::string l : {"    f([a, b" + pad + "])", "    f(\"a, \\\"b" + pad + "\")", "    x[0] := f(a, b" + pad + ")"})
        EXPECT_EQ(derive::wrap_call(l), std::vector<std::string>{l}) << l;
    // Even empty text ends in exactly one newline.
    EXPECT_EQ(derive::wrap_calls(""), "\n");
    EXPECT_EQ(derive::wrap_calls(golden("config_default.txt")),
              "fn default() Self\n    Config(\n        port: 0,\n        host: \"\",\n        debug: false,\n"
              "        ratio: 0.0,\n        tags: List[str](),\n        note: none,\n        inner: Inner.default(),\n"
              "    )\n");
    EXPECT_EQ(derive::wrap_calls("a\r\nb\n"), "a\nb\n");
}

// Seven `impl`s give four jobs, in source order. The one with a method, the one for an undeclared
// type and the one for `Show`, which isn't built in here, give none.
TEST(Dispatch, BuiltinJobs) {
    ast::Program p;
    p.structs.push_back(ast_struct("Item", {ast_field("n", named("int"), 2)}));
    p.impls.push_back(ast_impl("ToJson", "Item", 10));
    auto with_method = ast_impl("FromJson", "Item", 11);
    with_method.methods = {0};
    p.impls.push_back(with_method);
    p.impls.push_back(ast_impl("Default", "Missing", 12));
    p.impls.push_back(ast_impl("Observe", "Item", 13));
    p.impls.push_back(ast_impl("Default", "Item", 14));
    p.impls.push_back(ast_impl("Show", "Item", 15));
    p.enums.push_back(ast_enum("Mode", {"On"}));
    p.impls.push_back(ast_impl("Default", "Mode", 16));

    auto jobs = derive::expand({""}, {p});
    ASSERT_EQ(jobs.size(), 4u);
    EXPECT_EQ(jobs[0].label, "Item.ToJson");
    EXPECT_EQ(jobs[0].pos, (ast::Pos{10, 1}));
    EXPECT_EQ(jobs[0].text, "fn to_json(self) Json\n    Json.Obj([\n        JsonMember(\"n\", self.n.to_json()),\n    ])\n");
    EXPECT_EQ(jobs[1].label, "Item.Observe");
    EXPECT_EQ(jobs[2].text, "fn default() Self\n    Item(n: 0)\n");
    EXPECT_EQ(jobs[3].label, "Mode.Default");
    // An enum has no default value to derive, but the job isn't dropped: it stays in the list with
    // empty text and its error set, so a caller has to look at `error` before using `text`.
    EXPECT_EQ(jobs[3].text, "");
    EXPECT_NE(jobs[3].error, "");

    // A program's own traits of the built-in names shadow all but Observe.
    ast::TraitDecl own;
    own.name = "ToJson";
    p.traits.push_back(own);
    own.name = "Observe";
    p.traits.push_back(own);
    auto shadowed = derive::expand({""}, {p});
    // Only the `ToJson` job goes away, 4 - 1 = 3. `Default` isn't declared by the program, so both
    // of its jobs remain.
    ASSERT_EQ(shadowed.size(), 3u);
    EXPECT_EQ(shadowed[0].label, "Item.Observe");
}

TEST(Dispatch, UserJobs) {
    ast::Program lib, app;
    ast::TraitDecl tr;
    tr.name = "Show";
    tr.derive = ast::Ident{"make_show", {}};
    lib.traits.push_back(tr);
    ast::FnDecl gen;
    gen.name = "make_show";
    lib.fns.push_back(gen);
    app.structs.push_back(ast_struct("Item", {}));
    app.impls.push_back(ast_impl("lib.Show", "Item", 4));
    // No `ToJson` trait with a generator is declared in either program, so this `impl` gives no
    // user job.
    app.impls.push_back(ast_impl("ToJson", "Item", 5));

    auto jobs = derive::user_jobs({"lib", ""}, {lib, app});
    ASSERT_EQ(jobs.size(), 1u);
    // The `impl` names the trait as `lib.Show`, but the label holds only its last part.
    EXPECT_EQ(jobs[0].label, "Item.Show");
    EXPECT_EQ(jobs[0].k, 1);
    EXPECT_EQ(jobs[0].generator, "make_show");
    EXPECT_EQ(jobs[0].generator_module, "lib");
    EXPECT_EQ(jobs[0].info, derive::info_text(*derive::type_info({"lib", ""}, {lib, app}, "Item", "")));

    // The generator must be a free function of the trait's module.
    lib.fns[0].owner = ast::Owner{"Item", {}, std::nullopt};
    EXPECT_TRUE(derive::user_jobs({"lib", ""}, {lib, app}).empty());
}

TEST(Dispatch, UserTextsWhileGeneratorsCannotRun) {
    // One merged program keeps its files apart by line ranges: a position above `lib_base` belongs
    // to the library file, and one above `prelude` to the prelude.
    const int64_t lib_base = ast::FILE_LINES, prelude = ast::PRELUDE_BASE;
    ast::Program p;
    p.files = {ast::SourceFile{"main.zyl", "", 0}, ast::SourceFile{"lib/lib.zyl", "lib", lib_base}};
    auto item = ast_struct("Item", {});
    item.pos = ast::Pos{1, 1};
    p.structs.push_back(item);
    ast::TraitDecl show;
    show.name = "lib.Show";
    show.pos = ast::Pos{lib_base + 1, 1};
    show.derive = ast::Ident{"make_show", show.pos};
    ast::TraitDecl to_json;
    to_json.name = "ToJson";
    to_json.pos = ast::Pos{prelude + 1, 1};
    to_json.derive = ast::Ident{"derive_to_json", to_json.pos};
    p.traits = {show, to_json};
    ast::FnDecl gen;
    gen.name = "lib.make_show";
    gen.pos = ast::Pos{lib_base + 3, 1};
    ast::FnDecl builtin;
    builtin.name = "derive_to_json";
    builtin.pos = ast::Pos{prelude + 2, 1};
    p.fns = {gen, builtin};
    p.impls = {ast_impl("lib.Show", "Item", 3), ast_impl("ToJson", "Item", 4)};

    // Splitting also strips the module from declared names, so `lib.Show` becomes `Show` in the
    // program of `lib`. The prelude gets no module entry of its own.
    auto split = derive::by_module(p);
    EXPECT_EQ(split.modules, (std::vector<std::string>{"", "lib"}));
    ASSERT_EQ(split.progs[1].traits.size(), 1u);
    EXPECT_EQ(split.progs[1].traits[0].name, "Show");

    // `ToJson` has a generator too, but both lie on prelude lines, so it isn't counted as a user
    // derive and gets no text.
    auto texts = *derive::user_derive_texts(p, {}, "main.zyl");
    EXPECT_EQ(texts.keys(), std::vector<std::string>{"Item.Show"});
    ASSERT_NE(texts.find("Item.Show"), nullptr);
    // `rfind` with position 0 tests for a prefix. With no runner installed, the failure travels as
    // a text starting with "@@err" instead of as an error result.
    EXPECT_EQ(texts.find("Item.Show")->rfind("@@err the generator `make_show` can't run here", 0), 0u);

    // An installed runner gets the user jobs alone, in order, and its texts
    // pair with them by position.
    std::vector<std::string> generators;
    derive::set_generator_runner([&](const ast::Program&, const std::vector<std::string>&, const std::string&,
                                     const std::vector<derive::UserJob>& jobs) {
        for (auto& j : jobs) generators.push_back(j.generator_module + "." + j.generator);
        return Stopping<std::vector<std::string>>(std::vector<std::string>{"fn show(self) str\n    \"item\"\n"});
    });
    texts = *derive::user_derive_texts(p, {}, "main.zyl");
    // The runner outlives the call that installs it and captures the local `generators` by
    // reference, so it must be removed before this test returns; it would also change the results
    // of later tests.
    derive::set_generator_runner(nullptr);
    EXPECT_EQ(generators, std::vector<std::string>{"lib.make_show"});
    ASSERT_NE(texts.find("Item.Show"), nullptr);
    EXPECT_EQ(*texts.find("Item.Show"), "fn show(self) str\n    \"item\"\n");
}

// The type is the part before the first dot and the trait the part after the last one, so a module
// in the middle is left out of the message.
TEST(Derive, FailureLabel) {
    EXPECT_EQ(derive::derive_failure("Point.Show"), "`Show` can't be derived for `Point`");
    EXPECT_EQ(derive::derive_failure("Point.lib.Show"), "`Show` can't be derived for `Point`");
}
