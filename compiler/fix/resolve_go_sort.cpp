// Go's one-line `sort.Slice(xs, func(i, j int) bool { return xs[i].f < xs[j].f })`:
// a sort by the key both sides compare.
#include "fix/resolvers.hpp"
#include "fix/scan.hpp"
#include "host/text.hpp"

namespace zyl::fix {

namespace {

bool word_char(char c) { return c == '_' || text::is_ascii_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Reads `what` at `k` after any blanks.
bool eat(const std::string& s, size_t& k, const std::string& what) {
    while (k < s.size() && s[k] == ' ') ++k;
    if (s.compare(k, what.size(), what) != 0) return false;
    k += what.size();
    return true;
}

std::string name_at(const std::string& s, size_t& k) {
    while (k < s.size() && s[k] == ' ') ++k;
    size_t from = k;
    while (k < s.size() && word_char(s[k])) ++k;
    std::string n = s.substr(from, k - from);
    return !n.empty() && !text::is_ascii_digit(n[0]) ? n : "";
}

// The suffix after `xs[i]` in a side of the comparison: a field path or nothing.
std::optional<std::string> side_key(const std::string& side, const std::string& list, const std::string& index) {
    std::string head = list + "[" + index + "]";
    if (side.compare(0, head.size(), head) != 0) return std::nullopt;
    std::string rest = side.substr(head.size());
    for (size_t k = 0; k < rest.size(); ++k)
        if (!(rest[k] == '.' ? k + 1 < rest.size() && word_char(rest[k + 1]) : word_char(rest[k]) && k > 0))
            return std::nullopt;
    return rest;
}

}  // namespace

// The edit's text is the comparison, `<` or `>`; `>` sorts and reverses.
std::optional<Edit> resolve_go_sort(const Edit& e, const Lines& lines) {
    if (e.pos.line < 1 || e.pos.line > static_cast<int64_t>(lines.size())) return std::nullopt;
    const Line& line = lines[e.pos.line - 1];
    int64_t first = lead_spaces(line);
    int64_t last = static_cast<int64_t>(line.size());
    while (last > first && line[last - 1] == U' ') --last;
    std::string s = text_of(line, first, last);
    if (has_any(s, "#\"'")) return std::nullopt;
    size_t k = 0;
    if (!eat(s, k, "sort.Slice(")) return std::nullopt;
    std::string list = name_at(s, k);
    if (list.empty() || !eat(s, k, ",") || !eat(s, k, "func(")) return std::nullopt;
    std::string a = name_at(s, k);
    if (a.empty() || !eat(s, k, ",")) return std::nullopt;
    std::string b = name_at(s, k);
    if (b.empty() || a == b || !eat(s, k, "int") || !eat(s, k, ")") || !eat(s, k, "bool") || !eat(s, k, "{") ||
        !eat(s, k, "return "))
        return std::nullopt;
    if (s.size() < k + 2 || s.compare(s.size() - 2, 2, "})") != 0) return std::nullopt;
    std::string body = text::trim(s.substr(k, s.size() - 2 - k));
    std::string op = " " + e.text + " ";
    size_t at = body.find(op);
    if (at == std::string::npos || body.find(op, at + 1) != std::string::npos) return std::nullopt;
    auto left = side_key(text::trim(body.substr(0, at)), list, a);
    auto right = side_key(text::trim(body.substr(at + op.size())), list, b);
    if (!left || !right || *left != *right) return std::nullopt;
    std::string v = list == "x" ? "e" : "x";
    std::string out = left->empty() ? list + ".sort()" : list + ".sort(by: |" + v + "| " + v + *left + ")";
    if (e.text == ">") out += "\n" + text_of(line, 0, first) + list + ".reverse()";
    return placed(e, first, last, out);
}

}  // namespace zyl::fix
