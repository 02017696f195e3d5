#pragma once
// The MIR verifier and dominators with pre-order intervals.
#include <string>
#include <vector>

#include "mir/ir/mir.hpp"

namespace zyl::mir {

struct Doms {
    Ids pre_of;   // pre-order number in the dominator tree; -1 when unreachable
    Ids sub_end;  // largest pre-order number inside the block's subtree
    Ids idom_of;  // immediate dominator; the entry is its own

    // Whether block d dominates block b; an unreachable b counts as dominated.
    bool has(int64_t b, int64_t d) const;
};

// Needs at least one block.
Doms dominators(const Func& f);
// The blocks reachable from the entry in depth-first post-order, each
// block's targets taken in order.
Ids post_order(const Func& f);

// "int" for chars, sized integers and pointers, "opt" for any optional,
// "float" for f32, else the type's name: values flow into each other
// exactly when their kinds are equal.
std::string register_kind(const Ty& t);

// Problem texts, each "NAME: problem", in the order found; empty when sound.
std::vector<std::string> verify(const Func& f);

void check_use(const Func& f, const Doms& doms, const Ids& def_block, const Ids& def_index,
               int64_t u, int64_t b, int64_t k, std::vector<std::string>& problems);
void check_types(const Func& f, const Inst& i, std::vector<std::string>& problems);
// The opcode itself: a known one whose text is `op`, and the rule of its
// imm column (element bytes of 1, 2, 4 or 8; a stack size from 1 to
// SALLOC_MAX). Appends at most one problem.
void check_opcode(const Func& f, const Inst& i, int64_t b, std::vector<std::string>& problems);

}  // namespace zyl::mir
