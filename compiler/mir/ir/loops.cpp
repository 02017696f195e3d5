/*
 * Finds the natural loops of a function's block graph and answers questions about them: where a
 * value is defined, whether a loop counts up to a bound, which values are read after it. It also
 * holds one rewrite, which moves constants in front of loops. Loops come from a cheap walk that
 * rules most functions out, then a per-thread memory of the last answer, then the dominator tree.
 * The queries take a table of definitions and a loop made for the same function. Both refer to
 * blocks and instructions by index, so an edit that moves either makes them out of date.
 */
#include "mir/ir/loops.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>

#include "host/text.hpp"
#include "mir/ir/verify.hpp"

namespace zyl::mir {

// One pass over the blocks fills a table indexed by value number. A block parameter gets position
// -1, which tells it from an instruction's result. A value that nothing defines keeps the default
// entry.
std::vector<Def> defs_of(const Func& f) {
    std::vector<Def> out(f.vals.size());
    for (size_t b = 0; b < f.blocks.size(); ++b) {
        for (int64_t p : f.blocks[b].params) out.at(p) = Def{int64_t(b), -1};
        const auto& is = f.blocks[b].insts;
        for (size_t k = 0; k < is.size(); ++k)
            if (is[k].dst >= 0) out.at(is[k].dst) = Def{int64_t(b), int64_t(k)};
    }
    return out;
}

// Gives a copy of the defining instruction, and nothing for a block parameter or an undefined
// value. The table must match `f` as it stands now: an instruction inserted earlier in the block
// would shift the position and fetch the wrong one.
std::optional<Inst> inst_of(const Func& f, const std::vector<Def>& defs, int64_t v) {
    const Def& d = defs.at(v);
    if (d.block < 0 || d.at < 0) return std::nullopt;
    return f.blocks.at(d.block).insts.at(d.at);
}

// Looks at the direct definition only. A Copy of a constant is not followed, so it does not count
// as one here.
std::optional<int64_t> const_of(const Func& f, const std::vector<Def>& defs, int64_t v) {
    auto i = inst_of(f, defs, v);
    if (i && i->opcode == Opcode::Const) return i->imm;
    return std::nullopt;
}

int64_t param_index(const Block& b, int64_t v) {
    for (size_t k = 0; k < b.params.size(); ++k)
        if (b.params[k] == v) return int64_t(k);
    return -1;
}

// Types and names grow together, since both are indexed by value number. A definition table made
// earlier does not cover the new value.
int64_t new_val(Func& f, const Ty& t) {
    f.vals.push_back(t);
    f.names.push_back("");
    return int64_t(f.vals.size()) - 1;
}

// The form for values that may be absent (-1) or newer than the table, where const_of would throw
// on the lookup.
std::optional<int64_t> cst(const Func& f, const std::vector<Def>& defs, int64_t v) {
    if (v < 0 || v >= int64_t(defs.size())) return std::nullopt;
    return const_of(f, defs, v);
}

// An upper bound for a value that is a non-negative constant, or that `passed` lists constants
// for. With 3 and 8 listed the answer is 8; with 3 and -1 there is none, as one negative constant
// voids the bound.
std::optional<int64_t> largest_const(const Func& f, const std::vector<Def>& defs, const PassedConsts& passed,
                                     int64_t v) {
    if (auto c = const_of(f, defs, v)) {
        if (*c >= 0) return c;
        return std::nullopt;
    }
    auto it = passed.find(v);
    if (it == passed.end() || it->second.empty()) return std::nullopt;
    int64_t best = -1;
    for (int64_t c : it->second) {
        if (c < 0) return std::nullopt;
        best = std::max(best, c);
    }
    return best;
}

namespace {

// False only where find_loops finds none: no edge reaches back to a block
// still open on a walk from the entry, and no block the entry never reaches
// has an edge (each such edge counts as a loop's). Most functions loop
// nowhere, and the question is asked thousands of times a build.
bool may_have_loops(const Func& f) {
    size_t n = f.blocks.size();
    // 0: not seen, 1: on the walk, 2: done.
    std::vector<char> state(n, 0);
    // Each entry is a block and the index of its next edge to follow. The stack is explicit so
    // that deep control flow can't exhaust the call stack.
    std::vector<std::pair<int64_t, size_t>> walk;
    walk.reserve(n);
    walk.emplace_back(0, 0);
    state[0] = 1;
    while (!walk.empty()) {
        auto& [b, k] = walk.back();
        const Ids& ts = f.blocks[b].term.targets;
        if (k == ts.size()) {
            state[b] = 2;
            walk.pop_back();
            continue;
        }
        // The edge index is advanced through the reference before anything is pushed; the
        // references to the top entry are not used after that.
        int64_t t = ts[k++];
        // A target outside the function also answers true: the quick test claims "no loops" only
        // when it is sure.
        if (t < 0 || t >= int64_t(n) || state[t] == 1) return true;
        if (state[t] == 0) {
            state[t] = 1;
            walk.emplace_back(t, 0);
        }
    }
    for (size_t b = 0; b < n; ++b)
        if (state[b] == 0 && !f.blocks[b].term.targets.empty()) return true;
    return false;
}

// What find_loops reads of a function: each block's terminator kind and
// targets.
void cfg_shape(const Func& f, Ids& out) {
    // The counts make the flat list unambiguous. Block 0 jumping to block 1, which has no targets,
    // gives 2, kind, 1, 1, kind, 0. Without the target counts two different graphs could give the
    // same list.
    out.clear();
    out.push_back(int64_t(f.blocks.size()));
    for (const Block& b : f.blocks) {
        out.push_back(int64_t(b.term.kind));
        out.push_back(int64_t(b.term.targets.size()));
        out.insert(out.end(), b.term.targets.begin(), b.term.targets.end());
    }
}

std::vector<LoopInfo> natural_loops(const Func& f);

}  // namespace

// The back end asks again and again of one function whose blocks it has
// not changed: the last answer of this thread is kept with the shape it
// answered for.
std::vector<LoopInfo> find_loops(const Func& f) {
    size_t n = f.blocks.size();
    if (n == 0 || !may_have_loops(f)) return {};
    // An empty remembered shape matches nothing, because a real shape starts with its block count.
    thread_local Ids last_shape, shape;
    thread_local std::vector<LoopInfo> last;
    cfg_shape(f, shape);
    // Edits to instructions alone keep the answer valid. If natural_loops comes to read more than
    // terminator kinds and targets, cfg_shape must record that too, or this returns loops of
    // another function.
    if (shape == last_shape) return last;
    last = natural_loops(f);
    // Swapping rather than copying leaves the old buffer in `shape` for the next call to refill.
    std::swap(last_shape, shape);
    return last;
}

namespace {

// An edge from b to h closes a loop when h dominates b; the loop is h plus all blocks that reach b
// without passing h. For 0 to 1, 1 to 2 or 3, and 2 to 1, the edge from 2 gives header 1, latch 2,
// blocks 1 and 2, `pre` 0 and one exit.
std::vector<LoopInfo> natural_loops(const Func& f) {
    std::vector<LoopInfo> loops;
    size_t n = f.blocks.size();
    Doms dom = dominators(f);
    std::vector<Ids> preds(n);
    for (size_t b = 0; b < n; ++b)
        for (int64_t t : f.blocks[b].term.targets) preds.at(t).push_back(int64_t(b));
    std::unordered_map<int64_t, size_t> by_header;
    for (size_t b = 0; b < n; ++b) {
        for (int64_t h : f.blocks[b].term.targets) {
            // An unreachable block counts as dominated by everything, so each of its edges passes
            // this test.
            if (!dom.has(int64_t(b), h)) continue;
            auto it = by_header.find(h);
            size_t li;
            // Back edges to one header share one loop, so a header identifies its loop.
            if (it == by_header.end()) {
                LoopInfo lp;
                lp.header = h;
                lp.member.assign(n, false);
                lp.member[h] = true;
                lp.blocks.push_back(h);
                loops.push_back(lp);
                li = loops.size() - 1;
                by_header[h] = li;
            } else {
                li = it->second;
            }
            // Taken by index after the push, which may have moved the vector's elements.
            LoopInfo& lp = loops[li];
            lp.latches.push_back(int64_t(b));
            // Walks predecessors backwards from the latch. The header is already a member, so the
            // walk stops there; for a block that jumps to itself it ends at once.
            Ids work{int64_t(b)};
            while (!work.empty()) {
                int64_t x = work.back();
                work.pop_back();
                if (lp.member[x]) continue;
                lp.member[x] = true;
                lp.blocks.push_back(x);
                for (int64_t p : preds[x]) work.push_back(p);
            }
        }
    }
    for (LoopInfo& lp : loops) {
        // Gathered in walk order; readers expect block order.
        std::sort(lp.blocks.begin(), lp.blocks.end());
        Ids outside;
        for (int64_t p : preds[lp.header])
            if (!lp.member[p]) outside.push_back(p);
        // `pre` is set only when a single edge enters from outside and its block does nothing but
        // jump to the header. Code appended to that block then runs just before the loop and on no
        // other path.
        if (outside.size() == 1 && f.blocks[outside[0]].term.kind == TermKind::Jump) lp.pre = outside[0];
        // Counts edges, not blocks: two edges that leave for the same block are two exits.
        for (int64_t b : lp.blocks)
            for (int64_t t : f.blocks[b].term.targets)
                if (!lp.member[t]) lp.exits += 1;
    }
    return loops;
}

}  // namespace

// Keeps the edge's index beside its source block, so a block that branches to the same target
// twice appears twice, and the arguments of each edge can be told apart.
EdgesInto edges_into(const Func& f) {
    EdgesInto into(f.blocks.size());
    for (size_t b = 0; b < f.blocks.size(); ++b) {
        const Term& t = f.blocks[b].term;
        for (size_t e = 0; e < t.targets.size(); ++e) into[size_t(t.targets[e])].push_back({int64_t(b), e});
    }
    return into;
}

// A loop is not innermost when it contains the header of another one.
bool is_innermost(const std::vector<LoopInfo>& loops, const LoopInfo& lp) {
    for (const LoopInfo& o : loops)
        if (o.header != lp.header && lp.member.at(o.header)) return false;
    return true;
}

bool inside(const std::vector<Def>& defs, const LoopInfo& lp, int64_t v) {
    // A value made after the table was built counts as outside the loop.
    if (v < 0 || size_t(v) >= defs.size()) return false;
    int64_t b = defs[v].block;
    return b >= 0 && b < int64_t(lp.member.size()) && lp.member[b];
}

// Looks only at blocks outside the loop. A value handed over as an argument on an exit edge is
// read by the loop's own terminator, so it does not count.
bool used_outside(const Func& f, const LoopInfo& lp, int64_t v) {
    for (size_t b = 0; b < f.blocks.size(); ++b) {
        if (lp.member[b]) continue;
        for (const Inst& i : f.blocks[b].insts)
            for (int64_t o : i.operands())
                if (o == v) return true;
        for (int64_t o : f.blocks[b].term.uses())
            if (o == v) return true;
    }
    return false;
}

namespace {

bool is_const_one(const Func& f, const std::vector<Def>& defs, int64_t v) {
    auto c = const_of(f, defs, v);
    return c && *c == 1;
}

}  // namespace

// Recognises a loop whose header tests `i < hi` and goes on while it holds, with `i` a header
// parameter raised by the same step on each back edge. The limit is either fixed outside the loop
// or a second header parameter that falls by one per round. Other ways out of the body are
// allowed. Any departure from the pattern gives nothing.
std::optional<CountedLoop> counted_multi(const Func& f, const std::vector<Def>& defs, const LoopInfo& lp) {
    // The start values are read from the jump that enters the loop, so that block must exist.
    if (lp.pre < 0) return std::nullopt;
    const Block& h = f.blocks.at(lp.header);
    const Term& t = h.term;
    if (t.kind != TermKind::Branch || t.targets.size() != 2 || !lp.member.at(t.targets[0]) || lp.member.at(t.targets[1]))
        return std::nullopt;
    if (t.cond < 0) return std::nullopt;
    const Def& cd = defs.at(t.cond);
    auto ci = inst_of(f, defs, t.cond);
    // The compare must be made in the header itself. `hi > i` is read as `i < hi`, with the
    // operands swapped.
    if (!ci || cd.block != lp.header || (ci->opcode != Opcode::Lt && ci->opcode != Opcode::Gt)) return std::nullopt;
    CountedLoop out;
    bool lt = ci->opcode == Opcode::Lt;
    int64_t counter = lt ? ci->a : ci->b;
    out.hi = lt ? ci->b : ci->a;
    out.k = param_index(h, counter);
    if (out.k < 0) return std::nullopt;
    out.p = counter;
    const Block& pre = f.blocks.at(lp.pre);
    if (pre.term.kind != TermKind::Jump || pre.term.args.empty()) return std::nullopt;
    const Ids& entry = pre.term.args[0];
    // Collects what each back edge passes for one header parameter. A latch may also branch
    // elsewhere, so only its edges to the header are read.
    auto back_args = [&](int64_t idx, std::vector<int64_t>& out_vals) {
        for (int64_t l : lp.latches) {
            const Term& lt = f.blocks.at(l).term;
            for (size_t e = 0; e < lt.targets.size(); ++e)
                if (lt.targets[e] == lp.header) {
                    if (idx >= int64_t(lt.args.at(e).size())) return false;
                    out_vals.push_back(lt.args[e][idx]);
                }
        }
        return true;
    };
    // The falling limit: from 0 and 10 the tests are 0 < 10, 1 < 9, up to 4 < 6, and 5 < 5 ends
    // the loop after five rounds. `bound` is the limit on entry, 10, and `q` the parameter that
    // falls.
    if (inside(defs, lp, out.hi)) {
        int64_t kq = param_index(h, out.hi);
        if (kq < 0 || out.hi == counter || kq >= int64_t(entry.size())) return std::nullopt;
        out.bound = entry[kq];
        if (inside(defs, lp, out.bound)) return std::nullopt;
        std::vector<int64_t> passed;
        if (!back_args(kq, passed)) return std::nullopt;
        for (int64_t a : passed) {
            auto d = inst_of(f, defs, a);
            if (!d || d->opcode != Opcode::Sub || d->a != out.hi || !is_const_one(f, defs, d->b)) return std::nullopt;
        }
        out.q = out.hi;
    } else {
        out.q = -1;
        out.bound = out.hi;
    }
    if (out.k >= int64_t(entry.size())) return std::nullopt;
    out.lo = entry[out.k];
    // A constant start must not be negative. Any other start must be an Int defined outside the
    // loop.
    if (auto c = const_of(f, defs, out.lo)) {
        if (*c < 0) return std::nullopt;
    } else if (inside(defs, lp, out.lo) || f.vals.at(out.lo).tag != TyTag::Int) {
        return std::nullopt;
    }
    std::vector<int64_t> steps;
    if (!back_args(out.k, steps)) return std::nullopt;
    // The back edges must agree: all add the constant one, or all add the same Int value from
    // outside the loop. A falling limit allows only steps of one.
    bool unit = false, variable = false;
    int64_t s_val = -1;
    for (int64_t a : steps) {
        auto d = inst_of(f, defs, a);
        if (!d || d->opcode != Opcode::Add || d->a != counter) return std::nullopt;
        int64_t s = d->b;
        // The counter must be the left operand of the Add. A constant step of 2 is accepted as a
        // variable step if its definition lies outside the loop.
        if (is_const_one(f, defs, s)) {
            if (variable) return std::nullopt;
            unit = true;
        } else {
            if (unit || out.q != -1 || inside(defs, lp, s) || f.vals.at(s).tag != TyTag::Int) return std::nullopt;
            if (variable && s != s_val) return std::nullopt;
            variable = true;
            s_val = s;
        }
    }
    // `step` is a value number, not an amount; -1 stands for a step of one.
    out.step = variable ? s_val : -1;
    out.body = t.targets[0];
    out.exit = t.targets[1];
    out.exit_edge = 1;
    return out;
}

std::optional<CountedLoop> counted_one_exit(const Func& f, const std::vector<Def>& defs, const LoopInfo& lp) {
    // The header's test is itself an exit, so a count of one means that no other edge leaves the
    // loop.
    if (lp.exits != 1) return std::nullopt;
    return counted_multi(f, defs, lp);
}

namespace {

// minus zero counts as zero, NaN as non-zero
bool nonzero_fconst(const Inst& i) { return i.opcode == Opcode::Fconst && !(i.fimm == 0.0); }

}  // namespace

// Appends to the end of `pre`, so the value is ready before the loop starts. The result is defined
// by a Copy, so inst_of does not show it as a constant.
int64_t hold_one(Func& g, int64_t pre, double x) {
    int64_t c = new_val(g, Ty::Float());
    int64_t h = new_val(g, Ty::Float());
    auto& is = g.blocks.at(pre).insts;
    is.push_back(packed(c, Opcode::Fconst, {}, 0, x, "", -1));
    is.push_back(packed(h, Opcode::Copy, {c}, 0, 0.0, "", -1));
    return h;
}

namespace {

int64_t hold_int(Func& g, int64_t pre, int64_t k) {
    int64_t c = new_val(g, Ty::Int());
    int64_t h = new_val(g, Ty::Int());
    auto& is = g.blocks.at(pre).insts;
    is.push_back(packed(c, Opcode::Const, {}, k, 0.0, "", -1));
    is.push_back(packed(h, Opcode::Copy, {c}, 0, 0.0, "", -1));
    return h;
}

// The opcodes whose int operands the back ends take in a register when no
// immediate form fits.
bool reads_int_operand(Opcode op) {
    switch (op) {
        case Opcode::Add: case Opcode::Sub: case Opcode::Mul: case Opcode::Band: case Opcode::Bor:
        case Opcode::Bxor: case Opcode::Eq: case Opcode::Ne: case Opcode::Lt: case Opcode::Le: case Opcode::Gt:
        case Opcode::Ge: return true;
        default: return false;
    }
}

// A few registers at most go to int constants, the rest stay the loop's.
constexpr size_t MAX_HELD_FLOATS = 6;
// Both limits are per loop; the lists start empty for each one.
constexpr size_t MAX_HELD_INTS = 2;

}  // namespace

// Works on a copy `g` and looks definitions up in the unchanged `f`, so positions in the table
// stay right while instructions are appended. Only operands of instructions are redirected;
// terminators and the original constants stay as they are.
Func hold_consts(const Func& f, WideConst wide) {
    bool rt = text::starts_with(f.name, "rt.");
    // Integers are held only if the caller gave a `wide` test and it accepts this opcode and
    // constant.
    auto int_held = [&](const Inst& use, const Inst& d) {
        return wide && d.opcode == Opcode::Const && f.vals.at(d.dst).tag == TyTag::Int && reads_int_operand(use.opcode) &&
               use.site < 0 && wide(use.opcode, d.imm);
    };
    bool any = false;
    // A cheap look for any candidate, which saves finding loops in functions without one.
    for (const Block& b : f.blocks)
        for (const Inst& i : b.insts)
            any = any || (!rt && nonzero_fconst(i)) || (wide && i.opcode == Opcode::Const);
    if (!any) return f;
    std::vector<LoopInfo> loops = find_loops(f);
    if (loops.empty()) return f;
    std::vector<Def> defs = defs_of(f);
    int64_t base = int64_t(f.vals.size());
    Func g = f;
    // Smaller loops go first, so an inner loop claims its constants before the loop around it.
    std::stable_sort(loops.begin(), loops.end(),
                     [](const LoopInfo& x, const LoopInfo& y) { return x.blocks.size() < y.blocks.size(); });
    for (const LoopInfo& lp : loops) {
        if (lp.pre < 0) continue;
        const Term& pt = g.blocks.at(lp.pre).term;
        if (pt.kind != TermKind::Jump || pt.targets.empty() || pt.targets[0] != lp.header) continue;
        bool calls = false;
        for (int64_t b : lp.blocks)
            for (const Inst& i : g.blocks[b].insts)
                calls = calls || (i.opcode == Opcode::Call && !is_poll(i.name)) || i.opcode == Opcode::Icall;
        if (calls) continue;
        std::vector<double> vals;
        Ids held;
        std::vector<int64_t> ints;
        Ids held_ints;
        for (int64_t b : lp.blocks) {
            // A copy is edited and written back. Constants appended meanwhile go to `pre`, which
            // lies outside the loop, so writing back can't lose them.
            std::vector<Inst> is = g.blocks[b].insts;
            bool block_changed = false;
            for (Inst& i : is) {
                if (i.opcode == Opcode::Fconst || i.opcode == Opcode::Const || i.opcode == Opcode::Copy) continue;
                Ids ops = i.operands();
                bool changed = false;
                for (int64_t& v : ops) {
                    // Values from `base` on were made by this pass, for instance for an inner
                    // loop, and have no entry in `defs`. Block parameters are not constants
                    // either.
                    if (v >= base || defs.at(v).at < 0) continue;
                    auto d = inst_of(f, defs, v);
                    if (!d) continue;
                    if (!rt && nonzero_fconst(*d)) {
                        double x = d->fimm;
                        auto at = std::find(vals.begin(), vals.end(), x);
                        if (at != vals.end()) {
                            v = held[size_t(at - vals.begin())];
                        } else if (vals.size() >= MAX_HELD_FLOATS) {
                            continue;
                        } else {
                            vals.push_back(x);
                            held.push_back(hold_one(g, lp.pre, x));
                            v = held.back();
                        }
                        changed = true;
                    } else if (int_held(i, *d)) {
                        auto at = std::find(ints.begin(), ints.end(), d->imm);
                        if (at != ints.end()) {
                            v = held_ints[size_t(at - ints.begin())];
                        } else if (ints.size() >= MAX_HELD_INTS) {
                            continue;
                        } else {
                            ints.push_back(d->imm);
                            held_ints.push_back(hold_int(g, lp.pre, d->imm));
                            v = held_ints.back();
                        }
                        changed = true;
                    }
                }
                if (changed) {
                    i = i.with_args(ops);
                    block_changed = true;
                }
            }
            if (block_changed) g.blocks[b].insts = is;
        }
    }
    return g;
}

// Assigns the blocks after a loop to the exit that leads to them and lists, per exit, the loop's
// values read there. Gives nothing when the exits can't be kept apart in this way.
std::optional<LoopExits> loop_exits(const Func& f, const std::vector<Def>& defs, const LoopInfo& lp,
                                    const Doms& doms) {
    LoopExits x;
    int64_t n = int64_t(f.blocks.size());
    for (int64_t b : lp.blocks)
        for (int64_t t : f.blocks.at(b).term.targets)
            if (!lp.member.at(t) && std::find(x.outs.begin(), x.outs.end(), t) == x.outs.end()) x.outs.push_back(t);
    // An exit block must be entered from the loop alone. An edge from elsewhere would make it a
    // meeting point of paths.
    for (int64_t b = 0; b < n; ++b) {
        if (lp.member[b]) continue;
        for (int64_t t : f.blocks[b].term.targets)
            if (std::find(x.outs.begin(), x.outs.end(), t) != x.outs.end()) return std::nullopt;
    }
    x.out_of.assign(size_t(n), -1);
    x.live.assign(x.outs.size(), Ids{});
    auto in_loop = [&](int64_t v) {
        int64_t b = v >= 0 && v < int64_t(defs.size()) ? defs[v].block : -1;
        return b >= 0 && lp.member.at(b);
    };
    for (int64_t b = 0; b < n; ++b) {
        if (lp.member[b]) continue;
        // An unreachable block falls to the first exit, since `has` answers true for it.
        for (size_t j = 0; j < x.outs.size(); ++j)
            if (doms.has(b, x.outs[j])) {
                x.out_of[b] = int64_t(j);
                break;
            }
        Ids used;
        for (const Inst& i : f.blocks[b].insts)
            for (int64_t u : i.operands()) used.push_back(u);
        for (int64_t u : f.blocks[b].term.uses()) used.push_back(u);
        for (int64_t u : used) {
            if (!in_loop(u)) continue;
            // A loop value read in a block that no single exit dominates can't be charged to one
            // exit.
            if (x.out_of[b] < 0) return std::nullopt;
            Ids& l = x.live[x.out_of[b]];
            if (std::find(l.begin(), l.end(), u) == l.end()) l.push_back(u);
        }
    }
    return x;
}

// Each id is mapped once, without following chains: with 1 to 2 and 2 to 3 in the map, 1 becomes
// 2. Ids not in the map stay.
Ids ids_through(const std::map<int64_t, int64_t>& m, const Ids& xs) {
    Ids out;
    for (int64_t v : xs) {
        auto it = m.find(v);
        out.push_back(it == m.end() ? v : it->second);
    }
    return out;
}

// Renames the values a terminator reads, including the arguments of each edge. Targets are block
// numbers and stay; a negative condition or value means none and is left alone.
Term term_through(const Term& t, const std::map<int64_t, int64_t>& m) {
    Term out = t;
    auto one = [&](int64_t v) {
        auto it = m.find(v);
        return it == m.end() ? v : it->second;
    };
    if (out.cond >= 0) out.cond = one(out.cond);
    if (out.value >= 0) out.value = one(out.value);
    for (Ids& a : out.args) a = ids_through(m, a);
    return out;
}

}  // namespace zyl::mir
