// The resolver walk over statements, patterns and expressions: locals stay
// as written, items of the current module are qualified, and members of a
// module alias become the qualified item.
#include <algorithm>

#include "ast/visit.hpp"
#include "host/text.hpp"
#include "load/resolve.hpp"
#include "report/report.hpp"

namespace zyl::load {

using ast::Expr;
using ast::Stmt;

namespace {
// Remembers the length of `locals` and cuts it back at the end of a scope.
struct Scope {
    Resolver& r;
    size_t mark;
    explicit Scope(Resolver& res) : r(res), mark(res.locals.size()) {}
    ~Scope() { r.pop_to(mark); }
};

bool is_local(const Resolver& r, const std::string& name) {
    return std::find(r.locals.begin(), r.locals.end(), name) != r.locals.end();
}
}  // namespace

std::vector<Stmt> Resolver::block(const std::vector<Stmt>& stmts) {
    Scope scope(*this);
    std::vector<Stmt> out;
    out.reserve(stmts.size());
    for (auto& s : stmts) out.push_back(stmt(s));
    return out;
}

std::vector<Expr> Resolver::exprs(const std::vector<Expr>& es) {
    std::vector<Expr> out;
    out.reserve(es.size());
    for (auto& e : es) out.push_back(expr(e));
    return out;
}

std::vector<ast::Arg> Resolver::args(const std::vector<ast::Arg>& as) {
    std::vector<ast::Arg> out = as;
    for (auto& a : out) a.value = expr(a.value);
    return out;
}

std::optional<Expr> Resolver::opt(const std::optional<Expr>& e) {
    if (!e) return std::nullopt;
    return expr(*e);
}

static Box<Expr> boxed(Expr e) { return Box<Expr>(std::move(e)); }

ast::Stmt Resolver::stmt(const Stmt& s) {
    if (depth >= RESOLVE_DEPTH_LIMIT) return s;
    ++depth;
    Stmt out = stmt_inner(s);
    --depth;
    return out;
}

ast::Stmt Resolver::stmt_inner(const Stmt& s) {
    Stmt out = s;
    std::visit(
        [&](auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, Stmt::Let>) {
                v.value = expr(v.value);
                if (v.otherwise) v.otherwise = otherwise(*v.otherwise);
                bind(v.name, v.pos);
            } else if constexpr (std::is_same_v<T, Stmt::Assign>) {
                v.target = expr(v.target);
                v.value = expr(v.value);
            } else if constexpr (std::is_same_v<T, Stmt::While>) {
                v.cond = expr(v.cond);
                v.body = block(v.body);
            } else if constexpr (std::is_same_v<T, Stmt::For>) {
                v.iter = expr(v.iter);
                Scope scope(*this);
                bind(v.var, v.var_pos);
                // A loop over pairs carries its names as "(a, b)"; each is a
                // local of the body too.
                if (text::starts_with(v.var, "("))
                    for (auto& n : text::split(v.var.substr(1, v.var.size() - 2), ","))
                        locals.push_back(text::trim(n));
                v.body = block(v.body);
            } else if constexpr (std::is_same_v<T, Stmt::Return>) {
                if (v.value) v.value = expr(*v.value);
            } else if constexpr (std::is_same_v<T, Stmt::Eval>) {
                v.value = expr(v.value);
            } else if constexpr (std::is_same_v<T, Stmt::Handle>) {
                v.value = expr(v.value);
                v.otherwise = otherwise(v.otherwise);
            } else if constexpr (std::is_same_v<T, Stmt::Defer>) {
                v.stmt = Box<Stmt>(stmt(*v.stmt));
            } else if constexpr (std::is_same_v<T, Stmt::With>) {
                v.mutex = expr(v.mutex);
                Scope scope(*this);
                bind(v.var, v.var_pos);
                v.body = block(v.body);
            } else if constexpr (std::is_same_v<T, Stmt::Unsafe>) {
                v.body = block(v.body);
            } else if constexpr (std::is_same_v<T, Stmt::LetTuple>) {
                v.value = expr(v.value);
                for (auto& b : v.names) bind(b.name, b.pos);
            } else if constexpr (std::is_same_v<T, Stmt::LocalFn>) {
                ast::FnDecl& f = *v.decl;
                bind(f.name, f.pos);
                Scope scope(*this);
                for (auto& p : f.params) {
                    bind(p.name, p.pos);
                    p.ty = type_ref(p.ty);
                }
                if (f.ret) f.ret = type_ref(*f.ret);
                if (f.body) f.body = block(*f.body);
            } else if constexpr (std::is_same_v<T, Stmt::Select>) {
                v.arms = select_arms(v.arms);
            } else if constexpr (ast::is_one_of<T, Stmt::Break, Stmt::Continue>) {
                // Nothing to resolve.
            } else {
                static_assert(ast::always_false<T>, "a node kind this walker does not handle");
            }
        },
        out.v);
    return out;
}

std::vector<ast::SelectArm> Resolver::select_arms(const std::vector<ast::SelectArm>& arms) {
    std::vector<ast::SelectArm> out = arms;
    for (auto& a : out) {
        Scope scope(*this);
        std::visit(
            [&](auto& op) {
                using T = std::decay_t<decltype(op)>;
                if constexpr (std::is_same_v<T, ast::SelectOp::Recv>) {
                    op.chan = expr(op.chan);
                    bind(op.var, op.var_pos);
                } else if constexpr (std::is_same_v<T, ast::SelectOp::Send>) {
                    op.chan = expr(op.chan);
                    op.value = expr(op.value);
                } else if constexpr (std::is_same_v<T, ast::SelectOp::After>) {
                    op.ms = expr(op.ms);
                } else if constexpr (ast::is_one_of<T, ast::SelectOp::Closed>) {
                    // Nothing to resolve.
                } else {
                    static_assert(ast::always_false<T>, "a node kind this walker does not handle");
                }
            },
            a.op.v);
        a.body = block(a.body);
    }
    return out;
}

ast::Else Resolver::otherwise(const ast::Else& e) {
    ast::Else out = e;
    if (auto* f = std::get_if<ast::Else::Fallback>(&out.v)) {
        f->value = expr(f->value);
    } else if (auto* l = std::get_if<ast::Else::Leave>(&out.v)) {
        l->stmt = Box<Stmt>(stmt(*l->stmt));
    } else if (auto* h = std::get_if<ast::Else::Handler>(&out.v)) {
        Scope scope(*this);
        if (h->err) bind(h->err->name, h->err->pos);
        h->body = block(h->body);
    }
    return out;
}

ast::Pattern Resolver::pattern(const ast::Pattern& p) {
    if (depth >= RESOLVE_DEPTH_LIMIT) return p;
    ++depth;
    ast::Pattern out = pattern_inner(p);
    --depth;
    return out;
}

ast::Pattern Resolver::pattern_inner(const ast::Pattern& p) {
    using P = ast::Pattern;
    P out = p;
    std::visit(
        [&](auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, P::Alt>) {
                for (auto& a : v.alts) a = pattern(a);
            } else if constexpr (std::is_same_v<T, P::Variant>) {
                if (v.qualifier) v.qualifier = type_name(*v.qualifier, v.pos);
                if (v.bindings)
                    for (auto& b : *v.bindings) bind(b.name, b.pos);
            } else if constexpr (std::is_same_v<T, P::TuplePat>) {
                for (auto& e : v.elems) e = pattern(e);
            } else if constexpr (std::is_same_v<T, P::BindName>) {
                bind(v.name, v.pos);
            } else if constexpr (std::is_same_v<T, P::Nested> || std::is_same_v<T, P::StructPat>) {
                if (v.qualifier) v.qualifier = type_name(*v.qualifier, v.pos);
                for (auto& f : v.fields) f = pattern(f);
            } else if constexpr (ast::is_one_of<T, P::Wildcard, P::Literal, P::Range>) {
                // Nothing to resolve.
            } else {
                static_assert(ast::always_false<T>, "a node kind this walker does not handle");
            }
        },
        out.v);
    return out;
}

std::optional<ModuleRef> Resolver::module_ref(const Expr& e) const {
    auto* n = std::get_if<Expr::Name>(&e.v);
    if (!n || is_local(*this, n->name)) return std::nullopt;
    auto imp = import_of(n->name);
    if (!imp || imp->kind != Import::Kind::Module) return std::nullopt;
    return ModuleRef{imp->module, n->name, n->pos};
}

std::string Resolver::module_value_help(const Import& imp, const std::string& n) const {
    std::string m = imp.kind == Import::Kind::Module ? imp.module : "";
    std::vector<std::string> names;
    const ItemMap* own = items.find(m);
    if (own) names = own->keys();
    std::sort(names.begin(), names.end());
    std::vector<std::string> kept;
    for (auto& name : names) {
        const ast::Pos* d = own->find(name);
        if (d && public_.count(d->line) && !name.empty() && name[0] >= 'a' && name[0] <= 'z') kept.push_back(name);
    }
    if (std::find(kept.begin(), kept.end(), n) != kept.end())
        return "did you mean `" + n + "." + n + "(...)`? Items of a module are named `" + n + ".ITEM`";
    if (kept.empty()) return "use one of its `pub` items, as `" + n + ".ITEM`; module `" + m + "` has no `pub` functions";
    std::vector<std::string> shown;
    for (size_t i = 0; i < kept.size() && i < 8; ++i) shown.push_back("`" + n + "." + kept[i] + "(...)`");
    return "use one of its items, as `" + n + ".ITEM`: its functions are " + text::join(shown, ", ");
}

ast::Expr Resolver::expr(const Expr& e) {
    if (depth >= RESOLVE_DEPTH_LIMIT) return e;
    ++depth;
    Expr out = expr_inner(e);
    --depth;
    return out;
}

ast::Expr Resolver::expr_inner(const Expr& e) {
    if (auto* n = std::get_if<Expr::Name>(&e.v)) {
        if (is_local(*this, n->name)) return e;
        auto imp = import_of(n->name);
        if (imp && imp->kind == Import::Kind::Module) {
            diags.push_back(resolve_diag(rules::code(Rule::mod_use_2), n->pos,
                                         "`" + n->name + "` is a module, not a value",
                                         module_value_help(*imp, n->name)));
            return e;
        }
        if (is_item(n->name)) return Expr{Expr::Name{report::qualified_name(module, n->name), n->pos}};
        return e;
    }
    if (auto* m = std::get_if<Expr::Member>(&e.v)) {
        if (auto r = module_ref(*m->recv)) return Expr{Expr::Name{item(r->module, r->alias, m->name, m->name_pos), r->pos}};
        Expr::Member out = *m;
        out.recv = boxed(expr(*m->recv));
        return Expr{std::move(out)};
    }
    if (auto* m = std::get_if<Expr::Method>(&e.v)) {
        std::vector<ast::Arg> as = args(m->args);
        if (auto r = module_ref(*m->recv)) {
            Expr callee{Expr::Name{item(r->module, r->alias, m->name, m->name_pos), r->pos}};
            return Expr{Expr::Call{boxed(std::move(callee)), std::move(as), m->name_pos}};
        }
        Expr::Method out = *m;
        out.recv = boxed(expr(*m->recv));
        out.args = std::move(as);
        return Expr{std::move(out)};
    }
    Expr out = e;
    std::visit(
        [&](auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, Expr::Interp>) {
                for (auto& p : v.parts) {
                    if (auto* h = std::get_if<ast::InterpPart::Hole>(&p.v)) h->value = expr(h->value);
                    if (auto* f = std::get_if<ast::InterpPart::Fmt>(&p.v)) f->value = expr(f->value);
                }
            } else if constexpr (std::is_same_v<T, Expr::TypeArgs>) {
                v.name = type_name(v.name, v.pos);
                v.args = types(v.args);
            } else if constexpr (std::is_same_v<T, Expr::ListLit> || std::is_same_v<T, Expr::SetLit> ||
                                 std::is_same_v<T, Expr::TupleLit>) {
                v.items = exprs(v.items);
            } else if constexpr (std::is_same_v<T, Expr::Call>) {
                v.callee = boxed(expr(*v.callee));
                v.args = args(v.args);
            } else if constexpr (std::is_same_v<T, Expr::Index>) {
                v.recv = boxed(expr(*v.recv));
                v.index = boxed(expr(*v.index));
            } else if constexpr (std::is_same_v<T, Expr::Unary>) {
                v.operand = boxed(expr(*v.operand));
            } else if constexpr (std::is_same_v<T, Expr::Binary>) {
                v.lhs = boxed(expr(*v.lhs));
                v.rhs = boxed(expr(*v.rhs));
            } else if constexpr (std::is_same_v<T, Expr::Range>) {
                if (v.lo) v.lo = boxed(expr(**v.lo));
                if (v.hi) v.hi = boxed(expr(**v.hi));
            } else if constexpr (std::is_same_v<T, Expr::MapLit>) {
                for (auto& en : v.entries) {
                    en.key = expr(en.key);
                    en.value = expr(en.value);
                }
            } else if constexpr (std::is_same_v<T, Expr::If>) {
                for (auto& b : v.branches) {
                    Scope scope(*this);
                    if (auto* t = std::get_if<ast::Cond::Test>(&b.cond.v)) {
                        t->value = expr(t->value);
                    } else if (auto* bd = std::get_if<ast::Cond::Bind>(&b.cond.v)) {
                        bd->value = expr(bd->value);
                        bind(bd->name, bd->pos);
                    }
                    b.body = block(b.body);
                }
                Scope scope(*this);
                if (v.else_err) bind(v.else_err->name, v.else_err->pos);
                if (v.els) v.els = block(*v.els);
            } else if constexpr (std::is_same_v<T, Expr::Match>) {
                v.scrutinee = boxed(expr(*v.scrutinee));
                for (auto& a : v.arms) {
                    Scope scope(*this);
                    a.pat = pattern(a.pat);
                    if (a.guard) a.guard = expr(*a.guard);
                    a.body = block(a.body);
                }
            } else if constexpr (std::is_same_v<T, Expr::Try>) {
                v.expr = boxed(expr(*v.expr));
                if (v.context) v.context = boxed(expr(**v.context));
            } else if constexpr (std::is_same_v<T, Expr::Comp>) {
                Scope scope(*this);
                for (auto& c : v.clauses) {
                    c.iter = expr(c.iter);
                    bind(c.var, c.var_pos);
                    for (auto& u : c.unpack) bind(u.name, u.pos);
                    if (c.cond) c.cond = expr(*c.cond);
                }
                v.elem = boxed(expr(*v.elem));
                if (v.value) v.value = boxed(expr(**v.value));
            } else if constexpr (std::is_same_v<T, Expr::OrElse>) {
                v.value = boxed(expr(*v.value));
                v.otherwise = Box<ast::Else>(otherwise(*v.otherwise));
            } else if constexpr (std::is_same_v<T, Expr::NewRef>) {
                v.value = boxed(expr(*v.value));
            } else if constexpr (std::is_same_v<T, Expr::Closure>) {
                Scope scope(*this);
                for (auto& p : v.params) {
                    bind(p.name, p.pos);
                    if (p.ty) p.ty = type_ref(*p.ty);
                }
                v.body = boxed(expr(*v.body));
            } else if constexpr (ast::is_one_of<T, Expr::Str, Expr::Bytes, Expr::Int, Expr::Float, Expr::Char,
                                                Expr::Bool, Expr::NoneLit, Expr::Hole,
                                                Expr::Name, Expr::Member, Expr::Method>) {
                // Leaves, or resolved above.
            } else {
                static_assert(ast::always_false<T>, "a node kind this walker does not handle");
            }
        },
        out.v);
    return out;
}

}  // namespace zyl::load
