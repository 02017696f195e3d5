// The unchecked copy of a versioned loop and the rewiring of its exits:
// both loops leave through the same exit blocks, which gain a parameter per
// loop value used after the loop.
#include <algorithm>

#include "mir/ir/loops.hpp"
#include "mir/ir/verify.hpp"
#include "mir/opt/bounds/version_state.hpp"

namespace zyl::mir::vers {

// False ends the versioning before anything is built. The three results belong together: `live[j]`
// lists the values needed after leaving through `outs[j]`, and `out_of` gives each block the exit
// whose parameters it reads, or a negative number.
bool exits_of(State& s) {
    auto x = loop_exits(s.f, s.defs, s.lp, *s.fdoms);
    if (!x) return false;
    s.outs = std::move(x->outs);
    s.out_of = std::move(x->out_of);
    s.live = std::move(x->live);
    return true;
}

namespace {

// The result indexes `outs`, `live` and the tables copy_of builds beside them; -1 means the block
// is not an exit.
int64_t out_place(const State& s, int64_t t) {
    auto it = std::find(s.outs.begin(), s.outs.end(), t);
    return it == s.outs.end() ? -1 : int64_t(it - s.outs.begin());
}

}  // namespace

// Must run after guards_of: it uses the hoists' fresh values and finishes the guard block still
// open in `gd.insts`. The final numbering is the old blocks, then the guard chain, then the copy,
// so the checked loop keeps its block ids.
Versioned copy_of(State& s, Guard& gd) {
    const Func& f = s.f;
    const LoopInfo& lp = s.lp;
    int64_t n = int64_t(f.blocks.size());
    // 1. Data pointers of the lists the copy reads and writes raw.
    std::map<int64_t, int64_t> data;
    // Each distinct list has its pointer fetched once, behind the last test. scan lets in only
    // lists the loop does not resize, so the pointer can be used for the whole run.
    for (const auto& [pos, x] : s.via) {
        int64_t xv = s.fresh_of(x);
        if (!data.count(xv)) data[xv] = gd.emit(Opcode::Data, {xv}, Ty::Int());
    }
    // 2. The last guard block enters the copy at the copy of the header.
    int64_t clone_base = n + int64_t(gd.blocks.size()) + 1;
    std::map<int64_t, int64_t> cb;
    for (size_t k = 0; k < lp.blocks.size(); ++k) cb[lp.blocks[k]] = clone_base + int64_t(k);
    Block last;
    last.insts = gd.insts;
    last.term = jump_to(cb.at(lp.header), gd.fail_args);
    gd.blocks.push_back(last);
    gd.insts.clear();
    // 3. Values of the copy.
    Func& g = gd.g;
    std::map<int64_t, int64_t> vm;
    auto fresh_val = [&](int64_t v) {
        int64_t d = int64_t(g.vals.size());
        g.vals.push_back(f.vals.at(v));
        g.names.push_back(f.names.at(v));
        vm[v] = d;
    };
    // All results are numbered before any block is copied, because an instruction or a back edge
    // may name a value defined in a block that comes later in the list.
    for (int64_t b : lp.blocks) {
        for (int64_t p : f.blocks.at(b).params) fresh_val(p);
        for (const Inst& i : f.blocks.at(b).insts)
            if (i.dst >= 0 && !s.hidx.count(i.dst)) fresh_val(i.dst);
    }
    // Uses of a hoisted read in the copy go to the value the guards already fetched.
    for (const Hoist& h : s.hoists) vm[h.dst] = h.fresh;
    // 4. The blocks, with the preheader placements.
    std::vector<Block> blocks = f.blocks;
    // Appended in the order they were placed, so one that uses another's result comes after it.
    // They go behind the existing instructions, which leaves recorded positions as they were.
    for (const auto& [b, i] : s.placed) blocks.at(b).insts.push_back(i);
    // 5. Exit parameters.
    std::vector<std::map<int64_t, int64_t>> qmaps(s.outs.size());
    std::vector<Ids> extra_orig(s.outs.size()), extra_copy(s.outs.size());
    for (size_t j = 0; j < s.outs.size(); ++j)
        for (int64_t u : s.live[j]) {
            int64_t q = int64_t(g.vals.size());
            g.vals.push_back(f.vals.at(u));
            g.names.push_back(f.names.at(u));
            blocks.at(s.outs[j]).params.push_back(q);
            qmaps[j][u] = q;
            extra_orig[j].push_back(u);
            // The checked loop passes `u` itself and the copy passes its renamed twin. Both lists
            // grow in step with the block's new parameters, since edge arguments are matched by
            // position.
            extra_copy[j].push_back(mapped(vm, u));
        }
    // 6. Uses after the loop read the exit parameters.
    const std::map<int64_t, int64_t> none;
    for (int64_t b = 0; b < n; ++b) {
        // Blocks of the checked loop go on reading their own values; only code after the loop has
        // two possible sources.
        if (lp.member.at(b)) continue;
        const auto& m = s.out_of.at(b) >= 0 ? qmaps[s.out_of[b]] : none;
        if (m.empty()) continue;
        for (Inst& i : blocks[b].insts) i = i.with_args(ids_through(m, i.operands()));
        blocks[b].term = term_through(blocks[b].term, m);
    }
    // 7. The checked loop's exit edges pass its values.
    for (int64_t b : lp.blocks) {
        Term& t = blocks.at(b).term;
        for (size_t e = 0; e < t.targets.size(); ++e) {
            int64_t j = out_place(s, t.targets[e]);
            if (j >= 0) t.args.at(e).insert(t.args[e].end(), extra_orig[j].begin(), extra_orig[j].end());
        }
    }
    // 8. The preheader runs the guards first.
    blocks.at(lp.pre).term = jump_to(n, {});
    for (const Block& b : gd.blocks) blocks.push_back(b);
    // 9. The unchecked copy.
    for (int64_t b : lp.blocks) {
        const Block& ob = f.blocks.at(b);
        Block nb;
        for (int64_t p : ob.params) nb.params.push_back(vm.at(p));
        for (size_t k = 0; k < ob.insts.size(); ++k) {
            const Inst& i = ob.insts[k];
            std::string pos = k_of(b, int64_t(k));
            // The guards have done this read already, and its result is in `vm`.
            if (i.dst >= 0 && s.hidx.count(i.dst)) continue;
            if (i.opcode == Opcode::Bounds && s.relax.count(pos) && s.bounds_at.count(pos)) continue;
            // Operands are renamed through `vm`, and values from outside the loop keep their ids.
            Inst ci = i.with_args(ids_through(vm, i.operands()));
            if (i.dst >= 0) ci.dst = vm.at(i.dst);
            // A negative site means the instruction carries no check. Positions not in `relax`
            // keep theirs, so the copy can still trap where nothing was proved.
            if (s.relax.count(pos)) ci.site = -1;
            if (s.room_at.count(pos)) ci.imm = 1;
            auto via = s.via_at.find(pos);
            bool raw = (i.opcode == Opcode::Get && i.dst >= 0) || (i.opcode == Opcode::Set && i.n >= 3);
            if (ci.site < 0 && via != s.via_at.end() && raw) {
                // The access needs neither check nor list header any more, so it goes through the
                // data pointer, scaled by the element size. An access that kept its check stays a
                // Get or Set.
                int64_t base = data.at(s.fresh_of(via->second));
                if (i.opcode == Opcode::Get)
                    ci = packed(ci.dst, Opcode::Ldx, {base, ci.b}, f.vals.at(i.dst).elem_bytes(), 0.0, "", -1);
                else
                    ci = packed(-1, Opcode::Stx, {base, ci.b, ci.c}, f.vals.at(i.c).elem_bytes(), 0.0, "", -1);
            }
            nb.insts.push_back(ci);
        }
        nb.term = term_through(ob.term, vm);
        for (size_t e = 0; e < nb.term.targets.size(); ++e) {
            int64_t t = nb.term.targets[e];
            if (lp.member.at(t)) {
                nb.term.targets[e] = cb.at(t);
            } else {
                // A target outside the loop has to be one of `outs`, as the result is used as an
                // index without a test.
                int64_t j = out_place(s, t);
                nb.term.args.at(e).insert(nb.term.args[e].end(), extra_copy[j].begin(), extra_copy[j].end());
            }
        }
        blocks.push_back(nb);
    }
    Versioned out;
    out.func = f;
    out.func.blocks = std::move(blocks);
    out.func.vals = g.vals;
    out.func.names = g.names;
    // Names the copy's header; the checked loop is still found at its old one.
    out.header = cb.at(lp.header);
    // The cached ids name values of the new function, so the cache belongs with `out.func`.
    out.cache = s.cache;
    return out;
}

}  // namespace zyl::mir::vers
