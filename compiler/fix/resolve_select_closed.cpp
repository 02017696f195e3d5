// A `select` with one receive arm, `v := ch.recv() =>`, and no `closed =>`:
// Go's receive goes on with the zero value once the channel is closed, so
// the closed arm is the receive arm's work with `v` bound to that value.
// With several receive arms `closed` runs only once all are closed, where
// Go would run any one of them: that select is left to its writer.
#include "fix/resolvers.hpp"
#include "fix/scan.hpp"
#include "host/text.hpp"

namespace zyl::fix {

std::optional<Edit> resolve_select_closed(const Edit& e, const Lines& lines) {
    const Line* lp = line_of(e, lines);
    if (!lp || !e.anchor) return std::nullopt;
    const Line& line = *lp;
    int64_t indent = e.pos.col - 1, count = static_cast<int64_t>(lines.size()), arm = indent + 4;
    if (lead_spaces(line) != indent || !starts_at(line, indent, "select") || code_end(line) != indent + 6)
        return std::nullopt;
    std::string head = *e.anchor + " := ";
    std::vector<std::string> work;
    std::string rest;
    bool in_recv = false, found = false;
    int64_t last = e.pos.line;
    for (int64_t k = e.pos.line; k < count; ++k) {
        const Line& l = lines[size_t(k)];
        if (is_blank(l)) continue;
        int64_t s = lead_spaces(l);
        if (s < static_cast<int64_t>(l.size()) && l[size_t(s)] == U'\t') return std::nullopt;
        if (s <= indent) break;
        last = k + 1;
        if (s == arm) {
            in_recv = false;
            std::string t = text_of(l, s, code_end(l));
            if (!text::starts_with(t, head) || !text::contains(t, ".recv() =>")) continue;
            if (found) return std::nullopt;
            found = in_recv = true;
            size_t arrow = t.find(".recv() =>");
            rest = text::trim(t.substr(arrow + 10));
            continue;
        }
        if (in_recv) work.push_back(text_of(l, 0, static_cast<int64_t>(l.size())));
    }
    if (!found || (rest.empty() == work.empty())) return std::nullopt;
    std::string inner(size_t(arm + 4), ' ');
    std::string out = "\n" + std::string(size_t(arm), ' ') + "closed =>\n" + inner + *e.anchor + " := " + e.text;
    if (!rest.empty()) out += "\n" + inner + rest;
    for (const auto& w : work) out += "\n" + w;
    int64_t len = static_cast<int64_t>(lines[size_t(last - 1)].size());
    return exact(ast::Pos{last, len + 1}, ast::Pos{last, len + 1}, out);
}

}  // namespace zyl::fix
