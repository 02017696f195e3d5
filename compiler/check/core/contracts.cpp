// The declared conditions (`requires`, `ensures`, struct invariants) must be
// `bool`; field and parameter defaults must be plain constants of their type.
#include <algorithm>

#include "ast/lines.hpp"
#include "check/checker.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

using K = Ty::Kind;
using E = ast::Expr;

static std::vector<Scoped> params_scope(const Checker& c, const std::vector<int64_t>& ids) {
    std::vector<Scoped> out;
    for (int64_t id : ids) out.push_back(Scoped{c.tparams[size_t(id)].name, id});
    return out;
}

void Checker::check_contracts(const ast::FnDecl& f, const Ty& ret) {
    for (const auto& c : f.contracts) {
        size_t mark = locals.size();
        std::vector<Local> captures;
        for (const auto& o : c.olds) captures.push_back(Local{o.name, expr(o.value), false, 0, std::nullopt});
        bool returns = !ret.is(K::Unit) && !(ret.is(K::Res) && ret.inner().is(K::Unit));
        if (c.is_ensures && returns) {
            auto named = std::find_if(f.params.begin(), f.params.end(), [](const ast::Param& p) { return p.name == "result"; });
            if (named != f.params.end())
                err_help(Rule::contract_ens_2, named->pos,
                         "`" + (f.owner ? f.owner->name + "." : std::string()) + f.name +
                             "` has an `ensures` line, where `result` names its return value",
                         "rename the parameter");
            else
                push_local(Local{"result", ret.is(K::Res) ? ret.inner() : ret, false, 0, std::nullopt});
        }
        for (const auto& l : captures) push_local(l);
        in_requires = !c.is_ensures;
        Ty t = expr(c.cond, Ty::of(K::Bool));
        in_requires = false;
        if (!accepts(Ty::of(K::Bool), t)) type_mismatch(Rule::contract_decl_2, expr_pos(c.cond), Ty::of(K::Bool), t);
        locals.resize(mark);
    }
}

void Checker::check_bodyless_contracts(int64_t idx, const ast::FnDecl& f) {
    const Sig& sig = sigs[size_t(idx)];
    scope = fn_scopes[size_t(idx)];
    self_ty = fn_self[size_t(idx)];
    locals.clear();
    if (f.receiver) push_local(Local{"self", self_ty ? *self_ty : unknown_ty(), f.receiver->mutable_, 3, std::nullopt});
    for (size_t k = 0; k < f.params.size() && k < sig.params.size(); ++k)
        push_local(Local{f.params[k].name, sig.params[k], f.params[k].mutable_, 1, std::nullopt});
    check_contracts(f, sig.ret);
    locals.clear();
    scope.clear();
    self_ty.reset();
}

void Checker::check_invariants(int64_t s) {
    const auto& d = prog.structs[size_t(s)];
    if (d.invariants.empty()) return;
    locals.clear();
    scope = params_scope(*this, struct_params[size_t(s)]);
    std::vector<Ty> args;
    for (int64_t id : struct_params[size_t(s)]) args.push_back(Ty::indexed(K::Param, id));
    self_ty = Ty::indexed(K::Struct, s, args);
    push_local(Local{"self", *self_ty, false, 3, std::nullopt});
    for (const auto& c : d.invariants) {
        Ty t = expr(c.cond, Ty::of(K::Bool));
        if (!accepts(Ty::of(K::Bool), t)) type_mismatch(Rule::contract_decl_2, expr_pos(c.cond), Ty::of(K::Bool), t);
    }
    locals.clear();
    scope.clear();
    self_ty.reset();
}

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
            bool text = std::all_of(parts.begin(), parts.end(),
                                    [](const ast::InterpPart& p) { return std::holds_alternative<ast::InterpPart::Lit>(p.v); });
            return text ? std::nullopt : std::optional<ast::Pos>(expr_pos(e));
        }
        case E::Kind::ListLit: return first_not_plain(std::get<E::ListLit>(e.v).items);
        case E::Kind::SetLit: return first_not_plain(std::get<E::SetLit>(e.v).items);
        case E::Kind::TupleLit: return first_not_plain(std::get<E::TupleLit>(e.v).items);
        case E::Kind::MapLit:
            for (const auto& en : std::get<E::MapLit>(e.v).entries) {
                if (auto p = plain_default(en.key)) return p;
                if (auto p = plain_default(en.value)) return p;
            }
            return std::nullopt;
        case E::Kind::Unary: return plain_default(*std::get<E::Unary>(e.v).operand);
        case E::Kind::Call: {
            const auto& c = std::get<E::Call>(e.v);
            auto* ta = std::get_if<E::TypeArgs>(&c.callee->v);
            if (c.args.empty() && ta && (ta->name == "List" || ta->name == "Map" || ta->name == "Set")) return std::nullopt;
            return expr_pos(e);
        }
        default: return expr_pos(e);
    }
}

static const char* const PLAIN_HELP =
    "write literals, `none`, `[]`, `{}`, or lists, sets, maps and tuples of them; a default has no names or calls, so "
    "build anything else where you ";

void Checker::check_field_defaults(int64_t s) {
    const auto& d = prog.structs[size_t(s)];
    locals.clear();
    scope = params_scope(*this, struct_params[size_t(s)]);
    for (size_t k = 0; k < d.fields.size(); ++k) {
        const auto& f = d.fields[k];
        if (!f.default_) continue;
        if (auto p = plain_default(*f.default_)) {
            err_help(Rule::type_struct_8, *p, "`" + f.name + "`'s default isn't a plain constant",
                     std::string(PLAIN_HELP) + "write the literal");
            continue;
        }
        if (k < field_types[size_t(s)].size()) expect(*f.default_, field_types[size_t(s)][k], Rule::type_struct_5);
    }
    locals.clear();
    scope.clear();
}

void Checker::check_param_defaults(const ast::FnDecl& f, const Sig& sig) {
    for (size_t k = 0; k < f.params.size() && k < sig.params.size(); ++k) {
        const auto& p = f.params[k];
        if (!p.default_) continue;
        if (auto at = plain_default(*p.default_)) {
            err_help(Rule::expr_call_4, *at, "`" + p.name + "`'s default isn't a plain constant",
                     std::string(PLAIN_HELP) + "call");
            continue;
        }
        expect(*p.default_, sig.params[k], Rule::expr_call_2);
    }
}

}  // namespace zyl::check
