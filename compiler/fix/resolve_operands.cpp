// An operator and its two operands rewritten by a template; a chain of "+"
// over texts joined into one interpolated string.
#include "fix/resolvers.hpp"
#include "fix/scan.hpp"
#include "host/text.hpp"

namespace zyl::fix {

static const char* CHAIN_TEMPLATE = "\"$lp$rp$c\"";
// Java's `n + 1 + " " + s`: the numbers before the first text are worked
// out first, so their sum is one hole and the rest of the chain its pieces.
static const char* SUM_TEMPLATE = "\"$sp$rp$c\"";

// Where the arithmetic `a + b * c ...` over atoms that ends at the atom
// starting at ls begins (ls itself for `(a + b)`); none when an operator
// has no atom before it.
static std::optional<int64_t> sum_start(const Line& line, int64_t ls) {
    std::optional<int64_t> start = ls;
    auto arith = [](char32_t c) { return c == U'+' || c == U'-' || c == U'*' || c == U'/' || c == U'%'; };
    for (;;) {
        int64_t k = ls;
        while (k > 0 && line[k - 1] == U' ') --k;
        if (k == 0 || !arith(line[k - 1]) || (k >= 2 && (arith(line[k - 2]) || line[k - 2] == U'='))) return start;
        --k;
        while (k > 0 && line[k - 1] == U' ') --k;
        auto a = atom_before(line, k);
        if (!a) return std::nullopt;
        ls = *a;
        start = ls;
    }
}

// "$f": a string literal whose letters take the right side's pieces in
// order, one value or the parts of a tuple `(a, b)`, as printf's do.
static std::optional<std::string> format_conversion(const std::string& left, const std::string& right) {
    std::vector<std::string> args{left, right};
    Line r = text::chars(right);
    if (!r.empty() && r.front() == U'(')
        if (auto ca = call_args(r, 0); ca && size_t(ca->close) + 1 == r.size() && ca->args.size() > 1) {
            args = {left};
            args.insert(args.end(), ca->args.begin(), ca->args.end());
        }
    return printf_text(args, true);
}

static std::optional<std::string> expand_resolve_operands(const std::string& templ, const std::string& left, const std::string& right) {
    Line t = text::chars(templ);
    size_t n = t.size();
    std::string out;
    for (size_t i = 0; i < n;) {
        if (t[i] != U'$') {
            text::append_utf8(out, t[i++]);
            continue;
        }
        if (i + 1 >= n) return std::nullopt;
        char32_t d = t[i + 1];
        if (d == U'l' || d == U'r') {
            const std::string& side = d == U'l' ? left : right;
            if (i + 2 < n && t[i + 2] == U'p') {
                auto p = piece(side);
                if (!p) return std::nullopt;
                out += *p;
                i += 3;
            } else {
                out += side;
                i += 2;
            }
        } else if (d == U'f') {
            auto f = format_conversion(left, right);
            if (!f) return std::nullopt;
            out += *f;
            i += 2;
        } else {
            return std::nullopt;
        }
    }
    return out;
}

// Every operand of the chain from ls to end as a piece of one literal.
static std::optional<std::string> chain_join(const Line& line, int64_t ls, int64_t end) {
    std::string out = "\"";
    int64_t n = static_cast<int64_t>(line.size());
    for (int64_t k = ls; k < end;) {
        auto a = atom_after(line, k);
        if (!a) return std::nullopt;
        auto p = piece(text_of(line, k, *a));
        if (!p) return std::nullopt;
        out += *p;
        k = *a;
        while (k < n && (line[k] == U' ' || line[k] == U'+')) ++k;
    }
    return out + "\"";
}

std::optional<Edit> resolve_operands(const Edit& e, const Lines& lines) {
    if (!e.anchor || e.pos.line < 1 || e.pos.line > static_cast<int64_t>(lines.size())) return std::nullopt;
    const Line& line = lines[e.pos.line - 1];
    int64_t n = static_cast<int64_t>(line.size());
    int64_t here = e.pos.col - 1;
    Line op = text::chars(*e.anchor);
    if (!starts_at(line, here, op)) return std::nullopt;

    int64_t le = here;
    while (le > 0 && line[le - 1] == U' ') --le;
    auto ls = atom_before(line, le);
    if (!ls) return std::nullopt;
    int64_t rs = here + static_cast<int64_t>(op.size());
    while (rs < n && line[rs] == U' ') ++rs;
    // `"%s and %s" % (a, b)`: the tuple whole, when nothing follows it.
    auto re = rs < n && line[rs] == U'(' && e.text == "$f" ? skip_brackets(line, rs) : atom_after(line, rs);
    if (!re || (line[rs] == U'(' && *re < n && (line[*re] == U'.' || line[*re] == U'(' || line[*re] == U'[')))
        return std::nullopt;

    bool plus = *e.anchor == "+";
    bool sum = plus && e.text == SUM_TEMPLATE;
    bool chain = plus && (e.text == CHAIN_TEMPLATE || sum);
    std::optional<std::string> sum_hole;
    if (sum) {
        auto s = sum_start(line, *ls);
        // Without an operator on the line the sum is the group itself; else
        // it began on a line above.
        if (!s || (*s == *ls && line[*ls] != U'(')) return std::nullopt;
        sum_hole = piece(text_of(line, *s, le));
        if (!sum_hole || !text::starts_with(*sum_hole, "{")) return std::nullopt;
        ls = s;
    }
    int64_t end = *re;
    while (chain) {
        int64_t k = end;
        while (k < n && line[k] == U' ') ++k;
        if (k >= n || line[k] != U'+' || (k + 1 < n && line[k + 1] == U'=')) break;
        ++k;
        while (k < n && line[k] == U' ') ++k;
        auto a = atom_after(line, k);
        if (!a) return std::nullopt;
        end = *a;
    }

    // What may stand around the operands: an operator of lower precedence,
    // an opening or closing bracket, a hole's braces, a closure's `|x|`.
    bool fits = starts_text_join(line, *ls) && ends_text_join(line, *ls, end);
    if (!fits) return std::nullopt;

    std::optional<std::string> t;
    if (sum) {
        if (auto j = chain_join(line, rs, end)) t = "\"" + *sum_hole + j->substr(1);
    } else {
        t = chain ? chain_join(line, *ls, end) : expand_resolve_operands(e.text, text_of(line, *ls, le), text_of(line, rs, end));
    }
    if (!t) return std::nullopt;
    return placed(e, *ls, end, *t);
}

}  // namespace zyl::fix
