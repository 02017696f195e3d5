// String literals and interpolation holes. The code of a hole is lexed by
// the line lexer itself, so holes nest; NEST_LIMIT bounds that.
#include <deque>
#include <string_view>

#include "host/text.hpp"
#include "syntax/lex/lexer.hpp"

namespace zyl::syntax {

int64_t Lexer::string(Line line, int64_t start, int64_t line_no) {
    ast::Pos pos{line_no, start + 1};
    int64_t len = static_cast<int64_t>(line.size());
    // Most strings have no escape and no hole: their text is the line's.
    int64_t end = start + 1;
    while (end < len && line[end] != '"' && line[end] != '\\' && line[end] != '{') ++end;
    if (end < len && line[end] == '"') {
        push_text(TokTag::Str, TokText(text_of(line, start + 1, end)), pos);
        return end + 1;
    }
    // A buffer per hole depth, kept from string to string: a fresh one would
    // grow by doubling in every literal. A deque, so that a deeper string's
    // buffer doesn't move the outer ones.
    thread_local std::deque<Chars> value_bufs;
    if (value_bufs.size() <= static_cast<size_t>(in_interp)) value_bufs.resize(static_cast<size_t>(in_interp) + 1);
    Chars& value = value_bufs[static_cast<size_t>(in_interp)];
    value.clear();
    std::vector<Part> parts;
    size_t mark = holes.size();
    auto close = content(line, start + 1, len, line_no, true, value, parts);
    if (close) {
        std::vector<ast::Pos> found(holes.begin() + static_cast<std::ptrdiff_t>(mark), holes.end());
        holes.resize(mark);
        if (!found.empty()) placeholders(line, start, *close, line_no, found);
        push(string_token(value, std::move(parts)), pos);
        return *close + 1;
    }
    holes.resize(mark);
    unterminated(line, start, line_no);
    return len;
}

// A string (plain or raw) that its line doesn't close.
void Lexer::unterminated(Line line, int64_t start, int64_t line_no) {
    fixable(rules::code(Rule::lex_str_1), {line_no, start + 1}, "unterminated string literal",
            "close the string with `\"`", "close the string");
    attach({fix::insert({line_no, string_end(line, start) + 1}, "\"")});
    forget_line_brackets(line_no);
}

namespace {

// The `)` that closes a Swift hole opened just before `from`, or -1 when the
// text up to it isn't plain code of one line. A plain quoted text in the
// hole (`\(xs.joined(separator: ", "))`) is code a brace hole holds too.
int64_t swift_hole_close(Line line, int64_t to, int64_t from) {
    int64_t depth = 0;
    for (int64_t j = from; j < to; ++j) {
        char32_t c = line[j];
        if (c == '"') {
            int64_t k = j + 1;
            while (k < to && line[k] != '"' && line[k] != '\\' && line[k] != '{' && line[k] != '}') ++k;
            if (k >= to || line[k] != '"') return -1;
            j = k;
            continue;
        }
        if (c == '\\' || c == '{' || c == '}') return -1;
        if (c == '(') ++depth;
        if (c == ')' && depth-- == 0) return j;
    }
    return -1;
}

}  // namespace

std::optional<int64_t> Lexer::content(Line line, int64_t i, int64_t to, int64_t line_no, bool quoted, Chars& value,
                                      std::vector<Part>& parts) {
    bool reported_empty = false;
    while (i < to) {
        char32_t c = line[i];
        ast::Pos here{line_no, i + 1};
        if (c == '"' && quoted) return i;
        if (c == '\\' && i + 1 < to && line[i + 1] == '(') {
            // Swift's `\(name)` is a hole: dropping the backslash alone would
            // print the parenthesised name as text.
            int64_t close = swift_hole_close(line, to, i + 2);
            if (close > i + 2) {
                fixable(rules::code(Rule::lex_str_1), here, "unknown escape sequence `\\(`",
                        "ZYL interpolates with braces: `{name}`", "write the hole with braces");
                attach({fix::span(here, {line_no, i + 3}, "{"), fix::span({line_no, close + 1}, {line_no, close + 2}, "}")});
                value.push_back('(');
                i += 2;
                continue;
            }
            // A hole of code this fix can't move (a brace in it): named, not
            // kept as text, which would print the code.
            if (text::is_alpha(at(line, i + 2)) || at(line, i + 2) == '_') {
                error(rules::code(Rule::lex_str_1), here, "unknown escape sequence `\\(`",
                      "ZYL interpolates with braces: write the hole as `{...}`, a function literal in it as `|x| ...`");
                value.push_back('(');
                i += 2;
                continue;
            }
        }
        if (c == '\\') {
            Escaped e = escape(line, i, line_no);
            if (e.ch) value.push_back(*e.ch);
            i = e.next;
            continue;
        }
        if (c != '{') {
            value.push_back(c);
            ++i;
            continue;
        }
        int64_t close = find_close(line, to, i);
        if (close == TOO_DEEP) {
            too_deep(here);
            forget_line_brackets(line_no);
            return quoted ? std::optional<int64_t>(to) : std::nullopt;
        }
        if (brace_is_text(line, to, i, close, quoted)) {
            // `"{"x"}"`: escaping the brace alone leaves the inner quotes to
            // end the string. Escaped too, the text reads `{"x"}`, though the
            // writer may have meant the hole's value `x`: only shown.
            bool inner = quoted && close >= 0 && at(line, i + 1) == '"';
            std::vector<fix::Edit> edits{fix::insert(here, "\\")};
            for (int64_t k = i + 1; inner && k < close; ++k) {
                if (line[k] == '\\' || line[k] == '{') edits.clear(), inner = false;
                else if (line[k] == '"') edits.push_back(fix::insert({line_no, k + 1}, "\\"));
            }
            report(rules::code(Rule::lex_str_2), here, "this `{` in a string is a literal brace, not an interpolation",
                   "write `\\{` for every literal brace in a string and `\\\"` for a quote inside one; `}` is never escaped",
                   !edits.empty(), edits.empty() ? "" : inner ? "escape the brace and the quotes" : "escape the literal brace");
            attach(std::move(edits));
            value.push_back('{');
            ++i;
            continue;
        }
        if (close < 0) {
            if (!quote_escape_report(line, to, i, line_no)) {
                fixable(rules::code(Rule::lex_str_2), here, "this `{` in a string is never closed",
                        "close it with `}`, or write `\\{` for a literal brace", "write `\\{` for a literal brace");
                attach({fix::insert(here, "\\")});
            }
            forget_line_brackets(line_no);
            return quoted ? std::optional<int64_t>(to) : std::nullopt;
        }
        if (looks_foreign(line, i + 1, close)) {
            fixable(rules::code(Rule::lex_str_2), here,
                    "this `{` starts an interpolation, but `" + text::trim(text_of(line, i + 1, close)) +
                        "` is not an expression",
                    "write `\\{` for a literal brace: text such as JSON or C code in a string escapes each `{`",
                    "escape the braces");
            std::vector<fix::Edit> edits;
            for (int64_t k = i; k < close; ++k)
                if (line[k] == '{') edits.push_back(fix::insert({line_no, k + 1}, "\\"));
            attach(std::move(edits));
            for (int64_t k = i; k <= close; ++k) value.push_back(line[k]);
            i = close + 1;
            continue;
        }
        // Only a `$` written as such: an escape that gives one (`\u{24}`)
        // is the way to print a dollar before a value.
        if (i > 0 && line[i - 1] == '$') {
            fixable(rules::code(Rule::lex_str_8), here, rules::message(Rule::lex_str_8),
                    "write `{name}` without the `$`; for the literal text `${` write `$\\{`, and for a `$` before "
                    "the value `\\u{24}{name}`",
                    "remove the `$`");
            attach({fix::delete_({line_no, i}, {line_no, i + 1})});
        }
        int64_t colon = spec_colon(line, close, i + 1);
        int64_t outer_doubled = doubled_hole;
        if (colon < 0 && line[i + 1] == '{') doubled_hole = in_interp + 1;
        std::vector<Token> code = sub_lex(line, i + 1, colon >= 0 ? colon : close, line_no);
        doubled_hole = outer_doubled;
        std::optional<ast::FormatSpec> spec;
        if (colon >= 0) {
            Line sc = line.subspan(static_cast<size_t>(colon + 1), static_cast<size_t>(close - colon - 1));
            spec = parse_spec(sc);
            if (!spec) {
                std::string help =
                    "a specification is `[[fill]align][+][0][width][,][.decimals][x|b|e]`, e.g. "
                    "`{n:>8}`, `{n:08}`, `{r:.2}`, `{n:,}`, `{n:b}`";
                // A blank that is no fill (`{x: y}`) is text such as YAML
                // that was never meant as a hole.
                std::string st = text_of(sc, 0, static_cast<int64_t>(sc.size()));
                size_t blank = st.find(' ');
                bool fill = blank == 0 && st.size() > 1 && std::string_view("<>^").find(st[1]) != std::string_view::npos;
                if (blank != std::string::npos && !fill) help += "; a brace meant as text is written `\\{`";
                diags.push_back(Diag{rules::code(Rule::lex_str_7),
                                     {line_no, colon + 2},
                                     "invalid format specification `" + st + "`: " + spec_why(sc),
                                     false,
                                     help,
                                     "",
                                     {}});
                type_letter_fix(sc, {line_no, close + 1});
                dotnet_spec_fix(sc, {line_no, colon + 2}, {line_no, close + 1});
            }
        }
        if (code.size() == 1) {
            if (quoted) {
                holes.push_back(here);
            } else if (!reported_empty) {
                fixable(rules::code(Rule::lex_str_2), here, "empty `{}` in a string",
                        "put an expression inside, or write `\\{` for a literal brace", "write `\\{` for a literal brace");
                attach({fix::insert(here, "\\")});
                reported_empty = true;
            }
            i = close + 1;
            continue;
        }
        // Most strings with holes have a few parts: one allocation, not a doubling per part.
        if (parts.empty()) parts.reserve(4);
        if (!value.empty()) {
            parts.push_back(Part{Part::Lit, text_of(value), {}, {}, 0});
            value.clear();
        }
        if (spec)
            parts.push_back(Part{Part::Fmt, "", std::move(code), std::move(*spec), i + 1});
        else
            parts.push_back(Part{Part::Code, "", std::move(code), {}, i + 1});
        i = close + 1;
    }
    return std::nullopt;
}

void Lexer::type_letter_fix(Line spec, ast::Pos close) {
    if (spec.empty() || diags.empty()) return;
    char32_t letter = spec.back();
    if (letter != 'f' && letter != 'd' && letter != 's') return;
    auto rest = parse_spec(spec.first(spec.size() - 1));
    if (!rest) return;
    // `f` without `.N` prints six decimals; with it the decimals are given
    // already, and a precision needs a float here as the letter did there.
    std::string with = letter == 'f' && !rest->precision ? ".6" : "";
    if (letter != 'f' && rest->precision) return;
    Diag& d = diags.back();
    d.fixed = true;
    d.fix = with.empty() ? "drop the `" + text::from_code(letter) + "`" : "write `.6` for the `f`";
    d.help = "`" + text::from_code(letter) + "` is another language's type letter; here the value's type decides";
    // A letter alone goes with its colon: `{n:d}` becomes `{n}`.
    ast::Pos at{close.line, close.col - (spec.size() == 1 ? 2 : 1)};
    d.edits = {fix::span(at, close, with)};
}

// C#'s standard number formats: `{x:F1}` is `{x:.1}`, `{n:N2}` is `{n:,.2}`
// (`N0` is `,`),
// `{n:D4}` is `{n:04}` (a letter alone takes .NET's default of two
// decimals, or no width). Offered: a tie rounds to even here.
void Lexer::dotnet_spec_fix(Line spec, ast::Pos from, ast::Pos close) {
    if (spec.empty() || diags.empty() || diags.back().fixed || spec.size() > 3) return;
    char32_t letter = spec[0];
    std::string digits;
    for (size_t k = 1; k < spec.size(); ++k) {
        if (spec[k] < '0' || spec[k] > '9') return;
        digits += char(spec[k]);
    }
    std::string with;
    if (letter == 'F' || letter == 'f') with = "." + (digits.empty() ? std::string("2") : digits);
    else if (letter == 'N' || letter == 'n') with = digits == "0" ? "," : ",." + (digits.empty() ? std::string("2") : digits);
    else if ((letter == 'D' || letter == 'd') && !digits.empty()) with = "0" + digits;
    else return;
    Diag& d = diags.back();
    d.fixed = true;
    d.fix = "write `" + with + "`" + (text::contains(with, ".") ? " (a tie rounds to even)" : "");
    d.help = "`" + text_of(spec, 0, int64_t(spec.size())) + "` is C#'s number format; here it is `" + with + "`";
    d.edits = {fix::span(from, close, with)};
}

std::vector<Token> Lexer::sub_lex(Line line, int64_t start, int64_t end, int64_t line_no) {
    std::vector<Token> code;
    if (in_interp >= NEST_LIMIT) {
        // Too deep to lex: an operand stands in for the hole's code.
        too_deep({line_no, start + 1});
        code.push_back(Token{Tok::integer(0), {line_no, start + 1}});
        code.push_back(Token{Tok::of(TokTag::Eof), {line_no, end + 1}});
        return code;
    }
    size_t base = tokens.size();
    std::vector<Open> saved = std::move(open);
    open.clear();
    ++in_interp;
    lex_line(line.first(static_cast<size_t>(end)), start, line_no);
    --in_interp;
    open = std::move(saved);
    code.reserve(tokens.size() - base + 1);  // with the Eof
    code.assign(std::make_move_iterator(tokens.begin() + static_cast<std::ptrdiff_t>(base)),
                std::make_move_iterator(tokens.end()));
    tokens.resize(base);
    code.push_back(Token{Tok::of(TokTag::Eof), {line_no, end + 1}});
    return code;
}

Tok string_token(const Chars& value, std::vector<Part> parts) {
    if (parts.empty()) return Tok::with_text(TokTag::Str, text_of(value));
    if (!value.empty()) parts.push_back(Part{Part::Lit, text_of(value), {}, {}, 0});
    return Tok::interp(std::move(parts));
}

int64_t string_end(Line line, int64_t start) {
    int64_t depth = 0;
    for (int64_t k = 0; k < start; ++k) {
        char32_t c = line[k];
        if (c == '(' || c == '[')
            ++depth;
        else if ((c == ')' || c == ']') && depth > 0)
            --depth;
    }
    int64_t e = static_cast<int64_t>(line.size());
    while (e > start + 1 && line[e - 1] == ' ') --e;
    // `print("hi)  # greet`: with a bracket left open, a `#` after a blank
    // that follows the closing bracket starts a comment, not more text.
    if (depth > 0 && line[e - 1] != ')' && line[e - 1] != ']')
        for (int64_t k = e - 1; k > start + 2; --k)
            if (line[k] == '#' && line[k - 1] == ' ') {
                int64_t b = k;
                while (b > start + 1 && line[b - 1] == ' ') --b;
                if (line[b - 1] == ')' || line[b - 1] == ']') {
                    e = b;
                    break;
                }
            }
    while (e > start + 1 && depth > 0 && (line[e - 1] == ')' || line[e - 1] == ']')) {
        --e;
        --depth;
    }
    return e;
}

void Lexer::forget_line_brackets(int64_t line_no) {
    std::vector<Open> kept;
    for (auto& o : open)
        if (o.pos.line != line_no) kept.push_back(o);
    open = std::move(kept);
}

}  // namespace zyl::syntax
