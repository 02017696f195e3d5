// The prover's values: intervals with possibly unbounded ends, a symbol
// plus a constant offset, the arithmetic on them, and the facts (bounds of
// symbols and differences between them) that conditions add.
#include <algorithm>
#include <limits>

#include "ast/walk.hpp"
#include "check/prove/prove.hpp"
#include "host/num.hpp"
#include "host/text.hpp"

namespace zyl::check {

namespace {

// One counter per thread, shared by all the recursive functions that create a PvNest, so mutual
// recursion adds up to a single depth.
thread_local int pv_nest = 0;

// Sums of bounds can leave 64 bits (two ends of 2^62); they saturate, and
// the clamps below turn anything that far out into an unbounded end.
int64_t sat_add(int64_t a, int64_t b) {
    // An addition overflows only when both operands have the same sign, so the sign of b tells
    // which end to saturate to.
    int64_t r = 0;
    if (__builtin_add_overflow(a, b, &r))
        return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    return r;
}

int64_t sat_sub(int64_t a, int64_t b) {
    int64_t r = 0;
    // Here the direction is reversed: subtracting a negative b overflows upwards.
    if (__builtin_sub_overflow(a, b, &r))
        return b < 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    return r;
}

// The length of xs has the key "xs.len()". pv_value builds such keys, pv_bounds recognises them by
// this ending and pv_forget_in erases them, so all three must agree on it.
const std::string LEN_SUFFIX = ".len()";

}  // namespace

PvNest::PvNest() { ++pv_nest; }
PvNest::~PvNest() { --pv_nest; }
// The guard is constructed before this test, so the current call is already counted.
bool PvNest::over() const { return pv_nest > ast::WALK_DEPTH_LIMIT; }

// ---- Bounds and keys ----

bool pv_lo_known(int64_t x) { return x > -PV_INF; }
bool pv_hi_known(int64_t x) { return x < PV_INF; }

// A lower bound pushed past PV_INF stays known (just below it).
int64_t pv_low(int64_t x) {
    if (x <= -PV_INF) return -PV_INF;
    if (x >= PV_INF) return PV_INF - 1;
    return x;
}

// Mirrors pv_low: an upper bound at or below -PV_INF becomes -PV_INF + 1 and stays known. Both
// clamps move a bound outwards or leave it, so they can weaken a fact but not invent one.
int64_t pv_high(int64_t x) {
    if (x >= PV_INF) return PV_INF;
    if (x <= -PV_INF) return -PV_INF + 1;
    return x;
}

// The answer for whatever cannot be followed: no key, no bounds, not safe.
PvVal pv_none() { return PvVal{}; }

PvVal pv_span(int64_t lo, int64_t hi, bool safe) {
    // An unbounded end means the result might leave the 64-bit range, so safety survives only when
    // both ends are known.
    return PvVal{"", 0, lo, hi, safe && pv_lo_known(lo) && pv_hi_known(hi)};
}

// A symbol narrowed to one value does not count: i within [3, 3] keeps its key and is no constant,
// so pv_div and pv_rem refuse it as a divisor.
bool pv_const(const PvVal& v) { return v.key.empty() && pv_lo_known(v.lo) && v.lo == v.hi; }

PvIv pv_bounds(const PvFacts& f, const std::string& key) {
    auto it = f.bounds.find(key);
    if (it != f.bounds.end()) return it->second;
    // A length has bounds even before any condition mentions it, which is why xs.len() + 1 is safe
    // from the start.
    if (text::ends_with(key, LEN_SUFFIX)) return PvIv{0, PV_LEN_MAX};
    return PvIv{-PV_INF, PV_INF};
}

PvVal pv_key(const PvFacts& f, const std::string& key) {
    PvIv b = pv_bounds(f, key);
    // Reading a name or a length computes nothing that could overflow, so it is safe even when
    // unbounded. The bounds are copied, so a value made earlier does not see later narrowing.
    return PvVal{key, 0, b.lo, b.hi, true};
}

PvFacts pv_empty() { return PvFacts{}; }

// ---- Arithmetic ----

PvVal pv_shift(const PvVal& v, int64_t c, bool safe) {
    PvVal r;
    // An unbounded end must stay unbounded; adding c to the sentinel would turn it into what looks
    // like a real bound.
    r.lo = pv_lo_known(v.lo) ? pv_low(sat_add(v.lo, c)) : -PV_INF;
    r.hi = pv_hi_known(v.hi) ? pv_high(sat_add(v.hi, c)) : PV_INF;
    int64_t off = sat_add(v.off, c);
    // Beyond the limit only the interval survives. Small offsets also let pv_diff subtract two of
    // them without overflow.
    if (!v.key.empty() && off > -PV_OFF_LIMIT && off < PV_OFF_LIMIT) {
        r.key = v.key;
        r.off = off;
    }
    // With i known only to be at least 0, i + 1 is not safe. Once i < xs.len() is assumed, i is at
    // most 2^57 - 1, the sum at most 2^57, and it becomes safe.
    r.safe = v.safe && safe && pv_lo_known(r.lo) && pv_hi_known(r.hi);
    return r;
}

PvVal pv_add(const PvVal& a, const PvVal& b) {
    // Adding a constant keeps the symbol. A sum of two symbols has no key that could express it,
    // so below only the interval remains.
    if (pv_const(b)) return pv_shift(a, b.lo, b.safe);
    if (pv_const(a)) return pv_shift(b, a.lo, a.safe);
    int64_t lo = pv_lo_known(a.lo) && pv_lo_known(b.lo) ? pv_low(sat_add(a.lo, b.lo)) : -PV_INF;
    int64_t hi = pv_hi_known(a.hi) && pv_hi_known(b.hi) ? pv_high(sat_add(a.hi, b.hi)) : PV_INF;
    return pv_span(lo, hi, a.safe && b.safe);
}

PvVal pv_sub(const PvFacts& f, const PvVal& a, const PvVal& b) {
    // A constant lies strictly within ±PV_INF, so negating it cannot overflow.
    if (pv_const(b)) return pv_shift(a, -b.lo, b.safe);
    // Going through the difference uses recorded relations: after i < n the value n - i is at
    // least 1, even if both are otherwise unbounded.
    PvIv d = pv_diff(f, a, b);
    return pv_span(d.lo, d.hi, a.safe && b.safe);
}

PvVal pv_neg(const PvVal& a) {
    // Negation swaps the ends, so [2, 5] becomes [-5, -2]. The key is dropped, because a value can
    // hold a symbol plus an offset but not its negative.
    int64_t lo = pv_hi_known(a.hi) ? pv_low(-a.hi) : -PV_INF;
    int64_t hi = pv_lo_known(a.lo) ? pv_high(-a.lo) : PV_INF;
    return pv_span(lo, hi, a.safe);
}

// An unbounded end is far outside ±PV_SMALL, so passing this test also means that both ends are
// known.
bool pv_small(const PvVal& v) { return -PV_SMALL <= v.lo && v.hi <= PV_SMALL; }

// Corners of small operands stay within ±2^62; they are clamped like every
// other bound, so a corner of exactly ±2^62 is an unbounded end.
PvVal pv_mul(const PvVal& a, const PvVal& b) {
    if (!pv_small(a) || !pv_small(b)) return pv_none();
    // Signs can put the extremes at any corner, so all four are needed: [-2, 3] times [4, 5] gives
    // -8, -10, 12 and 15, hence [-10, 15].
    const int64_t c[4] = {a.lo * b.lo, a.lo * b.hi, a.hi * b.lo, a.hi * b.hi};
    int64_t lo = pv_low(*std::min_element(c, c + 4));
    int64_t hi = pv_high(*std::max_element(c, c + 4));
    return pv_span(lo, hi, a.safe && b.safe);
}

PvVal pv_div(const PvVal& a, const PvVal& b) {
    // A positive constant divisor rules out division by zero as well as the overflow of the
    // smallest integer divided by -1.
    if (!pv_const(b) || b.lo <= 0) return pv_none();
    // Division by a positive constant keeps the order of the dividends, so the ends map to the
    // ends: [-7, 9] divided by 2 gives [-3, 4].
    int64_t lo = pv_lo_known(a.lo) ? a.lo / b.lo : -PV_INF;
    int64_t hi = pv_hi_known(a.hi) ? a.hi / b.lo : PV_INF;
    return pv_span(lo, hi, a.safe && b.safe);
}

// The remainder takes the sign of the dividend.
PvVal pv_rem(const PvVal& a, const PvVal& b) {
    if (!pv_const(b) || b.lo <= 0) return pv_none();
    int64_t k = b.lo;
    if (pv_lo_known(a.lo) && a.lo >= 0) {
        // A remainder of a non-negative dividend exceeds neither the dividend nor k - 1: [0, 5]
        // modulo 8 stays [0, 5], while [0, 100] gives [0, 7].
        int64_t top = pv_hi_known(a.hi) ? std::min(a.hi, k - 1) : k - 1;
        return pv_span(0, top, a.safe && b.safe);
    }
    // The dividend may be negative, so modulo 8 the result can be anywhere in [-7, 7].
    return pv_span(1 - k, k - 1, a.safe && b.safe);
}

// ---- Relations and facts ----

// Direct relations and chains of exactly two.
std::optional<int64_t> pv_rel(const PvFacts& f, const std::string& a, const std::string& b) {
    // Every relation found is an upper bound on a - b, so the smallest is the tightest; PV_INF
    // marks that none was found.
    int64_t best = PV_INF;
    for (const PvRel& r : f.rels) {
        if (r.a != a) continue;
        if (r.b == b) {
            best = std::min(best, r.c);
            continue;
        }
        // The constants of a chain add up: i - j <= -1 and j - n <= -1 give i - n <= -2.
        for (const PvRel& s : f.rels)
            if (s.a == r.b && s.b == b) best = std::min(best, sat_add(r.c, s.c));
    }
    if (best < PV_INF) return best;
    return std::nullopt;
}

PvIv pv_diff(const PvFacts& f, const PvVal& a, const PvVal& b) {
    // The shared symbol cancels, so the difference is exact even when the symbol is unbounded: (i
    // + 3) - (i + 1) is 2.
    if (!a.key.empty() && a.key == b.key) {
        int64_t d = a.off - b.off;
        return PvIv{d, d};
    }
    PvIv d;
    // The largest difference pairs the top of a with the bottom of b, and the smallest does the
    // opposite.
    d.hi = pv_hi_known(a.hi) && pv_lo_known(b.lo) ? pv_high(sat_sub(a.hi, b.lo)) : PV_INF;
    d.lo = pv_lo_known(a.lo) && pv_hi_known(b.hi) ? pv_low(sat_sub(a.lo, b.hi)) : -PV_INF;
    if (!a.key.empty() && !b.key.empty()) {
        // Relations are between bare symbols, so the offsets are put back here. A relation in the
        // other direction, b - a <= c, bounds the difference from below by -c, and either can only
        // tighten the interval.
        if (auto up = pv_rel(f, a.key, b.key)) d.hi = std::min(d.hi, pv_high(sat_add(*up, a.off - b.off)));
        if (auto down = pv_rel(f, b.key, a.key)) d.lo = std::max(d.lo, pv_low(sat_sub(a.off - b.off, *down)));
    }
    return d;
}

PvFacts pv_cap_hi(const PvFacts& f, const std::string& key, int64_t h) {
    if (h >= PV_INF) return f;
    PvFacts g = f;
    PvIv b = pv_bounds(f, key);
    // Starting from pv_bounds keeps the built-in range of a length when it is first narrowed:
    // capping xs.len() at 10 records [0, 10], not an unbounded lower end.
    g.bounds[key] = PvIv{b.lo, std::min(b.hi, pv_high(h))};
    return g;
}

PvFacts pv_cap_lo(const PvFacts& f, const std::string& key, int64_t l) {
    if (l <= -PV_INF) return f;
    PvFacts g = f;
    PvIv b = pv_bounds(f, key);
    g.bounds[key] = PvIv{std::max(b.lo, pv_low(l)), b.hi};
    return g;
}

PvFacts pv_le(const PvFacts& f, const PvVal& a, const PvVal& b, int64_t c) {
    // With the same symbol on both sides the inequality compares only offsets and says nothing new
    // about the symbol.
    if (!a.key.empty() && a.key == b.key) return f;
    PvFacts g = f;
    // The offsets move into the constant: i + 1 <= n is stored as i - n <= -1. When the list is
    // full the relation is dropped, but the bounds below are still narrowed.
    if (!a.key.empty() && !b.key.empty() && g.rels.size() < PV_MAX_RELS)
        g.rels.push_back(PvRel{a.key, b.key, sat_add(sat_sub(c, a.off), b.off)});
    // The interval is narrowed as well: i + 1 <= 10 caps i at 9. This uses the bounds as they are
    // now; narrowing b later does not come back to tighten this one.
    if (!a.key.empty() && pv_hi_known(b.hi)) g = pv_cap_hi(g, a.key, sat_sub(sat_add(c, b.hi), a.off));
    // The other direction raises the lower bound of b: from 0 < n, with c = -1, n becomes at least
    // 1.
    if (!b.key.empty() && pv_lo_known(a.lo)) g = pv_cap_lo(g, b.key, sat_sub(sat_sub(a.lo, c), b.off));
    return g;
}

PvFacts pv_forget(const PvFacts& f, const std::string& name) {
    PvFacts g = f;
    pv_forget_in(g, name);
    return g;
}

void pv_forget_in(PvFacts& g, const std::string& name) {
    const std::string len = name + LEN_SUFFIX;
    // The insertion fails when the name was bound before, and that is how a repeated binding is
    // recognised as shadowing.
    if (!g.locals.insert(name).second) g.shadowed.insert(name);
    g.names.erase(name);
    g.ints.erase(name);
    g.sized.erase(name);
    g.bounds.erase(name);
    g.bounds.erase(len);
    // Relations on the length go too, since the name may now stand for another collection. Chains
    // through the name are lost with them: without j, i < j and j < n no longer relate i to n.
    std::erase_if(g.rels, [&](const PvRel& r) { return r.a == name || r.b == name || r.a == len || r.b == len; });
}

// ---- Expressions ----

bool pv_arith(ast::BinOp op) {
    switch (op) {
        case ast::BinOp::Add:
        case ast::BinOp::Sub:
        case ast::BinOp::Mul:
        case ast::BinOp::Div:
        case ast::BinOp::Rem: return true;
        case ast::BinOp::Eq:
        case ast::BinOp::Ne:
        case ast::BinOp::Lt:
        case ast::BinOp::Le:
        case ast::BinOp::Gt:
        case ast::BinOp::Ge:
        case ast::BinOp::And:
        case ast::BinOp::Or: return false;
    }
    return false;
}

std::optional<PvVal> pv_env_val(const PvCx& cx, const std::string& name) {
    auto it = cx.env.find(name);
    // A parameter bound to a collection's name has no integer value of its own, so only the Val
    // kind counts.
    if (it == cx.env.end() || it->second.kind() != PvBind::Kind::Val) return std::nullopt;
    return std::get<PvVal>(it->second.v);
}

std::optional<std::string> pv_sized_name(const PvFacts& f, const ast::Expr& e, const PvCx& cx) {
    const auto* n = std::get_if<ast::Expr::Name>(&e.v);
    if (!n) return std::nullopt;
    if (cx.direct) {
        if (f.sized.count(n->name)) return n->name;
        return std::nullopt;
    }
    auto it = cx.env.find(n->name);
    if (it == cx.env.end() || it->second.kind() != PvBind::Kind::Name) return std::nullopt;
    // This is the caller's variable, so a length in the callee's clause is looked up in the
    // caller's facts.
    return std::get<std::string>(it->second.v);
}

namespace {

// `recv.len()` with a sized receiver: the receiver's name.
std::optional<std::string> len_of(const PvFacts& f, const ast::Expr::Method& m, const PvCx& cx) {
    if (m.name != "len" || !m.args.empty()) return std::nullopt;
    return pv_sized_name(f, *m.recv, cx);
}

}  // namespace

bool pv_is_int(const PvFacts& f, const ast::Expr& e, const PvCx& cx) {
    PvNest nest;
    if (nest.over()) return false;
    switch (e.kind()) {
        case ast::Expr::Kind::Name: {
            const std::string& n = std::get<ast::Expr::Name>(e.v).name;
            return cx.direct ? f.ints.count(n) != 0 : pv_env_val(cx, n).has_value();
        }
        case ast::Expr::Kind::Method: return len_of(f, std::get<ast::Expr::Method>(e.v), cx).has_value();
        case ast::Expr::Kind::Unary: {
            const auto& u = std::get<ast::Expr::Unary>(e.v);
            return u.op == ast::UnOp::Neg && pv_is_int(f, *u.operand, cx);
        }
        case ast::Expr::Kind::Binary: {
            const auto& b = std::get<ast::Expr::Binary>(e.v);
            // One tracked operand makes the expression count, as in i + 1. An expression of
            // literals alone answers false here; pv_lit_only covers that case.
            return pv_arith(b.op) && (pv_is_int(f, *b.lhs, cx) || pv_is_int(f, *b.rhs, cx));
        }
        default: return false;
    }
}

// pv_loop needs this to accept a range such as 0..10, whose ends mention no tracked integer. Both
// operands of an operator have to qualify.
bool pv_lit_only(const ast::Expr& e) {
    PvNest nest;
    if (nest.over()) return false;
    switch (e.kind()) {
        case ast::Expr::Kind::Int: return true;
        case ast::Expr::Kind::Unary: {
            const auto& u = std::get<ast::Expr::Unary>(e.v);
            return u.op == ast::UnOp::Neg && pv_lit_only(*u.operand);
        }
        case ast::Expr::Kind::Binary: {
            const auto& b = std::get<ast::Expr::Binary>(e.v);
            return pv_arith(b.op) && pv_lit_only(*b.lhs) && pv_lit_only(*b.rhs);
        }
        default: return false;
    }
}

PvVal pv_value(const PvFacts& f, const ast::Expr& e, const PvCx& cx) {
    PvNest nest;
    if (nest.over()) return pv_none();
    switch (e.kind()) {
        case ast::Expr::Kind::Int: {
            auto n = num::parse_int(std::get<ast::Expr::Int>(e.v).value);
            // A literal at or beyond ±PV_INF would be mistaken for an unbounded end, so it is
            // treated as unknown, just like one that does not parse.
            if (!n || *n <= -PV_INF || *n >= PV_INF) return pv_none();
            return PvVal{"", 0, *n, *n, true};
        }
        case ast::Expr::Kind::Name: {
            const std::string& n = std::get<ast::Expr::Name>(e.v).name;
            // A name outside f.names gets no key, so it cannot take part in relations or pick up
            // bounds.
            if (cx.direct) return f.names.count(n) ? pv_key(f, n) : pv_none();
            return pv_env_val(cx, n).value_or(pv_none());
        }
        case ast::Expr::Kind::Method: {
            auto k = len_of(f, std::get<ast::Expr::Method>(e.v), cx);
            return k ? pv_key(f, *k + LEN_SUFFIX) : pv_none();
        }
        case ast::Expr::Kind::Unary: {
            const auto& u = std::get<ast::Expr::Unary>(e.v);
            return u.op == ast::UnOp::Neg ? pv_neg(pv_value(f, *u.operand, cx)) : pv_none();
        }
        case ast::Expr::Kind::Binary: {
            const auto& b = std::get<ast::Expr::Binary>(e.v);
            if (!pv_arith(b.op)) return pv_none();
            PvVal l = pv_value(f, *b.lhs, cx);
            PvVal r = pv_value(f, *b.rhs, cx);
            switch (b.op) {
                case ast::BinOp::Add: return pv_add(l, r);
                // Only subtraction needs the facts, to find relations between its two symbols; the
                // other operators work from the operand values alone.
                case ast::BinOp::Sub: return pv_sub(f, l, r);
                case ast::BinOp::Mul: return pv_mul(l, r);
                case ast::BinOp::Div: return pv_div(l, r);
                case ast::BinOp::Rem: return pv_rem(l, r);
                default: return pv_none();
            }
        }
        default: return pv_none();
    }
}

}  // namespace zyl::check
