#pragma once
// The escape analysis of list reuse: which values may hold a list that
// leaves its function. One union-find class stands for one list flowing
// through copies and block parameters; its root carries the flag.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "mir/ir/loops.hpp"
#include "mir/ir/mir.hpp"
#include "mir/opt/switches.hpp"

namespace zyl::mir {

struct Escape {
    // Parent per value id; a root is its own. Paths are halved as they are
    // walked (each set keeps its root): a value carried through many loops
    // made a chain walked at every join.
    mutable Ids up;
    std::vector<bool> escapes;  // meaningful at roots

    int64_t root(int64_t x) const;
    void join(int64_t a, int64_t b);
    void mark(int64_t v);
    // Whether v is one of the values the analysis was built over.
    bool holds(int64_t v) const;
};

// Each way a value flows into another unchanged: a copy's (to, from), and
// every edge argument with the target's block parameter.
template <class F>
void each_flow(const Func& f, F&& flow) {
    for (const Block& b : f.blocks) {
        for (const Inst& i : b.insts)
            if (i.opcode == Opcode::Copy && i.dst >= 0 && i.argc() == 1) flow(i.dst, i.arg(0));
        const Term& t = b.term;
        for (size_t k = 0; k < t.targets.size() && k < t.args.size(); ++k) {
            const Ids& params = f.blocks[size_t(t.targets[k])].params;
            for (size_t j = 0; j < t.args[k].size() && j < params.size(); ++j) flow(params[j], t.args[k][j]);
        }
    }
}

// Function name to its position in the module (a later duplicate wins).
using ReuseNames = std::map<std::string, int64_t>;
// Per function by position, per parameter: not found to escape yet.
using ReuseFree = std::vector<std::vector<bool>>;

// A call operand left unmarked because its callee's parameter was free
// then: should that parameter stop being free, the operand escapes.
struct FreeUse {
    int64_t fn, param, v;
};
// With `free_uses`, each operand let pass for a parameter's flag is noted.
Escape escaping(const Func& f, const ReuseNames& by_name, const ReuseFree& free,
                std::vector<FreeUse>* free_uses = nullptr);
void reuse_in(Func& g, const Escape& e, const OptSwitches& sw);
const LoopInfo* innermost(const std::vector<LoopInfo>& loops, int64_t block);
int64_t dead_member(const Func& f, const Escape& e, int64_t blk, int64_t at);
std::set<int64_t> live_before(const Func& f, const std::set<int64_t>& members,
                              const std::vector<std::set<int64_t>>& live_in, int64_t x, int64_t at);

}  // namespace zyl::mir
