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
