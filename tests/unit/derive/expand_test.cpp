/*
 * Exercises the load step that finds `impl`s to derive, obtains their generated text and splices
 * it into the token stream. `find_jobs` pairs `impl`s with traits and generators, `generated_text`
 * gives the code or the reason for its failure, `split` sorts the functions, and `splice_derives`
 * collects tokens, files and diagnostics. Each generated text gets its own file with its own range
 * of `FILE_LINES` lines. `remap` later uses that range to bring diagnostics back to the `impl`.
 */
#include "fixture.hpp"
#include "host/text.hpp"
#include "load/expand.hpp"
#include "syntax/lex/lexer.hpp"

using namespace zyl;
using namespace derive_test;

namespace {

using ast::FILE_LINES;

// A derive trait as the prelude declares it, with its generator.
void add_derive_trait(ast::Program& p, const std::string& trait, const std::string& gen, bool declare_gen = true) {
    ast::TraitDecl t;
    t.name = trait;
    // Traits are spaced ten lines apart so that the generator on the next line never shares a
    // position with another trait: the first trait in a program sits at `PRELUDE_BASE` with its
    // generator one line below, the second at `PRELUDE_BASE` + 10.
    t.pos = ast::Pos{ast::PRELUDE_BASE + int64_t(p.traits.size()) * 10, 1};
    t.derive = ast::Ident{gen, ast::Pos{t.pos.line, 9}};
    p.traits.push_back(t);
    if (!declare_gen) return;
    ast::FnDecl f;
    f.name = gen;
    f.pos = ast::Pos{t.pos.line + 1, 1};
    p.fns.push_back(f);
}

const char* POINT_SOURCE =
    "struct Point\n"
    "    x int\n"
    "\n"
    "impl ToJson for Point\n"
    "\n"
    "fn main()\n"
    "    print(1)\n";

ast::Program point_program() {
    ast::Program p;
    p.files = {ast::SourceFile{"main.zyl", "", 0}};
    auto s = ast_struct("Point", {ast_field("x", named("int"), 2)});
    s.pos = ast::Pos{1, 1};
    p.structs.push_back(s);
    add_derive_trait(p, "ToJson", "derive_to_json");
    p.impls.push_back(ast_impl("ToJson", "Point", 4));
    return p;
}

std::vector<syntax::Token> tokens_of(const std::string& text) { return syntax::lex(text).tokens; }

std::vector<std::string> diag_rules(const std::vector<syntax::Diag>& ds) {
    std::vector<std::string> out;
    for (auto& d : ds) out.push_back(d.rule);
    return out;
}

load::Job point_job() {
    std::vector<syntax::Diag> d;
    auto jobs = load::find_jobs(point_program(), d);
    EXPECT_EQ(jobs.size(), 1u);
    // `EXPECT_EQ` doesn't stop the test, so an empty result falls back to a blank job instead of
    // an index out of range.
    return jobs.empty() ? load::Job{} : jobs[0];
}

}  // namespace

// The rows that are true pair an `impl` with a built-in trait name or with `@derive`. Either part
// alone isn't enough, and a variable that happens to be called `derive` doesn't count as the
// attribute.
TEST(Expand, Wanted) {
    struct Case {
        const char* text;
        bool want;
    } cases[] = {
        {"@derive(g)\ntrait T\n", false},
        {"x := ToJson\n", false},
        {"impl Show for P\nfn f() Default\n", true},
        {"impl Show for P\n@derive(g)\ntrait T\n", true},
        {"impl Show for P\nderive := 1\n", false},
        {"ToJson\nimpl Show for P\n", false},  // the first token is never looked at
    };
    for (auto& c : cases) EXPECT_EQ(load::wanted(tokens_of(c.text)), c.want) << c.text;
}

TEST(Expand, FindJobs) {
    auto p = point_program();
    std::vector<syntax::Diag> d;
    auto jobs = load::find_jobs(p, d);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_TRUE(d.empty());
    EXPECT_EQ(jobs[0].label, "Point.ToJson");
    EXPECT_EQ(jobs[0].generator, "derive_to_json");
    EXPECT_EQ(jobs[0].info.fields, (std::vector{derive::FieldInfo{"x", "int", false, ""}}));

    // A missing generator is reported once at its trait; a target that is no
    // type is reported at the impl; an impl with methods, or with parameters
    // other than the type's, is passed over quietly.
    add_derive_trait(p, "Show", "make_show", false);
    p.impls.push_back(ast_impl("Show", "Point", 8));
    p.impls.push_back(ast_impl("Show", "Point", 9));
    p.impls.push_back(ast_impl("ToJson", "geo.Nothing", 10));
    auto with_method = ast_impl("ToJson", "Point", 11);
    with_method.methods = {0};
    p.impls.push_back(with_method);
    auto with_params = ast_impl("ToJson", "Point", 12);
    // `Point` takes no parameters, so an `impl` with a parameter `U` doesn't match the type.
    with_params.target.params = std::vector{ast::GenericParam{"U", {}, {}, false}};
    p.impls.push_back(with_params);
    d.clear();
    jobs = load::find_jobs(p, d);
    EXPECT_EQ(jobs.size(), 1u);
    ASSERT_EQ(diag_rules(d), (std::vector<std::string>{"ct.derive.1", "ct.derive.2"}));
    // The first diagnostic points at the generator's name in the `@derive` of the trait, not at
    // either `impl`, since that is where the wrong name stands.
    EXPECT_EQ(d[0].pos, p.traits[1].derive->pos);
    EXPECT_EQ(d[0].message, "the derive generator `make_show` of `Show` isn't declared");
    EXPECT_EQ(d[0].help, "declare `fn make_show(t TypeInfo) str ! DeriveError`");
    EXPECT_EQ(d[1].pos, (ast::Pos{10, 1}));
    EXPECT_EQ(d[1].message,
              "`ToJson` is derived by its generator `derive_to_json`, which needs a struct or enum; `geo.Nothing` "
              "isn't one declared in this program");
    EXPECT_EQ(d[1].help, "define the methods of `ToJson` in this `impl`");
}

TEST(Expand, FindJobsLookups) {
    // Of two deriving traits of one name the first counts; a qualified trait
    // name finds a trait by its last part; a generator may be declared under
    // its trait's module; field lines are public or not, and the defaulted
    // fields are those of the first struct of the type's name.
    ast::Program p;
    p.files = {ast::SourceFile{"main.zyl", "", 0}};
    auto x = ast_field("x", named("int"), 2);
    auto y = ast_field("y", named("int"), 3);
    y.default_ = ast::Expr{ast::Expr::Int{"1", {}}};
    auto point = ast_struct("Point", {x, y});
    point.pos = ast::Pos{1, 1};
    auto later = ast_struct("other.Point", {ast_field("z", named("int"), 6)});
    later.pos = ast::Pos{5, 1};
    // The default on `z` is a trap: were the defaulted fields gathered from every struct called
    // `Point`, `z` would appear in `defaulted` beside `y`.
    later.fields[0].default_ = ast::Expr{ast::Expr::Int{"2", {}}};
    p.structs = {point, later};
    p.public_ = {2};
    add_derive_trait(p, "Show", "make_show");
    // `other_show` is never declared, so picking this second `Show` would leave a diagnostic in
    // `d`, which has to stay empty.
    add_derive_trait(p, "Show", "other_show", false);
    add_derive_trait(p, "geo.Pretty", "pretty", false);
    ast::FnDecl qualified;
    // The trait names its generator as plain `pretty`, while the only such function is
    // `geo.pretty`. It is found through the module of the trait.
    qualified.name = "geo.pretty";
    p.fns.push_back(qualified);
    p.impls = {ast_impl("Show", "Point", 8), ast_impl("lib.Show", "Point", 9), ast_impl("geo.Pretty", "Point", 10)};
    std::vector<syntax::Diag> d;
    auto jobs = load::find_jobs(p, d);
    EXPECT_TRUE(d.empty());
    struct Want {
        int64_t imp;
        const char* generator;
        const char* label;
    } wants[] = {{0, "make_show", "Point.Show"}, {1, "make_show", "Point.Show"}, {2, "pretty", "Point.geo.Pretty"}};
    ASSERT_EQ(jobs.size(), std::size(wants));
    for (size_t k = 0; k < jobs.size(); k++) {
        EXPECT_EQ(jobs[k].imp, wants[k].imp);
        EXPECT_EQ(jobs[k].generator, wants[k].generator) << k;
        EXPECT_EQ(jobs[k].label, wants[k].label) << k;
        EXPECT_EQ(jobs[k].defaulted, std::vector<std::string>{"y"}) << k;
        EXPECT_EQ(jobs[k].info.fields,
                  (std::vector{derive::FieldInfo{"x", "int", true, ""}, derive::FieldInfo{"y", "int", false, ""}}));
    }
}

// The module of a declaration follows from its line: `FILE_LINES` + 2 lies in the second file, so
// that struct belongs to `b`. Asked from `c`, which has no `Item`, the lookup takes the first one
// in the program, the one in `a`. Field types lose the prefix of the module that owns the struct,
// even inside `List[...]`.
TEST(Expand, TypeInfoPrefersOwnModule) {
    ast::Program p;
    p.files = {ast::SourceFile{"a/x.zyl", "a", 0}, ast::SourceFile{"b/x.zyl", "b", FILE_LINES},
               ast::SourceFile{"c/x.zyl", "c", 2 * FILE_LINES}};
    auto in_a = ast_struct("a.Item", {ast_field("p", named("a.Part"), 3)});
    in_a.pos = ast::Pos{2, 1};
    auto in_b = ast_struct("b.Item", {ast_field("q", named("List", {named("b.Part")}), FILE_LINES + 3)});
    in_b.pos = ast::Pos{FILE_LINES + 2, 1};
    p.structs = {in_a, in_b};
    auto b = load::type_info(p, "Item", "b");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->module, "b");
    EXPECT_EQ(b->fields[0].type_text, "List[Part]");
    auto c = load::type_info(p, "Item", "c");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->module, "a");
    EXPECT_EQ(c->fields[0].type_text, "Part");
}

TEST(Expand, GeneratorFailures) {
    ast::Program p;
    p.files = {ast::SourceFile{"main.zyl", "", 0}};
    auto mode = ast_enum("Mode", {"On"});
    mode.pos = ast::Pos{1, 1};
    p.enums.push_back(mode);
    p.structs.push_back(ast_struct("Item", {}));
    add_derive_trait(p, "Default", "derive_default");
    add_derive_trait(p, "Show", "make_show");
    p.impls.push_back(ast_impl("Default", "Mode", 3));
    p.impls.push_back(ast_impl("Show", "Item", 4));
    std::vector<syntax::Diag> none;
    auto jobs = load::find_jobs(p, none);
    ASSERT_EQ(jobs.size(), 2u);

    // Gives the diagnostic a failed job would cause, or nothing if there was no failure. `job.imp`
    // is an index into `p.impls`, so `p` must keep the `impl`s the jobs were found in.
    auto fail = [&](const load::Job& job, const load::Gens& gens) -> std::optional<syntax::Diag> {
        auto got = load::generated_text(job, gens);
        if (got) return std::nullopt;
        return load::err_at(job, p.impls[job.imp], got.error().message);
    };
    // A built-in derive needs no generator output, so an empty `Gens` is enough to reach this
    // failure.
    auto dflt = fail(jobs[0], {});
    ASSERT_TRUE(dflt);
    EXPECT_EQ(dflt->rule, "ct.derive.4");
    EXPECT_EQ(dflt->pos, (ast::Pos{3, 1}));
    EXPECT_EQ(dflt->message,
              "`Default` can't be derived for `Mode`: an enum has no default variant to pick; write `fn default() "
              "Self` in the `impl`");
    EXPECT_EQ(dflt->help, "define the methods in this `impl`, or change `derive_default`");

    load::Gens gens;
    EXPECT_FALSE(fail(jobs[1], gens));  // a user job without output is passed over
    // Generator output is looked up by the job's label. A text starting with "@@err " is a failure
    // whose remainder becomes the reason in the message; "@@fx " marks a generator with side
    // effects and gets a rule of its own. Other text is returned unchanged as code.
    gens.set("Item.Show", "@@err no fields");
    auto e = fail(jobs[1], gens);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->message, "`Show` can't be derived for `Item`: no fields");
    EXPECT_EQ(e->help, "define the methods in this `impl`, or change `make_show`");
    gens.set("Item.Show", "@@fx does I/O");
    e = fail(jobs[1], gens);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->rule, "ct.derive.3");
    EXPECT_EQ(e->message, "the derive generator `make_show` runs at compile time but does I/O");
    gens.set("Item.Show", "fn show(self) str\n    \"item\"\n");
    EXPECT_EQ(*load::generated_text(jobs[1], gens), "fn show(self) str\n    \"item\"\n");
}

TEST(Expand, Split) {
    auto job = point_job();
    ast::Pos at{4, 1};
    struct Case {
        const char* text;
        const char* why;  // "" when the split succeeds
        // The last row has an `if` block inside the first method, so the method must end where its
        // own indent closes, not at the first dedent. `Point.make` names the type of the `impl`
        // and is therefore allowed, but goes into the second half of the result.
        size_t outside_fns;
    } cases[] = {
        {"x := 1\nfn f()\n    y\n", "1:1: generated text must hold only method definitions", 0},
        {"fn f()\n    y\nz()\n", "3:1: generated text must hold only method definitions", 0},
        {"fn Other.make() Self\n    Other()\n", "1:4: generated functions outside the `impl` must belong to `Point`", 0},
        {"fn f(self) int\n    if true\n        return 1\n    2\nfn Point.make() Self\n    Point(x: 0)\n", "", 1},
    };
    for (auto& c : cases) {
        std::vector<syntax::Diag> d;
        auto toks = tokens_of(c.text);
        toks.pop_back();
        auto got = load::split(toks, job, at, d);
        if (std::string(c.why).empty()) {
            ASSERT_TRUE(got) << c.text;
            EXPECT_TRUE(d.empty());
            size_t fns = 0;
            // Counts the `fn` keywords in the second half, which holds the functions that go
            // outside the `impl`; the comparison adds 1 or 0.
            for (auto& t : got->second) fns += t.tok.tag == syntax::TokTag::Kw && t.tok.text == "fn";
            EXPECT_EQ(fns, c.outside_fns);
            continue;
        }
        EXPECT_FALSE(got) << c.text;
        ASSERT_EQ(d.size(), 1u) << c.text;
        EXPECT_EQ(d[0].rule, "ct.gen.1");
        // The diagnostic itself sits at the `impl` in the source, while the place within the
        // generated text is only named in the message.
        EXPECT_EQ(d[0].pos, at);
        EXPECT_EQ(d[0].message, "the code `derive_to_json` generated for this `impl` is invalid at "
                                "gen:impl:Point.ToJson:" + std::string(c.why));
        EXPECT_EQ(d[0].help, "make `derive_to_json` return only `fn` definitions for the `impl` and its type");
    }
}

TEST(Expand, SpliceAfterHeader) {
    auto p = point_program();
    ast::Use implicit, written;
    implicit.path = {ast::Ident{"std.args", {}}};
    // Column 0 sets the implicit `use` apart from the written one, which starts at column 1. Only
    // the first may come back in `s.implicit`; the written one is still in the source tokens.
    implicit.pos = ast::Pos{1, 0};
    written.path = {ast::Ident{"geo", {}}};
    written.pos = ast::Pos{1, 1};
    p.uses = {implicit, written};
    auto toks = tokens_of(POINT_SOURCE);
    auto s = load::splice_derives(p, load::impl_heads(toks), p.files, {});
    // The tokens are copied because `toks` is needed again at the end to compare sizes.
    auto spliced = load::splice_tokens(std::vector<syntax::Token>(toks), s.pieces);
    ASSERT_TRUE(s.any_job);
    EXPECT_EQ(s.implicit, std::vector<ast::Use>{implicit});  // the second parse adds them again
    EXPECT_TRUE(s.diags.empty());
    ASSERT_EQ(s.files.size(), 2u);
    // The main file has base 0, so the first generated file starts at `FILE_LINES`. Its index in
    // `files`, 1, is the number that `Generated` records beside the position of the `impl`.
    EXPECT_EQ(s.files[1], (ast::SourceFile{"gen:impl:Point.ToJson", "", FILE_LINES}));
    ASSERT_EQ(s.generated.size(), 1u);
    EXPECT_EQ(s.generated[0], (ast::Generated{1, ast::Pos{4, 1}, "Point.ToJson", "derive_to_json"}));
    EXPECT_EQ(s.texts, std::vector<std::string>{*derive::derive_to_json(point_job().info)});

    // The generated block opens right after the header's newline.
    size_t impl = 0;
    while (!(spliced[impl].tok.tag == syntax::TokTag::Kw && spliced[impl].tok.text == "impl")) impl++;
    size_t nl = impl;
    while (spliced[nl].tok.tag != syntax::TokTag::Newline) nl++;
    EXPECT_EQ(spliced[nl + 1].tok.tag, syntax::TokTag::Indent);
    EXPECT_EQ(spliced[nl + 1].pos, (ast::Pos{FILE_LINES + 1, 1}));
    EXPECT_EQ(spliced[nl + 2].tok.text, "fn");
    EXPECT_EQ(spliced[nl + 2].pos, (ast::Pos{FILE_LINES + 1, 1}));
    // Walks from the opening indent to the dedent that brings the depth back to zero; `i` then
    // stands on the last token of the block.
    int64_t depth = 0;
    size_t i = nl + 1;
    for (; i < spliced.size(); i++) {
        depth += spliced[i].tok.tag == syntax::TokTag::Indent;
        depth -= spliced[i].tok.tag == syntax::TokTag::Dedent;
        if (depth == 0) break;
    }
    ASSERT_LT(i + 1, spliced.size());
    EXPECT_LT(spliced[i].pos.line, 2 * FILE_LINES);
    EXPECT_EQ(spliced[i + 1].pos.line < FILE_LINES, true);  // the source goes on after the block
    // The block fills the places from `nl` + 1 to `i`, which is `i` - `nl` tokens, and no source
    // token was replaced. With `nl` at 10 and `i` at 30, the stream grows by 20.
    EXPECT_EQ(spliced.size(), toks.size() + (i - nl));
}

TEST(Expand, FailedJobsTakeNoIndex) {
    auto p = point_program();
    auto mode = ast_enum("Mode", {"On"});
    p.enums.push_back(mode);
    add_derive_trait(p, "Default", "derive_default");
    // The failing job stands between two good ones on purpose: the files must be numbered 1 and 2
    // with no gap, since the base of a file is its index times `FILE_LINES`.
    p.impls = {ast_impl("ToJson", "Point", 1), ast_impl("Default", "Mode", 2), ast_impl("ToJson", "Point", 3)};
    auto toks = tokens_of("impl ToJson for Point\nimpl Default for Mode\nimpl ToJson for Point\n");
    auto s = load::splice_derives(p, load::impl_heads(toks), p.files, {});
    EXPECT_EQ(diag_rules(s.diags), std::vector<std::string>{"ct.derive.4"});
    ASSERT_EQ(s.generated.size(), 2u);
    EXPECT_EQ(s.generated[0].file, 1);
    EXPECT_EQ(s.generated[1].file, 2);
    EXPECT_EQ(s.files[2].base, 2 * FILE_LINES);
    EXPECT_EQ(s.texts.size(), 2u);

    // A generated text that doesn't lex is reported, not spliced.
    add_derive_trait(p, "Show", "make_show");
    p.impls = {ast_impl("Show", "Point", 1)};
    load::Gens gens;
    // The string is never closed, so the lexer fails before the functions could be split.
    gens.set("Point.Show", "fn f()\n    \"open\n");
    s = load::splice_derives(p, load::impl_heads(tokens_of("impl Show for Point\n")), p.files, gens);
    ASSERT_EQ(diag_rules(s.diags), std::vector<std::string>{"ct.gen.1"});
    EXPECT_TRUE(text::contains(s.diags[0].message, ": the generated text doesn't lex: ")) << s.diags[0].message;
    EXPECT_TRUE(s.generated.empty());
}

TEST(Expand, Remap) {
    ast::Program p;
    p.files = {ast::SourceFile{"main.zyl", "", 0}, ast::SourceFile{"gen:impl:A.ToJson", "", FILE_LINES},
               ast::SourceFile{"gen:impl:B.ToJson", "", 2 * FILE_LINES}};
    auto diag = [](const char* rule, int64_t line) {
        syntax::Diag d;
        d.rule = rule;
        d.pos = ast::Pos{line, 3};
        return d;
    };
    // In the file generated for A, the `json.derive.2` report is kept and `type.b` dropped,
    // although `type.b` comes first. The file for B has only `type.c`, which stays.
    std::vector<syntax::Diag> in = {diag("type.a", 5), diag("type.b", FILE_LINES + 3), diag("json.derive.2", FILE_LINES + 4),
                                    diag("type.c", 2 * FILE_LINES + 1)};
    // The `gen:` entries in `files` don't matter by themselves; without records in `generated`
    // there is no `impl` to move a diagnostic to.
    EXPECT_EQ(load::remap(p, in).size(), 4u);  // nothing generated: unchanged
    p.generated = {ast::Generated{1, ast::Pos{7, 1}, "A.ToJson", "derive_to_json"},
                   ast::Generated{2, ast::Pos{9, 1}, "B.ToJson", "derive_to_json"}};
    auto out = load::remap(p, in);
    ASSERT_EQ(diag_rules(out), (std::vector<std::string>{"type.a", "json.derive.2", "type.c"}));
    EXPECT_EQ(out[0].pos, (ast::Pos{5, 3}));
    EXPECT_EQ(out[1].pos, (ast::Pos{7, 1}));
    EXPECT_EQ(out[2].pos, (ast::Pos{9, 1}));
}
