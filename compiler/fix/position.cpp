// Resolvers for edits whose producer knows a position but not the extent of
// the text: a small scan of the line finds where the change belongs.
#include "fix/fix.hpp"
#include "fix/scan.hpp"
#include "host/text.hpp"

namespace zyl::fix {

static const Line* line_at(const Lines& lines, int64_t l) {
    if (l < 1 || l > static_cast<int64_t>(lines.size())) return nullptr;
    return &lines[l - 1];
}

static int64_t len(const Line& l) { return static_cast<int64_t>(l.size()); }

// Without an anchor the positions are taken as they stand. With one, the first whole-word match at
// or after the column wins: for "in" in `print in` from column 1, the hit inside `print` is
// refused and columns 7 to 9 are replaced.
std::optional<Edit> resolve_exact(const Edit& e, const Lines& lines) {
    if (!e.anchor) return exact(e.pos, e.end, e.text);
    const Line* lp = line_at(lines, e.pos.line);
    if (!lp) return std::nullopt;
    const Line& l = *lp;
    Line pat = text::chars(*e.anchor);
    int64_t n = len(pat);
    // A word boundary is asked for only on a side where the anchor itself has a word character, so
    // an anchor such as `(` may touch a name. The `n > 0` test keeps `front` and `back` off an
    // empty anchor.
    bool word_start = n > 0 && is_word(pat.front());
    bool word_end = n > 0 && is_word(pat.back());
    for (int64_t i = e.pos.col > 1 ? e.pos.col - 1 : 0; i < len(l); ++i) {
        if (i + n > len(l) || !std::equal(pat.begin(), pat.end(), l.begin() + i)) continue;
        if (word_start && i > 0 && is_word(l[i - 1])) continue;
        if (word_end && i + n < len(l) && is_word(l[i + n])) continue;
        return exact(ast::Pos{e.pos.line, i + 1}, ast::Pos{e.pos.line, i + n + 1}, e.text);
    }
    return std::nullopt;
}

// Replaces the character at the position together with the blanks before it: for the `;` at column
// 4 of `a  ;`, the edit runs from column 2 to 5.
std::optional<Edit> resolve_trim(const Edit& e, const Lines& lines) {
    const Line* lp = line_at(lines, e.pos.line);
    if (!lp) return std::nullopt;
    int64_t h = e.pos.col - 1;
    if (h < 0 || h >= len(*lp)) return std::nullopt;
    int64_t b = 0;
    while (h - b - 1 >= 0 && ((*lp)[h - b - 1] == U' ' || (*lp)[h - b - 1] == U'\t')) ++b;
    return exact(ast::Pos{e.pos.line, e.pos.col - b}, ast::Pos{e.pos.line, e.pos.col + 1}, e.text);
}

// The start is at the first operator and the end at the second. In `a < b < c` these are columns 3
// and 7; the middle is "b", and inserting "and b " at column 7 gives `a < b and b < c`.
std::optional<Edit> resolve_chain(const Edit& e, const Lines& lines) {
    const Line* lp = line_at(lines, e.pos.line);
    if (!lp || e.end.line != e.pos.line) return std::nullopt;
    const Line& l = *lp;
    int64_t k = 0;
    // Steps over the whole operator, so `<=` isn't left at the head of the middle operand.
    for (int64_t i = e.pos.col - 1; i >= 0 && i < len(l); ++i) {
        char32_t c = l[i];
        if (c != U'<' && c != U'>' && c != U'=' && c != U'!') break;
        ++k;
    }
    int64_t from = e.pos.col - 1 + k;
    int64_t to = e.end.col - 1;
    if (from < 0 || !(from < to) || to > len(l)) return std::nullopt;
    std::string middle = trim_text(l, from, to);
    if (middle.empty()) return std::nullopt;
    return exact(e.end, e.end, "and " + middle + " ");
}

// Scans to the end of the expression that starts at the position and inserts there. For `foo(a, b)
// + 1` the space inside the brackets is at depth 1 and passed; the one at index 9 stops the scan,
// so the text goes in at column 10.
std::optional<Edit> resolve_after_expr(const Edit& e, const Lines& lines) {
    const Line* lp = line_at(lines, e.pos.line);
    if (!lp) return std::nullopt;
    const Line& l = *lp;
    int64_t i = e.pos.col > 1 ? e.pos.col - 1 : 0;
    if (i >= len(l)) return std::nullopt;
    char32_t first = l[i];
    if (!is_word(first) && first != U'(' && first != U'[' && first != U'"') return std::nullopt;
    int64_t depth = 0;
    bool in_str = false;
    std::vector<int64_t> holes;  // depths saved at each open interpolation hole
    while (i < len(l)) {
        char32_t c = l[i];
        if (in_str) {
            if (c == U'\\') {
                // Together with the step below this skips the escaped character, so `\"` doesn't
                // close the string and `\{` opens no hole.
                ++i;
            } else if (c == U'"') {
                in_str = false;
            } else if (c == U'{') {
                holes.push_back(depth);
                // Depth starts again from 0 inside the hole, which is how its own `}` is told from
                // the close of a bracket opened within it.
                depth = 0;
                in_str = false;
            }
            ++i;
            continue;
        }
        if (c == U'"') {
            in_str = true;
            ++i;
            continue;
        }
        // Inside a hole only quotes and brackets count; a space, comma or colon there doesn't end
        // the outer expression.
        if (!holes.empty()) {
            if (c == U'}' && depth == 0) {
                depth = holes.back();
                holes.pop_back();
                in_str = true;
            } else if (c == U'(' || c == U'[' || c == U'{') {
                ++depth;
            } else if (c == U')' || c == U']' || c == U'}') {
                --depth;
            }
            ++i;
            continue;
        }
        if (c == U'(' || c == U'[' || c == U'{') {
            ++depth;
            ++i;
            continue;
        }
        // A colon at depth 0 ends the expression too: the format after a
        // hole's value, a map key, a label.
        if ((c == U')' || c == U']' || c == U'}' || c == U',' || c == U':') && depth == 0) break;
        if (c == U')' || c == U']' || c == U'}') {
            --depth;
            ++i;
            continue;
        }
        // A `#` stops the scan at any depth; inside an open bracket the check after the loop then
        // refuses the edit.
        if (c == U'#') break;
        if (text::is_space(c) && depth == 0) break;
        ++i;
    }
    // An expression still open when the scan stops, such as a call that runs on to the next line,
    // has no known end here.
    if (depth != 0 || in_str || !holes.empty() || i == 0) return std::nullopt;
    ast::Pos at{e.pos.line, i + 1};
    return exact(at, at, e.text);
}

std::optional<Edit> resolve_line_end(const Edit& e, const Lines& lines) {
    const Line* lp = line_at(lines, e.pos.line);
    if (!lp) return std::nullopt;
    const Line& l = *lp;
    // A string open at the line's end (a multi-line one) has no end to add to.
    auto end = closed_code_end(l);
    // The end is exclusive, so it must be above 0 before the character in front of it is read.
    if (!end || *end <= 0) return std::nullopt;
    int64_t c = *end;
    char32_t last = l[c - 1];
    // The code must end in something that can close a value. A line ending in an operator or a
    // comma gets no edit.
    if (last != U')' && last != U']' && last != U'"' && last != U'\'' && !is_word(last)) return std::nullopt;
    ast::Pos at{e.pos.line, c + 1};
    return exact(at, at, e.text);
}

std::optional<Edit> resolve_line_above(const Edit& e, const Lines& lines) {
    const Line* lp = line_at(lines, e.pos.line);
    if (!lp) return std::nullopt;
    ast::Pos at{e.pos.line, 1};
    // The line's own indent is copied in front of the text, and the newline pushes the old line
    // down intact.
    return exact(at, at, std::string(size_t(lead_spaces(*lp)), ' ') + e.text + "\n");
}

static bool blank(const Line& l) {
    for (char32_t c : l)
        if (!text::is_space(c)) return false;
    return true;
}

std::optional<Edit> resolve_after_block(const Edit& e, const Lines& lines) {
    int64_t s = e.pos.line - 1;
    int64_t count = static_cast<int64_t>(lines.size());
    if (s < 0 || s >= count) return std::nullopt;
    int64_t indent = e.pos.col - 1;
    int64_t last = s;
    for (int64_t j = s + 1; j < count; ++j) {
        const Line& l = lines[j];
        // A blank line neither ends the block nor extends it, so blanks after the body stay below
        // the inserted text.
        if (blank(l)) continue;
        int64_t lead = 0;
        while (lead < len(l) && l[lead] == U' ') ++lead;
        if (lead <= indent) break;
        last = j;
    }
    if (last + 1 < count) {
        ast::Pos at{last + 2, 1};
        return exact(at, at, e.text);
    }
    ast::Pos at{last + 1, len(lines[last]) + 1};
    std::string body = e.text;
    // With no line below to insert before, the newline goes in front and the text's last
    // character, expected to be its newline, is dropped: "x\n" is added as "\nx".
    if (!body.empty()) body = text::slice(body, 0, text::char_count(body) - 1);
    return exact(at, at, "\n" + body);
}

}  // namespace zyl::fix
