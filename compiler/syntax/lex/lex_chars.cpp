// Escapes, character literals, and lifetimes written the way Rust writes
// them (reported and skipped).
#include "host/text.hpp"
#include "syntax/lex/lexer.hpp"

namespace zyl::syntax {

static int hex_digit_value(char32_t c) {
    if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
    return -1;
}

std::optional<char32_t> hex_char(Line line, int64_t from, int64_t to) {
    if (from >= to) return std::nullopt;
    int64_t v = 0;
    for (int64_t k = from; k < to; ++k) {
        int d = hex_digit_value(line[k]);
        // Testing v before it is multiplied keeps a long run of digits from overflowing, while
        // leading zeros may be of any length.
        if (d < 0 || v > 0x10FFFF) return std::nullopt;
        v = v * 16 + d;
    }
    // The last digit can still pass the limit: `110000` leaves the loop as 0x110000 and is refused
    // here, as are the surrogates.
    if (v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return std::nullopt;
    return static_cast<char32_t>(v);
}

// Whether `\c` most likely stands for a backslash and c in the text (a
// pattern such as `\d` or `\.`). Letters and digits that other languages
// read as control characters, code points or octal (`\b`, `\x41`, `\u0041`,
// `\1`) are left to the user.
static bool keeps_backslash(char32_t c) {
    // Digits go first, because the is_alpha test below would otherwise count them as punctuation
    // and return true.
    if (c >= '0' && c <= '9') return false;
    if (!text::is_alpha(c)) return true;
    static constexpr std::u32string_view OTHER_ESCAPES = U"abefvxuUNo";
    return c >= 128 || OTHER_ESCAPES.find(c) == std::u32string_view::npos;
}

// `i` is the index of the backslash. The result holds the character, or nullopt after an error,
// and the index just past what was read.
Escaped Lexer::escape(Line line, int64_t i, int64_t line_no, bool in_char) {
    ast::Pos pos{line_no, i + 1};
    int64_t len = static_cast<int64_t>(line.size());
    char32_t c = at(line, i + 1);
    if (i + 1 < len) {
        switch (c) {
            case 'n': return {U'\n', i + 2};
            case 't': return {U'\t', i + 2};
            case 'r': return {U'\r', i + 2};
            case '0': return {U'\0', i + 2};
            case '\\': return {U'\\', i + 2};
            case '"': return {U'"', i + 2};
            case '\'': return {U'\'', i + 2};
            case '{': return {U'{', i + 2};
            default: break;
        }
    }
    // Without a closing `}` this falls through to the unknown-escape reports. With one, even a bad
    // value resumes after the brace, so its digits aren't read again as text.
    if (c == 'u' && i + 2 < len && line[i + 2] == '{') {
        int64_t close = index_of(line, len, i + 3, '}');
        if (close >= 0) {
            auto ch = hex_char(line, i + 3, close);
            if (!ch)
                error(rules::code(Rule::lex_str_1), pos,
                      "`\\u{" + text_of(line, i + 3, close) + "}` is not a valid Unicode scalar value", "");
            return {ch, close + 1};
        }
    }
    std::string shown = i + 1 < len ? text::from_code(c) : "";
    // The span from pos to after covers just the backslash: with i = 4 it runs from column 5 to
    // column 6.
    ast::Pos after{line_no, i + 2};
    if (shown == "}") {
        fixable(rules::code(Rule::lex_str_1), pos, "unknown escape sequence `\\}`",
                "`}` needs no escape: write `}`; only `\\{` is an escape, to keep `{` from starting an interpolation",
                "remove the backslash");
        attach({fix::delete_(pos, after)});
        // The meaning is plain despite the error, so the caller still gets a character.
        return {U'}', i + 2};
    }
    const char* help = "valid escapes: \\n \\t \\r \\0 \\\\ \\\" \\' \\{ \\u{hex}";
    // In a character literal, punctuation such as `'\.'` can only mean the character itself.
    // Letters and digits get no fix here, since their meaning is unclear.
    if (i + 1 < len && in_char && !text::is_alpha(c) && !(c >= '0' && c <= '9')) {
        fixable(rules::code(Rule::lex_str_1), pos, "unknown escape sequence `\\" + shown + "`", help,
                "remove the `\\`");
        attach({fix::delete_(pos, after)});
    } else if (i + 1 < len && !in_char && keeps_backslash(c)) {
        // `"\d+\."` is a pattern: dropping the backslash would give `d+.`,
        // which matches something else, so the fix keeps it as text.
        fixable(rules::code(Rule::lex_str_1), pos, "unknown escape sequence `\\" + shown + "`", help,
                "keep the backslash: write `\\\\`");
        attach({fix::insert(pos, "\\")});
    } else {
        error(rules::code(Rule::lex_str_1), pos, "unknown escape sequence `\\" + shown + "`", help);
    }
    // A backslash that ends the line has nothing after it, so i + 2 would point past the end.
    return {std::nullopt, std::min(i + 2, len)};
}

bool needs_escaping(Line body) {
    for (char32_t c : body)
        if (c == '"' || c == '\\' || c == '{') return true;
    return false;
}

// `start` is the index of the opening quote. Each path pushes one token, so the parser still finds
// a value where a bad literal stood.
int64_t Lexer::char_literal(Line line, int64_t start, int64_t line_no) {
    ast::Pos pos{line_no, start + 1};
    int64_t len = static_cast<int64_t>(line.size());
    Escaped e;
    char32_t first = at(line, start + 1);
    if (start + 1 < len && first == '\\')
        e = escape(line, start + 1, line_no, true);
    else if (start + 1 < len && first != '\'')
        e = {first, start + 2};
    else
        e = {std::nullopt, start + 1};
    // The last test keeps `''` out: there e.next is start + 1 and the quote found is the one that
    // makes the literal empty.
    if (e.next < len && line[e.next] == '\'' && e.next > start + 1) {
        // A missing character means escape has already reported the error, so nothing more is
        // said.
        if (e.ch)
            push(Tok::character(*e.ch), pos);
        else
            push_zero(pos);
        return e.next + 1;
    }
    if (at(line, start + 1) == '\'' && at(line, start + 2) == '\'') {
        error(rules::code(Rule::lex_str_4), pos, "a `'` in a character literal must be escaped", "write '\\''");
        push_zero(pos);
        return start + 3;
    }
    int64_t q = index_of(line, len, start + 1, '\'');
    int64_t end = q >= 0 ? q + 1 : len;
    // For `'abc'` at index 0, q is 4 and end is 5, so body is the three characters from index 1.
    Line body = end - 1 > start + 1 ? line.subspan(static_cast<size_t>(start + 1), static_cast<size_t>(end - 1 - (start + 1)))
                                    : Line();
    // A lone quote ending the line gives end = start + 1; the middle test keeps it from counting
    // as its own closing quote.
    bool closed = end <= len && end > start + 1 && line[end - 1] == '\'';
    // The fix swaps just the two quotes, so it is withheld when the body holds something double
    // quotes would read differently.
    bool as_string = closed && !needs_escaping(body);
    report(rules::code(Rule::lex_str_4), pos, "a character literal holds exactly one character",
           "write a string in double quotes: \"...\"", as_string, "write it as a string");
    if (as_string)
        attach({fix::span(pos, {line_no, start + 2}, "\""), fix::span({line_no, end}, {line_no, end + 1}, "\"")});
    // With no closing quote the literal swallows the line; the brackets
    // opened on it would otherwise hold every following line open.
    if (q < 0) forget_line_brackets(line_no);
    push_zero(pos);
    return end;
}

int64_t Lexer::lifetime(Line line, int64_t start, int64_t line_no) {
    char32_t c = at(line, start + 1);
    if (!(c == '_' || text::is_alpha(c))) return -1;
    int64_t j = start + 1;
    while (name_char(at(line, j))) ++j;
    // A quote right after the name makes it a character literal such as `'a'`.
    if (at(line, j) == '\'') return -1;
    int64_t b = start - 1;
    while (b >= 0 && line[b] == ' ') --b;
    char32_t before = b >= 0 ? line[b] : U'\0';
    // A comma precedes a lifetime in `<'a, 'b>` but also a literal in a call's arguments; an
    // earlier `<` on the line tells them apart.
    bool angle_before = index_of(line, start, 0, '<') >= 0;
    if (!(before == '<' || before == '&' || (before == ',' && angle_before))) return -1;
    int64_t from = start;
    int64_t to = j;
    while (at(line, to) == ' ') ++to;
    // The comma and its spaces go too, so `<'a, T>` becomes `<T>`.
    if (at(line, to) == ',') {
        ++to;
        while (at(line, to) == ' ') ++to;
    } else if (at(line, to) == '>' && before == '<' && b == start - 1 && !tokens.empty() &&
               tokens.back().tok.tag == TokTag::Sym && tokens.back().tok.text == "<") {
        // The `<` is already a token and must be taken back, or it would stay without its `>`. In
        // `fn f<'a>(`, start is 5, and deleting indexes 4 to 7 leaves `fn f(`.
        tokens.pop_back();
        from = start - 1;
        to = to + 1;
    }
    std::string name = text_of(line, start, j);
    fix::Edit edit = fix::delete_({line_no, from + 1}, {line_no, to + 1});
    // Further lifetimes on the same line add their edit to the diagnostic just made, so one report
    // fixes them together.
    if (!diags.empty()) {
        Diag& d = diags.back();
        if (d.rule == rules::code(Rule::gram_foreign_1) && d.pos.line == line_no &&
            text::starts_with(d.message, "ZYL has no lifetimes")) {
            d.edits.push_back(edit);
            return to;
        }
    }
    fixable(rules::code(Rule::gram_foreign_1), {line_no, start + 1},
            "ZYL has no lifetimes: `" + name + "` and `<" + name + ">` are Rust's",
            "delete them: values are passed by value and a borrow never outlives its call (own.val.2), so there is "
            "nothing to name; a type parameter is `fn f[T](x T)`",
            "delete the lifetimes");
    attach({edit});
    return to;
}

}  // namespace zyl::syntax
