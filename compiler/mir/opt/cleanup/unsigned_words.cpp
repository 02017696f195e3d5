// Unsigned word arithmetic as code with only signed words writes it, made
// the machine's own instructions.
//
// The high word of an unsigned 64-bit product, written by four products of 32-bit halves and the carries of the
// middle column,
//
//   al = a & M    ah = (a >> 32) & M    (the same for b; M = 2^32 - 1)
//   mid = ((al * bl) >> 32 & M) + (al * bh & M) + (ah * bl & M)
//   hi = ah * bh + ((al * bh) >> 32 & M) + ((ah * bl) >> 32 & M) + (mid >> 32 & M)
//
// in any order of the sums' terms and the products' factors. Such a `hi`
// becomes one "mulhu" primitive, which the back ends make one instruction.
//
// The 0 or 1 of an unsigned comparison, `if x ^ MIN < y ^ MIN then 1 else 0`
// (a carry or a borrow), becomes one "ltu" primitive: a compare and a set
// on the unsigned condition.
// The products and the outer sum must be unchecked (the words wrap there);
// the middle sum never passes 2^34, so its checks never fail.
//
// Late in the pipeline, once no pass reads a mask's range or a compare as
// signed: `(x >> c) & (2^(64-c) - 1)` becomes one "ushr" (a logical shift),
// and `x ^ MIN < y ^ MIN` (either side a constant, flipped in place) one
// "ult" or "ule", the unsigned compare a branch takes as is.
#include <algorithm>
#include <limits>

#include "mir/opt/later.hpp"
#include "mir/opt/passes.hpp"

namespace zyl::mir {

namespace {

const int64_t LOW = 4294967295;
const int64_t SIGN = std::numeric_limits<int64_t>::min();

enum class Half : uint8_t { Low, High };

struct Part {
    int64_t src = -1;
    Half half = Half::Low;
    auto operator<=>(const Part&) const = default;
};

// A product's factors as halves of their sources, in a fixed order.
using Kind = std::pair<Part, Part>;

Kind kind_of(Part x, Part y) { return x < y ? Kind{x, y} : Kind{y, x}; }

struct Halves {
    const Func& g;
    std::vector<const Inst*> defs;

    explicit Halves(const Func& f) : g(f), defs(f.vals.size(), nullptr) {
        for (const Block& b : f.blocks)
            for (const Inst& i : b.insts)
                if (i.dst >= 0) defs[i.dst] = &i;
    }

    const Inst* def(int64_t v) const { return v >= 0 && v < int64_t(defs.size()) ? defs[v] : nullptr; }

    bool is_const(int64_t v, int64_t c) const {
        const Inst* d = def(v);
        return d && d->opcode == Opcode::Const && d->imm == c;
    }

    bool is_int(int64_t v) const { return v >= 0 && v < int64_t(g.vals.size()) && g.vals[v] == Ty::Int(); }

    // x for v = x op c, in either order.
    std::optional<int64_t> with_const(int64_t v, Opcode op, int64_t c) const {
        const Inst* d = def(v);
        if (!d || d->opcode != op || d->n != 2) return std::nullopt;
        if (is_const(d->b, c)) return d->a;
        if (is_const(d->a, c)) return d->b;
        return std::nullopt;
    }

    // x for x & M.
    std::optional<int64_t> low(int64_t v) const { return with_const(v, Opcode::Band, LOW); }

    // x for (x >> 32) & M.
    std::optional<int64_t> high(int64_t v) const {
        auto s = low(v);
        const Inst* d = s ? def(*s) : nullptr;
        if (!d || d->opcode != Opcode::Shr || d->n != 2 || d->site >= 0 || !is_const(d->b, 32)) return std::nullopt;
        return d->a;
    }

    std::optional<Part> part(int64_t v) const {
        if (auto h = high(v)) return Part{*h, Half::High};
        if (auto l = low(v)) return Part{*l, Half::Low};
        return std::nullopt;
    }

    // The halves an unchecked product multiplies.
    std::optional<Kind> product(int64_t v) const {
        const Inst* d = def(v);
        if (!d || d->opcode != Opcode::Mul || d->n != 2 || d->site >= 0) return std::nullopt;
        auto x = part(d->a), y = part(d->b);
        if (!x || !y) return std::nullopt;
        return kind_of(*x, *y);
    }

    // The terms of a sum of adds; checked adds only when `checked` allows.
    void terms(int64_t v, bool checked, Ids& out) const {
        const Inst* d = def(v);
        if (out.size() > 4) return;
        if (d && d->opcode == Opcode::Add && d->n == 2 && (checked || d->site < 0)) {
            terms(d->a, checked, out);
            terms(d->b, checked, out);
            return;
        }
        out.push_back(v);
    }

    // Whether the middle sum of a and b is mid, with x1 and x2 the two
    // cross products.
    bool middle(int64_t mid, int64_t a, int64_t b, int64_t x1, int64_t x2) const {
        Ids t;
        terms(mid, true, t);
        if (t.size() != 3) return false;
        Kind k0 = kind_of({a, Half::Low}, {b, Half::Low});
        Ids lows{x1, x2};
        bool seen_low = false;
        for (int64_t v : t) {
            if (auto h = high(v); h && !seen_low && product(*h) == k0) {
                seen_low = true;
                continue;
            }
            auto l = low(v);
            auto at = l ? std::find(lows.begin(), lows.end(), *l) : lows.end();
            if (at == lows.end()) return false;
            lows.erase(at);
        }
        return seen_low && lows.empty();
    }

    // The two cross products x1 and x2 of a and b, in either order.
    bool crossed(int64_t x1, int64_t x2, int64_t a, int64_t b) const {
        Kind k1 = kind_of({a, Half::Low}, {b, Half::High});
        Kind k2 = kind_of({a, Half::High}, {b, Half::Low});
        auto p1 = product(x1), p2 = product(x2);
        return p1 && p2 && ((*p1 == k1 && *p2 == k2) || (*p1 == k2 && *p2 == k1));
    }

    // x for x ^ MIN.
    std::optional<int64_t> flipped(int64_t v) const { return with_const(v, Opcode::Bxor, SIGN); }

    // (x, y) when v is 1 for x < y unsigned and 0 otherwise.
    std::optional<std::pair<int64_t, int64_t>> below(const Inst& i) const {
        if (i.opcode != Opcode::Select || i.n != 3 || !is_const(i.b, 1) || !is_const(i.c, 0)) return std::nullopt;
        const Inst* c = def(i.a);
        if (!c || c->n != 2 || (c->opcode != Opcode::Lt && c->opcode != Opcode::Gt)) return std::nullopt;
        auto x = flipped(c->a), y = flipped(c->b);
        if (!x || !y || !is_int(*x) || !is_int(*y)) return std::nullopt;
        if (c->opcode == Opcode::Gt) std::swap(x, y);
        return std::pair{*x, *y};
    }

    // (a, b) when v is the high word of a * b written by halves.
    std::optional<std::pair<int64_t, int64_t>> match(int64_t v) const {
        Ids t;
        terms(v, false, t);
        if (t.size() != 4) return std::nullopt;
        for (size_t k = 0; k < 4; ++k) {
            auto top = product(t[k]);
            if (!top || top->first.half != Half::High || top->second.half != Half::High) continue;
            int64_t a = top->first.src, b = top->second.src;
            if (!is_int(a) || !is_int(b)) continue;
            Ids xs;
            for (size_t j = 0; j < 4; ++j) {
                if (j == k) continue;
                auto h = high(t[j]);
                if (!h) break;
                xs.push_back(*h);
            }
            if (xs.size() != 3) continue;
            for (size_t m = 0; m < 3; ++m) {
                int64_t x1 = xs[(m + 1) % 3], x2 = xs[(m + 2) % 3];
                if (crossed(x1, x2, a, b) && middle(xs[m], a, b, x1, x2)) return std::pair{a, b};
            }
        }
        return std::nullopt;
    }
};

// Each instruction `find` gives two operands for becomes the primitive p of
// them, with the same result; the values only it read are left to the
// clean-up.
template <class Find>
void replace_with(Func& g, Prim p, Find find) {
    Halves h(g);
    std::vector<std::pair<Inst*, std::pair<int64_t, int64_t>>> found;
    for (Block& b : g.blocks)
        for (Inst& i : b.insts)
            if (i.dst >= 0 && h.is_int(i.dst))
                if (auto xy = find(h, i)) found.push_back({&i, *xy});
    for (auto& [i, xy] : found) {
        int64_t dst = i->dst;
        *i = prim_inst(p, {xy.first, xy.second});
        i->dst = dst;
    }
}

}  // namespace

void unsigned_below(Func& g) {
    replace_with(g, Prim::Ltu, [](const Halves& h, const Inst& i) { return h.below(i); });
}

void logical_shifts(Func& g, const OptSwitches& sw) {
    Halves h(g);
    std::vector<std::pair<Inst*, std::pair<int64_t, int64_t>>> found;
    for (Block& b : g.blocks)
        for (Inst& i : b.insts) {
            if (i.opcode != Opcode::Band || i.n != 2 || i.dst < 0 || !h.is_int(i.dst)) continue;
            for (auto [v, m] : {std::pair{i.a, i.b}, std::pair{i.b, i.a}}) {
                const Inst* s = h.def(v);
                const Inst* c = s ? h.def(s->b) : nullptr;
                const Inst* k = h.def(m);
                if (!s || s->opcode != Opcode::Shr || s->n != 2 || s->site >= 0 || !c || c->opcode != Opcode::Const ||
                    c->imm < 1 || c->imm > 63 || !k || k->opcode != Opcode::Const ||
                    uint64_t(k->imm) != ~uint64_t(0) >> c->imm)
                    continue;
                found.push_back({&i, {s->a, s->b}});
                break;
            }
        }
    if (found.empty()) return;
    for (auto& [i, xc] : found) *i = inst(i->dst, Opcode::Ushr, {xc.first, xc.second});
    simplify_fold(g, sw);
}

void unsigned_compares(Func& g, const OptSwitches& sw) {
    // Found first, written after: the finder reads the instructions as
    // they were. A side is a flipped word, or a constant (flipped here).
    struct Side {
        int64_t v = -1;
        std::optional<int64_t> k;
    };
    struct Found {
        size_t b, at;
        Side p, q;
        Opcode op;
    };
    Halves h(g);
    std::vector<Found> found;
    for (size_t b = 0; b < g.blocks.size(); ++b)
        for (size_t at = 0; at < g.blocks[b].insts.size(); ++at) {
            const Inst& i = g.blocks[b].insts[at];
            bool gt = i.opcode == Opcode::Gt || i.opcode == Opcode::Ge;
            if ((!gt && i.opcode != Opcode::Lt && i.opcode != Opcode::Le) || i.n != 2) continue;
            auto side = [&](int64_t v) -> std::optional<Side> {
                if (auto f = h.flipped(v); f && h.is_int(*f)) return Side{*f, std::nullopt};
                const Inst* d = h.def(v);
                if (d && d->opcode == Opcode::Const) return Side{-1, d->imm ^ SIGN};
                return std::nullopt;
            };
            auto p = side(i.a), q = side(i.b);
            if (!p || !q || (p->k && q->k)) continue;
            if (gt) std::swap(p, q);
            bool below = i.opcode == Opcode::Lt || i.opcode == Opcode::Gt;
            found.push_back({b, at, *p, *q, below ? Opcode::Ult : Opcode::Ule});
        }
    if (found.empty()) return;
    // From the last, so that the places of the earlier ones hold.
    for (auto f = found.rbegin(); f != found.rend(); ++f) {
        auto& insts = g.blocks[f->b].insts;
        int64_t dst = insts[f->at].dst;
        std::vector<Inst> made;
        auto value = [&](const Side& s) {
            if (!s.k) return s.v;
            int64_t v = int64_t(g.vals.size());
            g.vals.push_back(Ty::Int());
            made.push_back(konst(v, *s.k));
            return v;
        };
        int64_t p = value(f->p), q = value(f->q);
        insts[f->at] = inst(dst, f->op, {p, q});
        insts.insert(insts.begin() + int64_t(f->at), made.begin(), made.end());
    }
    simplify_fold(g, sw);
}

void wide_products(Func& g) {
    replace_with(g, Prim::Mulhu, [](const Halves& h, const Inst& i) {
        return i.opcode == Opcode::Add && i.site < 0 ? h.match(i.dst) : std::nullopt;
    });
}

}  // namespace zyl::mir
