/*
 * Allocation numbers positions along the block layout, builds live ranges from liveness, cuts
 * holes into them around loops, and hands the values to a linear scan in order of their start.
 * Around that single pass, allocate_with, sit wrappers that run it again under other constraints:
 * with loops to avoid, with callee-saved registers kept to the regions around calls, or on a
 * rewritten function whose loops read copies. The last two are kept only when spill_cost says they
 * are strictly cheaper. Locations share one number space: registers lie below SLOT_BASE, stack
 * slots at or above it, and negative values mean no location.
 */
#include "codegen/regalloc.hpp"

#include <algorithm>

#include "codegen/prep.hpp"

namespace zyl::codegen {

using mir::Ids;

int64_t salloc_slots(int64_t bytes) {
    if (bytes < 1 || bytes > mir::SALLOC_MAX) return 0;
    // For 12 bytes this is 19 / 8 = 2 slots of data plus the header word, so 3.
    return (bytes + 7) / 8 + 1;
}

bool is_remat(const mir::Inst& i) { return mir::is_remat(i.opcode); }

bool is_push_call(const mir::Inst& i) { return i.opcode == mir::Opcode::Call && mir::is_push(i.name); }

bool keeps_registers(const mir::Inst& i) { return i.opcode == mir::Opcode::Call && mir::keeps_registers(i.name); }

ValueUses count_uses(const mir::Func& f) {
    ValueUses u;
    u.remat.assign(f.vals.size(), mir::Inst{});
    u.uses.assign(f.vals.size(), 0);
    for (const auto& blk : f.blocks) {
        for (const auto& i : blk.insts) {
            // The whole instruction is kept, because a rematerialised value has no location to
            // read and is worked out again from it at each use.
            if (is_remat(i) && i.dst >= 0) u.remat.at(i.dst) = i;
            for (int64_t v : i.operands()) u.uses.at(v) += 1;
        }
        for (int64_t v : blk.term.uses()) u.uses.at(v) += 1;
    }
    return u;
}

std::vector<bool> fused_compares(const mir::Func& f, const ValueUses& u) {
    std::vector<bool> out(f.vals.size(), false);
    for (const auto& blk : f.blocks) {
        if (blk.term.kind != mir::TermKind::Branch || blk.insts.empty()) continue;
        const mir::Inst& last = blk.insts.back();
        // The single use has to be the branch's own read of its condition. The comparison must
        // also be the block's last instruction, so that nothing comes between it and the branch
        // that tests it.
        if (last.dst >= 0 && last.dst == blk.term.cond && u.uses.at(last.dst) == 1 && mir::is_compare(last.opcode))
            out.at(last.dst) = true;
    }
    return out;
}

namespace {

bool is_address_of(const mir::Inst& i) {
    return i.opcode == mir::Opcode::Prim && i.n == 1 && i.dst >= 0 &&
           (i.prim == mir::Prim::StrAddr || i.prim == mir::Prim::ListAddr);
}

Alloc allocate_loops(const mir::Func& f, const Target& t, const std::vector<bool>& outside) {
    Alloc al = allocate_with(f, t, {}, outside);
    // The first pass only shows which loops end up with spilled values; the second gets those
    // loops as its `avoid` list. Its result is returned without a comparison with the first.
    Ids hs = spilled_loops(f, al.loc);
    if (hs.empty()) return al;
    return allocate_with(f, t, hs, outside);
}

// What an allocation costs per run beyond its registers: each use of a
// value in a stack slot, and a store and load per register the prologue
// saves.
int64_t spill_cost(const Alloc& al, const std::vector<int64_t>& weight) {
    // With wraps, only the early registers are stored on every run, so the saves inside the
    // regions are not counted. Three registers saved by the prologue and one slotted value of
    // weight 10 cost 2 * 3 + 10 = 16.
    int64_t c = 2 * int64_t(al.wrap < 0 ? al.saved.size() : al.early.size());
    for (size_t v = 0; v < al.loc.size(); ++v)
        if (al.loc[v] >= SLOT_BASE) c += weight.at(v);
    return c;
}

}  // namespace

namespace {

// A function that saves a resume point may be left and come back on
// another stack after other code ran on its thread: its frame keeps every
// callee-saved register of its caller, floats too, which the resume point
// itself does not hold.
bool saves_context(const mir::Func& f) {
    for (const auto& b : f.blocks)
        for (const auto& i : b.insts)
            if (i.prim == mir::Prim::CtxSave) return true;
    return false;
}

}  // namespace

Alloc allocate(const mir::Func& f, const Target& t) {
    Alloc al = allocate_loops(f, t, {});
    if (saves_context(f)) {
        for (int64_t r : t.callee_ints) al.saved.push_back(r);
        for (int64_t r : t.callee_floats) al.saved.push_back(r);
        // Some of these registers may be in the list already. Sorting brings equal ones together,
        // which unique needs to drop them, and restores the ascending order allocate_with gives.
        std::sort(al.saved.begin(), al.saved.end());
        al.saved.erase(std::unique(al.saved.begin(), al.saved.end()), al.saved.end());
        // With no wrap the prologue saves the whole set, so it is in the frame on every path,
        // whichever block saves the resume point.
        al.wrap = -1;
        al.wraps.clear();
        al.early.clear();
        al.region.clear();
        return al;
    }
    // A retry can only gain when the prologue saves something: not when the wraps cover every
    // save, nor when no callee-saved register is used.
    if (!t.many_wraps || (al.wrap >= 0 && al.early.empty()) || al.saved.empty()) return al;
    // The prologue saves because a value away from the calls took a
    // callee-saved register. Try again with those registers kept inside
    // the regions around the calls, and keep the cheaper of the two.
    Ids order = block_order(f, t.loop_next, t.eq_next);
    Ids call_blocks;
    for (int64_t b : order)
        for (const auto& i : f.blocks[b].insts)
            if (is_call_like(i)) {
                call_blocks.push_back(b);
                break;
            }
    mir::Doms dom = mir::dominators(f);
    Ids heads = wrap_blocks(f, order, dom, call_blocks);
    // There are calls but no closed regions around them, so nothing can be confined. A function
    // without calls goes on with every block flagged outside, which keeps all values off the
    // callee-saved registers.
    if (!call_blocks.empty() && heads.empty()) return al;
    std::vector<bool> outside(f.blocks.size(), true);
    for (int64_t b : order)
        for (int64_t x : heads)
            if (dom.has(b, x)) outside[b] = false;
    Alloc inner = allocate_loops(f, t, outside);
    // The retry still saves in the prologue, which is what it was meant to avoid, so the first
    // allocation stands.
    if (inner.wrap < 0 && !inner.saved.empty()) return al;
    std::vector<int64_t> weight = use_weights(f);
    // On a tie the first allocation is kept.
    return spill_cost(inner, weight) < spill_cost(al, weight) ? inner : al;
}

Alloc allocate_holding(mir::Func& f, const Target& t) {
    Alloc al = allocate(f, t);
    std::vector<bool> slotted(f.vals.size(), false);
    bool any = false;
    for (size_t v = 0; v < f.vals.size(); ++v)
        if (al.loc[v] >= SLOT_BASE) slotted[v] = any = true;
    if (!any) return al;
    mir::Func h = hold_loop_values(f, slotted, t.hold_exits);
    // An unchanged number of values means no copies were made, so a second allocation would have
    // nothing new to work on.
    if (h.vals.size() == f.vals.size()) return al;
    Alloc ah = allocate(h, t);
    if (spill_cost(ah, use_weights(h)) >= spill_cost(al, use_weights(f))) return al;
    // The locations are indexed by the value numbers of the function they were made for, so the
    // caller's function has to change together with the result.
    f = std::move(h);
    return ah;
}

std::vector<int64_t> ends_in_order(const Ids& order, const std::vector<int64_t>& bend) {
    std::vector<int64_t> ends;
    ends.reserve(order.size());
    // `bend` is indexed by block number, the result by place in the order. That makes it
    // ascending, as the binary search in first_meeting requires.
    for (int64_t b : order) ends.push_back(bend[b]);
    return ends;
}

size_t first_meeting(const std::vector<int64_t>& ends, int64_t from) {
    // When every block ends before `from`, this is the size of the order, so callers must check
    // the bound.
    return size_t(std::lower_bound(ends.begin(), ends.end(), from) - ends.begin());
}

Alloc allocate_with(const mir::Func& f, const Target& t, const Ids& avoid, const std::vector<bool>& outside) {
    int64_t n = int64_t(f.vals.size());
    size_t nb = f.blocks.size();
    Ids order = block_order(f, t.loop_next, t.eq_next);
    std::vector<bool> remat(n, false);
    for (const auto& blk : f.blocks)
        for (const auto& i : blk.insts)
            if (is_remat(i) && i.dst >= 0) remat.at(i.dst) = true;

    std::vector<int64_t> bstart(nb, 0), bend(nb, 0);
    int64_t pos = 0;
    for (int64_t b : order) {
        bstart[b] = pos;
        // Each instruction takes two positions, one for its reads and the next for its result. A
        // first block with two instructions starts at 0, reads at 2 and 4, writes at 3 and 5 and
        // ends at 6; the next block starts at 8.
        pos += 2 + 2 * int64_t(f.blocks[b].insts.size());
        bend[b] = pos;
        pos += 2;
    }
    std::vector<Ids> live_in = liveness(f, order);
    // These hold the interval within the current block only. Each block adds its own interval to
    // the range, so a value not live in a block in between leaves a gap there that others can use.
    std::vector<int64_t> first(n, -1), last(n, -1);
    std::vector<Range> ranges(n);
    std::vector<int64_t> calls, divs;
    for (int64_t b : order) {
        const auto& blk = f.blocks[b];
        Ids touched;
        for (int64_t v : live_in[b]) {
            first[v] = last[v] = bstart[b];
            touched.push_back(v);
        }
        for (int64_t p : blk.params) {
            first.at(p) = last[p] = bstart[b] + 1;
            touched.push_back(p);
        }
        int64_t k = bstart[b] + 2;
        for (const auto& i : blk.insts) {
            // Operands end at k and the result starts at k + 1, so a result can take the register
            // of an operand that dies here.
            for (int64_t a : i.operands()) last.at(a) = k;
            if (i.dst >= 0) {
                // A result nobody reads still gets this one-point interval, so it has a place to
                // be written to.
                first.at(i.dst) = last[i.dst] = k + 1;
                touched.push_back(i.dst);
            }
            if (is_call_like(i)) calls.push_back(k);
            // The wide product writes the division registers too.
            if (i.opcode == mir::Opcode::Div || i.opcode == mir::Opcode::Rem ||
                (i.opcode == mir::Opcode::Prim && i.prim == mir::Prim::Mulhu))
                divs.push_back(k);
            k += 2;
        }
        for (int64_t a : blk.term.uses()) last.at(a) = bend[b];
        // What a successor needs on entry has to survive to this block's end, even if nothing here
        // reads it.
        for (int64_t s : blk.term.targets)
            for (int64_t v : live_in[s]) last[v] = bend[b];
        for (int64_t v : touched)
            if (first[v] >= 0) {
                add_range(ranges[v], first[v], last[v]);
                // The reset keeps a value that was touched twice from being added twice, and
                // clears the entry for the next block.
                first[v] = -1;
            }
    }
    // carve_holes cuts into `ranges`, so the uncut ranges are copied first; the scan gets them for
    // sharing registers between copies.
    std::vector<Range> full = ranges;
    std::vector<Hole> holes = carve_holes(f, order, bstart, bend, live_in, ranges, remat, t, avoid);
    std::vector<int64_t> start(n, -1), end(n, -1);
    for (int64_t v = 0; v < n; ++v)
        if (!ranges[v].empty()) {
            // These are the outer bounds of the carved range, with any gaps inside them ignored. A
            // value that is never live keeps -1 and is not queued.
            start[v] = ranges[v].front();
            end[v] = ranges[v].back();
        }

    std::vector<Ids> hints(n), apart(n);
    for (const auto& blk : f.blocks) {
        for (size_t e = 0; e < blk.term.targets.size(); ++e) {
            const Ids& ps = f.blocks.at(blk.term.targets[e]).params;
            const Ids& args = blk.term.args.at(e);
            for (size_t j = 0; j < args.size() && j < ps.size(); ++j) {
                // An edge argument and the parameter it feeds are hinted to each other; if they
                // get the same register, the edge needs no move for them.
                hints[ps[j]].push_back(args[j]);
                hints[args[j]].push_back(ps[j]);
            }
        }
        for (const auto& i : blk.insts) {
            if (i.opcode == mir::Opcode::Copy || (t.share_addrs && is_address_of(i))) {
                if (i.dst >= 0) hints[i.dst].push_back(i.a);
            } else if (i.dst >= 0 && mir::is_two_address(i.opcode)) {
                // A two-address instruction overwrites its first operand, so sharing that register
                // saves a copy. When the operation commutes, the second operand serves as well.
                hints[i.dst].push_back(i.a);
                hints[i.a].push_back(i.dst);
                if (mir::commutes(i.opcode)) {
                    hints[i.dst].push_back(i.b);
                    hints[i.b].push_back(i.dst);
                }
            }
        }
    }
    for (const auto& blk : f.blocks)
        for (const auto& i : blk.insts)
            if (i.opcode == mir::Opcode::Mul && i.site != -1 && i.dst >= 0) {
                // A multiplication with a trap site keeps its result off both operands, while a
                // subtraction only has to keep off the value it takes away.
                apart[i.dst] = i.operands();
            } else if (t.sub_apart && i.opcode == mir::Opcode::Sub && (i.site != -1 || t.sub_apart_plain) && i.dst >= 0 &&
                       i.n == 2) {
                apart[i.dst] = {i.b};
            }

    // The register a value is best placed in because a calling convention puts it there, or -1.
    // Integers and floats are counted apart: parameters int, float, int arrive in the first
    // integer, the first float and the second integer register.
    std::vector<int64_t> arrive(n, -1);
    {
        size_t ni = 0, nf = 0;
        for (int64_t p : f.params) {
            if (f.vals.at(p).is_float()) {
                if (nf < t.float_args.size()) arrive[p] = t.float_args[nf];
                nf += 1;
            } else {
                if (ni < t.int_args.size()) arrive[p] = t.int_args[ni];
                ni += 1;
            }
        }
    }
    for (int64_t b : order) {
        int64_t at = bstart[b] + 2;
        for (const auto& i : f.blocks[b].insts) {
            if (i.opcode == mir::Opcode::Call && !mir::keeps_registers(i.name)) {
                size_t ni = 0, nf = 0;
                for (int64_t a : i.operands()) {
                    bool fl = f.vals.at(a).is_float();
                    size_t& c = fl ? nf : ni;
                    const auto& regs = fl ? t.float_args : t.int_args;
                    // An argument that is short-lived up to this call is steered to the register
                    // the call wants it in. The first wish stands, so a parameter's arrival
                    // register or an earlier call in the layout wins.
                    if (c < regs.size() && arrive[a] == -1 && short_lived(start, end, a, at)) arrive[a] = regs[c];
                    c += 1;
                }
            }
            at += 2;
        }
    }

    std::vector<int64_t> loc(n, NOWHERE);
    std::vector<bool> fused = t.fused_compares ? fused_compares(f, count_uses(f)) : std::vector<bool>(n, false);
    Ids queue;
    for (int64_t v = 0; v < n; ++v) {
        // Rematerialised values and fused comparisons stay out of the queue, so they never compete
        // for a register.
        if (remat[v]) {
            loc[v] = REMAT;
        } else if (start[v] >= 0 && !fused[v]) {
            queue.push_back(v);
        }
    }
    std::stable_sort(queue.begin(), queue.end(),
                     [&](int64_t x, int64_t y) { return start[x] * n + x < start[y] * n + y; });
    Scan s;
    if (!outside.empty()) {
        s.no_callee.assign(size_t(n), false);
        std::vector<int64_t> ends = ends_in_order(order, bend);
        for (int64_t v = 0; v < n; ++v) {
            const Range& r = ranges[v];
            // The carved ranges are walked here, so a block that lies wholly in a value's hole
            // does not count against it. With blocks at 0 to 6 and 8 to 14, the interval 5 to 9
            // meets both.
            for (size_t i = 0; i + 1 < r.size() && !s.no_callee[v]; i += 2)
                for (size_t k = first_meeting(ends, r[i]); k < order.size() && bstart[order[k]] <= r[i + 1]; ++k)
                    if (outside[order[k]]) {
                        s.no_callee[v] = true;
                        break;
                    }
        }
    }
    s.loc = loc;
    s.start = start;
    s.end = end;
    s.ranges = ranges;
    // Sorted for live_across's search.
    std::sort(calls.begin(), calls.end());
    std::sort(divs.begin(), divs.end());
    s.calls = calls;
    s.divs = divs;
    s.div_regs = t.div_regs;
    s.hints = hints;
    s.apart = apart;
    s.arrive = arrive;
    s.func = f;
    if (t.share_copies) {
        s.full = full;
        s.copy_of.assign(size_t(n), -1);
        s.def_pos.assign(size_t(n), -1);
        for (int64_t b : order) {
            const auto& blk = f.blocks[b];
            for (int64_t p : blk.params) s.def_pos.at(p) = bstart[b] + 1;
            int64_t k = bstart[b] + 2;
            for (const auto& i : blk.insts) {
                if (i.dst >= 0) {
                    s.def_pos.at(i.dst) = k + 1;
                    // A copy between an integer and a float register cannot share one, so only
                    // copies within a class are recorded.
                    if (i.opcode == mir::Opcode::Copy && i.a >= 0 && f.vals.at(i.a).in_float_reg() == f.vals.at(i.dst).in_float_reg())
                        s.copy_of.at(i.dst) = i.a;
                    // The address of a text or list is its reference's bits.
                    if (t.share_addrs && is_address_of(i)) s.copy_of.at(i.dst) = i.a;
                }
                k += 2;
            }
        }
    }
    // The queue runs by ascending start, so each value is placed against those that began before
    // it.
    for (int64_t v : queue) s.assign(v, f.vals[v].in_float_reg(), t);

    Alloc al;
    for (const auto& blk : f.blocks)
        for (const auto& i : blk.insts)
            if (i.opcode == mir::Opcode::Salloc && i.dst >= 0) {
                // Stack areas are laid after the slots the scan handed out. With 3 slots taken, a
                // 16-byte area is recorded at SLOT_BASE + 3 and raises the count to 6.
                al.sallocs[i.dst] = SLOT_BASE + s.slots;
                s.slots += salloc_slots(i.imm);
            }
    std::map<int64_t, int64_t> homes;
    for (const Hole& h : holes) {
        int64_t r = s.loc[h.v];
        // Only a value that got a register needs moves around the loop; one in a slot or without a
        // location has nothing to save.
        if (r < 0 || r >= SLOT_BASE) continue;
        auto it = homes.find(h.v);
        // All holes of one value share a single home slot, made when the first of them is met.
        int64_t home = it != homes.end() ? it->second : (homes[h.v] = s.new_slot());
        bool fl = f.vals[h.v].is_float();
        // The value is stored once before the loop and reloaded at each exit, which frees its
        // register inside the loop.
        al.spills.push_back(SpillMove{h.pre, true, r, home, fl, h.v});
        for (int64_t x : h.exits) al.spills.push_back(SpillMove{x, false, r, home, fl, h.v});
    }
    Wrap w = shrink_wrap(f, order, s, bstart, bend, t);
    al.loc = s.loc;
    al.order = order;
    // The count is read only now, after the stack areas and the home slots have been added to it.
    al.slots = s.slots;
    al.saved = s.used;
    std::sort(al.saved.begin(), al.saved.end());
    al.wrap = w.wrap;
    al.wraps = w.wraps;
    al.early = w.early;
    al.region = w.region;
    return al;
}

bool captures_registers(const mir::Func& f) {
    for (const auto& b : f.blocks)
        for (const auto& i : b.insts)
            if (i.prim == mir::Prim::GcRegs) return true;
    return false;
}

std::vector<int64_t> caller_saved_used(const Alloc& al, const Target& t) {
    std::vector<int64_t> out;
    for (int64_t l : al.loc) {
        // Slots and the negative markers match no register in the lists, so they drop out here.
        bool caller = std::find(t.caller_ints.begin(), t.caller_ints.end(), l) != t.caller_ints.end() ||
                      std::find(t.caller_floats.begin(), t.caller_floats.end(), l) != t.caller_floats.end();
        if (caller && std::find(out.begin(), out.end(), l) == out.end()) out.push_back(l);
    }
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace zyl::codegen
