// The results a group's `wait_all` gives are copied out of the group, which
// keeps its own until it ends: a merge sort's halves were held twice while
// they were merged. A group the function made and waits for once, handing
// it to no one, never reads its results again, so the list takes them over
// (rt.group_take empties each member's word) and the copies go.
#include <string>
#include <vector>

#include "host/text.hpp"
#include "mir/ir/loops.hpp"
#include "mir/opt/later.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

namespace {

// The copies the lowering makes of a result it reads out of a group.
bool result_copy(const std::string& n) {
    return n == "rt.list_copy" || n == "rt.list_copy_deep" || text::starts_with(n, "copy.");
}

// Whether the group g (made by rt.group_new here) is only handed to the
// runtime's group entries and waited for once, where no loop around the
// wait goes back to it without making the group again.
bool waited_once(const Func& f, const std::vector<Def>& defs, const std::vector<LoopInfo>& loops, int64_t g) {
    int64_t waits = 0, at = -1;
    for (size_t b = 0; b < f.blocks.size(); ++b) {
        for (const Inst& i : f.blocks[b].insts)
            for (int64_t j = 0; j < i.argc(); ++j) {
                if (i.arg(j) != g) continue;
                if (i.opcode != Opcode::Call || j != 0 || !text::starts_with(i.name, "rt.group_")) return false;
                if (i.name == "rt.group_wait") {
                    ++waits;
                    at = int64_t(b);
                }
            }
        for (int64_t u : f.blocks[b].term.uses())
            if (u == g) return false;
    }
    if (waits != 1) return false;
    int64_t made = defs[size_t(g)].block;
    for (const LoopInfo& lp : loops)
        if (lp.member[size_t(at)] && !lp.member[size_t(made)]) return false;
    return true;
}

void move_in(Func& f) {
    std::vector<Def> defs = defs_of(f);
    std::vector<LoopInfo> loops = find_loops(f);
    std::vector<int> ok(f.vals.size(), -1);  // per group: unknown, no, yes
    std::vector<int64_t> taken;
    for (Block& b : f.blocks)
        for (Inst& i : b.insts) {
            if (i.opcode != Opcode::Call || i.name != "rt.group_result" || i.argc() != 2 || i.dst < 0) continue;
            int64_t g = i.arg(0);
            const Def& d = defs[size_t(g)];
            if (d.at < 0) continue;
            const Inst& made = f.blocks[size_t(d.block)].insts[size_t(d.at)];
            if (made.opcode != Opcode::Call || made.name != "rt.group_new") continue;
            if (ok[size_t(g)] < 0) ok[size_t(g)] = waited_once(f, defs, loops, g) ? 1 : 0;
            if (ok[size_t(g)] == 0) continue;
            i.name = "rt.group_take";
            taken.push_back(i.dst);
        }
    if (taken.empty()) return;
    // The result, as its type (a copy of the word), copied once: the copy is
    // the result itself now.
    for (int64_t w : taken) {
        for (Block& b : f.blocks)
            for (Inst& i : b.insts) {
                if (i.opcode != Opcode::Copy || i.argc() != 1 || i.arg(0) != w || i.dst < 0) continue;
                int64_t v = i.dst;
                if (value_uses(f, v) != 1) continue;
                for (Block& c : f.blocks)
                    for (Inst& k : c.insts)
                        if (k.opcode == Opcode::Call && k.argc() >= 1 && k.arg(0) == v && result_copy(k.name) &&
                            k.dst >= 0)
                            k = packed(k.dst, Opcode::Copy, {v}, 0, 0.0, "", -1);
            }
    }
}

}  // namespace

void move_group_results(Module& m, const OptSwitches& sw) {
    if (!sw.off("groupmove")) each_program_func(m, "rt.group_take", move_in);
}

}  // namespace zyl::mir
