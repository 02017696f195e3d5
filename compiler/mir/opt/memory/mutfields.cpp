// The fields of a `mut` record parameter that a loop reads and writes,
// such as a counter stepped on every iteration: only a call handed the
// record can write it, so with no such call in the loop each read takes the
// value the last store wrote, carried along the loop's edges, and the
// load-add-store through memory leaves the loop's critical path. Every store
// stays where it was: a trap, or a call that reads the record, sees the
// field as the source wrote it.
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "mir/ir/loops.hpp"
#include "mir/opt/passes.hpp"

namespace zyl::mir {

namespace {

bool mf_load(const Inst& i, int64_t p) { return i.opcode == Opcode::Load && i.n == 1 && i.arg(0) == p && i.dst >= 0; }

bool mf_store(const Inst& i, int64_t p) {
    return i.opcode == Opcode::Store && i.n == 2 && i.arg(0) == p && i.arg(1) != p;
}

// Whether p is read and written only as the base of loads and stores, and
// handed to calls outside the loop: no other value is an address in it.
bool mf_only_based(const Func& f, int64_t p, const LoopInfo& lp) {
    for (size_t b = 0; b < f.blocks.size(); ++b) {
        const Block& blk = f.blocks[b];
        for (const Inst& i : blk.insts) {
            if (mf_load(i, p) || mf_store(i, p)) continue;
            Ids ops = i.operands();
            if (std::find(ops.begin(), ops.end(), p) == ops.end()) continue;
            if (i.opcode != Opcode::Call || lp.member[b]) return false;
        }
        for (int64_t u : blk.term.uses())
            if (u == p) return false;
        for (size_t q = 0; b > 0 && q < blk.params.size(); ++q)
            if (blk.params[q] == p) return false;
    }
    return true;
}

// The offsets at which the loop both loads and stores p, each with the one
// scalar type it does so in; none when the loop makes an indirect call.
std::map<int64_t, std::string> mf_fields(const Func& f, int64_t p, const LoopInfo& lp) {
    std::map<int64_t, std::string> ty;
    std::set<int64_t> loaded, stored, mixed;
    for (int64_t b : lp.blocks)
        for (const Inst& i : f.blocks[b].insts) {
            if (i.opcode == Opcode::Icall) return {};
            bool ld = mf_load(i, p), st = mf_store(i, p);
            if (!ld && !st) continue;
            const Ty& t = f.vals.at(ld ? i.dst : i.arg(1));
            std::string name = scalar_word(t) ? t.name() : "";
            auto [it, fresh] = ty.emplace(i.imm, name);
            if (name.empty() || it->second != name) mixed.insert(i.imm);
            (ld ? loaded : stored).insert(i.imm);
        }
    std::map<int64_t, std::string> out;
    for (const auto& [off, name] : ty)
        if (loaded.count(off) && stored.count(off) && !mixed.count(off)) out.emplace(off, name);
    return out;
}

// Whether the loop is entered only from its preheader, which jumps to it.
bool mf_entered_once(const Func& f, const LoopInfo& lp) {
    if (lp.pre < 0 || lp.member[lp.pre]) return false;
    const Term& pt = f.blocks[lp.pre].term;
    if (pt.kind != TermKind::Jump || pt.targets.size() != 1 || pt.targets[0] != lp.header) return false;
    for (size_t b = 0; b < f.blocks.size(); ++b) {
        if (lp.member[b] || int64_t(b) == lp.pre) continue;
        for (int64_t t : f.blocks[b].term.targets)
            if (lp.member[t]) return false;
    }
    return true;
}

void mf_hold(Func& f, int64_t p, const LoopInfo& lp, int64_t off, const Ty& et) {
    int64_t init = new_val(f, et);
    f.blocks[lp.pre].insts.push_back(packed(init, Opcode::Load, {p}, off, 0.0, "", -1));
    f.blocks[lp.pre].term.args.at(0).push_back(init);
    Ids at(f.blocks.size(), -1);
    for (int64_t b : lp.blocks) {
        at[b] = new_val(f, et);
        f.blocks[b].params.push_back(at[b]);
    }
    Ids repl(f.vals.size());
    for (size_t v = 0; v < repl.size(); ++v) repl[v] = int64_t(v);
    for (int64_t b : lp.blocks) {
        Block& blk = f.blocks[b];
        int64_t cur = at[b];
        std::vector<Inst> insts;
        for (const Inst& i : blk.insts) {
            if (mf_load(i, p) && i.imm == off) {
                repl[i.dst] = cur;
                continue;
            }
            if (mf_store(i, p) && i.imm == off) cur = resolve(repl, i.arg(1));
            insts.push_back(i);
        }
        blk.insts = std::move(insts);
        for (size_t t = 0; t < blk.term.targets.size(); ++t)
            if (lp.member[blk.term.targets[t]]) blk.term.args.at(t).push_back(cur);
    }
    for (size_t v = 0; v < repl.size(); ++v) repl[v] = resolve(repl, int64_t(v));
    rename(f, repl);
}

}  // namespace

bool mut_fields_in(Func& f) {
    if (f.blocks.empty() || f.sole_params.empty()) return false;
    for (const Block& blk : f.blocks)
        for (int64_t t : blk.term.targets)
            if (t == 0) return false;
    std::vector<int64_t> sole;
    for (int64_t p : f.blocks[0].params) {
        TyTag t = f.vals.at(p).tag;
        if ((t == TyTag::Struct || t == TyTag::Tuple) && size_t(p) < f.names.size() &&
            std::find(f.sole_params.begin(), f.sole_params.end(), f.names[p]) != f.sole_params.end())
            sole.push_back(p);
    }
    if (sole.empty()) return false;
    bool any = false;
    // Outer loops first: a field held there leaves its inner loops no reads.
    for (bool again = true; again;) {
        again = false;
        std::vector<LoopInfo> loops = find_loops(f);
        std::stable_sort(loops.begin(), loops.end(),
                         [](const LoopInfo& x, const LoopInfo& y) { return x.blocks.size() > y.blocks.size(); });
        for (const LoopInfo& lp : loops) {
            if (!mf_entered_once(f, lp)) continue;
            for (int64_t p : sole) {
                if (!mf_only_based(f, p, lp)) continue;
                auto fields = mf_fields(f, p, lp);
                if (fields.empty()) continue;
                const auto& [off, name] = *fields.begin();
                Ty et;
                for (int64_t b : lp.blocks)
                    for (const Inst& i : f.blocks[b].insts)
                        if (mf_load(i, p) && i.imm == off) et = f.vals.at(i.dst);
                mf_hold(f, p, lp, off, et);
                again = any = true;
                break;
            }
            if (again) break;
        }
    }
    if (any) remove_trivial_params(f);
    return any;
}

void mut_fields_step(Func& f, Pipe& p) {
    if (mut_fields_in(f)) p.at.changed = true;
}

}  // namespace zyl::mir
