// Go's method `func (p T) M(a int) int {`: `fn T.M(self, a int) int {`, the
// receiver's name written `self` in the body; a pointer receiver `(p *T)`,
// which changes the caller's value, is `mut self`. The body is the lines
// below the header up to the next line at the file's left edge.
#include "fix/resolvers.hpp"
#include "fix/scan.hpp"
#include "host/text.hpp"

namespace zyl::fix {

std::optional<Edit> resolve_go_method(const Edit& e, const Lines& lines) {
    const Line* lp = line_of(e, lines);
    if (!lp || e.pos.col != 1) return std::nullopt;
    const Line& line = *lp;
    int64_t n = static_cast<int64_t>(line.size()), k = 0;
    while (k < n && is_word(line[size_t(k)])) ++k;
    std::string word = text_of(line, 0, k);
    if ((word != "func" && word != "fn") || k + 2 >= n || line[size_t(k)] != U' ' || line[size_t(k + 1)] != U'(')
        return std::nullopt;
    // `(p T)` or `(p *T)`.
    int64_t r = k + 2, re = r;
    while (re < n && is_word(line[size_t(re)])) ++re;
    if (re == r || re >= n || line[size_t(re)] != U' ') return std::nullopt;
    std::string recv = text_of(line, r, re);
    int64_t t = re + 1;
    bool pointer = t < n && line[size_t(t)] == U'*';
    if (pointer) ++t;
    int64_t te = t;
    while (te < n && is_word(line[size_t(te)])) ++te;
    if (te == t || te + 2 >= n || line[size_t(te)] != U')' || line[size_t(te + 1)] != U' ') return std::nullopt;
    std::string type = text_of(line, t, te);
    int64_t m = te + 2, me = m;
    while (me < n && is_word(line[size_t(me)])) ++me;
    if (me == m || me >= n || line[size_t(me)] != U'(') return std::nullopt;
    auto args = call_args(line, me);
    if (!args || recv == "_") return std::nullopt;
    std::string params = text_of(line, me + 1, args->close);
    std::string self = pointer ? "mut self" : "self";
    Line rest = text::chars(text_of(line, args->close, n));
    auto tail = swap_word(rest, recv, "self");
    if (!tail) return std::nullopt;
    std::string out = "fn " + type + "." + text_of(line, m, me) + "(" + self + (text::trim(params).empty() ? "" : ", " + params) + *tail;
    int64_t count = static_cast<int64_t>(lines.size()), last = e.pos.line;
    for (int64_t j = e.pos.line; j < count; ++j) {
        const Line& l = lines[size_t(j)];
        if (!is_blank(l) && lead_spaces(l) == 0 && l[0] != U'\t') break;
        auto body = swap_word(l, recv, "self");
        if (!body) return std::nullopt;
        out += "\n" + *body;
        last = j + 1;
    }
    return exact(ast::Pos{e.pos.line, 1}, ast::Pos{last, static_cast<int64_t>(lines[size_t(last - 1)].size()) + 1}, out);
}

}  // namespace zyl::fix
