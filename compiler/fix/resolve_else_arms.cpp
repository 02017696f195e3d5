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

// `match x` over an `Ok(v) =>` and an `Err(e) =>` arm, in either order,
// each its line's rest or a block below it: `v := x else e`, the `Err`
// arm's lines one level in (and the word that leaves, when given), then
// the `Ok` arm's lines at the `match`'s own depth.
std::optional<Edit> resolve_else_blocks(const Edit& e, const Lines& lines) {
    const Line* lp = line_of(e, lines);
    if (!lp || !e.anchor) return std::nullopt;
    auto tab = e.text.find('\t');
    if (tab == std::string::npos) return std::nullopt;
    std::string ok_head = *e.anchor, err_head = e.text.substr(0, tab), leave = e.text.substr(tab + 1);
    const Line& line = *lp;
    int64_t indent = e.pos.col - 1, end = code_end(line);
    if (lead_spaces(line) != indent || !starts_at(line, indent, "match ")) return std::nullopt;
    std::string scrutinee = trim_text(line, indent + 6, end);
    if (scrutinee.empty() || end != static_cast<int64_t>(line.size())) return std::nullopt;
    // The arms, by their first line; blank lines go with the arm above.
    struct Arm {
        std::string rest;                // the statement on the arm's line
        std::vector<std::string> block;  // else the lines below it, one level out
    };
    std::optional<Arm> ok, err;
    int64_t count = static_cast<int64_t>(lines.size()), arm = indent + 4, last = e.pos.line;
    Arm* cur = nullptr;
    for (int64_t k = e.pos.line; k < count; ++k) {
        const Line& l = lines[size_t(k)];
        if (is_blank(l)) {
            if (cur && !cur->block.empty()) cur->block.push_back("");
            continue;
        }
        int64_t s = lead_spaces(l);
        if (s < static_cast<int64_t>(l.size()) && l[size_t(s)] == U'\t') return std::nullopt;
        if (s <= indent) break;
        last = k + 1;
        if (s == arm) {
            bool is_ok = starts_at(l, arm, ok_head), is_err = starts_at(l, arm, err_head);
            std::optional<Arm>& slot = is_ok ? ok : err;
            if ((!is_ok && !is_err) || slot) return std::nullopt;
            int64_t h = arm + static_cast<int64_t>((is_ok ? ok_head : err_head).size());
            if (h < static_cast<int64_t>(l.size()) && l[size_t(h)] != U' ') return std::nullopt;
            slot = Arm{trim_text(l, h, code_end(l)), {}};
            cur = &*slot;
            continue;
        }
        if (!cur || s < arm + 4 || !cur->rest.empty()) return std::nullopt;
        cur->block.push_back(text_of(l, 4, static_cast<int64_t>(l.size())));
    }
    if (!ok || !err) return std::nullopt;
    for (Arm* a : {&*ok, &*err}) {
        while (!a->block.empty() && a->block.back().empty()) a->block.pop_back();
        if (a->rest.empty() == a->block.empty()) return std::nullopt;
    }
    std::string pad(size_t(indent), ' ');
    // The binding's name is the `Ok` arm's: `Ok(b) =>` gives `b`.
    std::string v = ok_head.substr(3, ok_head.size() - 3 - 4), name = err_head.substr(4, err_head.size() - 4 - 4);
    std::string out = pad + v + " := " + scrutinee + " else " + name, inner = pad + "    ";
    // A block's lines were kept one level out, which is where the handler's go.
    if (err->rest.empty()) {
        for (const auto& b : err->block) out += "\n" + b;
    } else {
        out += "\n" + inner + err->rest;
    }
    if (!leave.empty()) out += "\n" + inner + leave;
    if (ok->rest.empty()) {
        for (const auto& b : ok->block) out += "\n" + (b.empty() ? b : b.substr(4));
    } else {
        out += "\n" + pad + ok->rest;
    }
    return exact(ast::Pos{e.pos.line, 1}, ast::Pos{last, static_cast<int64_t>(lines[size_t(last - 1)].size()) + 1}, out);
}

}  // namespace zyl::fix
