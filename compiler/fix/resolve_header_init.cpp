// Go's `if y := f(); y > 3`: the statement before the condition moved to a
// line of its own above the header.
#include "fix/resolvers.hpp"
#include "fix/scan.hpp"
#include "host/text.hpp"

namespace zyl::fix {

std::optional<Edit> resolve_header_init(const Edit& e, const Lines& lines) {
    const Line* lp = line_of(e, lines);
    if (!lp) return std::nullopt;
    const Line& line = *lp;
    int64_t n = static_cast<int64_t>(line.size());
    int64_t semi = e.pos.col - 1;
    int64_t indent = lead_spaces(line);
    if (semi <= indent || semi >= n || line[semi] != U';') return std::nullopt;
    std::string word;
    for (const char* w : {"if", "switch", "match"})
        if (starts_at(line, indent, std::string(w) + " ")) word = w;
    if (word.empty()) return std::nullopt;
    int64_t from = indent + static_cast<int64_t>(word.size()) + 1;
    // One `;` outside strings and brackets, with a condition after it.
    if (top_level(line, indent, n, U';').size() != 1) return std::nullopt;
    std::string init = trim_text(line, from, semi), cond = trim_text(line, semi + 1, n);
    if (cond.empty() || text::contains(cond, "#")) return std::nullopt;
    size_t bind = init.find(" := ");
    if (bind == std::string::npos) return std::nullopt;
    std::vector<std::string> names;
    for (const auto& part : text::split(init.substr(0, bind), ",")) {
        Line cs = text::chars(part);
        std::string name = trim_text(cs, 0, static_cast<int64_t>(cs.size()));
        if (name.empty()) return std::nullopt;
        for (char32_t c : text::chars(name))
            if (!is_word(c)) return std::nullopt;
        names.push_back(name);
    }
    // The names of the statement lived only in the header's chain; above
    // it they are bound for the rest of the function, so they must not be
    // used anywhere else in it.
    int64_t at = e.pos.line - 1, count = static_cast<int64_t>(lines.size());
    // A line of the function's body: blank, indented, or a comment.
    auto inside = [&](int64_t k) {
        const Line& l = lines[size_t(k)];
        return is_blank(l) || lead_spaces(l) > 0 || l[0] == U'#';
    };
    int64_t first = at;
    while (first > 0 && inside(first)) --first;
    int64_t chain_end = at + 1;
    while (chain_end < count) {
        const Line& l = lines[size_t(chain_end)];
        if (is_blank(l) || lead_spaces(l) > indent ||
            (lead_spaces(l) == indent && (starts_at(l, indent, "elif") || starts_at(l, indent, "else"))))
            ++chain_end;
        else
            break;
    }
    int64_t last = chain_end;
    while (last < count && inside(last)) ++last;
    for (int64_t k = first; k < last; ++k) {
        if (k >= at && k < chain_end) continue;
        for (const auto& name : names)
            if (has_word(lines[size_t(k)], name)) return std::nullopt;
    }
    int64_t after = semi + 1;
    while (after < n && line[after] == U' ') ++after;
    return placed(e, indent, after, init + "\n" + std::string(size_t(indent), ' ') + word + " ");
}

}  // namespace zyl::fix

namespace zyl::fix {

// Go's `go f(x)`: the task goes into a group declared above the outermost
// loop around the statement (above the statement when there is none), so
// that the group outlives every task the loop starts.
std::optional<Edit> resolve_go_task(const Edit& e, const Lines& lines) {
    const Line* lp = line_of(e, lines);
    if (!lp) return std::nullopt;
    const Line& line = *lp;
    int64_t at = e.pos.col - 1, go_line = e.pos.line - 1;
    if (at < 0 || lead_spaces(line) != at || !starts_at(line, at, "go ")) return std::nullopt;
    int64_t name = at + 3, end = code_end(line);
    int64_t open = name;
    while (open < end && is_word(line[open])) ++open;
    if (open == name || open >= end || line[open] != U'(') return std::nullopt;
    auto after = skip_brackets(line, open);
    if (!after || *after != end) return std::nullopt;
    // Blank-indented lines only: tabs are mended first.
    auto indent_of = [&](int64_t k) -> std::optional<int64_t> {
        const Line& l = lines[size_t(k)];
        int64_t s = lead_spaces(l);
        if (s < (int64_t)l.size() && l[size_t(s)] == U'\t') return std::nullopt;
        return s;
    };
    int64_t top = go_line, top_indent = at, cur = at, header = -1;
    for (int64_t k = go_line - 1; k >= 0; --k) {
        const Line& l = lines[size_t(k)];
        if (is_blank(l)) continue;
        auto s = indent_of(k);
        if (!s) return std::nullopt;
        if (*s >= cur || l[size_t(*s)] == U'#') continue;
        cur = *s;
        if (cur == 0) {
            header = k;
            break;
        }
        if (starts_at(l, cur, "for ") || starts_at(l, cur, "while ")) top = k, top_indent = cur;
    }
    if (header < 0 || !starts_at(lines[size_t(header)], 0, "fn ")) return std::nullopt;
    // One `go` of a function a round: the next one sees the group's name taken.
    for (int64_t k = header + 1; k < go_line; ++k) {
        const Line& l = lines[size_t(k)];
        if (starts_at(l, lead_spaces(l), "go ")) return std::nullopt;
    }
    int64_t last = go_line + 1, count = static_cast<int64_t>(lines.size());
    while (last < count && (is_blank(lines[size_t(last)]) || lead_spaces(lines[size_t(last)]) > 0)) ++last;
    // A Go `sync.WaitGroup` of the function becomes the group: its own fix
    // spawns the tasks.
    for (int64_t k = header; k < last; ++k)
        if (text::contains(text_of(lines[size_t(k)], 0, (int64_t)lines[size_t(k)].size()), "sync.WaitGroup"))
            return std::nullopt;
    // A group declared in a block around the loop and waited for with
    // `wait_all` (a WaitGroup's) takes the task.
    for (int64_t k = top - 1, bound = top_indent; k > header; --k) {
        const Line& l = lines[size_t(k)];
        if (is_blank(l)) continue;
        int64_t d = lead_spaces(l);
        std::string t = trim_text(l, d, code_end(l));
        if (d > bound) continue;
        bound = d;
        if (text::starts_with(t, "mut ") && text::ends_with(t, " := TaskGroup()")) {
            std::string known = t.substr(4, t.size() - 4 - 15);
            for (int64_t j = go_line + 1; j < last; ++j) {
                const Line& w = lines[size_t(j)];
                if (!is_blank(w) && lead_spaces(w) < d) break;
                if (lead_spaces(w) == d && trim_text(w, d, code_end(w)) == known + ".wait_all()?")
                    return exact(ast::Pos{go_line + 1, at + 1}, ast::Pos{go_line + 1, end + 1},
                                 known + ".add(spawn " + text_of(line, name, end) + ")");
            }
        }
    }
    std::string group;
    for (const char* w : {"g", "group", "tasks"}) {
        bool used = false;
        for (int64_t k = header; k < last && !used; ++k) used = has_word(lines[size_t(k)], w);
        if (!used) {
            group = w;
            break;
        }
    }
    if (group.empty()) return std::nullopt;
    std::string out = std::string(size_t(top_indent), ' ') + "mut " + group + " := TaskGroup()\n";
    for (int64_t k = top; k < go_line; ++k) out += text_of(lines[size_t(k)], 0, (int64_t)lines[size_t(k)].size()) + "\n";
    out += std::string(size_t(at), ' ') + group + ".add(spawn " + text_of(line, name, end) + ")";
    return exact(ast::Pos{top + 1, 1}, ast::Pos{go_line + 1, end + 1}, out);
}

}  // namespace zyl::fix
