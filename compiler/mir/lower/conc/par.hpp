#pragma once
// Parallel loops: the plan of one loop (what its chunks capture, which
// `+=` accumulators they reduce, which lists they build, what an iteration
// costs), its lowering into a run on the worker pool with the in-order
// loop beside it, and the chunk functions built from the plans.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/members.hpp"
#include "ast/program.hpp"
#include "host/omap.hpp"
#include "mir/ir/mir.hpp"

namespace zyl::ast {
struct LoopScan;
}

namespace zyl::mir {

class Lower;

// One value a chunk receives from the function that holds the loop.
struct Cap {
    std::string name;
    Ty ty = Ty::Unknown();
    // An enclosing range loop's literal start, and last value if literal.
    std::optional<int64_t> floor;
    std::optional<int64_t> ceiling;
};

// One list the body builds by `push`.
struct ParBuild {
    std::string name;
    Ty ty = Ty::Unknown();
};

struct ParLoop {
    std::string var;
    bool over_list = false;
    std::vector<Cap> caps;
    std::vector<std::string> accs;
    bool has_atomic = false;
    std::vector<ast::Stmt> body;
    ast::Pos pos;
    std::string fn_name;
    std::string prefix;
    int64_t file = 0;
    OrderedMap<std::string, std::string> aliases;
    std::string self_ty;
    int64_t work = 0;
    bool heavy = false;
    bool exact = false;
    bool lanes = false;
    int64_t slow = 0;
    bool calls = false;
    // An iteration may allocate past its pushes onto the built lists.
    bool allocs = false;
    std::vector<ParBuild> builds;
    // The range's ends where written as literals: a chunk's bounds lie
    // within them, which its body's ranges learn from (chunk_bounds).
    std::optional<int64_t> span_lo, span_hi;
    // Out of line (par.cpp): a loop's record holds its body.
    ZYL_COPY_MEMBERS(ParLoop)
};

// Builds travel in the chunk record's last four words, past the runtime's
// own (cancellation, parent, ..., claim).
inline constexpr size_t MAX_BUILDS = 4;
inline constexpr int64_t MAX_ACCS = 3;
inline constexpr int64_t COST_CAP = 1000000000;

// Products and sums of work figures stop at the cap.
int64_t cost_add(int64_t a, int64_t b);
int64_t cost_mul(int64_t a, int64_t b);

// Planning (conc/par_plan.cpp).
std::optional<ParLoop> par_plan(Lower& lw, const std::string& var, const ast::Expr& iter,
                                const std::vector<ast::Stmt>& body, const ast::Pos& pos);
int64_t callee_work(Lower& lw, const ast::LoopScan& sc, const std::string& pre, int64_t depth);
int64_t fn_cost(Lower& lw, const std::string& key, int64_t depth);
int64_t par_need(int64_t work, int64_t total);
bool short_range(const ast::Expr& iter, int64_t work, int64_t total);
// An end of a range written as an integer literal.
std::optional<int64_t> literal_end(const std::optional<Box<ast::Expr>>& e);
// The literal end past a range's last turn, where its end is a literal.
std::optional<int64_t> literal_past(const ast::Expr::Range& r);
// Whether a parallel loop or split block takes the range: `lo..hi`, or
// `lo..=hi` that runs as `lo..hi + 1` (ast::inclusive_end, word inclpar).
bool par_range(const Lower& lw, const ast::Expr::Range& r);
bool lanes_store(Lower& lw, const std::vector<ast::Stmt>& body, const std::string& var);
int64_t plan_total(const ParLoop& p);
bool big_build(const ParLoop& p);
std::string name_of(const ast::Expr& e);

// List builds (conc/par_build.cpp).
// `n.push(x)` as a statement, alone or under an `if` that holds only it
// (whose conditions, outermost last, go to conds when given); else null.
const ast::Expr::Method* build_push(const ast::Stmt& st, std::vector<const ast::Expr*>* conds);
bool skips_push(const std::vector<ast::Stmt>& body);
std::vector<ParBuild> par_builds(Lower& lw, const ast::LoopScan& sc, const std::vector<ast::Stmt>& body,
                                 const std::string& var);
bool is_build(const std::vector<ParBuild>& builds, const std::string& name);
bool plan_body_check(Lower& lw, const ParLoop& p);
void chunk_builds_begin(Lower& lw, const ParLoop& p);
void chunk_builds_end(Lower& lw, int64_t rec, const ParLoop& p);
void gather_builds(Lower& lw, int64_t pi, int64_t handle);

// Loops with a split point (conc/par_split.cpp).
int64_t split_count(Lower& lw, const ast::Pos& pos, size_t n);
bool lower_split(Lower& lw, const std::string& var, const ast::Expr& iter, const std::vector<ast::Stmt>& body,
                 const ast::Pos& pos);

// Lowering and chunk functions (conc/par.cpp).
void range_guard(Lower& lw, int64_t lo, int64_t hi, int64_t need, int64_t target);
void build_par_fn(Lower& lw, int64_t k, const ParLoop& p);
void track_sum(Lower& lw, const ast::Expr& target);
int64_t rec_word(Lower& lw, int64_t rec, int64_t n);

}  // namespace zyl::mir
