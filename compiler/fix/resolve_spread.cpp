// A list literal with spreads rewritten as a chain of concat calls.
#include "fix/resolvers.hpp"
#include "fix/scan.hpp"
#include "host/text.hpp"

namespace zyl::fix {

std::optional<Edit> resolve_spread(const Edit& e, const Lines& lines) {
    if (e.pos.line < 1 || e.pos.line > static_cast<int64_t>(lines.size())) return std::nullopt;
    const Line& line = lines[e.pos.line - 1];
    int64_t at = e.pos.col - 1;
    if (at < 1 || at >= static_cast<int64_t>(line.size())) return std::nullopt;
    // The backward scan below does not know strings, so a bracket inside one before the spread
    // would mislead it.
    if (text::contains(text::from_chars(line), "#") || text::contains(text_of(line, 0, at), "\"")) return std::nullopt;

    int64_t lb = -1, depth = 0;
    // Going left, a closer enters a nested group and its opener leaves it. In `[f(a), ...b]` the
    // `)` lifts `depth` to 1, the `(` brings it back to 0, and the `[` is the list's own. An
    // unmatched `(` met first means the spread is a call's argument.
    for (int64_t k = at - 1; k >= 0; --k) {
        char32_t c = line[k];
        if (c == U']' || c == U')') {
            ++depth;
        } else if (depth == 0 && c == U'(') {
            return std::nullopt;
        } else if (depth == 0 && c == U'[') {
            lb = k;
            break;
        } else if (c == U'[' || c == U'(') {
            --depth;
        }
    }
    if (lb < 0) return std::nullopt;
    auto after = skip_brackets(line, lb);
    if (!after) return std::nullopt;
    int64_t rb = *after - 1;

    std::vector<std::string> items;
    int64_t from = lb + 1;
    for (int64_t comma : top_level(line, lb + 1, rb, U',')) {
        items.push_back(trim_text(line, from, comma));
        from = comma + 1;
    }
    items.push_back(trim_text(line, from, rb));
    // A trailing comma, as in `[...a, b,]`, leaves one empty item at the end. Empty items
    // elsewhere are refused below.
    if (items.size() > 1 && items.back().empty()) items.pop_back();

    std::vector<std::string> parts, run;
    int64_t spreads = 0;
    auto close_run = [&] {
        if (!run.empty()) parts.push_back("[" + text::join(run, ", ") + "]");
        run.clear();
    };
    for (const std::string& item : items) {
        if (item.empty()) return std::nullopt;
        if (text::starts_with(item, "...")) {
            Line rest = text::chars(item.substr(3));
            Line op = text::chars(trim_text(rest, 0, static_cast<int64_t>(rest.size())));
            if (op.empty()) return std::nullopt;
            // The operand must be a single atom to its end, because `.concat(` is appended to it
            // as text and would bind to only the last part of `a + b`.
            auto end = atom_after(op, 0);
            if (!end || *end != static_cast<int64_t>(op.size())) return std::nullopt;
            // Plain items gathered so far go in ahead of the spread, which keeps the written
            // order.
            close_run();
            parts.push_back(text::from_chars(op));
            ++spreads;
        } else {
            run.push_back(item);
        }
    }
    close_run();
    if (spreads == 0) return std::nullopt;
    // `[1, ...a, 2, 3]` has the parts `[1]`, `a` and `[2, 3]`, and becomes
    // `[1].concat(a).concat([2, 3])`.
    std::string t = parts.front();
    for (size_t k = 1; k < parts.size(); ++k) t += ".concat(" + parts[k] + ")";
    return placed(e, lb, *after, t);
}

}  // namespace zyl::fix
