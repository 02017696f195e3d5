// A one-character string written as a character literal, a range used as a
// list written as a comprehension, and a whole number that declares a local
// later given floats written as a float; `x.toFixed(2)` as a hole with
// two decimals.
#include "fix/resolvers.hpp"
#include "fix/scan.hpp"
#include "host/text.hpp"

namespace zyl::fix {

// At the opening quote. The quoted text must be one character or one of the escapes `\n`, `\t` and
// `\\`; anything longer fails the test for the closing quote. For `"a"` at column 5, i is 4 and
// close is 6, so characters 4 to 6 become `'a'`.
std::optional<Edit> resolve_char_literal(const Edit& e, const Lines& lines) {
    if (e.pos.line < 1 || e.pos.line > static_cast<int64_t>(lines.size())) return std::nullopt;
    const Line& src = lines[e.pos.line - 1];
    int64_t n = static_cast<int64_t>(src.size());
    int64_t i = e.pos.col - 1;
    if (i < 0 || i + 2 >= n || src[i] != U'"') return std::nullopt;
    char32_t c = src[i + 1];
    std::string body;
    int64_t close = 0;
    if (c == U'\\') {
        if (i + 3 >= n) return std::nullopt;
        char32_t x = src[i + 2];
        if (x != U'n' && x != U't' && x != U'\\') return std::nullopt;
        body = text_of(src, i + 1, i + 3);
        close = i + 3;
    } else {
        // The empty string stops here too, as its closing quote stands where the character should
        // be. A `'` would end the new literal early, and a brace in a string may belong to a hole.
        if (c == U'"' || c == U'\'' || c == U'{' || c == U'}') return std::nullopt;
        body = text_of(src, i + 1, i + 2);
        close = i + 2;
    }
    if (src[close] != U'"') return std::nullopt;
    return placed(e, i, close + 1, "'" + body + "'");
}

// At the method name after the closing bracket. In `(0..5).to_list()` i is 7 and the backward scan
// finds the bracket at 0, so `[i for i in 0..5]` takes the place of the whole expression.
std::optional<Edit> resolve_range_list(const Edit& e, const Lines& lines) {
    if (e.pos.line < 1 || e.pos.line > static_cast<int64_t>(lines.size())) return std::nullopt;
    const Line& src = lines[e.pos.line - 1];
    int64_t i = e.pos.col - 1;
    std::string method = e.anchor ? *e.anchor : "to_list";
    std::string call = method + "()";
    if (!starts_at(src, i, call)) return std::nullopt;
    if (i < 3 || src[i - 1] != U'.' || src[i - 2] != U')') return std::nullopt;
    int64_t open = -1, depth = 0;
    // The first character looked at is the `)` at i - 2, so depth is 1 before a `(` can lower it.
    // A quote ends the attempt, since brackets inside a string would upset the count.
    for (int64_t k = i - 2; k >= 0; --k) {
        char32_t c = src[k];
        if (c == U'"' || c == U'\'') return std::nullopt;
        if (c == U')') ++depth;
        if (c == U'(' && --depth == 0) {
            open = k;
            break;
        }
    }
    if (open < 0) return std::nullopt;
    std::string range = trim_text(src, open + 1, i - 2);
    if (!text::contains(range, "..")) return std::nullopt;
    bool to_list = method == "to_list" || method == "collect" || method == "to_vec";
    std::string whole = text::from_chars(src);
    std::string var;
    for (const char* cand : {"i", "k", "n", "x"}) {
        // The loop variable must not hide a name the range reads: `(0..i)` gives `[k for k in
        // 0..i]`. For the other methods the whole line is searched. With all four names taken
        // there is no edit.
        if (!uses_word(to_list ? range : whole, cand)) {
            var = cand;
            break;
        }
    }
    if (var.empty()) return std::nullopt;
    std::string t = "[" + var + " for " + var + " in " + range + "]";
    // An anchor other than the three list names is dropped from the line and `.reversed()` on the
    // new list stands in for it.
    if (!to_list) t += ".reversed()";
    return placed(e, open, i + text::char_count(call), t);
}

// At the name of `[mut] NAME := 12`, the number the whole value: `12.0`.
std::optional<Edit> resolve_float_decl(const Edit& e, const Lines& lines) {
    const Line* lp = line_of(e, lines);
    if (!lp) return std::nullopt;
    const Line& line = *lp;
    int64_t n = static_cast<int64_t>(line.size()), k = e.pos.col - 1;
    if (starts_at(line, k, "mut ")) k += 4;
    int64_t name = k;
    while (k < n && is_word(line[k])) ++k;
    // The name must be the one the edit carries, so a line that does not match is left alone.
    if (k == name || text_of(line, name, k) != e.text) return std::nullopt;
    while (k < n && line[k] == U' ') ++k;
    if (!starts_at(line, k, ":=")) return std::nullopt;
    k += 2;
    while (k < n && line[k] == U' ') ++k;
    if (k < n && line[k] == U'-') ++k;
    int64_t digits = k;
    while (k < n && line[k] >= U'0' && line[k] <= U'9') ++k;
    // The digits must run right up to the end of the code: `12 + y` and `12.5` are refused. The
    // edit is an empty span at k, so `-3` becomes `-3.0` with nothing overwritten.
    auto end = closed_code_end(line);
    if (k == digits || !end || *end != k) return std::nullopt;
    return placed(e, k, k, ".0");
}

// At the name of `RECV.toFixed(N)`: `RECV:.N` where the call is a whole
// hole, else the string `"{RECV:.N}"`.
std::optional<Edit> resolve_fixed_digits(const Edit& e, const Lines& lines) {
    const Line* lp = line_of(e, lines);
    if (!lp) return std::nullopt;
    const Line& line = *lp;
    int64_t n = static_cast<int64_t>(line.size()), at = e.pos.col - 1;
    int64_t name_end = at;
    while (name_end < n && (line[name_end] == U'_' || (line[name_end] >= U'a' && line[name_end] <= U'z') ||
                            (line[name_end] >= U'A' && line[name_end] <= U'Z')))
        ++name_end;
    // The call is rebuilt from the name and the edit's text and compared with the line, so
    // `x.toFixed( 2 )` does not match the text `2`.
    std::string call = text_of(line, at, name_end) + "(" + e.text + ")";
    if (at < 1 || line[at - 1] != U'.' || !is_fixed_digits_name(text_of(line, at, name_end)) ||
        !starts_at(line, at, call))
        return std::nullopt;
    auto start = atom_before(line, at - 1);
    if (!start) return std::nullopt;
    std::string recv = text_of(line, *start, at - 1);
    int64_t close = at + static_cast<int64_t>(text::chars(call).size());
    // `"{x.toFixed(2)}"` already has a brace on both sides and becomes `"{x:.2}"`; a bare
    // `x.toFixed(2)` needs quotes and braces of its own.
    if (*start > 0 && line[*start - 1] == U'{' && close < n && line[close] == U'}')
        return placed(e, *start, close, recv + ":." + e.text);
    return placed(e, *start, close, "\"{" + recv + ":." + e.text + "}\"");
}

}  // namespace zyl::fix
