// Rotations as code with only shifts writes them, made one instruction.
//
//   32 bits:  ((x >> k) | (x << (32 - k))) & M       M = 2^32 - 1
//             ((x << k) & M) | (x >> (32 - k))
//             ((x | (x << 32)) >> k) & M
//   64 bits:  (x >> k) | (x << (64 - k))              x never negative
//             ((x >> k) & (2^(64-k) - 1)) | (x << (64 - k))
//
// in either order of the or's operands (an xor of the two halves too: their
// bits never meet), with the counts constants or one count and 32 (64)
// minus it. Each is a rotation right by the right shift's count. `>>` is
// the arithmetic shift, so the 32-bit forms need x within 0..M and the first
// 64-bit one x never negative; the counts must keep both shifts within the
// word, where they never trap and the pattern is exact. Shifts that still
// carry a trap site stay as they are.
#include <optional>
#include <tuple>

#include "mir/opt/bounds/ranges.hpp"
#include "mir/opt/loops/nonneg.hpp"
#include "mir/opt/passes.hpp"

namespace zyl::mir {

namespace {

const int64_t MASK32 = 4294967295;

struct Rot {
    int64_t x = -1;      // the rotated value
    int64_t count = -1;  // the right shift's count
};

struct Finder {
    const Func& f;
    std::vector<const Inst*> def;
    std::vector<VRange> vr;

    const Inst* of(int64_t v, Opcode op) const {
        if (v < 0 || size_t(v) >= def.size() || !def[size_t(v)] || def[size_t(v)]->opcode != op) return nullptr;
        const Inst* d = def[size_t(v)];
        return d->site < 0 && d->n == 2 ? d : nullptr;
    }
    // The constant v is, through shifts of constants (the mask of a
    // logical shift is written as one).
    std::optional<int64_t> konst(int64_t v, int depth = 0) const {
        if (v < 0 || size_t(v) >= def.size() || !def[size_t(v)] || depth > 2) return std::nullopt;
        const Inst* d = def[size_t(v)];
        if (d->opcode == Opcode::Const) return d->imm;
        if ((d->opcode != Opcode::Shr && d->opcode != Opcode::Shl) || d->n != 2) return std::nullopt;
        auto x = konst(d->a, depth + 1), k = konst(d->b, depth + 1);
        if (!x || !k || *k < 0 || *k > 63) return std::nullopt;
        return d->opcode == Opcode::Shr ? *x >> *k : int64_t(uint64_t(*x) << *k);
    }
    VRange range(int64_t v) const { return v >= 0 && size_t(v) < vr.size() ? vr[size_t(v)] : vr_top(); }
    bool within(int64_t v, int64_t lo, int64_t hi) const {
        VRange r = range(v);
        return r.lo >= lo && r.hi <= hi;
    }
    // The operand of a band with a constant c besides it, where the band
    // leaves the low `bits` bits of it alone.
    int64_t unmasked(int64_t v, int bits) const {
        const Inst* b = of(v, Opcode::Band);
        if (!b) return -1;
        uint64_t low = bits == 64 ? ~uint64_t(0) : (uint64_t(1) << bits) - 1;
        for (int s = 0; s < 2; ++s) {
            auto c = konst(b->arg(s));
            if (c && (uint64_t(*c) & low) == low) return b->arg(1 - s);
        }
        return -1;
    }
    // The operand of a band with exactly the low `bits` bits set beside it:
    // a wider mask keeps bits of a left shift that a rotation drops.
    int64_t masked_exactly(int64_t v, int bits) const {
        const Inst* b = of(v, Opcode::Band);
        if (!b) return -1;
        uint64_t low = bits == 64 ? ~uint64_t(0) : (uint64_t(1) << bits) - 1;
        for (int s = 0; s < 2; ++s)
            if (auto c = konst(b->arg(s)); c && uint64_t(*c) == low) return b->arg(1 - s);
        return -1;
    }
    // y and x agree on their low `bits` bits.
    bool same_low(int64_t y, int64_t x, int bits) const {
        return y == x || unmasked(y, bits) == x || unmasked(x, bits) == y;
    }
    // The counts c1 (right) and c2 (left) add up to w, both within 0..w.
    // With `apart` they can't both be 0, as an xor of the halves needs:
    // with both 0 it is x ^ x, where a rotation gives x.
    bool counts_fit(int64_t c1, int64_t c2, int64_t w, bool apart) const {
        auto k1 = konst(c1), k2 = konst(c2);
        if (k1 && k2) return *k1 >= 0 && *k2 >= 0 && *k1 + *k2 == w;
        // One count is w minus the other (a checked sub of those never
        // fails), or that modulo w: (w - e) & (w - 1), (-e) & (w - 1),
        // which are 0 when e is.
        auto sub_of = [&](int64_t d, int64_t e) {
            const Inst* s = d >= 0 && size_t(d) < def.size() ? def[size_t(d)] : nullptr;
            if (s && s->opcode == Opcode::Sub && s->n == 2) return s->b == e && konst(s->a) == w;
            return !apart && s && s->opcode == Opcode::Neg && s->n == 1 && s->a == e;
        };
        auto minus = [&](int64_t d, int64_t e) {
            const Inst* s = d >= 0 && size_t(d) < def.size() ? def[size_t(d)] : nullptr;
            if (s && s->opcode == Opcode::Sub) return sub_of(d, e);
            if (apart || !s || s->opcode != Opcode::Band || s->n != 2) return false;
            for (int t = 0; t < 2; ++t)
                if (konst(s->arg(t)) == w - 1 && sub_of(s->arg(1 - t), e)) return true;
            return false;
        };
        if (!minus(c1, c2) && !minus(c2, c1)) return false;
        return within(c1, 0, w) && within(c2, 0, w);
    }
    // A shift right and a shift left of one value whose counts add up to w:
    // the right shift's operand and count. With `masked_left` the left shift
    // sits under a band that keeps its low w bits.
    std::optional<Rot> halves(int64_t p, int64_t q, int w, bool masked_left, bool apart) const {
        for (int s = 0; s < 2; ++s) {
            const Inst* r = of(s ? q : p, Opcode::Shr);
            int64_t lv = s ? p : q;
            const Inst* l = of(masked_left ? masked_exactly(lv, w) : lv, Opcode::Shl);
            if (!r || !l || !counts_fit(r->b, l->b, w, apart)) continue;
            if (!same_low(l->a, r->a, w)) continue;
            return Rot{r->a, r->b};
        }
        return std::nullopt;
    }
    static bool joins(const Inst* i) { return i && (i->opcode == Opcode::Bor || i->opcode == Opcode::Bxor); }
    const Inst* join_of(int64_t v) const {
        const Inst* i = of(v, Opcode::Bor);
        return i ? i : of(v, Opcode::Bxor);
    }

    // The 32-bit rotation that i computes.
    std::optional<Rot> rot32(const Inst& i) const {
        if (i.n != 2 || i.site >= 0) return std::nullopt;
        auto in32 = [&](const std::optional<Rot>& r) { return r && within(r->x, 0, MASK32) ? r : std::nullopt; };
        if (i.opcode == Opcode::Band) {
            for (int s = 0; s < 2; ++s) {
                if (konst(i.arg(s)) != MASK32) continue;
                int64_t v = i.arg(1 - s);
                if (const Inst* j = join_of(v)) {
                    if (auto r = in32(halves(j->a, j->b, 32, false, j->opcode == Opcode::Bxor))) return r;
                }
                // The doubled word: low 32 bits of (x | x << 32) >> k.
                if (const Inst* r = of(v, Opcode::Shr)) {
                    const Inst* d = join_of(r->a);
                    if (!d || !within(r->b, 0, 32)) continue;
                    for (int t = 0; t < 2; ++t) {
                        const Inst* l = of(d->arg(t), Opcode::Shl);
                        if (l && l->a == d->arg(1 - t) && konst(l->b) == 32)
                            if (auto x = in32(Rot{l->a, r->b})) return x;
                    }
                }
            }
            return std::nullopt;
        }
        if (joins(&i)) return in32(halves(i.a, i.b, 32, true, i.opcode == Opcode::Bxor));
        return std::nullopt;
    }

    // The 64-bit rotation that i computes.
    std::optional<Rot> rot64(const Inst& i) const {
        if (!joins(&i) || i.n != 2 || i.site >= 0) return std::nullopt;
        if (auto r = halves(i.a, i.b, 64, false, i.opcode == Opcode::Bxor); r && within(r->x, 0, VR_MAX)) return r;
        // A right shift made logical by its mask.
        for (int s = 0; s < 2; ++s) {
            const Inst* m = of(i.arg(s), Opcode::Band);
            const Inst* l = of(i.arg(1 - s), Opcode::Shl);
            if (!m || !l) continue;
            for (int t = 0; t < 2; ++t) {
                const Inst* r = of(m->arg(t), Opcode::Shr);
                auto c = konst(m->arg(1 - t));
                auto k = r ? konst(r->b) : std::nullopt;
                if (!r || !c || !k || *k < 1 || *k > 63 || *c != int64_t(~uint64_t(0) >> *k)) continue;
                if (konst(l->b) == 64 - *k && l->a == r->a) return Rot{r->a, r->b};
            }
        }
        return std::nullopt;
    }
};

// The rotations of one function, with the element ranges of its lists.
void rotations_with(Func& f, const OptSwitches& sw, const std::vector<std::pair<int64_t, VRange>>& lists) {
    bool any = false;
    for (const Block& b : f.blocks)
        for (const Inst& i : b.insts)
            any = any || i.opcode == Opcode::Shr;
    if (!any) return;
    Finder fi{f, std::vector<const Inst*>(f.vals.size(), nullptr), {}};
    for (const Block& b : f.blocks)
        for (const Inst& i : b.insts)
            if (i.dst >= 0 && size_t(i.dst) < fi.def.size()) fi.def[size_t(i.dst)] = &i;
    fi.vr = value_ranges(f, dominators(f), false, lists);
    // Found first, written after: the finder reads the instructions as
    // they were.
    std::vector<std::tuple<size_t, size_t, Inst>> found;
    for (size_t b = 0; b < f.blocks.size(); ++b)
        for (size_t k = 0; k < f.blocks[b].insts.size(); ++k) {
            const Inst& i = f.blocks[b].insts[k];
            if (i.dst < 0 || f.vals.at(size_t(i.dst)).tag != TyTag::Int) continue;
            if (auto r = fi.rot32(i)) found.push_back({b, k, inst(i.dst, Opcode::Rotr32, {r->x, r->count})});
            else if (auto r = fi.rot64(i)) found.push_back({b, k, inst(i.dst, Opcode::Rotr64, {r->x, r->count})});
        }
    if (found.empty()) return;
    for (auto& [b, k, with] : found) f.blocks[b].insts[k] = with;
    simplify_fold(f, sw);
}

}  // namespace

void rotations(Module& m, const OptSwitches& sw) {
    // The words read from lists count with the ranges of what the lists hold.
    auto lists = local_elem_ranges(m);
    for (size_t k = 0; k < m.funcs.size(); ++k) rotations_with(m.funcs[k], sw, lists[k]);
}

}  // namespace zyl::mir
