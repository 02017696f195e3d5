// The line view of a source text and the small scans every resolver shares.
#include <algorithm>

#include "fix/fix.hpp"
#include "host/text.hpp"

namespace zyl::fix {

// Keeps the rule that there is at least one line, so an empty text becomes a single empty line. A
// `\r` before the break is dropped: "a\r\nb" gives "a" and "b", and columns never count it.
Lines split_lines(const std::string& text) {
    Lines out;
    for (const std::string& piece : text::split(text, "\n")) {
        Line l = text::chars(piece);
        if (!l.empty() && l.back() == U'\r') l.pop_back();
        out.push_back(std::move(l));
    }
    if (out.empty()) out.push_back({});
    return out;
}

bool is_word(char32_t c) { return text::is_alpha(c) || text::is_ascii_digit(c) || c == U'_'; }

Edit exact(ast::Pos start, ast::Pos end, std::string text) {
    return Edit{start, end, std::nullopt, "exact", std::move(text)};
}

// Positions are 1-based and the end column is exclusive: in `let abc`, columns 5 to 8 give "abc".
// Lines past the last are left out, and a start line below 1 gives no pieces.
std::string span_text(const Lines& lines, ast::Pos start, ast::Pos end) {
    std::vector<std::string> pieces;
    int64_t count = static_cast<int64_t>(lines.size());
    for (int64_t n = start.line; n >= 1 && n <= end.line && n <= count; ++n) {
        const Line& l = lines[n - 1];
        int64_t size = static_cast<int64_t>(l.size());
        int64_t from = n == start.line ? start.col - 1 : 0;
        int64_t to = n == end.line ? end.col - 1 : size;
        from = std::clamp<int64_t>(from, 0, size);
        // The lower bound is `from`, so an end column before the start gives an empty piece and
        // not a negative length.
        to = std::clamp<int64_t>(to, from, size);
        pieces.push_back(text::from_chars(l, from, to));
    }
    return text::join(pieces, "\n");
}

// The result mirrors the input: `out[i][j]` is the text now under edit `j` of fix `i`.
std::vector<std::vector<std::string>> expected_texts(const std::vector<Fix>& fixes, const Lines& lines) {
    std::vector<std::vector<std::string>> out;
    for (const Fix& f : fixes) {
        std::vector<std::string> texts;
        for (const Edit& e : f.edits) texts.push_back(span_text(lines, e.pos, e.end));
        out.push_back(std::move(texts));
    }
    return out;
}

std::vector<Edit> in_source_order(const std::vector<Edit>& edits) {
    std::vector<Edit> out = edits;
    // The sort is stable and looks at start positions only, so edits at one position keep the
    // order they were given in.
    std::stable_sort(out.begin(), out.end(), [](const Edit& a, const Edit& b) {
        if (a.pos.line != b.pos.line) return a.pos.line < b.pos.line;
        return a.pos.col < b.pos.col;
    });
    return out;
}

// Index just past the literal whose opening quote is at i; the line's
// length when it never closes.
static int64_t past_quoted(const Line& l, int64_t i) {
    char32_t q = l[i];
    int64_t n = static_cast<int64_t>(l.size());
    int64_t j = i + 1;
    while (j < n && l[j] != q) j += l[j] == U'\\' ? 2 : 1;
    // A backslash as the last character moves `j` past `n`, hence the cap.
    return std::min(j + 1, n);
}

// `i` must not be negative. The length test comes first so that `std::equal` can't read past the
// line.
static bool starts_with_at(const Line& l, int64_t i, const std::string& s) {
    Line p = text::chars(s);
    if (i + static_cast<int64_t>(p.size()) > static_cast<int64_t>(l.size())) return false;
    return std::equal(p.begin(), p.end(), l.begin() + i);
}

// A position outside the text comes back unchanged; otherwise the end is at least one column
// further. A word is measured from `pos` on, so a position in mid-word covers just the rest of it.
ast::Pos token_end(const Lines& lines, ast::Pos pos) {
    if (pos.line < 1 || pos.line > static_cast<int64_t>(lines.size())) return pos;
    const Line& l = lines[pos.line - 1];
    int64_t i = pos.col - 1;
    int64_t n = static_cast<int64_t>(l.size());
    if (i < 0 || i >= n) return pos;
    char32_t c = l[i];
    int64_t len = 1;
    if (is_word(c)) {
        int64_t j = i;
        while (j < n && is_word(l[j])) ++j;
        len = j - i;
    } else if (c == U'"' || c == U'\'') {
        len = past_quoted(l, i) - i;
    } else {
        // The first match wins, so an operator must be listed before any shorter one that is its
        // prefix. With no match the token is one character.
        for (const std::string& op : OPERATOR_TOKENS()) {
            if (starts_with_at(l, i, op)) {
                len = text::char_count(op);
                break;
            }
        }
    }
    return ast::Pos{pos.line, pos.col + len};
}

static std::string trimmed(const Line& l, int64_t from, int64_t to) {
    while (from < to && text::is_space(l[from])) ++from;
    while (to > from && text::is_space(l[to - 1])) --to;
    return text::from_chars(l, from, to);
}

// `open` must be the index of the opening bracket. For `f(a, g(b, c))` and `open` 1, the comma at
// depth 2 is passed over, giving "a" and "g(b, c)" with `close` 12. A call that doesn't close on
// this line gives none.
std::optional<CallArgs> call_args(const Line& line, int64_t open) {
    int64_t n = static_cast<int64_t>(line.size());
    if (open < 0 || open >= n) return std::nullopt;
    CallArgs out;
    int64_t start = open + 1;
    int64_t depth = 0;
    int64_t i = open;
    while (i < n) {
        char32_t c = line[i];
        if (c == U'"' || c == U'\'') {
            int64_t j = i + 1;
            while (j < n && line[j] != c) j += line[j] == U'\\' ? 2 : 1;
            // For an unclosed quote this lands past `n`, which ends the loop with no result.
            i = j + 1;
            continue;
        }
        // A function literal's parameters, `|a, b|`, at the start of an
        // argument: their commas part no arguments.
        if (c == U'|' && depth == 1 && trimmed(line, start, i).empty()) {
            int64_t j = i + 1;
            while (j < n && line[j] != U'|') ++j;
            i = j + 1;
            continue;
        }
        if (c == U'(' || c == U'[' || c == U'{') {
            ++depth;
        } else if (c == U')' || c == U']' || c == U'}') {
            if (depth == 0) return std::nullopt;
            if (--depth == 0) {
                std::string last = trimmed(line, start, i);
                // `()` has no arguments, but `(a,)` has two, the second one empty.
                if (!last.empty() || !out.args.empty()) out.args.push_back(last);
                out.close = i;
                return out;
            }
        } else if (c == U',' && depth == 1) {
            out.args.push_back(trimmed(line, start, i));
            start = i + 1;
        }
        ++i;
    }
    return std::nullopt;
}

// The pointer refers into `lines`, so it is good only while that vector lives unchanged.
const Line* line_of(const Edit& e, const Lines& lines) {
    if (e.pos.line < 1 || e.pos.line > static_cast<int64_t>(lines.size())) return nullptr;
    return &lines[e.pos.line - 1];
}

}  // namespace zyl::fix
