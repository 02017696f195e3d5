#pragma once
// Independence of loop iterations: the scan of a loop body, the verdict of
// one loop, the `par for` and parallel-comprehension checks, the loops and
// fork sites the build may run on the worker pool, loop split plans and the
// rows of the parallelism report.
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "host/members.hpp"
#include "ast/program.hpp"
#include "check/checker.hpp"
#include "check/effects/effects.hpp"
#include "host/omap.hpp"

namespace zyl::check {

// Flag bits of a function's synchronisation word.
constexpr int64_t SYNC = 1;
constexpr int64_t ATOMIC = 2;

struct ParContext {
    const ast::Program* prog = nullptr;
    BodyFacts fx;
    Effects effects;
    std::vector<int64_t> sync;
    // Per function: it writes through a `ref`, itself or through calls.
    std::vector<bool> ref_writers;
    // Per function of `prog`, its outer_values once asked: every loop of a
    // function asks, and each answer walks the whole function.
    mutable std::vector<std::optional<std::vector<std::string>>> outer_memo;
};

enum class WriteTag : uint8_t { Whole = 0, Add = 1, Element = 2, Unproven = 3 };
struct WriteKind {
    WriteTag tag = WriteTag::Whole;
    std::vector<std::string> steps;  // Element and Unproven only
};
bool is_whole(const WriteKind& k);
bool is_add(const WriteKind& k);
std::optional<std::vector<std::string>> element_steps(const WriteKind& k);
std::optional<std::vector<std::string>> unproven_steps(const WriteKind& k);

struct ParWrite {
    std::string root;
    WriteKind kind;
    ast::Pos pos;
    int64_t depth = 0;
};

struct ParRead {
    std::string root;
    std::vector<std::string> steps;
    bool len_only = false;
    ast::Pos pos;
};

struct ParProblem {
    std::string rule;
    std::string text;  // follows "the body "
    std::string help;
    ast::Pos at;
    bool hard = false;    // stands even under `par for`
    bool handle = false;  // a task, channel or mutex operation written here
    bool atomic = false;  // an `Atomic` operation written here
};

struct Scan {
    const ParContext* cx = nullptr;
    std::string var;
    bool range = false;
    std::vector<std::vector<std::string>> scopes;
    int64_t depth = 0;
    // The loops inside the body: a labelled `break` or `continue` of one
    // of them stays inside the iteration.
    std::vector<ast::Pos> inner_loops;
    std::vector<ParWrite> writes;
    std::vector<ParRead> reads;
    std::vector<ParProblem> problems;
    bool skips = false;
    std::vector<int64_t> pushes;
    // Names bound in the enclosing function outside the scanned body: a
    // call through one of them runs code the scan can't see.
    std::vector<std::string> outer_values;
    // Function literals and local functions the body itself declares.
    std::vector<std::string> seen_fns;
    // Nesting of the walk, for the depth guard.
    int64_t nest = 0;
    // Out of line (parallel.cpp).
    ZYL_COPY_MEMBERS(Scan)

    void block(const std::vector<ast::Stmt>& body);
    void scoped(const std::vector<std::string>& names, const std::vector<ast::Stmt>& body);
    void stmt(const ast::Stmt& s);
    void otherwise(const ast::Else& e);
    void bind(const std::string& name);
    bool is_local(const std::string& name) const;
    void write(const ast::Expr& target, std::optional<ast::BinOp> op, ast::Pos at);
    bool read_place(const ast::Expr& e, bool len_only);
    bool same_place(const std::vector<Step>& steps) const;
    void problem(Rule rule, ast::Pos at, bool hard, const std::string& text, const std::string& help);
    void leaves_early(const std::string& what, ast::Pos at);
    // A labelled `break` or `continue` whose loop is not inside the body.
    bool leaves_inner(const std::optional<ast::Pos>& target) const;
    void sync_problem(ast::Pos at, const std::string& text);
    void atomic_problem(ast::Pos at, const std::string& text);

    void expr(const ast::Expr& e);
    void method_call(const ast::Expr& recv, const std::string& name, ast::Pos at, const std::vector<ast::Arg>& args);
    void arg(bool mutable_, const ast::Expr& value);
    void channel_loop(const ast::Expr& iter);
    void calls_sync(int64_t fn, const std::string& name, ast::Pos at);

   private:
    bool too_deep(ast::Pos at);
    void open_scope(const std::vector<std::string>& names);
    void close_scope();
    void walk_call(const ast::Expr::Call& c);
    void loop_body(const std::string& var, const std::vector<ast::Stmt>& body);
};

Scan start_scan(const ParContext& cx, const std::string& var, bool range);
std::optional<std::string> show_index(const ast::Expr& e);
int64_t at_key(ast::Pos p);
std::vector<std::string> pattern_names(const ast::Pattern& p);
// The built-in methods that change their receiver.
const std::vector<std::string>& MUTATING_METHODS();

struct ParVerdict {
    ast::Pos pos;
    std::string var;
    bool par = false;
    bool sequential = false;
    bool asserted = false;
    std::string rule;
    std::string reason;
    ast::Pos reason_at;
    std::optional<std::string> help;
};

ParVerdict judge_for(const ParContext& cx, const ast::FnDecl& f, bool is_par, const std::string& var, bool mutable_,
                     const ast::Expr& iter, const std::vector<ast::Stmt>& body, ast::Pos pos);
std::optional<ParProblem> first_problem(const std::vector<ParProblem>& problems);
int64_t problem_key(const ParProblem& p);
OrderedMap<std::string, int64_t> top_pushes(const std::vector<ast::Stmt>& body);
int64_t var_kind(const ast::FnDecl& f, const BodyFacts& fx, const std::string& name);
bool is_ref_cell(const ast::FnDecl& f, const std::string& name);
int64_t literal_kind(const ast::Expr& e, const BodyFacts& fx);
// The effects that keep a loop in order, in the order they are tried.
const std::vector<std::string>& BLOCKING_EFFECTS();
// The names a function binds (parameters, locals, local functions): a call
// through one of them runs a function value.
std::vector<std::string> outer_values(const ast::FnDecl& f);

// Nested blocks, loops and let bindings.
using Block = std::vector<ast::Stmt>;
std::vector<const Block*> each_block(const ast::Stmt& s);
std::vector<const Block*> else_blocks(const ast::Else& e);
std::vector<const Block*> expr_blocks(const ast::Expr& e);
std::vector<const ast::Stmt::For*> loops(const Block& body);
std::vector<std::pair<std::string, const ast::Expr*>> each_let(const Block& body);

struct LoopRow {
    ast::Pos at;
    std::string fn;
    std::string var;
    bool par = false;
    std::string verdict;
    std::string rule;
    std::string reason;
    ast::Pos reason_at;
};

const ParContext& par_context(const Checker& c);
std::vector<Diag> check_par(const Checker& c);
std::vector<ast::Pos> auto_par_loops(const Checker& c);
std::vector<LoopRow> parallel_rows(const Checker& c);
bool over_range_or_list(const ast::Expr& iter);
// "fn:" + name for a free function, else "method:" + its display name.
std::string report_name(const ast::Program& p, const ast::FnDecl& f);
// Whether a function belongs to the program itself (not the prelude) and has a body.
bool own_body(const ast::FnDecl& f);

struct ParComp {
    int64_t fi = 0;
    const ast::Expr* elem = nullptr;
    const ast::CompFor* clause = nullptr;
};
std::vector<Diag> check_par_comps(const Checker& c);
// `outer`: the names the enclosing function binds (see outer_values).
ParVerdict judge_comp(const ParContext& cx, const ast::Expr& elem, const ast::CompFor& clause,
                      const std::vector<std::string>& outer = {});

struct ForkCall {
    std::string var;
    std::string callee;
    int64_t fn = 0;
    ast::Pos pos;
    std::vector<std::string> reads;
};
struct ForkRow {
    ast::Pos pos;
    std::string fn;
    std::vector<std::string> callees;
    std::string verdict;
    std::string reason;
    std::vector<ast::Pos> calls;
};
struct ForkSite {
    ast::Pos pos;
    std::string mark;
};
bool heavy_fn(const ParContext& cx, int64_t i);
std::optional<ForkCall> fork_call(const ParContext& cx, const ast::Stmt& s);
std::vector<ForkRow> fork_rows(const Checker& c);
std::vector<ForkSite> fork_sites(const Checker& c);

struct SplitPlan {
    ast::Pos pos;
    int64_t head_len = 0;
};
std::vector<SplitPlan> split_plans(const Checker& c);
int64_t split_point(const ParContext& cx, const ast::FnDecl& f, bool refs, const std::string& var,
                    const ast::Expr& iter, const Block& body, ast::Pos pos);
bool split_ok(const ParContext& cx, const ast::FnDecl& f, bool refs, const std::string& var, const ast::Expr& iter,
              const Block& body, ast::Pos pos, int64_t n);
bool program_has_refs(const ast::Program& p);
bool is_ref_type(const ast::TypeRef& t);

// What the build asks: loops that may run on the worker pool, and the
// fork and split sites with their marks.
struct ParSites {
    std::vector<ast::Pos> loops;
    std::vector<std::pair<ast::Pos, std::string>> forks;
};
ParSites parallel_sites(const ast::Program& p, bool show_gaps);
// The same from a checker that checked_fns left, so a build that checks the
// program anyway needn't check it again for its loops.
ParSites parallel_sites_of(const Checker& c);
std::vector<LoopRow> parallel_report_rows(const ast::Program& p, bool show_gaps);
std::vector<ForkRow> fork_report_rows(const ast::Program& p, bool show_gaps);

// Whether writing `place`, whose root variable has type `root`, passes
// through a `ref` cell before the part it writes.
bool through_ref(const Checker& c, const Ty& root, const ast::Expr& place);

// Whether a read-only parameter is only ever stored into, never read back.
bool store_only_param(const ast::FnDecl& f, const std::string& name);

}  // namespace zyl::check
