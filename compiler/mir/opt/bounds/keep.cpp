// Lengths kept across pushes: in a loop whose pushes onto a list already
// have their room (the unchecked mark), the length travels in a header
// parameter, each push is a store at that length and an increment, and the
// length word is written once on the way out.
#include <algorithm>

#include "mir/ir/loops.hpp"
#include "mir/ir/verify.hpp"
#include "mir/opt/later.hpp"
#include "mir/opt/passes.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

namespace {

// Position of one push: its block and its index there, valid only until something is inserted
// before it.
struct PushAt {
    int64_t b = -1;
    int64_t at = -1;
};

// Blocks a rewrite appended are in no loop of the input.
bool in_loop_pushes(const LoopInfo& lp, int64_t b) { return b >= 0 && size_t(b) < lp.member.size() && lp.member[b]; }

bool unchecked_push(const Inst& i) { return i.opcode == Opcode::Call && i.imm == 1 && is_push(i.name); }

// A sized number (`48.to_u8()`) holds no reference either; `sized` off
// counts it as one.
bool scalar(const Func& g, int64_t v, bool sized) {
    if (v < 0 || size_t(v) >= g.vals.size()) return false;
    TyTag t = g.vals[v].tag;
    return t == TyTag::Int || t == TyTag::Float || t == TyTag::Bool || t == TyTag::U8 || t == TyTag::Char ||
           t == TyTag::F32 || (sized && g.vals[v].is_sized());
}

// A time-limit poll may stay in the loop when every push stores a scalar:
// a collection stopped there finds no reference past the length word.
bool calls_nothing_else(const Func& g, const LoopInfo& lp, bool polls, bool sized) {
    bool refs = false, poll = false;
    for (int64_t b : lp.blocks)
        for (const Inst& i : g.blocks[b].insts) {
            // While the loop runs the length word in memory is out of date, so control must not
            // pass to code that could look at the list.
            if (i.opcode == Opcode::Icall || i.opcode == Opcode::Utrap) return false;
            if (i.prim == Prim::Syscall) return false;
            if (i.opcode == Opcode::Call && is_poll(i.name)) {
                poll = true;
                continue;
            }
            if (i.opcode == Opcode::Call && !unchecked_push(i)) return false;
            // A push of anything but a known scalar counts as storing a reference, which then
            // rules out a poll in the same loop.
            if (i.opcode == Opcode::Call) refs = refs || i.n != 2 || !scalar(g, i.b, sized);
        }
    return !poll || (polls && !refs);
}

// Number of blocks on the dominator path from the entry to b, with the entry at 1. The entry is
// its own immediate dominator, which ends the walk. A block outside the tree gets nb and so sorts
// last.
int64_t depth_of(const Doms& dom, int64_t b, int64_t nb) {
    if (dom.pre_of.at(b) < 0) return nb;
    int64_t d = 1;
    while (dom.idom_of.at(b) != b) {
        b = dom.idom_of.at(b);
        ++d;
    }
    return d;
}

bool operands_have(const Inst& i, int64_t x) {
    for (int64_t k = 0; k < i.argc(); ++k)
        if (i.arg(k) == x) return true;
    return false;
}

// Rewrites the pushes onto x in lp, or returns g0 unchanged when some use of x does not fit. All
// refusals come before the copy is touched.
Func keep_length(const Func& g0, const Doms& dom, const std::vector<LoopInfo>& loops, const LoopInfo& lp,
                 int64_t latch, int64_t x) {
    std::vector<PushAt> pushes;
    for (int64_t b : lp.blocks) {
        const Block& blk = g0.blocks[b];
        for (size_t at = 0; at < blk.insts.size(); ++at) {
            const Inst& i = blk.insts[at];
            if (!operands_have(i, x)) continue;
            // The list may appear only as the target of an unchecked push; another use could read
            // the stale length, and pushing x onto itself would also let it escape.
            if (!unchecked_push(i) || i.n != 2 || i.a != x || i.b == x) return g0;
            // Dominating the latch makes the push run in each round that comes back. The header is
            // left out because it runs once more than the body, on the way to the exit.
            if (b == lp.header || !dom.has(latch, b)) return g0;
            // A push in an inner loop could run several times a round, while the rewrite adds one
            // per push.
            for (const LoopInfo& o : loops)
                if (o.header != lp.header && lp.member[o.header] && o.member[b]) return g0;
            pushes.push_back({b, int64_t(at)});
        }
        for (int64_t v : blk.term.uses())
            if (v == x) return g0;
    }
    if (pushes.empty()) return g0;
    int64_t nb = int64_t(g0.blocks.size());
    // All these blocks dominate the latch, so they lie on one dominator path, and depth followed
    // by position is the order in which they run.
    std::stable_sort(pushes.begin(), pushes.end(), [&](const PushAt& p, const PushAt& q) {
        int64_t dp = depth_of(dom, p.b, nb), dq = depth_of(dom, q.b, nb);
        return dp != dq ? dp < dq : p.at < q.at;
    });
    const Term& lt = g0.blocks[latch].term;
    int64_t ek = -1;
    for (size_t e = 0; e < lt.targets.size(); ++e)
        if (lt.targets[e] == lp.header) ek = int64_t(e);
    const Term& pt = g0.blocks[lp.pre].term;
    if (ek < 0 || pt.kind != TermKind::Jump || pt.targets.at(0) != lp.header) return g0;
    int64_t size = push_bytes(g0.blocks[pushes[0].b].insts[pushes[0].at].name);

    Func g = g0;
    int64_t one = new_val(g, Ty::Int());
    int64_t d = new_val(g, Ty::Int());
    int64_t l0 = new_val(g, Ty::Int());
    std::vector<Inst>& pre = g.blocks[lp.pre].insts;
    pre.push_back(packed(one, Opcode::Const, {}, 1, 0.0, "", -1));
    // Address and length are read once, before the loop. That relies on the unchecked mark: with
    // the room already there, no push has to move the elements.
    pre.push_back(inst(d, Opcode::Data, {x}));
    pre.push_back(inst(l0, Opcode::Len, {x}));
    int64_t lp0 = new_val(g, Ty::Int());
    // The parameter goes last, so the preheader and the latch must each append exactly one
    // argument to match it.
    g.blocks[lp.header].params.push_back(lp0);
    g.blocks[lp.pre].term.args.at(0).push_back(l0);
    size_t n = pushes.size();
    // lens[k] is the length before push k and lens[k + 1] the one after it. With two pushes and
    // length 5 at the header, the stores go to 5 and 6, and 7 travels back through cur.
    Ids lens{lp0};
    for (size_t k = 1; k < n; ++k) lens.push_back(new_val(g, Ty::Int()));
    int64_t cur = new_val(g, Ty::Int());
    lens.push_back(cur);
    // Goes from the last push to the first, since each inserted increment shifts what follows it
    // in the block and would spoil positions still to be used.
    for (size_t k = n; k-- > 0;) {
        const PushAt& p = pushes[k];
        std::vector<Inst>& is = g.blocks[p.b].insts;
        int64_t v = is[p.at].b;
        Inst st = packed(-1, Opcode::Stx, {d, lens[k], v}, size, 0.0, "", -1);
        Inst inc = inst(lens[k + 1], Opcode::Add, {lens[k], one});
        is[p.at] = st;
        is.insert(is.begin() + p.at + 1, inc);
    }
    g.blocks[latch].term.args.at(ek).push_back(cur);
    Term& ht = g.blocks[lp.header].term;
    // A new block on the exit edge stores the length the header holds at that moment, then passes
    // on the edge's old arguments. A loop that runs zero rounds writes back the length it read.
    Block wb;
    wb.insts.push_back(packed(-1, Opcode::Store, {x, lp0}, 0, 0.0, "", -1));
    wb.term = jump_to(ht.targets.at(1), ht.args.at(1));
    // The number the block is about to get. ht points into g.blocks, so it must not be used after
    // the push_back below.
    ht.targets[1] = int64_t(g.blocks.size());
    ht.args[1] = {};
    g.blocks.push_back(std::move(wb));
    return g;
}

}  // namespace

// Tries each loop and each list in turn. The loop and dominator data come from f and still apply
// to g, because the rewrite only appends blocks and leaves the old numbers alone.
Func keep_lengths(const Func& f, bool polls, bool sized) {
    if (f.blocks.empty()) return f;
    std::vector<LoopInfo> loops = find_loops(f);
    std::vector<Def> defs = defs_of(f);
    Doms dom = dominators(f);
    Func g = f;
    for (const LoopInfo& lp : loops) {
        // One latch gives one place to hand the length back, and one exit gives one place to write
        // it.
        if (lp.pre < 0 || lp.latches.size() != 1 || lp.exits != 1) continue;
        if (g.blocks[lp.pre].term.kind != TermKind::Jump) continue;
        const Term& ht = g.blocks[lp.header].term;
        // The write-back is put on target 1 of the header, so that target must be the way out and
        // target 0 the way in.
        if (ht.kind != TermKind::Branch || !in_loop_pushes(lp, ht.targets[0]) || in_loop_pushes(lp, ht.targets[1])) continue;
        if (!calls_nothing_else(g, lp, polls, sized)) continue;
        int64_t latch = lp.latches[0];
        Ids lists;
        for (int64_t b : lp.blocks)
            for (const Inst& i : g.blocks[b].insts) {
                if (!unchecked_push(i) || i.n < 1) continue;
                int64_t x = i.a;
                if (x < 0 || size_t(x) >= defs.size()) continue;
                // The list has to exist in the preheader, where its address and length are read;
                // one made inside the loop does not.
                int64_t db = defs[x].block;
                if (db >= 0 && lp.member[db]) continue;
                if (std::find(lists.begin(), lists.end(), x) == lists.end()) lists.push_back(x);
            }
        // Several lists chain on the exit edge: each new write-back block jumps to the one placed
        // before it.
        for (int64_t x : lists) g = keep_length(g, dom, loops, lp, latch, x);
    }
    simplify_all(g);
    return g;
}

void keep_step(Func& f, Pipe& p) {
    // Runs only when both pipeline flags hold; the two switches decide whether polls are tolerated
    // and whether sized numbers count as scalars.
    if (p.can_reserve && p.plain_room) f = keep_lengths(f, p.sw.on("pushpoll"), p.sw.on("pushsized"));
}

}  // namespace zyl::mir
