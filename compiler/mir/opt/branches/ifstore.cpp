// Conditional stores: a branch whose arms write memory cells that the
// branching block itself writes becomes one unconditional store per cell of
// a select between the arms' values (or the cell's old content). Checked
// additions in the arms are computed without trapping together with their
// overflow words; when any overflowed, the old branch runs instead, so it
// traps at its own site and the fast path stores nothing.
#include <set>

#include "mir/opt/branches/ifconv.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

namespace {

inline constexpr size_t IS_CELLS_MAX = 2;

// One memory cell written by the arms, with the value each arm leaves in it; -1 marks an arm that
// does not store there.
struct IsCell {
    int64_t addr = -1;
    int64_t off = 0;
    int64_t yes = -1;
    int64_t no = -1;
};

bool int_like_val(const Func& g, int64_t v) {
    return v >= 0 && v < int64_t(g.vals.size()) && ic_int_like(g.vals[size_t(v)]);
}

}  // namespace

bool is_arm_ok(const Func& g, const Func& orig, const std::vector<Def>& defs, const IcArm& arm,
               const std::set<int64_t>& known, const std::set<int64_t>& written) {
    bool stored = false;
    for (const Inst& i : arm.insts) {
        if (i.opcode == Opcode::Store) {
            // The branching block has already stored through this address value, so storing
            // through it on both paths does not touch an address that only one path would have
            // written.
            if (!written.count(i.arg(0)) || !int_like_val(g, i.arg(1))) return false;
            stored = true;
        } else if (i.opcode == Opcode::Load) {
            // Loads are moved ahead of the arms' stores, so a load after a store in its own arm
            // could read the old content and is refused.
            if (stored || !known.count(i.arg(0)) || !int_like_val(g, i.dst)) return false;
        } else if (i.site >= 0) {
            // Only addition and subtraction have an overflow word below, so any other instruction
            // with a trap site keeps the branch.
            if ((i.opcode != Opcode::Add && i.opcode != Opcode::Sub) || !int_like_val(g, i.dst)) return false;
        } else if (!ic_speculable(g, orig, defs, i)) {
            return false;
        }
    }
    return true;
}

// Scans backwards, so the latest access wins. After stores to (a, 0) and then (a, 8), a query for
// (a, 0) passes the second and gives the value of the first.
int64_t is_known_slot(const Func& g, int64_t b, int64_t addr, int64_t off) {
    const auto& insts = g.blocks.at(b).insts;
    for (size_t k = insts.size(); k-- > 0;) {
        const Inst& i = insts[k];
        switch (i.opcode) {
            case Opcode::Store:
                // A different address value may still name the same memory, so the search gives up
                // instead of looking past the store.
                if (i.arg(0) != addr) return -1;
                if (i.imm == off) return i.arg(1);
                break;
            case Opcode::Load:
                if (i.arg(0) == addr && i.imm == off) return i.dst;
                break;
            case Opcode::Call:
            case Opcode::Icall:
            case Opcode::Prim:
            case Opcode::Set:
            case Opcode::Stx:
            case Opcode::Vstx: return -1;
            default: break;
        }
    }
    return -1;
}

int64_t is_pick(Func& g, std::vector<Inst>& fast, const std::optional<Inst>& cmp, int64_t cond, int64_t va, int64_t vb,
                Ty ty) {
    if (va == vb) return va;
    int64_t c = cmp ? ic_cmp_copy(g, *cmp, std::nullopt, fast) : cond;
    int64_t r = ic_new_val(g, ty);
    fast.push_back(inst(r, Opcode::Select, {c, va, vb}));
    return r;
}

// Checks everything first and makes its first change to g at ic_copy, so each refusal leaves g
// alone. The speculated work is gathered in early, which goes into b, and the selects and stores
// in fast, which form a new block entered only when nothing overflowed.
bool is_convert_at(Func& g, const IcTables& tb, int64_t b, const OptSwitches& sw) {
    if (sw.off("selstore")) return false;
    const Func& orig = tb.orig;
    const std::vector<Def>& defs = tb.defs;
    std::optional<IcBranch> br = ic_branch_at(g, tb.preds, b);
    if (!br) return false;
    Term t = br->t;
    const IcArm &yes = br->yes, &no = br->no;
    const int64_t join = br->join;
    const Ids& params = br->params;
    if (params.size() > 3) return false;
    for (size_t j = 0; j < params.size(); ++j) {
        if (!ic_int_like(g.vals.at(params[j]))) return false;
        bool feeds = params[j] < int64_t(tb.feeds.size()) && tb.feeds[size_t(params[j])];
        // A select here would tie an index carried round a loop to the compare and to both arms'
        // values. Sides that pass the same value need no select and are let through.
        if (feeds && yes.out[j] != no.out[j] && ic_feeds_itself(tb.flows, params[j], {t.cond, yes.out[j], no.out[j]}))
            return false;
    }
    // Addresses b accesses itself: known covers loads and stores, written only stores. b runs
    // whichever side is taken, so these accesses happen on both paths.
    std::set<int64_t> known, written;
    for (const Inst& i : g.blocks.at(b).insts) {
        if (i.opcode == Opcode::Store) {
            known.insert(i.arg(0));
            written.insert(i.arg(0));
        } else if (i.opcode == Opcode::Load) {
            known.insert(i.arg(0));
        }
    }
    if (written.empty()) return false;
    if (!is_arm_ok(g, orig, defs, yes, known, written) || !is_arm_ok(g, orig, defs, no, known, written)) return false;
    // One more costed instruction than plain arms: the store.
    int64_t ca = ic_arm_cost(yes.insts), cb = ic_arm_cost(no.insts);
    // The limits come to 4 per arm and 6 together: costs of 4 and 2 pass, 4 and 3 do not.
    if (ca > IC_ARM_MAX + 1 || cb > IC_ARM_MAX + 1 || ca + cb > IC_BOTH_MAX + 1) return false;
    std::vector<IsCell> cells;
    for (int64_t side = 0; side < 2; ++side) {
        for (const Inst& i : (side == 0 ? yes : no).insts) {
            if (i.opcode != Opcode::Store) continue;
            // Cells are matched by address and offset, and a later store in the same arm replaces
            // the earlier value, so only the last one is written.
            IsCell* cell = nullptr;
            for (IsCell& c : cells)
                if (c.addr == i.arg(0) && c.off == i.imm) cell = &c;
            if (!cell) {
                cells.push_back(IsCell{i.arg(0), i.imm, -1, -1});
                cell = &cells.back();
            }
            (side == 0 ? cell->yes : cell->no) = i.arg(1);
        }
    }
    if (cells.empty() || cells.size() > IS_CELLS_MAX) return false;

    // Both arms speculated in b, with the overflow word of each checked
    // addition or subtraction.
    std::map<int64_t, int64_t> map_yes, map_no;
    std::vector<Inst> early, fast;
    // Gathers the overflow words of both arms. An overflow in the arm that would not have run also
    // leads to the old branch, which costs time but gives the right result.
    int64_t ovf = -1;
    for (int64_t side = 0; side < 2; ++side) {
        std::map<int64_t, int64_t>& m = side == 0 ? map_yes : map_no;
        for (const Inst& i : (side == 0 ? yes : no).insts) {
            // Stores wait for the fast block; one placed in b would write memory before the
            // overflow test.
            if (i.opcode == Opcode::Store) continue;
            Inst c = ic_copy(g, i, m);
            early.push_back(c);
            m[i.dst] = c.dst;
            if (i.site < 0) continue;
            int64_t x = c.arg(0), y = c.arg(1), r = c.dst;
            int64_t t1 = ic_new_val(g, Ty::Int()), t2 = ic_new_val(g, Ty::Int()), t3 = ic_new_val(g, Ty::Int());
            // The sign bit carries the answer. A subtraction overflows when x and y differ in sign
            // and r differs from x; an addition when r differs in sign from both operands. IC_MAX
            // + 1 wraps to IC_MIN, both xors are negative, and so is their Band.
            if (i.opcode == Opcode::Sub) {
                early.push_back(inst(t1, Opcode::Bxor, {x, y}));
                early.push_back(inst(t2, Opcode::Bxor, {x, r}));
            } else {
                early.push_back(inst(t1, Opcode::Bxor, {x, r}));
                early.push_back(inst(t2, Opcode::Bxor, {y, r}));
            }
            // Negative exactly when the operation overflowed.
            early.push_back(inst(t3, Opcode::Band, {t1, t2}));
            if (ovf < 0) {
                ovf = t3;
            } else {
                int64_t o = ic_new_val(g, Ty::Int());
                // Bor keeps the sign bit if either word has it, so one test at the end covers all
                // of them.
                early.push_back(inst(o, Opcode::Bor, {ovf, t3}));
                ovf = o;
            }
        }
    }
    Ids olds;
    for (const IsCell& c : cells) {
        // When both arms store the cell its old content is not needed; otherwise the select falls
        // back to it on the side that does not store.
        if (c.yes >= 0 && c.no >= 0) {
            olds.push_back(-1);
            continue;
        }
        int64_t old = is_known_slot(g, b, c.addr, c.off);
        if (old < 0) {
            old = ic_new_val(g, g.vals.at(c.yes >= 0 ? c.yes : c.no));
            early.push_back(packed(old, Opcode::Load, {c.addr}, c.off, 0.0, "", -1));
        }
        olds.push_back(old);
    }
    std::optional<Inst> cmp = ic_cond_cmp(g, orig, defs, t.cond);
    Ids args;
    for (size_t j = 0; j < params.size(); ++j)
        args.push_back(is_pick(g, fast, cmp, t.cond, ic_mapped(map_yes, yes.out[j]), ic_mapped(map_no, no.out[j]),
                               g.vals.at(params[j])));
    for (size_t k = 0; k < cells.size(); ++k) {
        const IsCell& c = cells[k];
        int64_t va = c.yes >= 0 ? ic_mapped(map_yes, c.yes) : olds[k];
        int64_t vb = c.no >= 0 ? ic_mapped(map_no, c.no) : olds[k];
        int64_t v = va == vb ? va : is_pick(g, fast, cmp, t.cond, va, vb, g.vals.at(va));
        fast.push_back(packed(-1, Opcode::Store, {c.addr, v}, c.off, 0.0, "", -1));
    }
    std::vector<Inst> slow_insts;
    // The slow block repeats the branch with its old targets and arguments, so the arm blocks stay
    // as they were and trap at their own sites.
    if (cmp) t.cond = ic_cmp_copy(g, *cmp, std::nullopt, slow_insts);
    Block& blk = g.blocks.at(b);
    blk.insts.insert(blk.insts.end(), early.begin(), early.end());
    int64_t fast_block = int64_t(g.blocks.size());
    // Adding a block may move the block list, so blk must not be used from here on; the code below
    // looks b up again.
    g.blocks.push_back(Block{{}, fast, jump_to(join, args)});
    // Without checked operations there is nothing to test, and b goes straight to the fast block.
    if (ovf < 0) {
        g.blocks.at(b).term = jump_to(fast_block, {});
        return true;
    }
    int64_t slow = int64_t(g.blocks.size());
    g.blocks.push_back(Block{{}, slow_insts, t});
    int64_t zero = ic_new_val(g, Ty::Int()), clean = ic_new_val(g, Ty::Bool());
    g.blocks.at(b).insts.push_back(packed(zero, Opcode::Const, {}, 0, 0.0, "", -1));
    // The sign bit of ovf is set when some operation overflowed, so ovf >= 0 selects the fast
    // block.
    g.blocks.at(b).insts.push_back(inst(clean, Opcode::Ge, {ovf, zero}));
    g.blocks.at(b).term = branch_on(clean, fast_block, slow);
    return true;
}

}  // namespace zyl::mir
