/*
 * Finds the functions that can recurse through direct calls and puts time-limit polls before the
 * calls that keep a recursion going. call_cycles numbers the cycles of the module's call graph,
 * and poll_cycles then rewrites one function at a time using that map. Functions missing from the
 * map come back unchanged.
 */
#include "codegen/cycle_polls.hpp"

#include <algorithm>
#include <functional>

#include "host/text.hpp"
#include "mir/ir/verify.hpp"

namespace zyl::codegen {

// If a and b call each other and c calls a, then a and b get the same number and c gets none.
std::map<std::string, int64_t> call_cycles(const mir::Module& m) {
    std::map<std::string, int64_t> index;
    for (size_t k = 0; k < m.funcs.size(); ++k) index[m.funcs[k].name] = int64_t(k);
    std::map<std::string, int64_t> out;
    if (!index.count(mir::POLL_CALL)) return out;
    size_t n = m.funcs.size();
    std::vector<std::vector<int64_t>> succ(n);
    std::vector<bool> self(n, false);
    for (size_t k = 0; k < n; ++k)
        for (const auto& blk : m.funcs[k].blocks)
            for (const auto& i : blk.insts) {
                if (i.opcode != mir::Opcode::Call) continue;
                auto it = index.find(i.name);
                // Calls to names the module doesn't define add no edge, and indirect calls were
                // passed over above.
                if (it == index.end()) continue;
                succ[k].push_back(it->second);
                // A component of one function is a cycle only if the function calls itself, which
                // its size can't show.
                if (it->second == int64_t(k)) self[k] = true;
            }
    // Tarjan's components, iteratively: a deep call chain must not
    // exhaust the compiler's own stack.
    std::vector<int64_t> num(n, -1), low(n, 0), comp(n, -1), stack;
    std::vector<bool> on(n, false);
    int64_t counter = 0, comps = 0;
    struct Frame {
        int64_t v;
        size_t next;
    };
    for (size_t root = 0; root < n; ++root) {
        if (num[root] >= 0) continue;
        std::vector<Frame> work{{int64_t(root), 0}};
        num[root] = low[root] = counter++;
        stack.push_back(int64_t(root));
        on[root] = true;
        while (!work.empty()) {
            Frame& fr = work.back();
            if (fr.next < succ[fr.v].size()) {
                // The position is advanced before the push below, which may reallocate work and
                // leave fr dangling; the loop therefore goes straight on without touching fr
                // again.
                int64_t w = succ[fr.v][fr.next++];
                if (num[w] < 0) {
                    num[w] = low[w] = counter++;
                    stack.push_back(w);
                    on[w] = true;
                    work.push_back({w, 0});
                } else if (on[w]) {
                    low[fr.v] = std::min(low[fr.v], num[w]);
                }
                continue;
            }
            int64_t v = fr.v;
            work.pop_back();
            // Does what a recursive version would do on return: the caller takes over the lowest
            // number its callee reached.
            if (!work.empty()) low[work.back().v] = std::min(low[work.back().v], low[v]);
            // Equal numbers mean that nothing below v reaches an earlier open function, so v and
            // all above it on the stack form one component.
            if (low[v] != num[v]) continue;
            std::vector<int64_t> members;
            int64_t w;
            do {
                w = stack.back();
                stack.pop_back();
                on[w] = false;
                comp[w] = comps;
                members.push_back(w);
            } while (w != v);
            // Only a cycle can recurse; the runtime polls on its own terms.
            if (members.size() > 1 || self[v])
                for (int64_t x : members)
                    if (!text::starts_with(m.funcs[x].name, "rt.")) out[m.funcs[x].name] = comps;
            // Components without recursion use up numbers too, so the numbers have gaps; only
            // their equality means something.
            ++comps;
        }
    }
    return out;
}

mir::Func poll_cycles(const mir::Func& f, const std::map<std::string, int64_t>& cycles, bool covered) {
    auto me = cycles.find(f.name);
    if (me == cycles.end()) return f;
    mir::Func g = f;
    auto is_poll = [](const mir::Inst& i) { return i.opcode == mir::Opcode::Call && i.name == mir::POLL_CALL; };
    std::vector<bool> polls(g.blocks.size(), false);
    mir::Doms doms;
    if (covered && !g.blocks.empty()) {
        for (size_t b = 0; b < g.blocks.size(); ++b)
            for (const auto& i : g.blocks[b].insts)
                if (is_poll(i)) polls[b] = true;
        // Dominators are taken before polls are inserted, and stay valid because insertion adds no
        // blocks and no edges.
        doms = mir::dominators(g);
    }
    // Whether a block that strictly dominates b polls.
    auto above = [&](int64_t b) {
        if (!covered || doms.pre_of.empty() || doms.pre_of[size_t(b)] < 0) return false;
        // Climbs the immediate dominators until a block that is its own, with guard bounding the
        // climb by the number of blocks.
        for (int64_t d = doms.idom_of[size_t(b)], guard = 0; guard < int64_t(g.blocks.size()); ++guard) {
            if (polls[size_t(d)] && d != b) return true;
            if (d == doms.idom_of[size_t(d)]) break;
            d = doms.idom_of[size_t(d)];
        }
        return false;
    };
    for (size_t b = 0; b < g.blocks.size(); ++b) {
        auto& blk = g.blocks[b];
        // Without covered, above answers false and polled stays false, so each direct call into
        // the cycle gets a poll.
        bool polled = above(int64_t(b));
        std::vector<mir::Inst> insts;
        insts.reserve(blk.insts.size());
        for (const auto& i : blk.insts) {
            if (covered && is_poll(i)) polled = true;
            if (i.opcode == mir::Opcode::Call && !polled) {
                auto it = cycles.find(i.name);
                // A call into another cycle can't lead back to this function, or both would share
                // one number, so it needs no poll here.
                if (it != cycles.end() && it->second == me->second)
                    insts.push_back(mir::packed(-1, mir::Opcode::Call, {}, i.imm, 0.0, mir::POLL_CALL, -1));
            }
            insts.push_back(i);
        }
        blk.insts = std::move(insts);
    }
    return g;
}

}  // namespace zyl::codegen
