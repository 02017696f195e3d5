// Induction-variable sums: a checked "add" or "sub" whose result is proven
// to fit loses its trap site. The proofs rest on indexes a dominating check
// confined to a list, on values a dominating comparison keeps below another
// integer, and on counters from 0 by 1 whose sum with an invariant is
// confined at every latch.
#include <map>

#include "host/text.hpp"
#include "mir/ir/loops.hpp"
#include "mir/ir/verify.hpp"
#include "mir/opt/later.hpp"
#include "mir/opt/passes.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

namespace {

// The largest constant added to or taken from a list index.
constexpr int64_t IVS_SLACK = int64_t{1} << 62;
// An instruction index past any block's end: "at the end of the block".
constexpr int64_t IVS_END = int64_t{1} << 30;

// Where something is known about a value. With at >= 0, the instruction there used the value as a
// checked index, so past it the value is at least 0 and below a length. Otherwise the knowledge
// comes from a branch and gives no lower bound.
struct Fact {
    int64_t block = -1;
    int64_t at = -1;  // -1: below some integer from the block's start
};

using Facts = std::map<int64_t, std::vector<Fact>>;

void ivs_note(Facts& facts, int64_t v, Fact fact) { facts[v].push_back(fact); }

bool ivs_listy(const Ty& t) { return t.tag == TyTag::List; }

bool is_int_ivsum(const Func& f, int64_t v) { return v >= 0 && size_t(v) < f.vals.size() && f.vals[v].tag == TyTag::Int; }

// The value this instruction checks as an index, or -1. An access without a trap site checks
// nothing at run time, so it proves nothing.
int64_t ivs_index_of(const Func& f, const Inst& i) {
    if (i.site < 0) return -1;
    if ((i.opcode == Opcode::Get || i.opcode == Opcode::Set) && i.n >= 2 && i.a >= 0 &&
        ivs_listy(f.vals.at(i.a)))
        return i.b;
    if (i.opcode == Opcode::Bounds && i.n >= 1) return i.a;
    return -1;
}

// Strength of what is known about v just before instruction k of block b: 2 when a checked index
// confined it, 1 when it is merely below some integer, 0 when nothing is known.
int64_t ivs_level(const Facts& facts, const Doms& doms, int64_t v, int64_t b, int64_t k) {
    auto it = facts.find(v);
    if (it == facts.end()) return 0;
    int64_t level = 0;
    for (const Fact& fa : it->second) {
        if (fa.at >= 0) {
            if (fa.block == b) {
                // Strictly earlier: an access cannot vouch for its own index or for anything
                // before it in the block.
                if (fa.at < k) return 2;
            } else if (doms.has(b, fa.block)) {
                return 2;
            }
        } else if (doms.has(b, fa.block)) {
            // The scan goes on, as a later fact may still raise the level to 2.
            level = 1;
        }
    }
    return level;
}

std::optional<int64_t> konst_of(const Func& f, const std::vector<Def>& defs, int64_t v) {
    if (v < 0 || size_t(v) >= defs.size()) return std::nullopt;
    return const_of(f, defs, v);
}

// Whether arg, passed back to the header, is exactly p + 1 without wrapping. Either the addition
// is checked and would trap, or p is known to lie below some integer at that point, which leaves
// room for one more.
bool ivs_steps(const Func& f, const std::vector<Def>& defs, const Facts& facts, const Doms& doms, int64_t p,
               int64_t arg) {
    if (arg < 0 || size_t(arg) >= defs.size()) return false;
    const Def& d = defs[arg];
    if (d.block < 0 || d.at < 0) return false;
    const Inst& i = f.blocks[d.block].insts[d.at];
    if (i.opcode != Opcode::Add || i.n != 2) return false;
    int64_t other = -1;
    if (i.a == p) {
        other = i.b;
    } else if (i.b == p) {
        other = i.a;
    } else {
        return false;
    }
    auto one = konst_of(f, defs, other);
    if (!one || *one != 1) return false;
    return i.site >= 0 || ivs_level(facts, doms, p, d.block, d.at) >= 1;
}

// Sums base + counter that fit by induction, with the counter running 0, 1, 2 and base fixed
// outside the loop. The first sum is base itself. If each latch knows the current sum s to be
// below some integer, then s + 1, the sum of the next round, fits as well. No range for base is
// needed.
Ids ivs_loop_sums(const Func& f, const std::vector<Def>& defs, const Facts& facts, const Doms& doms,
                  const std::vector<Ids>& preds, const LoopInfo& lp) {
    const Block& h = f.blocks[lp.header];
    std::vector<bool> counter(f.vals.size(), false);
    bool any = false;
    for (size_t pk = 0; pk < h.params.size(); ++pk) {
        int64_t p = h.params[pk];
        if (!is_int_ivsum(f, p)) continue;
        bool ok = true;
        for (int64_t src : preds[lp.header]) {
            const Term& t = f.blocks[src].term;
            for (size_t e = 0; e < t.targets.size() && ok; ++e) {
                if (t.targets[e] != lp.header) continue;
                int64_t arg = nth(t.args.at(e), int64_t(pk));
                // Each edge from outside must pass the constant 0, and each edge from inside a
                // step by one; a single edge that does otherwise disqualifies the parameter.
                if (!lp.member[src]) {
                    auto c = konst_of(f, defs, arg);
                    ok = c && *c == 0;
                } else {
                    ok = ivs_steps(f, defs, facts, doms, p, arg);
                }
            }
            if (!ok) break;
        }
        if (ok) {
            counter[p] = true;
            any = true;
        }
    }
    Ids out;
    if (!any) return out;
    auto is_counter = [&](int64_t v) { return v >= 0 && size_t(v) < counter.size() && counter[v]; };
    for (int64_t b : lp.blocks)
        for (const Inst& i : f.blocks[b].insts) {
            if (i.opcode != Opcode::Add || i.site < 0 || i.n != 2 || !is_int_ivsum(f, i.dst)) continue;
            int64_t base = -1;
            if (is_counter(i.b)) {
                base = i.a;
            } else if (is_counter(i.a)) {
                base = i.b;
            } else {
                continue;
            }
            if (!is_int_ivsum(f, base)) continue;
            int64_t db = defs.at(base).block;
            // A base computed inside the loop may change between rounds, and then the next sum
            // need not be s + 1.
            if (db >= 0 && lp.member[db]) continue;
            bool confined = true;
            // IVS_END lets facts from anywhere in the latch block count. A latch without such a
            // fact could start a round whose sum was never bounded.
            for (int64_t l : lp.latches) confined = confined && ivs_level(facts, doms, i.dst, l, IVS_END) >= 1;
            if (confined) out.push_back(i.dst);
        }
    return out;
}

// Limits the constant to 0..2^62, so adding it to a list index, or taking it from one, stays
// inside 64 bits.
bool small_const(const std::optional<int64_t>& c) { return c && *c >= 0 && *c <= IVS_SLACK; }

}  // namespace

// Collects facts over the whole function, then clears the trap site of each Add or Sub they prove
// to fit. Instructions are neither moved nor removed, so positions found in f stay valid in the
// copy g, and each proof reads f, where the original checks still stand.
Func iv_sums(const Func& f, const OptSwitches& sw) {
    if (sw.off("ivsum") || text::starts_with(f.name, "rt.") || f.blocks.empty()) return f;
    std::vector<Def> defs = defs_of(f);
    size_t nb = f.blocks.size();
    std::vector<Ids> preds(nb);
    // One entry per edge, so a block reached twice from the same branch counts two predecessors.
    for (size_t b = 0; b < nb; ++b)
        for (int64_t t : f.blocks[b].term.targets) preds.at(t).push_back(int64_t(b));
    Facts facts;
    bool checked_arith = false;
    for (size_t b = 0; b < nb; ++b) {
        const Block& blk = f.blocks[b];
        for (size_t k = 0; k < blk.insts.size(); ++k) {
            const Inst& i = blk.insts[k];
            if ((i.opcode == Opcode::Add || i.opcode == Opcode::Sub) && i.site >= 0) checked_arith = true;
            int64_t v = ivs_index_of(f, i);
            if (v < 0) continue;
            Fact fa{int64_t(b), int64_t(k)};
            ivs_note(facts, v, fa);
            auto m = inst_of(f, defs, v);
            if (m && m->opcode == Opcode::Mul && m->n == 2) {
                auto c1 = konst_of(f, defs, m->b);
                auto c0 = konst_of(f, defs, m->a);
                // A confined product by a constant of at least 1 confines its other factor too: if
                // v * 4 lies in 0..99, v lies in 0..24.
                if (c1 && *c1 >= 1) {
                    ivs_note(facts, m->a, fa);
                } else if (c0 && *c0 >= 1) {
                    ivs_note(facts, m->b, fa);
                }
            }
        }
        const Term& t = blk.term;
        if (t.kind != TermKind::Branch || t.targets.size() != 2 || t.targets[0] == t.targets[1]) continue;
        auto c = inst_of(f, defs, t.cond);
        if (!c || c->n != 2 || !is_int_ivsum(f, c->a) || !is_int_ivsum(f, c->b)) continue;
        int64_t confined = -1, side = -1;
        // Picks the strictly smaller operand and the side where that is known. For a < b it is a
        // on the taken side; for a <= b it is b on the other side, because there b < a.
        switch (c->opcode) {
            case Opcode::Lt: confined = c->a, side = t.targets[0]; break;
            case Opcode::Ge: confined = c->a, side = t.targets[1]; break;
            case Opcode::Gt: confined = c->b, side = t.targets[0]; break;
            case Opcode::Le: confined = c->b, side = t.targets[1]; break;
            default: break;
        }
        // With a second way into the block, it could be reached without the comparison having
        // held.
        if (confined >= 0 && preds.at(side).size() == 1) ivs_note(facts, confined, Fact{side, -1});
    }
    if (!checked_arith) return f;
    Doms doms = dominators(f);
    Func g = f;
    bool changed = false;
    for (size_t b = 0; b < nb; ++b)
        for (size_t k = 0; k < f.blocks[b].insts.size(); ++k) {
            const Inst& i = f.blocks[b].insts[k];
            if ((i.opcode != Opcode::Add && i.opcode != Opcode::Sub) || i.site < 0 || i.n != 2 ||
                !is_int_ivsum(f, i.dst))
                continue;
            int64_t la = ivs_level(facts, doms, i.a, int64_t(b), int64_t(k));
            int64_t lb = ivs_level(facts, doms, i.b, int64_t(b), int64_t(k));
            auto ca = konst_of(f, defs, i.a);
            auto cb = konst_of(f, defs, i.b);
            bool fits = false;
            if (i.opcode == Opcode::Add) {
                // Two indexes add up safely, and so do an index and a small constant. A value
                // known only to be below another integer has room for exactly 1, so level 1 is
                // enough just for that constant.
                fits = (la == 2 && lb == 2) || (cb && *cb == 1 && la >= 1) || (small_const(cb) && la == 2) ||
                       (ca && *ca == 1 && lb >= 1) || (small_const(ca) && lb == 2);
            } else {
                // Subtraction needs the lower bound of 0 that only level 2 gives; a value that is
                // merely below something could already be near the minimum.
                fits = small_const(cb) && la == 2;
            }
            if (fits) {
                g.blocks[b].insts[k].site = -1;
                changed = true;
            }
        }
    for (const LoopInfo& lp : find_loops(f))
        for (int64_t v : ivs_loop_sums(f, defs, facts, doms, preds, lp)) {
            const Def& d = defs.at(v);
            Inst& i = g.blocks[d.block].insts[d.at];
            // The sum may have lost its site in the pass above or through another loop around it.
            if (i.site >= 0) {
                i.site = -1;
                changed = true;
            }
        }
    return changed ? g : f;
}

void iv_sums_step(Func& f, Pipe& p) { f = iv_sums(f, p.sw); }

}  // namespace zyl::mir
