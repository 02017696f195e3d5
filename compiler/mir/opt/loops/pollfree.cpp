// Loop polls that a checked list access already bounds: an innermost loop
// whose counter moves one way on every way round, and which checks an
// element at that counter on every way round against a length the loop
// cannot change, runs at most that many times before it traps or leaves.
// Such a loop is as short as a `for` loop over the list, which never polls;
// the enclosing loop or call cycle polls for it. So is an innermost loop
// whose counter starts at constants, grows by a small constant on every way
// back and is tested against a constant on every way round, when that
// allows few trips. An outer loop bounded the same ways keeps its poll
// only on the ways into its inner loops (sink_polls).
#include <algorithm>
#include <limits>
#include <map>
#include <optional>

#include "mir/ir/loops.hpp"
#include "mir/ir/verify.hpp"
#include "mir/opt/later.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

namespace {

// The constant c when v is p + c or p - c (as -c), else none.
std::optional<int64_t> offset_of(const Func& f, const std::vector<Def>& defs, int64_t v, int64_t p) {
    auto i = inst_of(f, defs, v);
    if (!i || i->argc() != 2) return std::nullopt;
    if (i->opcode == Opcode::Add) {
        if (i->a == p) return const_of(f, defs, i->b);
        if (i->b == p) return const_of(f, defs, i->a);
    }
    if (i->opcode == Opcode::Sub && i->a == p) {
        auto c = const_of(f, defs, i->b);
        if (c && *c != std::numeric_limits<int64_t>::min()) return -*c;
    }
    return std::nullopt;
}

// Whether v is at least 1: a loop header's parameter that enters as a
// positive constant and only grows by constants, as an outer counter does.
bool positive(const Func& f, const std::vector<Def>& defs, const std::vector<LoopInfo>& loops, int64_t v) {
    if (v < 0 || size_t(v) >= defs.size() || defs[v].at >= 0 || defs[v].block < 0) return false;
    int64_t h = defs[v].block;
    const LoopInfo* of = nullptr;
    for (const LoopInfo& o : loops)
        if (o.header == h) of = &o;
    if (!of) return false;
    int64_t k = param_index(f.blocks[h], v);
    if (k < 0) return false;
    bool entered = false;
    for (size_t b = 0; b < f.blocks.size(); ++b) {
        const Term& t = f.blocks[b].term;
        for (size_t e = 0; e < t.targets.size(); ++e) {
            if (t.targets[e] != h) continue;
            if (size_t(k) >= t.args[e].size()) return false;
            int64_t a = t.args[e][size_t(k)];
            if (of->member[b]) {
                auto c = offset_of(f, defs, a, v);
                if (!c || *c < 0) return false;
            } else {
                auto c = const_of(f, defs, a);
                if (!c || *c < 1) return false;
                entered = true;
            }
        }
    }
    return entered;
}

// Values that are not zero where a loop starts: the divisors of checked
// divisions in blocks that dominate its header, as `(lo + p - 1) / p`
// before a walk by p (a zero divisor traps there).
struct Divisors {
    std::map<int64_t, Ids> by;  // value -> the blocks that divide by it
    const Doms* dom = nullptr;

    bool nonzero(const LoopInfo& lp, int64_t v) const {
        auto it = by.find(v);
        if (it == by.end()) return false;
        return std::any_of(it->second.begin(), it->second.end(), [&](int64_t b) { return dom->has(lp.header, b); });
    }
};

Divisors divisors_of(const Func& f, const Doms& dom) {
    Divisors d;
    d.dom = &dom;
    for (size_t b = 0; b < f.blocks.size(); ++b)
        for (const Inst& i : f.blocks[b].insts)
            if ((i.opcode == Opcode::Div || i.opcode == Opcode::Rem) && i.site >= 0 && i.argc() == 2)
                d.by[i.b].push_back(int64_t(b));
    return d;
}

// The sign of a step by a value the loop keeps that is not zero but whose
// sign is not known: the same value on every way back still moves the
// counter one way.
constexpr int SOME_SIGN = 2;

// +1 or -1 when v is p moved by a non-zero constant or by a positive value
// the loop keeps, SOME_SIGN (and the step in *by) when moved by a value the
// loop keeps that `divs` knows is not zero, else 0.
int step_sign(const Func& f, const std::vector<Def>& defs, const std::vector<LoopInfo>& loops, const LoopInfo& lp,
              int64_t v, int64_t p, const Divisors* divs, int64_t* by) {
    if (auto c = offset_of(f, defs, v, p)) return *c == 0 ? 0 : (*c > 0 ? 1 : -1);
    auto i = inst_of(f, defs, v);
    if (!i || i->opcode != Opcode::Add || i->argc() != 2) return 0;
    int64_t s = i->a == p ? i->b : (i->b == p ? i->a : -1);
    if (s < 0 || inside(defs, lp, s)) return 0;
    if (positive(f, defs, loops, s)) return 1;
    if (!divs || !divs->nonzero(lp, s)) return 0;
    *by = s;
    return SOME_SIGN;
}

// The header's parameters that every way back moves the same way, by a
// constant or a positive value the loop keeps: each takes distinct values,
// one per way round.
std::vector<bool> counters(const Func& f, const std::vector<Def>& defs, const std::vector<LoopInfo>& loops,
                           const LoopInfo& lp, const Divisors* divs) {
    const Block& h = f.blocks[lp.header];
    std::vector<bool> out(h.params.size(), !lp.latches.empty());
    if (h.params.empty()) return out;
    std::vector<int> sign(h.params.size(), 0);
    std::vector<int64_t> step(h.params.size(), -1);
    for (int64_t l : lp.latches) {
        const Term& t = f.blocks[l].term;
        for (size_t e = 0; e < t.targets.size(); ++e) {
            if (t.targets[e] != lp.header) continue;
            const Ids& args = t.args[e];
            for (size_t k = 0; k < h.params.size(); ++k) {
                if (!out[k]) continue;
                int64_t by = -1;
                int s = k < args.size() ? step_sign(f, defs, loops, lp, args[k], h.params[k], divs, &by) : 0;
                if (s == SOME_SIGN && step[k] >= 0 && step[k] != by) s = 0;
                if (s == SOME_SIGN) step[k] = by;
                if (s == 0 || (sign[k] != 0 && sign[k] != s)) {
                    out[k] = false;
                    continue;
                }
                sign[k] = s;
            }
        }
    }
    return out;
}

// Whether a list's length may change inside the loop: through a call (a
// push, or anything a callee does) or a store into a list's header.
bool lengths_change(const Func& f, const LoopInfo& lp) {
    for (int64_t b : lp.blocks)
        for (const Inst& i : f.blocks[b].insts) {
            if (i.opcode == Opcode::Call && !is_poll(i.name)) return true;
            if (i.opcode == Opcode::Icall || i.opcode == Opcode::Prim) return true;
            if (i.opcode == Opcode::Store && i.a >= 0 && f.vals[i.a].tag == TyTag::List) return true;
        }
    return false;
}

// The most trips a loop may make and still leave its polls to its enclosing
// loop, and the largest step its counter may take: few, so the stretch
// between two polls stays short for a collection that waits to stop the
// world.
constexpr int64_t FEW_TRIPS = 256;

// The trips of a loop whose header parameter p enters as constants, grows by
// a constant of 1..FEW_TRIPS on every way back, and leaves unless p < k (or
// p <= k) with k constant, in a block every way round passes.
// The least value the header parameter q of loop o takes: the least of the
// constants it enters with, when no way back moves it down.
std::optional<int64_t> floor_of(const Func& f, const std::vector<Def>& defs, const LoopInfo& o, int64_t q) {
    int64_t k = param_index(f.blocks[o.header], q);
    if (k < 0) return std::nullopt;
    std::optional<int64_t> lo;
    for (size_t b = 0; b < f.blocks.size(); ++b) {
        const Term& t = f.blocks[b].term;
        for (size_t e = 0; e < t.targets.size(); ++e) {
            if (t.targets[e] != o.header) continue;
            if (size_t(k) >= t.args[e].size()) return std::nullopt;
            auto c = o.member[b] ? offset_of(f, defs, t.args[e][size_t(k)], q) : const_of(f, defs, t.args[e][size_t(k)]);
            if (!c || (o.member[b] && *c < 0)) return std::nullopt;
            if (!o.member[b]) lo = lo ? std::min(*lo, *c) : *c;
        }
    }
    return lo;
}

// The least value v may take when it is a constant, or the counter of a
// loop around lp plus a constant (as `j := i + 1` starts an inner loop).
std::optional<int64_t> start_floor(const Func& f, const std::vector<Def>& defs, const std::vector<LoopInfo>* loops,
                                   const LoopInfo& lp, int64_t v) {
    if (auto c = const_of(f, defs, v)) return c;
    if (!loops) return std::nullopt;
    for (const LoopInfo& o : *loops) {
        if (o.header == lp.header || !o.member[size_t(lp.header)]) continue;
        for (int64_t q : f.blocks[o.header].params) {
            auto c = offset_of(f, defs, v, q);
            if (!c) continue;
            auto lo = floor_of(f, defs, o, q);
            int64_t at = 0;
            if (lo && !__builtin_add_overflow(*lo, *c, &at)) return at;
        }
    }
    return std::nullopt;
}

// With loops, a start may be an outer counter plus a constant.
bool few_trips(const Func& f, const std::vector<Def>& defs, const Doms& dom, const EdgesInto& into,
               const LoopInfo& lp, const std::vector<LoopInfo>* loops = nullptr) {
    const Block& h = f.blocks[lp.header];
    if (lp.latches.empty()) return false;
    for (size_t k = 0; k < h.params.size(); ++k) {
        int64_t p = h.params[k];
        std::optional<int64_t> lo;
        bool ok = true;
        for (auto [b, e] : into[size_t(lp.header)]) {
            const Term& t = f.blocks[size_t(b)].term;
            if (k >= t.args[e].size()) {
                ok = false;
            } else if (lp.member[size_t(b)]) {
                auto c = offset_of(f, defs, t.args[e][k], p);
                ok = c && *c >= 1 && *c <= FEW_TRIPS;
            } else {
                auto c = start_floor(f, defs, loops, lp, t.args[e][k]);
                ok = c.has_value();
                if (ok) lo = lo ? std::min(*lo, *c) : *c;
            }
            if (!ok) break;
        }
        if (!ok || !lo) continue;
        for (int64_t b : lp.blocks) {
            bool every = true;
            for (int64_t l : lp.latches) every = every && dom.has(l, b);
            const Term& t = f.blocks[b].term;
            if (!every || t.kind != TermKind::Branch || t.targets.size() != 2) continue;
            if (!lp.member[t.targets[0]] || lp.member[t.targets[1]]) continue;
            auto c = inst_of(f, defs, t.cond);
            if (!c || (c->opcode != Opcode::Lt && c->opcode != Opcode::Le) || c->argc() != 2 || c->a != p) continue;
            auto hi = const_of(f, defs, c->b);
            if (!hi || *lo > std::numeric_limits<int64_t>::max() - FEW_TRIPS ||
                *lo < std::numeric_limits<int64_t>::min() + FEW_TRIPS || *hi > *lo + FEW_TRIPS ||
                *hi < *lo - FEW_TRIPS)
                continue;
            return true;
        }
    }
    return false;
}

// Whether x is p plus or minus a value the loop keeps: distinct for
// distinct p, as a counter less the start of a window is.
bool moved_by_kept(const Func& f, const std::vector<Def>& defs, const LoopInfo& lp, int64_t x, int64_t p) {
    auto i = inst_of(f, defs, x);
    if (!i || i->argc() != 2) return false;
    if (i->opcode == Opcode::Add)
        return (i->a == p && !inside(defs, lp, i->b)) || (i->b == p && !inside(defs, lp, i->a));
    return i->opcode == Opcode::Sub && i->a == p && !inside(defs, lp, i->b);
}

// divs: with the `pollstep` switch, the values known not to be zero, for
// counters that step by them and indexes that are a counter moved by a
// value the loop keeps.
bool bounded(const Func& f, const std::vector<Def>& defs, const Doms& dom, const EdgesInto& into,
             const std::vector<LoopInfo>& loops, const LoopInfo& lp, bool few, bool stores, bool nested_few,
             const Divisors* divs) {
    if (few && few_trips(f, defs, dom, into, lp, nested_few ? &loops : nullptr)) return true;
    const Block& h = f.blocks[lp.header];
    std::vector<bool> ctr = counters(f, defs, loops, lp, divs);
    // The index is a counter, or a counter plus a constant.
    auto counted = [&](int64_t x) {
        for (size_t k = 0; k < h.params.size(); ++k) {
            if (!ctr[k]) continue;
            if (x == h.params[k] || offset_of(f, defs, x, h.params[k])) return true;
            if (divs && moved_by_kept(f, defs, lp, x, h.params[k])) return true;
        }
        return false;
    };
    bool kept = !lengths_change(f, lp);
    for (int64_t b : lp.blocks) {
        bool every = true;
        for (int64_t l : lp.latches) every = every && dom.has(l, b);
        if (!every) continue;
        for (const Inst& i : f.blocks[b].insts) {
            if (i.site < 0 && i.opcode != Opcode::Stx) continue;
            if (i.opcode == Opcode::Bounds && i.argc() == 2 && counted(i.a)) {
                // A length read before the loop stays what it was.
                auto n = inst_of(f, defs, i.b);
                if (n && n->opcode == Opcode::Len && (kept || !inside(defs, lp, i.b))) return true;
            }
            if ((i.opcode == Opcode::Get || i.opcode == Opcode::Set) && i.argc() >= 2 && counted(i.b) && kept &&
                !inside(defs, lp, i.a))
                return true;
            // An unchecked store at the counter into storage the loop keeps
            // stays within room made before it, as a fill's stores do.
            if (stores && i.opcode == Opcode::Stx && i.argc() == 3 && counted(i.b) && !inside(defs, lp, i.a))
                return true;
        }
    }
    return false;
}

bool polls_in(const Block& b) {
    return std::any_of(b.insts.begin(), b.insts.end(), [](const Inst& i) { return i.opcode == Opcode::Call && is_poll(i.name); });
}

// The loops of lp one level down: no other loop of lp holds them.
std::vector<const LoopInfo*> children(const std::vector<LoopInfo>& loops, const LoopInfo& lp) {
    auto within = [](const LoopInfo& in, const LoopInfo& out) {
        return in.header != out.header && out.member[size_t(in.header)];
    };
    std::vector<const LoopInfo*> out;
    for (const LoopInfo& c : loops) {
        if (!within(c, lp)) continue;
        bool deeper = false;
        for (const LoopInfo& d : loops) deeper = deeper || (within(c, d) && within(d, lp));
        if (!deeper) out.push_back(&c);
    }
    return out;
}

// An outer loop that the same bound holds to at most a list's length of
// trips needs no poll of its own on the trips that enter no inner loop:
// they are as short as a walk of the list. Its poll goes to the way into
// each inner loop that no longer polls itself, so that what runs between
// two polls is that walk and one run of an inner loop. A sieve's scan for
// the next unmarked number then runs as tight as C's.
// few: the loops of few trips. An inner loop of few trips in an outer
// loop of few trips is one short stretch with it: it takes no poll.
void sink_polls(Func& f, const std::vector<LoopInfo>& loops, const std::vector<const LoopInfo*>& outer,
                const std::vector<bool>& few) {
    auto few_of = [&](const LoopInfo* lp) { return few[size_t(lp - loops.data())]; };
    auto is_poll_call = [](const Inst& i) { return i.opcode == Opcode::Call && is_poll(i.name); };
    // Every header's poll goes first: an outer loop's inner loop may be
    // one of them.
    std::vector<std::pair<const LoopInfo*, Inst>> moved;
    for (const LoopInfo* lp : outer) {
        std::vector<Inst>& hin = f.blocks[size_t(lp->header)].insts;
        auto at = std::find_if(hin.begin(), hin.end(), is_poll_call);
        if (at == hin.end()) continue;
        moved.emplace_back(lp, *at);
        hin.erase(at);
    }
    for (const auto& [lp, poll] : moved)
        for (const LoopInfo* c : children(loops, *lp)) {
            if (polls_in(f.blocks[size_t(c->header)])) continue;
            if (few_of(lp) && few_of(c) && is_innermost(loops, *c)) continue;
            for (int64_t p : lp->blocks) {
                if (c->member[size_t(p)]) continue;
                for (size_t e = 0; e < f.blocks[size_t(p)].term.targets.size(); ++e) {
                    Term& t = f.blocks[size_t(p)].term;
                    if (t.targets[e] != c->header) continue;
                    if (t.kind == TermKind::Jump) {
                        f.blocks[size_t(p)].insts.push_back(poll);
                        continue;
                    }
                    // A way in among others gets a block of its own.
                    Term to = jump_to(c->header, t.args[e]);
                    t.targets[e] = int64_t(f.blocks.size());
                    t.args[e] = {};
                    f.blocks.emplace_back(Ids{}, std::vector<Inst>{poll}, std::move(to));
                }
            }
        }
}

void drop_polls(Func& f, const OptSwitches& sw, bool stores) {
    if (f.blocks.empty()) return;
    std::vector<LoopInfo> loops = find_loops(f);
    if (loops.empty()) return;
    std::vector<Def> defs = defs_of(f);
    Doms dom = dominators(f);
    std::vector<bool> drop(f.blocks.size(), false);
    std::vector<const LoopInfo*> outer;
    bool nested_few = sw.on("pollfew") && sw.on("pollfewnest");
    std::vector<bool> few(loops.size(), false);
    EdgesInto into = edges_into(f);
    for (size_t k = 0; k < loops.size() && nested_few; ++k) few[k] = few_trips(f, defs, dom, into, loops[k], &loops);
    std::optional<Divisors> divs;
    if (sw.on("pollstep")) divs = divisors_of(f, dom);
    for (const LoopInfo& lp : loops) {
        bool inner = is_innermost(loops, lp);
        if (!inner && !sw.on("pollnest")) continue;
        if (!bounded(f, defs, dom, into, loops, lp, sw.on("pollfew"), stores, nested_few, divs ? &*divs : nullptr))
            continue;
        if (!inner) {
            outer.push_back(&lp);
            continue;
        }
        for (int64_t b : lp.blocks) drop[b] = true;
    }
    // Removed once every loop is decided: the definitions name positions.
    for (size_t b = 0; b < f.blocks.size(); ++b)
        if (drop[b])
            std::erase_if(f.blocks[b].insts, [](const Inst& i) { return i.opcode == Opcode::Call && is_poll(i.name); });
    sink_polls(f, loops, outer, few);
}

}  // namespace

void drop_bounded_polls(Func& f, const OptSwitches& sw) { drop_polls(f, sw, false); }

void drop_stored_polls(Func& f, const OptSwitches& sw) { drop_polls(f, sw, true); }

}  // namespace zyl::mir
