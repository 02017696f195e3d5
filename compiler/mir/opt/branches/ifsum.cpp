// Conditional sums: a branch whose one arm only adds to or subtracts from
// running values (a counter, a total) becomes an unconditional addition of
// a selected amount, the step or 0. The addition keeps its trap site, so an
// overflow traps at the same place, after the same output.
#include <optional>

#include "mir/opt/branches/ifconv.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

namespace {

// One join parameter on which the two sides differ. base is what the empty side passes, step the
// amount added or, without an add, the value the arm passes; k is the step's value when it is a
// known constant.
struct IcSum {
    int64_t slot = -1;
    int64_t src = -1;  // position of the arm's add or sub, -1 when it passes a value
    int64_t base = -1;
    int64_t step = -1;
    std::optional<int64_t> k;
    bool step_first = false;  // the step is the add's operand 0
};

int64_t arm_def(const std::vector<Inst>& insts, int64_t v) {
    for (size_t k = 0; k < insts.size(); ++k)
        if (insts[k].dst == v) return int64_t(k);
    return -1;
}

bool is_int(const Func& g, int64_t v) { return v >= 0 && v < int64_t(g.vals.size()) && g.vals[size_t(v)].tag == TyTag::Int; }

}  // namespace

int64_t ic_const(Func& g, int64_t b, int64_t k) {
    int64_t v = ic_new_val(g, Ty::Int());
    g.blocks.at(b).insts.push_back(packed(v, Opcode::Const, {}, k, 0.0, "", -1));
    return v;
}

void ic_drop_cond(Func& g, const std::vector<Def>& defs, const Ids& uses, int64_t b, int64_t cond) {
    // The copies made for the selects replace the compare, so once the branch, its single reader,
    // is gone its result is dead. A constant takes over the definition.
    if (ic_uses(uses, cond) != 1 || !ic_in_block(defs, b, cond)) return;
    ic_replace_inst(g, b, cond, packed(cond, Opcode::Const, {}, 0, 0.0, "", -1));
}

bool ic_sum_at(Func& g, const IcTables& tb, int64_t b, const OptSwitches& sw) {
    if (sw.off("selsum")) return false;
    const Func& orig = tb.orig;
    const std::vector<Def>& defs = tb.defs;
    std::optional<IcBranch> br = ic_branch_at(g, tb.preds, b);
    // Exactly one side may have instructions; the other supplies the unchanged running values.
    if (!br || br->yes.insts.empty() == br->no.insts.empty()) return false;
    const Term& t = br->t;
    bool side = !br->yes.insts.empty();
    const IcArm& arm = side ? br->yes : br->no;
    const IcArm& rest = side ? br->no : br->yes;
    const int64_t join = br->join;
    const Ids& params = br->params;

    int64_t adds = 0;
    for (const Inst& i : arm.insts) {
        if (i.opcode == Opcode::Add || i.opcode == Opcode::Sub) {
            ++adds;
        } else if (i.opcode != Opcode::Const) {
            return false;
        }
    }
    if (adds < 1 || adds > 3) return false;

    std::vector<IcSum> sums;
    int64_t claimed = 0;
    for (size_t j = 0; j < params.size(); ++j) {
        int64_t v = arm.out[j], z = rest.out[j];
        if (v == z) continue;
        if (g.vals.at(params[j]).tag != TyTag::Int) return false;
        if (params[j] < int64_t(tb.feeds.size()) && tb.feeds[size_t(params[j])]) return false;
        IcSum s{int64_t(j), -1, z, v, std::nullopt};
        int64_t at = arm_def(arm.insts, v);
        if (at >= 0 && arm.insts[size_t(at)].opcode != Opcode::Const) {
            const Inst& a = arm.insts[size_t(at)];
            // The old addition disappears with the arm, so the join must be its only reader.
            if (a.site < 0 || !is_int(g, v) || ic_uses(tb.uses, v) != 1) return false;
            // The running value may be either operand of an Add but only the first of a Sub,
            // because step - total is not a sum.
            if (a.arg(0) == z) {
                s.step = a.arg(1);
            } else if (a.opcode == Opcode::Add && a.arg(1) == z) {
                s.step = a.arg(0);
                s.step_first = true;
            } else {
                return false;
            }
            s.src = at;
            ++claimed;
        }
        // total + total is refused: its step is the running value itself.
        if (s.step == z || !is_int(g, s.step)) return false;
        int64_t sd = arm_def(arm.insts, s.step);
        if (sd >= 0) {
            // A constant step can be made again in b, but a step computed by another addition of
            // the arm would be lost with the arm.
            if (arm.insts[size_t(sd)].opcode != Opcode::Const) return false;
            s.k = arm.insts[size_t(sd)].imm;
        } else {
            s.k = ic_const_of(orig, defs, s.step);
        }
        sums.push_back(s);
    }
    // Each addition must belong to a join parameter, or its overflow trap would vanish. This is
    // the last refusal; g changes from the next statement on.
    if (sums.empty() || claimed != adds || sums.size() > 4) return false;

    int64_t zero = ic_const(g, b, 0);
    std::optional<Inst> cmp = ic_cond_cmp(g, orig, defs, t.cond);
    if (cmp) ic_drop_cond(g, defs, tb.uses, b, cmp->dst);
    Ids args = rest.out;
    for (const IcSum& s : sums) {
        bool one = s.src >= 0 && s.k && *s.k == 1;
        // Known constants are made again in b, since the arm that defined them is bypassed. A step
        // of 1 needs none, because the select adds the 1 itself.
        int64_t w = s.k && !one ? ic_const(g, b, *s.k) : s.step;
        int64_t c = cmp ? ic_cmp_copy(g, *cmp, std::nullopt, g.blocks.at(b).insts) : t.cond;
        int64_t m = ic_new_val(g, Ty::Int());
        Inst pick;
        if (s.src < 0) {
            pick = inst(m, Opcode::Select, side ? Ids{c, w, s.base} : Ids{c, s.base, w});
        } else if (one) {
            // imm 2 adds 1 to the true operand, imm 1 to the false one.
            pick = packed(m, Opcode::Select, {c, zero, zero}, side ? 2 : 1, 0.0, "", -1);
        } else {
            // For total + 5 in the yes arm, m is 5 when the condition holds and 0 otherwise.
            // Adding or subtracting 0 cannot overflow, so the trap fires only where the arm would
            // have run.
            pick = inst(m, Opcode::Select, side ? Ids{c, w, zero} : Ids{c, zero, w});
        }
        g.blocks.at(b).insts.push_back(pick);
        if (s.src < 0) {
            args[size_t(s.slot)] = m;
            continue;
        }
        const Inst& a = arm.insts[size_t(s.src)];
        int64_t sum = ic_new_val(g, Ty::Int());
        // The operands keep their order: an overflow's message names them.
        Ids ops = s.step_first ? Ids{m, s.base} : Ids{s.base, m};
        g.blocks.at(b).insts.push_back(packed(sum, a.opcode, ops, 0, 0.0, "", a.site));
        args[size_t(s.slot)] = sum;
    }
    g.blocks.at(b).term = jump_to(join, args);
    return true;
}

}  // namespace zyl::mir
