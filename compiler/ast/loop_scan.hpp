#pragma once
// One walk over a loop body, without types: whether a parallel chunk can run
// it (and if not, the first reason, a noun phrase printed after "the body
// has "), which names it touches and how, and what one iteration costs.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ast/program.hpp"
#include "ast/tables.hpp"
#include "host/omap.hpp"

namespace zyl::ast {

// `work` and `slow` grow only while below this.
constexpr int64_t WORK_LIMIT = 1000000000;
// Calls by plain name recorded at most; a full list reads as too many.
constexpr size_t MAX_CALLEES = 64;

struct LoopScan {
    OrderedSet touched;                    // names read or assigned, or roots of written places
    OrderedSet decls;                      // names the body declares
    OrderedMap<std::string, int64_t> reads;  // reads per name
    OrderedMap<std::string, int64_t> sums;   // top-level `+=` updates per name
    OrderedSet writes;                     // names assigned otherwise, roots of changed field paths
    OrderedSet muts;                       // names a method call or `mut` argument may change
    // Of those, the ones changed some other way than by a method called on
    // one of their elements (`xs[i].m()`); and those calls, with the weight
    // at each.
    OrderedSet muts_other;
    struct ElemCall {
        std::string root;
        std::string method;
        int64_t mult = 1;
    };
    std::vector<ElemCall> elem_methods;
    int64_t work = 0;                      // weighted operation count
    int64_t mult = 1;                      // 16 ^ loop nesting here, saturating
    bool loops = false;
    bool calls = false;
    bool allocs = false;
    int64_t slow = 0;                      // weighted extra cost of slow divisions
    std::vector<std::string> callees;      // called by plain name, in scan order
    std::vector<int64_t> callee_mult;      // the weight at each of those calls
    std::string reason;                    // the first refusal
    bool blocked = false;
    // Not part of the record: nesting of the walk, for the depth guard, and
    // the loops inside the body, whose labelled `break` and `continue`
    // stay inside an iteration.
    int nest = 0;
    std::vector<Pos> inner_loops;
};

LoopScan new_scan();
void scan_block(LoopScan& s, const std::vector<Stmt>& body, int64_t depth);
void scan_stmt(LoopScan& s, const Stmt& st, int64_t depth);
void scan_expr(LoopScan& s, const Expr& e);
void scan_else(LoopScan& s, const Else& e, int64_t depth);
void scan_place(LoopScan& s, const Expr& target);
void scan_field_path(LoopScan& s, const Expr& e);
void scan_args(LoopScan& s, const std::vector<Arg>& args);

void scan_cost(LoopScan& s, int64_t n);
void refuse(LoopScan& s, const std::string& reason);
void count_up(OrderedMap<std::string, int64_t>& counts, const std::string& name);
int64_t op_cost(BinOp op, const Expr& rhs);
// The root name of a chain of indexing (root_name) or of indexing and field
// access (field_root).
std::optional<std::string> root_name(const Expr& e);
std::optional<std::string> field_root(const Expr& e);
void pattern_binds(const Pattern& p, OrderedSet& out);
bool is_sum_op(const std::optional<BinOp>& op);

// The list a loop body stores into element by element (`c[i] = a[i] * k`),
// or "" when the body is anything else.
std::string lanes_target(const std::vector<Stmt>& body, const std::string& var);
bool lane_index(const Expr& e, const std::string& var);
bool lanes_expr(const Expr& e, const std::string& var);
std::string plain_name(const Expr& e);

// An integer literal, negated or not.
std::optional<int64_t> int_literal(const Expr& e);
// How `lo..=hi` may run as `lo..hi + 1`: Exact where hi is proven below the
// largest int (a literal below it; a difference with a literal of at least
// 1, which traps before it could be the largest; a quotient by a literal
// of 2 or more; a remainder by a literal); Saturate, the end staying at the
// largest int, from a literal lo of at most 2^32, since the one turn lost
// comes after 2^63 turns that no run reaches; else No.
enum class InclEnd : uint8_t { No, Exact, Saturate };
InclEnd inclusive_end(const Expr& lo, const Expr& hi);

}  // namespace zyl::ast
