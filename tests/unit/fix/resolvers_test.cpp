// Position resolvers and call rewrites: each case is a source, an unsettled
// edit, and the source after the settled edit (none: the resolver gives up).
#include <gtest/gtest.h>

#include "fix/fix.hpp"
#include "helpers.hpp"

namespace resolvers_cases {

using namespace zyl;
using fix::Edit;

namespace {

ast::Pos P(int64_t l, int64_t c) { return ast::Pos{l, c}; }

// Unlike fixcase::Case this holds a complete edit, so a row can choose its own span, anchor and
// kind. The name only labels failures.
struct Case {
    const char* name;
    std::string src;
    Edit edit;
    std::optional<std::string> want;
};

// Resolves a row's edit, checks that it is settled, then applies it and compares the whole text.
void run(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        fix::Lines lines = fix::split_lines(c.src);
        auto r = fix::resolve(c.edit, lines);
        if (!c.want) {
            EXPECT_FALSE(r.has_value()) << c.name;
            continue;
        }
        // A failed assertion returns from run, so the remaining rows are not tried; without it the
        // next lines would read an empty result.
        ASSERT_TRUE(r.has_value()) << c.name;
        // A settled edit has the kind exact and no anchor, which means its span can be applied as
        // it stands with no further search.
        EXPECT_EQ(r->kind, "exact") << c.name;
        EXPECT_FALSE(r->anchor.has_value()) << c.name;
        // An edit whose span falls outside the source makes apply return none, which differs from
        // the wanted text and fails the row.
        EXPECT_EQ(diagtest::apply(c.src, *r), c.want) << c.name;
    }
}

}  // namespace

// In "xs = x" the anchor x is not matched inside xs, so the edit lands at column 6. Columns count
// characters, so é takes one. Trimming "f(x)  ;" at column 7 removes the two blanks along with the
// semicolon. An insertion after an expression stops before a comma or a hole's format, and one at
// the line's end goes before trailing blanks, but not after a comma.
TEST(PositionResolvers, Table) {
    // The blank line inside the match does not end its block, while the one before next() is not
    // part of it. A new arm therefore goes right after "2 => b", ahead of that blank line.
    std::string block = "match v\n    1 => a\n\n    2 => b\n\nnext()\n";
    std::vector<Case> cases = {
        // exact
        {"exact span", "let a = 1", fix::span(P(1, 5), P(1, 6), "b"), "let b = 1"},
        {"exact insert", "x", fix::insert(P(1, 1), "return "), "return x"},
        {"exact anchor skips longer word", "xs = x", fix::replace(P(1, 1), "x", "y"), "xs = y"},
        {"exact anchor is operator", "a+=b", fix::replace(P(1, 1), "+", "-"), "a-=b"},
        {"exact anchor only before pos", "x = 1 + y", fix::replace(P(1, 3), "x", "z"), std::nullopt},
        {"exact anchor line outside", "x", fix::replace(P(3, 1), "x", "z"), std::nullopt},
        {"exact anchor unicode columns", "é = x", fix::replace(P(1, 1), "x", "y"), "é = y"},
        {"unknown kind is exact", "ab", fix::make_edit(P(1, 1), P(1, 2), std::nullopt, "nonsense", "z"), "zb"},
        // trim_before
        {"trim blanks and char", "f(x)  ;", fix::trim_before(P(1, 7)), "f(x)"},
        {"trim at col 1", ";x", fix::trim_before(P(1, 1)), "x"},
        {"trim past end", "ab", fix::trim_before(P(1, 3)), std::nullopt},
        // chain
        {"chain", "a < b < c", fix::chain_fix(P(1, 3), P(1, 7)), "a < b and b < c"},
        {"chain two-char op", "a <= b <= c", fix::chain_fix(P(1, 3), P(1, 8)), "a <= b and b <= c"},
        {"chain end on other line", "a < b\n< c", fix::chain_fix(P(1, 3), P(2, 1)), std::nullopt},
        {"chain blank middle", "a <   < c", fix::chain_fix(P(1, 3), P(1, 7)), std::nullopt},
        // No-break spaces are white space too: the middle operand is the name alone.
        {"chain unicode blanks", "a <\u00a0b\u00a0< c", fix::chain_fix(P(1, 3), P(1, 7)), "a <\u00a0b\u00a0and b < c"},
        // after_expr
        {"after call before plus", "x = f(a, b) + 1", fix::after_expr_fix(P(1, 5), "?"), "x = f(a, b)? + 1"},
        {"after call unclosed", "x = f(a, b", fix::after_expr_fix(P(1, 5), "?"), std::nullopt},
        {"after nested literal in hole", "s = \"a{g(\"b c\")} d\" + 1", fix::after_expr_fix(P(1, 5), "!"),
         "s = \"a{g(\"b c\")} d\"! + 1"},
        {"after expr stops at comma", "g(f(x), y)", fix::after_expr_fix(P(1, 3), ")"), "g(f(x)), y)"},
        {"after hole value before its format", "s = \"v={f(x):>4}\"", fix::after_expr_fix(P(1, 9), "?"),
         "s = \"v={f(x)?:>4}\""},
        {"after expr bad start", "x = +1", fix::after_expr_fix(P(1, 5), "?"), std::nullopt},
        {"after expr at col 1 runs to end", "f(x)", fix::after_expr_fix(P(1, 1), "?"), "f(x)?"},
        // line_end
        {"line end after paren", "fn f(a int)   ", fix::at_line_end(P(1, 3), " ! E"), "fn f(a int) ! E   "},
        // Strings and their holes are stepped over: the end is the code's,
        // before a comment; a string still open has none.
        {"line end hash in string", "print(\"#\")", fix::at_line_end(P(1, 1), ")"), "print(\"#\"))"},
        {"line end text then comment", "return n, \"{f(\"}\")}#\"  # c", fix::at_line_end(P(1, 1), ")"),
         "return n, \"{f(\"}\")}#\")  # c"},
        {"line end open string", "s := \"\"\"ab", fix::at_line_end(P(1, 1), ")"), std::nullopt},
        {"line end comma", "f(a,", fix::at_line_end(P(1, 1), ")"), std::nullopt},
        {"line end blank line", "   ", fix::at_line_end(P(1, 1), ")"), std::nullopt},
        // after_block
        {"after block last line of file", "match v\n    1 => a", fix::after_block(P(1, 1), "    _ => todo\n"),
         "match v\n    1 => a\n    _ => todo"},
        {"after block before blank lines", block, fix::after_block(P(1, 1), "    _ => todo\n"),
         "match v\n    1 => a\n\n    2 => b\n    _ => todo\n\nnext()\n"},
        {"after block line outside", "x", fix::after_block(P(2, 1), "y\n"), std::nullopt},
    };
    run(cases);
}

TEST(PositionResolvers, ExactWithoutAnchorPassesThrough) {
    fix::Lines lines = fix::split_lines("x");
    Edit e = fix::span(P(90, 4), P(91, 2), "t");
    auto r = fix::resolve(e, lines);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->pos, e.pos);
    EXPECT_EQ(r->end, e.end);
    EXPECT_EQ(r->text, "t");
}

// Arguments are split at commas outside brackets and quotes. $* joins them into one text, so "a",
// n gives "a {n}"; $a pastes them all as written; $1 picks one, counting from 1. $r1 and $p add
// parentheses around an operation, and $b1 takes the body of a || literal.
TEST(CallRewrites, Table) {
    // An argument with quotes is refused where the template puts it inside a quoted hole. A blank
    // before the parenthesis, a call running on to the next line or an index without an argument
    // also gives none. Named calls pair names with arguments by position and give up when names
    // run short; geo.Point keeps its prefix because only the text from the anchor on is replaced.
    std::vector<Case> cases = {
        {"printf-free print", "print(\"a\", n)", fix::call_fix(P(1, 1), "print", "print($*)"), "print(\"a {n}\")"},
        {"$* no args", "print()", fix::call_fix(P(1, 1), "print", "print($*)"), "print(\"\")"},
        {"$* arg with quote", "print(f(\"a\"))", fix::call_fix(P(1, 1), "print", "print($*)"), std::nullopt},
        {"$a", "reshape(2, 3)", fix::call_fix(P(1, 1), "reshape", "reshape([$a])"), "reshape([2, 3])"},
        {"$r1 plain", "n = len(xs)", fix::call_fix(P(1, 5), "len", "$r1.len()"), "n = xs.len()"},
        {"$r1 operation", "n = len(a + b)", fix::call_fix(P(1, 5), "len", "$r1.len()"), "n = (a + b).len()"},
        {"$r1 digit first", "len(1x)", fix::call_fix(P(1, 1), "len", "$r1.len()"), "(1x).len()"},
        {"$1..$2", "for i in range(1, n)", fix::call_fix(P(1, 10), "range", "$1..$2"), "for i in 1..n"},
        {"$3 of two", "range(1, n)", fix::call_fix(P(1, 1), "range", "$3"), std::nullopt},
        {"$0", "range(1)", fix::call_fix(P(1, 1), "range", "$0"), std::nullopt},
        {"$ at end", "range(1)", fix::call_fix(P(1, 1), "range", "x$"), std::nullopt},
        {"$p with operation", "old(a + 1)", fix::call_fix(P(1, 1), "old", "$p"), "(a + 1)"},
        {"$p two args", "old(a, b)", fix::call_fix(P(1, 1), "old", "$p"), std::nullopt},
        {"$b1 literal body", "t := Task.Run(|| f(a, b))", fix::call_fix(P(1, 6), "Task.Run", "spawn $b1"),
         "t := spawn f(a, b)"},
        {"$b1 not a literal", "Task.Run(f)", fix::call_fix(P(1, 1), "Task.Run", "spawn $b1"), std::nullopt},
        {"$b1 empty body", "Task.Run(||)", fix::call_fix(P(1, 1), "Task.Run", "spawn $b1"), std::nullopt},
        {"hole guard", "f(\"x\")", fix::call_fix(P(1, 1), "f", "\"{$1}\""), std::nullopt},
        {"hole guard without quote", "f(x)", fix::call_fix(P(1, 1), "f", "\"{$1}\""), "\"{x}\""},
        {"blank before paren", "len (xs)", fix::call_fix(P(1, 1), "len", "$r1.len()"), std::nullopt},
        {"continues on next line", "len(xs,\n  ys)", fix::call_fix(P(1, 1), "len", "$r1.len()"), std::nullopt},
        {"nested commas", "f(g(a, b), [c, d], \"e, f\")", fix::call_fix(P(1, 1), "f", "$3 $2 $1"),
         "\"e, f\" [c, d] g(a, b)"},
        {"no anchor", "f(x)", fix::make_edit(P(1, 1), P(1, 1), std::nullopt, "call", "$1"), std::nullopt},
        {"brackets", "x Option[int]", fix::brackets_fix(P(1, 3), "Option", "$1?"), "x int?"},
        {"brackets needs [", "Option(int)", fix::brackets_fix(P(1, 1), "Option", "$1?"), std::nullopt},
        {"call_named", "p = Point(1, 2)", fix::call_named_fix(P(1, 5), "Point", {"x", "y"}), "p = Point(x: 1, y: 2)"},
        {"call_named qualified", "geo.Point(1, 2)", fix::call_named_fix(P(1, 1), "Point", {"x", "y"}),
         "geo.Point(x: 1, y: 2)"},
        {"call_named too few names", "Point(1, 2)", fix::call_named_fix(P(1, 1), "Point", {"x"}), std::nullopt},
    };
    run(cases);
}

// A name with fields and indexes, or a literal, can take a method call directly. An operation
// needs parentheses, or the call would bind to its last operand: a - b.len() is not (a - b).len().
// Text starting with a digit is wrapped too, and empty text gives an empty pair.
TEST(CallRewrites, Receiver) {
    EXPECT_EQ(fix::receiver("xs.items[0]"), "xs.items[0]");
    EXPECT_EQ(fix::receiver("\"ab\""), "\"ab\"");
    EXPECT_EQ(fix::receiver("a - b"), "(a - b)");
    EXPECT_EQ(fix::receiver("2x"), "(2x)");
    EXPECT_EQ(fix::receiver(""), "()");
}

}  // namespace resolvers_cases
