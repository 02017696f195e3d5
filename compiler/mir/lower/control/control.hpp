#pragma once
// Control flow: `if`, loops, `defer`, calls that never return, optional
// arms and narrowing, assignments, statement hooks.
#include "mir/lower/core/ctx.hpp"

namespace zyl::mir {

// Assignments (core/assign.cpp).
void lower_assign(Lower& lw, const ast::Expr& target, const std::optional<ast::BinOp>& opr, const ast::Expr& value,
                  const ast::Pos& pos);
// `k = k * bigint.from_int(n) ...` where k is an owned local read nowhere
// else on the right: the product may write into k's limbs (bigmulin).
// Marks k for the next such product lowered; the mark is dropped after.
bool mark_dying_big(Lower& lw, const std::string& key, const std::string& name, const ast::Expr& value);
void clear_dying_big();
void lower_assign_body(Lower& lw, const ast::Expr& target, const std::optional<ast::BinOp>& opr, const ast::Expr& value,
                       const ast::Pos& pos);
std::optional<int64_t> assigned(Lower& lw, const std::optional<ast::BinOp>& opr, int64_t old, const ast::Expr& value,
                                const Ty& ty, const ast::Pos& pos);
bool assign_after_rhs(Lower& lw, const ast::Expr& target, const std::optional<ast::BinOp>& opr, const ast::Expr& value,
                      const ast::Pos& pos);
std::optional<ast::Expr> hoist_place(Lower& lw, const ast::Expr& e);
std::optional<ast::Expr> hoist_value(Lower& lw, const ast::Expr& e);

// Loops (control/loop.cpp).
void lower_while(Lower& lw, const ast::Expr& cond, const std::vector<ast::Stmt>& body, const ast::Pos& pos);
void loop_back(Lower& lw, const std::vector<ast::Stmt>& body, int64_t header, int64_t exit, const ast::Pos& pos);
void lower_for(Lower& lw, const std::string& var, const ast::Expr& iter, const std::vector<ast::Stmt>& body, bool mutable_,
               const ast::Pos& fpos);
void loop_poll(Lower& lw, const ast::Pos& pos);
// The end of `lo..hi + 1` for `lo..=hi` whose end was lowered as end, or
// none where the range stays inclusive (control/loop.cpp).
std::optional<int64_t> exclusive_end(Lower& lw, const ast::Expr& lo, const ast::Expr& hi, int64_t end);

// Statement hooks (instr/instr.cpp).
void stmt_hooks_before(Lower& lw, const ast::Stmt& s);
void stmt_hook_after(Lower& lw, const ast::Stmt& s);
// The sites file of ZYL_INSTRUMENT_SITES, written at the end of each round.
void write_instr_sites(Lower& lw);

// Optional arms and operands (control/optarm.cpp, control/optoperand.cpp).
Ty widen_arms(Lower& lw, int64_t join, const Val& a, const Ty& jt, const ast::Pos& pos);
// The join type after an arm of `a`: widened as above, or for tuples the type
// both settle on (`(1, none)` and `(2, 3)`), the earlier arms' values made it.
Ty settle_arms(Lower& lw, int64_t join, const Val& a, const Ty& jt, const ast::Pos& pos);
// An arm that ends in a tuple literal holding `none`.
bool tuple_none_end(const std::vector<ast::Stmt>& body);
// The wanted type of an arm's last expression: the join type, once no part
// of it is open; a tuple not while some arm ends in a tuple with `none`
// (`tupled`), whose elements settle with the others' after it is made.
std::optional<Ty> arm_tail(bool gives, const Ty& t, bool tupled);
bool open_opt_name(Lower& lw, const ast::Expr& e);
void settle_open_opt(Lower& lw, const ast::Expr& e, const Ty& t);
OptVal open_left_binary(Lower& lw, ast::BinOp opr, const ast::Expr& l, const ast::Expr& r, const ast::Pos& pos,
                        const std::optional<Ty>& want);

// Narrowing reads (control/narrow.cpp).
Val narrow_read(Lower& lw, const Val& v, const ast::Pos& pos, const std::optional<Ty>& want);

// Calls that never return (control/never.cpp).
bool never_decl(Lower& lw, const std::string& name);
void never_end(Lower& lw, const std::string& name);

// If (control/if.cpp).
OptVal lower_if(Lower& lw, const std::vector<ast::Branch>& branches, const ast::OptBox<std::vector<ast::Stmt>>& els,
                const ast::OptBox<ast::Ident>& else_err, const ast::Pos& pos, const std::optional<Ty>& want);
Ty arm_end(Lower& lw, int64_t join, bool gives, const OptVal& v, const ast::Pos& pos, const Ty& t);
void defer_enter(Lower& lw);
void defer_exit(Lower& lw);
void defer_note(Lower& lw, const ast::Stmt::Defer& d);
void defer_run_from(Lower& lw, int64_t first);
void defer_all(Lower& lw);
void defer_loop_exit_to(Lower& lw, int64_t depth);
void unwind_defer(Lower& lw, const ast::Stmt& s, const ast::Pos& pos);

// The type of a join after one more arm (or assignment) of type v, while
// the running type t is open (control/if.cpp).
Ty join_arm_ty(const Ty& t, const Ty& v);
// Mutation analysis (control/loop.cpp).
// `cells`: the program may make ref cells or run unsafe code, so any call
// may change any place.
bool iter_mutated(const std::vector<ast::Stmt>& body, const ast::Expr& iter, bool cells);
// Whether the text holds the word with no letter, digit or `_` beside it.
bool mentions_word(const std::string& text, const std::string& word);
std::optional<std::string> path_root(const ast::Expr& e);
bool root_is(const ast::Expr& e, const std::string& name);
// Lists of constants that `for` loops under a loop's body walk, made
// before that loop when it is the function's outermost (control/forlits.cpp);
// the one made for a loop's literal, or none.
void hoist_for_lits(Lower& lw, const std::vector<ast::Stmt>& body);
OptVal hoisted_lit(Lower& lw, const ast::Expr& iter);
// A `for` over a short literal that is not made: its elements are
// lowered once, in order, and each pass selects its own (forlits.cpp).
struct LitWalk {
    Ty elem;
    std::vector<Ids> items;  // per element; a tuple's parts
    bool tuple = false;
};
// `failed`: the literal was lowered in part and gave a problem.
std::optional<LitWalk> lit_walk(Lower& lw, const ast::Expr& iter, bool& failed);
int64_t lit_walk_elem(Lower& lw, const LitWalk& w, int64_t i);
bool block_mutates(const std::vector<ast::Stmt>& body, const std::string& name);
// Whether a loop's body may change the collection iter names, so that a
// walk of it would see the change.
bool walk_changed(Lower& lw, const std::vector<ast::Stmt>& body, const ast::Expr& iter);
bool stmt_mutates(const ast::Stmt& s, const std::string& name);
bool expr_mutates(const ast::Expr& e, const std::string& name);
// stmt_mutates where a plain assignment of the whole name rebinds it and,
// for a list, map or set, its reads (len, contains, get...) leave it.
bool stmt_changes_in_place(const ast::Stmt& s, const std::string& name, bool collection);
// The narrowing records of every source of a round (control/narrow.cpp).
ast::NarrowMap narrow_sources(const std::vector<Source>& srcs);
// Whether the declared result type is `never` (control/never.cpp).
bool returns_never(const ast::FnDecl& f);
// A drop marker stands in a defer scope for the release of an owner
// (control/defer.cpp).
inline const std::string DROP_MARK = "$drop:";
ast::Stmt drop_marker(const std::string& key);
std::optional<std::string> marker_key(const ast::Stmt& s);

}  // namespace zyl::mir
