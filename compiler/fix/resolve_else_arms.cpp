// `Ok(v) => A` over `Err(e) => B`, the last statement of a function with
// no result, as the handler block of `v := x else e`: B and a `return`
// indented below it, then A. The edit spans both arm lines; the `match`
// line itself is rewritten by the edits beside it.
#include "fix/resolvers.hpp"
#include "fix/scan.hpp"
#include "host/text.hpp"

namespace zyl::fix {

static std::optional<std::string> arm_rest(const Lines& lines, ast::Pos at, const std::string& head) {
    if (at.line < 1 || at.line > static_cast<int64_t>(lines.size()) || at.col < 1) return std::nullopt;
    std::string line = text::from_chars(lines[at.line - 1]);
    size_t from = size_t(at.col - 1);
    if (line.compare(from, head.size(), head) != 0) return std::nullopt;
    std::string rest = text::trim(line.substr(from + head.size()));
    if (rest.empty() || text::contains(rest, "#")) return std::nullopt;
    return rest;
}

std::optional<Edit> resolve_else_arms(const Edit& e, const Lines& lines) {
    if (!e.anchor || e.end.line != e.pos.line + 1 || e.pos.col < 5) return std::nullopt;
    // The text is the `Err` arm's head, a tab and what the block needs:
    // `return` after the arm's line, or `wrap` for an arm `Err(x)`, which
    // is `return x`; nothing when the arm leaves by itself.
    auto tab = e.text.find('\t');
    std::string head = e.text.substr(0, tab), mode = tab == std::string::npos ? "" : e.text.substr(tab + 1);
    auto ok = arm_rest(lines, e.pos, *e.anchor);
    auto err = arm_rest(lines, e.end, head);
    if (!ok || !err) return std::nullopt;
    std::string inner(size_t(e.pos.col - 1), ' '), outer(size_t(e.pos.col - 5), ' ');
    std::string block = inner + *err;
    if (mode == "return") {
        block += "\n" + inner + "return";
    } else if (mode == "wrap") {
        Line b = text::chars(*err);
        if (b.size() < 6 || text::from_chars(b, 0, 4) != "Err(") return std::nullopt;
        auto close = skip_brackets(b, 3);
        if (!close || *close != static_cast<int64_t>(b.size())) return std::nullopt;
        block = inner + "return " + text::trim(text::from_chars(b, 4, b.size() - 1));
    }
    int64_t last = static_cast<int64_t>(lines[e.end.line - 1].size());
    return exact(ast::Pos{e.pos.line, 1}, ast::Pos{e.end.line, last + 1}, block + "\n" + outer + *ok);
}

}  // namespace zyl::fix
