// A method declared on another module's type becomes a function taking the
// value, and a function called like a method becomes a plain call.
#include "fix/resolvers.hpp"
#include "fix/scan.hpp"
#include "host/text.hpp"

namespace zyl::fix {

// At the owner's name, with the method in the anchor and the parameter's type in the text. `fn
// Point.len(self) int` with the text `Point` becomes `fn len(x Point) int`, and each body line
// goes through swap_self with the same parameter name. One line that cannot be converted drops the
// whole edit.
std::optional<Edit> resolve_method_decl(const Edit& e, const Lines& lines) {
    if (e.pos.line < 1 || e.pos.line > static_cast<int64_t>(lines.size()) || !e.anchor) return std::nullopt;
    const std::string& method = *e.anchor;
    const Line& header = lines[e.pos.line - 1];
    int64_t n = static_cast<int64_t>(header.size());
    int64_t owner_at = e.pos.col - 1;
    if (owner_at < 0 || owner_at > n) return std::nullopt;
    int64_t owner_end = word_stop(header, owner_at);
    if (owner_end == owner_at || owner_end >= n || header[owner_end] != U'.') return std::nullopt;
    if (!starts_at(header, owner_end + 1, method + "(self")) return std::nullopt;
    // The 5 is the length of `(self`. The next character must be `)` or `,`, so a parameter such
    // as `selfish` does not pass.
    int64_t after_self = owner_end + 1 + text::char_count(method) + 5;
    if (after_self >= n || (header[after_self] != U')' && header[after_self] != U',')) return std::nullopt;

    int64_t indent = lead_spaces(header);
    int64_t last = e.pos.line - 1;
    // Blank lines are stepped over without moving last, so those inside the body are kept and
    // those after it stay outside the edit.
    for (int64_t k = last + 1; k < static_cast<int64_t>(lines.size()); ++k) {
        if (is_blank(lines[k])) continue;
        if (lead_spaces(lines[k]) <= indent) break;
        last = k;
    }
    std::string param;
    for (const char* cand : {"x", "v", "value"}) {
        bool used = false;
        // The header is searched as well as the body, so the new name cannot clash with another
        // parameter.
        for (int64_t k = e.pos.line - 1; k <= last && !used; ++k) used = has_word(lines[k], cand);
        if (!used) {
            param = cand;
            break;
        }
    }
    if (param.empty()) return std::nullopt;

    std::vector<std::string> out;
    out.push_back(text_of(header, 0, owner_at) + method + "(" + param + " " + e.text + text_of(header, after_self, n));
    for (int64_t k = e.pos.line; k <= last; ++k) {
        auto body = swap_self(lines[k], param);
        if (!body) return std::nullopt;
        out.push_back(*body);
    }
    // The span stops at the end of the last body line, before its line break, to match the joined
    // text, which has none at its end.
    return exact(ast::Pos{e.pos.line, 1}, ast::Pos{last + 1, static_cast<int64_t>(lines[last].size()) + 1},
                 text::join(out, "\n"));
}

// At the method name: in `p.len(a)` at is 2, the receiver is `p` and the result is `len(p, a)`.
// With empty brackets the receiver stands alone, `len(p)`, without a comma.
std::optional<Edit> resolve_method_call(const Edit& e, const Lines& lines) {
    if (e.pos.line < 1 || e.pos.line > static_cast<int64_t>(lines.size()) || !e.anchor) return std::nullopt;
    const std::string& name = *e.anchor;
    const Line& line = lines[e.pos.line - 1];
    int64_t at = e.pos.col - 1;
    if (at < 2 || !starts_at(line, at, name) || line[at - 1] != U'.') return std::nullopt;
    int64_t open = at + text::char_count(name);
    if (open >= static_cast<int64_t>(line.size()) || line[open] != U'(') return std::nullopt;
    auto after = skip_brackets(line, open);
    if (!after) return std::nullopt;
    auto from = atom_before(line, at - 1);
    if (!from) return std::nullopt;
    std::string receiver = text_of(line, *from, at - 1);
    std::string inner = trim_text(line, open + 1, *after - 1);
    std::string args = inner.empty() ? receiver : receiver + ", " + inner;
    return placed(e, *from, *after, name + "(" + args + ")");
}

}  // namespace zyl::fix
