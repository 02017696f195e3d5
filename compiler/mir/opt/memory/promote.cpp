// Promotion of list cells: a small innermost loop that reads and writes
// elements at one loop-invariant index carries them in header parameters,
// loaded once before the loop (only when it runs) and stored once after it.
#include <algorithm>
#include <map>
#include <optional>
#include <utility>

#include "host/text.hpp"
#include "mir/ir/loops.hpp"
#include "mir/opt/later.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

namespace {

constexpr size_t SR_CELLS = 8;
// A cap on the loops promoted per function, since each round of promote rewrites at most one.
constexpr int64_t SR_ROUNDS = 8;

using Subst = std::map<int64_t, int64_t>;

// False for a negative or unknown id too, so callers read false as "not made in this loop".
bool sr_inside(const LoopInfo& lp, const std::vector<Def>& defs, int64_t v) {
    if (v < 0 || size_t(v) >= defs.size()) return false;
    int64_t b = defs[v].block;
    return b >= 0 && lp.member[b];
}

int64_t sr_get(const Subst& m, int64_t v) {
    auto it = m.find(v);
    return it == m.end() ? v : it->second;
}

Ids sr_get_all(const Subst& m, const Ids& vs) {
    Ids out;
    for (int64_t v : vs) out.push_back(sr_get(m, v));
    return out;
}

// Splits v into a factor and a constant multiplier: v = a * 3 gives {a, 3}, with the constant on
// either side. Any other value comes back as {v, 1}.
std::pair<int64_t, int64_t> sr_scaled(const Func& f, const std::vector<Def>& defs, int64_t v) {
    auto i = inst_of(f, defs, v);
    if (i && i->opcode == Opcode::Mul && i->n == 2) {
        if (auto k = const_of(f, defs, i->b)) return {i->a, *k};
        if (auto k = const_of(f, defs, i->a)) return {i->b, *k};
    }
    return {v, 1};
}

// Proves that an access at `other` stays above the carried cells on every iteration. Both indexes
// must share one multiplier k >= 1, with `other` = c.p * k and the counter stepping down by one
// towards c.lo = y + d. The distance between them is then at least k * d, which has to exceed
// `gap`. False means unproven, not that they overlap.
bool sr_apart(const Func& f, const std::vector<Def>& defs, const CountedLoop& c, int64_t index, int64_t other,
              int64_t gap) {
    auto [x, k] = sr_scaled(f, defs, other);
    auto [y, ky] = sr_scaled(f, defs, index);
    if (x != c.p || ky != k || k < 1 || c.step != -1) return false;
    int64_t d = 0;
    if (c.lo != y) {
        auto add = inst_of(f, defs, c.lo);
        if (!add || add->opcode != Opcode::Add || add->n != 2) return false;
        std::optional<int64_t> dc;
        if (add->a == y) dc = const_of(f, defs, add->b);
        if (!dc && add->b == y) dc = const_of(f, defs, add->a);
        if (!dc) return false;
        d = *dc;
    }
    if (d < 0) return false;
    // k * d > gap, without forming a product that could overflow.
    if (gap < 0) return true;
    // With k = 4 and gap = 4, d = 1 gives 1 > 1 and is refused, as 4 * 1 only reaches the highest
    // carried cell; d = 2 passes.
    return d > gap / k;
}

// Adds three blocks: e repeats the header's test for the first iteration, p loads the cells, x
// stores them back. Control runs pre, e, p, header, and leaves by x; when the first test fails, e
// goes straight to the old exit and touches no memory. Relies on the shape and independence checks
// sr_loop has made.
void sr_rewrite(Func& f, const LoopInfo& lp, int64_t base, int64_t index, const Ids& offs, const std::vector<Ty>& tys) {
    int64_t h = lp.header, body = lp.latches[0], pre = lp.pre;
    const Term t = f.blocks[h].term;
    int64_t n = int64_t(f.blocks.size());
    int64_t e = n, p = n + 1, x = n + 2;
    Ids pre_args = f.blocks[pre].term.args.at(0);

    Subst rn;
    const Block hb = f.blocks[h];
    // In the copy of the header each parameter stands for the argument the preheader passed.
    for (size_t k = 0; k < hb.params.size(); ++k) rn[hb.params[k]] = nth(pre_args, int64_t(k));
    Block eb;
    for (const Inst& i : hb.insts) {
        Inst c = i.with_args(sr_get_all(rn, i.operands()));
        if (i.dst >= 0) {
            c.dst = new_val(f, f.vals.at(i.dst));
            rn[i.dst] = c.dst;
        }
        eb.insts.push_back(c);
    }
    eb.term = branch_on(sr_get(rn, t.cond), p, t.targets.at(1));
    eb.term.args = {{}, sr_get_all(rn, t.args.at(1))};

    Block pb;
    Ids loaded;
    for (size_t k = 0; k < offs.size(); ++k) {
        int64_t v = new_val(f, tys[k]);
        pb.insts.push_back(packed(v, Opcode::Ldx, {base, index}, 8, double(offs[k]), "", -1));
        loaded.push_back(v);
    }
    Ids into = pre_args;
    into.insert(into.end(), loaded.begin(), loaded.end());
    pb.term = jump_to(h, into);

    Ids held;
    for (size_t k = 0; k < offs.size(); ++k) held.push_back(new_val(f, tys[k]));
    f.blocks[h].params.insert(f.blocks[h].params.end(), held.begin(), held.end());

    // cur[k] is the value cell k would hold at this point of the body. A load turns into that
    // value and a store replaces it, and both instructions go. For v1 = load, v2 = v1 + 1, store
    // v2, v3 = load: the add reads held[k], and later uses of v3 read v2.
    Ids cur = held;
    Subst uses;
    std::vector<Inst> out;
    for (const Inst& i0 : f.blocks[body].insts) {
        Inst i = i0.with_args(sr_get_all(uses, i0.operands()));
        if ((i.opcode == Opcode::Ldx || i.opcode == Opcode::Stx) && i.b == index) {
            auto at = std::find(offs.begin(), offs.end(), i.elem_off());
            if (at != offs.end()) {
                size_t k = size_t(at - offs.begin());
                if (i.opcode == Opcode::Ldx) {
                    uses[i.dst] = cur[k];
                } else {
                    cur[k] = i.c;
                }
                continue;
            }
        }
        out.push_back(i);
    }
    f.blocks[body].insts = std::move(out);
    Term& bt = f.blocks[body].term;
    bt.args.at(0) = sr_get_all(uses, bt.args.at(0));
    // Same order as `held` was appended to the header's parameters, so each cell meets its own
    // parameter.
    bt.args.at(0).insert(bt.args.at(0).end(), cur.begin(), cur.end());

    Block xb;
    // Each offset here came from a store in the body, and x is reached only after the body has
    // run, so no cell is written that the loop left alone.
    for (size_t k = 0; k < offs.size(); ++k)
        xb.insts.push_back(packed(-1, Opcode::Stx, {base, index, held[k]}, 8, double(offs[k]), "", -1));
    xb.term = jump_to(t.targets.at(1), t.args.at(1));

    Term& ht = f.blocks[h].term;
    ht.targets[1] = x;
    ht.args[1] = {};
    f.blocks[pre].term = jump_to(e, {});
    // Pushed in the order e, p, x to match the block numbers already used in the branches. The
    // pushes come last because they may invalidate `ht` and `bt`.
    f.blocks.push_back(std::move(eb));
    f.blocks.push_back(std::move(pb));
    f.blocks.push_back(std::move(xb));
}

// Checks everything before changing anything, so a false return leaves f as it was.
bool sr_loop(Func& f, const std::vector<Def>& defs, const LoopInfo& lp, const CountedLoop& c) {
    if (lp.blocks.size() != 2 || lp.latches.size() != 1 || lp.pre < 0) return false;
    int64_t h = lp.header, body = lp.latches[0];
    if (body == h || body != c.body || f.blocks[body].term.kind != TermKind::Jump) return false;
    if (f.blocks[lp.pre].term.kind != TermKind::Jump) return false;
    int64_t base = -1;
    bool any = false;
    for (int64_t b : lp.blocks)
        for (const Inst& i : f.blocks[b].insts) {
            if (i.opcode == Opcode::Ldx || i.opcode == Opcode::Stx) {
                // Accesses must sit in the body: the header's instructions are also copied into e
                // and run once more there.
                if (i.imm != 8 || b != body || i.site >= 0) return false;
                if (any && i.a != base) return false;
                base = i.a;
                any = true;
            } else if (!is_pure_inst(i) || i.site >= 0) {
                return false;
            }
        }
    if (!any || sr_inside(lp, defs, base)) return false;
    int64_t index = -1;
    Ids offs;
    std::vector<Ty> tys;
    for (const Inst& i : f.blocks[body].insts) {
        // The first store at an index from outside the loop picks the cell group. Offsets that are
        // only loaded are not collected and stay in memory.
        if (i.opcode != Opcode::Stx || sr_inside(lp, defs, i.b)) continue;
        if (index < 0) index = i.b;
        if (i.b != index) continue;
        if (std::find(offs.begin(), offs.end(), i.elem_off()) == offs.end()) {
            offs.push_back(i.elem_off());
            tys.push_back(f.vals.at(i.c));
        }
    }
    if (index < 0 || offs.size() > SR_CELLS) return false;
    // Clearing the highest carried offset clears the lower ones as well.
    int64_t most_off = *std::max_element(offs.begin(), offs.end());
    for (const Inst& i : f.blocks[body].insts) {
        if (i.opcode != Opcode::Ldx && i.opcode != Opcode::Stx) continue;
        if (i.b == index) {
            // A cell carries one type; a loop that reads or writes it as another stays.
            auto at = std::find(offs.begin(), offs.end(), i.elem_off());
            int64_t v = i.opcode == Opcode::Ldx ? i.dst : i.c;
            if (at != offs.end() && !(f.vals.at(v) == tys[size_t(at - offs.begin())])) return false;
            continue;
        }
        if (!sr_apart(f, defs, c, index, i.b, most_off - i.elem_off())) return false;
    }
    sr_rewrite(f, lp, base, index, offs, tys);
    return true;
}

bool sr_once(Func& f) {
    std::vector<Def> defs = defs_of(f);
    std::vector<LoopInfo> loops = find_loops(f);
    for (const LoopInfo& lp : loops) {
        if (!is_innermost(loops, lp) || lp.exits != 1) continue;
        auto c = counted_multi(f, defs, lp);
        // Returns at once because defs and loops describe the function before the rewrite; the
        // next round computes them afresh.
        if (c && sr_loop(f, defs, lp, *c)) return true;
    }
    return false;
}

}  // namespace

void promote(Func& f, const OptSwitches& sw) {
    if (sw.off("promote") || text::starts_with(f.name, "rt.")) return;
    for (int64_t k = 0; k < SR_ROUNDS; ++k)
        if (!sr_once(f)) break;
}

}  // namespace zyl::mir
