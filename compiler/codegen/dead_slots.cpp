#include "codegen/dead_slots.hpp"

#include <algorithm>
#include <map>
#include <set>

#include "codegen/prep.hpp"
#include "mir/ir/loops.hpp"

namespace zyl::codegen {

using mir::Ids;
using mir::Opcode;

bool holds_ref(const mir::Ty& t) {
    switch (t.tag) {
        case mir::TyTag::Int:
        case mir::TyTag::Float:
        case mir::TyTag::Bool:
        case mir::TyTag::U8:
        case mir::TyTag::Char:
        case mir::TyTag::F32:
        case mir::TyTag::Sized:
        case mir::TyTag::Vec2:
        case mir::TyTag::Vec4:
        case mir::TyTag::Unit: return false;
        default: return true;
    }
}

namespace {

// What a stack area holds: a tuple of numbers keeps nothing alive.
bool area_holds_ref(const mir::Ty& t) {
    if (t.tag != mir::TyTag::Tuple || t.ts.empty()) return holds_ref(t);
    for (const mir::Ty& e : t.ts)
        if (holds_ref(e)) return true;
    return false;
}

bool may_collect(const mir::Inst& i) {
    return i.opcode == Opcode::Call || i.opcode == Opcode::Icall || is_call_like(i);
}

// Which values point into which stack area. A value reached from two areas,
// or an area whose address goes anywhere the walk can't follow, disables the
// areas concerned: they are never cleared.
struct Owners {
    std::vector<int64_t> of;  // per value: the area or slot value it keeps, -1 none
    std::vector<bool> off;    // per owner: never cleared
    bool any = false;

    bool join(int64_t v, int64_t o) {
        if (of[v] == o || off[o]) return false;
        if (of[v] >= 0) {
            off[of[v]] = true;
            off[o] = true;
            return false;
        }
        of[v] = o;
        return true;
    }
};

Owners find_owners(const mir::Func& f, const Alloc& al, const std::vector<int64_t>& callee, const ClearWays& ways) {
    size_t n = f.vals.size();
    // A list's data pointer is an int to the lowering, yet it holds the
    // list's elements alive as the list itself does: a loop leaves it in a
    // register after its last use.
    std::vector<bool> ref(n, false);
    for (size_t v = 0; v < n; ++v) ref[v] = holds_ref(f.vals[v]);
    if (ways.data)
        for (const auto& blk : f.blocks)
            for (const auto& i : blk.insts)
                if (i.opcode == Opcode::Data && i.dst >= 0 && size_t(i.dst) < n) ref[size_t(i.dst)] = true;
    // So does a text's or list's address and an offset from it, made outside
    // every loop (a walk over a text's bytes keeps its base in a saved
    // register past the loop, which held the whole text alive for the rest
    // of the frame). One made inside a loop, as an inlined comparison's, is
    // made again by the next turn, and clearing it at every turn cost more
    // than it kept.
    if (ways.addr) {
        std::vector<bool> konst(n, false), looped(f.blocks.size(), false);
        for (const auto& blk : f.blocks)
            for (const auto& i : blk.insts)
                if (i.opcode == Opcode::Const && i.dst >= 0 && size_t(i.dst) < n) konst[size_t(i.dst)] = true;
        for (const auto& lp : mir::find_loops(f))
            for (int64_t b : lp.blocks) looped.at(size_t(b)) = true;
        for (bool changed = true; changed;) {
            changed = false;
            for (size_t b = 0; b < f.blocks.size(); ++b)
                for (const auto& i : f.blocks[b].insts) {
                    if (looped[b]) break;
                    if (i.dst < 0 || size_t(i.dst) >= n || ref[size_t(i.dst)]) continue;
                    bool at = i.opcode == Opcode::Prim && (i.prim == mir::Prim::StrAddr || i.prim == mir::Prim::ListAddr);
                    if ((i.opcode == Opcode::Add || i.opcode == Opcode::Sub) && i.argc() == 2) {
                        size_t x = size_t(i.arg(0)), y = size_t(i.arg(1));
                        at = (ref[x] && konst[y]) || (i.opcode == Opcode::Add && konst[x] && ref[y]);
                    }
                    if (at) ref[size_t(i.dst)] = changed = true;
                }
        }
    }
    Owners w;
    w.of.assign(n, -1);
    w.off.assign(n, false);
    for (const auto& [v, slot] : al.sallocs)
        if (area_holds_ref(f.vals.at(v))) {
            w.of[v] = v;
            w.any = true;
        }
    for (bool changed = w.any; changed;) {
        changed = false;
        for (const auto& blk : f.blocks) {
            for (const auto& i : blk.insts)
                for (int64_t j = 0; j < i.argc(); ++j) {
                    int64_t a = i.arg(j);
                    int64_t o = w.of.at(a);
                    if (o < 0 || w.off[o]) continue;
                    if ((i.opcode == Opcode::Load || i.opcode == Opcode::Store) && j == 0) continue;
                    if (mir::is_compare(i.opcode)) continue;
                    bool call = i.opcode == Opcode::Call || i.opcode == Opcode::Icall;
                    // A callee borrows the area for the call; only a result
                    // that can be an address may be the area handed back.
                    if (call && (i.dst < 0 || !holds_ref(f.vals.at(i.dst)))) continue;
                    if (i.dst < 0) {
                        w.off[o] = true;
                        continue;
                    }
                    changed = w.join(i.dst, o) || changed;
                }
            const mir::Term& t = blk.term;
            if (t.value >= 0 && w.of.at(t.value) >= 0) w.off[w.of[t.value]] = true;
            for (size_t e = 0; e < t.targets.size(); ++e) {
                const Ids& ps = f.blocks.at(t.targets[e]).params;
                const Ids& args = t.args.at(e);
                for (size_t j = 0; j < args.size() && j < ps.size(); ++j)
                    if (int64_t o = w.of.at(args[j]); o >= 0) changed = w.join(ps[j], o) || changed;
            }
        }
    }
    // A spilled reference keeps its slot; one that points into an area
    // holds a stack address, which keeps nothing.
    for (size_t v = 0; v < n && v < al.loc.size(); ++v)
        if (al.loc[v] >= SLOT_BASE && w.of[v] < 0 && ref[v] && !al.sallocs.count(int64_t(v))) {
            w.of[v] = int64_t(v);
            w.any = true;
        }
    // So does a callee-saved register, which the next callee stores in its
    // frame; a caller-saved one is the callee's to overwrite, but not the
    // home slot a loop's spill moves keep it in.
    std::vector<bool> homed(n, false);
    if (ways.holes)
        for (const SpillMove& m : al.spills)
            if (m.v >= 0 && size_t(m.v) < n) homed[size_t(m.v)] = true;
    for (size_t v = 0; v < n && v < al.loc.size(); ++v)
        if (w.of[v] < 0 && ref[v] && !al.sallocs.count(int64_t(v)) &&
            (homed[v] || std::find(callee.begin(), callee.end(), al.loc[v]) != callee.end())) {
            w.of[v] = int64_t(v);
            w.any = true;
        }
    return w;
}

// Keeps the register and slot clears that overwrite nothing: no value live
// at the point (a copy sharing the register, a value given the same spill
// slot, the result of the instruction, a parameter of the block) is in the
// location; for a register also the block lies where the register is saved,
// and no spill move of a loop stores or reloads the register in the block
// (with `holes` off, in the function).
void keep_safe_locations(const mir::Func& f, const Alloc& al, const std::vector<Ids>& live_in, bool holes,
                         std::vector<std::vector<DeadClear>>& out) {
    // Registers a loop's spill moves store or reload: by block, and anywhere.
    std::set<std::pair<int64_t, int64_t>> moved_in;
    std::set<int64_t> moved;
    for (const SpillMove& m : al.spills)
        if (!m.is_float) {
            moved_in.emplace(m.block, m.reg);
            moved.insert(m.reg);
        }
    auto respilled = [&](int64_t b, int64_t r) { return holes ? moved_in.count({b, r}) != 0 : moved.count(r) != 0; };
    auto saved_in = [&](int64_t b, int64_t r) {
        if (al.wrap < 0 || std::find(al.early.begin(), al.early.end(), r) != al.early.end()) return true;
        return size_t(b) < al.region.size() && al.region[b];
    };
    size_t n = f.vals.size();
    std::vector<bool> live(n, false);
    std::map<int64_t, int64_t> held;  // location -> live values in it
    auto add = [&](int64_t v) {
        if (v < 0 || live[v]) return;
        live[v] = true;
        if (size_t(v) < al.loc.size() && al.loc[v] >= 0) held[al.loc[v]] += 1;
    };
    auto remove = [&](int64_t v) {
        if (v < 0 || !live[v]) return;
        live[v] = false;
        if (size_t(v) < al.loc.size() && al.loc[v] >= 0) held[al.loc[v]] -= 1;
    };
    for (size_t b = 0; b < f.blocks.size(); ++b) {
        auto& cs = out[b];
        // The location clears of the block, by the instruction they follow.
        std::map<int64_t, std::vector<size_t>> at;
        for (size_t j = 0; j < cs.size(); ++j)
            if (!cs[j].area) at[cs[j].inst].push_back(j);
        if (at.empty()) continue;
        std::vector<bool> busy(cs.size(), false);
        const mir::Block& blk = f.blocks[b];
        std::fill(live.begin(), live.end(), false);
        held.clear();
        for (int64_t s : blk.term.targets)
            for (int64_t v : live_in.at(s)) add(v);
        for (int64_t v : blk.term.uses()) add(v);
        for (size_t k = blk.insts.size(); k-- > 0;) {
            const auto& i = blk.insts[k];
            auto here = at.find(int64_t(k));
            if (here != at.end()) {
                // What lives after the instruction, its result and a
                // call's further result words, which land in their
                // registers as it returns, before the word prims after it.
                std::vector<int64_t> written;
                if (i.dst >= 0) written.push_back(al.loc.at(i.dst));
                if (i.opcode == Opcode::Call && i.dst >= 0)
                    for (size_t j = k + 1; j < blk.insts.size() && j <= k + 2; ++j) {
                        const mir::Inst& w = blk.insts[j];
                        if (w.prim != (j == k + 1 ? mir::Prim::Word1 : mir::Prim::Word2)) break;
                        if (w.dst >= 0) written.push_back(al.loc.at(w.dst));
                    }
                for (size_t j : here->second) {
                    auto h = held.find(cs[j].slot);
                    busy[j] = (h != held.end() && h->second > 0) ||
                              std::find(written.begin(), written.end(), cs[j].slot) != written.end();
                }
            }
            remove(i.dst);
            for (int64_t a : i.operands()) add(a);
        }
        auto start = at.find(-1);
        if (start != at.end()) {
            std::set<int64_t> at_start;
            for (int64_t v : live_in.at(b))
                if (size_t(v) < al.loc.size()) at_start.insert(al.loc[v]);
            for (int64_t p : blk.params)
                if (size_t(p) < al.loc.size()) at_start.insert(al.loc[p]);
            for (size_t j : start->second) busy[j] = at_start.count(cs[j].slot) != 0;
        }
        std::vector<DeadClear> kept;
        for (size_t j = 0; j < cs.size(); ++j) {
            const DeadClear& c = cs[j];
            if (!c.area && busy[j]) continue;
            if (c.reg) {
                if (respilled(int64_t(b), c.slot)) continue;
                if (!saved_in(int64_t(b), c.slot)) continue;
            }
            kept.push_back(c);
        }
        cs = kept;
    }
}


// A spill slot not yet written when a call may collect still holds
// whatever a callee that returned earlier left in that word, whatever the
// type the slot will hold: after a text was cut into its lines, a sort's
// frame kept the whole text alive through the slot of an address it wrote
// only after its first allocation. Such a slot is cleared as the frame
// starts. A slot counts as written past a definition or a block parameter
// in it on every path from the entry.
void entry_clears(const mir::Func& f, const Alloc& al, std::vector<std::vector<DeadClear>>& out) {
    size_t nb = f.blocks.size(), n = f.vals.size();
    if (nb == 0) return;
    for (const auto& blk : f.blocks)
        for (int64_t s : blk.term.targets)
            if (s == 0) return;
    std::map<int64_t, int64_t> of_slot;  // slot -> a reference value kept in it
    for (size_t v = 0; v < n && v < al.loc.size(); ++v)
        if (al.loc[v] >= SLOT_BASE && !al.sallocs.count(int64_t(v))) of_slot.emplace(al.loc[v], int64_t(v));
    if (of_slot.empty()) return;
    std::map<int64_t, size_t> index;
    for (const auto& [s, v] : of_slot) index.emplace(s, index.size());
    size_t m = index.size();
    auto mark = [&](std::vector<bool>& set, int64_t v) {
        if (v < 0 || size_t(v) >= al.loc.size()) return;
        auto it = index.find(al.loc[size_t(v)]);
        if (it != index.end()) set[it->second] = true;
    };
    // Must-written sets at each block's start, from the entry's empty one.
    std::vector<std::vector<bool>> in(nb, std::vector<bool>(m, true));
    std::vector<bool> reached(nb, false);
    in[0].assign(m, false);
    reached[0] = true;
    auto out_of = [&](size_t b) {
        std::vector<bool> set = in[b];
        for (int64_t p : f.blocks[b].params) mark(set, p);
        for (const auto& i : f.blocks[b].insts) mark(set, i.dst);
        return set;
    };
    for (bool changed = true; changed;) {
        changed = false;
        for (int64_t b : al.order) {
            if (!reached[size_t(b)]) continue;
            std::vector<bool> set = out_of(size_t(b));
            for (int64_t s : f.blocks[size_t(b)].term.targets) {
                std::vector<bool>& to = in[size_t(s)];
                if (!reached[size_t(s)]) {
                    reached[size_t(s)] = true;
                    to = set;
                    changed = true;
                    continue;
                }
                for (size_t j = 0; j < m; ++j)
                    if (to[j] && !set[j]) {
                        to[j] = false;
                        changed = true;
                    }
            }
        }
    }
    std::vector<bool> need(m, false);
    for (size_t b = 0; b < nb; ++b) {
        if (!reached[b]) continue;
        std::vector<bool> set = in[b];
        for (int64_t p : f.blocks[b].params) mark(set, p);
        // The set only grows along the block, so its first call that may
        // collect finds every slot that a later one would.
        for (const auto& i : f.blocks[b].insts) {
            if (may_collect(i)) {
                for (size_t j = 0; j < m; ++j) need[j] = need[j] || !set[j];
                break;
            }
            mark(set, i.dst);
        }
    }
    std::set<int64_t> noted;  // slots the entry clears already
    for (const DeadClear& c : out[0])
        if (c.inst == -1) noted.insert(al.loc.at(c.v));
    for (const auto& [s, v] : of_slot)
        if (need[index[s]] && !noted.count(s)) out[0].push_back(DeadClear{-1, v});
}

// A reference kept in a home slot across a loop (its register given to the
// loop's values) leaves its copy there once reloaded: where its register is
// cleared, so is the home, whatever becomes of the register's clear. The
// slot is that value's alone, and a dead value is reloaded nowhere after.
void clear_homes(const Alloc& al, std::vector<std::vector<DeadClear>>& out) {
    if (al.spills.empty()) return;
    for (auto& cs : out) {
        std::vector<DeadClear> homes;
        for (const DeadClear& c : cs) {
            if (!c.reg) continue;
            for (const SpillMove& m : al.spills) {
                if (!m.store || m.v != c.v || m.is_float) continue;
                bool noted = false;
                for (const DeadClear& h : homes) noted = noted || h.slot == m.slot;
                if (!noted) homes.push_back(DeadClear{c.inst, c.v, false, m.slot, 1, false});
            }
        }
        cs.insert(cs.end(), homes.begin(), homes.end());
    }
}

}  // namespace

std::vector<std::vector<DeadClear>> dead_clears(const mir::Func& f, const Alloc& al,
                                                const std::vector<int64_t>& callee, const ClearWays& ways) {
    size_t nb = f.blocks.size(), n = f.vals.size();
    std::vector<std::vector<DeadClear>> out(nb);
    Owners w = find_owners(f, al, callee, ways);
    if (!w.any && !ways.entry) return out;

    std::vector<bool> calls(nb, false), ahead(nb, false);
    for (size_t b = 0; b < nb; ++b)
        for (const auto& i : f.blocks[b].insts) calls[b] = calls[b] || may_collect(i);
    // A block's answer comes from its successors: walked against the
    // order, a chain of blocks settles in one round, where walked with it
    // the answer crept back one block a round.
    for (bool changed = true; changed;) {
        changed = false;
        for (auto it = al.order.rbegin(); it != al.order.rend(); ++it) {
            int64_t b = *it;
            bool x = ahead[b];
            for (int64_t s : f.blocks[b].term.targets) x = x || calls[s] || ahead[s];
            if (x != ahead[b]) {
                ahead[b] = true;
                changed = true;
            }
        }
    }

    std::vector<Ids> live_in = liveness(f, al.order);
    std::vector<Ids> owners_out(nb), owners_in(nb);
    std::vector<int64_t> cnt(n, 0);
    std::vector<bool> live(n, false);
    auto owner = [&](int64_t v) { return v >= 0 && w.of[v] >= 0 && !w.off[w.of[v]] ? w.of[v] : -1; };
    for (int64_t b : al.order) {
        const auto& blk = f.blocks[b];
        Ids held;  // live values that keep an owner
        auto enliven = [&](int64_t v) {
            int64_t o = owner(v);
            if (o < 0 || live[v]) return;
            live[v] = true;
            cnt[o] += 1;
            held.push_back(v);
        };
        for (int64_t s : blk.term.targets)
            for (int64_t v : live_in.at(s)) enliven(v);
        for (int64_t v : blk.term.uses()) enliven(v);
        for (int64_t v : held) {
            int64_t o = owner(v);
            if (std::find(owners_out[b].begin(), owners_out[b].end(), o) == owners_out[b].end())
                owners_out[b].push_back(o);
        }
        bool later = false;  // a call after the instruction at hand
        for (size_t k = blk.insts.size(); k-- > 0;) {
            const auto& i = blk.insts[k];
            Ids touched;
            auto touch = [&](int64_t v) {
                int64_t o = owner(v);
                if (o >= 0 && cnt[o] == 0 && std::find(touched.begin(), touched.end(), o) == touched.end())
                    touched.push_back(o);
            };
            if (i.dst >= 0) touch(i.dst);
            for (int64_t a : i.operands()) touch(a);
            if (i.dst >= 0 && owner(i.dst) >= 0 && live[i.dst]) {
                live[i.dst] = false;
                cnt[owner(i.dst)] -= 1;
            }
            for (int64_t a : i.operands()) enliven(a);
            // Dead right after this instruction: cleared there when a call
            // may still come before the frame goes.
            if (later || ahead[b])
                for (int64_t o : touched) out[b].push_back(DeadClear{int64_t(k), o});
            later = later || may_collect(i);
        }
        for (int64_t v : held)
            if (live[v]) {
                int64_t o = owner(v);
                if (std::find(owners_in[b].begin(), owners_in[b].end(), o) == owners_in[b].end())
                    owners_in[b].push_back(o);
            }
        for (int64_t v : held)
            if (live[v]) {
                live[v] = false;
                cnt[owner(v)] = 0;
            }
    }
    // An owner live out of a predecessor but not into the block: dead on
    // that edge.
    std::vector<std::set<int64_t>> at_start(nb);  // owners cleared at a block's start
    for (int64_t b : al.order) {
        const auto& blk = f.blocks[b];
        for (int64_t s : blk.term.targets) {
            if (!calls[s] && !ahead[s]) continue;
            std::set<int64_t> in(owners_in[s].begin(), owners_in[s].end());
            for (int64_t o : owners_out[b])
                if (!in.count(o) && at_start[s].insert(o).second) out[s].push_back(DeadClear{-1, o});
        }
    }
    if (ways.entry) entry_clears(f, al, out);
    std::map<int64_t, int64_t> bytes;
    for (const auto& blk : f.blocks)
        for (const auto& i : blk.insts)
            if (i.opcode == Opcode::Salloc && i.dst >= 0) bytes[i.dst] = i.imm;
    for (auto& cs : out)
        for (DeadClear& c : cs) {
            auto it = al.sallocs.find(c.v);
            c.area = it != al.sallocs.end();
            c.slot = c.area ? it->second : al.loc.at(c.v);
            c.words = c.area ? salloc_slots(bytes[c.v]) - 1 : 1;
            c.reg = !c.area && c.slot < SLOT_BASE;
        }
    if (ways.holes) clear_homes(al, out);
    keep_safe_locations(f, al, live_in, ways.holes, out);
    for (auto& cs : out)
        std::stable_sort(cs.begin(), cs.end(), [](const DeadClear& x, const DeadClear& y) { return x.inst < y.inst; });
    return out;
}

ClearRun clears_at(const std::vector<std::vector<DeadClear>>& clears, int64_t b, int64_t k) {
    if (b < 0 || size_t(b) >= clears.size()) return {};
    const auto& cs = clears[size_t(b)];
    auto lo = std::lower_bound(cs.begin(), cs.end(), k, [](const DeadClear& c, int64_t x) { return c.inst < x; });
    auto hi = std::upper_bound(lo, cs.end(), k, [](int64_t x, const DeadClear& c) { return x < c.inst; });
    return {cs.data() + (lo - cs.begin()), cs.data() + (hi - cs.begin())};
}

bool clears_after(const std::vector<std::vector<DeadClear>>& clears, int64_t b, int64_t k) {
    ClearRun r = clears_at(clears, b, k);
    return r.first != r.last;
}

}  // namespace zyl::codegen
