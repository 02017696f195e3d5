// The guard chain builder and the intervals that decide which tests a
// versioned loop needs at all.
#include <algorithm>

#include "mir/opt/bounds/bce.hpp"

namespace zyl::mir {

int64_t Guard::value(const Ty& ty) { return new_val(g, ty); }

// Appends to the pending instructions only; they land in a block when check next closes one.
int64_t Guard::emit(Opcode op, const Ids& args, const Ty& ty) {
    int64_t d = value(ty);
    insts.push_back(inst(d, op, args));
    return d;
}

int64_t Guard::konst(int64_t k) {
    int64_t d = value(Ty::Int());
    insts.push_back(packed(d, Opcode::Const, {}, k, 0.0, "", -1));
    return d;
}

// One length value per list serves the whole chain. Reuse is sound because each guard block is
// reached only through the ones before it, so a value emitted earlier is defined in all later
// ones. A length listed in known becomes a constant instead of a Len.
int64_t Guard::len_of(int64_t x) {
    auto it = lens.find(x);
    if (it != lens.end()) return it->second;
    auto k = known.find(x);
    int64_t v = k != known.end() ? konst(k->second) : emit(Opcode::Len, {x}, Ty::Int());
    lens[x] = v;
    return v;
}

// Closes the pending instructions into a block that goes on when cond holds and otherwise leaves
// for fail with fail_args. The new block gets number base + blocks.size(), hence the + 1 for its
// successor: with base 40 and two blocks built, this one is 42 and passes to 43. The last check
// therefore names a block that must still be placed right after the chain.
void Guard::check(int64_t cond) {
    int64_t next = base + int64_t(blocks.size()) + 1;
    Block b;
    b.insts = insts;
    b.term.kind = TermKind::Branch;
    b.term.cond = cond;
    b.term.targets = {next, fail};
    b.term.args = {Ids{}, fail_args};
    blocks.push_back(b);
    insts.clear();
}

void Guard::in_bounds(int64_t x, int64_t i, std::optional<int64_t> k) {
    int64_t len = len_of(x);
    // A constant index that is not negative needs just the upper test. A negative one falls
    // through to the general pair, where the sign test sends it to fail.
    if (k && *k >= 0) {
        check(emit(Opcode::Lt, {konst(*k), len}, Ty::Bool()));
        return;
    }
    nonneg(i);
    check(emit(Opcode::Lt, {i, len}, Ty::Bool()));
}

void Guard::nonneg(int64_t v) {
    // Recorded before the test is emitted; a repeated request for the same value adds nothing, as
    // the chain has already passed that test.
    if (nonnegs.count(v)) return;
    nonnegs.insert(v);
    if (zero < 0) zero = konst(0);
    check(emit(Opcode::Ge, {v, zero}, Ty::Bool()));
}

// Confines v to plus or minus 2^30 with both ends allowed, so the product of two such values is at
// most 2^60 in magnitude and fits 64 bits.
void Guard::small(int64_t v) {
    if (smalls.count(v)) return;
    smalls.insert(v);
    check(emit(Opcode::Ge, {v, konst(-0x40000000)}, Ty::Bool()));
    check(emit(Opcode::Le, {v, konst(0x40000000)}, Ty::Bool()));
}

namespace {

constexpr int64_t IV_LIMIT = int64_t{1} << 31;
// Bounds the recursion through operands and loop limits; past it the answer is "unknown", which
// costs precision only.
constexpr int64_t MAX_DEPTH = 6;

Iv no_iv() { return Iv{}; }

// Both operands are within plus or minus 2^31, so no product or sum here
// can overflow.
Iv iv_arith(Opcode op, const Iv& a, const Iv& b) {
    if (!a.ok || !b.ok) return no_iv();
    if (op == Opcode::Add) return iv_clamp(a.lo + b.lo, a.hi + b.hi);
    // The ends cross over: [0, 9] minus [2, 5] is [0 - 5, 9 - 2], that is [-5, 7].
    if (op == Opcode::Sub) return iv_clamp(a.lo - b.hi, a.hi - b.lo);
    // With negative ends any corner can be the extreme: [-2, 3] times [4, 5] gives -8, -10, 12 and
    // 15, so [-10, 15].
    int64_t p[4] = {a.lo * b.lo, a.lo * b.hi, a.hi * b.lo, a.hi * b.hi};
    return iv_clamp(*std::min_element(p, p + 4), *std::max_element(p, p + 4));
}

bool arith(Opcode op) { return op == Opcode::Add || op == Opcode::Sub || op == Opcode::Mul; }

}  // namespace

// Both limits are exclusive, and a range that reaches either one becomes unknown instead of being
// cut down, since a cut range would claim too much.
Iv iv_clamp(int64_t lo, int64_t hi) {
    if (-IV_LIMIT < lo && hi < IV_LIMIT) return Iv{true, lo, hi};
    return no_iv();
}

Iv iv_of(const Func& f, const std::vector<Def>& defs, const std::vector<LoopInfo>& loops, int64_t v, int64_t depth) {
    if (depth > MAX_DEPTH || v < 0 || v >= int64_t(defs.size()) || defs.at(v).block < 0) return no_iv();
    if (auto i = inst_of(f, defs, v)) {
        if (i->opcode == Opcode::Const) return iv_clamp(i->imm, i->imm);
        if (arith(i->opcode) && i->n >= 2)
            return iv_arith(i->opcode, iv_of(f, defs, loops, i->a, depth + 1), iv_of(f, defs, loops, i->b, depth + 1));
        return no_iv();
    }
    for (const LoopInfo& lp : loops) {
        if (lp.exits != 1) continue;
        // A value with no defining instruction is a block parameter; it gets an interval only as
        // the counter of a loop with a single exit.
        auto c = counted_multi(f, defs, lp);
        if (!c || c->p != v) continue;
        if (c->step >= 0) return no_iv();
        auto cond = inst_of(f, defs, f.blocks.at(lp.header).term.cond);
        if (!cond || cond->opcode != Opcode::Lt || cond->a != v) return no_iv();
        Iv a = iv_of(f, defs, loops, c->lo, depth + 1);
        Iv b = iv_of(f, defs, loops, c->hi, depth + 1);
        if (!a.ok || !b.ok) return no_iv();
        return iv_clamp(a.lo, std::max(a.lo, b.hi));
    }
    return no_iv();
}

// Like iv_of, but for v as seen from block at. Inside a counted loop's body the header test has
// passed, so the counter is one short of its upper end: [0, 10] at the header is [0, 9] in the
// body. A negative at means no position is known and keeps the full interval.
Iv iv_from(const Func& f, const std::vector<Def>& defs, const std::vector<LoopInfo>& loops, int64_t v, int64_t at,
           int64_t depth) {
    if (depth > MAX_DEPTH || v < 0 || v >= int64_t(defs.size()) || defs.at(v).block < 0) return no_iv();
    if (auto i = inst_of(f, defs, v)) {
        if (i->opcode == Opcode::Const) return iv_of(f, defs, loops, v, depth);
        if (arith(i->opcode) && i->n >= 2) {
            // Operands are judged from the block that computes the result, not from where the
            // result is used: a sum formed in the header may still see the counter's final value.
            int64_t b = defs.at(v).block;
            return iv_arith(i->opcode, iv_from(f, defs, loops, i->a, b, depth + 1),
                            iv_from(f, defs, loops, i->b, b, depth + 1));
        }
        return no_iv();
    }
    Iv r = iv_of(f, defs, loops, v, depth);
    if (!r.ok || at < 0) return r;
    int64_t hb = defs.at(v).block;
    for (const LoopInfo& lp : loops)
        if (lp.header == hb && at != hb && lp.member.at(at) && lp.exits == 1 && r.hi > r.lo)
            return Iv{true, r.lo, r.hi - 1};
    return r;
}

// Strict nesting: a loop does not contain itself.
bool contains(const LoopInfo& outer, const LoopInfo& inner) {
    return outer.header != inner.header && outer.member.at(inner.header);
}

// Same outward search as data_loop, without a minimum number of levels and with a weaker demand: a
// Set counts only when the list written to holds lists, so storing plain elements leaves a
// candidate valid.
int64_t floor_loop(const Func& f, const std::vector<Def>& defs, const std::vector<LoopInfo>& loops,
                   const LoopInfo& lp, int64_t b) {
    int64_t best = -1;
    for (size_t k = 0; k < loops.size(); ++k) {
        const LoopInfo& o = loops[k];
        if (!contains(o, lp) || o.pre < 0) continue;
        int64_t db = defs.at(b).block;
        if (db < 0 || o.member.at(db)) continue;
        std::vector<bool> marks(f.vals.size(), false);
        for (int64_t ob : o.blocks)
            for (const Inst& i : f.blocks.at(ob).insts) {
                if (i.opcode == Opcode::Call || i.opcode == Opcode::Prim) {
                    for (int64_t u : i.operands())
                        if (u >= 0 && is_list(f.vals.at(u))) taint(f, defs, u, marks);
                } else if (i.opcode == Opcode::Set && holds_lists(f.vals.at(i.a))) {
                    taint(f, defs, i.a, marks);
                }
            }
        if (!clean(f, defs, b, marks)) continue;
        // Prefers the enclosing loop, so the result is the outermost one that qualifies, or -1.
        if (best < 0 || o.member.at(loops[best].header)) best = int64_t(k);
    }
    return best;
}

}  // namespace zyl::mir
