#pragma once
// The contract prover: shows at compile time that a `requires` clause holds
// at a call site, or an `ensures` clause at every return of its function, so
// that the lowering can leave the run-time check out. It reasons about the
// integers that immutable locals, their sums and the lengths of immutable
// collections hold; whatever it cannot follow stays unproved.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "host/members.hpp"
#include "ast/program.hpp"
#include "host/omap.hpp"

namespace zyl::check {

// Bounds at or beyond ±PV_INF are unbounded.
constexpr int64_t PV_INF = 4611686018427387903;  // 2^62 - 1
// The bounds of a length nobody has narrowed.
constexpr int64_t PV_LEN_MAX = 144115188075855872;  // 2^57
// A key's offset stays below this in magnitude, or the key is dropped.
constexpr int64_t PV_OFF_LIMIT = 1099511627776;  // 2^40
// Operands of a product must lie within ±PV_SMALL.
constexpr int64_t PV_SMALL = 2147483648;  // 2^31
constexpr size_t PV_MAX_RELS = 64;

struct PvIv {
    int64_t lo = -PV_INF;
    int64_t hi = PV_INF;
    bool operator==(const PvIv&) const = default;
};

// The value of an integer expression: key + off, within [lo, hi]. `safe`:
// evaluating it cannot reach the overflow trap.
struct PvVal {
    std::string key;
    int64_t off = 0;
    int64_t lo = -PV_INF;
    int64_t hi = PV_INF;
    bool safe = false;
    bool operator==(const PvVal&) const = default;
};

// a - b <= c
struct PvRel {
    std::string a;
    std::string b;
    int64_t c = 0;
    bool operator==(const PvRel&) const = default;
};

// The facts at a program point. Their order never shows, so plain sorted
// containers serve.
struct PvFacts {
    std::map<std::string, PvIv> bounds;
    std::vector<PvRel> rels;
    std::set<std::string> names;
    std::set<std::string> ints;
    std::set<std::string> sized;
    std::set<std::string> locals;
    // Not part of the record: names bound again after their first binding.
    // A return point reads a parameter only while nothing shadows it.
    std::set<std::string> shadowed;
    // Out of line (prove_walk.cpp): copied at every branch of a proof.
    ZYL_COPY_MEMBERS(PvFacts)
};

// A name of a call context: a value, or the caller's sized variable that a
// sized parameter stands for.
struct PvBind {
    enum class Kind : uint8_t { Val = 0, Name = 1 };
    std::variant<PvVal, std::string> v;
    Kind kind() const { return Kind(v.index()); }
};

struct PvCx {
    bool direct = true;
    std::map<std::string, PvBind> env;
};

// v: 1 proved true, 0 proved false, -1 undecided.
struct PvDec {
    int v = -1;
    bool safe = false;
};

// The nesting guard of the prover's recursive readers and walkers: past the
// limit they answer as for a construct they do not follow.
struct PvNest {
    PvNest();
    ~PvNest();
    PvNest(const PvNest&) = delete;
    PvNest& operator=(const PvNest&) = delete;
    bool over() const;
};

// ---- Values and facts ----

bool pv_lo_known(int64_t x);
bool pv_hi_known(int64_t x);
int64_t pv_low(int64_t x);
int64_t pv_high(int64_t x);
PvVal pv_none();
PvVal pv_span(int64_t lo, int64_t hi, bool safe);
bool pv_const(const PvVal& v);
PvIv pv_bounds(const PvFacts& f, const std::string& key);
PvVal pv_key(const PvFacts& f, const std::string& key);
PvFacts pv_empty();

PvVal pv_shift(const PvVal& v, int64_t c, bool safe);
PvVal pv_add(const PvVal& a, const PvVal& b);
PvVal pv_sub(const PvFacts& f, const PvVal& a, const PvVal& b);
PvVal pv_neg(const PvVal& a);
bool pv_small(const PvVal& v);
PvVal pv_mul(const PvVal& a, const PvVal& b);
PvVal pv_div(const PvVal& a, const PvVal& b);
PvVal pv_rem(const PvVal& a, const PvVal& b);

std::optional<int64_t> pv_rel(const PvFacts& f, const std::string& a, const std::string& b);
PvIv pv_diff(const PvFacts& f, const PvVal& a, const PvVal& b);
PvFacts pv_cap_hi(const PvFacts& f, const std::string& key, int64_t h);
PvFacts pv_cap_lo(const PvFacts& f, const std::string& key, int64_t l);
PvFacts pv_le(const PvFacts& f, const PvVal& a, const PvVal& b, int64_t c);
PvFacts pv_forget(const PvFacts& f, const std::string& name);
// The same in place: a function's many parameters are forgotten in turn
// without a copy of the facts for each.
void pv_forget_in(PvFacts& f, const std::string& name);

bool pv_arith(ast::BinOp op);
std::optional<PvVal> pv_env_val(const PvCx& cx, const std::string& name);
std::optional<std::string> pv_sized_name(const PvFacts& f, const ast::Expr& e, const PvCx& cx);
bool pv_is_int(const PvFacts& f, const ast::Expr& e, const PvCx& cx);
bool pv_lit_only(const ast::Expr& e);
PvVal pv_value(const PvFacts& f, const ast::Expr& e, const PvCx& cx);

// ---- Deciding and assuming conditions ----

PvCx pv_direct();
int pv_tri(bool t, bool f);
int pv_cmp_iv(ast::BinOp op, const PvIv& d);
PvDec pv_cmp(const PvFacts& f, ast::BinOp op, const ast::Expr& l, const ast::Expr& r, const PvCx& cx);
PvDec pv_decide(const PvFacts& f, const ast::Expr& e, const PvCx& cx);
ast::BinOp pv_flip(ast::BinOp op);
PvFacts pv_assume_cmp(const PvFacts& f, ast::BinOp op, const ast::Expr& l, const ast::Expr& r, const PvCx& cx);
PvFacts pv_assume(const PvFacts& f, const ast::Expr& e, bool positive, const PvCx& cx);
std::optional<std::map<std::string, PvBind>> pv_call_env(const PvFacts& f, const ast::FnDecl& callee,
                                                         const std::vector<ast::Arg>& args);

bool pv_int_type(const ast::TypeRef& t);
bool pv_sized_type(const ast::TypeRef& t);
bool pv_fallible(const ast::TypeRef& t);
bool pv_ret_int(const ast::OptBox<ast::TypeRef>& ret);
bool pv_top_level(const ast::FnDecl& fn);
bool pv_provable(const ast::FnDecl& fn);
bool pv_sized_expr(const PvFacts& f, const ast::Expr& e);
bool pv_leaves(const std::vector<ast::Stmt>& stmts);
bool pv_all_leave(const std::vector<ast::Branch>& branches);
PvFacts pv_loop(const PvFacts& f, const std::string& var, bool mutable_, const ast::Expr& iter);
PvFacts pv_pattern(const PvFacts& f, const ast::Pattern& p);

// The names a function body may change although they are bound without
// `mut`: targets of assignments, `mut` arguments and receivers of methods
// that may change them. A program that has not passed the checker can do
// that, and such a name must not be tracked. `all` is set when the body is
// too deep to scan.
struct PvWritten {
    std::set<std::string> names;
    bool all = false;
    bool has(const std::string& n) const { return all || names.count(n) != 0; }
};
PvWritten pv_written(const std::vector<ast::Stmt>& body);

// Names that a program reads as values rather than as the callee of a
// direct call (function values, spawned calls, member and method names).
// A function so named can be entered without its `requires` clauses being
// checked, so they are not assumed inside it. False when the program is too
// deep to scan in full: then no function's clauses may be assumed.
bool pv_fn_values(const ast::Program& p, std::set<std::string>& out);

// ---- The walk and its results ----

struct ProofRow {
    std::string kind;  // "requires" or "ensures"
    std::string fn;
    std::string cond;
    ast::Pos contract;
    ast::Pos at;
    std::string in;
    bool proved = false;
};

struct Proofs {
    OrderedSet requires_;
    OrderedSet ensures;
    std::vector<ProofRow> rows;
};

std::string proof_key(const std::string& name, const ast::Pos& at, const ast::Pos& contract);
std::string ensures_key(const std::string& name, const ast::Pos& contract);

// `unchecked_entry`: names of functions that may be entered without their
// `requires` clauses checked (pv_fn_values, and more where the caller knows).
Proofs prove_fns(const std::vector<ast::FnDecl>& fns, const std::set<std::string>& unchecked_entry = {});

struct PvProver {
    std::map<std::string, ast::FnDecl> fns;
    std::set<std::string> methods;
    Proofs out;
    bool in_method = false;
    std::string fn_name;
    bool proving = false;
    std::vector<ast::Contract> goals;
    std::vector<bool> holds;
    bool ret_int = false;
    std::vector<ast::Param> params;
    // Not part of the record: the names of the current function that must
    // not be tracked, and the functions whose clauses are not assumed.
    PvWritten written;
    std::set<std::string> unchecked_entry;

    void walk_fn(const ast::FnDecl& fn);
    PvFacts walk_block(const std::vector<ast::Stmt>& stmts, const PvFacts& f, bool tail);
    PvFacts walk_stmt(const ast::Stmt& s, const PvFacts& f, bool tail);
    PvFacts walk_let(const PvFacts& f, const std::string& name, bool mutable_, const ast::Expr& value);
    // The callee's declaration in `fns`, or null.
    const ast::FnDecl* callee_of(const ast::Expr& e, const PvFacts& f) const;
    PvFacts walk_tail(const ast::Expr& e, const PvFacts& f);
    PvFacts walk_if(const ast::Expr::If& e, const PvFacts& f, bool tail);
    void walk_else(const ast::Else& e, const PvFacts& f);
    void walk_expr(const ast::Expr& e, const PvFacts& f);
    void walk_args(const std::vector<ast::Arg>& args, const PvFacts& f);
    void see_call(const std::string& name, const ast::Pos& at, const std::vector<ast::Arg>& args, const PvFacts& f);
    void see_return(const PvFacts& f, const ast::Expr* value);
    // Past the depth guard the walk stops, and since return points may go
    // unseen, no goal of the function counts as proved.
    bool too_deep();
};

}  // namespace zyl::check
