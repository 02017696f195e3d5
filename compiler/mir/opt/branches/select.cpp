// Plain if-conversion: a branch whose one or two small arms only compute
// integer-like values for their join becomes a fast block that runs both
// arms and selects the join's values. Checked arithmetic in an arm is
// speculated only behind range tests of its base value: a value outside them
// takes the slow block, which is the old branch, so an overflow still traps
// where and when it did.
#include <set>

#include "host/text.hpp"
#include "mir/opt/branches/ifconv.hpp"
#include "mir/opt/passes.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

namespace {

// Ids below zero stand for no value or no block here, so the sign is tested before callers cast to
// size_t and index.
bool in_range_ifconv(const auto& xs, int64_t k) { return k >= 0 && k < int64_t(xs.size()); }

bool feeds_at(const std::vector<bool>& feeds, int64_t v) { return in_range_ifconv(feeds, v) && feeds[size_t(v)]; }

}  // namespace

bool ic_int_like(const Ty& t) { return t.tag == TyTag::Int || t.tag == TyTag::Bool || t.tag == TyTag::Char; }

int64_t ic_new_val(Func& g, const Ty& t) { return new_val(g, t); }

// A value without an entry maps to itself: it was defined outside the arm, so the copied code can
// read it as it stands.
int64_t ic_mapped(const std::map<int64_t, int64_t>& map, int64_t v) {
    auto it = map.find(v);
    return it == map.end() ? v : it->second;
}

bool ic_in_block(const std::vector<Def>& defs, int64_t b, int64_t v) {
    Def d = ic_def(defs, v);
    return d.block == b && d.at >= 0;
}

void ic_replace_inst(Func& g, int64_t b, int64_t dst, const Inst& i) {
    if (b < 0) return;
    for (Inst& x : g.blocks.at(b).insts)
        if (x.dst == dst) x = i;
}

// The copy gets a result of its own because the original stays in the arm for the slow path. With
// map {4: 9}, `v5 = add v1, v4` becomes `vN = add v1, v9`, N being new. The caller must then
// record 5 -> N, or later copies would still read v5.
Inst ic_copy(Func& g, const Inst& i, const std::map<int64_t, int64_t>& map) {
    Inst c = i;
    Ids args = i.operands();
    for (int64_t& u : args) u = ic_mapped(map, u);
    c = c.with_args(args);
    c.dst = i.dst >= 0 ? ic_new_val(g, g.vals.at(i.dst)) : -1;
    c.site = -1;
    return c;
}

// Says whether i may run when its arm would not have been taken. Add, Sub, Mul and Neg pass
// although they can overflow, since ic_convert_at separately asks ic_arm_guards for the ranges
// they need. Constants are looked up in orig because defs indexes that snapshot, not the changing
// g.
bool ic_speculable(const Func& g, const Func& orig, const std::vector<Def>& defs, const Inst& i) {
    if (i.dst < 0 || !ic_int_like(g.vals.at(i.dst))) return false;
    auto int_like = [&](int64_t v) { return in_range_ifconv(g.vals, v) && ic_int_like(g.vals[size_t(v)]); };
    auto count = [&]() { return ic_const_of(orig, defs, i.arg(1)); };
    switch (i.opcode) {
        case Opcode::Const:
        case Opcode::Copy:
        case Opcode::Band:
        case Opcode::Bor:
        case Opcode::Bxor:
        case Opcode::Bnot:
        case Opcode::Rotr32:
        case Opcode::Rotr64:
        case Opcode::Ushr:
        case Opcode::Not:
        case Opcode::Select:
        case Opcode::Add:
        case Opcode::Sub:
        case Opcode::Mul:
        case Opcode::Neg: return true;
        case Opcode::Eq:
        case Opcode::Ne:
        case Opcode::Lt:
        case Opcode::Le:
        case Opcode::Gt:
        // The result is a Bool whatever is compared, so the test of the result's type says nothing
        // of the operands and they are tested here.
        case Opcode::Ge: return int_like(i.arg(0)) && int_like(i.arg(1));
        case Opcode::Shl:
        case Opcode::Shr: {
            auto k = count();
            // The count must be a known constant within a 64-bit word: 63 passes, while 64, -1 or
            // a computed count keeps the branch.
            return k && *k >= 0 && *k <= 63;
        }
        case Opcode::Div:
        case Opcode::Rem: {
            auto k = count();
            // A divisor of 0 would trap, and -1 overflows on the smallest integer, so both are
            // refused, as is a divisor not known to be constant.
            return k && *k != 0 && *k != -1;
        }
        default: return false;
    }
}

// Constants, copies and selects count as free: an arm of a const, an add and a mul costs 2.
int64_t ic_arm_cost(const std::vector<Inst>& insts) {
    int64_t n = 0;
    for (const Inst& i : insts)
        if (i.opcode != Opcode::Const && i.opcode != Opcode::Copy && i.opcode != Opcode::Select) ++n;
    return n;
}

IcArm ic_arm_of(const Func& g, const Ids& preds, int64_t b, int64_t e) {
    const Term& t = g.blocks.at(b).term;
    int64_t to = t.targets.at(e);
    IcArm arm;
    // The target is an arm of its own only if this edge is its one way in, no values are passed to
    // it and it ends in a plain jump. Otherwise the side is an empty arm: block stays negative,
    // insts stays empty, and the edge's own arguments are what the join receives.
    bool block_arm = to != 0 && to != b && in_range_ifconv(preds, to) && preds[size_t(to)] == 1 &&
                     g.blocks.at(to).params.empty() && t.args.at(e).empty() &&
                     g.blocks.at(to).term.kind == TermKind::Jump;
    if (block_arm) {
        arm.block = to;
        arm.insts = g.blocks[to].insts;
        arm.out = g.blocks[to].term.args.at(0);
    } else {
        arm.out = t.args.at(e);
    }
    return arm;
}

int64_t ic_arm_join(const Func& g, int64_t b, int64_t e, const IcArm& arm) {
    if (arm.block >= 0) return g.blocks.at(arm.block).term.targets.at(0);
    return g.blocks.at(b).term.targets.at(e);
}

// Appends a fresh compare to out and returns its result. When mask is given it must be the
// instruction that defines operand 0 of cmp; its copy goes in first, since the compare's copy
// reads it.
int64_t ic_cmp_copy(Func& g, const Inst& cmp, const std::optional<Inst>& mask, std::vector<Inst>& out) {
    Inst c = cmp;
    if (mask) {
        Inst m = *mask;
        m.dst = ic_new_val(g, g.vals.at(mask->dst));
        m.site = -1;
        out.push_back(m);
        c = c.with_arg(0, m.dst);
    }
    c.dst = ic_new_val(g, Ty::Bool());
    c.site = -1;
    out.push_back(c);
    return c.dst;
}

std::optional<IcBranch> ic_branch_at(const Func& g, const Ids& preds, int64_t b) {
    IcBranch br;
    br.t = g.blocks.at(b).term;
    const Term& t = br.t;
    if (t.kind != TermKind::Branch || t.targets.size() != 2 || t.cond < 0) return std::nullopt;
    br.yes = ic_arm_of(g, preds, b, 0);
    br.no = ic_arm_of(g, preds, b, 1);
    // One empty side is fine (an if without else), but with both empty there is no arm to convert.
    if (br.yes.block < 0 && br.no.block < 0) return std::nullopt;
    br.join = ic_arm_join(g, b, 0, br.yes);
    // Both sides must meet in one block. A join equal to b would be a loop back to the branch, and
    // block 0 is the entry, so neither is accepted.
    if (ic_arm_join(g, b, 1, br.no) != br.join || br.join == b || br.join == 0) return std::nullopt;
    br.params = g.blocks.at(br.join).params;
    if (br.yes.out.size() != br.params.size() || br.no.out.size() != br.params.size()) return std::nullopt;
    return br;
}

// Tables are taken once per round from a snapshot. Conversions go on changing g, but uses, defs
// and the rest keep describing orig, so lookups by definition must pass orig with defs. preds
// counts edges, not blocks: a branch with both targets equal adds 2.
IcTables ic_tables(const Func& g) {
    IcTables t;
    t.blocks = int64_t(g.blocks.size());
    t.preds.assign(g.blocks.size(), 0);
    for (const Block& blk : g.blocks)
        for (int64_t s : blk.term.targets) ++t.preds.at(s);
    t.uses = use_counts(g);
    t.orig = g;
    t.defs = defs_of(t.orig);
    t.feeds = ic_index_feeders(t.orig, t.defs);
    t.flows = ic_flows(t.orig);
    return t;
}

// Turns the branch ending b into a fast and a slow block, or returns false. The branch's
// terminator and arms are held as copies in br, so the references to them stay valid while
// g.blocks grows.
bool ic_convert_at(Func& g, const IcTables& tb, int64_t b, bool first, const OptSwitches& sw) {
    const Func& orig = tb.orig;
    const std::vector<Def>& defs = tb.defs;

    // Checks: nothing of g changes until all of them hold.
    std::optional<IcBranch> br = ic_branch_at(g, tb.preds, b);
    if (!br) return false;
    const Term& t = br->t;
    const IcArm &yes = br->yes, &no = br->no;
    const int64_t join = br->join;
    const Ids& params = br->params;
    if (params.empty() || params.size() > 3) return false;
    for (size_t j = 0; j < params.size(); ++j) {
        if (!ic_int_like(g.vals.at(params[j]))) return false;
        // A select on an index chain whose value comes back into the
        // branch would make each step wait for the load before it.
        if (feeds_at(tb.feeds, params[j]) && yes.out[j] != no.out[j] && sw.on("selindex")) {
            if (sw.off("selchain")) return false;
            if (ic_feeds_itself(tb.flows, params[j], {t.cond, yes.out[j], no.out[j]})) return false;
        }
    }
    int64_t ca = ic_arm_cost(yes.insts), cb = ic_arm_cost(no.insts);
    if (ca > IC_ARM_MAX || cb > IC_ARM_MAX || ca + cb > IC_BOTH_MAX) return false;
    for (const IcArm* arm : {&yes, &no})
        for (const Inst& i : arm->insts)
            if (!ic_speculable(g, orig, defs, i)) return false;
    std::vector<IcGuard> guards;
    // Both arms add to one list, so the limit below is on the guards of the two together.
    if (!ic_arm_guards(orig, defs, yes, guards) || !ic_arm_guards(orig, defs, no, guards)) return false;
    if (int64_t(guards.size()) > IC_GUARDS_MAX) return false;
    if (!guards.empty()) {
        // A guarded conversion leaves the old branch in the slow block, where a later round would
        // meet the same shape again; only the first round may make one.
        if (sw.off("selguard") || !first) return false;
        for (const IcGuard& gd : guards)
            if (gd.lo > gd.hi) return false;
    }
    std::optional<Inst> cmp = ic_cond_cmp(g, orig, defs, t.cond);
    std::optional<Inst> mask;
    if (cmp) {
        auto m = ic_inst_of(orig, defs, cmp->arg(0));
        if (m && m->opcode == Opcode::Band) mask = m;
    }

    // Speculated copies of both arms, divisions the condition proves exact
    // turned into shifts.
    std::map<int64_t, int64_t> map_yes, map_no, shift_counts;
    bool exact = sw.on("selexact");
    std::vector<Inst> spec;
    for (int64_t side = 0; side < 2; ++side) {
        const IcArm& arm = side == 0 ? yes : no;
        std::map<int64_t, int64_t>& m = side == 0 ? map_yes : map_no;
        // The bits are worked out per side, since the condition holds on one side and fails on the
        // other.
        std::optional<IcZeroBits> bits = exact ? ic_zero_bits(orig, defs, cmp, side) : std::nullopt;
        for (const Inst& i : arm.insts) {
            Inst s = i;
            std::optional<int64_t> k = bits ? ic_exact_shift(orig, defs, i, *bits) : std::nullopt;
            if (k) {
                // Equal shift counts share one constant, across both arms: two divisions that each
                // become a shift by 3 use the same value.
                auto it = shift_counts.find(*k);
                int64_t kv;
                if (it != shift_counts.end()) {
                    kv = it->second;
                } else {
                    kv = ic_const(g, b, *k);
                    shift_counts[*k] = kv;
                }
                s = inst(i.dst, Opcode::Shr, {i.arg(0), kv});
                // The original arm gets the shift too, under the same result id, so the slow path
                // profits as well; the fast copy below then takes a new id.
                ic_replace_inst(g, arm.block, i.dst, s);
            }
            Inst c = ic_copy(g, s, m);
            // Recorded after the copy is made, so that later instructions of this arm read the
            // speculated value.
            m[i.dst] = c.dst;
            spec.push_back(c);
        }
    }

    // One select per join parameter whose sides differ, each behind its own
    // copy of the compare so the back end fuses the two.
    Ids sel;
    std::set<int64_t> absorbed;
    std::vector<std::vector<Inst>> picks(params.size());
    bool inc = sw.on("selinc");
    for (size_t j = 0; j < params.size(); ++j) {
        int64_t va = ic_mapped(map_yes, yes.out[j]), vb = ic_mapped(map_no, no.out[j]);
        // Both sides give the same value, so the join gets it directly and no compare is copied.
        if (va == vb) {
            sel.push_back(va);
            continue;
        }
        int64_t p = va, q = vb, mode = 0;
        if (inc) {
            // If the no side yields z + 1, the select takes z and mode 1 has it add the one; mode
            // 2 does so for the yes side. With yes giving y and no giving x + 1, the result is
            // `select cond, y, x` in mode 1. The add's copy goes into absorbed and is left out of
            // the fast block. The no side is tried first, and one side at most is folded.
            if (auto z = ic_plus_one(orig, defs, no, tb.uses, no.out[j])) {
                q = ic_mapped(map_no, *z);
                mode = 1;
                absorbed.insert(vb);
            } else if (auto z2 = ic_plus_one(orig, defs, yes, tb.uses, yes.out[j])) {
                p = ic_mapped(map_yes, *z2);
                mode = 2;
                absorbed.insert(va);
            }
        }
        int64_t cond = cmp ? ic_cmp_copy(g, *cmp, mask, picks[j]) : t.cond;
        int64_t sd = ic_new_val(g, g.vals.at(params[j]));
        picks[j].push_back(packed(sd, Opcode::Select, {cond, p, q}, mode, 0.0, "", -1));
        sel.push_back(sd);
    }
    std::vector<Inst> fast_insts;
    for (const Inst& i : spec)
        if (!absorbed.count(i.dst)) fast_insts.push_back(i);
    for (const auto& list : picks) fast_insts.insert(fast_insts.end(), list.begin(), list.end());

    // The slow block is the old branch on a fresh compare.
    std::vector<Inst> slow_insts;
    Term slow_term = t;
    if (cmp) slow_term.cond = ic_cmp_copy(g, *cmp, mask, slow_insts);

    if (cmp) {
        // The old compare was read by the branch alone and sits in b. Its mask may go only in that
        // case, as a compare that stays still reads it.
        bool dead = ic_uses(tb.uses, cmp->dst) == 1 && ic_in_block(defs, b, cmp->dst);
        ic_drop_cond(g, defs, tb.uses, b, cmp->dst);
        if (mask && dead) ic_drop_cond(g, defs, tb.uses, b, mask->dst);
    }

    int64_t slow = int64_t(g.blocks.size());
    g.blocks.push_back(Block{{}, slow_insts, slow_term});
    int64_t fast = int64_t(g.blocks.size());
    g.blocks.push_back(Block{{}, fast_insts, jump_to(join, sel)});

    // The range tests, lower bounds before upper ones, one guard after the
    // other; any failing test takes the slow block.
    struct Check {
        int64_t v, bound;
        bool upper;
    };
    std::vector<Check> checks;
    for (const IcGuard& gd : guards) {
        // A bound at the end of the integer range needs no test: lo = IC_MIN with hi = 100 gives
        // the single check v <= 100.
        if (gd.lo > IC_MIN) checks.push_back({gd.v, gd.lo, false});
        if (gd.hi < IC_MAX) checks.push_back({gd.v, gd.hi, true});
    }
    // With no tests b goes straight to the fast block. The slow block then has no way in and is
    // left to the cleanup in ic_round.
    if (checks.empty()) {
        g.blocks.at(b).term = jump_to(fast, {});
        return true;
    }
    int64_t at = b;
    // Two checks make a chain: b tests the first and goes to a new block or to slow, and that
    // block tests the second and goes to fast or to slow.
    for (size_t k = 0; k < checks.size(); ++k) {
        int64_t next = fast;
        if (k + 1 < checks.size()) {
            next = int64_t(g.blocks.size());
            // The terminator is a placeholder that the next turn of the loop overwrites with its
            // own test.
            g.blocks.push_back(Block{{}, {}, unreachable_term()});
        }
        int64_t kv = ic_new_val(g, Ty::Int());
        int64_t cv = ic_new_val(g, Ty::Bool());
        // Taken only after the push_back above, which may move the blocks and would leave an
        // earlier reference dangling.
        Block& blk = g.blocks.at(at);
        blk.insts.push_back(packed(kv, Opcode::Const, {}, checks[k].bound, 0.0, "", -1));
        blk.insts.push_back(inst(cv, checks[k].upper ? Opcode::Le : Opcode::Ge, {checks[k].v, kv}));
        blk.term = branch_on(cv, next, slow);
        at = next;
    }
    return true;
}

bool ic_round(Func& g, bool first, const OptSwitches& sw) {
    IcTables t = ic_tables(g);
    bool any = false;
    for (int64_t b = 0; b < t.blocks; ++b) {
        // The first conversion that succeeds ends the chain, so a block is converted once at most
        // per round. Blocks appended meanwhile lie past t.blocks and wait for the next round,
        // which has tables that cover them.
        if (ic_sum_at(g, t, b, sw) || ic_convert_at(g, t, b, first, sw) || (first && is_convert_at(g, t, b, sw)))
            any = true;
    }
    if (!any) return false;
    // Old arms that no block reaches go first, so that the join of a
    // converted branch counts the fast block as its one predecessor.
    simplify_all(g);
    merge_blocks_in(g);
    return true;
}

void select_branches(Func& f, const OptSwitches& sw) {
    if (sw.off("select") || text::starts_with(f.name, "rt.")) return;
    // Converting an inner branch can leave an outer one with small plain arms, hence the repeated
    // rounds; they end early once one changes nothing.
    for (int64_t k = 0; k < IC_ROUNDS; ++k)
        if (!ic_round(f, k == 0, sw)) return;
}

}  // namespace zyl::mir
