// Room for a counted loop's pushes, made once before the loop: a call that
// reserves it, or a creation of the empty list rewritten to make it with
// that room from the start.
#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "mir/ir/verify.hpp"
#include "mir/opt/bounds/bce.hpp"

namespace zyl::mir {

int64_t konst_in(Func& g, int64_t block, int64_t k) {
    int64_t v = new_val(g, Ty::Int());
    g.blocks.at(block).insts.push_back(packed(v, Opcode::Const, {}, k, 0.0, "", -1));
    return v;
}

std::optional<int64_t> reserve_width(const Func& f, const std::vector<Def>& defs, const Inst& i) {
    if (i.opcode != Opcode::Call) return std::nullopt;
    if (i.name == "rt.list_push" || i.name == "rt.list_pushf") return 8;
    if (i.name == "rt.list_pushb") return 1;
    if (i.name == "rt.list_pushw") return 2;
    if (i.name == "rt.list_pushd") return 4;
    if ((i.name == "rt.flat_push" || i.name == "rt.flat_push_refs") && i.n > 1) return const_of(f, defs, i.arg(1));
    return std::nullopt;
}

namespace {

bool reads(const Term& t, int64_t x) {
    for (int64_t u : t.uses())
        if (u == x) return true;
    return false;
}

// Whether an instruction after position `from` up to `to` of block b reads x.
bool read_between(const Func& f, int64_t b, int64_t from, int64_t to, int64_t x) {
    const auto& is = f.blocks.at(b).insts;
    for (int64_t k = from + 1; k <= to && k < int64_t(is.size()); ++k)
        for (int64_t u : is[size_t(k)].operands())
            if (u == x) return true;
    return false;
}

bool made_for(const Func& f, const std::vector<Def>& defs, const Doms& doms, const LoopInfo& lp, const CountedLoop& c,
              int64_t x, int64_t per, int64_t size, int64_t extra, std::vector<Patch>& patches,
              std::set<int64_t>& patched, bool late_hi, bool hi_after, bool flat) {
    auto xi = inst_of(f, defs, x);
    if (!xi || xi->opcode != Opcode::Call || !is_list_new(xi->name) || xi->n != 1) return false;
    if (flat && xi->name != "rt.list_new") return false;
    auto room = const_of(f, defs, xi->a);
    if (!room || *room != 0) return false;
    auto lo = const_of(f, defs, c.lo);
    if (!lo) return false;
    const Def& d = defs.at(x);
    const Def& h = defs.at(c.hi);
    if (h.block < 0) return false;
    // A constant bound made after the list (`[0 for _ in 0..26]`) is made
    // again before it.
    std::optional<int64_t> hi_k;
    bool after = false;
    if (h.block == d.block ? !(h.at < d.at) : !doms.has(d.block, h.block)) {
        if (late_hi) hi_k = const_of(f, defs, c.hi);
        // A bound computed later in the block from other values (`[0 for _
        // in 0..y.len() + 1]`): the list is made after it instead.
        if (!hi_k && hi_after && h.block == d.block && !read_between(f, d.block, d.at, h.at, x)) after = true;
        if (!hi_k && !after) return false;
    }
    if (!patched.count(x)) {
        patched.insert(x);
        patches.push_back(Patch{d.block, d.at, *lo - extra, hi_k ? -1 : c.hi, per, size, hi_k.value_or(0), after, flat});
    }
    if (d.block != lp.pre) return false;
    const auto& is = f.blocks.at(d.block).insts;
    for (size_t k = size_t(d.at) + 1; k < is.size(); ++k)
        for (int64_t u : is[k].operands())
            if (u == x) return false;
    return !reads(f.blocks.at(d.block).term, x);
}

// The pushes onto x of the same kind and width that open the block the
// loop leaves to, before anything else reads x: the loop's room is made for
// them too (`tail`, iterations' worth, on top of the loop's own).
int64_t tail_pushes(const Func& f, const std::vector<Def>& defs, const LoopInfo& lp, int64_t x, int64_t width,
                    bool flat) {
    for (int64_t b : lp.blocks)
        for (int64_t s : f.blocks.at(b).term.targets) {
            if (lp.member.at(s)) continue;
            int64_t n = 0;
            for (const Inst& i : f.blocks.at(s).insts) {
                auto w = reserve_width(f, defs, i);
                bool push = w && i.n >= 1 && i.a == x && *w == width && is_push(i.name) != flat;
                if (push) {
                    n++;
                    continue;
                }
                for (int64_t u : i.operands())
                    if (u == x) return n;
            }
            return n;
        }
    return 0;
}

// Whether the straight run of blocks from s, outside the loop, records an
// error and returns, or never ends: a failing exit, taken at most once, so
// room made for every iteration is never made for nothing in a run that
// goes on.
bool fails_out(const Func& f, const LoopInfo& lp, int64_t s) {
    bool err = false;
    for (int steps = 0; steps < 16; ++steps) {
        if (s < 0 || lp.member.at(size_t(s))) return false;
        const Block& b = f.blocks.at(size_t(s));
        for (const Inst& i : b.insts)
            if (i.opcode == Opcode::Call && (i.name == "rt.err_tag" || i.name == "rt.err_trace")) err = true;
        if (b.term.kind == TermKind::Unreachable) return true;
        if (b.term.kind == TermKind::Return) return err;
        if (b.term.kind != TermKind::Jump) return false;
        s = b.term.targets.at(0);
    }
    return false;
}

// Whether the loop's exits other than the counted one's all fail.
bool other_exits_fail(const Func& f, const LoopInfo& lp, int64_t exit) {
    for (int64_t b : lp.blocks)
        for (int64_t t : f.blocks.at(size_t(b)).term.targets)
            if (!lp.member.at(size_t(t)) && t != exit && !fails_out(f, lp, t)) return false;
    return true;
}

// The lists the loop (nested loops too) may shrink: one that is cleared,
// popped or cut as it is filled (a batch written out every few thousand
// rows) holds far fewer than the loop's pushes, and room for all of them
// would stay held for the whole loop. A clear inlined from the runtime is
// a store through the list's header address.
Ids shrunk_in(const Func& f, const LoopInfo& lp) {
    static const std::set<std::string> cuts{"rt.list_clear",     "rt.list_clear_to", "rt.list_drop_front",
                                            "rt.list_drop_last", "rt.list_remove_at", "rt.list_truncate",
                                            "rt.flat_drop_front", "rt.flat_remove_at"};
    Ids out;
    std::map<int64_t, int64_t> header;
    for (int64_t b : lp.blocks)
        for (const Inst& i : f.blocks.at(size_t(b)).insts)
            if (i.opcode == Opcode::Prim && i.prim == Prim::ListAddr && i.n == 1) header[i.dst] = i.a;
    for (int64_t b : lp.blocks)
        for (const Inst& i : f.blocks.at(size_t(b)).insts) {
            if (i.opcode == Opcode::Call && i.n >= 1 && cuts.count(i.name)) out.push_back(i.a);
            if (i.opcode == Opcode::Prim && prim_plain_store(i.prim) && i.n >= 1 && header.count(i.a))
                out.push_back(header.at(i.a));
        }
    return out;
}

// Which turns of loop lp pass its block b once: 1 every turn, 2 some
// (under an `if`), 0 for the header and the blocks of an inner loop.
int turns_through(const Doms& doms, const std::vector<LoopInfo>& loops, const LoopInfo& lp, int64_t b) {
    if (b == lp.header) return 0;
    for (const LoopInfo& o : loops)
        if (o.header != lp.header && lp.member.at(o.header) && o.member.at(b)) return 0;
    for (int64_t l : lp.latches)
        if (!doms.has(l, b)) return 2;
    return 1;
}

// The pushes onto list x of width w in the loop's blocks that not every
// turn passes (under an `if`), outside its inner loops.
int64_t maybe_pushes(const Func& f, const std::vector<Def>& defs, const Doms& doms, const std::vector<LoopInfo>& loops,
                     const LoopInfo& lp, int64_t x, int64_t width) {
    int64_t n = 0;
    for (int64_t b : lp.blocks) {
        if (turns_through(doms, loops, lp, b) != 2) continue;
        for (const Inst& i : f.blocks[b].insts) {
            auto w = reserve_width(f, defs, i);
            if (w && i.n >= 1 && i.a == x && *w == width && is_push(i.name)) n++;
        }
    }
    return n;
}

}  // namespace

Func reserve_lists(const Func& f, bool tail, bool late_hi, bool hi_after, bool fail_exits, bool flat_for,
                   bool shrunk_skip, bool maybe_room) {
    if (f.blocks.empty()) return f;
    std::vector<LoopInfo> loops = find_loops(f);
    std::vector<Def> defs = defs_of(f);
    Doms doms = dominators(f);
    Func g = f;
    std::vector<Patch> patches;
    std::set<int64_t> patched;
    for (const LoopInfo& lp : loops) {
        if (lp.exits != 1 && !fail_exits) continue;
        auto c = counted_multi(f, defs, lp);
        if (!c || c->step >= 0 || c->q >= 0) continue;
        if (lp.exits != 1 && !other_exits_fail(f, lp, c->exit)) continue;
        Ids shrunk = shrunk_skip ? shrunk_in(f, lp) : Ids{};
        Ids lists;
        std::vector<int64_t> per, size;
        std::vector<bool> in_place, leaf;
        for (int64_t b : lp.blocks) {
            if (turns_through(doms, loops, lp, b) != 1) continue;
            for (const Inst& i : f.blocks[b].insts) {
                auto w = reserve_width(f, defs, i);
                if (!w || i.n < 1) continue;
                int64_t x = i.a;
                if (inside(defs, lp, x)) continue;
                if (std::find(shrunk.begin(), shrunk.end(), x) != shrunk.end()) continue;
                auto at = std::find(lists.begin(), lists.end(), x);
                size_t k = size_t(at - lists.begin());
                if (at == lists.end()) {
                    lists.push_back(x);
                    per.push_back(0);
                    size.push_back(*w);
                    in_place.push_back(!is_push(i.name));
                    leaf.push_back(true);
                }
                leaf[k] = leaf[k] && i.name != "rt.flat_push_refs";
                per[k] += 1;
            }
        }
        for (size_t k = 0; k < lists.size(); ++k) {
            if (per[k] > MAX_PER) continue;
            // Iterations' worth of room for the pushes after the loop: one
            // fewer from the low bound.
            int64_t more = tail ? tail_pushes(f, defs, lp, lists[k], size[k], in_place[k]) : 0;
            int64_t extra = std::min<int64_t>(MAX_PER, (more + per[k] - 1) / per[k]);
            // Records without references may be made with their room too,
            // in the list's own block when it is small (list_new_for_leaf).
            bool flat = in_place[k] && leaf[k] && size[k] > 0;
            // A list of numbers made for the loop also takes room for the
            // pushes under an `if` while that room sits in its own block
            // (per's high half, read by list_new_for_leaf): one that outgrew
            // it left the room dead beside storage of its own.
            int64_t made_per = per[k];
            if (maybe_room && !in_place[k]) {
                auto xi = inst_of(f, defs, lists[k]);
                if (xi && xi->opcode == Opcode::Call && std::string(list_new_for_of(xi->name)) == "rt.list_new_for_leaf") {
                    int64_t m = std::min<int64_t>(MAX_PER, maybe_pushes(f, defs, doms, loops, lp, lists[k], size[k]));
                    made_per += m << 32;
                }
            }
            if ((!in_place[k] || (flat_for && flat)) &&
                made_for(f, defs, doms, lp, *c, lists[k], made_per, size[k], extra, patches, patched, late_hi,
                         hi_after, flat))
                continue;
            int64_t p = lp.pre;
            int64_t lo = c->lo;
            if (extra > 0) {
                lo = new_val(g, Ty::Int());
                g.blocks[p].insts.push_back(packed(lo, Opcode::Sub, {c->lo, konst_in(g, p, extra)}, 0, 0.0, "", -1));
            }
            int64_t n_per = konst_in(g, p, per[k]);
            int64_t n_size = konst_in(g, p, size[k]);
            g.blocks[p].insts.push_back(packed(-1, Opcode::Call, {lists[k], lo, c->hi, n_per, n_size}, 0, 0.0,
                                               in_place[k] ? "rt.flat_reserve" : "rt.list_reserve", -1));
        }
    }
    std::vector<bool> applied(patches.size(), false);
    for (size_t round = 0; round < patches.size(); ++round) {
        size_t best = patches.size();
        for (size_t k = 0; k < patches.size(); ++k) {
            if (applied[k]) continue;
            if (best == patches.size() || patches[k].b > patches[best].b ||
                (patches[k].b == patches[best].b && patches[k].at > patches[best].at))
                best = k;
        }
        applied[best] = true;
        const Patch& pt = patches[best];
        int64_t n_lo = konst_in(g, pt.b, pt.lo);
        int64_t n_per = konst_in(g, pt.b, pt.per);
        int64_t n_size = konst_in(g, pt.b, pt.size);
        int64_t hi = pt.hi >= 0 ? pt.hi : konst_in(g, pt.b, pt.hi_k);
        int64_t made = pt.hi >= 0 ? 3 : 4;
        auto& is = g.blocks[pt.b].insts;
        std::vector<Inst> moved(is.end() - made, is.end());
        is.erase(is.end() - made, is.end());
        Inst call = is[pt.at];
        call.name = pt.flat ? "rt.list_new_for_leaf" : list_new_for_of(call.name);
        call = call.with_args({n_lo, hi, n_per, n_size});
        if (pt.after) {
            // Made right after its bound, which later patches may have moved.
            is.erase(is.begin() + pt.at);
            auto h = std::find_if(is.begin(), is.end(), [&](const Inst& i) { return i.dst == pt.hi; });
            moved.push_back(call);
            is.insert(h + 1, moved.begin(), moved.end());
            continue;
        }
        is[pt.at] = call;
        is.insert(is.begin() + pt.at, moved.begin(), moved.end());
    }
    return g;
}

}  // namespace zyl::mir
