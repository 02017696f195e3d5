// The declared conditions (`requires`, `ensures`, struct invariants) must be
// `bool`; field and parameter defaults must be plain constants of their type.
#include <algorithm>

#include "ast/lines.hpp"
#include "check/checker.hpp"
#include "check/core/contracts.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

using K = Ty::Kind;
using E = ast::Expr;

// Pairs each parameter id with its declared name, giving the scope in which a struct's invariants
// and defaults are checked.
static std::vector<Scoped> params_scope(const Checker& c, const std::vector<int64_t>& ids) {
    std::vector<Scoped> out;
    for (int64_t id : ids) out.push_back(Scoped{c.tparams[size_t(id)].name, id});
    return out;
}

// Expects the function's parameters in ck.locals already. Each condition gets its own names on top
// of them, which are removed before the next condition.
void check_contracts(Checker& ck, const ast::FnDecl& f, const Ty& ret) {
    for (const auto& c : f.contracts) {
        size_t mark = ck.locals.size();
        std::vector<Local> captures;
        // The `old` values are typed before any of them, or `result`, becomes a local, so they see
        // the parameters but neither `result` nor each other.
        for (const auto& o : c.olds) captures.push_back(Local{o.name, ck.expr(o.value), false, 0, std::nullopt});
        // False for a function that yields Unit or can only fail: there is no value that `result`
        // could name.
        bool returns = !ret.is(K::Unit) && !(ret.is(K::Res) && ret.inner().is(K::Unit));
        // For `int ! E` the local `result` is an `int`, since the errors are stripped. If a
        // parameter already has that name, it is reported and no second local is pushed over it.
        if (c.is_ensures && returns) {
            auto named = std::find_if(f.params.begin(), f.params.end(), [](const ast::Param& p) { return p.name == "result"; });
            if (named != f.params.end())
                ck.err_help(Rule::contract_ens_2, named->pos,
                         "`" + (f.owner ? f.owner->name + "." : std::string()) + f.name +
                             "` has an `ensures` line, where `result` names its return value",
                         "rename the parameter");
            else
                ck.push_local(Local{"result", ret.is(K::Res) ? ret.inner() : ret, false, 0, std::nullopt});
        }
        for (const auto& l : captures) ck.push_local(l);
        // Raised just around the condition; the `old` values above are typed with the flag down.
        ck.in_requires = !c.is_ensures;
        Ty t = ck.expr(c.cond, Ty::of(K::Bool));
        ck.in_requires = false;
        if (!ck.accepts(Ty::of(K::Bool), t)) ck.type_mismatch(Rule::contract_decl_2, expr_pos(c.cond), Ty::of(K::Bool), t);
        ck.locals.resize(mark);
    }
}

// Rebuilds, from the tables that collect_fns filled, the scope, `self` and parameters that
// check_contracts expects, so it must run after that collection. It clears them again at the end.
void check_bodyless_contracts(Checker& c, int64_t idx, const ast::FnDecl& f) {
    const Sig& sig = c.sigs[size_t(idx)];
    c.scope = c.fn_scopes[size_t(idx)];
    c.self_ty = c.fn_self[size_t(idx)];
    c.locals.clear();
    // The numbers 3 here and 1 below are the kinds `self` and `param` in the table of
    // record_locals. A receiver whose type is not known still gets a local, so that `self`
    // resolves.
    if (f.receiver) c.push_local(Local{"self", c.self_ty ? *c.self_ty : unknown_ty(), f.receiver->mutable_, 3, std::nullopt});
    for (size_t k = 0; k < f.params.size() && k < sig.params.size(); ++k)
        c.push_local(Local{f.params[k].name, sig.params[k], f.params[k].mutable_, 1, std::nullopt});
    check_contracts(c, f, sig.ret);
    c.locals.clear();
    c.scope.clear();
    c.self_ty.reset();
}

// A struct without invariants returns before any checker state is touched. Otherwise `self` is the
// one local, immutable, and fields have to be reached through it.
void check_invariants(Checker& ck, int64_t s) {
    const auto& d = ck.prog.structs[size_t(s)];
    if (d.invariants.empty()) return;
    ck.locals.clear();
    ck.scope = params_scope(ck, ck.struct_params[size_t(s)]);
    std::vector<Ty> args;
    for (int64_t id : ck.struct_params[size_t(s)]) args.push_back(Ty::indexed(K::Param, id));
    ck.self_ty = Ty::indexed(K::Struct, s, args);
    ck.push_local(Local{"self", *ck.self_ty, false, 3, std::nullopt});
    for (const auto& c : d.invariants) {
        Ty t = ck.expr(c.cond, Ty::of(K::Bool));
        if (!ck.accepts(Ty::of(K::Bool), t)) ck.type_mismatch(Rule::contract_decl_2, expr_pos(c.cond), Ty::of(K::Bool), t);
    }
    ck.locals.clear();
    ck.scope.clear();
    ck.self_ty.reset();
}

// Stops at the first offender in list order, so a nested literal is reported at its innermost bad
// part. An empty list is plain.
std::optional<ast::Pos> first_not_plain(const std::vector<ast::Expr>& es) {
    for (const auto& e : es)
        if (auto p = plain_default(e)) return p;
    return std::nullopt;
}

// The position of the first part of a default that isn't a plain constant.
std::optional<ast::Pos> plain_default(const ast::Expr& e) {
    switch (e.kind()) {
        case E::Kind::Str:
        case E::Kind::Bytes:
        case E::Kind::Int:
        case E::Kind::Float:
        case E::Kind::Char:
        case E::Kind::Bool:
        case E::Kind::NoneLit: return std::nullopt;
        case E::Kind::Interp: {
            const auto& parts = std::get<E::Interp>(e.v).parts;
            // Text with interpolation counts as plain when its parts are all literal, which also
            // holds for no parts at all.
            bool text = std::all_of(parts.begin(), parts.end(),
                                    [](const ast::InterpPart& p) { return std::holds_alternative<ast::InterpPart::Lit>(p.v); });
            return text ? std::nullopt : std::optional<ast::Pos>(expr_pos(e));
        }
        case E::Kind::ListLit: return first_not_plain(std::get<E::ListLit>(e.v).items);
        case E::Kind::SetLit: return first_not_plain(std::get<E::SetLit>(e.v).items);
        case E::Kind::TupleLit: return first_not_plain(std::get<E::TupleLit>(e.v).items);
        case E::Kind::MapLit:
            for (const auto& en : std::get<E::MapLit>(e.v).entries) {
                // Key before value, entry by entry, so the position reported is the first one in
                // the written order.
                if (auto p = plain_default(en.key)) return p;
                if (auto p = plain_default(en.value)) return p;
            }
            return std::nullopt;
        // A sign or other unary operator is as plain as its operand: `-1` passes, and `-x` is
        // reported at `x`.
        case E::Kind::Unary: return plain_default(*std::get<E::Unary>(e.v).operand);
        case E::Kind::Call: {
            const auto& c = std::get<E::Call>(e.v);
            auto* ta = std::get_if<E::TypeArgs>(&c.callee->v);
            // The one form of call that passes is an empty `List`, `Map` or `Set` with type
            // arguments, such as `List[int]()`; with an argument it is reported.
            if (c.args.empty() && ta && (ta->name == "List" || ta->name == "Map" || ta->name == "Set")) return std::nullopt;
            return expr_pos(e);
        }
        default: return expr_pos(e);
    }
}

// Ends in mid-sentence on purpose: the field check appends "write the literal" and the parameter
// check "call".
static const char* const PLAIN_HELP =
    "write literals, `none`, `[]`, `{}`, or lists, sets, maps and tuples of them; a default has no names or calls, so "
    "build anything else where you ";

void check_field_defaults(Checker& c, int64_t s) {
    const auto& d = c.prog.structs[size_t(s)];
    c.locals.clear();
    c.scope = params_scope(c, c.struct_params[size_t(s)]);
    for (size_t k = 0; k < d.fields.size(); ++k) {
        const auto& f = d.fields[k];
        if (!f.default_) continue;
        if (auto p = plain_default(*f.default_)) {
            c.err_help(Rule::type_struct_8, *p, "`" + f.name + "`'s default isn't a plain constant",
                     std::string(PLAIN_HELP) + "write the literal");
            // A default that isn't plain gets one report and no type check on top of it.
            continue;
        }
        if (k < c.field_types[size_t(s)].size()) c.expect(*f.default_, c.field_types[size_t(s)][k], Rule::type_struct_5);
    }
    c.locals.clear();
    c.scope.clear();
}

// Unlike the field check it neither sets nor clears locals and scope, so it runs in whatever state
// the caller has set up.
void check_param_defaults(Checker& c, const ast::FnDecl& f, const Sig& sig) {
    for (size_t k = 0; k < f.params.size() && k < sig.params.size(); ++k) {
        const auto& p = f.params[k];
        if (!p.default_) continue;
        if (auto at = plain_default(*p.default_)) {
            c.err_help(Rule::expr_call_4, *at, "`" + p.name + "`'s default isn't a plain constant",
                     std::string(PLAIN_HELP) + "call");
            continue;
        }
        c.expect(*p.default_, sig.params[k], Rule::expr_call_2);
    }
}

}  // namespace zyl::check
