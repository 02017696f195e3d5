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
    // A method of no arguments at the end, `xs[i].total()`, is a key too.
    size_t words = rest.size() >= 3 && rest.compare(rest.size() - 2, 2, "()") == 0 ? rest.size() - 2 : rest.size();
    for (size_t k = 0; k < words; ++k)
        if (!(rest[k] == '.' ? k + 1 < words && word_char(rest[k + 1]) : word_char(rest[k]) && k > 0))
            return std::nullopt;
    return rest;
}

}  // namespace

namespace {

// Whether every field line `name Type` of the file gives `name` a number
// type, and one does: only a number is negated.
bool number_field(const Lines& lines, const std::string& name) {
    bool seen = false;
    for (const auto& l : lines) {
        std::vector<std::string> words;
        for (const auto& w : text::split(text::trim(text_of(l, 0, (int64_t)l.size())), " "))
            if (!w.empty()) words.push_back(w);
        if (words.size() != 2 || words[0] != name) continue;
        static const char* numbers[] = {"int", "float", "float64", "float32", "int64", "int32", "i64", "i32", "f64", "f32"};
        bool number = false;
        for (const char* t : numbers) number = number || words[1] == t;
        if (!number) return false;
        seen = true;
    }
    return seen;
}

// One key of a comparison `xs[a].f < xs[b].f`, or `>`, as the part of a
// sort key: a descending one negated, a number field's only.
std::optional<std::string> key_part(const Lines& lines, const std::string& cmp, const std::string& list, const std::string& a,
                                    const std::string& b, const std::string& v, std::string& key) {
    for (const char* op : {" < ", " > "}) {
        size_t at = cmp.find(op);
        if (at == std::string::npos || cmp.find(op, at + 1) != std::string::npos) continue;
        auto left = side_key(text::trim(cmp.substr(0, at)), list, a);
        auto right = side_key(text::trim(cmp.substr(at + 3)), list, b);
        if (!left || !right || *left != *right) return std::nullopt;
        key = *left;
        if (op[1] == '>' && (left->empty() || !number_field(lines, left->substr(1)))) return std::nullopt;
        return std::string(op[1] == '>' ? "-" : "") + v + *left;
    }
    return std::nullopt;
}

// `sort.Slice(LIST, func(A, B int) bool {` from k on: the list and the two
// index names, k then past the brace.
bool sort_head(const std::string& s, size_t& k, std::string& list, std::string& a, std::string& b) {
    if (!eat(s, k, "sort.Slice(")) return false;
    list = name_at(s, k);
    if (list.empty() || !eat(s, k, ",") || !eat(s, k, "func(")) return false;
    a = name_at(s, k);
    if (a.empty() || !eat(s, k, ",")) return false;
    b = name_at(s, k);
    return !b.empty() && a != b && eat(s, k, "int") && eat(s, k, ")") && eat(s, k, "bool") && eat(s, k, "{");
}

// Over several lines: `if xs[i].f != xs[j].f { return xs[i].f OP xs[j].f }`
// then `return xs[i].g OP xs[j].g`, a sort by the pair of keys.
std::optional<Edit> go_sort_lines(const Edit& e, const Lines& lines, const std::string& s, int64_t first) {
    size_t k = 0;
    std::string list, a, b;
    if (!sort_head(s, k, list, a, b) || k != s.size()) return std::nullopt;
    std::vector<std::string> body;
    int64_t at = e.pos.line, count = static_cast<int64_t>(lines.size());
    for (; at < count && at < e.pos.line + 8; ++at) {
        std::string t = text::trim(text_of(lines[size_t(at)], 0, (int64_t)lines[size_t(at)].size()));
        if (t == "})") break;
        if (has_any(t, "#\"'")) return std::nullopt;
        if (!t.empty() && t != "}") body.push_back(t);
    }
    if (at >= count || at == e.pos.line + 8 || body.size() != 3) return std::nullopt;
    std::string cond = body[0];
    if (cond.size() > 2 && cond.compare(cond.size() - 2, 2, " {") == 0) cond = text::trim(cond.substr(0, cond.size() - 2));
    if (cond.compare(0, 3, "if ") != 0 || body[1].compare(0, 7, "return ") != 0 || body[2].compare(0, 7, "return ") != 0)
        return std::nullopt;
    cond = cond.substr(3);
    size_t ne = cond.find(" != ");
    if (ne == std::string::npos) return std::nullopt;
    std::string l = text::trim(cond.substr(0, ne)), r = text::trim(cond.substr(ne + 4));
    auto c1 = side_key(l, list, a), c2 = side_key(r, list, b);
    if (!c1 || !c2) c1 = side_key(l, list, b), c2 = side_key(r, list, a);
    if (!c1 || !c2 || *c1 != *c2) return std::nullopt;
    std::string v = list == "x" ? "e" : "x", k1, k2;
    auto p1 = key_part(lines, body[1].substr(7), list, a, b, v, k1);
    auto p2 = key_part(lines, body[2].substr(7), list, a, b, v, k2);
    if (!p1 || !p2 || k1 != *c1) return std::nullopt;
    const Line& close = lines[size_t(at)];
    int64_t end = static_cast<int64_t>(close.size());
    while (end > 0 && (close[size_t(end - 1)] == U' ' || close[size_t(end - 1)] == U'\t')) --end;
    return exact(ast::Pos{e.pos.line, first + 1}, ast::Pos{at + 1, end + 1},
                 list + ".sort(by: |" + v + "| (" + *p1 + ", " + *p2 + "))");
}

}  // namespace

// The edit's text is the comparison, `<` or `>`; `>` sorts and reverses;
// "lines" is a function of several lines.
std::optional<Edit> resolve_go_sort(const Edit& e, const Lines& lines) {
    if (e.pos.line < 1 || e.pos.line > static_cast<int64_t>(lines.size())) return std::nullopt;
    const Line& line = lines[e.pos.line - 1];
    int64_t first = lead_spaces(line);
    int64_t last = static_cast<int64_t>(line.size());
    while (last > first && line[last - 1] == U' ') --last;
    std::string s = text_of(line, first, last);
    if (e.text == "lines") return go_sort_lines(e, lines, s, first);
    if (has_any(s, "#\"'")) return std::nullopt;
    size_t k = 0;
    std::string list, a, b;
    if (!sort_head(s, k, list, a, b) || !eat(s, k, "return ")) return std::nullopt;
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
