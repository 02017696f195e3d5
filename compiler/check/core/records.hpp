#pragma once
// What body checking records for the analyses after it: by position key,
// the calls, sites and facts that the effect, move, discard and parallel
// analyses and the tools that ask for facts read.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ast/program.hpp"
#include "host/members.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

// A move recorded while bodies are checked.
struct MoveSite {
    std::string name;
    ast::Pos pos;
    int64_t fn = 0;
    Rule code = Rule::own_move_2;  // reported for a use after this move
};

// A call statement whose value is dropped, for the discarded-value rule.
// A call of a program's generic function that binds a type parameter to an
// `any` type, or to a channel, mutex, atomic or task group (`handle`), none
// of which has an optional form: `shown` is that type's text.
struct AnyBind {
    ast::Pos at;
    int64_t param;
    std::string callee;
    std::string shown;
    bool handle = false;
    // The bound type is one a channel can't carry or a mutex can't hold.
    bool no_channel = false;
    bool no_mutex = false;
};

struct Discard {
    ast::Pos pos;
    ast::Expr call;
};

// A local as the tools that ask for facts see it: its type as written, its
// kind, where it is declared, and the position from which it is visible.
struct LocalRow {
    std::string name;
    std::string ty;
    bool mutable_ = false;
    std::string kind;  // "binding", "param", "move param", "self" or "loop"
    std::optional<ast::Pos> declared_at;
    std::optional<ast::Pos> decl;
    ast::Pos anchor;
};

// Where an error or an absence leaves or is handled, for the tools that ask
// for facts.
struct ErrorFlow {
    int64_t fn = 0;
    ast::Pos pos;
    std::string kind;  // "return", "propagate", "absent" or "handle"
    std::string form;  // for `else` parts: "default", "leave" or "block"
    std::string callee;
    std::vector<std::string> errors;
    bool with_context = false;
};

// The type of a member or method expression, at the name after its dot.
struct TypeAt {
    ast::Pos pos;
    std::string text;
};

// What body checking records by position key for the analyses after it,
// kept by the Checker and handed on in an `Analysis` when facts are asked for.
struct BodyRecords {
    std::map<int64_t, std::string> symbols;
    // Like `symbols`, for what the expected type decided rather than the
    // source wrote (bare variants).
    std::map<int64_t, std::string> weak_symbols;
    // Per field read of a record, by the position key of the field's name:
    // the records it was read from (one, unless a body is checked again).
    std::map<int64_t, std::set<std::string>> field_owners;
    // The function a name used as a value denotes, by position key.
    std::map<int64_t, int64_t> fn_values;
    // Calls of function values, for the effect analysis.
    int64_t effect_marks = 0;
    // Standard calls by position key: the module called, and every standard
    // call or struct literal, for the effect analysis.
    std::map<int64_t, std::string> std_calls;
    std::set<int64_t> std_uses;
    // Calls of window, network and regex methods by position key, for the
    // effect analysis; integer literals read as floats beside a tensor.
    std::set<int64_t> ui_calls;
    std::map<int64_t, std::string> net_calls;
    std::set<int64_t> regex_calls;
    std::set<int64_t> literal_keys;
    // Set literals of one element by position key: braces written around a
    // value, when the element is what is wanted.
    std::set<int64_t> one_sets;
    // With facts: every local of every function, and the member accesses
    // of every changed place, the outer one first.
    std::vector<LocalRow> local_rows;
    std::vector<ast::Pos> write_rows;
    std::vector<ErrorFlow> error_flows;
    std::vector<TypeAt> type_rows;
    // Raw-pointer method calls; the volatile ones reach hardware.
    std::set<int64_t> lib_calls;
    // Every `int / int`, at its operator: the fix of another language's
    // program names each where that language's `/` gives a float.
    std::map<int64_t, ast::Pos> int_divisions;
    // Every `int % int` but one compared with 0: where that language's `%`
    // takes the divisor's sign, the fix names it.
    std::map<int64_t, ast::Pos> int_remainders;

    // Defined once in core/checker.cpp, not inline in every file that keeps one.
    ZYL_COPY_MEMBERS(BodyRecords)
};

// The sites typing records that the analyses read from the Checker itself.
struct Sites {
    std::vector<MoveSite> move_sites;
    std::set<int64_t> broken_loops;
    std::set<int64_t> call_marks;
    // Calls resolved while typing, by position key, for the effect analysis:
    // the one function a method or associated call runs, the trait a call
    // dispatches through, and method calls left unresolved (true: anything
    // may happen; false: any method of that name may run).
    std::map<int64_t, int64_t> impl_targets;
    std::map<int64_t, int64_t> trait_calls;
    std::map<int64_t, bool> blind_calls;
    // The method names that two of one type's sources give it (its own
    // methods, its traits', the eq, to_str, min and max it has unasked),
    // and the calls of one that resolve through a trait, with that trait:
    // the build runs the very method the check chose.
    std::set<std::string> clash_names;
    std::map<int64_t, int64_t> trait_picks;
    // The texts a function failing with text returns as its failure where
    // its success type is not `str`: an instance whose type parameter is
    // bound to `str` raises them too.
    std::set<int64_t> text_raises;
    std::set<int64_t> ref_writes;
    // Position keys of blocking concurrency operations, of `Atomic` method
    // calls, and of integer literals typed as a float or a sized number.
    std::set<int64_t> sync_sites;
    std::set<int64_t> atomic_sites;
    // Position keys of the `lock` calls on a `Mutex`.
    std::set<int64_t> lock_sites;
    std::set<int64_t> typed_literals;
    // Per-pass findings of the discarded-value analysis, reset before the
    // final pass.
    std::map<int64_t, int64_t> discard_sites;
    std::map<int64_t, Discard> discards;
    // The `next` function each `for` loop over a program type calls, by
    // the loop's position key.
    std::map<int64_t, int64_t> next_calls;
    // Calls of a generic function that pass the caller's type parameters
    // on, by (caller, callee): true when one nests them in a bigger type.
    std::map<std::pair<int64_t, int64_t>, bool> generic_calls;
    // The type parameters a program's generic body makes optionals of, the
    // calls that pass a caller's parameter on (callee's, caller's) and those
    // that bind one to an `any` type, which has no optional form.
    std::set<int64_t> opt_params;
    std::set<std::pair<int64_t, int64_t>> param_flows;
    std::vector<AnyBind> any_binds;
    // The type parameters a generic body makes a channel or a mutex of, and
    // the calls that bind one to a type neither can hold.
    std::set<int64_t> chan_params, mutex_params;
    std::vector<AnyBind> held_binds;
};

}  // namespace zyl::check
