// Known list lengths: a length read once more after a store of the length
// word (a pop's) or a push takes the value known already, and a push onto a
// list whose length is known hands it to the back end as a third operand,
// which then writes the new length without reading the old one. A stack
// kept in a list (pop, pop, push) then carries its length in a register
// instead of through memory. Where the predecessors of a join know
// different lengths, a parameter of the join carries them, made only once a
// read after it wants the length. Memory keeps every store: only reads go.
// With `datafwd` the data pointers go the same way: a store of the length
// word leaves them as they were, so an element read after a pop takes the
// pointer read once where the list's length was, not again from its header.
#include <cstdint>
#include <map>
#include <vector>

#include "mir/ir/loops.hpp"
#include "mir/opt/passes.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

namespace {

// A known length: a value (>= 0) or a join's parameter not made yet (-1 - k).
using Lens = std::map<int64_t, int64_t>;

struct JoinLen {
    int64_t block = -1;
    std::map<int64_t, int64_t> from;  // predecessor -> its known length
    int64_t val = -1;
    // A data pointer to read beside the length read `after` in block, once
    // an element read wants it (no predecessors then).
    int64_t list = -1, after = -1;
};

struct LenFwd {
    Func& f;
    // The function as it came: the walk moves instructions, and the places
    // of the definitions are those of this copy.
    const Func orig;
    const std::vector<Def> defs;
    std::vector<JoinLen> joins;
    Ids repl;
    bool changed = false;
    bool datas = false;
    // Per block the header of the innermost loop holding it (-1 for none),
    // and the block the walk is in.
    Ids loop_of;
    int64_t at = -1;

    LenFwd(Func& g, bool d) : f(g), orig(g), defs(defs_of(g)), datas(d) {
        repl.resize(f.vals.size());
        for (size_t v = 0; v < repl.size(); ++v) repl[v] = int64_t(v);
        if (!datas) return;
        loop_of.assign(f.blocks.size(), -1);
        std::vector<size_t> size(f.blocks.size(), SIZE_MAX);
        for (const LoopInfo& lp : find_loops(f))
            for (int64_t b : lp.blocks)
                if (lp.blocks.size() < size[b]) {
                    size[b] = lp.blocks.size();
                    loop_of[b] = lp.header;
                }
    }

    int64_t res(int64_t v) const { return v >= 0 && v < int64_t(repl.size()) ? resolve(repl, v) : v; }

    bool known_def(int64_t v) const { return v >= 0 && size_t(v) < defs.size(); }

    // The list whose length word v addresses, or -1.
    int64_t header_of(int64_t v) const {
        if (!known_def(v)) return -1;
        auto d = inst_of(orig, defs, v);
        if (!d || d->opcode != Opcode::Prim || d->prim != Prim::ListAddr || d->n != 1) return -1;
        return is_list(d->a) ? d->a : -1;
    }

    bool is_list(int64_t v) const { return known_def(v) && f.vals.at(v).tag == TyTag::List; }

    int64_t root(int64_t l) const { return alias_root(orig, defs, l); }

    // The value of a known length, its join's parameter made if need be.
    int64_t value(int64_t k) {
        if (k >= 0) return k;
        JoinLen& j = joins[size_t(-1 - k)];
        if (j.val >= 0) return j.val;
        int64_t v = new_val(f, Ty::Int());
        repl.push_back(v);
        joins[size_t(-1 - k)].val = v;
        if (joins[size_t(-1 - k)].list >= 0) return v;
        for (auto& [p, x] : joins[size_t(-1 - k)].from) x = value(x);
        return v;
    }

    // A write of l's length: lists that may be l forget theirs.
    static void forget_others(const LenFwd& s, Lens& k, int64_t r) {
        for (auto it = k.begin(); it != k.end();) {
            if (it->first != r && !alias_apart(s.orig, s.defs, it->first, r)) it = k.erase(it);
            else ++it;
        }
    }

    // A read of l's length: the known value, or dst becomes it.
    bool read(Lens& k, int64_t l, int64_t dst) {
        int64_t r = root(l);
        auto it = k.find(r);
        if (it == k.end()) {
            k[r] = dst;
            return false;
        }
        repl[dst] = value(it->second);
        changed = true;
        return true;
    }

    // A length read first: the data pointer is read beside it.
    std::vector<Inst> len_first(Lens& d, Inst i) {
        int64_t r = root(i.a);
        if (!datas || d.count(r)) return {i};
        JoinLen j;
        j.block = at;
        j.list = i.a;
        j.after = i.dst;
        joins.push_back(std::move(j));
        d[r] = -int64_t(joins.size());
        return {i};
    }

    // Whether a known data pointer serves a read here: one not read yet
    // serves only in the loop that read the length, which it joins.
    bool serves(int64_t k) const {
        if (k >= 0) return true;
        const JoinLen& j = joins[size_t(-1 - k)];
        return j.list < 0 || j.val >= 0 || loop_of[j.block] == loop_of[at];
    }

    // An element read through a known data pointer; a checked one also
    // wants the length known.
    std::vector<Inst> get(Lens& k, Lens& d, Inst i) {
        int64_t r = root(i.a);
        auto p = d.find(r);
        auto n = k.find(r);
        if (p == d.end() || !serves(p->second) || (i.site >= 0 && n == k.end())) return {i};
        std::vector<Inst> out;
        if (i.site >= 0) out.push_back(packed(-1, Opcode::Bounds, {i.b, value(n->second)}, 0, 0.0, "", i.site));
        out.push_back(packed(i.dst, Opcode::Ldx, {value(p->second), i.b}, f.vals.at(i.dst).elem_bytes(), 0.0, "", -1));
        changed = true;
        return out;
    }

    // The instructions that replace i (none for a read whose length is known).
    std::vector<Inst> step(Lens& k, Lens& d, Inst i) {
        Ids ops = i.operands();
        for (int64_t& a : ops) a = res(a);
        i = i.with_args(ops);
        switch (i.opcode) {
            case Opcode::Len:
                if (i.n == 1 && i.dst >= 0 && is_list(i.a) && read(k, i.a, i.dst)) return {};
                if (i.n == 1 && i.dst >= 0 && is_list(i.a)) return len_first(d, i);
                return {i};
            case Opcode::Data:
                // A read of the pointer stays where it is unless one was made.
                if (datas && i.n == 1 && i.dst >= 0 && is_list(i.a)) {
                    auto p = d.find(root(i.a));
                    if (p != d.end() && p->second < 0 && joins[size_t(-1 - p->second)].list >= 0 &&
                        joins[size_t(-1 - p->second)].val < 0)
                        d.erase(p);
                    if (read(d, i.a, i.dst)) return {};
                }
                return {i};
            case Opcode::Get:
                if (datas && i.n == 2 && i.dst >= 0 && is_list(i.a) && scalar_word(f.vals.at(i.dst))) return get(k, d, i);
                return {i};
            case Opcode::Prim: {
                if (i.prim == Prim::Load64 && i.n == 1 && i.imm == 0 && i.dst >= 0)
                    if (int64_t l = header_of(i.a); l >= 0 && read(k, l, i.dst)) return {};
                // The length word only: the data pointers stay.
                if (i.prim == Prim::Store64 && i.n == 2 && i.imm == 0)
                    if (int64_t l = header_of(i.a); l >= 0) {
                        forget_others(*this, k, root(l));
                        k[root(l)] = i.b;
                        return {i};
                    }
                PrimFx fx = prim_info(i.prim).effects;
                if (fx == PrimFx::Writes || fx == PrimFx::Control) {
                    k.clear();
                    d.clear();
                }
                return {i};
            }
            case Opcode::Call:
                // A push may move the elements of the list it grows.
                if (is_push(i.name) && i.n == 2 && is_list(i.a)) {
                    forget_others(*this, d, root(i.a));
                    d.erase(root(i.a));
                } else if (!is_poll(i.name) && !is_list_new(i.name) && !is_list_new_for(i.name) && i.name != "rt.obj_new")
                    d.clear();
                return call(k, i);
            case Opcode::Store:
                if (i.a >= 0) {
                    TyTag t = f.vals.at(i.a).tag;
                    if (t == TyTag::Struct || t == TyTag::Enum || t == TyTag::Tuple) return {i};
                }
                k.clear();
                d.clear();
                return {i};
            case Opcode::Stx:
            case Opcode::Vstx:
            case Opcode::Icall:
            case Opcode::Trap:
            case Opcode::Utrap:
                k.clear();
                d.clear();
                return {i};
            default: return {i};
        }
    }

    std::vector<Inst> call(Lens& k, Inst i) {
        if (is_poll(i.name) || is_list_new(i.name) || is_list_new_for(i.name) || i.name == "rt.obj_new") return {i};
        if (!is_push(i.name) || i.n != 2 || !is_list(i.a)) {
            k.clear();
            return {i};
        }
        int64_t r = root(i.a);
        forget_others(*this, k, r);
        auto it = k.find(r);
        if (it == k.end()) return {i};
        int64_t n = value(it->second);
        i = i.with_args({i.a, i.b, n});
        int64_t one = new_val(f, Ty::Int()), m = new_val(f, Ty::Int());
        repl.push_back(one);
        repl.push_back(m);
        k[r] = m;
        changed = true;
        return {i, konst(one, 1), inst(m, Opcode::Add, {n, one})};
    }

    // Whether a read went.
    bool run() {
        Ids order = rpo(f);
        size_t nb = f.blocks.size();
        Ids pos(nb, -1);
        for (size_t n = 0; n < order.size(); ++n) pos[order[n]] = int64_t(n);
        std::vector<Ids> preds(nb);
        for (int64_t b : order)
            for (int64_t t : f.blocks[b].term.targets) preds[t].push_back(b);
        // A join that a block the entry cannot reach enters takes no parameter.
        std::vector<bool> stray(nb, false);
        for (size_t b = 0; b < nb; ++b)
            if (pos[b] < 0)
                for (int64_t t : f.blocks[b].term.targets) stray[t] = true;
        std::vector<Lens> outs(nb), douts(nb);
        for (int64_t b : order) {
            at = b;
            Lens k = entry(b, preds[b], pos, outs, stray[b]);
            Lens d = entry(b, preds[b], pos, douts, stray[b]);
            std::vector<Inst> kept;
            for (const Inst& i : f.blocks[b].insts)
                for (Inst& o : step(k, d, i)) kept.push_back(std::move(o));
            f.blocks[b].insts = std::move(kept);
            outs[b] = std::move(k);
            douts[b] = std::move(d);
        }
        for (Block& blk : f.blocks) {
            Term& t = blk.term;
            if (t.cond >= 0) t.cond = res(t.cond);
            if (t.value >= 0) t.value = res(t.value);
            for (Ids& edge : t.args)
                for (int64_t& a : edge) a = res(a);
        }
        for (const JoinLen& j : joins) {
            if (j.val < 0) continue;
            if (j.list >= 0) {
                read_beside(j);
                continue;
            }
            f.blocks[j.block].params.push_back(j.val);
            for (auto [p, x] : j.from) {
                Term& t = f.blocks[p].term;
                if (t.args.size() < t.targets.size()) t.args.resize(t.targets.size());
                for (size_t e = 0; e < t.targets.size(); ++e)
                    if (t.targets[e] == j.block) t.args[e].push_back(res(x));
            }
        }
        return changed;
    }

    // The data pointer a read wanted, read just after the length.
    void read_beside(const JoinLen& j) {
        std::vector<Inst>& insts = f.blocks[j.block].insts;
        for (size_t n = 0; n < insts.size(); ++n)
            if (insts[n].dst == j.after) {
                insts.insert(insts.begin() + int64_t(n) + 1, inst(j.val, Opcode::Data, {j.list}));
                return;
            }
    }

    // What every predecessor knows; lengths they know differently meet in a
    // join parameter. A block entered along a back edge knows nothing.
    Lens entry(int64_t b, const Ids& ps, const Ids& pos, const std::vector<Lens>& outs, bool stray) {
        if (b == 0 || ps.empty()) return {};
        for (int64_t p : ps)
            if (pos[p] >= pos[b]) return {};
        if (ps.size() == 1 && !stray) return outs[ps[0]];
        Lens k;
        for (const auto& [r, v] : outs[ps[0]]) {
            bool same = true, all = true;
            for (int64_t p : ps) {
                auto it = outs[p].find(r);
                if (it == outs[p].end()) all = false;
                else if (it->second != v) same = false;
            }
            if (!all) continue;
            if (same) {
                k[r] = v;
                continue;
            }
            if (stray) continue;
            JoinLen j;
            j.block = b;
            for (int64_t p : ps) j.from[p] = outs[p].at(r);
            joins.push_back(std::move(j));
            k[r] = -int64_t(joins.size());
        }
        return k;
    }
};

}  // namespace

void known_lengths(Func& f, const OptSwitches& sw) {
    if (f.blocks.empty()) return;
    LenFwd s(f, sw.on("datafwd"));
    if (s.run()) simplify_fold(f, sw);
}

}  // namespace zyl::mir
