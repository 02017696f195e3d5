// Generators (functions whose result is `Seq[T]` and whose body yields),
// `yield` and `return` inside them, and `for` over a type with `next`.
#include "ast/lines.hpp"
#include "ast/walk.hpp"
#include "check/calls/args.hpp"
#include "check/calls/methods.hpp"
#include "check/checker.hpp"
#include "check/core/body.hpp"
#include "check/core/gen.hpp"
#include "check/own/ownership.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

using K = Ty::Kind;

// The name alone isn't enough: a program's own struct called `Seq` with one type argument is no
// generator result, so the declaration must also lie in the prelude.
std::optional<Ty> seq_elem(const Checker& c, const Ty& t) {
    if (!t.is(K::Struct) || t.args.size() != 1) return std::nullopt;
    const auto& s = c.prog.structs[size_t(t.index)];
    if (s.name != "Seq" || !ast::in_prelude(s.pos)) return std::nullopt;
    return t.args[0];
}

// Gives the element type when the body yields and the result is `Seq[T]`, and nothing for an
// ordinary function. The rules broken below are reported without stopping: the element type still
// comes back, so the body can be checked as a generator's.
std::optional<Ty> gen_start(Checker& c, const ast::FnDecl& f, const Ty& ret) {
    if (!f.body || !ast::has_yield(*f.body)) return std::nullopt;
    auto elem = seq_elem(c, ret);
    if (!elem) return std::nullopt;
    if (f.receiver && f.receiver->mutable_)
        c.err_help(Rule::expr_yield_4, f.pos, "a generator can't take `mut self`: it runs after the call has returned",
                 "take `self` (the generator keeps a copy) or `move self`");
    for (const auto& p : f.params)
        if (p.mutable_)
            c.err_help(Rule::expr_yield_4, p.pos, "a generator can't take a `mut` parameter: it runs after the call has returned",
                     "take the value (the generator keeps a copy), or `move` it in");
    // Each step hands its value on as an optional, which an `any` value has no form of.
    if (elem->is(Ty::Kind::AnyOf))
        c.err_help(Rule::trait_any_5, f.ret ? f.ret->pos : f.pos,
                   "a generator of " + c.show(*elem) + " gives each value as an optional, and an `any` value has no optional form yet",
                   "build the values into a `List[" + c.ty_name(*elem) + "]` and return it");
    if (!f.contracts.empty())
        c.err_help(Rule::expr_yield_4, f.contracts[0].pos, "a generator can't have `requires` or `ensures` yet",
                 "check the condition in the body, before the first `yield`");
    // The empty `within` means that `yield` is allowed at this level.
    gen_rules(c, *f.body, "");
    return elem;
}

// `within` names the construct that bars `yield` here, and is empty while none does. Loops and
// branches pass it on unchanged, so a `yield` in a `while` inside a `with` is still reported as
// inside `with`.
void gen_rules(Checker& c, const std::vector<ast::Stmt>& stmts, const std::string& within) {
    WalkDepth g(c.depth);
    // Past the limit the walk ends without a report, which bounds the recursion through nested
    // bodies.
    if (c.depth > WALK_DEPTH_LIMIT) return;
    using S = ast::Stmt;
    for (const auto& s : stmts) {
        if (!within.empty() && ast::yield_stmt_operand(s))
            c.err_help(Rule::expr_yield_4, stmt_pos(s), "`yield` can't be inside " + within,
                     "collect the values in a list inside it, and `yield` them after it");
        switch (s.kind()) {
            case S::Kind::Let: gen_rules_expr(c, std::get<S::Let>(s.v).value, within); break;
            case S::Kind::While: gen_rules(c, std::get<S::While>(s.v).body, within); break;
            case S::Kind::For: {
                const auto& f = std::get<S::For>(s.v);
                // A plain `for` keeps what its surroundings say; `par for` puts its own name in
                // their place.
                gen_rules(c, f.body, f.is_par ? "`par for`" : within);
                break;
            }
            case S::Kind::Eval: gen_rules_expr(c, std::get<S::Eval>(s.v).value, within); break;
            // Refused at any level, whatever `within` holds, and the deferred code itself isn't
            // walked.
            case S::Kind::Defer:
                c.err_help(Rule::expr_yield_4, stmt_pos(s),
                         "a generator can't `defer`: a `Seq` that is dropped before its end never runs it",
                         "do the cleanup at the end of the body, before the generator returns");
                break;
            case S::Kind::With: gen_rules(c, std::get<S::With>(s.v).body, "`with`"); break;
            case S::Kind::Unsafe: gen_rules(c, std::get<S::Unsafe>(s.v).body, within); break;
            case S::Kind::Select:
                for (const auto& b : ast::select_bodies(std::get<S::Select>(s.v).arms)) gen_rules(c, b, within);
                break;
            default: break;
        }
    }
}

// Looks only at an `if` or `match` that is the whole expression. Their branches are statement
// lists, so they go back to gen_rules with the same `within`.
void gen_rules_expr(Checker& c, const ast::Expr& e, const std::string& within) {
    if (auto* i = std::get_if<ast::Expr::If>(&e.v)) {
        for (const auto& b : i->branches) gen_rules(c, b.body, within);
        if (i->els) gen_rules(c, *i->els, within);
    } else if (auto* m = std::get_if<ast::Expr::Match>(&e.v)) {
        for (const auto& a : m->arms) gen_rules(c, a.body, within);
    }
}

// The result is Unit on every path, errors included, so the caller can go on after a report. Where
// no element type can be applied, the arguments still go through args_only.
Ty yield_call(Checker& c, const std::vector<ast::Arg>& args, ast::Pos at) {
    if (leaves_literal(c, "yield", at)) {
        args_only(c, args);
        return Ty::of(K::Unit);
    }
    if (!c.gen_elem) {
        args_only(c, args);
        c.err_help(Rule::expr_yield_1, at, "`yield` is only allowed in a generator, a function whose result is `Seq[T]`",
                 "declare the result type, e.g. `fn count(n int) Seq[int]`");
        return Ty::of(K::Unit);
    }
    // Must come before `args[0]` is read below.
    if (args.empty()) {
        c.err_help(Rule::expr_yield_2, at, "`yield` hands on one element of the sequence, but no value is given",
                 "write `yield(value)` with a value of " + c.show(*c.gen_elem));
        return Ty::of(K::Unit);
    }
    const ast::Expr& v = args[0].value;
    // The element type goes in as the expected type, but that is no guarantee of a match, so
    // `accepts` still compares what comes back.
    Ty t = c.expr(v, *c.gen_elem);
    // A failure left unhandled ends the check here, so the same value doesn't get a type mismatch
    // as well.
    if (c.unhandled_failure(t, expr_pos(v))) return Ty::of(K::Unit);
    consume(c, v, t);
    if (!c.accepts(*c.gen_elem, t)) c.type_mismatch(Rule::expr_yield_2, expr_pos(v), *c.gen_elem, t);
    return Ty::of(K::Unit);
}

// A `return` inside a generator; false when the ordinary rules apply.
bool gen_return(Checker& c, const ast::OptBox<ast::Expr>& value) {
    // Inside a function literal or a local function, `first` is 0 or more and the `return` belongs
    // to that function, not to the generator around it.
    if (!c.gen_elem || c.fn_lits.first >= 0) return false;
    if (value) {
        // The value is wrong here whatever its type, but it is still checked, with no expected
        // type, so that errors inside it are reported too.
        c.expr(*value);
        c.err_help(Rule::expr_yield_3, expr_pos(*value), "a generator's `return` ends the sequence and has no value",
                 "`yield` the value, then write a bare `return`");
    }
    return true;
}

Ty iter_next(Checker& c, const Ty& t, ast::Pos at, const ast::Expr& iter) {
    std::string tn = type_name_of(c, t);
    // Methods are keyed by type and name, such as `Counter.next`. A type without a name or without
    // that method is left to iter_error.
    const int64_t* f = tn.empty() ? nullptr : c.methods.find(tn + ".next");
    if (!f) return iter_error(c, t, at, iter);
    const Sig& s = c.sigs[size_t(*f)];
    // `receiver` is optional: the first test asks whether there is one, the second whether it is
    // `mut`.
    if (!s.receiver || !*s.receiver || !s.params.empty() || !s.ret.is(K::Opt)) {
        c.err_help(Rule::expr_iter_1, at,
                 "`for` calls `" + tn + ".next()` for each element, so it must be declared `fn " + tn +
                     ".next(mut self) T?`",
                 "give `next` a `mut self` receiver, no other parameters and an optional result: `none` ends the loop");
        return unknown_ty();
    }
    // Keeps the method chosen for this loop, under the key of its position.
    c.next_calls[check::pos_key(at)] = *f;
    consume(c, iter, t);
    // The owner's type parameters come first in `generics`, so the first `owner` of them pair with
    // the type's arguments. For a `Box[A]` whose `next` returns `A?`, iterating a `Box[int]` binds
    // A to int, and `inner` takes off the optional, which leaves int.
    std::vector<int64_t> owner(s.generics.begin(), s.generics.begin() + std::min<int64_t>(s.owner, int64_t(s.generics.size())));
    return subst(s.ret.inner(), zip_binds(owner, t.args));
}

}  // namespace zyl::check
