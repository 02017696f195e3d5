// Locals: declaring one (and the names it may not take) and `let`.
#include <algorithm>
#include <functional>
#include "ast/lines.hpp"
#include "ast/walk.hpp"
#include "check/calls/args.hpp"
#include "check/conc/conc.hpp"
#include "check/conc/conc_select.hpp"
#include "check/calls/index.hpp"
#include "check/calls/tuples.hpp"
#include "check/ffi/unsafety.hpp"
#include "check/checker.hpp"
#include "check/body/body.hpp"
#include "check/core/contracts.hpp"
#include "check/core/coverage.hpp"
#include "check/expr/expr.hpp"
#include "check/expr/expr_walk.hpp"
#include "check/body/gen.hpp"
#include "check/late/late_settle.hpp"
#include "check/late/lateext.hpp"
#include "check/late/lateknow.hpp"
#include "check/body/never.hpp"
#include "check/body/unused.hpp"
#include "check/effects/discard.hpp"
#include "check/errors/elsefix.hpp"
#include "check/errors/elseop.hpp"
#include "check/errors/errsets.hpp"
#include "check/errors/textfail.hpp"
#include "check/errors/textfix.hpp"
#include "check/own/overlap.hpp"
#include "check/own/ownership.hpp"
#include "check/parallel/parallel.hpp"
#include "check/types/types.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

using K = Ty::Kind;

// Checks whether a local may take the name, and reports it if not. It doesn't push the local: the
// caller does, when the result is true. Only a name that is already a visible local gives false; a
// clash with a type or constant is reported but still gives true.
bool declare(Checker& c, const std::string& name, ast::Pos at) {
    // Recorded under the index the local would get, so callers must push only after this call.
    if (c.recording) c.local_decls[int64_t(c.locals.size())] = at;
    if (name == "_") return true;
    if (auto prev = c.local(name)) {
        Diag d = Diag::new_(rules::code(Rule::expr_bind_4), at, "`" + name + "` is already declared in this function");
        if (prev->decl) d = d.with_note(*prev->decl, "`" + name + "` is first declared here");
        // Only a local of the same block is assigned by the fix: one of an
        // outer block (or a parameter) is what a new binding there meant to
        // hide, and assigning it would change it after the block too.
        auto it = std::find_if(c.locals.rbegin(), c.locals.rend(), [&](const Local& l) { return l.name == name; });
        // Turns the reverse iterator into a forward index. With locals `a, x, b` and the name `x`,
        // `it` is one step from `rbegin`, `rend() - it` is 2 and the index is 1.
        size_t index = size_t(c.locals.rend() - it - 1);
        // A local outside the function literal or local function being
        // checked is its copy: it can't be assigned from here either.
        bool outside = c.fn_lits.first >= 0 && int64_t(index) < c.fn_lits.first;
        // Kind 0 is what `let_stmt` pushes; a loop variable has kind 4, so it never counts as
        // assignable here. The index must also lie at or after the start of the innermost block.
        bool same_block =
            prev->kind == 0 && (c.block_starts.empty() || index >= c.block_starts.back()) && !outside;
        if (!same_block) c.refused_names.insert(name);
        // The order of the cases matters. After `mut x := 1`, a second `x := 2` in the same block
        // becomes `x = 2`; a `mut` of an outer block gets help but no edit; a plain `x` of the
        // same block is offered `mut` only if both places are `let` statements.
        if (prev->mutable_ && same_block)
            d = d.with_help("`" + name + "` is a `mut` variable; to change it, write `" + name + " = ...`")
                    .with_fix("assign to `" + name + "` with `=`", {fix::replace(at, ":=", "=")});
        else if (prev->mutable_ && !outside)
            d = d.with_help("`" + name + "` is a `mut` variable of an outer block; choose a different name here, "
                            "or write `" + name + " = ...` to change that one");
        else if (same_block && prev->decl && c.let_binds.count(check::pos_key(*prev->decl)) &&
                 c.let_binds.count(check::pos_key(at)))  // Go's second `x := ...`, not a handler's `else e`
            d = d.with_help("names can't be shadowed: choose a different name, or, to change `" + name +
                            "`, declare it `mut " + name + " := ...` and write `" + name + " = ...` here")
                    .with_fix("make `" + name + "` `mut` and assign it",
                              {fix::insert(*prev->decl, "mut "), fix::replace(at, ":=", "=")});
        else
            d = d.with_help("choose a different name; names can't be shadowed");
        c.push(std::move(d));
        return false;
    }
    // Names in the prelude or in a module are not compared with types and constants; the check for
    // an existing local above still applies to them.
    if (ast::in_prelude(at) || !module_of(c.prog, at.line).empty()) return true;
    const auto& builtins = BUILTIN_FN_NAMES();
    // A local may share its name with a function, built-in or declared, so this returns before
    // types and constants are looked up.
    if (c.fns.has(name) || std::find(builtins.begin(), builtins.end(), name) != builtins.end()) return true;
    std::string kind;
    std::optional<ast::Pos> note;
    if (const TypeDef* t = c.type_defs.find(name)) {
        kind = "a type";
        ast::Pos p = t->kind == TypeDef::Kind::DStruct ? c.prog.structs[size_t(t->index)].pos : c.prog.enums[size_t(t->index)].pos;
        // A type of the prelude gets no note, as its declaration is not in the user's source.
        if (!ast::in_prelude(p)) note = p;
    } else if (is_builtin_type_name(name)) {
        kind = "a type";
    } else if (const int64_t* k = c.const_ids.find(name)) {
        kind = "a constant";
        note = c.prog.consts[size_t(*k)].pos;
    } else {
        return true;
    }
    Diag d = Diag::new_(rules::code(Rule::expr_bind_5), at, "`" + name + "` is already " + kind + " name")
                 .with_help("choose a different name for the local");
    if (note) d = d.with_note(*note, "`" + name + "` is declared here");
    c.push(std::move(d));
    // Bound all the same, so that its later uses don't each report that
    // it isn't declared or is no value.
    return true;
}

// `declare` has to run before the push, or it would find the new local itself and report it as a
// duplicate. `_` is neither checked nor added.
void bind(Checker& c, const Local& l, ast::Pos at) {
    if (l.name != "_" && declare(c, l.name, at)) c.push_local(l);
}

// Types the value by one of three ways (a literal whose type is still open, a value with `else`, a
// plain value), then consumes it and only then declares the name. A value that is refused mostly
// leaves an unknown type, so the local still exists and its uses don't report the same mistake
// again.
void let_stmt(Checker& c, const ast::Stmt::Let& s) {
    // Must precede `declare`, which looks up both positions here to tell a second `:=` from
    // another kind of binding.
    c.let_binds.insert(check::pos_key(s.pos));
    // The local is pushed with an unknown type and queued in `pending`, under the index it gets by
    // this push. The value is not typed here, so the rest of the function is skipped.
    if (auto p = pending_literal(s, int64_t(c.locals.size()))) {
        if (declare(c, s.name, s.pos)) {
            c.push_local(Local{s.name, unknown_ty(), s.mutable_, 0, s.pos});
            c.pending.push_back(*p);
            note_binding(c, s.name, s.pos);
        }
        return;
    }
    Ty t;
    if (s.otherwise) {
        std::string got = pending_get_name(c, s.value);
        Ty vt = else_value(c, s.value, &*s.otherwise);
        note_else_text(c, vt);
        fix_get_else(c, got, s.value, s.otherwise);
        size_t before = c.diags.size();
        t = else_part(c, vt, s.value, *s.otherwise);
        if (s.name == "_") discard_fallback_fix(c, vt, *s.otherwise, before);
    } else {
        // The held name is read and cleared before the value is typed, so that it applies to this
        // statement alone and not to one nested in the value.
        bool held = c.hold_name == s.name, held_else = held && c.hold_else;
        c.hold_name.clear();
        c.hold_else = false;
        // Set only while the value is typed, and only for a `mut` local bound to a plain name; it
        // is reset at once so that no later expression sees it.
        c.none_may_stand = s.mutable_ && std::holds_alternative<ast::Expr::Name>(s.value.v);
        t = c.expr(s.value);
        c.none_may_stand = false;
        // Nothing later can give a plain local bound to `none` its type.
        if (auto* n = std::get_if<ast::Expr::NoneLit>(&s.value.v)) {
            refuse_untyped_none(c, n->pos);
            t = unknown_ty();
        } else if (refuse_unsettled_none(c, t, none_place(s.value))) {
            t = unknown_ty();
        } else if (held && t.is(K::Res)) {
            // This comes before the general `unhandled_failure` case below, which would otherwise
            // report the same failure with less specific help.
            c.err_help(Rule::err_use_1, expr_pos(s.value), "this can fail, and the failure isn't handled",
                       held_else ? "a local holds no failure for the `else` on the next line: handle it on the call's "
                                   "own line, `v := f() else e` with its block, in place of the line `" + s.name + " := f()`"
                                 : "bind and test in one step: delete the line `" + s.name + " := f()` and write `if t := f()` with "
                                   "its block, then `else e` and a block that uses `e`; `" + s.name + "` needs no line of its own");
            t = unknown_ty();
        } else if (t.is(K::Unit)) {
            Diag d = Diag::new_(rules::code(Rule::expr_bind_1), expr_pos(s.value),
                                "`" + s.name + "` would be bound to an expression that produces no value");
            auto* m = std::get_if<ast::Expr::Method>(&s.value.v);
            // For `ys := xs.push(2)` the help names `push` and `xs`. If the receiver has no short
            // text, the error goes out without help.
            if (m && m->name == "sort")
                d = d.with_help("`sort()` changes the list in place; `xs.sorted()` gives a new sorted list");
            else if (auto r = m && (m->name == "push" || m->name == "extend" || m->name == "insert" ||
                                    m->name == "reverse" || m->name == "clear")
                                  ? short_text(*m->recv)
                                  : std::nullopt)
                // Python's `ys = xs.append(2)`, JavaScript's `n = xs.push(2)`.
                d = d.with_help("`" + m->name + "` changes `" + *r + "` in place and gives nothing back: call it on a "
                                "line of its own, then use `" + *r + "`");
            c.push(std::move(d));
            t = unknown_ty();
        } else if (c.unhandled_failure(t, expr_pos(s.value))) {
            // The failure is reported, but the local gets the success type, so later uses are
            // checked as if it had been handled.
            t = t.inner();
        }
    }
    consume(c, s.value, t);
    // Counted after `consume`, so that only a diagnostic from `declare` can pass the test below.
    // For `x := 1` and then `x := "a"`, `declare` offers to make `x` `mut`, but `int` and `str`
    // differ, so that fix is withdrawn.
    size_t before = c.diags.size();
    if (s.name != "_" && declare(c, s.name, s.pos)) {
        c.push_local(Local{s.name, t, s.mutable_, 0, s.pos});
    } else if (auto prev = c.local(s.name); c.diags.size() > before && c.diags.back().rule == rules::code(Rule::expr_bind_4) &&
               !c.diags.back().fixes.empty() && c.diags.back().fixes.front().title.rfind("make `", 0) == 0 &&
               (!prev || t.is(K::Unknown) || prev->ty.is(K::Unknown) || !same(prev->ty, t))) {
        // A value of another type is a new name's, not a change of the old one.
        c.diags.back().fixes.clear();
        c.diags.back().help = "choose a different name; names can't be shadowed";
    } else if (s.name != "_" && s.mutable_ && !c.diags.empty() && !c.diags.back().fixes.empty()) {
        // The assignment that the fix makes of a second `mut` binding drops its `mut`.
        auto& edits = c.diags.back().fixes.front().edits;
        // A second `mut x := 2` must become `x = 2`. The edit starts at column 1 because `mut`
        // stands before the name, and it goes first to keep the edits in source order.
        edits.insert(edits.begin(), fix::replace(ast::Pos{s.pos.line, 1}, "mut ", ""));
    }
    note_binding(c, s.name, s.pos);
    if (s.mutable_ && is_entry_read(s.value, s.otherwise.has_value())) note_entry_copy(c, s.pos);
}

}  // namespace zyl::check
