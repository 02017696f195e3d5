// List reuse: a list that a loop builds afresh in every iteration and that
// never leaves the function is made once and reset (its length word set to
// 0, its storage kept) where it was built. A list the loop carries reuses
// the previous iteration's list once nothing reads that any more; one it
// does not carry is made in the preheader. A copy of another list made in
// every iteration and carried by none (reusecopy) is copied into one list
// made before the outermost loop around it. Whether a list leaves the
// function is a union-find over values with an interprocedural fixpoint on
// the parameters of the module's functions.
#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "host/stack.hpp"
#include "host/text.hpp"
#include "mir/ir/verify.hpp"
#include "mir/opt/later.hpp"
#include "mir/opt/memory/reuse.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

namespace {

// Runtime entries that keep no list they are handed; rt.list_push only for
// its list, not for the element it stores.
const std::set<std::string>& NO_KEEP_CALLS() {
    static const std::set<std::string> names{
        "rt.list_push",      "rt.list_pushf",   "rt.list_pushb",      "rt.list_pushw",    "rt.list_pushd",
        "rt.list_copy",      "rt.list_copy_deep", "rt.list_join",     "rt.list_join_chars", "rt.out_join_chars", "rt.list_join_ints",
        "rt.out_join",       "rt.list_reserve", "rt.list_rows_min",   "rt.datarange_absmax", "rt.list_slice",
        "rt.list_reverse",   "rt.list_swap",    "rt.list_remove_at",  "rt.par_save",       "rt.par_restore"};
    return names;
}

bool is_list_maker(const std::string& name) { return is_list_new(name) || is_list_new_for(name); }

bool in_runtime_reuse(const std::string& name) { return text::starts_with(name, "rt."); }

// Operand positions an opcode never lets escape (from this one on).
int64_t first_kept(Opcode op) {
    switch (op) {
        case Opcode::Copy: case Opcode::Get: case Opcode::Len: case Opcode::Cap: case Opcode::Data:
        case Opcode::Ldx: case Opcode::Bounds: case Opcode::Vldx: case Opcode::Load:
            return INT64_MAX;
        case Opcode::Set: case Opcode::Stx: case Opcode::Vstx: return 2;
        case Opcode::Store: return 1;
        default: return 0;
    }
}

bool par_call(const Inst& i) { return i.opcode == Opcode::Call && text::starts_with(i.name, "rt.par_"); }

// The words of parallel loops' environments: made by rt.env_new, stored to
// and handed to the pool's entries only. The loop's workers read them until
// the loop ends, so a list stored there leaves nothing.
std::set<int64_t> loop_env_words(const Func& f) {
    std::vector<Def> defs = defs_of(f);
    std::vector<int64_t> env_of(f.vals.size(), -1);
    for (const Block& b : f.blocks)
        for (const Inst& i : b.insts) {
            if (i.dst < 0) continue;
            if (i.opcode == Opcode::Call && i.name == "rt.env_new") env_of[size_t(i.dst)] = i.dst;
        }
    for (bool grew = true; grew;) {
        grew = false;
        for (const Block& b : f.blocks)
            for (const Inst& i : b.insts)
                if (i.opcode == Opcode::Add && i.dst >= 0 && env_of[size_t(i.dst)] < 0 && i.argc() == 2 &&
                    i.arg(0) >= 0 && env_of[size_t(i.arg(0))] >= 0 && cst(f, defs, i.arg(1))) {
                    env_of[size_t(i.dst)] = env_of[size_t(i.arg(0))];
                    grew = true;
                }
    }
    std::set<int64_t> bad;
    auto in_env = [&](int64_t v) { return v >= 0 && size_t(v) < env_of.size() && env_of[size_t(v)] >= 0; };
    for (const Block& b : f.blocks) {
        for (const Inst& i : b.insts)
            for (int64_t j = 0; j < i.argc(); ++j) {
                int64_t v = i.arg(j);
                if (!in_env(v)) continue;
                bool fine = (i.opcode == Opcode::Add && j == 0 && in_env(i.dst)) || par_call(i) ||
                            (i.opcode == Opcode::Prim && i.prim == Prim::Store64 && j == 0 && !in_env(i.arg(1)));
                if (!fine) bad.insert(env_of[size_t(v)]);
            }
        for (int64_t v : b.term.uses())
            if (in_env(v)) bad.insert(env_of[size_t(v)]);
    }
    std::set<int64_t> out;
    for (size_t v = 0; v < env_of.size(); ++v)
        if (env_of[v] >= 0 && !bad.count(env_of[v])) out.insert(int64_t(v));
    return out;
}

}  // namespace

int64_t Escape::root(int64_t x) const {
    while (up[size_t(x)] != x) x = up[size_t(x)] = up[size_t(up[size_t(x)])];
    return x;
}

void Escape::join(int64_t a, int64_t b) {
    int64_t x = root(a), y = root(b);
    if (x == y) return;
    up[size_t(x)] = y;
    if (escapes[size_t(x)]) escapes[size_t(y)] = true;
}

void Escape::mark(int64_t v) { escapes[size_t(root(v))] = true; }

bool Escape::holds(int64_t v) const { return v >= 0 && size_t(v) < up.size(); }

namespace {

// Whether the call keeps nothing of its operand at `pos`; `fn` is the
// callee's place when its parameter's flag said so.
bool keeps_nothing(const Inst& call, int64_t pos, const ReuseNames& by_name, const ReuseFree& free, int64_t& fn) {
    fn = -1;
    if (NO_KEEP_CALLS().count(call.name)) return call.name != "rt.list_push" || pos == 0;
    auto it = by_name.find(call.name);
    if (it == by_name.end() || in_runtime_reuse(call.name)) return false;
    const std::vector<bool>& flags = free[size_t(it->second)];
    fn = it->second;
    return pos >= 0 && pos < int64_t(flags.size()) && flags[size_t(pos)];
}

}  // namespace

Escape escaping(const Func& f, const ReuseNames& by_name, const ReuseFree& free, std::vector<FreeUse>* free_uses) {
    Escape e;
    size_t n = f.vals.size();
    e.up.resize(n);
    for (size_t v = 0; v < n; ++v) e.up[v] = int64_t(v);
    e.escapes.assign(n, false);
    auto known = [&](int64_t v) { return e.holds(v); };
    for (const Block& b : f.blocks) {
        for (const Inst& i : b.insts) {
            if (i.opcode == Opcode::Copy && i.dst >= 0 && i.argc() >= 1 && known(i.dst) && known(i.arg(0)))
                e.join(i.dst, i.arg(0));
            // A list's storage word, stored into another list's header (an
            // assignment to a `mut` parameter), takes the storage with it.
            if (i.opcode == Opcode::Load && i.argc() == 1 && i.imm == 16 && i.elem_off() == 0 && known(i.dst) &&
                known(i.arg(0)) && f.vals[size_t(i.arg(0))].tag == TyTag::List)
                e.join(i.dst, i.arg(0));
        }
        const Term& t = b.term;
        for (size_t k = 0; k < t.targets.size() && k < t.args.size(); ++k) {
            const Ids& params = f.blocks[size_t(t.targets[k])].params;
            for (size_t j = 0; j < t.args[k].size() && j < params.size(); ++j)
                if (known(params[j]) && known(t.args[k][j])) e.join(params[j], t.args[k][j]);
        }
    }
    std::set<int64_t> envs = loop_env_words(f);
    for (const Block& b : f.blocks) {
        for (const Inst& i : b.insts) {
            if (i.opcode == Opcode::Prim && i.prim == Prim::Store64 && i.argc() == 2 && envs.count(i.arg(0))) continue;
            int64_t from = first_kept(i.opcode);
            for (int64_t j = 0; j < i.argc(); ++j) {
                int64_t v = i.arg(j);
                if (!known(v) || j < from) continue;
                int64_t fn = -1;
                if (i.opcode == Opcode::Call && keeps_nothing(i, j, by_name, free, fn)) {
                    if (free_uses && fn >= 0) free_uses->push_back({fn, j, v});
                    continue;
                }
                e.mark(v);
            }
        }
        if (known(b.term.value)) e.mark(b.term.value);
    }
    return e;
}

const LoopInfo* innermost(const std::vector<LoopInfo>& loops, int64_t block) {
    const LoopInfo* best = nullptr;
    for (const LoopInfo& lp : loops) {
        if (block < 0 || size_t(block) >= lp.member.size() || !lp.member[size_t(block)]) continue;
        if (!best || lp.blocks.size() < best->blocks.size()) best = &lp;
    }
    return best;
}

std::set<int64_t> live_before(const Func& f, const std::set<int64_t>& members,
                              const std::vector<std::set<int64_t>>& live_in, int64_t x, int64_t at) {
    const Block& b = f.blocks[size_t(x)];
    std::set<int64_t> live;
    for (int64_t t : b.term.targets) live.insert(live_in[size_t(t)].begin(), live_in[size_t(t)].end());
    for (int64_t v : b.term.uses())
        if (members.count(v)) live.insert(v);
    for (int64_t k = int64_t(b.insts.size()) - 1; k >= at && k >= 0; --k) {
        const Inst& i = b.insts[size_t(k)];
        if (i.dst >= 0) live.erase(i.dst);
        for (int64_t j = 0; j < i.argc(); ++j)
            if (members.count(i.arg(j))) live.insert(i.arg(j));
    }
    if (at == 0)
        for (int64_t p : b.params) live.erase(p);
    return live;
}

int64_t dead_member(const Func& f, const Escape& e, int64_t blk, int64_t at) {
    int64_t made = f.blocks[size_t(blk)].insts[size_t(at)].dst;
    std::vector<Def> defs = defs_of(f);
    Doms doms = dominators(f);
    int64_t root = e.root(made);
    std::vector<int64_t> members;
    for (size_t v = 0; v < e.up.size(); ++v)
        if (e.root(int64_t(v)) == root) members.push_back(int64_t(v));
    std::set<int64_t> member_set(members.begin(), members.end());
    for (int64_t v : members) {
        if (v == made) continue;
        const Def& d = defs[size_t(v)];
        if (d.block < 0) return -1;
        if (d.at < 0) {
            if (d.block == 0) return -1;
            continue;
        }
        const Inst& i = f.blocks[size_t(d.block)].insts[size_t(d.at)];
        if (i.opcode == Opcode::Copy) continue;
        if (i.opcode == Opcode::Call && is_list_maker(i.name)) continue;
        return -1;
    }
    std::vector<std::set<int64_t>> live_in(f.blocks.size());
    for (bool changed = true; changed;) {
        changed = false;
        for (size_t x = 0; x < f.blocks.size(); ++x) {
            std::set<int64_t> now = live_before(f, member_set, live_in, int64_t(x), 0);
            if (now.size() != live_in[x].size()) {
                live_in[x] = std::move(now);
                changed = true;
            }
        }
    }
    std::set<int64_t> after = live_before(f, member_set, live_in, blk, at + 1);
    for (int64_t v : after)
        if (v != made) return -1;
    for (int64_t v : members) {
        if (v == made) continue;
        const Def& d = defs[size_t(v)];
        if (d.block == blk && (d.at < 0 || d.at < at)) return v;
        if (d.block != blk && doms.has(blk, d.block)) return v;
    }
    return -1;
}

namespace {

// The three instructions that reset list `from` and name it `dst`.
void reset_into(Func& g, std::vector<Inst>& out, int64_t dst, int64_t from) {
    int64_t z = new_val(g, Ty::Int());
    out.push_back(packed(z, Opcode::Const, {}, 0, 0.0, "", -1));
    out.push_back(packed(-1, Opcode::Store, {from, z}, 0, 0.0, "", -1));
    out.push_back(packed(dst, Opcode::Copy, {from}, 0, 0.0, "", -1));
}

const LoopInfo* outermost(const std::vector<LoopInfo>& loops, int64_t block) {
    const LoopInfo* best = nullptr;
    for (const LoopInfo& lp : loops) {
        if (block < 0 || size_t(block) >= lp.member.size() || !lp.member[size_t(block)]) continue;
        if (!best || lp.blocks.size() > best->blocks.size()) best = &lp;
    }
    return best;
}

// A list copy (or a slice) that no loop carries: no iteration reads the
// copy an earlier one made, so all of them can copy into one list made
// before the loops.
bool copy_into_one(Func& g, const Escape& e, const std::vector<LoopInfo>& loops, const std::set<int64_t>& carried,
                   int64_t b, const Inst& i, std::vector<Inst>& out) {
    if (i.opcode != Opcode::Call || !e.holds(i.dst)) return false;
    bool copy = i.name == "rt.list_copy" && i.argc() == 2;
    if (!copy && !(i.name == "rt.list_slice" && i.argc() == 4)) return false;
    int64_t r = e.root(i.dst);
    if (e.escapes[size_t(r)] || carried.count(r) || (e.holds(i.arg(0)) && e.root(i.arg(0)) == r)) return false;
    const LoopInfo* lp = outermost(loops, b);
    if (!lp || lp->pre < 0) return false;
    std::vector<Def> defs = defs_of(g);
    int64_t w = i.arg(copy ? 1 : 3);
    if (!cst(g, defs, w)) return false;
    int64_t nl = new_val(g, g.vals[size_t(i.dst)]);
    int64_t z = new_val(g, Ty::Int());
    int64_t wk = new_val(g, Ty::Int());
    Block& pre = g.blocks[size_t(lp->pre)];
    pre.insts.push_back(packed(z, Opcode::Const, {}, 0, 0.0, "", -1));
    pre.insts.push_back(packed(wk, Opcode::Const, {}, *cst(g, defs, w), 0.0, "", -1));
    pre.insts.push_back(packed(nl, Opcode::Call, {z, wk}, 0, 0.0, "rt.list_alloc", -1));
    Ids args{nl};
    for (int64_t k = 0; k < i.argc(); ++k) args.push_back(i.arg(k));
    out.push_back(packed(i.dst, Opcode::Call, args, 0, 0.0, copy ? "rt.list_copy_into" : "rt.list_slice_into", i.site));
    return true;
}

// A call of the program's own functions (the runtime's polls and checks
// make no pass costly).
bool has_call(const Block& x) {
    return std::any_of(x.insts.begin(), x.insts.end(),
                       [](const Inst& i) { return i.opcode == Opcode::Call && !in_runtime_reuse(i.name); });
}

// Whether a list made in block b may be made once in the loop's preheader:
// b runs on every pass (it dominates each latch), or the passes that skip
// it are cheap guards (no call of the program's on the way round), or
// the loop is not one a recursive function enters on each of its calls. An
// interpreter's eval loops over tail calls, each arm working and going
// round, and calls itself for the rest: entered once per call and left after
// a pass or two, it made the list of an arm few passes take on every call.
bool every_pass(const Func& g, const LoopInfo& lp, int64_t b, std::optional<Doms>& doms) {
    if (!doms) doms = dominators(g);
    bool all = true;
    for (int64_t l : lp.latches)
        if (!doms->has(l, b)) all = false;
    if (all) return true;
    bool recursive = false;
    for (int64_t x : lp.blocks)
        for (const Inst& i : g.blocks[size_t(x)].insts)
            if (i.opcode == Opcode::Call && i.name == g.name) recursive = true;
    if (!recursive) return true;
    // The header's passes around the loop that miss b: does one make a call?
    std::vector<bool> seen(g.blocks.size(), false);
    std::vector<int64_t> work;
    auto visit = [&](int64_t t) {
        if (t < 0 || size_t(t) >= g.blocks.size() || t == b || !lp.member[size_t(t)] || seen[size_t(t)]) return;
        seen[size_t(t)] = true;
        work.push_back(t);
    };
    for (int64_t t : g.blocks[size_t(lp.header)].term.targets) visit(t);
    bool called_from_header = has_call(g.blocks[size_t(lp.header)]);
    std::vector<bool> called(g.blocks.size(), false);
    for (int64_t t : work) called[size_t(t)] = called_from_header;
    while (!work.empty()) {
        int64_t x = work.back();
        work.pop_back();
        bool c = called[size_t(x)] || has_call(g.blocks[size_t(x)]);
        for (int64_t t : g.blocks[size_t(x)].term.targets) {
            if (t == lp.header) {
                if (c) return false;
                continue;
            }
            if (t == b || !lp.member[size_t(t)]) continue;
            if (!seen[size_t(t)] || (c && !called[size_t(t)])) {
                seen[size_t(t)] = true;
                called[size_t(t)] = called[size_t(t)] || c;
                work.push_back(t);
            }
        }
    }
    return true;
}

}  // namespace

void reuse_in(Func& g, const Escape& e, const OptSwitches& sw) {
    std::vector<LoopInfo> loops = find_loops(g);
    std::optional<Doms> doms;
    std::set<int64_t> carried, zeros;
    for (const LoopInfo& lp : loops)
        for (int64_t p : g.blocks[size_t(lp.header)].params)
            if (e.holds(p)) carried.insert(e.root(p));
    for (const Block& b : g.blocks)
        for (const Inst& i : b.insts)
            if (i.opcode == Opcode::Const && i.imm == 0 && i.dst >= 0) zeros.insert(i.dst);
    size_t start_blocks = g.blocks.size();
    for (size_t b = 0; b < start_blocks; ++b) {
        for (size_t at = 0; at < g.blocks[b].insts.size();) {
            Inst i = g.blocks[b].insts[at];
            // A list whose fill of zeros fillfresh dropped needs storage that comes
            // zeroed; a reset list keeps the last iteration's bytes.
            bool candidate = i.opcode == Opcode::Call && is_list_maker(i.name) && e.holds(i.dst) &&
                             i.name != "rt.list_new_for_zero" &&
                             (!is_list_new(i.name) || (i.argc() == 1 && zeros.count(i.arg(0))));
            std::vector<Inst> out;
            if (!candidate && sw.on("reusecopy") && copy_into_one(g, e, loops, carried, int64_t(b), i, out)) {
                std::vector<Inst>& insts = g.blocks[b].insts;
                insts[at] = out[0];
                ++at;
                continue;
            }
            if (!candidate || e.escapes[size_t(e.root(i.dst))]) {
                ++at;
                continue;
            }
            if (carried.count(e.root(i.dst))) {
                int64_t v = dead_member(g, e, int64_t(b), int64_t(at));
                if (v < 0) {
                    ++at;
                    continue;
                }
                reset_into(g, out, i.dst, v);
            } else {
                const LoopInfo* lp = innermost(loops, int64_t(b));
                if (!lp || lp->pre < 0 || (sw.on("reusecold") && !every_pass(g, *lp, int64_t(b), doms))) {
                    ++at;
                    continue;
                }
                int64_t nl = new_val(g, g.vals[size_t(i.dst)]);
                int64_t z = new_val(g, Ty::Int());
                Block& pre = g.blocks[size_t(lp->pre)];
                pre.insts.push_back(packed(z, Opcode::Const, {}, 0, 0.0, "", -1));
                pre.insts.push_back(packed(nl, Opcode::Call, {z}, 0, 0.0, "rt.list_new", -1));
                reset_into(g, out, i.dst, nl);
            }
            std::vector<Inst>& insts = g.blocks[b].insts;
            insts.erase(insts.begin() + int64_t(at));
            insts.insert(insts.begin() + int64_t(at), out.begin(), out.end());
            at += out.size();
        }
    }
}

void reuse_lists(Module& m, const OptSwitches& sw) {
    ReuseNames by_name;
    for (size_t k = 0; k < m.funcs.size(); ++k) by_name[m.funcs[k].name] = int64_t(k);
    ReuseFree free(m.funcs.size());
    // A function without a body says nothing of what it keeps.
    for (size_t k = 0; k < m.funcs.size(); ++k) free[k].assign(m.funcs[k].params.size(), !m.funcs[k].blocks.empty());
    // Each round works on the functions in order, each seeing the flags the
    // functions before it cleared. The analyses run side by side on the
    // flags as the round found them; in order, an operand let pass for a
    // flag cleared since then is marked, which is what the analysis on the
    // flags of that moment would have found (clearing a flag only adds marks).
    std::vector<Escape> found(m.funcs.size());
    std::vector<std::vector<FreeUse>> uses(m.funcs.size());
    for (bool changed = true; changed;) {
        changed = false;
        stack::run_each(m.funcs.size(), sw.threads, [&](size_t k) {
            uses[k].clear();
            found[k] = escaping(m.funcs[k], by_name, free, &uses[k]);
        });
        for (size_t k = 0; k < m.funcs.size(); ++k) {
            const Func& f = m.funcs[k];
            Escape& e = found[k];
            for (const FreeUse& u : uses[k])
                if (!free[size_t(u.fn)][size_t(u.param)]) e.mark(u.v);
            for (size_t j = 0; j < f.params.size(); ++j) {
                if (!free[k][j] || !e.holds(f.params[j]) || !e.escapes[size_t(e.root(f.params[j]))]) continue;
                free[k][j] = false;
                changed = true;
            }
        }
    }
    stack::run_each(m.funcs.size(), sw.threads, [&](size_t k) {
        Func& f = m.funcs[k];
        // The last round cleared no flag: its analyses stand.
        if (!in_runtime_reuse(f.name)) reuse_in(f, found[k], sw);
    });
}

}  // namespace zyl::mir
