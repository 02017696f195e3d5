#pragma once
// The state of the function body being checked: its scopes, locals,
// loops and the hints handed between a statement and its parts.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ast/narrow.hpp"
#include "ast/program.hpp"
#include "check/core/decls.hpp"
#include "check/ty.hpp"
#include "host/omap.hpp"
#include "host/members.hpp"

namespace zyl::check {

struct Local {
    std::string name;
    Ty ty;
    bool mutable_ = false;
    int64_t kind = 0;  // 0 binding, 1 param, 2 move param, 3 self, 4 loop
    std::optional<ast::Pos> decl;
};

// The agreement of the bodies of one `if` or `match`.
struct Agree {
    std::optional<Ty> expect;
    bool need = false;
    std::optional<Ty> first;
    bool failed = false;
    std::string noun;  // "branch" or "arm"
    std::string what;  // "`if`" or "`match`"
    std::vector<ast::Pos> nones;
    // At a failable function's tail: the result whose ok part `expect` is, so
    // that an error value (or a failable value) ends a branch too.
    std::optional<Ty> res;
};
Agree new_agree(std::optional<Ty> expect, bool need, std::string noun, std::string what);
Ty agree_result(const Agree& a);

// A loop being checked, for the break analysis.
struct LoopMark {
    int64_t key = 0;
    bool endless = false;  // `while true`
};

// Function-literal bookkeeping: where the locals of the innermost literal or
// local function begin (-1 outside any), and whether it is a local function.
struct FnLits {
    int64_t first = -1;
    bool in_local_fn = false;
    int64_t after_error = 0;
};

// A local whose type a later use settles: bound to `[]`, to `{}` (`brace`),
// or, when `mut`, to `none` (`opt`); `index` into the locals.
struct Pending {
    std::string name;
    ast::Pos lit;
    bool brace = false;
    bool opt = false;
    int64_t index = 0;
};

// A literal reported unsettled, kept so a later use can give that
// diagnostic (at `diag`) its fix.
struct OpenBrace {
    int64_t diag = 0;
    ast::Pos at;
    ast::Pos lit;
    bool list = false;
};

// A `:=` binding of the program's own code and what became of it.
struct BindDecl {
    std::string name;
    ast::Pos at;
    bool used = false;
    bool entry_copy = false;  // a `mut` copy of a map or list entry
    bool changed = false;
};

struct FnState {
    std::vector<Scoped> scope;
    std::optional<Ty> self_ty;
    bool in_requires = false;
    std::vector<Local> locals;
    std::vector<Pending> pending;
    std::map<int64_t, OpenBrace> open_braces;
    std::set<std::string> local_names;
    bool recording = false;
    // While recording: how many locals have their anchor decided, the
    // anchors of the others, and where `declare` saw each local declared.
    int64_t anchored = 0;
    std::map<int64_t, ast::Pos> local_anchor;
    std::map<int64_t, ast::Pos> local_decls;
    Ty cur_ret = Ty::of(Ty::Kind::Unit);
    FnLits fn_lits;
    int64_t loop_depth = 0;
    // The bodies of the `match` arms being checked, innermost last, with the
    // loop depth each began at: C's `switch` ends a case with `break`.
    std::vector<std::pair<const std::vector<ast::Stmt>*, int64_t>> arm_bodies;
    int64_t catching = 0;
    int64_t caught = 0;
    // The `{}` that is a whole match arm's body, Rust's arm that does nothing.
    std::optional<ast::Pos> empty_arm;
    int64_t cur_fn = 0;
    // The first diagnostic of the function being checked.
    size_t fn_diags_from = 0;
    // Whether a `return none` came in a function declared without a result.
    bool none_returned = false;
    int64_t unsafe_depth = 0;
    OrderedMap<std::string, ast::Pos> param_decls;
    bool returns_nothing = false;
    std::set<std::string> stored_params;
    // The bindings of the function being checked (unused.cpp).
    std::vector<BindDecl> bind_decls;
    std::set<int64_t> bind_seen;
    // The type of the value the statement just checked dropped, if any.
    std::optional<Ty> dropped;
    // The expression of the statement being checked when its value is
    // dropped: a call there may be rewritten as an assignment.
    const ast::Expr* dropped_expr = nullptr;
    // The length of each list that a binding without `mut` holds from a
    // list literal, by the binding's position key: it never changes.
    std::map<int64_t, int64_t> literal_lens;
    // The binding the block check holds for the fix that tests its call in
    // the `if` on the next line; "" when none.
    std::string hold_name;
    // Whether that next line is a binding that handles it with `else` instead.
    bool hold_else = false;
    // The operator of the `x ^= y` being checked; its value is the method
    // call `x.bit_xor(y)`, which a report names by the operator written.
    std::optional<ast::Pos> bit_assign_at;
    // Go's `xs = append(xs, x)`: the callee's and the target's positions
    // while its value is checked, where `xs.push(x)` says the same.
    std::optional<std::pair<ast::Pos, ast::Pos>> append_assign;
    // Whether the expression being checked is the whole value of a `mut`
    // binding, the one place a bare `none` with no expected type checks.
    bool none_may_stand = false;
    // Where the locals of each open block begin, innermost last, and the
    // names a second declaration of which was refused: an assignment to such
    // a name may mean the refused one, so no fix makes the first one `mut`.
    std::vector<size_t> block_starts;
    // The body of the function being checked, local functions included: the
    // value that ends it is the function's own, not one a block drops.
    const std::vector<ast::Stmt>* fn_body = nullptr;
    std::set<std::string> refused_names;
    // The places of names bound by an `if` condition, which can't be `mut`.
    std::set<int64_t> cond_binds;
    // The places of names bound by `name := value`, which can be made `mut`.
    std::set<int64_t> let_binds;
    // The variable of a `for` over a `mut` list local, with that list's
    // name: a change to the variable alone is lost, `for mut` keeps it.
    std::map<std::string, std::pair<std::string, ast::Pos>> loop_lists;  // loop variable: its list, its place
    // The one-name variable of a `for` without `mut`, at its place: a new value
    // given to it is a `mut` copy's work.
    std::map<std::string, ast::Pos> loop_vars;
    // Not in the language's record: the depth of the walk under way and the
    // loops around the statement being checked.
    int64_t depth = 0;
    std::vector<LoopMark> loops;
    // Whether the expression about to be typed is used as a value; `expr`
    // takes it and puts it back to true for the parts inside.
    bool value_needed = true;
    // The type expected of the value that ends the block being checked.
    std::optional<Ty> block_hint;
    // The failable result whose ok part block_hint is, at a function's tail.
    std::optional<Ty> hint_res;
    // Handed from a block's last statement to the `if` or `match` it holds.
    std::optional<Ty> tail_res;
    // Where the function being checked proves an optional local present
    // (position key to use kind).
    ast::NarrowMap narrow_facts;
    // The errors that `?` passes out of a function literal whose result is
    // inferred; none outside such a literal.
    std::optional<std::vector<Ty>> lit_errs;
    // The element type of the generator being checked, if it is one.
    std::optional<Ty> gen_elem;

    ZYL_COPY_MEMBERS(FnState)
};

}  // namespace zyl::check
