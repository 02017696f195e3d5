// Macro calls left after a statement, and `for` headers written the way
// other languages write them.
#include <set>

#include "fix/fix.hpp"
#include "fix/resolvers.hpp"
#include "syntax/parse/parser.hpp"

namespace zyl::syntax {

namespace {

bool one_of_habit_loops(const std::string& s, std::initializer_list<const char*> words) {
    for (const char* w : words)
        if (s == w) return true;
    return false;
}

}  // namespace

bool Parser::macro_after_arm() {
    int64_t n = (int64_t)tokens.size();
    if (i < 1 || i + 1 >= n || !at_sym("!") || tokens[i - 1].tok.tag != TokTag::Ident || !touches(i)) return false;
    if (!sym_at_is(1, "(") && !sym_at_is(1, "[")) return false;
    return macro_call(i);
}

bool Parser::macro_call(int64_t k0) {
    std::string name = tok_text(tokens[k0 - 1].tok);
    ast::Pos np = tok_pos(k0 - 1), bang = tok_pos(k0);
    ast::Pos bang_end = tok_end(k0).value_or(bang);
    bool paren = k0 + 1 < (int64_t)tokens.size() && tokens[k0 + 1].tok.tag == TokTag::Sym &&
                 tokens[k0 + 1].tok.text == "(";
    std::string called = "ZYL has no `" + name + "!`";
    // A plain index (-1: none), which no build reads as maybe unset.
    int64_t close = -1;
    if (name == "vec" && !paren)
        if (auto c = matching(k0 + 1)) close = *c;
    // Rust's `vec![v; n]`, n copies of v: the lexer took the `;` inside the
    // brackets, so two tokens stand there alone. A value that is a number,
    // a name or a plain text is the same in every copy.
    auto text_of = [&](int64_t k) -> std::string {
        const Tok& t = tokens[k].tok;
        if (t.tag == TokTag::Int) return std::to_string(t.i());
        if (t.tag == TokTag::Ident || (t.tag == TokTag::Kw && (t.text == "true" || t.text == "false"))) return t.text;
        if (t.tag == TokTag::Str) {
            std::string v = t.text;
            for (char ch : v)
                if (ch == '"' || ch == '\\' || ch == '{' || ch == '}' || (unsigned char)ch < 0x20) return "";
            return "\"" + v + "\"";
        }
        return "";
    };
    // The count, the tokens after the value up to the `]`, stays as written;
    // it starts with what no operator joins to the value before it.
    std::string value = close > k0 + 3 ? text_of(k0 + 2) : "";
    TokTag ct = value.empty() ? TokTag::Eof : tokens[k0 + 3].tok.tag;
    bool counted = ct == TokTag::Int || ct == TokTag::Ident || (ct == TokTag::Sym && tokens[k0 + 3].tok.text == "(");
    if (counted && tok_pos(close).line == np.line) {
        error_fix(rules::code(Rule::gram_foreign_1), np, "ZYL has no `vec!`",
                  "n copies of a value are a comprehension: `[v for _ in 0..n]`", "write the comprehension",
                  {fix::span(np, tok_pos(k0 + 3), "[" + value + " for _ in 0..")});
    } else if (name == "vec" && !paren) {
        error_fix(rules::code(Rule::gram_foreign_1), np, "ZYL has no `vec!`",
                  "a list is a literal: `[1, 2]`; an empty one names its type: `List[int]()`",
                  "write the list literal", {fix::delete_(np, bang_end)});
    } else if (paren && one_of_habit_loops(name, {"println", "print", "eprintln", "eprint", "dbg"})) {
        error_fix(rules::code(Rule::gram_foreign_1), np, called,
                  "`print(value)` writes a value and a newline; text with values is interpolated: "
                  "`print(\"n is {n}\")`, with no `{}` placeholders",
                  "write `print`", {fix::span(np, bang_end, "print")});
    } else if (paren && one_of_habit_loops(name, {"assert", "assert_eq", "assert_ne", "debug_assert"})) {
        error_fix(rules::code(Rule::gram_foreign_1), np, called,
                  "`assert(cond)` and `assert_eq(a, b)` are plain calls, in an `@test` function (`zyl explain test`)",
                  "remove the `!`", {fix::delete_(bang, bang_end)});
    } else if (paren && one_of_habit_loops(name, {"panic", "unimplemented"})) {
        error_fix(rules::code(Rule::gram_foreign_1), np, called,
                  "stop the program with `unreachable(\"message\")`; a failure the caller can handle is an `error "
                  "enum` returned with `T ! E`",
                  "write `unreachable`", {fix::span(np, bang_end, "unreachable")});
    } else if (one_of_habit_loops(name, {"format", "write", "writeln"})) {
        add_error(rules::code(Rule::gram_foreign_1), np, called,
                  "build text with interpolation: `s := \"{a}-{b}\"`, with the value inside the braces and no `{}` "
                  "placeholders; a width or precision goes after a colon: `{x:>6}`, `{x:.2}`",
                  "");
    } else if (name == "matches") {
        add_error(rules::code(Rule::gram_foreign_1), np, "ZYL has no `matches!`",
                  "test with `match v` and a `pattern => true` arm, `_ => false`; or compare with `==`", "");
    } else {
        add_error(rules::code(Rule::gram_foreign_1), np, "ZYL has no macros: `" + name + "!` is not a call",
                  "call a function without the `!`: `" + name + "(...)`; there is no compile-time code generation",
                  "");
    }
    return true;
}

std::optional<Edits> Parser::js_for_edits() const {
    int64_t n = (int64_t)tokens.size();
    int64_t k = i + 1;
    if (k < n && tokens[k].tok.tag == TokTag::Ident && one_of_habit_loops(tokens[k].tok.text, {"const", "let", "var", "final"})) k++;
    // JavaScript's `for (const [k, v] of m)`: the pair's names.
    if (k < n && tokens[k].tok.tag == TokTag::Sym && tokens[k].tok.text == "[") {
        auto sq = matching(k);
        if (!sq || *sq < k + 4 || *sq + 1 >= n || !(tokens[*sq + 1].tok.tag == TokTag::Ident && tokens[*sq + 1].tok.text == "of"))
            return std::nullopt;
        for (int64_t j = k + 1; j < *sq; j++)
            if ((j - k) % 2 == 1 ? tokens[j].tok.tag != TokTag::Ident : !(tokens[j].tok.tag == TokTag::Sym && tokens[j].tok.text == ","))
                return std::nullopt;
        if ((*sq - k) % 2 != 0) return std::nullopt;
        auto close = matching(i);
        if (!close || *close + 1 >= n || !(tokens[*close + 1].tok.tag == TokTag::Newline ||
                                           (tokens[*close + 1].tok.tag == TokTag::Sym && tokens[*close + 1].tok.text == "{" &&
                                            line_ends_at(*close + 1))))
            return std::nullopt;
        ast::Pos sp = tok_pos(*sq), of = tok_pos(*sq + 1), cp = tok_pos(*close);
        return Edits{fix::delete_(tok_pos(i), tok_pos(k + 1)), fix::delete_(sp, tok_end(*sq).value_or(sp)),
                     fix::span(of, tok_end(*sq + 1).value_or(of), "in"), fix::delete_(cp, tok_end(*close).value_or(cp))};
    }
    if (k + 1 >= n || tokens[k].tok.tag != TokTag::Ident) return std::nullopt;
    // Java's `for (Shape s : shapes)`: the element's type goes too.
    auto loop_word = [&](int64_t j) {
        const Tok& w = tokens[j].tok;
        return (w.tag == TokTag::Ident && w.text == "of") || (w.tag == TokTag::Kw && w.text == "in") ||
               (w.tag == TokTag::Sym && w.text == ":");
    };
    if (k + 2 < n && tokens[k + 1].tok.tag == TokTag::Ident && loop_word(k + 2)) k++;
    // C++'s `for (const auto& x : xs)`: a reference that changes nothing is
    // the element (one that may change it is left to the report).
    else if (k + 3 < n && k > i + 1 && tokens[k - 1].tok.text == "const" && tokens[k + 1].tok.tag == TokTag::Sym &&
             tokens[k + 1].tok.text == "&" && tokens[k + 2].tok.tag == TokTag::Ident && loop_word(k + 3))
        k += 2;
    const Tok& word = tokens[k + 1].tok;
    bool of = (word.tag == TokTag::Ident && word.text == "of") || (word.tag == TokTag::Sym && word.text == ":");
    if (!of && !(word.tag == TokTag::Kw && word.text == "in")) return std::nullopt;
    auto close = matching(i);
    // The header may end in a block's `{`, which its own fix takes away.
    auto ends_header = [&](int64_t j) {
        const Tok& t = tokens[j].tok;
        return t.tag == TokTag::Newline || (t.tag == TokTag::Sym && t.text == "{" && line_ends_at(j));
    };
    if (!close || *close + 1 >= n || !ends_header(*close + 1)) return std::nullopt;
    Edits out{fix::delete_(tok_pos(i), tok_pos(k))};
    if (of) out.push_back(fix::span(tok_pos(k + 1), tok_end(k + 1).value_or(tok_pos(k + 1)), "in"));
    ast::Pos cp = tok_pos(*close);
    out.push_back(fix::delete_(cp, tok_end(*close).value_or(cp)));
    return out;
}

std::optional<Edits> Parser::tuple_for_edits() const {
    int64_t n = (int64_t)tokens.size();
    auto close = matching(i);
    if (!close || *close + 1 >= n || *close < i + 2) return std::nullopt;
    for (int64_t k = i + 1; k < *close; k++) {
        bool name_place = (k - i) % 2 == 1;
        const Tok& t = tokens[k].tok;
        if (name_place ? t.tag != TokTag::Ident : !(t.tag == TokTag::Sym && t.text == ",")) return std::nullopt;
    }
    if ((*close - i) % 2 != 0) return std::nullopt;
    const Tok& after = tokens[*close + 1].tok;
    if (!(after.tag == TokTag::Kw && after.text == "in")) return std::nullopt;
    ast::Pos cp = tok_pos(*close);
    return Edits{fix::delete_(tok_pos(i), tok_pos(i + 1)), fix::delete_(cp, tok_end(*close).value_or(cp))};
}

// Kotlin's `for ((i, x) in xs.withIndex())`: the header's parentheses and
// the names' go, `for i, x in xs.withIndex()`.
std::optional<Edits> Parser::paren_tuple_for_edits() const {
    int64_t n = (int64_t)tokens.size();
    auto outer = matching(i);
    auto inner = i + 1 < n && tokens[i + 1].tok.tag == TokTag::Sym && tokens[i + 1].tok.text == "(" ? matching(i + 1) : std::nullopt;
    if (!outer || !inner || *inner + 2 >= *outer || tok_pos(*outer).line != tok_pos(i).line) return std::nullopt;
    for (int64_t k = i + 2; k < *inner; k++) {
        const Tok& t = tokens[k].tok;
        if ((k - i) % 2 == 0 ? t.tag != TokTag::Ident : !(t.tag == TokTag::Sym && t.text == ",")) return std::nullopt;
    }
    if ((*inner - i) % 2 != 1 || *inner < i + 5) return std::nullopt;
    const Tok& after = tokens[*inner + 1].tok;
    if (!(after.tag == TokTag::Kw && after.text == "in")) return std::nullopt;
    ast::Pos ip = tok_pos(*inner), op = tok_pos(*outer);
    return Edits{fix::delete_(tok_pos(i), tok_pos(i + 2)), fix::delete_(ip, tok_end(*inner).value_or(ip)),
                 fix::delete_(op, tok_end(*outer).value_or(op))};
}

bool Parser::for_foreign(int64_t for_i, const std::vector<ast::Binder>& vars, bool& range_on) {
    range_on = false;
    std::string cur = sym_at(0);
    ast::Pos fp = tok_pos(for_i);
    int64_t n = (int64_t)tokens.size();
    if (cur == ":=" && tag_of(1) == TokTag::Ident && peek_at(1).text == "range") {
        add_error(rules::code(Rule::gram_foreign_1), fp, fix::RANGE_CLAUSE, fix::RANGE_CLAUSE_HELP, "");
        int64_t last = i + 1;
        while (last + 1 < n && tokens[last + 1].tok.tag != TokTag::Newline && tokens[last + 1].tok.tag != TokTag::Eof)
            last++;
        // Over a list the names are the index and the element, over a map
        // the key and the value: the checker writes the fix that keeps
        // that meaning once it has the type.
        bool pair = vars.size() == 2 && vars[1].name != "_";
        range_on = last > i + 1 && (pair || vars.empty());
        // Until then the fix for a list is offered.
        if (range_on && pair) {
            ast::Pos range_end = tok_end(i + 1).value_or(tok_pos(i + 1));
            if (vars[0].name == "_") {
                attach("write `for " + vars[1].name + " in`",
                       {fix::span(tok_pos(for_i + 1), range_end, vars[1].name + " in")});
            } else {
                attach("write `in` and `.enumerate()`",
                       {fix::span(here(), range_end, "in"),
                        fix::insert(tok_end(last).value_or(tok_pos(last)), ".enumerate()")});
            }
            diags.back().guess = true;
        }
        // Go's braces go first (the lines they hold read as one with the
        // header): the loop they leave is then read on.
        for (int64_t k = i + 2; range_on && k <= last; ++k) {
            const Tok& t = tokens[k].tok;
            if (t.tag != TokTag::Sym || t.text != "{" || !line_ends_at(k)) continue;
            Edits edits = brace_edits(k);
            if (!edits.empty()) {
                attach("remove the braces", edits);
                diags.back().guess = false;
            }
            break;
        }
        return true;
    }
    if (one_of_habit_loops(cur, {"<", "<=", ">", ">=", "==", "!="})) {
        error_fix(rules::code(Rule::gram_foreign_1), fp, "a `for` always has `in`: a loop on a condition is `while`",
                  "write `while cond`; `for x in xs` is for each element of a collection or range", "write `while`",
                  {fix::span(fp, tok_end(for_i).value_or(fp), "while")});
        return true;
    }
    return false;
}

const char* const kChangedLoopHelp =
    "this body changes what the condition reads, so a range loop would run another number of times: write the start "
    "as a `mut` binding, then `while` the condition, with the step at the body's end";

// Whether the block of a three-clause loop assigns, steps or takes the
// address of a name its header reads, or changes it by a method: the
// condition is tested again each time, a range's ends only once. Inside
// parentheses the lexer drops the `;`s and reads `++` as two `+`s.
bool Parser::three_clause_body_changes(int64_t for_i) const {
    static const std::set<std::string> assigns = {"=", "+=", "-=", "*=", "/=", "%=", "<<=", ">>=",
                                                  "&=", "|=", "^=", ":=", "++", "--"};
    int64_t n = (int64_t)tokens.size();
    int64_t line = tok_pos(for_i).line;
    auto sym = [&](int64_t j, const char* text) {
        return j >= 0 && j < n && tokens[j].tok.tag == TokTag::Sym && tokens[j].tok.text == text;
    };
    auto ident = [&](int64_t j) { return j >= 0 && j < n && tokens[j].tok.tag == TokTag::Ident; };
    std::set<std::string> names;
    int64_t k = for_i + 1;
    for (; k < n && tok_pos(k).line == line && !sym(k, "{"); ++k)
        // `(int i`: the type word is no name the body could change.
        if (ident(k) && !sym(k - 1, ".") && !((k == for_i + 1 || sym(k - 1, "(")) && ident(k + 1)))
            names.insert(tokens[k].tok.text);
    if (names.empty()) return false;
    auto doubled = [&](int64_t j, int64_t step) {
        return (sym(j, "+") && sym(j + step, "+")) || (sym(j, "-") && sym(j + step, "-"));
    };
    // The block: to the brace that closes the header's, or the indented lines.
    // A header ending in `++` carries its line on: the block's first line
    // joins it, and where that block ends can't be told, so only that line
    // is read.
    bool braced = sym(k, "{"), joined = false;
    int depth = 0;
    if (!braced) {
        while (k < n && tokens[k].tok.tag == TokTag::Newline) ++k;
        if (k < n && tokens[k].tok.tag != TokTag::Indent) depth = 1, joined = true;
    }
    for (; k < n; ++k) {
        const Tok& t = tokens[k].tok;
        if (t.tag == TokTag::Eof || (joined && t.tag == TokTag::Newline)) break;
        if (braced ? sym(k, "{") : t.tag == TokTag::Indent) ++depth;
        if ((braced ? sym(k, "}") : t.tag == TokTag::Dedent) && --depth <= 0) break;
        if (!ident(k) || !names.count(t.text) || sym(k - 1, ".")) continue;
        if (sym(k - 1, "&") || sym(k - 1, "++") || sym(k - 1, "--") || doubled(k - 1, -1) || doubled(k + 1, 1))
            return true;
        if (k + 1 < n && tokens[k + 1].tok.tag == TokTag::Sym && assigns.count(tokens[k + 1].tok.text)) return true;
        if (sym(k + 1, ".") && ident(k + 2) && fix::changes_by_method(tokens[k + 2].tok.text)) return true;
    }
    return false;
}

std::optional<std::string> Parser::three_clause_help(int64_t for_i) const {
    int64_t n = (int64_t)tokens.size();
    int64_t line = tok_pos(for_i).line;
    // The lexer reads each `;` as a line end of the same line.
    std::string header;
    int clauses = 1;
    for (int64_t k = for_i + 1; k < n && tok_pos(k).line == line; ++k) {
        const Tok& t = tokens[k].tok;
        if (t.tag == TokTag::Indent || t.tag == TokTag::Dedent || t.tag == TokTag::Eof) break;
        if (t.tag == TokTag::Newline) {
            header += ";";
            ++clauses;
            continue;
        }
        std::string piece = t.tag == TokTag::Int ? std::to_string(t.i()) : tok_text(t);
        // `xs.len()` reads as written, without blanks inside.
        bool tight = t.tag == TokTag::Sym && (piece == "." || piece == "(" || piece == ")" || piece == "[" ||
                                              piece == "]" || piece == ",");
        bool after_open = !header.empty() && (header.back() == '.' || header.back() == '(' || header.back() == '[');
        if (!tight && !after_open) header += " ";
        header += piece;
    }
    while (!header.empty() && header.back() == ';') {
        header.pop_back();
        --clauses;
    }
    // A block written on the header's line, `{ x += 1 }`, is no part of the step.
    if (!header.empty() && header.back() == '}') {
        size_t open = header.find(" {");
        if (open != std::string::npos) header.resize(open + 2);
    }
    // Go's brace that opens the block is no part of the step.
    if (header.size() >= 2 && header.compare(header.size() - 2, 2, " {") == 0) header.resize(header.size() - 2);
    if (clauses != 3) return std::nullopt;
    if (auto range = fix::c_for_range(header)) {
        if (!three_clause_body_changes(for_i))
            return "ZYL has no C-style `for`: write the range loop `for " + *range + "`";
        return std::string("ZYL has no C-style `for`, and ") + kChangedLoopHelp;
    }
    return "ZYL has no C-style `for`: loop over a range, `for i in 0..n` (excludes `n`) or `for i in 1..=n` (includes "
           "it); use `while` for other conditions";
}

}  // namespace zyl::syntax
