// A multiple assignment `a, b = c, d` rewritten as a swap call or through
// temporaries; both values are read before either target changes.
#include <cctype>

#include "fix/resolvers.hpp"
#include "fix/scan.hpp"
#include "host/text.hpp"

namespace zyl::fix {

namespace {

struct Statement {
    int64_t first = 0, last = 0;
    std::string a, b, x, y;  // targets and values, trimmed
};

// The one plain "=" and the one comma on each side, or none.
std::optional<Statement> split_statement(const Line& line, int64_t first) {
    int64_t last = static_cast<int64_t>(line.size());
    while (last > first && line[last - 1] == U' ') --last;
    if (first >= last) return std::nullopt;
    auto eq = top_level(line, first, last, U'=');
    if (eq.size() != 1) return std::nullopt;
    auto left = top_level(line, first, eq[0], U',');
    auto right = top_level(line, eq[0] + 1, last, U',');
    if (left.size() != 1 || right.size() != 1) return std::nullopt;
    Statement s;
    s.first = first;
    s.last = last;
    s.a = trim_text(line, first, left[0]);
    s.b = trim_text(line, left[0] + 1, eq[0]);
    s.x = trim_text(line, eq[0] + 1, right[0]);
    s.y = trim_text(line, right[0] + 1, last);
    return s;
}

// An index that only a map takes (a quoted key: a map has no `swap`), or
// one that calls a function, which the swap would call once, not twice.
bool not_list_index(const std::string& index) {
    if (has_any(index, "\"'")) return true;
    for (size_t k = 1; k < index.size(); ++k)
        if (index[k] == '(' && (std::isalnum(static_cast<unsigned char>(index[k - 1])) || index[k - 1] == '_'))
            return true;
    return false;
}

bool line_in(const Edit& e, const Lines& lines) {
    return e.pos.line >= 1 && e.pos.line <= static_cast<int64_t>(lines.size());
}

}  // namespace

std::optional<Edit> resolve_tuple_swap(const Edit& e, const Lines& lines) {
    if (!line_in(e, lines)) return std::nullopt;
    const Line& line = lines[e.pos.line - 1];
    if (text::contains(text::from_chars(line), "#")) return std::nullopt;
    auto s = split_statement(line, lead_spaces(line));
    if (!s || s->a != s->y || s->b != s->x) return std::nullopt;
    auto ia = index_parts(s->a);
    auto ib = index_parts(s->b);
    if (!ia || !ib || ia->first != ib->first || not_list_index(ia->second) || not_list_index(ib->second))
        return std::nullopt;
    return placed(e, s->first, s->last, ia->first + ".swap(" + ia->second + ", " + ib->second + ")");
}

std::optional<Edit> resolve_tuple_temp(const Edit& e, const Lines& lines) {
    if (!line_in(e, lines)) return std::nullopt;
    const Line& line = lines[e.pos.line - 1];
    int64_t first = lead_spaces(line);
    if (e.pos.col - 1 != first) return std::nullopt;
    if (has_any(text::from_chars(line), "#{}")) return std::nullopt;
    auto s = split_statement(line, first);
    if (!s || !is_path(s->a) || !is_path(s->b) || s->a == s->b || s->x.empty() || s->y.empty()) return std::nullopt;
    std::string pad = text_of(line, 0, first);
    std::string t = temp_base(lines, e.pos.line);
    std::vector<std::string> out;
    if (s->x == s->b && s->y == s->a) {
        out = {t + " := " + s->a, s->a + " = " + s->b, s->b + " = " + t};
    } else if (text::contains(s->x, "(")) {
        out = {t + "_a := " + s->x, t + "_b := " + s->y, s->a + " = " + t + "_a", s->b + " = " + t + "_b"};
    } else {
        out = {t + " := " + s->y, s->a + " = " + s->x, s->b + " = " + t};
    }
    return placed(e, first, s->last, text::join(out, "\n" + pad));
}

}  // namespace zyl::fix
