// Fixes that add or remove one pair of brackets: a one-element list passed
// for its element, parenthesised names before `:=`, an `else` in an index.
#include "fix/resolvers.hpp"
#include "fix/scan.hpp"
#include "host/text.hpp"

namespace zyl::fix {

std::optional<Edit> resolve_unbracket_one(const Edit& e, const Lines& lines) {
    const Line* lp = line_of(e, lines);
    if (!lp) return std::nullopt;
    const Line& line = *lp;
    int64_t n = static_cast<int64_t>(line.size());
    int64_t lb = e.pos.col - 1;
    if (lb < 0 || lb >= n || line[lb] != U'[') return std::nullopt;
    auto found = call_args(line, lb);
    if (!found || found->args.size() != 1 || found->close + 1 >= n) return std::nullopt;
    char32_t next = line[found->close + 1];
    if (next != U')' && next != U',') return std::nullopt;
    const std::string& arg = found->args[0];
    if (has_word(text::chars(arg), "for")) return std::nullopt;
    return placed(e, lb, found->close + 1, arg);
}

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

}  // namespace zyl::fix
