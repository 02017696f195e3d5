// A float literal in a match pattern becomes a fresh name compared in a
// guard. The fix is certain, so anything but the simple arm shape gives none.
#include "fix/resolvers.hpp"
#include "fix/scan.hpp"
#include "host/text.hpp"

namespace zyl::fix {

static bool is_blank_char(char32_t c) { return c == U' ' || c == U'\t'; }

// The arm's line and the lines of its body below it: a new name must not
// hide a name that any of them uses. The function's lines above the arm
// count too: a name can't be shadowed, so a parameter or a local of the
// same name would make the fixed arm an error.
static std::vector<const Line*> arm_lines(const Lines& lines, int64_t index) {
    std::vector<const Line*> arm{&lines[index]};
    int64_t indent = lead_spaces(lines[index]);
    for (size_t k = index + 1; k < lines.size(); ++k) {
        if (is_blank(lines[k])) continue;
        if (lead_spaces(lines[k]) <= indent) break;
        arm.push_back(&lines[k]);
    }
    for (int64_t k = index - 1; k >= 0; --k) {
        if (is_blank(lines[k])) continue;
        arm.push_back(&lines[k]);
        if (lead_spaces(lines[k]) == 0) break;
    }
    return arm;
}

std::optional<Edit> resolve_float_guard(const Edit& e, const Lines& lines) {
    if (e.pos.line < 1 || e.pos.line > static_cast<int64_t>(lines.size())) return std::nullopt;
    const Line& line = lines[e.pos.line - 1];
    int64_t n = static_cast<int64_t>(line.size());
    int64_t start = e.pos.col - 1;
    if (start < 1 || start >= n || !text::is_ascii_digit(line[start]) || is_word(line[start - 1])) return std::nullopt;
    int64_t b = start;
    while (b > 0 && is_blank_char(line[b - 1])) --b;
    if (b > 0 && (line[b - 1] == U'-' || line[b - 1] == U'.')) return std::nullopt;
    // A float that is the whole pattern would become a bare name, which a
    // pattern reads as a variant, and a float is matched by no `match`: the
    // rewrite could only make the arm worse.
    if (b == 0) return std::nullopt;
    if (!float_spans(line, 0, start).empty()) return std::nullopt;
    auto arrow = arrow_at(line, start);
    if (!arrow) return std::nullopt;
    auto spans = float_spans(line, start, *arrow);
    if (spans.empty() || spans.front().first != start || has_bar_or_guard(line, *arrow)) return std::nullopt;

    std::vector<const Line*> arm = arm_lines(lines, e.pos.line - 1);
    std::vector<std::string> taken, conds;
    std::string out;
    int64_t k = start;
    for (size_t i = 0; i < spans.size(); ++i) {
        std::string name = guard_name(arm, taken, static_cast<int64_t>(i));
        taken.push_back(name);
        out += text_of(line, k, spans[i].first) + name;
        conds.push_back(name + " == " + text_of(line, spans[i].first, spans[i].second));
        k = spans[i].second;
    }
    int64_t tail = *arrow;
    while (tail > k && is_blank_char(line[tail - 1])) --tail;
    std::string t = out + text_of(line, k, tail) + " if " + text::join(conds, " and ") + " ";
    return exact(ast::Pos{e.pos.line, start + 1}, ast::Pos{e.pos.line, *arrow + 1}, t);
}

}  // namespace zyl::fix
