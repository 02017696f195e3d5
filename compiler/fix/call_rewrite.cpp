// Call rewrites: a call found at the edit's position, its arguments split on
// the same line, and the call replaced by an expanded template.
#include <algorithm>

#include "fix/fix.hpp"
#include "fix/resolvers.hpp"
#include "fix/scan.hpp"
#include "host/text.hpp"

namespace zyl::fix {

std::string receiver(const std::string& arg) {
    Line cs = text::chars(arg);
    bool plain = !cs.empty() && !text::is_ascii_digit(cs.front());
    for (char32_t c : cs) {
        if (!plain) break;
        plain = is_word(c) || c == U'.' || c == U'(' || c == U')' || c == U'[' || c == U']' || c == U'"';
    }
    if (plain || cs.empty() || text::is_ascii_digit(cs.front())) return plain ? arg : "(" + arg + ")";
    // A call, an index or a list literal whose brackets hold blanks is one
    // operand still: `zip(a, b).enumerate()`, `[x for x in xs].sorted()`.
    int64_t n = static_cast<int64_t>(cs.size());
    auto end = cs.front() == U'[' ? skip_brackets(cs, 0) : atom_after(cs, 0);
    return end && *end == n ? arg : "(" + arg + ")";
}

// A string literal with no double quote inside: its inner text.
static std::optional<std::string> plain_literal_inner(const std::string& a) {
    Line cs = text::chars(a);
    if (cs.size() < 2 || cs.front() != U'"' || cs.back() != U'"') return std::nullopt;
    for (size_t i = 1; i + 1 < cs.size(); ++i)
        if (cs[i] == U'"') return std::nullopt;
    return text::from_chars(cs, 1, cs.size() - 1);
}

// An argument without its label: `key=f` or `key: f` as `f`.
static std::string unlabelled(const std::string& a) {
    Line cs = text::chars(a);
    size_t k = 0;
    while (k < cs.size() && is_word(cs[k])) ++k;
    if (k == 0 || k >= cs.size()) return a;
    if (cs[k] == U':' || (cs[k] == U'=' && (k + 1 >= cs.size() || cs[k + 1] != U'='))) {
        ++k;
        while (k < cs.size() && cs[k] == U' ') ++k;
        return text::from_chars(cs, k, cs.size());
    }
    return a;
}

static std::optional<std::string> expand(const std::string& templ, const std::vector<std::string>& args) {
    Line t = text::chars(templ);
    // An argument placed inside an interpolation hole must not hold a quote.
    bool in_hole = text::contains(templ, "\"{$");
    std::string out;
    size_t i = 0;
    while (i < t.size()) {
        if (t[i] != U'$') {
            text::append_utf8(out, t[i]);
            ++i;
            continue;
        }
        ++i;
        bool recv = false, bare = false, body = false;
        if (i < t.size() && t[i] == U'r') {
            recv = true;
            ++i;
        } else if (i < t.size() && t[i] == U'v') {
            bare = true;
            ++i;
        } else if (i < t.size() && t[i] == U'b') {
            body = true;
            ++i;
        }
        if (i >= t.size()) return std::nullopt;
        char32_t d = t[i++];
        if (d >= U'1' && d <= U'9') {
            size_t k = d - U'1';
            if (k >= args.size()) return std::nullopt;
            const std::string& a = args[k];
            if (in_hole && text::contains(a, "\"")) return std::nullopt;
            if (body) {
                // `$b1`: the body of a function literal of no parameters, `|| f(x)`.
                if (!text::starts_with(a, "||")) return std::nullopt;
                size_t from = 2;
                while (from < a.size() && a[from] == ' ') ++from;
                if (from == a.size()) return std::nullopt;
                out += a.substr(from);
            } else {
                out += recv ? receiver(a) : bare ? unlabelled(a) : a;
            }
        } else if (d == U'a') {
            out += text::join(args, ", ");
        } else if (d == U'p') {
            if (args.size() != 1) return std::nullopt;
            Line ac = text::chars(args[0]);
            auto end = atom_after(ac, 0);
            bool atom = end && *end == static_cast<int64_t>(ac.size());
            out += atom ? args[0] : "(" + args[0] + ")";
        } else if (d == U'%' || d == U'&') {
            auto s = printf_text(args, d == U'&');
            if (!s) return std::nullopt;
            out += *s;
        } else if (d == U'*') {
            std::string lit = "\"";
            for (size_t k = 0; k < args.size(); ++k) {
                if (k) lit += " ";
                if (auto inner = plain_literal_inner(args[k])) {
                    lit += *inner;
                } else {
                    if (text::contains(args[k], "\"")) return std::nullopt;
                    lit += "{" + args[k] + "}";
                }
            }
            out += lit + "\"";
        } else {
            return std::nullopt;
        }
    }
    return out;
}

// `str(x)` as an operand of a `+` chain of text: the whole chain as one
// interpolated literal, the call's piece `{x}`. Its own `"{x}"` would
// leave a literal with a hole, which the chain's join can't take in.
static std::optional<Edit> text_chain(const Edit& e, const Line& l, const std::string& name, int64_t cs, int64_t ce,
                                      const std::string& arg) {
    int64_t n = static_cast<int64_t>(l.size());
    auto skip_back = [&](int64_t k) {
        while (k > 0 && l[k - 1] == U' ') --k;
        return k;
    };
    auto skip_on = [&](int64_t k) {
        while (k < n && l[k] == U' ') ++k;
        return k;
    };
    std::vector<std::pair<int64_t, int64_t>> before, after;
    int64_t ls = cs;
    for (int64_t j = skip_back(ls); j > 0 && l[j - 1] == U'+' && !(j >= 2 && l[j - 2] == U'+'); j = skip_back(ls)) {
        int64_t oe = skip_back(j - 1);
        auto a = atom_before(l, oe);
        if (!a) return std::nullopt;
        before.insert(before.begin(), {*a, oe});
        ls = *a;
    }
    int64_t end = ce;
    for (int64_t j = skip_on(end); j < n && l[j] == U'+' && (j + 1 >= n || (l[j + 1] != U'=' && l[j + 1] != U'+'));
         j = skip_on(end)) {
        int64_t os = skip_on(j + 1);
        auto a = atom_after(l, os);
        if (!a) return std::nullopt;
        after.push_back({os, *a});
        end = *a;
    }
    if (before.empty() && after.empty()) return std::nullopt;
    if (text::contains(arg, "\"") || !holes_balanced(arg)) return std::nullopt;
    if (!starts_text_join(l, ls) || !ends_text_join(l, ls, end)) return std::nullopt;
    // Another call of the same name in the chain gives its argument too.
    Line nm = text::chars(name);
    auto piece_at = [&](int64_t a, int64_t b) -> std::optional<std::string> {
        int64_t m = static_cast<int64_t>(nm.size());
        if (a + m < b && starts_at(l, a, nm) && l[a + m] == U'(')
            if (auto c = call_args(l, a + m); c && c->close + 1 == b && c->args.size() == 1 &&
                                              !text::contains(c->args[0], "\"") && holes_balanced(c->args[0]))
                return "{" + c->args[0] + "}";
        return piece(text_of(l, a, b));
    };
    std::string out = "\"";
    for (auto [a, b] : before) {
        auto p = piece_at(a, b);
        if (!p) return std::nullopt;
        out += *p;
    }
    out += "{" + arg + "}";
    for (auto [a, b] : after) {
        auto p = piece_at(a, b);
        if (!p) return std::nullopt;
        out += *p;
    }
    return placed(e, ls, end, out + "\"");
}

// A call written over lines, `listOf(\n a,\n b\n)`, as the list literal
// `[...]` over the same lines; `open` is its bracket's index on the first.
static std::optional<Edit> list_over_lines(const Edit& e, const Lines& lines, int64_t open) {
    int64_t depth = 0, ln = e.pos.line;
    for (int64_t row = ln; row <= static_cast<int64_t>(lines.size()) && row < ln + 200; ++row) {
        const Line& l = lines[row - 1];
        int64_t n = static_cast<int64_t>(l.size());
        for (int64_t k = row == ln ? open : 0; k < n; ++k) {
            char32_t c = l[k];
            if (c == U'\'' || c == U'#') return std::nullopt;
            if (c == U'"') {
                // A plain string: no holes, no escapes.
                int64_t q = k + 1;
                while (q < n && l[q] != U'"' && l[q] != U'{' && l[q] != U'\\') ++q;
                if (q >= n || l[q] != U'"') return std::nullopt;
                k = q;
                continue;
            }
            if (c == U'(' || c == U'[' || c == U'{') ++depth;
            if ((c == U')' || c == U']' || c == U'}') && --depth == 0) {
                if (c != U')') return std::nullopt;
                std::string inner = span_text(lines, ast::Pos{ln, open + 2}, ast::Pos{row, k + 1});
                return exact(e.pos, ast::Pos{row, k + 2}, "[" + inner + "]");
            }
        }
    }
    return std::nullopt;
}

std::optional<Edit> resolve_call(const Edit& e, const Lines& lines) {
    if (!e.anchor) return std::nullopt;
    int64_t ln = e.pos.line;
    if (ln < 1 || ln > static_cast<int64_t>(lines.size())) return std::nullopt;
    const Line& l = lines[ln - 1];
    int64_t n = static_cast<int64_t>(l.size());
    int64_t start = e.pos.col > 1 ? e.pos.col - 1 : 0;
    std::string name = *e.anchor;
    if (e.kind == "call_named") {
        int64_t j = start;
        while (j < n && (is_word(l[j]) || l[j] == U'.')) ++j;
        std::string run = start < n ? text::from_chars(l, start, j) : "";
        std::vector<std::string> parts = text::split(run, ".");
        if (parts.back() == *e.anchor) name = run;
    }
    char32_t open = e.kind == "brackets" ? U'[' : U'(';
    Line nm = text::chars(name);
    int64_t m = static_cast<int64_t>(nm.size());
    if (start + m >= n || !std::equal(nm.begin(), nm.end(), l.begin() + start) || l[start + m] != open)
        return std::nullopt;
    auto ca = call_args(l, start + m);
    if (!ca && e.text == "[$a]") return list_over_lines(e, lines, start + m);
    if (!ca) return std::nullopt;
    std::string out;
    if (e.kind == "call_named") {
        std::vector<std::string> names = text::split(e.text, ",");
        if (names.size() != ca->args.size()) return std::nullopt;
        std::vector<std::string> pairs;
        for (size_t k = 0; k < names.size(); ++k) pairs.push_back(names[k] + ": " + ca->args[k]);
        out = name + "(" + text::join(pairs, ", ") + ")";
    } else {
        if (e.text == "\"{$1}\"" && ca->args.size() == 1)
            if (auto chain = text_chain(e, l, name, start, ca->close + 1, ca->args[0])) return chain;
        auto x = expand(e.text, ca->args);
        if (!x) return std::nullopt;
        out = *x;
    }
    return exact(e.pos, ast::Pos{ln, ca->close + 2}, out);
}

}  // namespace zyl::fix

namespace zyl::fix {

// `print(a, b)` whose part holds a quoted string, `print("n:", xs.join(", "))`:
// that part bound to a name on a line above, then one interpolated string,
// parts apart by a blank as the several-argument print writes them. A part
// before the last bound one that is more than a plain name is bound too,
// in order, so every call runs where it ran before.
// A local's name alone: reading it after a call gives what it gave before.
static bool plain_name(const std::string& a) {
    Line l = text::chars(a);
    return !l.empty() && !(l[0] >= U'0' && l[0] <= U'9') && std::all_of(l.begin(), l.end(), is_word);
}

std::optional<Edit> resolve_print_parts(const Edit& e, const Lines& lines) {
    const Line* lp = line_of(e, lines);
    if (!lp) return std::nullopt;
    const Line& line = *lp;
    int64_t at = e.pos.col - 1, indent = lead_spaces(line);
    if (at != indent || !starts_at(line, at, "print(")) return std::nullopt;
    auto c = call_args(line, at + 5);
    if (!c || c->close + 1 != code_end(line) || c->args.size() < 2) return std::nullopt;
    std::string pad(size_t(indent), ' '), above, lit = "\"";
    auto quoted = [](const std::string& a) { return !plain_literal_inner(a) && text::contains(a, "\""); };
    int64_t last = -1;
    for (size_t k = 0; k < c->args.size(); ++k)
        if (quoted(c->args[k])) last = int64_t(k);
    if (last < 0) return std::nullopt;
    // One such print of a function a round: the next one sees `part` taken.
    for (int64_t k = e.pos.line - 2; k >= 0; --k) {
        const Line& l = lines[size_t(k)];
        if (starts_at(l, 0, "fn ")) break;
        int64_t s = lead_spaces(l);
        auto o = starts_at(l, s, "print(") ? call_args(l, s + 5) : std::nullopt;
        if (o && o->args.size() >= 2)
            for (const auto& a : o->args)
                if (!plain_literal_inner(a) && text::contains(a, "\"")) return std::nullopt;
    }
    int64_t n = 0;
    for (size_t k = 0; k < c->args.size(); ++k) {
        const std::string& a = c->args[k];
        if (k) lit += " ";
        if (auto inner = plain_literal_inner(a)) {
            if (has_hole(*inner)) return std::nullopt;
            lit += *inner;
        } else if (quoted(a) || (int64_t(k) < last && !plain_name(a))) {
            if (!holes_balanced(a) && text::contains(a, "{")) return std::nullopt;
            // `part`, `part2`, ...: a name no line of the file has.
            std::string name;
            for (bool taken = true; taken;) {
                ++n;
                name = n == 1 ? "part" : "part" + std::to_string(n);
                taken = false;
                for (const Line& l : lines) taken = taken || has_word(l, name);
            }
            above += pad + name + " := " + a + "\n";
            lit += "{" + name + "}";
        } else {
            if (!holes_balanced(a)) return std::nullopt;
            lit += "{" + a + "}";
        }
    }
    return exact(ast::Pos{e.pos.line, 1}, ast::Pos{e.pos.line, static_cast<int64_t>(line.size()) + 1},
                 above + pad + "print(" + lit + "\")");
}

}  // namespace zyl::fix
