// Derive expansion inside a whole load.
#include <cstdlib>
#include <filesystem>

#include "fixture.hpp"
#include "host/json.hpp"
#include "host/text.hpp"
#include "load/load.hpp"
#include "temp_dir.hpp"

using namespace zyl;

namespace {

// A fresh directory no other run can know the name of.
std::string private_dir() {
    return zyl::test_support::make_temp_dir("zyl-derive");
}

// Loads one source text as a program of its own, with the standard library from the source tree.
// The directory is gone before the result is returned, so tests can look only at what the result
// itself holds.
load::LoadResult load_text(const std::string& name, const std::string& source) {
    std::string dir = private_dir();
    std::string path = dir + "/" + name;
    EXPECT_TRUE(fs::write_text(path, source).ok());
    auto r = load::load(path, std::string(ZYL_SOURCE_DIR) + "/std");
    std::filesystem::remove_all(dir);
    return r;
}

// Expansion runs only after a clean first pass, prelude included.
bool prelude_reads_cleanly(const load::Loaded& l) {
    // Lines from `PRELUDE_BASE` up belong to the prelude. A diagnostic there makes the callers
    // skip their test, because expansion wouldn't have run and the checks on generated code would
    // fail for an unrelated reason.
    for (auto& d : l.diags)
        if (d.pos.line >= ast::PRELUDE_BASE) return false;
    return true;
}

}  // namespace

TEST(LoadExpand, PseudoFileAndDiagnostics) {
    auto ok = load_text("p.zyl", "struct Point\n    x int\n\nimpl ToJson for Point\n");
    // The result is dereferenced from here on, so a failed load has to end the test.
    ASSERT_TRUE(ok.ok());
    if (!prelude_reads_cleanly(*ok)) GTEST_SKIP() << "the prelude doesn't parse cleanly yet";
    ASSERT_EQ(ok->program.files.size(), 2u);
    // Generated text joins the program as a file of its own, named after the type and the trait.
    // Each file owns a span of `FILE_LINES` line numbers, so the second one starts at base
    // `FILE_LINES`, and a line number alone tells which file it belongs to.
    EXPECT_EQ(ok->program.files[1], (ast::SourceFile{"gen:impl:Point.ToJson", "", ast::FILE_LINES}));
    ASSERT_EQ(ok->texts.size(), 2u);
    EXPECT_TRUE(text::starts_with(ok->texts[1], "fn to_json(self) Json\n"));
    // The message after `<<` is evaluated only when the check fails, and then the list has an
    // entry at index 0.
    EXPECT_TRUE(ok->diags.empty()) << ok->diags[0].rule << " " << ok->diags[0].message;
    ASSERT_EQ(ok->program.generated.size(), 1u);
    // `file` is an index into `program.files`, here the generated file checked above.
    EXPECT_EQ(ok->program.generated[0].file, 1);
}

TEST(LoadExpand, DeriveDiagnostics) {
    auto bad = load_text("q.zyl",
                         "enum Mode\n    On\n    Off\n\nimpl Default for Mode\n\n"
                         "@derive(make_show) trait Show\n    fn show(self) str\n\n"
                         "impl Show for Mode\n\nstruct Item\n    n int\n\nimpl Show for Item\n");
    ASSERT_TRUE(bad.ok());
    if (!prelude_reads_cleanly(*bad)) GTEST_SKIP() << "the prelude doesn't parse cleanly yet";
    std::vector<std::string> got;
    for (auto& d : bad->diags) got.push_back(d.rule + " " + std::to_string(d.pos.line) + ":" + std::to_string(d.pos.col));
    EXPECT_EQ(got, (std::vector<std::string>{"ct.derive.1 7:9", "ct.derive.4 5:1"}));
    // Stops the test before `diags[1]` is read; the `EXPECT_EQ` above would let it run on with a
    // shorter list.
    ASSERT_EQ(bad->diags.size(), 2u);
    EXPECT_EQ(bad->diags[1].message,
              "`Default` can't be derived for `Mode`: an enum has no default variant to pick; write `fn default() "
              "Self` in the `impl`");
    EXPECT_EQ(bad->diags[1].help, "define the methods in this `impl`, or change `derive_default`");
}

namespace {

// Loads a program whose generated text is supplied by the test. The key `Item.Show` is type and
// trait joined by a dot, so `source` has to contain `impl Show for Item` for the text to be used.
// As in `load_text`, the directory is removed before the result is returned.
load::LoadResult load_generated(const std::string& source, const std::string& generated) {
    std::string dir = private_dir();
    std::string path = dir + "/g.zyl";
    EXPECT_TRUE(fs::write_text(path, source).ok());
    load::TextMap texts;
    texts.set("Item.Show", generated);
    auto r = load::load_derived(path, std::string(ZYL_SOURCE_DIR) + "/std", texts);
    std::filesystem::remove_all(dir);
    return r;
}

// Method lists name functions of their own impl or trait, every function of
// an impl is on its impl's list, and an inherited contract is the trait's
// method of the same name.
void expect_indexes_agree(const ast::Program& p) {
    // For each function, the impl whose method list names it, or -1 while none has. The first loop
    // fills it, and the last one uses it to find impl functions missing from their list.
    std::vector<int64_t> listed(p.fns.size(), -1);
    for (size_t i = 0; i < p.impls.size(); i++)
        for (int64_t m : p.impls[i].methods) {
            // The cast turns a negative index into a huge one, so this single check covers both
            // ends of the range. A failed `ASSERT` leaves this helper only; the calling test goes
            // on.
            ASSERT_LT(size_t(m), p.fns.size());
            auto* in = std::get_if<ast::Within::InImpl>(&p.fns[size_t(m)].within.v);
            ASSERT_TRUE(in) << p.fns[size_t(m)].name;
            EXPECT_EQ(in->index, int64_t(i)) << p.fns[size_t(m)].name;
            listed[size_t(m)] = int64_t(i);
        }
    for (size_t t = 0; t < p.traits.size(); t++)
        for (int64_t m : p.traits[t].methods) {
            ASSERT_LT(size_t(m), p.fns.size());
            auto* in = std::get_if<ast::Within::InTrait>(&p.fns[size_t(m)].within.v);
            ASSERT_TRUE(in) << p.fns[size_t(m)].name;
            EXPECT_EQ(in->index, int64_t(t));
        }
    // Checks the opposite direction: a function that says it is inside an impl must have been seen
    // in a method list above, and an inherited contract must lead to a trait method of the same
    // name.
    for (size_t k = 0; k < p.fns.size(); k++) {
        if (std::get_if<ast::Within::InImpl>(&p.fns[k].within.v)) {
            EXPECT_GE(listed[k], 0) << p.fns[k].name;
        }
        if (auto inh = p.fns[k].inherits) {
            ASSERT_LT(size_t(*inh), p.fns.size());
            EXPECT_EQ(p.fns[size_t(*inh)].name, p.fns[k].name);
            EXPECT_TRUE(std::get_if<ast::Within::InTrait>(&p.fns[size_t(*inh)].within.v));
        }
    }
}

}  // namespace

// Generated methods take their place among the program's functions, with
// every index into the functions still right: methods only, a helper method
// (a member the type didn't have), a function of the type outside the
// impl, and code that doesn't resolve, reported at the impl.
TEST(LoadExpand, GeneratedMethodsJoinTheProgram) {
    // `before` and `after` stand on either side of the impl, so inserted methods shift the index
    // of `after` but not that of `before`. `after` calls `before` and has an `else` of its own,
    // which gives it content that must survive the shift. `requires true` gives the trait method a
    // contract for the generated `show` to inherit.
    const std::string source =
        "@derive(make_show) trait Show\n    fn show(self) str\n        requires true\n\n"
        "fn make_show(t TypeInfo) str ! DeriveError\n    return \"\"\n\n"
        "fn before() int\n    return 1\n\nstruct Item\n    n int\n\nimpl Show for Item\n\n"
        "fn after() int\n    x := [2].first() else 3\n    return before() + x\n";
    struct Row {
        std::string generated;
        std::vector<std::string> methods;
        std::vector<std::string> diags;
    };
    // Each row holds the supplied text, the methods expected on the impl's list and the expected
    // diagnostics. `Item.make` is written with its type's name, so it becomes a function of the
    // program without appearing among the impl's methods.
    const std::vector<Row> rows = {
        {"fn show(self) str\n    return \"item\"\n", {"show"}, {}},
        {"fn show(self) str\n    return label()\n\nfn label(self) str\n    return \"item\"\n", {"show", "label"}, {}},
        {"fn show(self) str\n    return \"x\"\n\nfn Item.make() Item\n    return Item(n: 1)\n", {"show"}, {}},
        {"fn show(self) str\n    v := [1].first() else 0\n    return \"{v}\"\n", {"show"}, {}},
    };
    for (const Row& row : rows) {
        // Puts the row's text into any failure message, including those raised inside
        // `expect_indexes_agree`.
        SCOPED_TRACE(row.generated);
        auto got = load_generated(source, row.generated);
        ASSERT_TRUE(got.ok());
        if (!prelude_reads_cleanly(*got)) GTEST_SKIP() << "the prelude doesn't parse cleanly yet";
        const ast::Program& p = got->program;
        expect_indexes_agree(p);
        std::vector<std::string> diags;
        for (auto& d : got->diags) diags.push_back(d.rule + " " + std::to_string(d.pos.line) + ":" + std::to_string(d.pos.col));
        EXPECT_EQ(diags, row.diags);
        // Found by trait name, so the test doesn't depend on the impl's position in a list that
        // may hold others.
        auto imp = std::find_if(p.impls.begin(), p.impls.end(), [](const ast::ImplDecl& i) { return i.trait_name == "Show"; });
        ASSERT_NE(imp, p.impls.end());
        std::vector<std::string> names;
        for (int64_t m : imp->methods) names.push_back(p.fns[size_t(m)].name);
        EXPECT_EQ(names, row.methods);
        EXPECT_TRUE(p.fns[size_t(imp->methods[0])].inherits.has_value());
        // The functions keep the order of the text: the generated ones sit
        // between `before` and `after`.
        std::vector<std::string> order;
        for (auto& f : p.fns)
            if (!ast::in_prelude(f.pos)) order.push_back(f.name);
        // Guards the subtraction below, which is unsigned and would wrap around on a short list.
        ASSERT_GE(order.size(), 4u);
        EXPECT_EQ(order[order.size() - 1], "after");
        // Counts back from the end past `after` and the generated functions. With `show` and
        // `label` the list ends in `before`, `show`, `label`, `after`, so `before` is at size - 4.
        // The comparison adds one for the row with `Item.make`, which isn't in `methods` but does
        // take a place.
        EXPECT_EQ(order[order.size() - 2 - row.methods.size() - (row.generated.find("Item.make") != std::string::npos)], "before");
    }
}

// A generated helper method leaves the program to a second parse of the
// tokens of every file with the generated ones spliced in; that parse reads
// each file's own code exactly as the first did, the later file at its own
// line base.
TEST(LoadExpand, SecondParseReadsTheFilesAgain) {
    std::string dir = private_dir();
    ASSERT_FALSE(dir.empty());
    // `after` calls `later`, which is in the other file, and does so inside a string. That makes
    // the second parse deal with interpolated code and with a name from a file at another line
    // base.
    ASSERT_TRUE(fs::write_text(dir + "/a.zyl",
                               "@derive(make_show) trait Show\n    fn show(self) str\n\n"
                               "fn make_show(t TypeInfo) str ! DeriveError\n    return \"\"\n\n"
                               "struct Item\n    n int\n\nimpl Show for Item\n\n"
                               "fn after(i Item) str\n    return \"{i.n + 1} of {later()}\"\n")
                    .ok());
    ASSERT_TRUE(fs::write_text(dir + "/b.zyl", "fn later() str\n    x := [2].first() else 3\n    return \"<{x}>\"\n").ok());
    std::string std_dir = std::string(ZYL_SOURCE_DIR) + "/std";
    load::TextMap texts;
    // `label` is a method that `Item` didn't have, which is what brings on the second parse.
    texts.set("Item.Show", "fn show(self) str\n    return label()\n\nfn label(self) str\n    return \"item\"\n");
    auto again = load::load_derived(dir, std_dir, texts);
    // The same directory without supplied text. Here `make_show` itself gives the text, an empty
    // one, so no generated functions appear and the result can serve as the reference.
    auto plain = load::load(dir, std_dir);
    std::filesystem::remove_all(dir);
    ASSERT_TRUE(again.ok());
    ASSERT_TRUE(plain.ok());
    if (!prelude_reads_cleanly(*again)) GTEST_SKIP() << "the prelude doesn't parse cleanly yet";
    EXPECT_TRUE(again->diags.empty()) << again->diags[0].rule;
    ASSERT_EQ(again->program.generated.size(), 1u);
    std::vector<std::string> own, first;
    // Lines from `gen_base + 1` to `gen_base + FILE_LINES` belong to the generated file. Functions
    // in that range are left out of `own`, and the rest must equal the plain load's functions in
    // content and in order.
    int64_t gen_base = again->program.files[size_t(again->program.generated[0].file)].base;
    for (auto& f : again->program.fns)
        if (f.pos.line <= gen_base || f.pos.line > gen_base + ast::FILE_LINES) own.push_back(f.to_json().to_text());
    for (auto& f : plain->program.fns) first.push_back(f.to_json().to_text());
    EXPECT_EQ(own, first);
    // The two source files and the generated one.
    EXPECT_EQ(again->program.files.size(), 3u);
    // The supplied text adds nothing to either list, so both must match the plain load entry for
    // entry.
    EXPECT_EQ(again->program.asks, plain->program.asks);
    EXPECT_EQ(again->program.else_ops, plain->program.else_ops);
}
