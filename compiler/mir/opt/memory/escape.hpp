#pragma once
// Which parameters of the module's functions may escape: be stored into
// the heap or a global, returned, captured by a closure or a task, sent on
// a channel or handed to a parameter that escapes. Unknown callees and
// indirect calls keep what they are given. The summary is a fixed point
// over the call graph; the frees of collections a function makes and keeps
// to itself (memory/localfree.cpp, memory/mapfree.cpp) read it.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "mir/ir/mir.hpp"

namespace zyl::mir {

class ParamEscapes {
public:
    // Whether the callee's parameter at `pos` may keep what it is given; a
    // function the module has no body for keeps everything.
    bool keeps(const std::string& callee, int64_t pos) const;

    std::unordered_map<std::string, std::vector<bool>> escapes;  // per function, per parameter
};

ParamEscapes param_escapes(const Module& m);

// The values that stand for the object `seed` holds: its copies, the
// addresses into it, the words read from its record (its tables), and the
// block parameters they flow to. `escaped` when any of them may outlive
// the function or reach code that keeps it.
// The object itself, an address inside it, a word read from it.
enum : int8_t { OBJECT = 0, INSIDE = 1, TABLE = 2 };

struct Reach {
    std::vector<int8_t> depth;  // per value: -1 outside, else one of the three below
    Ids vals;
    bool escaped = false;
};

class UseIndex {
public:
    explicit UseIndex(const Func& f);
    struct Use {
        int64_t block, at, pos;  // at -1: the block's terminator
    };
    const std::vector<Use>& of(int64_t v) const { return uses_[size_t(v)]; }

private:
    std::vector<std::vector<Use>> uses_;
};

Reach reach_of(const Func& f, const UseIndex& uses, int64_t seed, const ParamEscapes& pe);

}  // namespace zyl::mir
