// The report writer over two small files: grouping, file-relative positions,
// stable order, excerpts, default help, fixes and next steps.
#include <gtest/gtest.h>

#include "ast/lines.hpp"
#include "report/report.hpp"

namespace report_cases {

using namespace zyl;

namespace {
ast::Pos P(int64_t l, int64_t c) { return ast::Pos{l, c}; }
constexpr int64_t B = ast::FILE_LINES;

// Sets just three fields, so the result has no help, notes or fixes and renders as an error until
// a test sets `warning`.
report::Diag D(std::string rule, ast::Pos pos, std::string message) {
    report::Diag d;
    d.rule = std::move(rule);
    d.pos = pos;
    d.message = std::move(message);
    return d;
}

// Titles and edits are parallel lists, one entry in each per fix. The title is copied before `f`
// is moved into `edits`; the other order would read a moved-from string.
report::Diag with_fix(report::Diag d, fix::Fix f) {
    d.fix_titles.push_back(f.title);
    d.edits.push_back(std::move(f));
    return d;
}

// The third file has no entry in `texts`, which gives the tests a file whose source can't be
// shown. The first text uses CRLF line ends, and the expected excerpts must come out without the
// carriage return.
struct Program {
    std::vector<ast::SourceFile> files = {{"main.zyl", "", 0}, {"lib/geo.zyl", "geo", B}, {"gen:derive", "geo", 2 * B}};
    std::vector<std::string> texts = {"fn main()\r\n    x = lenght\r\n    print(x)\r\n", "fn area() int\n    return 1 +\n"};
};
}  // namespace

TEST(Report, TwoFilesText) {
    Program p;
    report::Diag geo = D("lex.stmt.1", P(B + 2, 14), "statement continues");
    report::Diag name = with_fix(D("expr.name.1", P(2, 9), "unknown name `lenght`"),
                               fix::Fix{"replace `lenght` with `length`", {fix::replace(P(2, 9), "lenght", "length")}, false});
    name.help = "did you mean `length`?";
    report::Diag second = D("expr.call.3", P(2, 9), "second");
    second.notes = {{P(B + 1, 4), "declared here", ""}, {P(2 * B + 3, 1), "derived here", ""}, {P(1, 2), "same file", ""}};
    // The edits touch two files, so the expected text has no fix line for this one and points to
    // `zyl explain` instead of `zyl fix`.
    report::Diag elsewhere = with_fix(D("expr.call.3", P(1, 1), "fix in another file"),
                                    fix::Fix{"t", {fix::insert(P(1, 1), "a"), fix::insert(P(B + 1, 1), "b")}, false});
    // The fix line shows the whole line after the edit, trimmed: replacing columns 9 to 14 of `
    // x = lenght` gives `x = length`. Help lines come before fix lines, and the last line has no
    // newline after it.
    std::string want =
        "main.zyl:1:1: error[expr.call.3]: fix in another file\n"
        "    fn main()\n"
        "    ^\n"
        "next: zyl explain expr.call.3\n"
        "main.zyl:2:9: error[expr.name.1]: unknown name `lenght`\n"
        "        x = lenght\n"
        "            ^\n"
        "help: did you mean `length`?\n"
        "fix: write `x = length`\n"
        "next: zyl fix main.zyl\n"
        "main.zyl:2:9: error[expr.call.3]: second\n"
        "        x = lenght\n"
        "            ^\n"
        "note: lib/geo.zyl:1:4: declared here\n"
        "note: main.zyl:3:1: derived here\n"
        "note: main.zyl:1:2: same file\n"
        "next: zyl explain expr.call.3\n"
        "lib/geo.zyl:2:14: error[lex.stmt.1]: statement continues\n"
        "        return 1 +\n"
        "                 ^\n"
        "help: a statement is one line; continue a long one after a comma or an operator, or inside brackets\n"
        "next: zyl explain lex.stmt.1";
    // The input order differs from the output: geo comes first here but last in the text, since
    // its file is second. `name` and `second` share position 2:9, so their order in the output is
    // their order here.
    EXPECT_EQ(report::report_next(p.files, p.texts, {geo, name, second, elsewhere}, false), want);

    // Without next steps; a warning never gets a default help.
    report::Diag warn = D("mod.unit.1", P(3, 5), "shadowed");
    // The same rule does have a default help for errors, as the DefaultHelp table shows, so the
    // missing help line comes from this flag.
    warn.warning = true;
    EXPECT_EQ(report::report(p.files, p.texts, {warn}, false), "main.zyl:3:5: warning[mod.unit.1]: shadowed\n"
                                                               "        print(x)\n"
                                                               "        ^");
    EXPECT_EQ(report::report(p.files, p.texts, {}, false), "");
}

TEST(Report, FixLinesAndTitles) {
    Program p;
    // Two fixes: the second uses "or write"; a fix that writes nothing
    // showable falls back to its title unless the help says the same.
    report::Diag d = D("expr.name.1", P(2, 9), "m");
    // Equal to the title of the third fix below, so that fix adds no line of its own to the
    // expected text.
    d.help = "split it";
    d = with_fix(d, fix::Fix{"first", {fix::replace(P(2, 9), "lenght", "len")}, false});
    d = with_fix(d, fix::Fix{"second", {fix::insert(P(3, 5), "#"), fix::span(P(2, 5), P(2, 15), "   ")}, false});
    d = with_fix(d, fix::Fix{"split it", {fix::insert(P(2, 5), "\n")}, false});
    d = with_fix(d, fix::Fix{"join", {fix::span(P(1, 10), P(2, 1), "")}, false});
    report::Diag titled = D("expr.bind.1", P(9, 1), "past the end");
    titled.fix_titles = {"write it"};
    std::string want =
        "main.zyl:2:9: error[expr.name.1]: m\n"
        "        x = lenght\n"
        "            ^\n"
        "help: split it\n"
        "fix: write `x = len`\n"
        "fix: clear line 2\n"
        "fix: or write `#print(x)` on line 3\n"
        "fix: join\n"
        "next: zyl fix main.zyl\n"
        "main.zyl:9:1: error[expr.bind.1]: past the end\n"
        "fix: write it\n"
        "next: zyl fix main.zyl";
    EXPECT_EQ(report::report_next(p.files, p.texts, {d, titled}, false), want);

    // A written line of no-break spaces only is empty once trimmed.
    report::Diag blank = with_fix(D("r.1", P(3, 5), "m"), fix::Fix{"blank", {fix::span(P(3, 1), P(3, 13), "\u00a0")}, false});
    EXPECT_EQ(report::report(p.files, p.texts, {blank}, false), "main.zyl:3:5: error[r.1]: m\n"
                                                              "        print(x)\n"
                                                              "        ^\n"
                                                              "fix: clear line 3");
}

TEST(Report, JsonLine) {
    Program p;
    report::Diag d = with_fix(D("expr.name.1", P(2, 9), "unknown \"x\""),
                            fix::sure_fix("rename", {fix::replace(P(2, 9), "lenght", "length")}));
    // JSON notes carry no file field; a note in another file gets its local line and the path
    // appended to the message, as "here (in lib/geo.zyl)".
    d.notes = {{P(B + 1, 4), "here", ""}};
    report::Diag w = D("mod.unit.1", P(B + 2, 5), "w");
    w.warning = true;
    // End columns are exclusive: `lenght` starts at 9 and has six letters, so it ends at 15. The
    // warning's line has no notes, fixes or next keys, since it has nothing to put there.
    std::string want =
        "{\"api\":1,\"severity\":\"error\",\"rule\":\"expr.name.1\",\"file\":\"main.zyl\",\"line\":2,\"col\":9,"
        "\"message\":\"unknown \\\"x\\\"\",\"end_line\":2,\"end_col\":15,"
        "\"notes\":[{\"line\":1,\"col\":4,\"message\":\"here (in lib/geo.zyl)\"}],"
        "\"fixes\":[{\"title\":\"rename\",\"certain\":true,\"edits\":[{\"line\":2,\"col\":9,\"end_line\":2,"
        "\"end_col\":15,\"text\":\"length\",\"expect\":\"lenght\"}]}],\"next\":\"zyl fix main.zyl\"}\n"
        "{\"api\":1,\"severity\":\"warning\",\"rule\":\"mod.unit.1\",\"file\":\"lib/geo.zyl\",\"line\":2,\"col\":5,"
        "\"message\":\"w\",\"end_line\":2,\"end_col\":11}";
    // The warning is passed first but comes out second, because its file follows main.zyl.
    EXPECT_EQ(report::report_next(p.files, p.texts, {w, d}, true), want);
    // The prelude lands in file 0's group with its program-wide line.
    EXPECT_EQ(report::report(p.files, p.texts, {D("r.2", P(ast::PRELUDE_BASE + 4, 2), "p")}, false),
              "main.zyl:1073741828:2: error[r.2]: p");
    // A file beyond the texts renders with an empty source: the token end is the position.
    EXPECT_EQ(report::report(p.files, p.texts, {D("r.1", P(2 * B + 1, 3), "m")}, true),
              "{\"api\":1,\"severity\":\"error\",\"rule\":\"r.1\",\"file\":\"gen:derive\",\"line\":1,\"col\":3,"
              "\"message\":\"m\",\"end_line\":1,\"end_col\":3}");
}

TEST(Report, Positions) {
    std::vector<ast::SourceFile> files = {{"a.zyl", "", 0}, {"b.zyl", "m", B}};
    struct C {
        ast::Pos at;
        int64_t index;
        std::optional<int64_t> file;
        std::string path;
        ast::Pos local;
    } cases[] = {
        {P(3, 2), 0, 0, "a.zyl", P(3, 2)},
        {P(B, 2), 0, 0, "a.zyl", P(B, 2)},
        {P(B + 1, 2), 1, 1, "b.zyl", P(1, 2)},
        {P(ast::PRELUDE_BASE + 2, 1), 0, std::nullopt, "a.zyl", P(ast::PRELUDE_BASE + 2, 1)},
        {P(0, 1), 0, std::nullopt, "a.zyl", P(0, 1)},
    };
    for (const C& c : cases) {
        EXPECT_EQ(report::index_of(files, c.at), c.index) << c.at.line;
        EXPECT_EQ(report::file_at_line(files, c.at), c.file) << c.at.line;
        auto [path, local] = report::locate(files, c.at);
        EXPECT_EQ(path, c.path) << c.at.line;
        EXPECT_EQ(local, c.local) << c.at.line;
    }
    // With no files at all the path is empty; the fallback to file 0 must not index into an empty
    // list.
    EXPECT_EQ(report::locate({}, P(3, 1)).first, "");
    EXPECT_TRUE(report::has_module(files, "m"));
    EXPECT_FALSE(report::has_module(files, "n"));
    EXPECT_EQ(report::qualified_name("", "area"), "area");
    EXPECT_EQ(report::qualified_name("geo", "area"), "geo.area");
}

TEST(Report, TokenEnd) {
    std::vector<std::string> ls = {"foo_bar1 x", "\"a\\\"b\" y", "'open", "..= # ."};
    struct C {
        ast::Pos at, want;
    } cases[] = {
        {P(1, 1), P(1, 9)}, {P(1, 0), P(1, 8)},  {P(2, 1), P(2, 7)}, {P(3, 1), P(3, 6)}, {P(4, 1), P(4, 4)},
        {P(4, 4), P(4, 5)}, {P(4, 5), P(4, 6)},  {P(4, 7), P(4, 8)}, {P(4, 8), P(4, 8)}, {P(0, 1), P(0, 1)},
        {P(5, 1), P(5, 1)},
    };
    for (const C& c : cases) EXPECT_EQ(report::token_end(ls, c.at), c.want) << c.at.line << ":" << c.at.col;
}

TEST(DefaultHelp, Table) {
    // Rows sharing a rule differ in the message, because syntax help is built from its "expected
    // X, found Y" form. A message with two "found" parts, or none, gets the general text.
    struct C {
        const char* rule;
        const char* message;
        bool warning;
        std::optional<std::string> help;  // set by the producer
        std::optional<std::string> want;
    } cases[] = {
        {"gram.syntax.1", "expected an expression, found the keyword `return`", false, std::nullopt,
         "write an expression here; `return` starts a statement, so it goes at the start of its own line"},
        {"gram.syntax.1", "expected an expression, found the keyword `else`", false, std::nullopt,
         "write an expression here, in place of the keyword `else`"},
        {"gram.syntax.1", "expected `)`, found `,`", false, std::nullopt, "write `)` here, in place of `,`"},
        {"gram.syntax.1", "expected a, found b, found c", false, std::nullopt,
         "write the code on its own line, one statement per line; `zyl card` shows each form"},
        {"gram.syntax.1", "missing name", false, std::nullopt,
         "write the code on its own line, one statement per line; `zyl card` shows each form"},
        {"mod.unit.1", "m", true, std::nullopt, std::nullopt},
        {"mod.unit.1", "m", false, std::nullopt, "names are unique within a module; rename one"},
        {"mod.unit.1", "m", false, "", ""},
        {"expr.call.3", "m", false, std::nullopt, std::nullopt},
        {"lex.str.1", "m", false, std::nullopt,
         "escapes are `\\n \\t \\r \\0 \\\\ \\\" \\' \\{ \\u{...}`; `{expression}` interpolates"},
        {"trait.std.2", "m", false, std::nullopt, "`impl Trait for Type` then each method; `zyl api FILE` lists the traits"},
    };
    for (const C& c : cases) {
        report::Diag d = D(c.rule, P(1, 1), c.message);
        d.warning = c.warning;
        d.help = c.help;
        // A help already set is kept even when it is empty: the row with "" must give "" back and
        // not the rule's default.
        EXPECT_EQ(report::with_default_help(d).help, c.want) << c.rule << " / " << c.message;
    }
}

}  // namespace report_cases
