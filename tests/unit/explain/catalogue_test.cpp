// The catalogue format and the search, on small texts; and the checkout's
// own catalogue against every rule the toolchain can name.
#include <gtest/gtest.h>

#include <set>

#include "explain/explain.hpp"
#include "help/help.hpp"
#include "host/json.hpp"
#include "host/sys.hpp"
#include "host/text.hpp"
#include "pattern.hpp"
#include "rules/rules.hpp"

using namespace zyl;
using namespace zyl::explain;

namespace {

// Feeds literal texts to the rule catalogue's parsing, search and shortening functions, then holds
// the real docs under ZYL_SOURCE_DIR against the ids used elsewhere in the tree. The second half
// shares two values, each built on first use: checkout(), the chapters with the decision index,
// and listed(), the ids a built executable prints. Tests collect ids from help rows, expected
// outputs and sources, and pass them to expect_answered, which wants a paragraph for each and,
// where the executable exists, a listing too.
const std::string SOURCE = ZYL_SOURCE_DIR;

TEST(Explain, RuleIds) {
    struct Case {
        const char* text;
        bool id;
    };
    // An id is exactly three parts: two of lower-case letters and underscores, then a number. A
    // capital, a digit inside a name, an empty part or a fourth part rules it out.
    for (auto c : std::vector<Case>{{"expr.bind.4", true},
                                    {"std.regex.22", true},
                                    {"a_b.c_d.0", true},
                                    {"bootstrap.unsupported", false},
                                    {"std.io", false},
                                    {"Expr.bind.4", false},
                                    {"expr.bind.x", false},
                                    {"expr.bind.4.5", false},
                                    {"expr..4", false},
                                    {"expr.b1nd.4", false},
                                    {"", false}})
        EXPECT_EQ(is_rule_id(c.text), c.id) << c.text;
}

TEST(Explain, RuleLinesAndFirstSentences) {
    EXPECT_EQ(rule_at("**expr.bind.4** \u2014 A local."), "expr.bind.4");
    EXPECT_EQ(rule_at("**expr.bind.4**: with a colon"), "expr.bind.4");
    EXPECT_FALSE(rule_at("**Expr.bind.4** \u2014 x"));
    EXPECT_FALSE(rule_at("**bold** words"));
    // A rule line has to begin at the first column.
    EXPECT_FALSE(rule_at(" **expr.bind.4** indented"));
    EXPECT_EQ(first_sentence("**expr.bind.4** \u2014 A local."), "A local.");
    // A run of dashes and blanks after the bold id is dropped before the sentence is taken.
    EXPECT_EQ(first_sentence("**expr.bind.4** - -\u2014 A local."), "A local.");
    // rule_at accepts the colon form, but here the id stays in the sentence: only a dash separates
    // it.
    EXPECT_EQ(first_sentence("**expr.bind.4**: a colon"), "**expr.bind.4**: a colon");
}

TEST(Explain, Links) {
    EXPECT_EQ(strip_links("see [the card](card.md) and [x](y)"), "see the card and x");
    EXPECT_EQ(strip_links("a [lone] pair"), "a [lone] pair");
    // The innermost bracket makes the link, so the outer one stays as plain text.
    EXPECT_EQ(strip_links("[a [b](c)"), "[a b");
    EXPECT_EQ(strip_links("[two\nlines](x)"), "[two\nlines](x)");
    EXPECT_EQ(strip_links("[open](no close"), "[open](no close");
    // `[int](8)` in a code span has the shape of a link, and stripping it would damage the code
    // shown.
    EXPECT_EQ(strip_links("make it `Channel[int](8)`, [see](x)"), "make it `Channel[int](8)`, see");
    EXPECT_EQ(strip_links("`TaskGroup[T]()` and `f[int](x)`"), "`TaskGroup[T]()` and `f[int](x)`");
    // A backtick that is never closed protects the rest of the text as well.
    EXPECT_EQ(strip_links("an `open span [a](b)"), "an `open span [a](b)");
}

TEST(Explain, JsonStrings) {
    EXPECT_EQ(json_str("a\tb\"c\\\n\r\x01"), "\"a\\tb\\\"c\\\\\\n\\r\\u0001\"");
    // Only quotes, backslashes and control characters are escaped; other characters go through as
    // UTF-8.
    EXPECT_EQ(json_str("\u00e9\u2014"), "\"\u00e9\u2014\"");
    EXPECT_EQ(json_str("\x1f"), "\"\\u001f\"");
}

TEST(Explain, DecisionRecords) {
    std::string index = "| [0031](x.md) | Thirty-one | accepted |\n| [0004](y.md) |\n";
    // A record number is exactly four digits with no letter or digit after it, so 12, 0031x and
    // 00310 are passed over and three records remain.
    auto a = adrs_with("ADR 12, ADR 0031 and ADR 0031x, ADR 00310, ADR 0004 and ADR 0099", index);
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(a[0].id, "0031");
    EXPECT_EQ(a[0].title, "Thirty-one");
    EXPECT_EQ(a[1].id, "0004");
    EXPECT_EQ(a[1].title, "");  // a row of one cell
    EXPECT_EQ(a[2].id, "0099");
    EXPECT_EQ(a[2].title, "");  // not in the index
}

TEST(Explain, SubsetRows) {
    // The header and its divider are not rows, and neither are lines of two or four cells or an
    // indented line, even one with three cells.
    auto rows = subset_rows(
        "| Construct | A | B |\n|---|---|---|\n| `par for` | m | plain `for` |\n|| x | y | z ||\n|| x || y | z ||\n"
        "| two | cells |\n  | indented | not | taken |\n| a | b | c | d |\n");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"`par for`", "m", "plain `for`"}));
    EXPECT_EQ(rows[1], (std::vector<std::string>{"x", "y", "z"}));
}

TEST(Explain, Examples) {
    std::vector<Chapter> ch{
        {"a.md",
         "**a.b.1** \u2014 After a heading.\n\n# H\n\n```zyl\nnot_this()\n```\n\n"
         "**a.b.2** \u2014 Followed by a rule line.\n**a.b.3** \u2014 Third.\n```zyl\ntaken()\n```\n\n"
         "**a.b.4** \u2014 Worked.\n\n```zyl error=a.b.4\nbad()\n```\n\n# H\n\n```zyl\nnever()\n```\n\n"
         "**a.b.5** \u2014 Tagged, empty.\n\n```zyl\n  \n```\n\n```zyl rules=a.b.5 tool=run,--json,main.zyl\n```\n"
         "```zyl rules=,a.b.6 tool= pkg=p pkg=q stdin=\nl1\nl2\nl3\nl4\n```\n"}};
    std::string index;
    // The heading between the paragraph and the code block keeps the block from being taken as its
    // example.
    EXPECT_FALSE(explanation_with(ch, "a.b.1", index)->example);
    // `a.b.2` has no block of its own; the next rule line follows it directly, so both lead to the
    // block after `a.b.3`.
    EXPECT_EQ(*explanation_with(ch, "a.b.2", index)->example, "taken()");
    auto w = explanation_with(ch, "a.b.4", index);
    // The `error=` tag files the block as rejected code. The later block stands behind a heading,
    // so it becomes neither the fixed version nor the example.
    EXPECT_EQ(*w->rejected, "bad()");
    EXPECT_FALSE(w->fixed);
    EXPECT_FALSE(w->example);
    // The blank block is passed over for the one tagged with this rule. That one has no body
    // either, so its `tool=` value is shown as a command, with the commas turned into spaces.
    EXPECT_EQ(*explanation_with(ch, "a.b.5", index)->example, "$ zyl run --json main.zyl");
    // Of two `pkg=` values the last is used, and the empty `tool=` and `stdin=` add nothing. The
    // package line counts towards the four lines kept, so `l4` is cut.
    EXPECT_EQ(*tagged_example(ch, "a.b.6"), "# package q\nl1\nl2\nl3");
    EXPECT_FALSE(explanation_with(ch, "a.b.9", index));
    // No chapter here mentions this code, yet it has an explanation, with a fixed place and a
    // decision record.
    auto u = explanation_with(ch, UNSUPPORTED, index);
    EXPECT_EQ(u->file, "docs/spec/README.md");
    EXPECT_EQ(u->line, 1);
    ASSERT_EQ(u->adrs.size(), 1u);
    EXPECT_EQ(u->adrs[0].id, "0023");
}

TEST(Explain, Shortening) {
    // The repeated piece is 13 characters: 30 * 13 = 390, and nine `x` and a full stop make 400,
    // the longest text left whole.
    std::string s400 = text::repeat("Twelve char. ", 30) + std::string(9, 'x') + ".";
    ASSERT_EQ(text::char_count(s400), 400);
    EXPECT_EQ(shorten(s400), s400);
    std::string s401 = s400 + "y";
    // At 401 characters the cut goes back to the last sentence end. The full stop at 400 doesn't
    // count because `y` follows it directly, so the text ends after the thirtieth `char.`, 389
    // characters in.
    EXPECT_EQ(shorten(s401), text::repeat("Twelve char. ", 29) + "Twelve char." + " ... (cut; see the line above)");
    std::string lines = text::repeat("line one.\n", 10) + std::string(400, 'z');
    // A full stop before a line break ends a sentence as well.
    EXPECT_EQ(shorten(lines), text::repeat("line one.\n", 9) + "line one." + " ... (cut; see the line above)");
    std::string plain(401, 'q');
    // With no sentence end to go back to, the cut falls at exactly 400.
    EXPECT_EQ(shorten(plain), std::string(400, 'q') + " ... (cut; see the line above)");
    // Characters, not bytes.
    std::string wide = text::repeat("\u00e9", 400);
    // Each of these letters takes two bytes, so a limit on bytes would have cut this 800-byte
    // text.
    EXPECT_EQ(shorten(wide), wide);
}

TEST(Explain, Summaries) {
    EXPECT_EQ(summary("First. Second."), "First.");
    EXPECT_EQ(summary("a.b is fine"), "a.b is fine");
    std::string long_words = text::repeat("word ", 30);
    std::string s = summary(long_words);
    EXPECT_TRUE(text::ends_with(s, "word ..."));
    // At most 100 characters of text plus the four of ` ...`; the cut falls between words.
    EXPECT_LE(text::char_count(s), 104);
    // A single word longer than the limit is cut inside.
    EXPECT_EQ(summary(std::string(120, 'n')), std::string(100, 'n') + " ...");
}

TEST(Explain, Queries) {
    // Queries are lower-cased and lose their trailing dots. An empty result stands for text that
    // can't be a query, such as one with a space or a leading dash or dot.
    EXPECT_EQ(query_of("Std.IO."), "std.io");
    EXPECT_EQ(query_of("std io"), "");
    EXPECT_EQ(query_of("-x"), "");
    EXPECT_EQ(query_of(".io"), "");
    EXPECT_EQ(query_of("..."), "");
    EXPECT_EQ(query_of("split"), "split");
    // `s.len()` and `s.len` give one name, listed where it first appears.
    EXPECT_EQ(span_names("`s.len()` and `str.split` then `s.len` and `  x` ``"),
              (std::vector<std::string>{"s.len", "str.split"}));
    EXPECT_TRUE(has_word("Use SPLIT_ALL, or split.", "split"));
    EXPECT_FALSE(has_word("splitting", "split"));
    // A dot bounds a word just as a space does, so parts of a dotted name can be found.
    EXPECT_TRUE(has_word("a.split.b", "split"));
}

TEST(Explain, FamilyNames) {
    struct Case {
        const char* name;
        const char* want;
    };
    // Only the part before the first dot is dropped, so `xs.len.more` gives `len.more`. Names that
    // give nothing include rule ids, `std.` paths, single letters and those that begin with a
    // digit or a dot.
    for (auto c : std::vector<Case>{{"s.len", "len"},
                                    {"io.write_all", "write_all"},
                                    {"std.io.read", ""},
                                    {"fn", ""},
                                    {"x", ""},
                                    {"2d", ""},
                                    {"expr.bind.4", ""},
                                    {".x", ""},
                                    {"xs.len.more", "len.more"},
                                    {"push", "push"}})
        EXPECT_EQ(family_name(c.name), c.want) << c.name;
    // Pins the size of the list, so adding or removing a word means changing this number too.
    EXPECT_EQ(COMMON_WORDS().size(), 21u);
}

TEST(Explain, Matches) {
    // All three texts contain `split`, but the one without it in a code span is no hit for it.
    // `text` is in no span at all, and there the plain word is enough.
    std::vector<Brief> bs{{"std.a.1", "s.md", 1, "Calls `str.split` here."},
                          {"std.a.2", "s.md", 2, "Only says split in text."},
                          {"expr.a.1", "e.md", 3, "Also `xs.split`."}};
    auto hits = matches(bs, "", "split");
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[1].rule, "expr.a.1");
    hits = matches(bs, "std", "text");
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].rule, "std.a.2");
}

TEST(Explain, Nearby) {
    std::vector<Chapter> ch{{"e.md",
                             "**expr.bind.4** \u2014 a\n**expr.bind.5** \u2014 b\n**expr.loop.3** \u2014 c\n"
                             "**expr.call.1** \u2014 d\n**expr.call.2** \u2014 e\n"}};
    // When the topic exists, its own rules are offered.
    EXPECT_EQ(near(ch, "expr.bind.99"), (std::vector<std::string>{"expr.bind.4", "expr.bind.5"}));
    // For an unknown topic the family's topics are offered instead, one rule each and sorted:
    // `call` comes before `loop`, though the chapter has them the other way round.
    EXPECT_EQ(near(ch, "expr.nosuch.1"), (std::vector<std::string>{"expr.bind.4", "expr.call.1", "expr.loop.3"}));
    EXPECT_TRUE(near(ch, "nosuch.bind.1").empty());
}

TEST(Explain, FixSwitch) {
    // Fixing is off when the first argument is true or the value is exactly `0`. Words such as
    // `false`, and even an empty value, leave it on.
    EXPECT_FALSE(fix_env(true, std::nullopt));
    EXPECT_FALSE(fix_env(false, "0"));
    for (const char* v : {"false", "no", "", "1"}) EXPECT_TRUE(fix_env(false, v)) << v;
    EXPECT_TRUE(fix_env(false, std::nullopt));
}

// ---- The checkout's catalogue

struct Checkout {
    std::vector<Chapter> chapters;
    std::string index;
};

const Checkout& checkout() {
    // Read once and shared by the tests below. The lambda returns a value, so it can't use ASSERT;
    // a failed read is recorded by EXPECT and leaves empty data, and the tests that follow then
    // fail on missing paragraphs.
    static const Checkout c = [] {
        auto ch = spec_files_in(SOURCE);
        EXPECT_TRUE(ch.ok());
        auto index = fs::read_text(SOURCE + "/docs/decisions/README.md");
        EXPECT_TRUE(index.ok());
        return Checkout{ch.ok() ? *ch : std::vector<Chapter>{}, index.ok() ? *index : ""};
    }();
    return c;
}

bool explained(const std::string& code) {
    return explanation_with(checkout().chapters, code, checkout().index).has_value();
}

// The rules that the built executable lists for this checkout, or none when
// it has not been built here.
const std::optional<std::set<std::string>>& listed() {
    static const std::optional<std::set<std::string>> ids = []() -> std::optional<std::set<std::string>> {
        std::string exe = SOURCE + "/.native/zyl";
        // No value means there is nothing to ask, which callers must tell apart from an empty set.
        if (!fs::exists(exe)) return std::nullopt;
        proc::Options o;
        // Points the executable at this checkout's root, so its list and checkout() describe the
        // same docs.
        o.env = {{"ZYL_ROOT", SOURCE}, {"ZYL_COMPILER", ""}};
        auto r = proc::run(exe, {"explain", "--json"}, o);
        EXPECT_TRUE(r.ok() && r->status == 0);
        if (!r.ok()) return std::nullopt;
        auto j = parse_json(r->out);
        EXPECT_TRUE(j.ok());
        std::set<std::string> out;
        // Output that doesn't parse leaves an empty set rather than no value, so later lookups
        // fail instead of being skipped.
        if (j.ok() && j->get("rules"))
            for (auto& row : j->get("rules")->items)
                if (auto id = row.get("rule")) out.insert(id->s);
        return out;
    }();
    return ids;
}

// Asked of the catalogue and, where it is built, of `zyl explain` itself.
void expect_answered(const std::string& code, const std::string& where) {
    EXPECT_TRUE(explained(code)) << code << " (" << where << ")";
    // Without a built executable only the paragraph is checked. UNSUPPORTED has an explanation but
    // is never looked up in the listing.
    if (listed() && code != UNSUPPORTED) {
        EXPECT_TRUE(listed()->count(code)) << "zyl explain lists no " << code;
    }
}

TEST(Catalogue, EveryRegisteredRuleHasAParagraph) {
    size_t ids = 0;
    for (size_t i = 0; i < rules::RULE_COUNT; ++i) {
        const std::string& code = rules::code(static_cast<Rule>(i));
        // std.unreachable is a trap code inside std modules, not a rule id.
        if (!is_rule_id(code) && code != UNSUPPORTED) continue;
        ++ids;
        auto e = explanation_with(checkout().chapters, code, checkout().index);
        // ASSERT, because `e` is dereferenced right after.
        ASSERT_TRUE(e) << code << " has no paragraph under docs/spec";
        EXPECT_FALSE(e->text.empty()) << code;
        // A family's rules live in its chapter, except the commands'.
        std::string family = code.substr(0, code.find('.'));
        // For example, `expr.bind.4` has the family `expr` and belongs in docs/spec/expr.md,
        // unless its paragraph is in tools.md.
        if (code != UNSUPPORTED && e->file != "docs/spec/tools.md") {
            EXPECT_EQ(e->file, "docs/spec/" + family + ".md") << code;
        }
    }
    // Keeps the test from passing on nothing if the filter above were to drop nearly every code.
    EXPECT_GT(ids, 400u);
}

TEST(Catalogue, RulesAreDefinedOnce) {
    std::vector<std::string> ids = rule_ids(checkout().chapters);
    std::vector<std::string> sorted = ids;
    // Sorting puts equal ids side by side, which is all adjacent_find can see.
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
}

TEST(Catalogue, BoldCodesAreRuleLines) {
    // A paragraph that opens with a bold code which is no rule id is not a
    // rule line: its text would run on as the end of the rule above it.
    for (auto& c : checkout().chapters)
        for (auto& l : text::lines(c.text)) {
            if (!text::starts_with(l, "**")) continue;
            // The search starts after the opening stars: `**expr.b1nd.4**` gives k = 13 and an id
            // of 11 characters.
            size_t k = l.find("**", 2);
            if (k == std::string::npos) continue;
            std::string id = l.substr(2, k - 2);
            // Bold text with no dot, or with a space, is ordinary emphasis and not meant as a
            // code.
            if (id.find('.') == std::string::npos || id.find(' ') != std::string::npos) continue;
            EXPECT_TRUE(is_rule_id(id)) << c.name << ": `" << id << "` opens a paragraph but is no rule id";
        }
}

TEST(Catalogue, TheExecutableListsTheCatalogue) {
    if (!listed()) GTEST_SKIP() << "no .native/zyl in this checkout";
    // listed() is a set and rule_ids a list, so a rule defined twice makes the sizes differ too.
    EXPECT_EQ(listed()->size(), rule_ids(checkout().chapters).size());
}

TEST(Catalogue, EveryRuleOfTheHelpTable) {
    for (auto& row : help::commands())
        for (auto& r : row.rules) expect_answered(r, "zyl help " + row.name);
}

// The number at the end of the pattern is optional, so two-part trap codes are caught as well; the
// second loop passes over those that are neither rule ids nor UNSUPPORTED.
TEST(Catalogue, EveryRuleTheCasesPrint) {
    // "next: zyl explain RULE" lines, the codes of reports and traps, and the
    // "rule" members of JSON reports.
    const test_support::Pattern code_re(
        R"((?:zyl explain |\b(?:error|warning|trap|leak)\[|"rule": ?")([a-z_]+\.[a-z_]+(?:\.[0-9]+)?))");
    auto files = fs::walk(SOURCE + "/tests/cases");
    ASSERT_TRUE(files.ok());
    std::map<std::string, std::string> seen;
    for (auto& f : *files) {
        if (!text::ends_with(f, ".out") && !text::ends_with(f, ".err")) continue;
        if (text::contains(f, "/tests/cases/codegen/")) continue;  // MIR programs: their traps name test codes
        auto t = fs::read_text(f);
        if (!t) continue;
        // emplace keeps the first file seen for a code, so each code is checked once and a failure
        // names one place where it is printed.
        for (const auto& m : code_re.all(*t)) seen.emplace(m[1], f);
    }
    EXPECT_GT(seen.size(), 100u);
    for (auto& [code, file] : seen) {
        if (!is_rule_id(code) && code != UNSUPPORTED) continue;
        // The small catalogues of the explain cases hold made-up rules.
        if (text::contains(file, "/tests/cases/explain/")) continue;
        expect_answered(code, "printed in " + file);
    }
}

// The rule ids in a text whose family is one of `families`: FAMILY.topic.N
// with a word boundary on each side (scanned by hand: a regular expression
// over the compiler's sources takes a minute).
std::vector<std::string> cited_ids(const std::string& t, const std::set<std::string>& families) {
    auto lower = [](char c) { return (c >= 'a' && c <= 'z') || c == '_'; };
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    std::vector<std::string> out;
    for (size_t i = 0; i < t.size(); ++i) {
        // An id starts only where no letter, underscore, digit or dot comes before it, so the tail
        // of `y.own.val.2` isn't taken for `own.val.2`.
        if (!lower(t[i]) || (i > 0 && (lower(t[i - 1]) || digit(t[i - 1]) || t[i - 1] == '.'))) continue;
        size_t j = i;
        while (j < t.size() && lower(t[j])) ++j;
        if (j >= t.size() || t[j] != '.' || !families.count(t.substr(i, j - i))) {
            // `j` stands on a character that can't begin an id, so it is fine that the loop's own
            // step passes over it.
            i = j;
            continue;
        }
        size_t k = j + 1;
        while (k < t.size() && lower(t[k])) ++k;
        if (k == j + 1 || k >= t.size() || t[k] != '.') continue;
        size_t n = k + 1;
        while (n < t.size() && digit(t[n])) ++n;
        // Digits followed by a letter, an underscore or a dot are part of something longer, as in
        // `own.val.2x`.
        if (n == k + 1 || (n < t.size() && (lower(t[n]) || t[n] == '.'))) continue;
        // In `x (own.val.2)` i = 3, j = 6, k = 10 and n = 12, which gives the nine characters
        // `own.val.2`.
        out.push_back(t.substr(i, n - i));
        i = n;
    }
    return out;
}

TEST(Catalogue, EveryRuleTheSourcesCite) {
    // A message that cites a rule, "(own.val.2)" or "json.query.3: ...", in
    // the compiler, its runtime, the standard modules or the tools: a rule of
    // a family the catalogue has must have its paragraph.
    std::set<std::string> families;
    // Dotted names in code often look like ids, so only families the catalogue already has are
    // searched for.
    for (auto& id : rule_ids(checkout().chapters)) families.insert(id.substr(0, id.find('.')));
    // Tries the scanner on known text first: the last three candidates fail on the dot before, the
    // letter after and the missing number.
    EXPECT_EQ(cited_ids("x (own.val.2), std.io.3: y.own.val.2 own.val.2x expr.bit", families),
              (std::vector<std::string>{"own.val.2", "std.io.3"}));
    std::map<std::string, std::string> seen;
    for (const char* top : {"/compiler", "/std", "/tools"}) {
        auto files = fs::walk(SOURCE + top);
        ASSERT_TRUE(files.ok());
        for (auto& f : *files) {
            if (!text::ends_with(f, ".cpp") && !text::ends_with(f, ".hpp") && !text::ends_with(f, ".zyl")) continue;
            auto t = fs::read_text(f);
            if (!t) continue;
            for (const auto& id : cited_ids(*t, families)) seen.emplace(id, f);
        }
    }
    // A scanner or file walk that finds next to nothing must not count as success.
    EXPECT_GT(seen.size(), 100u);
    for (auto& [code, file] : seen) expect_answered(code, "cited in " + file);
}

TEST(Catalogue, FixableRulesAreRules) {
    auto t = fs::read_text(SOURCE + "/compiler/explain/fixable.txt");
    ASSERT_TRUE(t.ok());
    // Each line is looked up whole as a code, so the file has room for bare ids only.
    for (auto& l : text::lines(*t)) EXPECT_TRUE(explained(l)) << l;
}

TEST(Catalogue, SubsetTableAndIndex) {
    auto t = fs::read_text(SOURCE + "/docs/design/native-subset-constructs.md");
    ASSERT_TRUE(t.ok());
    // Fails if the real table no longer has the three-cell rows that subset_rows takes.
    EXPECT_FALSE(subset_rows(*t).empty());
    // Every record a paragraph names is in the index with a title.
    for (auto& b : briefs(checkout().chapters))
        for (auto& a : adrs_with(b.text, checkout().index)) EXPECT_FALSE(a.title.empty()) << b.rule << " ADR " << a.id;
}

}  // namespace
