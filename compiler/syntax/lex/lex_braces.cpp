// Brace scanning inside strings, and braces used the way other languages
// use them: literal braces, JSON or C text, escaped quotes inside a hole,
// empty `{}` placeholders and `format!`.
#include <string_view>

#include "host/text.hpp"
#include "syntax/lex/lexer.hpp"

namespace zyl::syntax {

// Searches from `from` up to but not including `to`. A negative start counts as 0, and a start at
// or past `to` finds nothing.
int64_t index_of(Line line, int64_t to, int64_t from, char32_t c) {
    for (int64_t k = from < 0 ? 0 : from; k < to; ++k)
        if (line[k] == c) return k;
    return -1;
}

// `i` is the index of the opening brace; the result is the index of the brace that closes it, 6
// for `{a{b}c}` at 0. A negative result means failure: -1 when the line ends first, TOO_DEEP when
// the nesting passes the limit. The callers test only for below zero.
int64_t find_close(Line line, int64_t n, int64_t i, int64_t depth_guard) {
    if (depth_guard > NEST_LIMIT) return TOO_DEEP;
    int64_t depth = 0;
    int64_t k = i;
    while (k < n) {
        char32_t c = line[k];
        if (c == '{') {
            ++depth;
            ++k;
        } else if (c == '}') {
            if (--depth == 0) return k;
            ++k;
        } else if (c == '"') {
            // Braces in a nested string belong to that string, so it is stepped over whole. The
            // guard rises only here: it counts strings within holes, not plain braces, and bounds
            // the mutual recursion with skip_string.
            k = skip_string(line, n, k, depth_guard + 1);
            if (k < 0) return k;
        } else if (c == '\'' && k + 1 < n && line[k + 1] == '\\') {
            // The character after the backslash is at k + 2, so the search starts one further on;
            // in `'\''` the escaped quote is then not taken for the closing one. With no closing
            // quote the `'` counts as an ordinary character.
            int64_t q = index_of(line, n, k + 3, '\'');
            k = q >= 0 ? q + 1 : k + 1;
        } else if (c == '\'' && k + 2 < n && line[k + 2] == '\'') {
            // A literal such as `'}'` or `'"'` is passed over whole, or its middle would close a
            // brace or open a string.
            k += 3;
        } else {
            ++k;
        }
    }
    return -1;
}

// `start` is the index of the opening quote and the result the index just after the closing one:
// `"a{b}"` at 0 gives 6. A quote inside a hole doesn't end the string, since find_close steps over
// the hole. A failure from there is passed on unchanged.
int64_t skip_string(Line line, int64_t n, int64_t start, int64_t depth_guard) {
    if (depth_guard > NEST_LIMIT) return TOO_DEEP;
    int64_t k = start + 1;
    while (k < n) {
        char32_t c = line[k];
        if (c == '\\') {
            // This may step past `n` when the backslash is the last character; the loop then ends
            // and the string counts as unclosed.
            k += 2;
        } else if (c == '"') {
            return k + 1;
        } else if (c == '{') {
            int64_t close = find_close(line, n, k, depth_guard);
            if (close < 0) return close;
            k = close + 1;
        } else {
            ++k;
        }
    }
    return -1;
}

// Expects `{` at `i` and a quote right after it. True for `{"a"}` and for `{"a" "b"}`, where a
// second string follows; false for `{"a": 1}`, and for `{"a{x}"}`, whose string has a hole of its
// own.
bool lone_string_inside(Line line, int64_t to, int64_t i, int64_t close) {
    int64_t k = skip_string(line, to, i + 1);
    if (k < 0) return false;
    bool plain = true;
    for (int64_t j = i + 2; j < k; ++j)
        if (line[j] == '{') plain = false;
    while (k < close && line[k] == ' ') ++k;
    return (k == close && plain) || at(line, k) == '"';
}

// An escaped quote right after the brace makes it text whether or not it is closed. With a closing
// brace, only the lone string is text besides; without one, a space, `\n` or, when `quoted`, a
// quote is enough.
bool brace_is_text(Line line, int64_t to, int64_t i, int64_t close, bool quoted) {
    if (i + 1 >= to) return false;
    char32_t next = at(line, i + 1);
    if (next == '\\' && at(line, i + 2) == '"') return true;
    if (quoted && next == '"' && close >= 0 && lone_string_inside(line, to, i, close)) return true;
    if (close >= 0) return false;
    return (quoted && next == '"') || next == ' ' || (next == '\\' && at(line, i + 2) == 'n');
}

// The quotes go along with what they enclose: `"a;b" + c` leaves ` + c`, so a `;` within a string
// doesn't count. An unclosed string drops the rest.
std::string outside_strings(const std::string& t) {
    std::string out;
    bool in_string = false;
    bool escaped = false;
    for (char c : t) {
        if (!in_string) {
            if (c == '"')
                in_string = true;
            else
                out += c;
        } else if (escaped) {
            escaped = false;
        } else if (c == '\\') {
            escaped = true;
        } else if (c == '"') {
            in_string = false;
        }
    }
    return out;
}

// Whether the inside can be foreign at all: it holds a ";", or begins with a
// quote or with the first letter of one of the declaration words.
static bool may_look_foreign(Line line, int64_t from, int64_t to) {
    int64_t k = from;
    while (k < to && text::is_space(line[k])) ++k;
    if (k == to) return false;
    char32_t c = line[k];
    // These are the first letters of the words looks_foreign compares with. A word added there
    // with another first letter has to be added here as well, or text without a `;` never reaches
    // it.
    if (c == '"' || c == 'r' || c == 'f' || c == 'l' || c == 'v' || c == 'c' || c == 'i' || c == 'd') return true;
    for (; k < to; ++k)
        if (line[k] == ';') return true;
    return false;
}

bool looks_foreign(Line line, int64_t from, int64_t to) {
    if (!may_look_foreign(line, from, to)) return false;
    std::string t = text::trim(text_of(line, from, to));
    if (t.empty()) return false;
    std::string r = outside_strings(t);
    // After a leading string a `:` may begin a format spec, as in `"ab":>6`, or a JSON value. What
    // parse_spec can't read is taken as foreign.
    if (t[0] == '"') {
        std::string rs = text::trim_start(r);
        if (!rs.empty() && rs[0] == ':') {
            Chars after = text::chars(std::string_view(rs).substr(1));
            if (!parse_spec(Line(after))) return true;
        }
    }
    if (r.find(';') != std::string::npos) return true;
    // The space at the end of each word keeps names such as `letter` or `interval` from matching.
    for (const char* w : {"return ", "fn ", "let ", "var ", "const ", "int ", "void ", "func ", "def "})
        if (text::starts_with(t, w)) return true;
    return false;
}

// Gives the indexes of the backslashes, not of the quotes, in rising order; quote_escape_report
// relies on that order.
std::vector<int64_t> quote_escapes(Line line, int64_t k, int64_t to) {
    std::vector<int64_t> bs;
    while (k + 1 < to) {
        if (line[k] == '\\' && line[k + 1] == '"') {
            bs.push_back(k);
            k += 2;
        } else {
            ++k;
        }
    }
    return bs;
}

// Tries the line with the backslashes before quotes taken out, and reports only if the brace at
// `lb` then closes. False means that nothing was reported.
bool Lexer::quote_escape_report(Line line, int64_t to, int64_t lb, int64_t line_no) {
    std::vector<int64_t> bs = quote_escapes(line, lb, to);
    if (bs.empty()) return false;
    Chars clean;
    size_t r = 0;
    for (int64_t k = 0; k < to; ++k) {
        if (r < bs.size() && bs[r] == k) {
            ++r;
            continue;
        }
        clean.push_back(line[k]);
    }
    // `lb` still points at the same brace, because backslashes were taken out only from there on.
    int64_t shut = find_close(Line(clean), static_cast<int64_t>(clean.size()), lb);
    if (shut < 0) return false;
    std::vector<fix::Edit> edits;
    // bs[j] - j is where the quote stands in `clean`, as j backslashes before it are gone. For
    // `{\"a\"}` at 0, bs is 1 and 4, the quotes land at 1 and 3, and `shut` is 4, so both are
    // deleted. An escape past `shut` is in the string's text and keeps its backslash.
    for (size_t j = 0; j < bs.size(); ++j)
        if (bs[j] - static_cast<int64_t>(j) < shut)
            edits.push_back(fix::delete_({line_no, bs[j] + 1}, {line_no, bs[j] + 2}));
    fixable(rules::code(Rule::lex_str_2), {line_no, lb + 1},
            "a `\\\"` inside `{...}` in a string is not an escape: the code in the braces writes its strings with "
            "plain quotes",
            "write `" + text_of(Line(clean), lb, shut + 1) + "`; `\\\"` is only for a quote in the text outside the braces",
            "remove the backslashes before the quotes");
    attach(std::move(edits));
    return true;
}

// The arguments from k on up to the `)` that closes their list.
static TrailingArgs args_from(Line line, int64_t k) {
    // From ` a, f(b, c))` this takes `a` and `f(b, c)`: a comma splits only at depth 0. The list
    // is taken whole or not at all, so an unclosed list or an empty argument gives an empty
    // result.
    int64_t len = static_cast<int64_t>(line.size());
    int64_t begin = k;
    int64_t depth = 0;
    TrailingArgs out;
    while (k < len) {
        char32_t c = line[k];
        if (c == '"') {
            // A plain string argument (`m.get("a")`) reads the same inside a
            // hole; one with braces or escapes would not.
            int64_t e = k + 1;
            while (e < len && line[e] != '"' && line[e] != '{' && line[e] != '}' && line[e] != '\\') ++e;
            if (e >= len || line[e] != '"') return {};
            k = e + 1;
            continue;
        }
        // These would need more than counting brackets to read, or would put braces inside the
        // hole, so the whole list is given up.
        if (c == '\'' || c == '{' || c == '}' || c == '#') return {};
        if (c == '(' || c == '[') {
            ++depth;
        } else if ((c == ')' || c == ']') && depth > 0) {
            --depth;
        } else if ((c == ')' || c == ',') && depth == 0) {
            std::string t = text::trim(text_of(line, begin, k));
            // A string alone in a hole reads as literal braces (JSON text).
            if (t.empty() || t[0] == '"') return {};
            out.texts.push_back(t);
            if (c == ')') {
                out.close = k;
                return out;
            }
            begin = k + 1;
        }
        ++k;
    }
    return {};
}

// `k` is the index just after the string's closing quote. Only spaces may stand before the comma.
TrailingArgs trailing_args(Line line, int64_t k) {
    while (at(line, k) == ' ') ++k;
    if (at(line, k) != ',') return {};
    return args_from(line, k + 1);
}

// Python's `"{} and {}".format(a, b)`: the values follow in a call on the string.
static TrailingArgs format_args(Line line, int64_t k) {
    for (char32_t c : std::u32string_view(U".format("))
        if (at(line, k++) != c) return {};
    return args_from(line, k);
}

// A `.`, `,` or `%` after the string may bring values for the holes, so only without one of them
// are the braces taken as literal.
bool holes_are_text(Line line, int64_t k) {
    while (at(line, k) == ' ') ++k;
    char32_t c = at(line, k);
    return c != '.' && c != ',' && c != '%';
}

// `q` and `close` are the indexes of the string's quotes; `found` holds the position of the `{` of
// each hole, in order, and must not be empty. The cases run from literal braces, through values
// that don't match the holes in number, to values that can be moved in.
void Lexer::placeholders(Line line, int64_t q, int64_t close, int64_t line_no, const std::vector<ast::Pos>& found) {
    ast::Pos hole = found[0];
    auto escapes = [&] {
        std::vector<fix::Edit> edits;
        for (auto& p : found) edits.push_back(fix::insert(p, "\\"));
        return edits;
    };
    if (holes_are_text(line, close + 1)) {
        fixable(rules::code(Rule::lex_str_2), hole, "this `{}` in a string is literal braces, not an interpolation",
                "write `\\{}` for literal braces in a string; `}` is never escaped", "escape the literal brace");
        attach(escapes());
        return;
    }
    // The `.format(...)` form is tried first; if it gives no arguments, those after a comma are.
    TrailingArgs args = format_args(line, close + 1);
    bool method = !args.texts.empty();
    if (!method) args = trailing_args(line, close + 1);
    const char* empty_msg = "empty `{}` in a string: ZYL puts the value inside the braces";
    if (args.texts.size() != found.size()) {
        // Values follow the string, so the braces are placeholders: escaping
        // them would print `{}` instead of the values.
        report(rules::code(Rule::lex_str_2), hole, empty_msg,
               "write the expression inside, `\"total: {n}\"`, or `\\{` for a literal brace", false, "");
        return;
    }
    std::string filled;
    size_t next = 0;
    // Columns count from 1 and `k` from 0. At a hole the brace and its value are written together,
    // and the closing brace is copied on the next turn: `"{} {}"` with a and b becomes `"{a}
    // {b}"`.
    for (int64_t k = q; k <= close; ++k) {
        if (next < found.size() && found[next].col == k + 1) {
            filled += "{" + args.texts[next];
            ++next;
            // Other languages' debug format (`{:?}`, `{:#?}`): a value prints
            // as it is, and that format would be refused next.
            for (std::u32string dbg : {U":?}", U":#?}"}) {
                bool match = k + 1 + int64_t(dbg.size()) <= close + 1;
                for (size_t j = 0; match && j < dbg.size(); ++j) match = line[size_t(k + 1) + j] == dbg[j];
                if (match) {
                    // Stops on the character before the `}`, so that the loop's own step lands on
                    // the brace and copies it.
                    k += int64_t(dbg.size()) - 1;
                    break;
                }
            }
        } else {
            text::append_utf8(filled, line[k]);
        }
    }
    // The tokens before the string must end in `format`, `!` and `(`. As columns count from 1, a
    // `(` whose column equals `q` stands directly before the quote.
    size_t n = tokens.size();
    bool format_call = n >= 3 && tokens[n - 3].tok.tag == TokTag::Ident && tokens[n - 3].tok.text == "format" &&
                       tokens[n - 2].tok.tag == TokTag::Sym && tokens[n - 2].tok.text == "!" &&
                       tokens[n - 1].tok.tag == TokTag::Sym && tokens[n - 1].tok.text == "(" &&
                       tokens[n - 1].pos.col == q;
    if (format_call) {
        ast::Pos at_fmt = tokens[n - 3].pos;
        fixable(rules::code(Rule::gram_foreign_1), at_fmt,
                "ZYL has no `format!`: a string interpolates, with each value inside its braces",
                "write `" + filled + "`; a width or precision goes after a colon: `{x:>6}`, `{x:.2}`",
                "move the values into the braces");
        // The end of the span is exclusive and the `)` is in column close + 1, so + 2 takes it in
        // and the whole `format!(...)` is replaced by the string.
        attach({fix::span(at_fmt, {line_no, args.close + 2}, filled)});
        return;
    }
    // `"{}".format(x)` becomes `"{x}"`, and `print("{}", x)` becomes `print("{x}")`.
    fixable(rules::code(Rule::lex_str_2), hole, empty_msg,
            "write `" + filled + "`; a width or precision goes after a colon: `{x:>6}`, `{x:.2}`",
            "move the values into the braces");
    // The `.format(...)` call goes with its values; trailing arguments leave the
    // call's own `)` in place.
    attach({fix::span({line_no, q + 1}, {line_no, args.close + (method ? 2 : 1)}, filled)});
}

}  // namespace zyl::syntax
