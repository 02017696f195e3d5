// List headers read once outside loops: a checked element read of a list
// whose length and data pointer were read already on every road to it (and
// no call came between) becomes a bounds check and an unchecked load against
// those values; the headers of parameters no call can write through hold
// across calls too. A bounds check at the top of a block that most of its
// predecessors have passed moves into the others, so the road that passed it
// runs it once. The lists are those of hoist.cpp: parameters and call
// results, whose headers change only through instructions that name them.
#include <algorithm>
#include <map>

#include "host/text.hpp"
#include "mir/ir/verify.hpp"
#include "mir/opt/later.hpp"
#include "mir/opt/passes.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

namespace {

constexpr int64_t TOP = -2;   // not yet reached
constexpr int64_t NONE = -1;  // not known on every road

// The lists whose every use is a header read, an element access or an
// argument of a call.
std::vector<bool> tracked(const Func& f) {
    std::vector<bool> cand = list_roots(f), bad(f.vals.size(), false);
    for (const Block& b : f.blocks) {
        for (const Inst& i : b.insts)
            for (int64_t k = 0; k < i.argc(); ++k) {
                int64_t v = i.arg(k);
                if (v < 0 || size_t(v) >= cand.size() || !cand[v]) continue;
                bool head = k == 0 && (i.opcode == Opcode::Len || i.opcode == Opcode::Data ||
                                       i.opcode == Opcode::Get || i.opcode == Opcode::Set);
                if (!head && i.opcode != Opcode::Call) bad[v] = true;
            }
        for (int64_t v : b.term.uses())
            if (v >= 0 && size_t(v) < cand.size()) bad[v] = true;
    }
    for (size_t v = 0; v < cand.size(); ++v) cand[v] = cand[v] && !bad[v];
    return cand;
}

// Known length and data values per list: [2 * list] and [2 * list + 1].
using Known = std::map<int64_t, int64_t>;

void meet(Known& into, const Known& from, bool first) {
    if (first) {
        into = from;
        return;
    }
    for (auto it = into.begin(); it != into.end();) {
        auto o = from.find(it->first);
        if (o == from.end() || o->second != it->second) {
            it = into.erase(it);
        } else {
            ++it;
        }
    }
}

// One block's effect on what is known; with `edit` its reads are rewritten.
void walk(Func& g, const std::vector<bool>& lists, const std::vector<bool>& still, int64_t b, Known& k, bool edit,
          Ids& same) {
    std::vector<Inst> out;
    const std::vector<Inst> insts = g.blocks[b].insts;
    for (const Inst& i : insts) {
        // A call may change any list it reaches but those still: nothing
        // else is known after it.
        if (i.opcode == Opcode::Call) {
            std::erase_if(k, [&](const auto& e) { return !still[size_t(e.first / 2)]; });
            out.push_back(i);
            continue;
        }
        int64_t x = i.argc() > 0 ? i.arg(0) : -1;
        bool list = x >= 0 && size_t(x) < lists.size() && lists[x];
        if (!list) {
            out.push_back(i);
            continue;
        }
        auto len = k.find(2 * x), data = k.find(2 * x + 1);
        // A repeated read goes; its uses take the first one, so a loop's
        // test and its checks still name one length.
        if (i.opcode == Opcode::Len) {
            if (len != k.end()) {
                if (edit) same[size_t(i.dst)] = len->second;
                continue;
            }
            k[2 * x] = i.dst;
        } else if (i.opcode == Opcode::Data) {
            if (data != k.end()) {
                if (edit) same[size_t(i.dst)] = data->second;
                continue;
            }
            k[2 * x + 1] = i.dst;
        } else if (i.opcode == Opcode::Get && i.n == 2 && data != k.end() && (len != k.end() || i.site < 0)) {
            if (i.site >= 0) out.push_back(packed(-1, Opcode::Bounds, {i.b, len->second}, 0, 0.0, "", i.site));
            out.push_back(packed(i.dst, Opcode::Ldx, {data->second, i.b}, g.vals.at(i.dst).elem_bytes(), 0.0, "", -1));
            continue;
        }
        out.push_back(i);
    }
    if (edit) g.blocks[b].insts = std::move(out);
}

bool forward_headers(Func& g, bool frozen) {
    std::vector<bool> lists = tracked(g);
    std::vector<bool> still = frozen ? still_lists(g) : std::vector<bool>(g.vals.size(), false);
    if (std::find(lists.begin(), lists.end(), true) == lists.end()) return false;
    Ids order = post_order(g);
    std::reverse(order.begin(), order.end());
    size_t nb = g.blocks.size();
    std::vector<std::vector<std::pair<int64_t, int64_t>>> preds(nb);
    for (size_t b = 0; b < nb; ++b)
        for (size_t e = 0; e < g.blocks[b].term.targets.size(); ++e)
            preds[size_t(g.blocks[b].term.targets[e])].push_back({int64_t(b), int64_t(e)});
    std::vector<Known> in(nb), out(nb);
    Ids unused, same(g.vals.size(), -1);
    std::vector<bool> seen(nb, false);
    // Must-known facts only shrink once a block is seen; the rounds end.
    for (bool changed = true; changed;) {
        changed = false;
        for (int64_t b : order) {
            Known k;
            if (b != 0) {
                bool first = true;
                for (auto [p, e] : preds[size_t(b)]) {
                    if (!seen[size_t(p)]) continue;
                    meet(k, out[size_t(p)], first);
                    first = false;
                }
            }
            in[size_t(b)] = k;
            walk(g, lists, still, b, k, false, unused);
            if (!seen[size_t(b)] || k != out[size_t(b)]) {
                out[size_t(b)] = k;
                seen[size_t(b)] = true;
                changed = true;
            }
        }
    }
    bool any = false;
    for (int64_t b : order) {
        Known k = in[size_t(b)];
        std::vector<Inst> was = g.blocks[size_t(b)].insts;
        walk(g, lists, still, b, k, true, same);
        any = any || !(g.blocks[size_t(b)].insts == was);
    }
    if (!any) return false;
    // The known values are read first on every road, so they dominate the
    // uses of the reads they replace; chains end within the list of reads.
    auto to = [&](int64_t v) {
        for (int guard = 0; v >= 0 && size_t(v) < same.size() && same[size_t(v)] >= 0 && guard < 64; ++guard)
            v = same[size_t(v)];
        return v;
    };
    for (Block& blk : g.blocks) {
        for (Inst& i : blk.insts)
            for (int64_t a = 0; a < i.argc(); ++a)
                if (int64_t v = i.arg(a); v >= 0 && same[size_t(v)] >= 0) i = i.with_arg(a, to(v));
        if (blk.term.cond >= 0) blk.term.cond = to(blk.term.cond);
        if (blk.term.value >= 0) blk.term.value = to(blk.term.value);
        for (Ids& as : blk.term.args)
            for (int64_t& v : as) v = to(v);
    }
    return true;
}

// A bounds check first in its block (constants and copies aside) moves to
// the ends of the predecessors that have not passed it, when each of them
// only jumps there and at least one predecessor has passed it.
void sink_bounds(Func& g) {
    if (g.blocks.empty()) return;
    Doms doms = dominators(g);
    size_t nb = g.blocks.size();
    std::vector<Ids> preds(nb);
    for (size_t b = 0; b < nb; ++b)
        for (int64_t t : g.blocks[b].term.targets) preds[size_t(t)].push_back(int64_t(b));
    // Copies name the same value: the loops' own header reads are copies of
    // the ones before them once forwarded.
    std::vector<int64_t> root(g.vals.size(), -1), def_block(g.vals.size(), -1);
    for (size_t v = 0; v < root.size(); ++v) root[v] = int64_t(v);
    for (int round = 0; round < 4; ++round)
        for (const Block& blk : g.blocks)
            for (const Inst& i : blk.insts)
                if (i.opcode == Opcode::Copy && i.dst >= 0 && i.a >= 0) root[size_t(i.dst)] = root[size_t(i.a)];
    for (size_t b = 0; b < nb; ++b) {
        for (int64_t p : g.blocks[b].params) def_block[size_t(p)] = int64_t(b);
        for (const Inst& i : g.blocks[b].insts)
            if (i.dst >= 0) def_block[size_t(i.dst)] = int64_t(b);
    }
    auto has_check = [&](int64_t b, int64_t j, int64_t l) {
        for (const Inst& i : g.blocks[size_t(b)].insts)
            if (i.opcode == Opcode::Bounds && root[size_t(i.a)] == j && root[size_t(i.b)] == l) return true;
        return false;
    };
    // Whether every road to the end of block p has passed `bounds j, l`.
    auto passed = [&](int64_t p, int64_t j, int64_t l) {
        if (doms.pre_of[size_t(p)] < 0) return true;
        for (int64_t d = p, guard = 0; guard <= int64_t(nb); ++guard) {
            if (has_check(d, j, l)) return true;
            if (d == doms.idom_of[size_t(d)]) break;
            d = doms.idom_of[size_t(d)];
        }
        return false;
    };
    for (size_t b = 1; b < nb; ++b) {
        std::vector<Inst>& insts = g.blocks[b].insts;
        size_t k = 0;
        while (k < insts.size() && (insts[k].opcode == Opcode::Const || insts[k].opcode == Opcode::Copy)) ++k;
        if (k >= insts.size() || insts[k].opcode != Opcode::Bounds || insts[k].site < 0) continue;
        Inst check = insts[k];
        if (def_block[size_t(check.a)] == int64_t(b) || def_block[size_t(check.b)] == int64_t(b)) continue;
        int64_t j = root[size_t(check.a)], l = root[size_t(check.b)];
        Ids take;
        bool ok = !preds[b].empty(), some = false;
        for (int64_t p : preds[b]) {
            if (p == int64_t(b)) {
                ok = false;
                break;
            }
            if (passed(p, j, l)) {
                some = true;
                continue;
            }
            const Term& t = g.blocks[size_t(p)].term;
            if (t.kind != TermKind::Jump || t.targets.size() != 1) {
                ok = false;
                break;
            }
            take.push_back(p);
        }
        if (!ok || !some) continue;
        // The values must be there at the end of each predecessor.
        bool there = true;
        for (int64_t p : take)
            for (int64_t v : {check.a, check.b})
                if (def_block[size_t(v)] >= 0 && !doms.has(p, def_block[size_t(v)])) there = false;
        if (!there) continue;
        insts.erase(insts.begin() + int64_t(k));
        for (int64_t p : take) g.blocks[size_t(p)].insts.push_back(check);
    }
}

// A bounds check first in its block (constants and copies aside) that only
// the false edge of `lt j, n` reaches, of that j and n, always fails: the
// block ends there. So the block after a scan such as `while j < n and ...`
// has one road fewer, and the element its test read reaches it.
bool end_failing_bounds(Func& g) {
    size_t nb = g.blocks.size();
    std::vector<Ids> preds(nb);
    for (size_t b = 0; b < nb; ++b)
        for (int64_t t : g.blocks[b].term.targets) preds[size_t(t)].push_back(int64_t(b));
    std::vector<int64_t> root(g.vals.size(), -1);
    std::vector<const Inst*> def(g.vals.size(), nullptr);
    for (size_t v = 0; v < root.size(); ++v) root[v] = int64_t(v);
    for (const Block& blk : g.blocks)
        for (const Inst& i : blk.insts)
            if (i.dst >= 0) def[size_t(i.dst)] = &i;
    for (int round = 0; round < 4; ++round)
        for (const Block& blk : g.blocks)
            for (const Inst& i : blk.insts)
                if (i.opcode == Opcode::Copy && i.dst >= 0 && i.a >= 0) root[size_t(i.dst)] = root[size_t(i.a)];
    std::vector<std::pair<size_t, size_t>> ends;
    for (size_t b = 1; b < nb; ++b) {
        if (preds[b].size() != 1) continue;
        const Term& t = g.blocks[size_t(preds[b][0])].term;
        if (t.kind != TermKind::Branch || t.targets.size() != 2 || t.targets[1] != int64_t(b) ||
            t.targets[0] == int64_t(b) || t.cond < 0)
            continue;
        const Inst* c = def[size_t(t.cond)];
        if (!c || c->opcode != Opcode::Lt || c->a < 0 || c->b < 0) continue;
        const std::vector<Inst>& insts = g.blocks[b].insts;
        size_t k = 0;
        while (k < insts.size() && (insts[k].opcode == Opcode::Const || insts[k].opcode == Opcode::Copy)) ++k;
        if (k >= insts.size() || insts[k].opcode != Opcode::Bounds || insts[k].site < 0) continue;
        if (root[size_t(insts[k].a)] != root[size_t(c->a)] || root[size_t(insts[k].b)] != root[size_t(c->b)]) continue;
        ends.push_back({b, k});
    }
    for (auto [b, k] : ends) {
        g.blocks[b].insts.resize(k + 1);
        g.blocks[b].term = Term{};
    }
    return !ends.empty();
}

}  // namespace

std::vector<bool> still_lists(const Func& f) {
    std::vector<bool> out(f.vals.size(), false);
    for (int64_t p : f.params)
        if (size_t(p) < f.names.size() && f.vals.at(p).tag == TyTag::List &&
            std::find(f.frozen_params.begin(), f.frozen_params.end(), f.names[p]) != f.frozen_params.end())
            out[size_t(p)] = true;
    // Only read here, or handed to the program's own functions, which the
    // same rule keeps from writing it: never to the runtime's entries.
    for (const Block& b : f.blocks)
        for (const Inst& i : b.insts)
            for (int64_t k = 0; k < i.argc(); ++k) {
                int64_t v = i.arg(k);
                if (v < 0 || !out[size_t(v)]) continue;
                bool read = k == 0 && (i.opcode == Opcode::Len || i.opcode == Opcode::Data || i.opcode == Opcode::Get);
                bool own = i.opcode == Opcode::Call && !text::starts_with(i.name, "rt.");
                if (!read && !own) out[size_t(v)] = false;
            }
    return out;
}

Func forward_list_headers(const Func& f, const OptSwitches& sw) {
    if (sw.off("hdrfwd") || text::starts_with(f.name, "rt.") || f.blocks.empty()) return f;
    Func g = f;
    if (!forward_headers(g, sw.on("hdrfrozen"))) return f;
    if (sw.on("bsink")) sink_bounds(g);
    if (sw.on("deadbounds")) end_failing_bounds(g);
    return g;
}

void forward_headers_step(Func& f, Pipe& p) { f = forward_list_headers(f, p.sw); }

}  // namespace zyl::mir
