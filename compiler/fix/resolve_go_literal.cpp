// Go's `go func(a T) { ... }(x)`: `spawn` takes a declared function's call,
// so the literal becomes a function declared after the one it sits in,
// taking the locals it reads as parameters before its own, and the
// statement `go NAME(locals, x)`, which the `go` fix then spawns into a
// group. Only channels are taken: a goroutine shares what it captures, and
// a channel is the one local a copy still shares.
#include "fix/resolvers.hpp"
#include "fix/scan.hpp"
#include "host/text.hpp"

namespace zyl::fix {

namespace {

// `NAME := Channel[T](...)`: the local's type as the line shows it.
std::optional<std::pair<std::string, std::string>> channel_local(const Line& l) {
    int64_t s = lead_spaces(l), n = static_cast<int64_t>(l.size());
    if (starts_at(l, s, "mut ")) s += 4;
    int64_t e = s;
    while (e < n && is_word(l[size_t(e)])) ++e;
    if (e == s || !starts_at(l, e, " := Channel[")) return std::nullopt;
    int64_t open = e + 11;
    auto close = skip_brackets(l, open);
    if (!close) return std::nullopt;
    return std::make_pair(text_of(l, s, e), text_of(l, e + 4, *close));
}

bool word_in(const std::string& text, const std::string& w) { return uses_word(text, w); }

}  // namespace

std::optional<Edit> resolve_go_literal(const Edit& e, const Lines& lines) {
    const Line* lp = line_of(e, lines);
    if (!lp) return std::nullopt;
    const Line& line = *lp;
    int64_t at = e.pos.col - 1, end = code_end(line), go_line = e.pos.line - 1;
    if (lead_spaces(line) != at || !starts_at(line, at, "go func(") || end < 1 || line[size_t(end - 1)] != U'{')
        return std::nullopt;
    int64_t open = at + 7;
    auto params = call_args(line, open);
    if (!params || trim_text(line, params->close + 1, end - 1) != "") return std::nullopt;
    std::string own = text_of(line, open + 1, params->close);
    // The body up to the `}(args)` line at the statement's depth.
    int64_t count = static_cast<int64_t>(lines.size()), k = go_line + 1;
    std::vector<std::string> body;
    std::string args;
    for (; k < count; ++k) {
        const Line& l = lines[size_t(k)];
        int64_t s = 0;
        while (s < static_cast<int64_t>(l.size()) && (l[size_t(s)] == U' ' || l[size_t(s)] == U'\t')) ++s;
        if (s < static_cast<int64_t>(l.size()) && l[size_t(s)] == U'}' && s + 1 < static_cast<int64_t>(l.size()) &&
            l[size_t(s + 1)] == U'(') {
            auto a = call_args(l, s + 1);
            if (!a || a->close + 1 != code_end(l)) return std::nullopt;
            args = text_of(l, s + 2, a->close);
            break;
        }
        body.push_back(text_of(l, 0, static_cast<int64_t>(l.size())));
    }
    if (k >= count || body.empty()) return std::nullopt;
    // The enclosing function: its header, and its channel locals above the statement.
    int64_t header = go_line;
    while (header >= 0 && !(starts_at(lines[size_t(header)], 0, "fn ") || starts_at(lines[size_t(header)], 0, "func ")))
        --header;
    if (header < 0) return std::nullopt;
    const Line& hl = lines[size_t(header)];
    int64_t ne = header >= 0 ? (starts_at(hl, 0, "fn ") ? 3 : 5) : 0, ns = ne;
    while (ne < static_cast<int64_t>(hl.size()) && is_word(hl[size_t(ne)])) ++ne;
    std::string outer = text_of(hl, ns, ne);
    if (outer.empty()) return std::nullopt;
    std::string joined = text::join(body, "\n");
    std::vector<std::string> names, typed;
    // The words a line above binds: before its `:=`, a loop's variables,
    // a Go `var`; the function's parameters. One the body reads must be a
    // channel local.
    auto bound_words = [&](const Line& l) -> std::string {
        std::string t = text_of(l, 0, static_cast<int64_t>(l.size()));
        size_t bind = t.find(":=");
        if (bind != std::string::npos) return t.substr(0, bind);
        std::string tt = text::trim(t);
        if (text::starts_with(tt, "for ")) return tt.substr(4, tt.find(" in ") == std::string::npos ? tt.size() : tt.find(" in ") - 4);
        if (text::starts_with(tt, "var ")) return tt.substr(4);
        return "";
    };
    std::string head_params = text_of(hl, ne, static_cast<int64_t>(hl.size()));
    for (const auto& w : text::split(head_params, " "))
        for (const auto& p : text::split(w, "("))
            if (!p.empty() && is_word(text::chars(p)[0]) && word_in(joined, text::trim(p))) return std::nullopt;
    for (int64_t j = header + 1; j < go_line; ++j) {
        const Line& l = lines[size_t(j)];
        std::string left = bound_words(l);
        if (left.empty()) continue;
        auto ch = channel_local(l);
        for (const auto& piece : text::split(left, ",")) {
            std::string w = text::trim(piece);
            if (text::starts_with(w, "mut ")) w = text::trim(w.substr(4));
            size_t sp = w.find(' ');
            if (sp != std::string::npos) w = w.substr(0, sp);
            if (w.empty() || !word_in(joined, w)) continue;
            if (!ch || ch->first != w) return std::nullopt;
            if (std::find(names.begin(), names.end(), w) != names.end()) continue;
            names.push_back(w);
            typed.push_back(w + " " + ch->second);
        }
    }
    // A name free in the function's text above, after it and in the new one.
    std::string name = outer + "_task";
    for (int64_t n = 2; lines_contain(lines, name); ++n) name = outer + "_task" + std::to_string(n);
    std::vector<std::string> call = names;
    if (!text::trim(args).empty()) call.push_back(args);
    std::vector<std::string> decl = typed;
    if (!text::trim(own).empty()) decl.push_back(own);
    // The function's end: the next line at the left edge.
    int64_t last = k + 1;
    while (last < count && (is_blank(lines[size_t(last)]) || lead_spaces(lines[size_t(last)]) > 0 ||
                            lines[size_t(last)][0] == U'\t'))
        ++last;
    while (last > k + 1 && is_blank(lines[size_t(last - 1)])) --last;
    // Leading tabs count four columns: the lines come out in spaces.
    auto spaced = [](const Line& cs, int64_t& width) {
        int64_t s = 0;
        width = 0;
        while (s < static_cast<int64_t>(cs.size()) && (cs[size_t(s)] == U' ' || cs[size_t(s)] == U'\t'))
            width += cs[size_t(s++)] == U'\t' ? 4 : 1;
        return text_of(cs, s, static_cast<int64_t>(cs.size()));
    };
    std::string out = text_of(line, 0, at) + "go " + name + "(" + text::join(call, ", ") + ")";
    for (int64_t j = k + 1; j < last; ++j) {
        int64_t w = 0;
        std::string rest = spaced(lines[size_t(j)], w);
        out += "\n" + (rest.empty() ? std::string() : std::string(size_t(w), ' ') + rest);
    }
    out += "\n\nfn " + name + "(" + text::join(decl, ", ") + ")";
    // The body one level in from the left edge, its own depths kept.
    int64_t cut = -1;
    for (const auto& b : body) {
        int64_t w = 0;
        if (!spaced(text::chars(b), w).empty() && (cut < 0 || w < cut)) cut = w;
    }
    for (const auto& b : body) {
        int64_t w = 0;
        std::string rest = spaced(text::chars(b), w);
        out += "\n" + (rest.empty() ? std::string() : std::string(size_t(4 + w - cut), ' ') + rest);
    }
    int64_t last_len = static_cast<int64_t>(lines[size_t(last - 1)].size());
    return exact(ast::Pos{e.pos.line, 1}, ast::Pos{last, last_len + 1}, out);
}

}  // namespace zyl::fix
