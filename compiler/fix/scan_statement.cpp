// Statement scans of the multiple-assignment and spread rewrites: commas and
// assignments at the top level, indexed targets and fresh temporaries.
#include <algorithm>

#include "fix/scan.hpp"
#include "host/text.hpp"

namespace zyl::fix {

// Splits a statement at commas or assignments that stand outside strings and brackets, and checks
// the parts a rewrite wants to reuse. The positions from top_level serve as bounds for trim_text,
// whose results fit index_parts and is_path. A fresh temporary name comes from a search through
// the text of all lines.
static int64_t size_of_scan_statement(const Line& line) { return static_cast<int64_t>(line.size()); }

// Returns the positions in rising order: commas in `a, f(b, c), d` give 1 and 10, since the one
// inside the call is at depth 1.
std::vector<int64_t> top_level(const Line& line, int64_t from, int64_t to, char32_t ch) {
    std::vector<int64_t> found;
    to = std::min(to, size_of_scan_statement(line));
    int64_t depth = 0;
    int64_t k = std::max<int64_t>(from, 0);
    while (k < to) {
        char32_t c = line[k];
        if (c == U'"') {
            ++k;
            while (k < to && line[k] != U'"') k += line[k] == U'\\' ? 2 : 1;
            ++k;
            continue;
        }
        if (c == U'(' || c == U'[') {
            ++depth;
        } else if (c == U')' || c == U']') {
            --depth;
        } else if (c == ch && depth == 0 && (ch != U'=' || plain_assign(line, k))) {
            found.push_back(k);
        }
        ++k;
    }
    return found;
}

// Looks at both neighbours, because each half of `==` must fail: the first through the character
// after it, the second through the one before. The same test on the left refuses `+=`, `:=` and
// `<=`.
bool plain_assign(const Line& line, int64_t k) {
    char32_t prev = k > 0 ? line[k - 1] : U' ';
    char32_t next = k + 1 < size_of_scan_statement(line) ? line[k + 1] : U' ';
    if (next == U'=') return false;
    static const std::u32string ops = U"=!<>:+-*/%&|^";
    return ops.find(prev) == std::u32string::npos;
}

std::string trim_text(const Line& line, int64_t from, int64_t to) {
    to = std::min(to, size_of_scan_statement(line));
    from = std::max<int64_t>(from, 0);
    while (from < to && text::is_space(line[from])) ++from;
    while (to > from && text::is_space(line[to - 1])) --to;
    return text_of(line, from, to);
}

// Splits `xs[i]` into `xs` and `i`. A base that is not words and dots, nested or repeated indexes,
// and slices like `xs[1..3]` give none.
std::optional<std::pair<std::string, std::string>> index_parts(const std::string& t) {
    Line cs = text::chars(t);
    int64_t n = size_of_scan_statement(cs);
    if (n < 4 || cs[n - 1] != U']') return std::nullopt;
    int64_t open = -1;
    for (int64_t k = 0; k < n; ++k)
        if (cs[k] == U'[') {
            open = k;
            break;
        }
    if (open <= 0) return std::nullopt;
    for (int64_t k = 0; k < open; ++k)
        if (!is_word(cs[k]) && cs[k] != U'.') return std::nullopt;
    std::string inner = text_of(cs, open + 1, n - 1);
    if (inner.empty() || has_any(inner, "[]") || text::contains(inner, "..")) return std::nullopt;
    return std::make_pair(text_of(cs, 0, open), inner);
}

bool is_path(const std::string& t) {
    Line cs = text::chars(t);
    if (cs.empty() || cs.front() == U'.' || cs.back() == U'.' || text::is_ascii_digit(cs.front())) return false;
    for (char32_t c : cs)
        if (!is_word(c) && c != U'.') return false;
    return true;
}

// A plain substring search, so text in strings, comments and longer names counts as a match.
bool lines_contain(const Lines& lines, const std::string& t) {
    for (const Line& l : lines)
        if (text::contains(text::from_chars(l), t)) return true;
    return false;
}

std::string temp_base(const Lines& lines, int64_t line_no) {
    std::string l = std::to_string(line_no);
    std::string name = "tmp_" + l;
    for (int64_t n = 2; lines_contain(lines, name); ++n) name = "tmp" + std::to_string(n) + "_" + l;
    return name;
}

}  // namespace zyl::fix
