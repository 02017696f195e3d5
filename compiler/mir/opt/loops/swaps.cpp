// Reversal loops: an innermost two-block loop that swaps the elements at lo
// and hi of one list while lo < hi, stepping lo up and hi down by one, and
// whose exit reads the element at lo again (`k = a[0]` after reversing
// a[0..k]). The loop's first swap is peeled in front of it, and the loop
// leaves into a copy of the exit block whose read is the value that swap
// stored: later swaps never touch lo again. The read was a load of a store
// the loop had just made, the chain from one loop to the next; it is now
// the load of a[hi] alone. Other roads into the exit keep their read.
#include <map>
#include <optional>

#include "mir/ir/loops.hpp"
#include "mir/opt/later.hpp"
#include "mir/opt/passes.hpp"

namespace zyl::mir {

namespace {

constexpr int64_t SWAP_LOOPS_MAX = 8;

struct SwapLoop {
    int64_t header = -1, body = -1, exit = -1, pre = -1;
    int64_t lo = -1, hi = -1;  // the header's parameters
    size_t lo_k = 0, hi_k = 1;
    int64_t base = -1, scale = 0;
    double off = 0.0;
    Ty elem = Ty::Int();
};

// Reads of v anywhere in f, outside the blocks `skip` marks.
int64_t uses_of(const Func& f, int64_t v, const std::vector<bool>& skip) {
    int64_t n = 0;
    for (size_t b = 0; b < f.blocks.size(); ++b) {
        if (skip[b]) continue;
        for (const Inst& i : f.blocks[b].insts)
            for (int64_t o : i.operands()) n += o == v;
        for (int64_t o : f.blocks[b].term.uses()) n += o == v;
    }
    return n;
}

// Whether v is p + 1 (sign 1) or p - 1 (sign -1).
bool steps_by_one(const Func& f, const std::vector<Def>& defs, int64_t v, int64_t p, int sign) {
    auto i = inst_of(f, defs, v);
    if (!i || i->argc() != 2) return false;
    if (sign > 0 && i->opcode == Opcode::Add) {
        int64_t other = i->a == p ? i->b : (i->b == p ? i->a : -1);
        auto c = other >= 0 ? const_of(f, defs, other) : std::nullopt;
        return c && *c == 1;
    }
    if (sign < 0 && i->opcode == Opcode::Sub && i->a == p) {
        auto c = const_of(f, defs, i->b);
        return c && *c == 1;
    }
    return false;
}

std::optional<SwapLoop> match_swaps(const Func& f, const std::vector<Def>& defs, const LoopInfo& lp) {
    if (lp.blocks.size() != 2 || lp.latches.size() != 1 || lp.pre < 0) return std::nullopt;
    SwapLoop s;
    s.header = lp.header;
    s.body = lp.latches[0];
    s.pre = lp.pre;
    const Block& hb = f.blocks[s.header];
    const Block& body = f.blocks[s.body];
    if (hb.params.size() != 2 || !body.params.empty()) return std::nullopt;
    // A poll ahead of the test goes with the loop: the swaps are few.
    size_t at = hb.insts.size() == 2 && hb.insts[0].opcode == Opcode::Call && is_poll(hb.insts[0].name);
    if (hb.insts.size() != at + 1) return std::nullopt;
    const Inst& test = hb.insts[at];
    if (test.opcode != Opcode::Lt || test.argc() != 2 || hb.term.kind != TermKind::Branch || hb.term.cond != test.dst)
        return std::nullopt;
    if (hb.term.targets[0] != s.body || !hb.term.args[0].empty() || lp.member[hb.term.targets[1]])
        return std::nullopt;
    s.exit = hb.term.targets[1];
    s.lo = test.a;
    s.hi = test.b;
    int64_t lo_k = param_index(hb, s.lo), hi_k = param_index(hb, s.hi);
    if (lo_k < 0 || hi_k < 0 || lo_k == hi_k) return std::nullopt;
    s.lo_k = size_t(lo_k);
    s.hi_k = size_t(hi_k);
    const Block& pb = f.blocks[s.pre];
    if (pb.term.kind != TermKind::Jump || pb.term.targets[0] != s.header) return std::nullopt;
    for (int64_t o : hb.term.args[1])
        if (o == s.lo || o == s.hi || o == test.dst) return std::nullopt;
    if (body.term.kind != TermKind::Jump || body.term.targets[0] != s.header) return std::nullopt;

    // The body: two loads, the two stores that trade them, the two steps.
    const Inst* ld[2] = {nullptr, nullptr};
    const Inst* st[2] = {nullptr, nullptr};
    int loads = 0, stores = 0;
    for (const Inst& i : body.insts) {
        if (i.opcode == Opcode::Const) continue;
        if (i.opcode == Opcode::Ldx) {
            if (loads == 2 || stores > 0) return std::nullopt;
            ld[loads++] = &i;
        } else if (i.opcode == Opcode::Stx) {
            if (stores == 2) return std::nullopt;
            st[stores++] = &i;
        } else if (i.opcode != Opcode::Add && i.opcode != Opcode::Sub) {
            return std::nullopt;
        }
    }
    if (loads != 2 || stores != 2) return std::nullopt;
    const Inst& l0 = *ld[0];
    if (l0.argc() != 2 || l0.site >= 0 || inside(defs, lp, l0.a)) return std::nullopt;
    s.base = l0.a;
    s.scale = l0.imm;
    s.off = l0.fimm;
    s.elem = f.vals.at(l0.dst);
    auto same_access = [&](const Inst& i, int64_t argc) {
        return i.argc() == argc && i.site < 0 && i.a == s.base && i.imm == s.scale && i.fimm == s.off;
    };
    for (const Inst* i : ld)
        if (!same_access(*i, 2) || !(f.vals.at(i->dst) == s.elem)) return std::nullopt;
    for (const Inst* i : st)
        if (!same_access(*i, 3)) return std::nullopt;
    const Inst* at_lo = ld[0]->b == s.lo ? ld[0] : ld[1];
    const Inst* at_hi = ld[0]->b == s.lo ? ld[1] : ld[0];
    if (at_lo->b != s.lo || at_hi->b != s.hi) return std::nullopt;
    const Inst* put_lo = st[0]->b == s.lo ? st[0] : st[1];
    const Inst* put_hi = st[0]->b == s.lo ? st[1] : st[0];
    if (put_lo->b != s.lo || put_hi->b != s.hi || put_lo->c != at_hi->dst || put_hi->c != at_lo->dst)
        return std::nullopt;
    const Ids& back = body.term.args[0];
    if (back.size() != 2) return std::nullopt;
    int64_t next_lo = back[s.lo_k], next_hi = back[s.hi_k];
    if (!steps_by_one(f, defs, next_lo, s.lo, 1) || !steps_by_one(f, defs, next_hi, s.hi, -1)) return std::nullopt;
    // Nothing but the loop itself reads what it computes.
    std::vector<bool> none(f.blocks.size(), false);
    for (int64_t v : {at_lo->dst, at_hi->dst})
        if (uses_of(f, v, none) != 1) return std::nullopt;
    for (int64_t v : {next_lo, next_hi})
        if (uses_of(f, v, none) != 1) return std::nullopt;
    if (uses_of(f, test.dst, none) != 1) return std::nullopt;
    if (uses_of(f, s.lo, lp.member) != 0 || uses_of(f, s.hi, lp.member) != 0) return std::nullopt;
    for (const Inst& i : body.insts)
        if (i.opcode == Opcode::Const && i.dst >= 0) {
            std::vector<bool> own(f.blocks.size(), false);
            own[s.body] = true;
            if (uses_of(f, i.dst, own) != 0) return std::nullopt;
        }
    return s;
}

// v, or the value it copies.
int64_t copied(const Func& f, const std::vector<Def>& defs, int64_t v) {
    for (int k = 0; k < 8; ++k) {
        auto i = inst_of(f, defs, v);
        if (!i || i->opcode != Opcode::Copy) break;
        v = i->a;
    }
    return v;
}

// Whether i can run between the loop and the read without writing memory:
// a pure instruction, or one that may only trap (checked arithmetic, a
// bounds check).
bool writes_nothing(const Inst& i) {
    if (i.opcode == Opcode::Bounds) return true;
    Inst plain = i;
    plain.site = -1;
    return is_pure_inst(plain) && i.opcode != Opcode::Call && i.opcode != Opcode::Icall;
}

// The position in the exit block of its read of the element at lo, with
// nothing ahead of it there that writes memory.
std::optional<size_t> exit_read(const Func& f, const std::vector<Def>& defs, const SwapLoop& s, int64_t lo) {
    const Block& x = f.blocks[s.exit];
    auto lo_c = const_of(f, defs, lo);
    for (size_t k = 0; k < x.insts.size(); ++k) {
        const Inst& i = x.insts[k];
        if (i.opcode == Opcode::Ldx && i.argc() == 2 && copied(f, defs, i.a) == copied(f, defs, s.base) &&
            i.imm == s.scale && i.fimm == s.off &&
            f.vals.at(i.dst) == s.elem) {
            auto c = const_of(f, defs, i.b);
            if (i.b == lo || (c && lo_c && *c == *lo_c)) return k;
        }
        if (!writes_nothing(i)) return std::nullopt;
    }
    return std::nullopt;
}

Inst load_at(int64_t dst, const SwapLoop& s, int64_t index) {
    return packed(dst, Opcode::Ldx, {s.base, index}, s.scale, s.off, "", -1);
}

// Whether every value the exit block defines is read only there, so that
// a copy of the block can take one of its edges.
bool kept_inside(const Func& f, const std::vector<Def>& defs, int64_t x) {
    for (size_t b = 0; b < f.blocks.size(); ++b) {
        if (int64_t(b) == x) continue;
        for (const Inst& i : f.blocks[b].insts)
            for (int64_t o : i.operands())
                if (o >= 0 && size_t(o) < defs.size() && defs[o].block == x) return false;
        for (int64_t o : f.blocks[b].term.uses())
            if (o >= 0 && size_t(o) < defs.size() && defs[o].block == x) return false;
    }
    return true;
}

Func peel_swap(const Func& f, const SwapLoop& s, size_t read_at) {
    Func g = f;
    const Ids entry = f.blocks[s.pre].term.args[0];
    int64_t lo = entry[s.lo_k], hi = entry[s.hi_k];
    const Ids exit_args = f.blocks[s.header].term.args[1];

    // The first swap, in front of the loop.
    Block first;
    int64_t t0 = new_val(g, s.elem), u0 = new_val(g, s.elem);
    first.insts.push_back(load_at(t0, s, lo));
    first.insts.push_back(load_at(u0, s, hi));
    first.insts.push_back(packed(-1, Opcode::Stx, {s.base, lo, u0}, s.scale, s.off, "", -1));
    first.insts.push_back(packed(-1, Opcode::Stx, {s.base, hi, t0}, s.scale, s.off, "", -1));
    int64_t one = new_val(g, Ty::Int()), lo1 = new_val(g, Ty::Int()), hi1 = new_val(g, Ty::Int());
    first.insts.push_back(konst(one, 1));
    first.insts.push_back(inst(lo1, Opcode::Add, {lo, one}));
    first.insts.push_back(inst(hi1, Opcode::Sub, {hi, one}));
    Ids next = entry;
    next[s.lo_k] = lo1;
    next[s.hi_k] = hi1;
    first.term = jump_to(s.header, next);

    // The loop leaves into a copy of the exit whose read is the element the
    // first swap stored at lo; the road without a swap enters the exit.
    Block after = f.blocks[s.exit];
    std::map<int64_t, int64_t> fresh;
    for (int64_t& p : after.params) {
        int64_t v = new_val(g, f.vals.at(p));
        g.names.back() = f.names.at(p);
        fresh[p] = v;
        p = v;
    }
    fresh[after.insts[read_at].dst] = u0;
    after.insts.erase(after.insts.begin() + int64_t(read_at));
    for (Inst& i : after.insts)
        if (i.dst >= 0) {
            int64_t v = new_val(g, f.vals.at(i.dst));
            g.names.back() = f.names.at(i.dst);
            fresh[i.dst] = v;
        }
    for (Inst& i : after.insts) {
        Ids ops = i.operands();
        for (int64_t& o : ops)
            if (auto it = fresh.find(o); it != fresh.end()) o = it->second;
        i = i.with_args(ops);
        if (i.dst >= 0) i.dst = fresh.at(i.dst);
    }
    auto swap_in = [&](int64_t& v) {
        if (auto it = fresh.find(v); it != fresh.end()) v = it->second;
    };
    swap_in(after.term.cond);
    swap_in(after.term.value);
    for (Ids& args : after.term.args)
        for (int64_t& v : args) swap_in(v);
    g.blocks.push_back(std::move(after));
    g.blocks[s.header].term.targets[1] = int64_t(g.blocks.size()) - 1;
    g.blocks.push_back(std::move(first));
    int64_t first_b = int64_t(g.blocks.size()) - 1;

    int64_t more = new_val(g, Ty::Bool());
    g.blocks[s.pre].insts.push_back(inst(more, Opcode::Lt, {lo, hi}));
    Term t = branch_on(more, first_b, s.exit);
    t.args = {{}, exit_args};
    g.blocks[s.pre].term = t;
    simplify_all(g);
    return g;
}

std::optional<Func> swaps_next(const Func& f) {
    std::vector<LoopInfo> loops = find_loops(f);
    std::vector<Def> defs = defs_of(f);
    for (const LoopInfo& lp : loops) {
        if (!is_innermost(loops, lp)) continue;
        auto s = match_swaps(f, defs, lp);
        if (!s) continue;
        auto at = exit_read(f, defs, *s, f.blocks[s->pre].term.args[0][s->lo_k]);
        // A copy of the preheader would enter the loop past the peeled swap.
        if (at && s->exit != s->pre && kept_inside(f, defs, s->exit)) return peel_swap(f, *s, *at);
    }
    return std::nullopt;
}
}  // namespace

void swap_loops(Func& f) {
    for (int64_t k = 0; k < SWAP_LOOPS_MAX; ++k) {
        auto next = swaps_next(f);
        if (!next) break;
        f = std::move(*next);
    }
}

}  // namespace zyl::mir
