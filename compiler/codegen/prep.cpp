/*
 * Rewrites a function's blocks ahead of code generation and decides the order they are laid out
 * in. The rewrites take a function by value and return the changed one, while the layout helpers
 * edit a list of block numbers that block_order produces. Dominators and loop membership drive
 * most choices: where a region holding calls can begin, and which values get a copy before or
 * after a loop. Most passes add blocks at the end of the list and leave existing numbers alone, so
 * block numbers stay valid as targets. Instruction positions do not, and are looked up again after
 * an insertion.
 */
#include "codegen/prep.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "host/text.hpp"
#include "mir/ir/loops.hpp"

namespace zyl::codegen {

using mir::Block;
using mir::Func;
using mir::Ids;
using mir::Opcode;

// A jump that passes values is no forwarder: going past it would lose the moves into the target's
// parameters. The check for an empty argument list guards the index after it.
bool is_forwarder(const Block& b) {
    return b.params.empty() && b.insts.empty() && b.term.kind == mir::TermKind::Jump && !b.term.args.empty() &&
           b.term.args[0].empty();
}

// A store of w bytes writes only the low 8*w bits, so a mask that keeps all of them changes
// nothing in memory. Such stores take the unmasked value, and masks left without a reader are
// removed. Reads are counted first, since a mask may serve other instructions too.
Func narrow_stores(Func g) {
    std::vector<const mir::Inst*> def(g.vals.size(), nullptr);
    std::vector<int64_t> uses(g.vals.size(), 0);
    for (const Block& b : g.blocks) {
        for (const mir::Inst& i : b.insts) {
            // These pointers lead into the instruction lists, so nothing may be added to or erased
            // from the lists until the last use of def.
            if (i.dst >= 0) def[i.dst] = &i;
            for (int64_t v : i.operands()) ++uses[v];
        }
        for (int64_t v : b.term.uses()) ++uses[v];
    }
    auto int_kind = [&](int64_t v) { return g.vals[v].tag != mir::TyTag::Float && g.vals[v].tag != mir::TyTag::Bool; };
    // The value a w-byte store may take for v (-1: none), and the mask and
    // copy it passes by.
    auto unmasked = [&](int64_t v, int64_t w, Ids& chain) -> int64_t {
        const mir::Inst* d = def[v];
        chain = {v};
        // The mask may sit behind one copy, and both values then join the chain, outermost first.
        if (d && d->opcode == Opcode::Copy && d->n == 1 && int_kind(d->a)) {
            chain.push_back(d->a);
            d = def[d->a];
        }
        if (!d || d->opcode != Opcode::Band || d->n != 2) return -1;
        // For w = 1 low is 0xFF: masks 0xFF and 0xFFF both qualify, 0x7F does not, as it clears a
        // bit that the store writes.
        uint64_t low = (uint64_t(1) << (8 * w)) - 1;
        for (auto [m, x] : {std::pair{d->b, d->a}, std::pair{d->a, d->b}}) {
            const mir::Inst* k = def[m];
            if (k && k->opcode == Opcode::Const && (uint64_t(k->imm) & low) == low && int_kind(x)) return x;
        }
        return -1;
    };
    struct Swap {
        size_t block, at;
        int64_t x;
        Ids chain;
    };
    std::vector<Swap> swaps;
    for (size_t b = 0; b < g.blocks.size(); ++b)
        for (size_t k = 0; k < g.blocks[b].insts.size(); ++k) {
            const mir::Inst& i = g.blocks[b].insts[k];
            // Only these widths are narrowed. A width of 8 would also make the shift in unmasked
            // 64 bits wide, which is undefined.
            if (i.opcode != Opcode::Stx || i.n != 3 || !(i.imm == 1 || i.imm == 2 || i.imm == 4)) continue;
            Ids chain;
            if (int64_t x = unmasked(i.c, i.imm, chain); x >= 0) swaps.push_back({b, k, x, chain});
        }
    if (swaps.empty()) return g;
    // The masks and copies of the chains that nothing reads any more.
    std::vector<bool> dead(g.vals.size(), false);
    // The chain is walked from the stored value inwards and stops at the first value still read.
    // With two stores of one masked value, the first swap brings its count from 2 to 1 and stops,
    // and the second brings it to 0 and frees the mask.
    for (const Swap& s : swaps) {
        --uses[s.chain[0]];
        // The store's new read of x is counted before the mask gives up its own, so x does not
        // look unread in between.
        ++uses[s.x];
        for (int64_t v : s.chain) {
            if (uses[v] != 0 || dead[v]) break;
            dead[v] = true;
            for (int64_t o : def[v]->operands()) --uses[o];
        }
    }
    for (const Swap& s : swaps) {
        mir::Inst& i = g.blocks[s.block].insts[s.at];
        i = i.with_arg(2, s.x);
    }
    for (Block& b : g.blocks)
        std::erase_if(b.insts, [&](const mir::Inst& i) { return i.dst >= 0 && dead[i.dst]; });
    return g;
}

// Gives each branch or switch edge that passes values a block of its own, which jumps on with
// them. The moves for those values then run on that edge alone. The count n is taken first, so the
// added blocks are not visited; they end in plain jumps anyway.
Func split_edges(Func g) {
    size_t n = g.blocks.size();
    for (size_t b = 0; b < n; ++b) {
        if (g.blocks[b].term.kind != mir::TermKind::Branch && g.blocks[b].term.kind != mir::TermKind::Switch) continue;
        for (size_t e = 0; e < g.blocks[b].term.targets.size(); ++e) {
            if (g.blocks[b].term.args.at(e).empty()) continue;
            // Blocks are reached by index throughout, because push_back may move the whole list
            // and leave a reference dangling.
            Block nb;
            nb.term = mir::jump_to(g.blocks[b].term.targets[e], g.blocks[b].term.args[e]);
            g.blocks.push_back(nb);
            g.blocks[b].term.targets[e] = int64_t(g.blocks.size()) - 1;
            g.blocks[b].term.args[e].clear();
        }
    }
    thread_jumps(g);
    return g;
}

// Points each edge without arguments past the forwarders it leads to: with 5 jumping to 7 and 7 to
// 9, both empty, an edge to 5 goes to 9. The skipped blocks stay in the list, and block_order
// leaves out those that nothing reaches.
void thread_jumps(Func& g) {
    int64_t n = int64_t(g.blocks.size());
    Ids fwd(n);
    for (int64_t b = 0; b < n; ++b) fwd[b] = b;
    for (int64_t b = 1; b < n; ++b) {
        int64_t t = b, steps = 0;
        // The step limit ends the walk on a ring of empty blocks that jump to each other. Block 0
        // is the entry and is not skipped.
        while (t != 0 && is_forwarder(g.blocks[t]) && steps < n) {
            t = g.blocks[t].term.targets.at(0);
            steps += 1;
        }
        fwd[b] = t;
    }
    for (Block& blk : g.blocks)
        for (size_t e = 0; e < blk.term.targets.size(); ++e)
            if (e >= blk.term.args.size() || blk.term.args[e].empty())
                blk.term.targets[e] = fwd.at(blk.term.targets[e]);
}

namespace {

// Whether block b's branch tests `x == k` for a constant k. Few values
// pass such a test, so outside loops its false side is the common way on: a
// dispatch on a character falls through its failed tests to its last case.
bool tests_equal(const Func& f, const std::vector<const mir::Inst*>& def, size_t b) {
    const mir::Term& t = f.blocks[b].term;
    if (t.cond < 0 || size_t(t.cond) >= def.size() || !def[t.cond] || def[t.cond]->opcode != Opcode::Eq) return false;
    auto is_const = [&](int64_t v) {
        return v >= 0 && size_t(v) < def.size() && def[v] && def[v]->opcode == Opcode::Const;
    };
    const mir::Inst& e = *def[t.cond];
    // Exactly one side must be a constant; comparing two constants or two variables says nothing
    // about which way is common.
    return is_const(e.a) != is_const(e.b);
}

// Per block, whether its branch's second target should follow it.
std::vector<bool> stays_next(const Func& f, bool loop_next, bool eq_next) {
    size_t n = f.blocks.size();
    std::vector<bool> out(n, false);
    std::vector<const mir::Inst*> def(eq_next ? f.vals.size() : 0, nullptr);
    if (eq_next)
        for (const Block& blk : f.blocks)
            for (const mir::Inst& i : blk.insts)
                if (i.dst >= 0 && size_t(i.dst) < def.size()) def[i.dst] = &i;
    std::vector<mir::LoopInfo> loops = mir::find_loops(f);
    // The innermost loop of a block: the one of fewest blocks holding it.
    std::vector<int64_t> in(n, -1);
    for (size_t k = 0; k < loops.size(); ++k)
        for (int64_t b : loops[k].blocks)
            if (in[b] < 0 || loops[k].blocks.size() < loops[size_t(in[b])].blocks.size()) in[b] = int64_t(k);
    for (size_t b = 0; b < n; ++b) {
        const mir::Term& t = f.blocks[b].term;
        if (t.kind != mir::TermKind::Branch || t.targets.size() != 2) continue;
        if (in[b] < 0) {
            out[b] = eq_next && tests_equal(f, def, b);
            continue;
        }
        // Inside a loop the way round decides: a loop's own tests of one
        // value (a separator between items) pass as often as not.
        if (!loop_next) continue;
        const mir::LoopInfo& lp = loops[size_t(in[b])];
        // Flips only when the first target leaves the loop and the second stays in it. A second
        // target that is the header is a way back to a block already placed ahead, so it cannot
        // follow.
        out[b] = !lp.member.at(t.targets[0]) && lp.member.at(t.targets[1]) && t.targets[1] != lp.header;
    }
    return out;
}

}  // namespace

// Reverse postorder from block 0 by an explicit stack, so deep functions do not exhaust the native
// one. Unreachable blocks are absent from the result, and an empty function gives an empty order.
Ids block_order(const Func& f, bool loop_next, bool eq_next) {
    size_t n = f.blocks.size();
    Ids out;
    if (n == 0) return out;
    std::vector<bool> flip = loop_next || eq_next ? stays_next(f, loop_next, eq_next) : std::vector<bool>(n, false);
    std::vector<bool> seen(n, false);
    // next[b] counts the targets of b already tried, so the walk resumes there when b is back on
    // top of the stack.
    std::vector<size_t> next(n, 0);
    Ids stack{0};
    seen[0] = true;
    while (!stack.empty()) {
        int64_t b = stack.back();
        const Ids& ts = f.blocks[b].term.targets;
        if (next[b] < ts.size()) {
            // The target visited last finishes last and so comes right after b once reversed. With
            // targets {1, 2}, neither seen yet, the default visits 2 then 1 and lays out b, 1, 2;
            // a flipped block visits 1 then 2 and gives b, 2, 1 when neither reaches the other.
            int64_t s = flip[b] ? ts[next[b]] : ts[ts.size() - 1 - next[b]];
            next[b] += 1;
            if (!seen.at(s)) {
                seen[s] = true;
                stack.push_back(s);
            }
        } else {
            out.push_back(b);
            stack.pop_back();
        }
    }
    std::reverse(out.begin(), out.end());
    return out;
}

namespace {

// Whether a branch of loop lp lands on block l, directly or past empty
// blocks that only jump on (as a split edge does).
bool branched_to(const Func& f, const mir::LoopInfo& lp, int64_t l) {
    for (int64_t b : lp.blocks) {
        const mir::Term& t = f.blocks[b].term;
        if (t.kind != mir::TermKind::Branch) continue;
        for (int64_t s : t.targets) {
            // s is a copy, so following the hops leaves the function as it is. The limit also ends
            // the walk on a ring of empty blocks.
            for (int hop = 0; hop < 4 && s != l; ++hop) {
                const mir::Block& sb = f.blocks[s];
                if (!sb.insts.empty() || sb.term.kind != mir::TermKind::Jump) break;
                s = sb.term.targets.at(0);
            }
            if (s == l) return true;
        }
    }
    return false;
}

}  // namespace

// Moves a loop's single latch to just before its header, so that it falls into the header instead
// of jumping back. With header 1 and latch 3, the order 0 1 2 3 4 becomes 0 3 1 2 4. Only a latch
// that some branch of the loop lands on is moved.
void latches_first(const Func& f, Ids& order, const std::function<bool(int64_t)>& busy) {
    for (const mir::LoopInfo& lp : mir::find_loops(f)) {
        // A header that is block 0 is passed over, since a latch put before it would displace the
        // entry from the front.
        if (lp.latches.size() != 1 || lp.header == 0 || busy(lp.header)) continue;
        int64_t l = lp.latches[0];
        const mir::Term& t = f.blocks[l].term;
        if (l == lp.header || t.kind != mir::TermKind::Jump || t.targets.at(0) != lp.header) continue;
        if (!branched_to(f, lp, l)) continue;
        auto at_l = std::find(order.begin(), order.end(), l);
        if (at_l == order.end()) continue;
        order.erase(at_l);
        // The header is searched for again after the erase, which shifts positions and invalidates
        // earlier iterators.
        order.insert(std::find(order.begin(), order.end(), lp.header), l);
    }
}

namespace {

// Whether block x is the checked copy of its sibling arm: both jump to one
// block, with the same operations in the same order, the sibling's
// unchecked where x's may trap.
bool checked_copy(const Func& f, int64_t x, int64_t sib) {
    const Block& a = f.blocks[x];
    const Block& b = f.blocks[sib];
    if (x == sib || a.term.kind != mir::TermKind::Jump || b.term.kind != mir::TermKind::Jump ||
        a.term.targets != b.term.targets || a.insts.empty() || a.insts.size() != b.insts.size())
        return false;
    bool traps = false;
    for (size_t k = 0; k < a.insts.size(); ++k) {
        // Only operations and trap sites are compared, not operands. The answer affects nothing
        // but placement, so a chance match does not change what the code computes.
        if (a.insts[k].opcode != b.insts[k].opcode || b.insts[k].site >= 0) return false;
        traps = traps || a.insts[k].site >= 0;
    }
    return traps;
}

}  // namespace

// Sends the arm that may trap to the end of the order, so the unchecked arm and the code after it
// can lie closer together.
void checked_copies_last(const Func& f, Ids& order) {
    std::vector<int64_t> preds(f.blocks.size(), 0);
    for (const Block& b : f.blocks)
        for (int64_t t : b.term.targets) preds.at(size_t(t)) += 1;
    Ids last;
    for (const Block& p : f.blocks) {
        const mir::Term& t = p.term;
        if (t.kind != mir::TermKind::Branch || t.targets.size() != 2) continue;
        for (int k = 0; k < 2; ++k) {
            int64_t x = t.targets[size_t(k)], sib = t.targets[size_t(1 - k)];
            // One incoming edge means that only this branch reaches x. A branch with both targets
            // equal counts two edges and is skipped. Both arms cannot qualify, as the sibling must
            // have no trap site.
            if (preds[size_t(x)] == 1 && checked_copy(f, x, sib)) last.push_back(x);
        }
    }
    for (int64_t x : last) {
        auto at = std::find(order.begin(), order.end(), x);
        if (at == order.end() || at == order.begin()) continue;
        order.erase(at);
        order.push_back(x);
    }
}

// Gives each edge into a small shared return block its own return, for blocks with two to four
// incoming edges. Paths that met only to return no longer meet, which lets split_for_calls find
// regions that the shared block kept open.
Func duplicate_returns(const Func& f) {
    Func g = f;
    int64_t n = int64_t(g.blocks.size());
    Ids incoming(n, 0);
    for (const Block& b : g.blocks)
        for (int64_t t : b.term.targets) incoming.at(t) += 1;
    for (int64_t r = 1; r < n; ++r) {
        // This is a copy, because the push_back below may move the list.
        const Block rb = g.blocks[r];
        if (!rb.insts.empty() || rb.term.kind != mir::TermKind::Return || incoming[r] < 2 || incoming[r] > 4) continue;
        // A return of further words keeps its one block.
        if (!mir::return_words(rb.term).empty()) continue;
        // The position of the returned value among the parameters, or -1 if the block returns a
        // value that is not one of them. If the block takes (a, b) and returns b, slot is 1, and
        // an edge passing (7, 9) gets a block returning value 9.
        int64_t slot = -1;
        for (size_t k = 0; k < rb.params.size(); ++k)
            if (rb.params[k] == rb.term.value) slot = int64_t(k);
        for (int64_t p = 0; p < n; ++p) {
            for (size_t e = 0; e < g.blocks[p].term.targets.size(); ++e) {
                if (g.blocks[p].term.targets[e] != r) continue;
                int64_t v = slot >= 0 ? g.blocks[p].term.args.at(e).at(slot) : rb.term.value;
                Block nb;
                nb.term = mir::return_of(v);
                g.blocks.push_back(nb);
                g.blocks[p].term.targets[e] = int64_t(g.blocks.size()) - 1;
                g.blocks[p].term.args[e].clear();
            }
        }
        // The old block keeps its number but loses its parameters and return, so other block
        // numbers remain valid.
        Block dead;
        dead.term = mir::unreachable_term();
        g.blocks[r] = dead;
    }
    return g;
}

// Finds the deepest block that dominates all marked blocks and whose region, the blocks it
// dominates, is entered once and not left except by ending the function. Returns -1 if there is
// none. The entry and blocks with parameters do not qualify.
int64_t wrap_block(const Func& f, const Ids& order, const mir::Doms& dom, const Ids& marked) {
    Ids cands;
    for (int64_t c : order) {
        if (c == 0 || !f.blocks[c].params.empty()) continue;
        bool all = true;
        for (int64_t m : marked) all = all && dom.has(m, c);
        if (all) cands.push_back(c);
    }
    int64_t nb = int64_t(f.blocks.size());
    // A block's depth is the number of its dominators, itself included. Trying the deepest first
    // keeps the region, and so the paths that pay for it, as small as possible.
    std::vector<int64_t> depth(nb, 0);
    for (int64_t c : cands) {
        for (int64_t b = 0; b < nb; ++b)
            if (dom.pre_of.at(b) >= 0 && dom.has(c, b)) depth[c] += 1;
    }
    std::stable_sort(cands.begin(), cands.end(), [&](int64_t x, int64_t y) { return depth[x] > depth[y]; });
    for (int64_t c : cands) {
        // An edge out of the region would leave it without a return, and an edge back to c would
        // start it a second time.
        bool closed = true;
        for (int64_t b : order) {
            if (!dom.has(b, c)) continue;
            for (int64_t s : f.blocks[b].term.targets)
                if (!dom.has(s, c) || s == c) closed = false;
        }
        if (closed) return c;
    }
    return -1;
}

// Like wrap_block, but may return several separate regions that together cover the marked blocks.
// An empty result means that some marked block has no suitable head below the entry.
Ids wrap_blocks(const Func& f, const Ids& order, const mir::Doms& dom, const Ids& marked) {
    size_t nb = f.blocks.size();
    // open[c]: c's region has an edge out of it or back to c. An edge b -> s
    // opens the dominators of b that do not dominate s, and s itself when
    // it dominates b.
    std::vector<bool> open(nb, false);
    for (int64_t b : order)
        for (int64_t s : f.blocks[b].term.targets) {
            if (dom.has(b, s)) open[size_t(s)] = true;
            // If 5 is dominated by 3 and 0, and 9 only by 0 and itself, an edge 5 -> 9 opens 5 and
            // 3. The walk stops at 0, which dominates both ends.
            for (int64_t c = b; !dom.has(s, c); c = dom.idom_of.at(c)) open[size_t(c)] = true;
        }
    std::vector<bool> head(nb, false);
    for (int64_t m : marked) {
        // Climbs from the marked block to its nearest dominator that is closed and has no
        // parameters, giving the smallest region around it.
        int64_t c = m;
        while (c != 0 && (open[size_t(c)] || !f.blocks[c].params.empty())) c = dom.idom_of.at(c);
        // One marked block that climbs to the entry defeats the whole attempt, since no set of
        // smaller regions would cover it.
        if (c == 0) return {};
        head[size_t(c)] = true;
    }
    Ids out;
    for (int64_t c : order) {
        if (!head[size_t(c)]) continue;
        bool inner = false;
        // A head lying under another head is dropped, as the outer region covers its blocks
        // already. The regions that remain are disjoint.
        for (int64_t d = dom.idom_of.at(c); d != 0 && !inner; d = dom.idom_of.at(d)) inner = head[size_t(d)];
        if (!inner) out.push_back(c);
    }
    return out;
}

// Maps a call's result to the further result words read right after it. The words must follow the
// call without a gap, Word1 before Word2, so a Word2 on its own is not recorded.
std::map<int64_t, Ids> call_words(const Func& f) {
    std::map<int64_t, Ids> out;
    for (const Block& b : f.blocks)
        for (size_t k = 0; k + 1 < b.insts.size(); ++k) {
            const mir::Inst& c = b.insts[k];
            if (c.opcode != mir::Opcode::Call || c.dst < 0) continue;
            Ids ws;
            for (size_t j = k + 1; j < b.insts.size() && ws.size() < 2; ++j) {
                const mir::Inst& w = b.insts[j];
                if (w.prim != (ws.empty() ? mir::Prim::Word1 : mir::Prim::Word2)) break;
                ws.push_back(w.dst);
            }
            if (!ws.empty()) out[c.dst] = ws;
        }
    return out;
}

// Whether registers may be lost across the instruction. A direct call is judged by its name, while
// an indirect one names no callee and is taken to lose them.
bool is_call_like(const mir::Inst& i) {
    if (i.opcode == mir::Opcode::Call) return !mir::keeps_registers(i.name);
    if (i.opcode == mir::Opcode::Icall) return true;
    if (i.opcode == mir::Opcode::Prim) return mir::prim_clobbers(i.prim);
    return false;
}

// Renames flat pushes and drops whose sizes are known constants in range to the name that
// flat_end_name gives. Operands stay as they were. is_call_like judges calls by name, so an answer
// obtained before this pass may no longer hold after it.
Func inline_flat_ends(Func g) {
    std::vector<std::optional<int64_t>> konst(g.vals.size());
    for (const auto& blk : g.blocks)
        for (const auto& i : blk.insts)
            if (i.opcode == Opcode::Const && i.dst >= 0) konst.at(i.dst) = i.imm;
    auto k_of = [&](const mir::Inst& i, int64_t k) { return i.n > k && i.arg(k) >= 0 ? konst.at(i.arg(k)) : std::nullopt; };
    // Record sizes whose kind byte fits (32 + words for records with references).
    auto record = [](std::optional<int64_t> eb) { return eb && *eb >= 8 && *eb % 8 == 0 && *eb <= 8 * 223; };
    for (auto& blk : g.blocks)
        for (auto& i : blk.insts) {
            if (i.opcode != Opcode::Call) continue;
            // A 24-byte record passes: it is a multiple of 8, and its 3 words give at most kind
            // 35. The limit of 223 words gives 32 + 223 = 255, the largest byte.
            bool push = (i.name == "rt.flat_push" || i.name == "rt.flat_push_refs") && i.n == 2 && i.dst >= 0 &&
                        record(k_of(i, 1));
            auto k = k_of(i, 1), eb = k_of(i, 2), kind = k_of(i, 3);
            // The header's size field drops by k * eb, an immediate below 2^31 once shifted.
            bool drop = i.name == "rt.flat_drop_front" && i.n == 4 && k && *k >= 1 && *k < 4096 && record(eb) &&
                        *k * *eb < 32768 && kind && *kind >= 0 && *kind < 256;
            if (push || drop) i.name = mir::flat_end_name(i.name);
        }
    return g;
}

int64_t mapped(const std::map<int64_t, int64_t>& copies, int64_t v) {
    auto it = copies.find(v);
    return it == copies.end() ? v : it->second;
}

// Values made outside a call-holding region but read in it are copied at the region's head, and
// reads inside use the copy. The original then need not live across the region's calls, so paths
// that avoid them can keep it in any register. With many, several regions may be used, else one.
Func split_for_calls(Func g, bool many) {
    Ids order = block_order(g);
    Ids call_blocks;
    for (int64_t b : order) {
        bool has = false;
        for (const auto& i : g.blocks[b].insts) has = has || is_call_like(i);
        if (has) call_blocks.push_back(b);
    }
    if (call_blocks.empty() || g.blocks.size() < 3) return g;
    auto heads_of = [&](const Func& h, const Ids& ord, const mir::Doms& dom) -> Ids {
        if (many) return wrap_blocks(h, ord, dom, call_blocks);
        int64_t x = wrap_block(h, ord, dom, call_blocks);
        return x > 0 ? Ids{x} : Ids{};
    };
    mir::Doms dom = mir::dominators(g);
    Ids heads = heads_of(g, order, dom);
    Func h;
    if (heads.empty()) {
        Func d = duplicate_returns(g);
        // duplicate_returns adds a block for each edge it splits, so an equal count means that it
        // changed nothing and a second search would fail too.
        if (d.blocks.size() == g.blocks.size()) return g;
        Ids dorder = block_order(d);
        mir::Doms ddom = mir::dominators(d);
        heads = heads_of(d, dorder, ddom);
        if (heads.empty()) return g;
        h = std::move(d);
        order = std::move(dorder);
        dom = std::move(ddom);
    } else {
        h = std::move(g);
    }
    // region[b]: the index in heads of the block whose region holds b, or -1.
    size_t nb = h.blocks.size();
    std::vector<int64_t> region(nb, -1);
    // The regions do not overlap, so at most one head claims a block.
    for (int64_t b : order)
        for (size_t k = 0; k < heads.size(); ++k)
            if (dom.has(b, heads[k])) region[b] = int64_t(k);
    size_t nv = h.vals.size();
    // inside marks values made in a region, which need no copy there. rebuilt marks those that can
    // be made afresh at each read, where a copy would only tie up a register.
    std::vector<bool> inside(nv, false), rebuilt(nv, false);
    for (size_t b = 0; b < nb; ++b) {
        for (int64_t p : h.blocks[b].params) inside.at(p) = region[b] >= 0;
        for (const auto& i : h.blocks[b].insts) {
            if (i.dst < 0) continue;
            inside.at(i.dst) = region[b] >= 0;
            rebuilt.at(i.dst) = mir::is_remat(i.opcode);
        }
    }
    std::vector<std::map<int64_t, int64_t>> copies(heads.size());
    std::vector<std::vector<mir::Inst>> made(heads.size());
    bool any = false;
    for (int64_t b : order) {
        if (region[b] < 0) continue;
        auto& cs = copies[size_t(region[b])];
        // Terminators are gathered with the instructions, since a value read only by the region's
        // branch or return must be replaced as well.
        Ids reads;
        for (const auto& i : h.blocks[b].insts) {
            Ids ops = i.operands();
            reads.insert(reads.end(), ops.begin(), ops.end());
        }
        Ids tu = h.blocks[b].term.uses();
        reads.insert(reads.end(), tu.begin(), tu.end());
        for (int64_t a : reads) {
            if (a < 0 || inside.at(a) || rebuilt.at(a) || cs.count(a)) continue;
            int64_t c = int64_t(h.vals.size());
            h.vals.push_back(h.vals.at(a));
            // names runs parallel to vals, so each new value needs an entry in both.
            h.names.push_back("");
            cs[a] = c;
            made[size_t(region[b])].push_back(mir::packed(c, mir::Opcode::Copy, {a}, 0, 0.0, "", -1));
            any = true;
        }
    }
    // The returned function may still have its returns duplicated, even though no copy was needed.
    if (!any) return h;
    for (int64_t b : order) {
        if (region[b] < 0) continue;
        const auto& cs = copies[size_t(region[b])];
        Block& blk = h.blocks[b];
        std::vector<mir::Inst> is;
        // The copies go ahead of the head's own instructions and are not renamed themselves, as
        // they must read the originals. The head dominates its region, so they are made before
        // each read there.
        if (b == heads[size_t(region[b])]) is = made[size_t(region[b])];
        for (const auto& i : blk.insts) {
            Ids ops = i.operands();
            for (int64_t& v : ops) v = mapped(cs, v);
            is.push_back(i.with_args(ops));
        }
        blk.insts = std::move(is);
        if (blk.term.cond >= 0) blk.term.cond = mapped(cs, blk.term.cond);
        if (blk.term.value >= 0) blk.term.value = mapped(cs, blk.term.value);
        for (Ids& edge : blk.term.args)
            for (int64_t& v : edge) v = mapped(cs, v);
    }
    return h;
}

// At most this many values held per loop: more would crowd the loop's own.
constexpr size_t HOLD_MAX = 8;

namespace {

// Every value a block's instructions and terminator read, through `to`.
template <class F>
void remap_reads(Block& blk, F to) {
    for (auto& i : blk.insts) {
        Ids ops = i.operands();
        bool changed = false;
        for (int64_t& v : ops) {
            int64_t h = to(v);
            changed = changed || h != v;
            v = h;
        }
        if (changed) i = i.with_args(ops);
    }
    if (blk.term.cond >= 0) blk.term.cond = to(blk.term.cond);
    if (blk.term.value >= 0) blk.term.value = to(blk.term.value);
    for (Ids& edge : blk.term.args)
        for (int64_t& v : edge) v = to(v);
}

// The one block outside lp its blocks branch to, when it has no parameters
// and only lp's blocks reach it; else -1.
int64_t sole_exit(const Func& g, const mir::LoopInfo& lp) {
    int64_t exit = -1;
    for (int64_t b : lp.blocks)
        for (int64_t x : g.blocks[b].term.targets) {
            if (lp.member[x]) continue;
            if (exit >= 0 && exit != x) return -1;
            exit = x;
        }
    if (exit < 0 || !g.blocks[exit].params.empty()) return -1;
    // An edge from outside the loop would reach the exit without passing the loop, where the
    // values to be copied may not have been made.
    for (size_t b = 0; b < g.blocks.size(); ++b)
        for (int64_t x : g.blocks[b].term.targets)
            if (x == exit && !lp.member[b]) return -1;
    return exit;
}

// The values made in lp that blocks after it read are copied at the start
// of its sole exit, and those blocks read the copies: a value carried round
// the loop, and read after it across a call, keeps a register inside.
bool copy_at_exit(Func& g, const mir::LoopInfo& lp, const std::vector<mir::Def>& defs, const mir::Doms& dom,
                  size_t base, const std::vector<bool>& only) {
    int64_t exit = sole_exit(g, lp);
    if (exit < 0) return false;
    std::vector<bool> read_after(g.vals.size(), false);
    for (size_t b = 0; b < g.blocks.size(); ++b) {
        if (lp.member[b]) continue;
        // Used here only to visit the reads; the blocks stay as they are.
        remap_reads(g.blocks[b], [&](int64_t v) {
            read_after.at(size_t(v)) = true;
            return v;
        });
    }
    std::map<int64_t, int64_t> copies;
    std::vector<mir::Inst> head;
    for (size_t v = 0; v < base; ++v) {
        const mir::Def& d = defs[v];
        if (!read_after[v] || d.block < 0 || !lp.member[d.block] || g.vals[v].is_vec()) continue;
        if (!only.empty() && !only[v]) continue;
        if (d.at >= 0 && mir::is_remat(g.blocks[d.block].insts[d.at].opcode)) continue;
        // The value must be made on every path to the exit. One made in just one arm of a branch
        // inside the loop is not, and cannot be copied there.
        if (!dom.has(exit, d.block)) continue;
        int64_t c = mir::new_val(g, g.vals[v]);
        head.push_back(mir::packed(c, mir::Opcode::Copy, {int64_t(v)}, 0, 0.0, "", -1));
        copies[int64_t(v)] = c;
    }
    if (copies.empty()) return false;
    // The reads are replaced before the copies are inserted. The other way round, the exit's
    // copies would be renamed too and each would read itself.
    for (size_t b = 0; b < g.blocks.size(); ++b)
        if (!lp.member[b]) remap_reads(g.blocks[b], [&](int64_t v) { return mapped(copies, v); });
    auto& is = g.blocks[exit].insts;
    is.insert(is.begin(), head.begin(), head.end());
    // Inserting at the front shifts the positions of the exit's instructions, so a true result
    // tells the caller to compute defs again.
    return true;
}

}  // namespace

// In loops without calls, values from before the loop are read through copies made just ahead of
// it, so the copy can hold a register in the loop even if the original lives across a call
// elsewhere. With exits, values leaving the loop are copied as well. Functions named rt. and those
// without calls come back unchanged.
Func hold_loop_values(Func g, const std::vector<bool>& only, bool exits) {
    if (text::starts_with(g.name, "rt.")) return g;
    bool calls = false;
    for (const Block& b : g.blocks)
        for (const auto& i : b.insts) calls = calls || is_call_like(i);
    if (!calls) return g;
    std::vector<mir::LoopInfo> loops = mir::find_loops(g);
    // Outer loops first: a loop inside a held one reads the copies already.
    std::stable_sort(loops.begin(), loops.end(), [](const mir::LoopInfo& x, const mir::LoopInfo& y) {
        return x.blocks.size() > y.blocks.size();
    });
    std::vector<mir::Def> defs = mir::defs_of(g);
    mir::Doms dom = mir::dominators(g);
    size_t base = g.vals.size();
    std::vector<bool> in_held(g.blocks.size(), false);
    for (const mir::LoopInfo& lp : loops) {
        bool free_of_calls = true;
        for (int64_t b : lp.blocks)
            for (const auto& i : g.blocks[b].insts) free_of_calls = free_of_calls && !is_call_like(i);
        if (!free_of_calls) continue;
        // Only the outermost call-free loop: a loop inside it crosses no call.
        if (exits && !in_held[lp.header] && copy_at_exit(g, lp, defs, dom, base, only)) defs = mir::defs_of(g);
        // Marked even if the loop has no usable block ahead of it, so that loops inside it get no
        // exit copies of their own.
        for (int64_t b : lp.blocks) in_held[b] = true;
        if (lp.pre < 0) continue;
        const mir::Term& pt = g.blocks.at(lp.pre).term;
        // The copies are appended to lp.pre, so it must lead to the header and nowhere else.
        if (pt.kind != mir::TermKind::Jump || pt.targets.empty() || pt.targets[0] != lp.header) continue;
        std::map<int64_t, int64_t> held;
        auto hold = [&](int64_t v) {
            // A value at or past base is already a copy, made for an enclosing loop or an exit,
            // and has no copy made of it in turn.
            if (v < 0 || size_t(v) >= base || g.vals[v].is_vec() || (!only.empty() && !only[size_t(v)])) return v;
            const mir::Def& d = defs[v];
            if (d.block < 0 || lp.member[d.block]) return v;
            if (d.at >= 0 && mir::is_remat(g.blocks[d.block].insts[d.at].opcode)) return v;
            if (auto it = held.find(v); it != held.end()) return it->second;
            // A ninth value is read directly, while values already held keep using their copies.
            if (held.size() >= HOLD_MAX) return v;
            mir::Ty ty = g.vals[v];
            int64_t c = mir::new_val(g, ty);
            // Appending leaves earlier positions in lp.pre unchanged, so defs stays valid here.
            // The list being walked by remap_reads belongs to a block of the loop, not to lp.pre.
            g.blocks[lp.pre].insts.push_back(mir::packed(c, mir::Opcode::Copy, {v}, 0, 0.0, "", -1));
            held[v] = c;
            return c;
        };
        for (int64_t b : lp.blocks) remap_reads(g.blocks[b], hold);
    }
    return g;
}

}  // namespace zyl::codegen
