#pragma once
// The passes (control-flow simplification, constant folding, common
// subexpressions, recursion marks) and the pipeline that runs them in the
// order of its table. A pass changes what it is given in place and reports
// nothing; a shape it does not know stays as it is.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "mir/ir/mir.hpp"
#include "mir/ir/verify.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

// Control-flow simplification: one run of the steps below, in this order.
// It is not repeated to a fixed point; callers that want more run it again.
void simplify_all(Func& f);
// A "branch" on the result of a "const" becomes a "jump".
void fold_const_branches(Func& f);
// Blocks the entry cannot reach go; the rest keep their order, renumbered.
void drop_unreachable(Func& f);
// A parameter fed one value (or itself) on every edge becomes that value.
// The entry block's parameters always stay.
void remove_trivial_params(Func& f);
// A "branch" on a "not" tests the operand with its edges swapped.
void branch_on_inner(Func& f);
// An empty block that only branches on its one bool parameter is bypassed
// by predecessors that jump to it.
void thread_bools(Func& f);
// Pure instructions whose results nobody reads.
void remove_dead(Func& f);
// Follows repl from v until an entry maps to itself.
int64_t resolve(const Ids& repl, int64_t v);

// The forward rewrite of constant folding. `defs` indexes `insts` per value
// id (-1 for parameters); `insts` holds the function's instructions followed
// by every rewritten one, so constants made early are seen later on.
struct Folder {
    Ids defs;
    std::vector<Inst> insts;

    const Inst* def(int64_t v) const;
    std::optional<int64_t> int_of(int64_t v) const;
    std::optional<double> float_of(int64_t v) const;
    // The constant result of a two-operand instruction, when it fits.
    std::optional<int64_t> int_value(const Inst& i) const;
    std::optional<double> float_value(const Inst& i) const;
    // The mask p - 1 when v is x "rem" a constant power of two p >= 2.
    std::optional<int64_t> low_bits(int64_t v) const;
    // The instructions that replace i: one, or three for a remainder test.
    std::vector<Inst> rewrite(Func& g, const Inst& i);
};

Inst konst(int64_t dst, int64_t n);
Inst fkonst(int64_t dst, double x);

// Constant folding, then bounded steps, value ranges and common
// subexpressions over one dominator tree. Terminators are left alone.
void fold_in(Func& g);

// The blocks reachable from the entry, in reverse post-order.
Ids rpo(const Func& f);
// Merges instructions that compute the same value where the first one's
// block dominates the other's. Checked arithmetic takes part: a later copy
// can only fail where the first has failed already.
void cse(Func& g, const Doms& dom);

// What a strict comparison tells about its side in the block an edge enters.
struct BoundFact {
    int64_t block = -1;
    int64_t val = -1;
    bool below = false;  // val is the smaller side
};
// Drops the overflow check of x + 1 and y - 1 where a dominating x < y holds.
void drop_bounded(Func& g, const Folder& folder, const Doms& dom);
// Folds what value ranges decide. No range analysis exists yet, so nothing
// is known and nothing changes.
void apply_ranges(Func& g, const Doms& dom);

// Keeps the stack-depth check ("call" sites) only on calls that can lead
// back to their caller; a call copied by inlining keeps its site as a
// "frame" site for its position.
void mark_recursion(Module& m);

struct PassInfo {
    Pass pass;
    const char* word;
    PassKind kind;
    Need need;
};
const PassInfo& pass_info(Pass p);
std::optional<Pass> pass_named(const std::string& word);

// The pipeline, in the order its steps run; a pass may run more than once.
const std::vector<Pass>& PIPELINE();

// An order the pipeline must keep, checked by its unit test: some `then`
// runs after the first `first` (after_last false) or after the last one.
struct OrderRule {
    Pass first;
    Pass then;
    bool after_last;
    const char* why;
};
const std::vector<OrderRule>& PIPELINE_RULES();

// The verifier's problems with f that `known` (what it said before pass p)
// lacks, as "after WORD: NAME: problem"; `known` becomes what it says now.
// A pass answers only for what it brings: the lowering may hand over a
// shape the verifier refuses and that folding then takes away.
void blame_new(const Func& f, Pass p, std::vector<std::string>& known, std::vector<std::string>& out);

// One pass over the module: a function pass over every function. With
// `check` the verifier runs after it, as blame_new reports.
std::vector<std::string> run_pass(Module& m, Pass p, bool check);

// The function steps of the pipeline over one function, as the lowering
// runs them on each function it finishes.
std::vector<std::string> clean_up(Func& f, const OptSwitches& sw);

// The pipeline over the whole module: function steps over every function
// but the runtime's (those keep the clean-up they had when lowered), module
// steps once. Passes the switches leave out do not run; with
// sw.verify_each the verifier runs after every step (see blame_new). Remark-writing passes
// append to m.remarks.
std::vector<std::string> optimize(Module& m, const OptSwitches& sw);

}  // namespace zyl::mir
