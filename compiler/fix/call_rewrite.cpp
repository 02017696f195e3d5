// Call rewrites: a call found at the edit's position, its arguments split on
// the same line, and the call replaced by an expanded template.
#include "fix/fix.hpp"
#include "fix/resolvers.hpp"
#include "host/text.hpp"

namespace zyl::fix {

std::string receiver(const std::string& arg) {
    Line cs = text::chars(arg);
    bool plain = !cs.empty() && !text::is_ascii_digit(cs.front());
    for (char32_t c : cs) {
        if (!plain) break;
        plain = is_word(c) || c == U'.' || c == U'(' || c == U')' || c == U'[' || c == U']' || c == U'"';
    }
    return plain ? arg : "(" + arg + ")";
}

// A string literal with no double quote inside: its inner text.
static std::optional<std::string> plain_literal_inner(const std::string& a) {
    Line cs = text::chars(a);
    if (cs.size() < 2 || cs.front() != U'"' || cs.back() != U'"') return std::nullopt;
    for (size_t i = 1; i + 1 < cs.size(); ++i)
        if (cs[i] == U'"') return std::nullopt;
    return text::from_chars(cs, 1, cs.size() - 1);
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
        bool recv = false;
        if (i < t.size() && t[i] == U'r') {
            recv = true;
            ++i;
        }
        if (i >= t.size()) return std::nullopt;
        char32_t d = t[i++];
        if (d >= U'1' && d <= U'9') {
            size_t k = d - U'1';
            if (k >= args.size()) return std::nullopt;
            const std::string& a = args[k];
            if (in_hole && text::contains(a, "\"")) return std::nullopt;
            out += recv ? receiver(a) : a;
        } else if (d == U'a') {
            out += text::join(args, ", ");
        } else if (d == U'p') {
            if (args.size() != 1) return std::nullopt;
            Line ac = text::chars(args[0]);
            auto end = atom_after(ac, 0);
            bool atom = end && *end == static_cast<int64_t>(ac.size());
            out += atom ? args[0] : "(" + args[0] + ")";
        } else if (d == U'%') {
            auto s = printf_text(args);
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
    if (!ca) return std::nullopt;
    std::string out;
    if (e.kind == "call_named") {
        std::vector<std::string> names = text::split(e.text, ",");
        if (names.size() != ca->args.size()) return std::nullopt;
        std::vector<std::string> pairs;
        for (size_t k = 0; k < names.size(); ++k) pairs.push_back(names[k] + ": " + ca->args[k]);
        out = name + "(" + text::join(pairs, ", ") + ")";
    } else {
        auto x = expand(e.text, ca->args);
        if (!x) return std::nullopt;
        out = *x;
    }
    return exact(e.pos, ast::Pos{ln, ca->close + 2}, out);
}

}  // namespace zyl::fix
