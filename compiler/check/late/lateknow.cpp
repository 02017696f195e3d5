// Locals declared without a knowable type (`[]`, `{}`, `mut x := none`):
// pending until a later use settles them, reported when a use needs the type
// first or when their scope ends with nothing having settled them.
#include <algorithm>

#include "check/checker.hpp"
#include "check/core/coverage.hpp"
#include "check/late/lateknow.hpp"
#include "check/types/traits.hpp"
#include "host/text.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

using K = Ty::Kind;

static const char* const MAP_OR_SET = "`Map[K, V]()` or `Set[T]()`";
static const char* const LIST_CTOR = "`List[T]()`";

std::optional<Pending> pending_literal(const ast::Stmt::Let& s, int64_t index) {
    if (s.otherwise || s.name == "_") return std::nullopt;
    const ast::Expr& v = s.value;
    if (auto* l = std::get_if<ast::Expr::ListLit>(&v.v); l && l->items.empty())
        return Pending{s.name, l->pos, false, false, index};
    if (auto* m = std::get_if<ast::Expr::MapLit>(&v.v); m && m->entries.empty())
        return Pending{s.name, m->pos, true, false, index};
    if (auto* e = std::get_if<ast::Expr::SetLit>(&v.v); e && e->items.empty())
        return Pending{s.name, e->pos, true, false, index};
    if (auto* n = std::get_if<ast::Expr::NoneLit>(&v.v); n && s.mutable_)
        return Pending{s.name, n->pos, false, true, index};
    return std::nullopt;
}

std::optional<size_t> pending_of(const Checker& c, const std::string& name) {
    for (size_t k = 0; k < c.pending.size(); ++k) {
        const Pending& p = c.pending[k];
        if (p.name == name && size_t(p.index) < c.locals.size() && c.locals[size_t(p.index)].name == name) return k;
    }
    return std::nullopt;
}

std::optional<size_t> pending_of_expr(const Checker& c, const ast::Expr& e) {
    auto* n = std::get_if<ast::Expr::Name>(&e.v);
    return n ? pending_of(c, n->name) : std::nullopt;
}

void settle(Checker& c, size_t k, const Ty& t) {
    int64_t at = c.pending[k].index;
    c.pending.erase(c.pending.begin() + int64_t(k));
    c.locals[size_t(at)].ty = t;
}

void unsettled(Checker& c, size_t k, ast::Pos at) {
    Pending p = c.pending[k];
    c.pending.erase(c.pending.begin() + int64_t(k));
    Local& l = c.locals[size_t(p.index)];
    l.ty = unknown_ty();
    if (p.opt) {
        c.err_help(Rule::type_opt_9, at, "the type of `" + p.name + "` isn't known yet",
                 "its first assignment should fix it, such as `" + p.name + " = e`");
        return;
    }
    std::string use = p.brace ? "`" + p.name + ".add(x)` or `" + p.name + "[k] = v`" : "`" + p.name + ".push(x)`";
    c.err_help(Rule::type_coll_13, at, "the type of `" + p.name + "` isn't known yet",
             "its first use should fix it, such as " + use + "; or declare it with " + (p.brace ? MAP_OR_SET : LIST_CTOR));
    if (l.decl) c.open_braces[check::pos_key(*l.decl)] = OpenBrace{int64_t(c.diags.size()) - 1, at, p.lit, !p.brace};
}

Ty quiet_type(Checker& c, const ast::Expr& e) {
    size_t n = c.diags.size();
    Ty t = c.expr(e);
    c.diags.resize(n);
    return t;
}

// The same, with every pending local left pending: a read of one in the
// expression is reported when it is checked for real, where quiet_type's
// dropped report would leave the local unknown and every later use silent.
Ty peek_type(Checker& c, const ast::Expr& e) {
    std::vector<Pending> pending = c.pending;
    std::vector<Ty> types;
    for (const Pending& p : pending) types.push_back(c.locals[size_t(p.index)].ty);
    Ty t = quiet_type(c, e);
    for (size_t k = 0; k < pending.size(); ++k)
        if (size_t(pending[k].index) < c.locals.size()) c.locals[size_t(pending[k].index)].ty = types[k];
    c.pending = std::move(pending);
    return t;
}

// A read of a pending local: an expected type of the right kind settles it,
// anything else needs the type before it is known.
Ty read_pending(Checker& c, size_t k, ast::Pos at, const std::optional<Ty>& want) {
    const Pending& p = c.pending[k];
    if (want && !p.opt) {
        Ty w = want->is(K::Opt) ? want->inner() : *want;
        bool fits = p.brace ? w.is(K::MapOf) || w.is(K::SetOf) : w.is(K::ListOf);
        if (fits) {
            settle(c, k, w);
            return w;
        }
    }
    // `mut x := none` handed where an optional is wanted takes its type; a
    // parameter's of a generic callee is its own, not one x can have.
    if (want && p.opt && want->is(K::Opt) && is_settled_value(*want) && !has_param(*want)) {
        settle(c, k, *want);
        return *want;
    }
    unsettled(c, k, at);
    return unknown_ty();
}

void end_scope(Checker& c, size_t mark) {
    for (size_t k = 0; k < c.pending.size();) {
        const Pending p = c.pending[k];
        if (size_t(p.index) < mark) {
            ++k;
            continue;
        }
        c.pending.erase(c.pending.begin() + int64_t(k));
        if (p.opt)
            c.err_help(Rule::type_opt_9, p.lit, "nothing fixes the type of `" + p.name + "`",
                     "assign it a value with `" + p.name + " = e` first");
        else
            c.err_help(Rule::type_coll_13, p.lit, "nothing fixes the type of `" + p.name + "`",
                     std::string("declare it with ") + (p.brace ? MAP_OR_SET : LIST_CTOR));
    }
    record_locals(c, int64_t(mark));
    if (c.locals.size() > mark) c.locals.resize(mark);
}

// Whether a value of the type can be a map key or a set element.
bool hashable_type(const Ty& t) {
    switch (t.kind) {
        case K::Sized: return t.name != "f32";
        case K::Int:
        case K::Str:
        case K::Bytes:
        case K::Char:
        case K::Bool:
        case K::Enum:
        case K::Struct:
        case K::Unknown: return true;
        case K::Opt:
        case K::Tuple: return std::all_of(t.args.begin(), t.args.end(), [](const Ty& a) { return hashable_type(a); });
        default: return false;
    }
}

// A struct or enum is `Hash` field by field (a map or a float inside keeps
// it out), and not at all with an `==` of its own and no `uses` list.
bool hashable(const Checker& c, const Ty& t) {
    return hashable_type(t) && (c.std_hash < 0 || implements(c, t, c.std_hash));
}

bool is_settled_value(const Ty& t) { return !t.is(K::Unit) && !t.is(K::Never) && !has_unknown(t); }

std::string src_ty(const Checker& c, const Ty& t) {
    std::string s = c.ty_name(t);
    if (text::starts_with(s, "std.")) s = s.substr(4);
    s = text::replace_all(s, "[std.", "[");
    return text::replace_all(s, ", std.", ", ");
}

void fix_open(Checker& c, const std::string& name, bool list, const std::string& ctor) {
    auto l = c.local(name);
    if (!l || !l->decl || !l->ty.is(K::Unknown)) return;
    auto it = c.open_braces.find(check::pos_key(*l->decl));
    if (it == c.open_braces.end() || it->second.list != list) return;
    const OpenBrace& o = it->second;
    if (o.diag < 0 || size_t(o.diag) >= c.diags.size()) return;
    Diag& d = c.diags[size_t(o.diag)];
    if (d.rule != rules::code(Rule::type_coll_13) || !(d.pos == o.at) || !d.fixes.empty()) return;
    d = d.with_sure_fix("declare `" + name + "` with `" + ctor + "`", {fix::replace(o.lit, list ? "[]" : "{}", ctor)});
}

}  // namespace zyl::check
