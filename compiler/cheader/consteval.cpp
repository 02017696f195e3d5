// The integer evaluator of define bodies and enumerator initializers, and the
// readers of C literals. Every value stays within -2^61..2^61, so nothing
// overflows 64 bits; nesting deeper than DEPTH is no constant.
#include "cheader/cheader.hpp"
#include "host/text.hpp"

namespace zyl::cheader {

namespace {

// Leaves headroom: the sum or difference of two values in range is at most 2^62 in size, so it can
// be computed first and checked afterwards.
constexpr int64_t LIMIT = int64_t(1) << 61;
// Both bin and unary count a level, so a parenthesis costs two: a number within 99 pairs is read,
// within 100 it fails.
constexpr int DEPTH = 200;

struct Op {
    const char* apply;  // the token ev_apply combines with
    int prec;
    size_t width;       // tokens consumed
};

// Precedences follow C's order; a larger number binds tighter. Tokens are single characters, so a
// shift is two of them. A lone `<`, `&&` and `||` give none, which stops the loop in bin and
// leaves tokens over for eval_int to reject.
std::optional<Op> op_at(const Toks& toks, size_t at) {
    const std::string& t = toks[at];
    std::string next = at + 1 < toks.size() ? toks[at + 1] : "";
    if (t == "*") return Op{"*", 10, 1};
    if (t == "/") return Op{"/", 10, 1};
    if (t == "%") return Op{"%", 10, 1};
    if (t == "+") return Op{"+", 9, 1};
    if (t == "-") return Op{"-", 9, 1};
    if (t == "<" && next == "<") return Op{"<", 8, 2};
    if (t == ">" && next == ">") return Op{">", 8, 2};
    if (t == "&" && next != "&") return Op{"&", 5, 1};
    if (t == "^") return Op{"^", 4, 1};
    if (t == "|" && next != "|") return Op{"|", 3, 1};
    return std::nullopt;
}

Ev bin(const Toks& toks, size_t start, int min_prec, const Ints& ints, int depth);

// Reads one operand with its signs and returns the position after it. Signs recurse here and not
// into bin, so they bind tighter than any binary operator: `-2+3` is 1.
Ev unary(const Toks& toks, size_t pos, const Ints& ints, int depth) {
    if (pos >= toks.size() || depth > DEPTH) return ev_fail();
    const std::string& t = toks[pos];
    if (t == "-" || t == "+" || t == "~") {
        Ev e = unary(toks, pos + 1, ints, depth + 1);
        if (!e.ok) return e;
        // Operands stay within 2^61, so these can't overflow.
        if (t == "-") e.v = 0 - e.v;
        // Two's complement without bit operations: `~5` gives -6.
        if (t == "~") e.v = -e.v - 1;
        return e;
    }
    if (t == "(") {
        Ev e = bin(toks, pos + 1, 0, ints, depth + 1);
        if (!e.ok || e.pos >= toks.size() || toks[e.pos] != ")") return ev_fail();
        e.pos++;
        return e;
    }
    char c = t.empty() ? 0 : t[0];
    std::optional<int64_t> v;
    if (c >= '0' && c <= '9') {
        v = number_value(t);
    } else if (c == '\'') {
        v = char_value(t);
    } else {
        size_t i = 0;
        // A name counts only if `ints` already holds it; an unknown one fails the whole
        // expression.
        if (!t.empty() && ident_start(text::decode(t, i))) {
            auto f = ints.find(t);
            if (f != ints.end()) v = f->second;
        }
    }
    if (!v) return ev_fail();
    return Ev{true, *v, pos + 1};
}

// Precedence climbing: takes operators of at least `min_prec` and leaves looser ones to the
// caller. In `2+3*4` the right side of `+` starts at 10, still takes `*`, and returns 12.
Ev bin(const Toks& toks, size_t start, int min_prec, const Ints& ints, int depth) {
    if (depth > DEPTH) return ev_fail();
    Ev cur = unary(toks, start, ints, depth + 1);
    if (!cur.ok) return cur;
    while (cur.pos < toks.size()) {
        auto op = op_at(toks, cur.pos);
        if (!op || op->prec < min_prec) break;
        // One above the operator's own precedence makes equal operators group to the left:
        // `10-4-3` is 6-3, not 10-1.
        Ev right = bin(toks, cur.pos + op->width, op->prec + 1, ints, depth + 1);
        if (!right.ok) return ev_fail();
        auto v = ev_apply(op->apply, cur.v, right.v);
        // ev_apply may return more than the limit: 2^31 * 2^31 is 2^62, which fits 64 bits but is
        // refused here.
        if (!v || !in_range(*v)) return ev_fail();
        cur = Ev{true, *v, right.pos};
    }
    return cur;
}

int digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // Above every radix in use, so number_value rejects the character with its digit test.
    return 99;
}

}  // namespace

bool in_range(int64_t v) { return v >= -LIMIT && v <= LIMIT; }

Ev ev_fail() { return Ev{false, 0, 0}; }

Ev ev_bin(const Toks& toks, size_t start, int min_prec, const Ints& ints) { return bin(toks, start, min_prec, ints, 0); }

std::optional<int64_t> eval_int(const Toks& toks, const Ints& ints) {
    if (toks.empty()) return std::nullopt;
    Ev e = ev_bin(toks, 0, 0, ints);
    // All tokens must be used up: `1 2` stops at position 1 of 2 and is no constant.
    if (!e.ok || e.pos != toks.size()) return std::nullopt;
    return e.v;
}

std::optional<int64_t> ev_apply(const std::string& op, int64_t a, int64_t b) {
    const int64_t M = int64_t(1) << 31;
    if (op == "+") return a + b;
    if (op == "-") return a - b;
    if (op == "*") {
        // With both factors within 2^31 the product stays within 2^62, so it can't overflow.
        if (a < -M || a > M || b < -M || b > M) return std::nullopt;
        return a * b;
    }
    if (op == "/" || op == "%") {
        // Refuses a zero divisor as well as negative operands.
        if (a < 0 || b < 1) return std::nullopt;
        return op == "/" ? a / b : a % b;
    }
    if (op == "<") {
        if (b < 0 || b > 60 || a < 0) return std::nullopt;
        // Doubles step by step, so `a` is at most 2^61 before each doubling. `3<<60` passes the
        // limit on the last step and gives none.
        for (int64_t k = 0; k < b; k++) {
            a *= 2;
            if (a > LIMIT) return std::nullopt;
        }
        return a;
    }
    if (op == ">") {
        if (b < 0 || b > 62 || a < 0) return std::nullopt;
        return a >> b;
    }
    if (op == "&") return a & b;
    if (op == "|") return a | b;
    if (op == "^") return a ^ b;
    return std::nullopt;
}

std::optional<int64_t> number_value(const std::string& tok) {
    std::string s = tok;
    while (s.size() >= 2 && (s.back() == 'u' || s.back() == 'U' || s.back() == 'l' || s.back() == 'L')) s.pop_back();
    // The prefix sets the radix: `0x1F` is 31, `017` is 15, and `08` fails as 8 is no octal digit.
    // A bare `0` stays decimal, and `0x` alone fails on the `x`.
    int radix = 10;
    size_t from = 0;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        radix = 16;
        from = 2;
    } else if (s.size() > 2 && s[0] == '0' && (s[1] == 'b' || s[1] == 'B')) {
        radix = 2;
        from = 2;
    } else if (s.size() > 1 && s[0] == '0') {
        radix = 8;
        from = 1;
    }
    int64_t v = 0;
    for (size_t i = from; i < s.size(); i++) {
        int d = digit_value(s[i]);
        if (d >= radix) return std::nullopt;
        // Tested before multiplying: from at most 10^17, even a hex step stays below 2*10^18 and
        // fits.
        if (v > 100000000000000000LL) return std::nullopt;
        v = v * radix + d;
        if (v > LIMIT) return std::nullopt;
    }
    return v;
}

std::optional<int64_t> char_value(const std::string& tok) {
    Chars cs;
    size_t i = 0;
    while (i < tok.size()) cs.push_back(text::decode(tok, i));
    // Counts code points, not bytes, so a character of several bytes still makes three.
    if (cs.size() == 3 && cs[1] != '\\' && cs[2] == '\'') return int64_t(cs[1]);
    // One-character escapes only: `'\x41'` is longer and `'ab'` has no backslash, so both give
    // none.
    if (cs.size() == 4 && cs[1] == '\\' && cs[3] == '\'') {
        switch (cs[2]) {
            case 'n': return 10;
            case 't': return 9;
            case 'r': return 13;
            case '0': return 0;
            case '\\': return 92;
            case '\'': return 39;
            case '"': return 34;
            default: return std::nullopt;
        }
    }
    return std::nullopt;
}

// Returns the text between the quotes with its escapes rewritten, not decoded: a newline escape
// stays backslash and `n`. An escape outside the list makes the whole string fail.
std::optional<std::string> c_string(const std::string& tok) {
    Chars cs;
    size_t i = 0;
    while (i < tok.size()) cs.push_back(text::decode(tok, i));
    if (cs.size() < 2 || cs.front() != '"' || cs.back() != '"') return std::nullopt;
    std::string out;
    for (size_t k = 1; k + 1 < cs.size(); k++) {
        char32_t c = cs[k];
        if (c == '\\') {
            // The character after the backslash must lie before the closing quote; otherwise that
            // quote would be taken as escaped.
            if (k + 2 >= cs.size()) return std::nullopt;
            char32_t e = cs[++k];
            if (e == 'n') out += "\\n";
            else if (e == 't') out += "\\t";
            else if (e == '\\') out += "\\\\";
            else if (e == '"') out += "\\\"";
            else if (e == '\'') out += "'";
            else return std::nullopt;
        } else if (c == '{') {
            // A bare brace gains a backslash: `a{b` becomes `a\{b`.
            out += "\\{";
        } else if (c == '"' || c < 32) {
            return std::nullopt;
        } else {
            text::append_utf8(out, c);
        }
    }
    return out;
}

std::optional<std::string> float_text(const std::string& tok) {
    std::string s = tok;
    if (s.size() >= 2 && (s.back() == 'f' || s.back() == 'F' || s.back() == 'l' || s.back() == 'L')) s.pop_back();
    size_t dot = s.find('.');
    // Needs digits on both sides of the point: `1.5f` gives `1.5`, while `1.`, `.5` and `1e5` give
    // none.
    if (dot == std::string::npos || dot == 0 || dot + 1 >= s.size()) return std::nullopt;
    for (size_t i = 0; i < s.size(); i++)
        if (i != dot && !(s[i] >= '0' && s[i] <= '9')) return std::nullopt;
    return s;
}

// Strips one pair, and only when no other parenthesis lies inside: `(5)` gives `5`, but `(a)+(b)`
// stays whole, since its first and last tokens don't belong together.
Toks unparen(const Toks& toks) {
    if (toks.size() < 3 || toks.front() != "(" || toks.back() != ")") return toks;
    for (size_t i = 1; i + 1 < toks.size(); i++)
        if (toks[i] == "(" || toks[i] == ")") return toks;
    return Toks(toks.begin() + 1, toks.end() - 1);
}

}  // namespace zyl::cheader
