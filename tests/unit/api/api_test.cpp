// The program model's texts, the API diff's textual rules and the output
// budget's records, ranks and trailer.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include "api/api.hpp"
#include "api/ask.hpp"
#include "api/card.hpp"
#include "api/diff.hpp"
#include "api/find.hpp"
#include "api/query.hpp"
#include "budget/budget.hpp"
#include "host/sys.hpp"
#include "host/text.hpp"
#include "syntax/lex/token.hpp"
#include "syntax/parse/parser.hpp"
#include "temp_dir.hpp"

using namespace zyl;

namespace {

// Only the program is kept from the lexer's and the parser's results. A slip in a test's source
// therefore shows up later, as a function that isn't found or a text that doesn't match.
ast::Program parse(const std::string& src) { return syntax::parse_tokens(syntax::lex(src).tokens).prog; }

// Returns a reference into p, so p must outlive it. Looks up the bare name: the method declared as
// Box[U].put is found as "put". With duplicates the first declaration wins. A missing name throws,
// which gtest reports as a failure of the running test.
const ast::FnDecl& fn_named(const ast::Program& p, const std::string& name) {
    for (const auto& f : p.fns)
        if (f.name == name) return f;
    throw std::runtime_error("no function " + name);
}

}  // namespace

// The sources are already spaced the way signature_text prints them, so except for the long
// default the expected text is the declaration line itself, without its body.
TEST(ApiText, Signatures) {
    auto p = parse(
        "struct Box[T]\n    v T\n\n"
        "fn Box[U].put(mut self, move v U, n int = -3, s str = \"hi\", xs List[int] = [], f float = 2.0)\n    pass\n\n"
        "fn opt(a int?, b fn(int), c fn(int) str, d (int, str), e any Named, g *u8) !int\n    pass\n\n"
        "fn both(a int) int ! Bad | Worse\n    pass\n\n"
        "fn long(s str = \"0123456789012345678901234567890123456789012345678901234567890\")\n    pass\n\n"
        "fn gen[T Ord + Show](x T) T\n    x\n");
    EXPECT_EQ(api::signature_text(fn_named(p, "put")),
              "fn Box[U].put(mut self, move v U, n int = -3, s str = \"hi\", xs List[int] = [], f float = 2.0)");
    // Here `!` stands before the result type, while in `both` below it follows the type and lists
    // error names. The two forms must not be folded into one.
    EXPECT_EQ(api::signature_text(fn_named(p, "opt")),
              "fn opt(a int?, b fn(int), c fn(int) str, d (int, str), e any Named, g *u8) !int");
    EXPECT_EQ(api::signature_text(fn_named(p, "both")), "fn both(a int) int ! Bad | Worse");
    // 61 characters are shown as "...".
    EXPECT_EQ(api::signature_text(fn_named(p, "long")), "fn long(s str = ...)");
    EXPECT_EQ(api::signature_text(fn_named(p, "gen")), "fn gen[T Ord + Show](x T) T");
}

TEST(ApiText, ValuesAndChars) {
    // A whole float keeps its ".0", since a plain 2 would read as an int default.
    EXPECT_EQ(api::float_text(2.0), "2.0");
    EXPECT_EQ(api::float_text(0.5), "0.5");
    EXPECT_EQ(api::char_text("'"), "'\\''");
    EXPECT_EQ(api::char_text("\n"), "'\\n'");
    // The string is built by count because the literal "\0" would convert to an empty std::string
    // and the NUL would never reach char_text.
    EXPECT_EQ(api::char_text(std::string(1, '\0')), "'\\0'");
    EXPECT_EQ(api::char_text("a"), "'a'");
    EXPECT_EQ(api::quote("a\"b\\\x01"), "\"a\\\"b\\\\\\u0001\"");
}

TEST(ApiJson, CompactAndPretty) {
    // Keys come out in the order given here. The empty array and the empty object are included
    // because they stay on one line even in the pretty form.
    api::J j = api::J::obj({api::kv("a", api::J::integer(-1)), api::kv("b", api::J::arr({})),
                            api::kv("c", api::J::arr({api::J::null(), api::J::boolean(true)})),
                            api::kv("d", api::J::obj({}))});
    EXPECT_EQ(api::write_json(j, false, 0), "{\"a\":-1,\"b\":[],\"c\":[null,true],\"d\":{}}");
    EXPECT_EQ(api::write_json(j, true, 0), "{\n  \"a\": -1,\n  \"b\": [],\n  \"c\": [\n    null,\n    true\n  ],\n  \"d\": {}\n}");
}

TEST(ApiModel, IdsOfSharedImplMethodNames) {
    // T gets a method m from two traits, and f is declared twice. The first pair must end up with
    // different ids, the second pair shares one.
    auto p = parse(
        "struct T\n    v int\n\n"
        "trait A\n    fn m(self) int\n\n"
        "trait B\n    fn m(self) int\n\n"
        "impl A for T\n    fn m(self) int\n        1\n\n"
        "impl B for T\n    fn m(self) int\n        2\n\n"
        "fn f()\n    pass\n\n"
        "fn f()\n    pass\n");
    auto a = api::new_api(p, {});
    std::vector<std::string> impl_ids, free_ids;
    // fn_ids runs parallel to p.fns, so one index serves both. Reordering or filtering either list
    // alone would pair functions with the wrong ids.
    for (size_t i = 0; i < p.fns.size(); ++i) {
        if (api::is_impl(p.fns[i])) impl_ids.push_back(a.fn_ids[i]);
        if (p.fns[i].name == "f") free_ids.push_back(a.fn_ids[i]);
    }
    // The trait's name is part of an impl method's id; without it both methods would be
    // "method:T.m".
    EXPECT_EQ(impl_ids, (std::vector<std::string>{"method:T.A.m", "method:T.B.m"}));
    // Ids are not unique keys: a repeated free function gets the same id again, so a map keyed by
    // id would lose one of the two.
    EXPECT_EQ(free_ids, (std::vector<std::string>{"fn:f", "fn:f"}));
}

// The old parameters must stay unchanged at the front, and the first added one must carry a
// default. Putting b before a, or giving the existing a a default, doesn't count. In the last row
// c has no default, yet the answer is still true because b comes first.
TEST(ApiDiff, DefaultedParams) {
    struct Case {
        const char* old_sig;
        const char* new_sig;
        bool adds;
    } cases[] = {
        {"fn f(a int)", "fn f(a int, b int = 1)", true},
        {"fn f()", "fn f(b int = 1)", true},
        {"fn f(a int)", "fn f(a int, b int)", false},
        {"fn f(a int)", "fn f(b int = 1, a int)", false},
        {"fn f(a int)", "fn f(a int = 1)", false},
        {"fn f(a int) int", "fn f(a int, b int = 1, c int) int", true},
    };
    for (const auto& c : cases) EXPECT_EQ(api::adds_defaulted_params(c.old_sig, c.new_sig), c.adds) << c.new_sig;
}

TEST(ApiDiff, SetsAndBreakingRules) {
    EXPECT_TRUE(api::set_of("").empty());
    EXPECT_TRUE(api::set_of("[]").empty());
    EXPECT_EQ(api::set_of("[\"a\",\"b\"]"), (std::set<std::string>{"a", "b"}));
    auto decl = [](const char* id, const char* kind, std::vector<std::pair<std::string, std::string>> keys) {
        return api::Decl{id, kind, std::move(keys)};
    };
    // Three changes follow from these lists: fn:f loses its `requires` key, the effects of fn:g
    // shrink to an empty list, and a variant appears. Only the variant is breaking.
    std::vector<api::Decl> olds{decl("fn:f", "fn", {{"signature", "fn f()"}, {"requires", "[\"a\"]"}}),
                                decl("fn:g", "fn", {{"signature", "fn g()"}, {"effects", "[\"io\"]"}})};
    std::vector<api::Decl> news{decl("fn:f", "fn", {{"signature", "fn f()"}}),
                                decl("fn:g", "fn", {{"signature", "fn g()"}, {"effects", "[]"}}),
                                decl("variant:E.C", "variant", {{"signature", "C"}})};
    auto [text, n] = api::render_diff("a", "b", olds, news, false, 0);
    // The count covers all changes, 1 added plus 2 changed, and not just the breaking one.
    EXPECT_EQ(n, 3);
    // A key that is absent on one side prints as (none), while a key present with an empty list
    // prints as []. The budget of 0 passed above cuts nothing.
    EXPECT_EQ(text,
              "~ fn:f\n    requires: [\"a\"] -> (none)\n"
              "~ fn:g\n    effects: [\"io\"] -> []\n"
              "+ variant:E.C C  breaking: new variant\n"
              "1 added, 0 removed, 2 changed; 1 breaking\n");
    // A budget drops the quiet lines from the end; breaking lines stay.
    auto [cut, m] = api::render_diff("a", "b", olds, news, false, 1);
    // Cutting lines changes neither the count nor the totals in the last line, so a caller can
    // still tell how much changed.
    EXPECT_EQ(m, 3);
    EXPECT_EQ(cut, "+ variant:E.C C  breaking: new variant\n1 added, 0 removed, 2 changed; 1 breaking\n");
}

// Lines and columns count from 1. In the first line `total` fills columns 5 to 9, and column 10,
// just behind it, still finds it; likewise 12 fills 20 and 21 and is found from 22.
TEST(ApiQuery, TokenAt) {
    std::vector<std::string> lines{"    total := a.b + 12", "  "};
    struct Case {
        int64_t line, col;
        const char* text;
    } hits[] = {{1, 5, "total"}, {1, 10, "total"}, {1, 16, "b"}, {1, 20, "12"}, {1, 22, "12"}};
    for (const auto& c : hits) {
        auto t = api::token_at(lines, c.line, c.col);
        // An assertion that ends the test, because the next line dereferences t.
        ASSERT_TRUE(t) << c.col;
        EXPECT_EQ(t->text, c.text);
    }
    EXPECT_FALSE(api::token_at(lines, 1, 2));
    EXPECT_FALSE(api::token_at(lines, 2, 2));
    EXPECT_FALSE(api::token_at(lines, 3, 1));
    EXPECT_EQ(api::token_at(lines, 1, 16)->start, 16);
    // The end is exclusive: b is one character wide, at column 16.
    EXPECT_EQ(api::token_at(lines, 1, 16)->end, 17);
}

TEST(Budget, EstimateAndClassify) {
    EXPECT_EQ(budget::estimate_tokens(""), 0);
    EXPECT_EQ(budget::estimate_tokens("hello world\n"), 1 + 1 + 1);
    // The name a_b1 counts once, underscore and digit included, and then (, x and ) count one
    // each.
    EXPECT_EQ(budget::estimate_tokens("a_b1(x)"), 1 + 1 + 1 + 1);
    // The rows fix precedence and strictness. A summary flag beats a severity, and an empty
    // breaking list makes a plain line. A drive letter's colon doesn't upset the position, but a
    // position that isn't a number does, as in the last row. A trap ranks as an error.
    struct Case {
        const char* line;
        const char* kind;
    } cases[] = {
        {"a.zyl:3:5: error[expr.type.1]: bad", "error"},
        {"C:/x/a.zyl:3:5: warning[w.x.1]: meh", "warning"},
        {"a.zyl:3:5: trap[run.x.1]: boom", "error"},
        {"{\"severity\":\"error\"}", "error"},
        {"{\"summary\":true,\"severity\":\"error\"}", "summary"},
        {"{\"breaking\":[\"removed\"]}", "breaking"},
        {"{\"breaking\":[]}", "line"},
        {"3 passed, 1 failed", "summary"},
        {"tests: 5 run, 3 pass, 2 fail", "summary"},
        {"tests: 0 run (2 cached)", "summary"},
        {"tests: 2 not run here; `zyl test a.zyl` runs them", "summary"},
        {"tests: not run (no launcher); `zyl test a.zyl` runs them", "summary"},
        {"tests: many run", "line"},
        {"FAIL t", "fail"},
        {"ok t", "ok"},
        {"- fn:f fn f()  breaking: removed", "breaking"},
        {"a.zyl:x:5: error[e]: no", "line"},
    };
    for (const auto& c : cases) EXPECT_EQ(budget::classify(c.line), c.kind) << c.line;
}

TEST(Budget, RecordsKeepTheirHelpLines) {
    std::vector<budget::Record> rs;
    // An indented line joins the record before it, and so does a help line right after an error.
    // The blank line ends that error and is a record of its own, so the last help line has nothing
    // to join and stands alone.
    budget::records("a.zyl:1:1: warning[w]: w\n    x\nplain\na.zyl:2:1: error[e]: e\nhelp: do\n\nhelp: alone", false, rs);
    // Ends the test on a wrong count, since the indexing below would otherwise run past the end.
    ASSERT_EQ(rs.size(), 5u);
    EXPECT_EQ(rs[0].text, "a.zyl:1:1: warning[w]: w\n    x\n");
    EXPECT_EQ(rs[1].kind, "line");
    EXPECT_EQ(rs[2].text, "a.zyl:2:1: error[e]: e\nhelp: do\n");
    EXPECT_EQ(rs[3].text, "\n");
    EXPECT_EQ(rs[4].text, "help: alone");
}

TEST(Budget, ApplyRanksAndTrails) {
    // Two ranked records and a summary. The warning comes first in the output, but the error ranks
    // above it. The help line belongs to the error.
    std::string out = "a.zyl:1:1: warning[w]: first warning here\na.zyl:2:1: error[e]: the error\nhelp: fix it\n1 passed, 0 failed\n";
    // Fits: untouched.
    auto fit = budget::apply(budget::Budget{1000, 0}, out, "", false);
    EXPECT_EQ(fit[0], out);
    // Budget 0: the error in full, then the summary and the trailer.
    auto cut = budget::apply(budget::Budget{0, 0}, out, "", false);
    // The top record is shown whole even when the budget is 0, so an error is never cut away
    // entirely. Positions follow rank and not output order: 1-1 is the error. The summary isn't
    // counted among the 2.
    EXPECT_EQ(cut[0],
              "a.zyl:2:1: error[e]: the error\nhelp: fix it\n1 passed, 0 failed\n"
              "[budget 0: records 1-1 of 2 shown (~" +
                  std::to_string(budget::estimate_tokens(out)) +
                  " tokens in all); not shown: 1 warning; continue with --from 1]\n");
    // Starting from 1 skips one ranked record, the error, and leaves the warning. The omitted
    // counts include what was skipped, and next is null because no record follows.
    auto next = budget::apply(budget::Budget{0, 1}, out, "", true);
    EXPECT_NE(next[0].find("a.zyl:1:1: warning[w]"), std::string::npos);
    EXPECT_NE(next[0].find("\"omitted\":{\"error\":1},\"next\":null}"), std::string::npos);
    auto past = budget::apply(budget::Budget{10, 5}, out, "", false);
    // A start beyond the last record is not a failure: the summary still appears, with a note of
    // how many records there are.
    EXPECT_EQ(past[0], "1 passed, 0 failed\n[budget 10: no records from 5; the output has 2]\n");
}

TEST(Budget, TakeFlags) {
    // The word after --budget isn't a number, so it stays an argument and the budget falls back to
    // 1500. take edits the list in place and removes just its own flags.
    std::vector<std::string> a{"check", "--budget", "x.zyl"};
    auto t = budget::take(a);
    EXPECT_TRUE(t.given);
    EXPECT_EQ(t.budget.tokens, 1500);
    EXPECT_EQ(a, (std::vector<std::string>{"check", "x.zyl"}));
    // With --from alone the default budget is 4000 and not 1500.
    std::vector<std::string> b{"--from", "3", "check"};
    auto u = budget::take(b);
    EXPECT_EQ(u.budget.tokens, 4000);
    EXPECT_EQ(u.budget.from, 3);
    // Twenty digits don't fit in 64 bits, so the value must be refused and not wrapped.
    std::vector<std::string> c{"run", "--budget", "99999999999999999999"};
    EXPECT_EQ(budget::take(c).error, "`--budget` is too large (budget.out.1)");
    std::vector<std::string> d{"run", "--from", "-1"};
    EXPECT_NE(budget::take(d).error.find("budget.out.4"), std::string::npos);
    // With --card in front, take leaves --budget alone and reports nothing given, even though a
    // valid number follows.
    std::vector<std::string> e{"api", "--card", "--budget", "5"};
    EXPECT_FALSE(budget::take(e).given);
}

namespace {

// A scratch git repository with one committed file, and TMPDIR pointed at
// a folder of its own so that leftovers show; the TMPDIR before comes back
// after, so that the next test's folders go where the runner said.
struct Repo {
    // root holds both repo and scratch, so removing it clears everything. was means something only
    // when had is true.
    std::string root, tmp, was;
    // Tells an unset TMPDIR from one set to an empty value, so that the destructor can restore
    // either state.
    bool had = false;
    // Leaves the work tree ahead of HEAD: the committed body is 1, the file on disk says 2. The
    // tests need that difference to tell which version was read.
    Repo() {
        // Made before TMPDIR changes, so the root itself lies where the runner wanted it.
        root = zyl::test_support::make_temp_dir("zyl-api-test");
        tmp = root + "/scratch";
        (void)fs::make_dir(tmp);
        (void)fs::make_dir(root + "/repo");
        if (const char* t = ::getenv("TMPDIR")) {
            had = true;
            // Copied now, because the setenv below may invalidate the pointer from getenv.
            was = t;
        }
        ::setenv("TMPDIR", tmp.c_str(), 1);
        git({"init", "-q"});
        // git refuses to commit without an identity. Setting it in this repository keeps the test
        // independent of the machine's settings.
        git({"config", "user.email", "t@example.com"});
        git({"config", "user.name", "t"});
        (void)fs::write_text(root + "/repo/a.zyl", "fn f() int\n    1\n");
        git({"add", "a.zyl"});
        git({"commit", "-q", "-m", "one"});
        (void)fs::write_text(root + "/repo/a.zyl", "fn f() int\n    2\n");
    }
    ~Repo() {
        (void)proc::run("rm", {"-rf", root});
        if (had)
            ::setenv("TMPDIR", was.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }
    // A void helper because gtest's fatal assertions can't be used in a constructor. A failure
    // marks the test as failed but returns only from here; the constructor then goes on with its
    // next step.
    void git(std::vector<std::string> args) {
        args.insert(args.begin(), {"-C", root + "/repo"});
        auto r = proc::run("git", args);
        ASSERT_TRUE(r && r->status == 0);
    }
    // Counts the direct entries of the private TMPDIR. Zero means that the code under test removed
    // what it created.
    size_t leftovers() const { return fs::list_dir(tmp)->size(); }
};

}  // namespace

TEST(ApiRevision, TreeOfACommittedFileAndNothingLeft) {
    Repo r;
    auto tree = api::at_revision("HEAD", r.root + "/repo/a.zyl");
    ASSERT_TRUE(tree) << tree.error().message;
    // The body is 1, so the text came from the commit and not from the edited file.
    EXPECT_EQ(*fs::read_text(tree->target), "fn f() int\n    1\n");
    // rfind from position 0 tests for a prefix. drop_revision_tree relies on this name to
    // recognise a folder it may delete.
    EXPECT_EQ(path::base(tree->tmp).rfind("zyl-rev-", 0), 0u);
    // On success the caller owns the tree and must drop it.
    api::drop_revision_tree(tree->tmp);
    EXPECT_EQ(r.leftovers(), 0u);

    // Both failures, an unknown revision and a file absent at a known one, hand back no tree.
    // at_revision has to clean up by itself there, which the last check confirms.
    auto bad = api::at_revision("no-such-rev", r.root + "/repo/a.zyl");
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().message.rfind("git archive --format=tar no-such-rev .: ", 0), 0u);
    auto gone = api::at_revision("HEAD", r.root + "/repo/b.zyl");
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.error().message, r.root + "/repo/b.zyl does not exist at HEAD");
    EXPECT_EQ(r.leftovers(), 0u);
}

TEST(ApiRevision, DropRemovesOnlyScratchTreesAndWhatTheyHeld) {
    Repo r;
    std::string keep = r.tmp + "/keep";
    (void)fs::make_dir(keep);
    (void)fs::write_text(keep + "/x", "x");
    // keep lies in the same TMPDIR but lacks the zyl-rev- prefix, so it must survive.
    api::drop_revision_tree(keep);
    api::drop_revision_tree("");
    EXPECT_TRUE(fs::exists(keep + "/x"));
    // A link inside a scratch tree goes, never what it points to.
    std::string scratch = r.tmp + "/zyl-rev-1-2";
    (void)fs::make_dir(scratch);
    ASSERT_EQ(::symlink(keep.c_str(), (scratch + "/link").c_str()), 0);
    api::drop_revision_tree(scratch);
    EXPECT_FALSE(fs::exists(scratch));
    EXPECT_TRUE(fs::exists(keep + "/x"));
}

TEST(AskQuestion, KindsAndSubjects) {
    using K = api::AskKind;
    // An empty kind means the words form no known question, and the subject is then not compared.
    // first tells whether the subject stands ahead of the verb.
    struct Case {
        const char* words;
        std::optional<K> kind;
        const char* subject;
        bool first;
    } cases[] = {
        {"who writes field total", K::Writes, "total", false},
        {"Who WRITES field total", K::Writes, "total", false},
        {"what does main call", K::Callees, "main", true},
        {"what calls main", K::Calls, "main", false},
        {"what is called by main", K::Callees, "main", false},
        {"main is called by who", K::Calls, "main", true},
        {"main is called by whom", K::Callees, "whom", false},
        {"DOES main call", K::Calls, "main", true},
        {"which effects reach save", K::Effects, "save", false},
        {"where is run called", K::Calls, "run", true},
        {"where is Point defined", K::Where, "Point", true},
        {"who writes field total of Cart", K::Writes, "Cart", false},
        {"signature of parse", K::Where, "parse", false},
        {"who calls read", std::nullopt, "", false},
        {"tell me about Point", std::nullopt, "", false},
    };
    for (const auto& c : cases) {
        std::vector<std::string> words;
        // Cleaned before parsing, so punctuation and quotes around a word don't hide it.
        for (const auto& w : text::split(c.words, " ")) words.push_back(api::clean_word(w));
        auto q = api::parse_question(words);
        // Both sides must agree on having a value before either is dereferenced below.
        ASSERT_EQ(q.has_value(), c.kind.has_value()) << c.words;
        if (!q) continue;
        EXPECT_EQ(q->kind, *c.kind) << c.words;
        EXPECT_EQ(q->subject, c.subject) << c.words;
        EXPECT_EQ(q->subject_first, c.first) << c.words;
    }
    EXPECT_EQ(api::clean_word(" `parse`? "), "parse");
    EXPECT_EQ(api::clean_word(","), "");
}

TEST(AskImpact, DeclarationTextsIgnoreCommentsAndAttributes) {
    std::string a = "@test\nfn f()\n    # note\n    x := 1   \n\n    y\nfn g()\n";
    std::string b = "@test @slow\nfn f()\n    x := 1\n    # other\n    y\nfn g()\n";
    EXPECT_EQ(api::block_text(a, 1), "fn f()\n    x := 1\n    y");
    EXPECT_EQ(api::block_text(a, 1), api::block_text(b, 1));
    EXPECT_EQ(api::block_text(a, 7), "fn g()");
    // A line past the end gives an empty text and not an error.
    EXPECT_EQ(api::block_text(a, 40), "");
    EXPECT_EQ(api::without_attrs("  @test fn check_sum()"), "fn check_sum()");
    EXPECT_EQ(api::without_attrs("@test"), "");
}

TEST(AskImpact, TokenFormIgnoresOnlyTheBlanksBetweenTokens) {
    // Starts each line outside a multi-line string, so the rows can't influence one another.
    auto form = [](const std::string& l) {
        bool triple = false;
        return api::token_form(l, triple);
    };
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    // Each row asks whether two spellings have the same form. Blanks may go only where the tokens
    // stay the same: `< =` and `<=` differ, while `<-` and `--` are no single operators, so those
    // rows match.
    const Case cases[] = {
        {"    x := n / 2   # rounds down", "    x := n / 2 # rounds down", true},
        {"    y[0]+0", "    y[0] + 0", true},
        {"    f(a,b)", "    f(a, b)", true},
        {"    x := n / 2  # old", "    x := n / 2  # new", false},  // a comment's words count
        {"    x := 1", "        x := 1", false},  // the indentation is the block
        {"    print(\"a  b\")", "    print(\"a b\")", false},  // a string's blanks count
        {"    c := ' '", "    c := '  '", false},
        {"    a < = b", "    a <= b", false},  // two symbols that make an operator stay apart
        {"    a < -1", "    a <-1", true},
        {"    a - -1", "    a --1", true},
        {"    return x", "    returnx", false},
    };
    for (const auto& c : cases) EXPECT_EQ(form(c.a) == form(c.b), c.same) << c.a << " | " << c.b;
    // A multi-line string keeps its lines as written.
    bool triple = false;
    // These calls share one flag, so their order matters. The first line opens the string and sets
    // it, the second passes through untouched, and the third closes it, after which the rest of
    // that line is joined again.
    EXPECT_EQ(api::token_form("    s := \"\"\"", triple), "    s:=\"\"\"");
    EXPECT_TRUE(triple);
    EXPECT_EQ(api::token_form("  a   b", triple), "  a   b");
    EXPECT_EQ(api::token_form("\"\"\"  +  1", triple), "\"\"\"+1");
    EXPECT_FALSE(triple);
}

TEST(AskImpact, TextForm) {
    api::Impact none;
    EXPECT_EQ(api::impact_text(none), "impact: 0 changed, 0 functions affected, 0 tests");
    EXPECT_EQ(api::impact_json(none), "{\"changed\":[],\"affected\":[],\"tests\":[],\"effects\":[]}");
    api::Impact im;
    im.changed = {"fn:f"};
    im.affected = {"fn:f", "fn:g", "fn:t"};
    im.tests = {"t"};
    // Each function points to the one it was reached through. Following the links from the test
    // gives fn:t > fn:g > fn:f, ending at the changed declaration.
    im.via = {{"fn:g", "fn:f"}, {"fn:t", "fn:g"}};
    im.effects = {api::EffectChange{"fn:n", {}, {"io"}}};
    im.partial = true;
    // The 3 affected functions include the changed one itself. An empty side of an effect change
    // prints as (none).
    EXPECT_EQ(api::impact_text(im),
              "impact: 1 changed, 3 functions affected, 1 tests\n  changed: fn:f\n  tests: t\n"
              "  effects: fn:n (none) -> io\n  via: fn:t > fn:g > fn:f\n"
              "  partial: the edited version has errors; callers shown are those that name a changed declaration");
}

TEST(AskImpact, AffectedAgainstARevisionLeavesNothing) {
    Repo r;
    // Returns 0 although the file differs from HEAD; an unknown revision gives 2. Either way the
    // unpacked tree must be gone.
    EXPECT_EQ(api::affected_command({r.root + "/repo/a.zyl", "--affected", "--rev", "HEAD"}, ZYL_SOURCE_DIR "/std", false), 0);
    EXPECT_EQ(r.leftovers(), 0u);
    EXPECT_EQ(api::affected_command({r.root + "/repo/a.zyl", "--affected", "--rev", "nope"}, ZYL_SOURCE_DIR "/std", false), 2);
    EXPECT_EQ(r.leftovers(), 0u);
}

TEST(Card, BareSignatures) {
    using api::J;
    // mut is always present in the object, move only when it is true, so the code under test has
    // to cope with a missing key.
    auto param = [](const char* type, bool mut, bool move) {
        std::vector<api::Kv> m{api::kv("name", J::str("p")), api::kv("type", J::str(type)), api::kv("mut", J::boolean(mut))};
        if (move) m.push_back(api::kv("move", J::boolean(true)));
        return J::obj(std::move(m));
    };
    // self has no entry in the parameter list, yet it must stay in the result, and the other
    // parameters must not shift because of it.
    EXPECT_EQ(api::card_bare_signature("fn pay(mut self, amount int, move to Account) ! PayError",
                                       {param("int", false, false), param("Account", false, true)}),
              "fn pay(mut self, int, move Account) ! PayError");
    // The first type has parentheses of its own, so the parameter list doesn't end at the first
    // closing one. mut comes from the parameter object: the signature text doesn't have it.
    EXPECT_EQ(api::card_bare_signature("fn f(g fn(int) int, n int) int", {param("fn(int) int", false, false), param("int", true, false)}),
              "fn f(fn(int) int, mut int) int");
    EXPECT_EQ(api::card_bare_signature("struct P", {}), "struct P");
}

TEST(Estimate, Table) {
    // A word costs one token per five characters, rounded up: abcde is 1, abcdef is 2. Characters
    // count and not bytes, so the accented word with five letters is 1. A no-break space acts as a
    // blank, and a digit outside ASCII counts by itself and splits its neighbours, giving 3.
    struct Case {
        const char* text;
        int64_t tokens;
    } cases[] = {{"", 0}, {"   ", 0}, {"\n", 1}, {"a\nb", 3}, {"abcde", 1}, {"abcdef", 2}, {"a_b1", 1}, {"f(x, y)", 6},
                 {"x y", 2}, {"a\u00a0b", 2}, {"caf\u00e9s", 1}, {"1\u06632", 3}};
    for (const auto& c : cases) EXPECT_EQ(api::estimate_tokens(c.text), c.tokens) << c.text;
}

TEST(Find, TextPieces) {
    EXPECT_EQ(api::find_drop_self("str.words(self) List[str]").first, "str.words() List[str]");
    // A mutable receiver moves to a note at the end, because the caller has to know about it even
    // though it is no argument.
    EXPECT_EQ(api::find_drop_self("list.push(mut self, x T)").first, "list.push(x T) [mut self]");
    EXPECT_EQ(api::find_drop_self("words(s str)").second, "");
    // The last citation that ends in a number wins, and the sentence's full stop is dropped. A
    // name without a number is no citation.
    EXPECT_EQ(api::find_cite("see std.fs. and then std.fs.read.2."), "std.fs.read.2");
    EXPECT_EQ(api::find_cite("std.x.y"), "");
    EXPECT_EQ(api::find_cap(std::string(200, 'x')), std::string(40, 'x') + "...");
    EXPECT_EQ(api::find_signature("`(a)` x"), "");
    // A blank before the parenthesis means that this isn't a single name being called, so the text
    // is no signature.
    EXPECT_EQ(api::find_signature("`f g(a)`"), "");
    EXPECT_EQ(api::find_signature("`fs.read(p str) str`"), "fs.read(p str) str");
    EXPECT_EQ(api::find_any_rule_id("**std.fs.1** — text"), "std.fs.1");
    EXPECT_EQ(api::find_any_rule_id("**a note** — text"), "");
    // Gives the parameter types without their names, and the result type without its errors.
    auto shape = api::find_shape("(path str, n int) List[str] ! E");
    EXPECT_EQ(shape.first, (std::vector<std::string>{"str", "int"}));
    EXPECT_EQ(shape.second, "List[str]");
    // The comma inside the brackets doesn't split the type, the blank after it goes, and the
    // absent closing parenthesis is tolerated.
    EXPECT_EQ(api::find_shape("(Map[str, int]").first, (std::vector<std::string>{"Map[str,int]"}));
}

TEST(Find, WordScores) {
    api::FindEntry get{"map", "get(self, key K) V?", "std.map.1", "get", {"lookup"}, "map", ""};
    // A common word alone names the entry but is not strong; a second word is.
    EXPECT_EQ(api::find_score_words(get, {"get"}).score, 6);
    EXPECT_FALSE(api::find_score_words(get, {"get"}).strong);
    EXPECT_TRUE(api::find_score_words(get, {"get", "lookup"}).strong);
    api::FindEntry lines{"fs", "fs.read_lines(path str) List[str]", "std.fs.1", "read_lines", {}, "", ""};
    // A whole part of read_lines is strong. Below, "line" matches only the start of a part and
    // scores 4, and "ead" lies inside one, scores 3 and stays weak.
    EXPECT_TRUE(api::find_score_words(lines, {"read"}).strong);
    EXPECT_EQ(api::find_score_words(lines, {"line"}).score, 4);
    EXPECT_EQ(api::find_score_words(lines, {"ead"}).score, 3);
    EXPECT_FALSE(api::find_score_words(lines, {"ead"}).strong);
    api::FindEntry words{"str", "words() List[str]", "std.str.1", "words", {}, "str", ""};
    // words() lists no parameters, so the wanted str has to match the entry's receiver type
    // instead.
    auto s = api::find_score_sig(words, {"str"}, "List[str]");
    EXPECT_EQ(s.score, 10);
    EXPECT_TRUE(s.strong);
}

TEST(Review, RevisionFormsLeaveNothing) {
    Repo r;
    // Commits the edit left by the constructor, so HEAD~1 has body 1 and HEAD has body 2.
    r.git({"commit", "-q", "-am", "two"});
    std::string file = r.root + "/repo/a.zyl";
    EXPECT_EQ(api::review_command({"HEAD~1..HEAD", file}, ZYL_SOURCE_DIR "/std", false), 0);
    EXPECT_EQ(r.leftovers(), 0u);
    // The first side exists and the second doesn't, so a tree already unpacked for HEAD must be
    // removed on this failure too.
    EXPECT_EQ(api::review_command({"HEAD..nope", file}, ZYL_SOURCE_DIR "/std", false), 2);
    EXPECT_EQ(r.leftovers(), 0u);
    // A side that starts with a dash is refused, where git could take it for an option.
    EXPECT_EQ(api::review_command({"--x..HEAD", file}, ZYL_SOURCE_DIR "/std", false), 2);
    // Compares HEAD~1 with the file on disk, whose body went from 1 to 2.
    EXPECT_EQ(api::semantic_diff_command({"--rev", "HEAD~1", file, "--no-tests"}, ZYL_SOURCE_DIR "/std", false), 1);
    EXPECT_EQ(r.leftovers(), 0u);
}
