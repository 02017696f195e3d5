// Fill loops: a two-block counted loop whose body only stores one
// loop-invariant value at consecutive elements becomes one call of the
// "rt.fill" kernel, behind a test in the preheader that skips it when the
// range is empty.
#include <optional>

#include "mir/ir/loops.hpp"
#include "mir/opt/later.hpp"
#include "mir/opt/passes.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

namespace {

// Loops rewritten per function at most.
constexpr int64_t FILL_MAX = 8;

// Maps v through at most two replacements, p to x and r to y. A negative x or y means there is no
// replacement, and r is -1 when the loop has no second counter, so callers can pass both pairs
// unconditionally.
int64_t fill_subst(int64_t v, int64_t p, int64_t x, int64_t r, int64_t y) {
    if (v == p && x >= 0) return x;
    if (r >= 0 && v == r && y >= 0) return y;
    return v;
}

Ids fill_subst_list(const Ids& vs, int64_t p, int64_t x, int64_t r, int64_t y) {
    Ids out;
    out.reserve(vs.size());
    for (int64_t v : vs) out.push_back(fill_subst(v, p, x, r, y));
    return out;
}

// True only for a value made by an instruction of block b. A block parameter has a negative `at`
// and fails, which lets callers index insts with `at` afterwards.
bool defined_in(const std::vector<Def>& defs, int64_t v, int64_t b) {
    return v >= 0 && size_t(v) < defs.size() && defs[v].block == b && defs[v].at >= 0;
}

// Matches the loop against f, where defs and lp are valid, and makes its changes in a copy. A
// nullopt therefore means that nothing was touched.
std::optional<Func> fill_one(const Func& f, const std::vector<Def>& defs, const LoopInfo& lp,
                             const CountedLoop& c, bool polls) {
    int64_t h = lp.header, bb = c.body, pre = lp.pre;
    if (!lp.member[bb] || c.step != -1 || c.q != -1) return std::nullopt;
    const Block& hb = f.blocks[h];
    const Block& body = f.blocks[bb];
    if (!body.params.empty() || body.term.kind != TermKind::Jump || body.term.targets[0] != h) return std::nullopt;
    // A poll ahead of the test goes with the loop: the kernel's stores stay
    // within storage that exists, as a loop over a list's elements does.
    size_t at = polls && hb.insts.size() == 2 && hb.insts[0].opcode == Opcode::Call && is_poll(hb.insts[0].name);
    // The header may hold only the test, plus the optional poll, and may pass nothing to the body,
    // since its instructions disappear with the loop. At most two parameters fit: the counter c.p
    // and one further index r.
    if (hb.insts.size() != at + 1 || hb.params.size() > 2 || !hb.term.args.at(0).empty()) return std::nullopt;
    if (f.blocks[pre].term.kind != TermKind::Jump) return std::nullopt;
    int64_t r = -1, rk = -1;
    if (hb.params.size() == 2) {
        // rk is the position of the other header parameter: with the counter at position 0 it is
        // 1, otherwise 0.
        rk = c.k == 0 ? 1 : 0;
        r = hb.params[rk];
    }
    const Ids& latch = body.term.args.at(0);
    int64_t inc = nth(latch, c.k);
    if (!defined_in(defs, inc, bb) || f.blocks[bb].insts[defs[inc].at].site >= 0) return std::nullopt;
    int64_t rinc = -1;
    if (r >= 0) {
        rinc = nth(latch, rk);
        if (!defined_in(defs, rinc, bb)) return std::nullopt;
        const Inst& ri = body.insts[defs[rinc].at];
        // r has to advance by exactly one per round, in step with the counter. Both the
        // consecutive element addresses and the closed form r0 + n used below depend on it.
        if (ri.opcode != Opcode::Add || ri.n != 2 || ri.a != r || ri.site >= 0) return std::nullopt;
        auto one = const_of(f, defs, ri.b);
        if (!one || *one != 1) return std::nullopt;
    }
    const Inst* store = nullptr;
    // The body is matched by a whitelist: one Stx, constants, and the two increments. Another
    // instruction would lose its effect or its result when the loop is replaced.
    for (const Inst& i : body.insts) {
        if (i.opcode == Opcode::Stx) {
            if (store) return std::nullopt;
            store = &i;
        } else if (i.opcode != Opcode::Const && i.opcode != Opcode::Fconst &&
                   !(i.dst >= 0 && (i.dst == inc || (r >= 0 && i.dst == rinc)))) {
            return std::nullopt;
        }
    }
    if (!store || store->n != 3) return std::nullopt;
    int64_t base = store->a, index = store->b, v = store->c;
    // The base address is used in a block that runs before the loop would, so it must come from
    // outside it.
    if (inside(defs, lp, base)) return std::nullopt;
    // The index must be one of the header parameters themselves. An already incremented value is
    // refused, because the start offset is computed from lo or r0 without adjustment.
    if (index != c.p && !(r >= 0 && index == r)) return std::nullopt;
    if (store->elem_off() != 0) return std::nullopt;
    // 2- and 4-byte elements are filled as bytes, so only with zero.
    bool narrow = store->imm == 2 || store->imm == 4;
    if (store->imm != 1 && store->imm != 8 && !narrow) return std::nullopt;
    if (narrow) {
        auto z = const_of(f, defs, v);
        if (!z || *z != 0 || f.vals.at(v).tag == TyTag::Float) return std::nullopt;
    }
    std::optional<Inst> vconst;
    // A stored value made inside the loop is accepted only if it is a constant, which can be made
    // again in the new block. Something computed per round would not be loop-invariant.
    if (inside(defs, lp, v)) {
        auto d = inst_of(f, defs, v);
        if (!d || (d->opcode != Opcode::Const && d->opcode != Opcode::Fconst)) return std::nullopt;
        vconst = d;
    }
    // The header's test goes with the loop: nothing else may read it.
    int64_t test = hb.insts[at].dst;
    // Values made in the body must have no uses outside the loop, and the test none outside the
    // header, because their definitions go away. The counter and r are exempt: they have closed
    // forms and are handled next.
    for (size_t b = 0; b < f.blocks.size(); ++b) {
        bool own = int64_t(b) == bb || int64_t(b) == h;
        for (const Inst& i : f.blocks[b].insts)
            for (int64_t o : i.operands())
                if ((!own && defined_in(defs, o, bb)) || (int64_t(b) != h && o == test)) return std::nullopt;
        for (int64_t o : f.blocks[b].term.uses())
            if ((!own && defined_in(defs, o, bb)) || (int64_t(b) != h && o == test)) return std::nullopt;
    }
    for (int64_t o : hb.term.args.at(1))
        if (o == test) return std::nullopt;
    bool p_after = used_outside(f, lp, c.p);
    bool r_after = r >= 0 && used_outside(f, lp, r);
    // A counter read after the loop becomes a new parameter of the exit block. That needs the
    // header to be the exit's sole predecessor; another one would have an edge that supplies no
    // value for the new parameter.
    if (p_after || r_after) {
        int64_t preds = 0;
        for (const Block& b : f.blocks)
            for (int64_t t : b.term.targets) preds += t == c.exit ? 1 : 0;
        if (preds != 1) return std::nullopt;
    }

    Func g = f;
    int64_t lo = c.lo, hi = c.hi;
    int64_t r0 = r >= 0 ? nth(f.blocks[pre].term.args.at(0), rk) : -1;
    int64_t ep = -1, er = -1;
    // The order is fixed here: ep first, then er. The argument lists of the header's exit edge,
    // the fill block and the skip edge below append in the same order.
    if (p_after) {
        ep = new_val(g, Ty::Int());
        g.blocks[c.exit].params.push_back(ep);
    }
    if (r_after) {
        er = new_val(g, Ty::Int());
        g.blocks[c.exit].params.push_back(er);
    }
    if (ep >= 0 || er >= 0) {
        for (size_t b = 0; b < g.blocks.size(); ++b) {
            // Loop blocks keep reading the old parameters, as the header still defines them there.
            // Only code outside is redirected to the exit's new parameters.
            if (lp.member[b]) continue;
            Block& blk = g.blocks[b];
            for (Inst& i : blk.insts) i = i.with_args(fill_subst_list(i.operands(), c.p, ep, r, er));
            Term& t = blk.term;
            t.cond = fill_subst(t.cond, c.p, ep, r, er);
            t.value = fill_subst(t.value, c.p, ep, r, er);
            for (Ids& a : t.args) a = fill_subst_list(a, c.p, ep, r, er);
        }
    }
    // Taken from f, so these are the exit arguments before the counters are appended. The fill and
    // skip roads both start from this list and append their own final values.
    Ids exit_args = f.blocks[h].term.args.at(1);
    if (ep >= 0) g.blocks[h].term.args.at(1).push_back(c.p);
    if (er >= 0) g.blocks[h].term.args.at(1).push_back(r);
    int64_t cond = new_val(g, Ty::Bool());
    // The test is strict: with lo equal to hi, or above it, the kernel is not reached and so gets
    // no zero or negative count.
    g.blocks[pre].insts.push_back(inst(cond, Opcode::Lt, {lo, hi}));

    Block fb;
    int64_t n = new_val(g, Ty::Int());
    // With lo = 3, hi = 10 and 8-byte elements indexed by the counter, n is 7, the offset is 24,
    // and the call fills 7 elements from base + 24.
    fb.insts.push_back(inst(n, Opcode::Sub, {hi, lo}));
    int64_t w = new_val(g, Ty::Int());
    fb.insts.push_back(packed(w, Opcode::Const, {}, store->imm, 0.0, "", -1));
    int64_t off = new_val(g, Ty::Int());
    // The start offset follows whichever parameter indexed the store. The two may start at
    // different values, so lo cannot stand in for r0.
    fb.insts.push_back(inst(off, Opcode::Mul, {index == c.p ? lo : r0, w}));
    int64_t addr = new_val(g, Ty::Int());
    fb.insts.push_back(inst(addr, Opcode::Add, {base, off}));
    int64_t val = v;
    if (vconst) {
        val = new_val(g, f.vals.at(v));
        Inst k = *vconst;
        k.dst = val;
        // The copy gets its own dst and no site, since the original instruction remains in the
        // loop's block for now.
        k.site = -1;
        fb.insts.push_back(k);
    }
    // The kernel receives a float as its bit pattern in an integer value.
    if (f.vals.at(v).tag == TyTag::Float) {
        int64_t bits = new_val(g, Ty::Int());
        fb.insts.push_back(packed(bits, Opcode::Prim, {val}, 0, 0.0, "float_bits", -1));
        val = bits;
    }
    // Narrow elements are passed as a byte count with element size 1: ten 4-byte elements become
    // 40 bytes. This is right only because the value was checked to be zero.
    if (narrow) {
        int64_t bytes = new_val(g, Ty::Int());
        fb.insts.push_back(inst(bytes, Opcode::Mul, {n, w}));
        int64_t one = new_val(g, Ty::Int());
        fb.insts.push_back(packed(one, Opcode::Const, {}, 1, 0.0, "", -1));
        fb.insts.push_back(packed(-1, Opcode::Call, {addr, bytes, val, one}, 0, 0.0, "rt.fill", -1));
    } else {
        fb.insts.push_back(packed(-1, Opcode::Call, {addr, n, val, w}, 0, 0.0, "rt.fill", -1));
    }
    int64_t rend = -1;
    if (r >= 0) {
        rend = new_val(g, Ty::Int());
        // After n rounds r has moved from r0 by n: starting at 5 with n = 7 it ends at 12.
        fb.insts.push_back(inst(rend, Opcode::Add, {r0, n}));
    }
    // On this road the loop has finished, so exit arguments naming the counter read hi, and those
    // naming r read rend.
    Ids done = fill_subst_list(exit_args, c.p, hi, r, rend);
    if (ep >= 0) done.push_back(hi);
    if (er >= 0) done.push_back(rend);
    fb.term = jump_to(c.exit, done);
    int64_t fblock = int64_t(g.blocks.size());
    g.blocks.push_back(std::move(fb));

    // On the empty road no round ran, so the same arguments take the starting values lo and r0
    // instead.
    Ids skip = fill_subst_list(exit_args, c.p, lo, r, r0);
    if (ep >= 0) skip.push_back(lo);
    if (er >= 0) skip.push_back(r0);
    Term t = branch_on(cond, fblock, c.exit);
    t.args = {{}, skip};
    // Replacing the jump cuts the preheader's edge into the loop; simplify_all then runs on the
    // rewritten function.
    g.blocks[pre].term = t;
    simplify_all(g);
    return g;
}

// Loops and definitions are computed afresh on every call, as a rewrite adds blocks and
// instructions. It returns after the first successful rewrite for the same reason.
std::optional<Func> fill_next(const Func& f, bool polls) {
    std::vector<LoopInfo> loops = find_loops(f);
    std::vector<Def> defs = defs_of(f);
    for (const LoopInfo& lp : loops) {
        if (lp.blocks.size() != 2 || !is_innermost(loops, lp)) continue;
        auto c = counted_one_exit(f, defs, lp);
        if (!c) continue;
        if (auto g = fill_one(f, defs, lp, *c, polls)) return g;
    }
    return std::nullopt;
}

// What may run between a list's allocation and a fill of its storage:
// nothing that writes memory or calls.
bool writes_nothing(const Inst& i) {
    // An opcode not listed counts as a write. Element reads such as Get and Ldx are not listed
    // either, so they also end a quiet stretch.
    switch (i.opcode) {
        case Opcode::Const:
        case Opcode::Fconst:
        case Opcode::Copy:
        case Opcode::Add:
        case Opcode::Sub:
        case Opcode::Mul:
        case Opcode::Band:
        case Opcode::Bor:
        case Opcode::Shl:
        case Opcode::Shr:
        case Opcode::Rotr32:
        case Opcode::Rotr64:
        case Opcode::Ushr:
        case Opcode::Lt:
        case Opcode::Le:
        case Opcode::Gt:
        case Opcode::Ge:
        case Opcode::Eq:
        case Opcode::Ne:
        case Opcode::Not:
        case Opcode::Len:
        case Opcode::Cap:
        case Opcode::Data: return true;
        default: return false;
    }
}

// The list whose data the fill at addr starts in: data(l) or data(l) + off.
int64_t filled_list(const Func& f, const std::vector<Def>& defs, int64_t addr) {
    auto d = inst_of(f, defs, addr);
    // The sum is accepted with the data pointer on either side. A deeper chain of additions gives
    // -1 and leaves the fill in place.
    if (d && d->opcode == Opcode::Add && d->n == 2) {
        auto x = inst_of(f, defs, d->a), y = inst_of(f, defs, d->b);
        if (x && x->opcode == Opcode::Data) d = x;
        else if (y && y->opcode == Opcode::Data) d = y;
        else return -1;
    }
    if (!d || d->opcode != Opcode::Data || d->n != 1) return -1;
    return d->a;
}

// Whether every road from instruction `from` of block a to instruction
// `to` of block z passes only instructions that write nothing, with a
// dominating z and z in no cycle that bypasses a.
bool quiet_between(const Func& f, int64_t a, int64_t from, int64_t z, int64_t to) {
    // Checks the half-open range [lo, hi), so the instruction at hi is not examined.
    auto quiet = [&](int64_t b, size_t lo, size_t hi) {
        const auto& is = f.blocks[b].insts;
        for (size_t k = lo; k < hi && k < is.size(); ++k)
            if (!writes_nothing(is[k])) return false;
        return true;
    };
    // Within one block the allocation must come first, and only the instructions strictly between
    // the two count.
    if (a == z) return from < to && quiet(a, size_t(from + 1), size_t(to));
    if (!quiet(z, 0, size_t(to))) return false;
    std::vector<Ids> preds(f.blocks.size());
    for (size_t b = 0; b < f.blocks.size(); ++b)
        for (int64_t t : f.blocks[b].term.targets) preds[t].push_back(int64_t(b));
    std::vector<bool> seen(f.blocks.size(), false);
    // Walks backwards from z and stops at a, so blocks before the allocation are not examined.
    Ids work{z};
    seen[z] = true;
    while (!work.empty()) {
        int64_t b = work.back();
        work.pop_back();
        // Reaching a block without predecessors means a road to z that does not pass a, so a does
        // not dominate z.
        if (preds[b].empty()) return false;
        for (int64_t p : preds[b]) {
            // Coming back to z without meeting a means the fill can run again for one allocation.
            // The later runs would clear elements written since, which zeroed storage cannot
            // replace.
            if (p == z) return false;
            if (seen[p]) continue;
            seen[p] = true;
            if (p == a) {
                if (!quiet(a, size_t(from + 1), f.blocks[a].insts.size())) return false;
                continue;
            }
            if (!quiet(p, 0, f.blocks[p].insts.size())) return false;
            work.push_back(p);
        }
    }
    return seen[a];
}

}  // namespace

// A fill of zeros into the storage of a list just made for pure data, with
// nothing written between: the list is made with storage known zero
// instead, which fresh pages from the system give for free.
void fresh_fills(Func& f) {
    std::vector<Def> defs = defs_of(f);
    std::vector<std::pair<int64_t, int64_t>> drop;
    std::vector<std::pair<int64_t, int64_t>> zero;
    for (size_t b = 0; b < f.blocks.size(); ++b) {
        const auto& is = f.blocks[b].insts;
        for (size_t k = 0; k < is.size(); ++k) {
            const Inst& i = is[k];
            if (i.opcode != Opcode::Call || i.name != "rt.fill" || i.n != 4) continue;
            auto v = const_of(f, defs, i.arg(2));
            if (!v || *v != 0 || f.vals.at(i.arg(2)).tag == TyTag::Float) continue;
            int64_t l = filled_list(f, defs, i.arg(0));
            // The list must be the result of an instruction; for a parameter there is no
            // allocation here to rename.
            if (l < 0 || size_t(l) >= defs.size() || defs[l].at < 0) continue;
            const Def& ld = defs[l];
            const Inst& mk = f.blocks[ld.block].insts[ld.at];
            if (mk.opcode != Opcode::Call ||
                (mk.name != "rt.list_new_for_leaf" && mk.name != "rt.list_new_for_zero"))
                continue;
            if (!quiet_between(f, ld.block, ld.at, int64_t(b), int64_t(k))) continue;
            // Edits are only recorded during the scan, because defs holds instruction positions
            // that an erase would shift.
            drop.emplace_back(int64_t(b), int64_t(k));
            zero.emplace_back(ld.block, ld.at);
        }
    }
    // Renaming comes before erasing, while the recorded positions still hold.
    for (auto [b, k] : zero) f.blocks[b].insts[k].name = "rt.list_new_for_zero";
    // Positions were recorded in ascending order, so erasing runs from the last: with 2 and 5 in
    // one block, 5 goes first and 2 stays valid.
    for (size_t j = drop.size(); j-- > 0;) {
        auto& is = f.blocks[drop[j].first].insts;
        is.erase(is.begin() + drop[j].second);
    }
}

Func fill(const Func& f, bool enabled, bool polls) {
    if (!enabled) return f;
    Func g = f;
    // Each round rewrites one loop and starts over on the result, until no loop matches or
    // FILL_MAX is reached.
    for (int64_t k = 0; k < FILL_MAX; ++k) {
        auto next = fill_next(g, polls);
        if (!next) break;
        g = std::move(*next);
    }
    return g;
}

void fill_step(Func& f, Pipe& p) {
    f = fill(f, p.has_fill, p.sw.on("pushpoll"));
    // Runs after fill, as it looks for the "rt.fill" calls that fill creates.
    if (p.has_zero_list && p.sw.on("fillfresh")) fresh_fills(f);
}

}  // namespace zyl::mir
