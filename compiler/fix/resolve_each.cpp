// `xs.forEach(|x| body)` alone on its line as a `for` loop over xs with the
// body below it: a literal's locals are copies, a loop's body is not, and
// both read the same elements in order.
#include "fix/resolvers.hpp"
#include "fix/scan.hpp"
#include "host/text.hpp"

namespace zyl::fix {

std::optional<Edit> resolve_each_loop(const Edit& e, const Lines& lines) {
    if (e.pos.line < 1 || e.pos.line > static_cast<int64_t>(lines.size())) return std::nullopt;
    const Line& line = lines[e.pos.line - 1];
    if (text::contains(text::from_chars(line), "#")) return std::nullopt;
    int64_t n = static_cast<int64_t>(line.size());
    int64_t last = n;
    while (last > 0 && line[last - 1] == U' ') --last;
    int64_t first = lead_spaces(line);
    int64_t dot = e.pos.col - 2;
    if (dot <= first || dot >= last || line[dot] != U'.') return std::nullopt;
    // The whole statement is the one call.
    if (line[first] == U'[') {
        // A list literal's call: the literal ends at the dot.
        auto lit = skip_brackets(line, first);
        if (!lit || *lit != dot) return std::nullopt;
    } else {
        auto whole = atom_after(line, first);
        if (!whole || *whole != last) return std::nullopt;
    }
    int64_t open = dot + 1;
    while (open < last && is_word(line[open])) ++open;
    if (open >= last || line[open] != U'(') return std::nullopt;
    auto close = skip_brackets(line, open);
    if (!close || *close != last) return std::nullopt;
    int64_t k = open + 1;
    while (k < last && line[k] == U' ') ++k;
    if (k >= last || line[k] != U'|') return std::nullopt;
    int64_t name_at = ++k;
    while (k < last && is_word(line[k])) ++k;
    if (k == name_at || k >= last || line[k] != U'|') return std::nullopt;
    std::string x = text::from_chars(line, name_at, k);
    std::string body = text::trim(text::from_chars(line, k + 1, last - 1));
    if (body.empty()) return std::nullopt;
    std::string pad = text::from_chars(line, 0, first);
    std::string recv = text::from_chars(line, first, dot);
    return placed(e, first, last, "for " + x + " in " + recv + "\n" + pad + "    " + body);
}

}  // namespace zyl::fix

namespace zyl::fix {

// `for w in xs` whose body gives `w` a new value: the loop takes `w0` and
// the body's first line copies it into `mut w`. A changed loop variable is
// a copy in the languages that write it so (the list keeps its element), and
// the copy is what changes here too.
std::optional<Edit> resolve_loop_copy(const Edit& e, const Lines& lines) {
    const Line* lp = line_of(e, lines);
    if (!lp) return std::nullopt;
    const Line& line = *lp;
    const std::string& name = e.text;
    int64_t at = e.pos.col - 1, indent = lead_spaces(line), n = static_cast<int64_t>(line.size());
    int64_t stop = at + static_cast<int64_t>(text::chars(name).size());
    if (at != indent + 4 || !starts_at(line, indent, "for " + name + " in ") || stop >= n) return std::nullopt;
    int64_t count = static_cast<int64_t>(lines.size()), body = e.pos.line;
    while (body < count && is_blank(lines[size_t(body)])) ++body;
    if (body >= count) return std::nullopt;
    const Line& first = lines[size_t(body)];
    int64_t inner = lead_spaces(first);
    if (inner <= indent || (inner < (int64_t)first.size() && first[size_t(inner)] == U'\t')) return std::nullopt;
    // The new name is free in the whole function.
    int64_t top = e.pos.line - 1;
    while (top > 0 && (is_blank(lines[size_t(top)]) || lead_spaces(lines[size_t(top)]) > 0)) --top;
    int64_t last = e.pos.line;
    while (last < count && (is_blank(lines[size_t(last)]) || lead_spaces(lines[size_t(last)]) > 0)) ++last;
    std::string given = name + "0";
    for (int64_t k = top; k < last; ++k)
        if (has_word(lines[size_t(k)], given)) return std::nullopt;
    std::string out = given + text_of(line, stop, n) + "\n" + std::string(size_t(inner), ' ') + "mut " + name + " := " + given + "\n";
    return exact(e.pos, ast::Pos{e.pos.line + 1, 1}, out);
}

}  // namespace zyl::fix
