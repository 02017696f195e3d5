#pragma once
// Effect summaries of a module's functions, and the two passes that use
// them: pure-call elimination (repeated calls shared, loop-invariant calls
// hoisted) and memoisation (a result cache for small tree-recursive int
// functions). The entries the driver calls are in later.hpp.
#include <functional>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "mir/ir/mir.hpp"

namespace zyl::mir {

// What one function's own instructions do.
struct PcFacts {
    bool writes = false;
    bool reads = false;
    bool traps = false;
    std::vector<std::string> calls;  // callees in order, repeats kept
};

// The summary of a function free of writes, transitively.
struct PcEffect {
    bool pure = true;
    bool noread = false;  // reads no memory, nor does anything it calls
    bool total = false;   // certainly returns: no trap, loop or recursion
    bool scalar = false;  // a one-word result
};
using PcEffects = std::map<std::string, PcEffect>;

PcFacts pc_facts(const Func& f);
bool pc_has_loop(const Func& f);
bool pc_checked_op(Opcode op);
bool pc_clobbers(const Inst& i, const PcEffects& fx);
// The facts of each function are found side by side on `threads` threads.
PcEffects pc_effects(const Module& m, size_t threads = 1);
// A call whose result an earlier dominating call with the same operands
// already gives is dropped. A call whose result value `kept` marks stays.
Func pc_cse_calls(const Func& f, const PcEffects& fx, const std::vector<char>* kept = nullptr);
// Calls of total functions on loop-invariant operands move to the preheader.
Func pc_hoist_calls(const Func& f, const PcEffects& fx, const std::vector<char>* kept = nullptr);

// Per value, whether it is the result of a call `made` picks that some use
// may change or keep (anything but reading an element, the length, the
// data for loads or a list-reading entry): such a call keeps a list of its
// own. Empty when f makes none. A use `reads` picks counts as reading too.
std::vector<char> lists_kept(const Func& f, const std::function<bool(const Inst&)>& made,
                             const std::function<bool(const Inst&)>& reads = {});

inline constexpr int64_t MEMO_ENTRIES = 256;
inline constexpr int64_t MEMO_MAX_FUNCS = 4;

// A thread-starting primitive anywhere: the tables would be shared unguarded.
bool uses_clone(const Module& m);
bool memo_candidate(const Func& f, const PcEffects& fx);
// The wrapper under f's name that looks up the table at global slot `base`
// before it calls f's body, renamed f + "$raw".
Func memo_wrapper(const Func& f, int64_t base);

}  // namespace zyl::mir
