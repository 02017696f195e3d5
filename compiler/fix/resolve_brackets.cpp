// Fixes that add or remove one pair of brackets: a one-element list passed
// for its element, parenthesised names before `:=`, an `else` in an index,
// an object literal's braces made a struct's call.
#include "fix/resolvers.hpp"
#include "fix/scan.hpp"
#include "host/text.hpp"

namespace zyl::fix {

// The one element inside the bracket at the edit's place, the bracket's
// pair taken off; `[x]` only where an argument ends after it.
static std::optional<Edit> one_inside(const Edit& e, const Lines& lines, char32_t open) {
    const Line* lp = line_of(e, lines);
    if (!lp) return std::nullopt;
    const Line& line = *lp;
    int64_t n = static_cast<int64_t>(line.size());
    int64_t lb = e.pos.col - 1;
    if (lb < 0 || lb >= n || line[lb] != open) return std::nullopt;
    auto found = call_args(line, lb);
    if (!found || found->args.size() != 1 || found->args[0].empty()) return std::nullopt;
    if (open == U'[' && (found->close + 1 >= n || (line[found->close + 1] != U')' && line[found->close + 1] != U',')))
        return std::nullopt;
    const std::string& arg = found->args[0];
    if (has_word(text::chars(arg), "for")) return std::nullopt;
    return placed(e, lb, found->close + 1, arg);
}

std::optional<Edit> resolve_unbracket_one(const Edit& e, const Lines& lines) { return one_inside(e, lines, U'['); }

// `else { 0 }`, `|x| { x > 2 }`: braces around a value, a set of one
// element where the element is wanted.
std::optional<Edit> resolve_unbrace_one(const Edit& e, const Lines& lines) { return one_inside(e, lines, U'{'); }

std::optional<Edit> resolve_unparen(const Edit& e, const Lines& lines) {
    const Line* lp = line_of(e, lines);
    if (!lp) return std::nullopt;
    const Line& line = *lp;
    int64_t n = static_cast<int64_t>(line.size());
    int64_t open = e.pos.col - 1;
    if (open > 0 && open < n && line[open] != U'(' && line[open - 1] == U'(') --open;
    int64_t lead = lead_spaces(line);
    if (lead < n && line[lead] == U'(') open = lead;
    if (open < 0 || open >= n || line[open] != U'(') return std::nullopt;
    auto after = skip_brackets(line, open);
    if (!after) return std::nullopt;
    int64_t k = *after;
    while (k < n && line[k] == U' ') ++k;
    if (!starts_at(line, k, ":=")) return std::nullopt;
    std::string inner = text_of(line, open + 1, *after - 1);
    for (char32_t c : text::chars(inner))
        if (!is_word(c) && c != U',' && c != U' ') return std::nullopt;
    if (!text::contains(inner, ",")) return std::nullopt;
    return placed(e, open, *after, inner);
}

std::optional<Edit> resolve_paren_index(const Edit& e, const Lines& lines) {
    const Line* lp = line_of(e, lines);
    if (!lp) return std::nullopt;
    const Line& line = *lp;
    int64_t stop = e.pos.col - 1;
    if (stop < 2 || stop >= static_cast<int64_t>(line.size())) return std::nullopt;
    int64_t lb = -1, depth = 0;
    for (int64_t k = stop - 1; k >= 0; --k) {
        char32_t c = line[k];
        if (c == U'\'') return std::nullopt;
        if (c == U'"') {
            auto q = rposition(line, k, U'"');
            if (!q || text::contains(text_of(line, *q, k), "\\")) return std::nullopt;
            k = *q;  // the loop steps to just before the opening quote
            continue;
        }
        if (c == U')' || c == U']') {
            ++depth;
        } else if (depth == 0 && c == U'[') {
            lb = k;
            break;
        } else if (depth == 0 && c == U'(') {
            return std::nullopt;
        } else if (c == U'(' || c == U'[') {
            --depth;
        }
    }
    if (lb < 0) return std::nullopt;
    auto after = skip_brackets(line, lb);
    if (!after) return std::nullopt;
    return placed(e, lb + 1, *after - 1, "(" + text_of(line, lb + 1, *after - 1) + ")");
}

namespace {

// The index just after the string literal whose quote is at i (holes and
// the strings inside them stepped over), or none when it doesn't close.
std::optional<int64_t> string_after(const Line& line, int64_t i) {
    int64_t n = static_cast<int64_t>(line.size()), holes = 0;
    for (int64_t k = i + 1; k < n; ++k) {
        char32_t c = line[k];
        if (c == U'\\') {
            ++k;
        } else if (holes > 0 && c == U'"') {
            auto end = string_after(line, k);
            if (!end) return std::nullopt;
            k = *end - 1;
        } else if (c == U'{') {
            ++holes;
        } else if (c == U'}' && holes > 0) {
            --holes;
        } else if (c == U'"' && holes == 0) {
            return k + 1;
        }
    }
    return std::nullopt;
}

}  // namespace

// `{ name: "ann", age: 3 }` closing on its line: `Student(name: "ann", age: 3)`.
std::optional<Edit> resolve_brace_call(const Edit& e, const Lines& lines) {
    const Line* lp = line_of(e, lines);
    if (!lp || e.text.empty()) return std::nullopt;
    const Line& line = *lp;
    int64_t n = static_cast<int64_t>(line.size());
    int64_t open = e.pos.col - 1;
    if (open < 0 || open >= n || line[open] != U'{') return std::nullopt;
    int64_t depth = 0;
    for (int64_t k = open; k < n; ++k) {
        char32_t c = line[k];
        if (c == U'"') {
            auto end = string_after(line, k);
            if (!end) return std::nullopt;
            k = *end - 1;
        } else if (c == U'\'') {
            return std::nullopt;
        } else if (c == U'(' || c == U'[' || c == U'{') {
            ++depth;
        } else if (c == U')' || c == U']' || c == U'}') {
            if (--depth > 0) continue;
            if (c != U'}') return std::nullopt;
            std::string inner = text::trim(text_of(line, open + 1, k));
            if (text::ends_with(inner, ",")) inner = text::trim(inner.substr(0, inner.size() - 1));
            return placed(e, open, k + 1, e.text + "(" + inner + ")");
        }
    }
    return std::nullopt;
}

}  // namespace zyl::fix
