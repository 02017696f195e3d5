// The resolver walk over statements, patterns and expressions: locals stay
// as written, items of the current module are qualified, and members of a
// module alias become the qualified item. The walk rewrites the tree in place:
// a copying walk would copy each subtree once per level above it.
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
    // With three locals on entry `mark` is 3; two names bound inside make five, and the destructor
    // cuts the list back to three. Scopes must nest, which stack objects do by themselves.
    explicit Scope(Resolver& res) : r(res), mark(res.locals.size()) {}
    ~Scope() { r.pop_to(mark); }
};

// Searches the names of every open scope, inner and outer alike. Only presence counts, so it does
// not matter which of two equal names is found.
bool is_local(const Resolver& r, const std::string& name) {
    return std::find(r.locals.begin(), r.locals.end(), name) != r.locals.end();
}
}  // namespace

// Walks the statements in order, so a name bound by one is known to those after it and not to
// those before it. The Scope drops them all at the closing brace.
void Resolver::block_in(std::vector<Stmt>& stmts) {
    Scope scope(*this);
    for (auto& s : stmts) stmt_in(s);
}

void Resolver::exprs_in(std::vector<Expr>& es) {
    for (auto& e : es) expr_in(e);
}

void Resolver::args_in(std::vector<ast::Arg>& as) {
    for (auto& a : as) expr_in(a.value);
}

// `depth` is shared with expr_in and pattern_in, so it measures mixed nesting of all three. At the
// limit the subtree is left as written, without a diagnostic, which keeps deep input from using up
// the stack. Recursion must go through this wrapper, not through stmt_inner.
void Resolver::stmt_in(Stmt& s) {
    if (depth >= RESOLVE_DEPTH_LIMIT) return;
    ++depth;
    stmt_inner(s);
    --depth;
}

// Picks the branch by node type at compile time; a new statement kind without a branch fails to
// build at the static_assert. Within each branch the order of walking and binding decides which
// names are visible where.
void Resolver::stmt_inner(Stmt& s) {
    std::visit(
        [&](auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, Stmt::Let>) {
                // The value and the `otherwise` part are walked before the name is bound, so in
                // `let x = x + 1` the right-hand `x` means an outer local or a module item, not
                // the new one.
                expr_in(v.value);
                if (v.otherwise) else_in(*v.otherwise);
                bind(v.name, v.pos);
            } else if constexpr (std::is_same_v<T, Stmt::Assign>) {
                // The target is resolved like any expression: a local stays as written, an item of
                // the module is qualified.
                expr_in(*v.target);
                expr_in(v.value);
            } else if constexpr (std::is_same_v<T, Stmt::While>) {
                expr_in(v.cond);
                block_in(v.body);
            } else if constexpr (std::is_same_v<T, Stmt::For>) {
                // Walked before the scope opens, so the loop variable cannot hide a name used in
                // the iterated expression.
                expr_in(*v.iter);
                Scope scope(*this);
                // The text is bound whole first, pair or not. For "(k, v)", six characters long,
                // substr(1, 4) then leaves "k, v", the split gives "k" and " v", and trim removes
                // the blank.
                bind(v.var, v.var_pos);
                // A loop over pairs carries its names as "(a, b)"; each is a
                // local of the body too.
                if (text::starts_with(v.var, "("))
                    for (auto& n : text::split(v.var.substr(1, v.var.size() - 2), ","))
                        locals.push_back(text::trim(n));
                block_in(v.body);
            } else if constexpr (std::is_same_v<T, Stmt::Return>) {
                if (v.value) expr_in(*v.value);
            } else if constexpr (std::is_same_v<T, Stmt::Eval>) {
                expr_in(v.value);
            } else if constexpr (std::is_same_v<T, Stmt::Handle>) {
                expr_in(v.value);
                else_in(*v.otherwise);
            } else if constexpr (std::is_same_v<T, Stmt::Defer>) {
                // No scope is opened here, so a name the deferred statement itself binds would
                // last until the enclosing block ends.
                stmt_in(*v.stmt);
            } else if constexpr (std::is_same_v<T, Stmt::With>) {
                // The mutex expression is resolved outside the scope; `v.var` is known in the body
                // only.
                expr_in(*v.mutex);
                Scope scope(*this);
                bind(v.var, v.var_pos);
                block_in(v.body);
            } else if constexpr (std::is_same_v<T, Stmt::Unsafe>) {
                block_in(v.body);
            } else if constexpr (std::is_same_v<T, Stmt::LetTuple>) {
                expr_in(v.value);
                // Bound after the value, so none of the new names can be seen in it.
                for (auto& b : v.names) bind(b.name, b.pos);
            } else if constexpr (std::is_same_v<T, Stmt::LocalFn>) {
                ast::FnDecl& f = *v.decl;
                // Bound before the Scope opens: the function can call itself in its body, and the
                // name stays known to later statements of the enclosing block. Moved below the
                // Scope, it would vanish with the parameters.
                bind(f.name, f.pos);
                Scope scope(*this);
                // Parameters join the locals already there, so the body still sees those of the
                // enclosing function. Types are rewritten in place through type_ref.
                for (auto& p : f.params) {
                    bind(p.name, p.pos);
                    p.ty = type_ref(p.ty);
                }
                if (f.ret) f.ret = type_ref(*f.ret);
                if (f.body) block_in(*f.body);
            } else if constexpr (std::is_same_v<T, Stmt::Select>) {
                select_arms_in(v.arms);
            } else if constexpr (ast::is_one_of<T, Stmt::Break, Stmt::Continue>) {
                // Nothing to resolve.
            } else {
                static_assert(ast::always_false<T>, "a node kind this walker does not handle");
            }
        },
        s.v);
}

void Resolver::select_arms_in(std::vector<ast::SelectArm>& arms) {
    for (auto& a : arms) {
        // One scope for each arm, so a received variable is known in that arm's body and not in
        // the next arm.
        Scope scope(*this);
        std::visit(
            [&](auto& op) {
                using T = std::decay_t<decltype(op)>;
                if constexpr (std::is_same_v<T, ast::SelectOp::Recv>) {
                    // The channel comes before the bind, so a variable named like the channel does
                    // not hide it.
                    expr_in(op.chan);
                    bind(op.var, op.var_pos);
                } else if constexpr (std::is_same_v<T, ast::SelectOp::Send>) {
                    expr_in(op.chan);
                    expr_in(op.value);
                } else if constexpr (std::is_same_v<T, ast::SelectOp::After>) {
                    expr_in(op.ms);
                } else if constexpr (ast::is_one_of<T, ast::SelectOp::Closed>) {
                    // Nothing to resolve.
                } else {
                    static_assert(ast::always_false<T>, "a node kind this walker does not handle");
                }
            },
            a.op.v);
        block_in(a.body);
    }
}

// Resolves what follows a failed value: a fallback expression, a leaving statement or a handler
// block. Only the handler opens a scope. Unlike the visitors here, this chain has no
// static_assert, so a new form would be passed over without a build error.
void Resolver::else_in(ast::Else& e) {
    if (auto* f = std::get_if<ast::Else::Fallback>(&e.v)) {
        expr_in(f->value);
    } else if (auto* l = std::get_if<ast::Else::Leave>(&e.v)) {
        stmt_in(*l->stmt);
    } else if (auto* h = std::get_if<ast::Else::Handler>(&e.v)) {
        Scope scope(*this);
        // The error name is optional. It is bound inside the handler's scope, so the body sees it
        // and the code after the handler does not.
        if (h->err) bind(h->err->name, h->err->pos);
        block_in(h->body);
    }
}

// Opens no scope: the names a pattern binds go into the scope the caller has open. expr_inner
// relies on this to make them visible to the guard and body of a match arm.
void Resolver::pattern_in(ast::Pattern& p) {
    if (depth >= RESOLVE_DEPTH_LIMIT) return;
    ++depth;
    pattern_inner(p);
    --depth;
}

void Resolver::pattern_inner(ast::Pattern& p) {
    using P = ast::Pattern;
    std::visit(
        [&](auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, P::Alt>) {
                // Alternatives share the caller's scope, so the names of each one are still bound
                // when the body is walked.
                for (auto& a : v.alts) pattern_in(a);
            } else if constexpr (std::is_same_v<T, P::Variant>) {
                // Only a written qualifier is resolved as a type name; the variant's own name is
                // left alone.
                if (v.qualifier) v.qualifier = type_name(*v.qualifier, v.pos);
                if (v.bindings)
                    for (auto& b : *v.bindings) bind(b.name, b.pos);
            } else if constexpr (std::is_same_v<T, P::TuplePat>) {
                for (auto& e : v.elems) pattern_in(e);
            } else if constexpr (std::is_same_v<T, P::BindName>) {
                bind(v.name, v.pos);
            } else if constexpr (std::is_same_v<T, P::Nested> || std::is_same_v<T, P::StructPat>) {
                if (v.qualifier) v.qualifier = type_name(*v.qualifier, v.pos);
                // Subpatterns go back through pattern_in, so they count towards the depth limit
                // and bind into the same scope.
                for (auto& f : v.fields) pattern_in(f);
            } else if constexpr (ast::is_one_of<T, P::Wildcard, P::Literal, P::Range>) {
                // Nothing to resolve.
            } else {
                static_assert(ast::always_false<T>, "a node kind this walker does not handle");
            }
        },
        p.v);
}

// Gives a result only for a bare name that is no local and is imported as a module. A local named
// `fs` thus hides the alias `fs`, and `fs.size` is then treated as an ordinary member of that
// local.
std::optional<ModuleRef> Resolver::module_ref(const Expr& e) const {
    auto* n = std::get_if<Expr::Name>(&e.v);
    if (!n || is_local(*this, n->name)) return std::nullopt;
    auto imp = import_of(n->name);
    if (!imp || imp->kind != Import::Kind::Module) return std::nullopt;
    return ModuleRef{imp->module, n->name, n->pos};
}

// Builds the hint for a module alias used as a value, where `n` is the alias as written. It has
// three outcomes: an item named like the alias, no fitting item, or a list of fitting ones.
std::string Resolver::module_value_help(const Import& imp, const std::string& n) const {
    std::string m = imp.kind == Import::Kind::Module ? imp.module : "";
    std::vector<std::string> names;
    const ItemMap* own = items.find(m);
    // When the module has no entry in `items`, `names` stays empty and the loop below never runs,
    // so `own` is not dereferenced as null.
    if (own) names = own->keys();
    // Sorting comes before the cut to eight names, so the hint shows the first ones in byte order.
    std::sort(names.begin(), names.end());
    std::vector<std::string> kept;
    for (auto& name : names) {
        // A name is kept if its declaration's line is in `public_` and its first letter is `a` to
        // `z`; `Reader` or `_open` would be dropped. The empty test must come before `name[0]`.
        const ast::Pos* d = own->find(name);
        if (d && public_.count(d->line) && !name.empty() && name[0] >= 'a' && name[0] <= 'z') kept.push_back(name);
    }
    // With alias `hash` and a kept item `hash`, the hint is "did you mean `hash.hash(...)`", the
    // likeliest slip, so it goes ahead of the general list.
    if (std::find(kept.begin(), kept.end(), n) != kept.end())
        return "did you mean `" + n + "." + n + "(...)`? Items of a module are named `" + n + ".ITEM`";
    if (kept.empty()) return "use one of its `pub` items, as `" + n + ".ITEM`; module `" + m + "` has no `pub` functions";
    std::vector<std::string> shown;
    // Shows eight names at most; with twelve kept, the last four are left out without a mark.
    for (size_t i = 0; i < kept.size() && i < 8; ++i) shown.push_back("`" + n + "." + kept[i] + "(...)`");
    return "use one of its items, as `" + n + ".ITEM`: its functions are " + text::join(shown, ", ");
}

void Resolver::expr_in(Expr& e) {
    if (depth >= RESOLVE_DEPTH_LIMIT) return;
    ++depth;
    expr_inner(e);
    --depth;
}

// Names, members and method calls are handled ahead of the visitor because the latter two may
// replace `e` as a whole. Doing that inside std::visit would destroy the node while `v` still
// refers to it.
void Resolver::expr_inner(Expr& e) {
    if (auto* n = std::get_if<Expr::Name>(&e.v)) {
        // Locals are tested first, so they win over module aliases and over items of the current
        // module.
        if (is_local(*this, n->name)) return;
        auto imp = import_of(n->name);
        if (imp && imp->kind == Import::Kind::Module) {
            // Reached when an alias stands alone, since member and method nodes catch `alias.x`
            // before walking their receiver. The node stays as written and the walk goes on, so
            // further errors can be collected.
            diags.push_back(resolve_diag(rules::code(Rule::mod_use_2), n->pos,
                                         "`" + n->name + "` is a module, not a value",
                                         module_value_help(*imp, n->name)));
            return;
        }
        // A name that is neither local, module alias nor item is left as it stands, with no
        // diagnostic from here.
        if (is_item(n->name)) n->name = report::qualified_name(module, n->name);
        return;
    }
    if (auto* m = std::get_if<Expr::Member>(&e.v)) {
        if (auto r = module_ref(*m->recv)) {
            // Built aside before the assignment: `m` points into `e`, and its name and position
            // are still needed until the new node is complete. The new node takes the position of
            // the alias.
            Expr named{Expr::Name{item(r->module, r->alias, m->name, m->name_pos), r->pos}};
            e = std::move(named);
            return;
        }
        // An ordinary member access: only the receiver is resolved, the member name stays as
        // written.
        expr_in(*m->recv);
        return;
    }
    if (auto* m = std::get_if<Expr::Method>(&e.v)) {
        // Done before the receiver is looked at, because both outcomes need resolved arguments and
        // the module case moves them away.
        args_in(m->args);
        if (auto r = module_ref(*m->recv)) {
            Expr callee{Expr::Name{item(r->module, r->alias, m->name, m->name_pos), r->pos}};
            // Turns `fs.read(p)` from a method call on `fs` into a plain call of the item `read`
            // with the one argument `p`. The arguments must be moved out before `e` is
            // overwritten, as that destroys `m`.
            Expr call{Expr::Call{Box<Expr>(std::move(callee)), std::move(m->args), m->name_pos}};
            e = std::move(call);
            return;
        }
        expr_in(*m->recv);
        return;
    }
    std::visit(
        [&](auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, Expr::Interp>) {
                for (auto& p : v.parts) {
                    // A part holds one form at a time, so at most one of these tests succeeds;
                    // parts of other forms need no walk.
                    if (auto* h = std::get_if<ast::InterpPart::Hole>(&p.v)) expr_in(h->value);
                    if (auto* f = std::get_if<ast::InterpPart::Fmt>(&p.v)) expr_in(f->value);
                }
            } else if constexpr (std::is_same_v<T, Expr::TypeArgs>) {
                v.name = type_name(v.name, v.pos);
                v.args = types(v.args);
            } else if constexpr (std::is_same_v<T, Expr::ListLit> || std::is_same_v<T, Expr::SetLit> ||
                                 std::is_same_v<T, Expr::TupleLit>) {
                exprs_in(v.items);
            } else if constexpr (std::is_same_v<T, Expr::Call>) {
                // The callee is an ordinary expression: a local closure keeps its name, a function
                // of the module is qualified.
                expr_in(*v.callee);
                args_in(v.args);
            } else if constexpr (std::is_same_v<T, Expr::Index>) {
                expr_in(*v.recv);
                expr_in(*v.index);
            } else if constexpr (std::is_same_v<T, Expr::Unary>) {
                expr_in(*v.operand);
            } else if constexpr (std::is_same_v<T, Expr::Binary>) {
                expr_in(*v.lhs);
                expr_in(*v.rhs);
            } else if constexpr (std::is_same_v<T, Expr::Range>) {
                if (v.lo) expr_in(**v.lo);
                if (v.hi) expr_in(**v.hi);
            } else if constexpr (std::is_same_v<T, Expr::MapLit>) {
                for (auto& en : v.entries) {
                    expr_in(en.key);
                    expr_in(en.value);
                }
            } else if constexpr (std::is_same_v<T, Expr::If>) {
                for (auto& b : v.branches) {
                    // A name bound by one branch's condition is known in that branch's body only,
                    // not in later conditions or the else block.
                    Scope scope(*this);
                    if (auto* t = std::get_if<ast::Cond::Test>(&b.cond.v)) {
                        expr_in(t->value);
                    } else if (auto* bd = std::get_if<ast::Cond::Bind>(&b.cond.v)) {
                        // The tested value is walked before its name is bound, so it cannot refer
                        // to itself.
                        expr_in(bd->value);
                        bind(bd->name, bd->pos);
                    }
                    block_in(b.body);
                }
                // The branch scopes are already closed here, so the else block sees its own error
                // name, if there is one, and none of the names the conditions bound.
                Scope scope(*this);
                if (v.else_err) bind(v.else_err->name, v.else_err->pos);
                if (v.els) block_in(*v.els);
            } else if constexpr (std::is_same_v<T, Expr::Match>) {
                expr_in(*v.scrutinee);
                for (auto& a : v.arms) {
                    // Covers pattern, guard and body together. The pattern must come first, as the
                    // guard may use the names it binds.
                    Scope scope(*this);
                    pattern_in(a.pat);
                    if (a.guard) expr_in(*a.guard);
                    block_in(a.body);
                }
            } else if constexpr (std::is_same_v<T, Expr::Try>) {
                expr_in(*v.expr);
                if (v.context) expr_in(**v.context);
            } else if constexpr (std::is_same_v<T, Expr::Comp>) {
                // One scope spans all clauses, walked from left to right: a later iterator may use
                // an earlier variable, but not its own.
                Scope scope(*this);
                for (auto& c : v.clauses) {
                    expr_in(c.iter);
                    bind(c.var, c.var_pos);
                    for (auto& u : c.unpack) bind(u.name, u.pos);
                    // The condition follows the binds because it may test the clause's variable
                    // and unpacked names.
                    if (c.cond) expr_in(*c.cond);
                }
                // Walked last, once every clause has bound its names, since the element is built
                // from them.
                expr_in(*v.elem);
                if (v.value) expr_in(**v.value);
            } else if constexpr (std::is_same_v<T, Expr::OrElse>) {
                expr_in(*v.value);
                else_in(*v.otherwise);
            } else if constexpr (std::is_same_v<T, Expr::NewRef>) {
                expr_in(*v.value);
            } else if constexpr (std::is_same_v<T, Expr::Closure>) {
                // Parameters are added on top of the enclosing locals, so captured names stay as
                // written too.
                Scope scope(*this);
                for (auto& p : v.params) {
                    bind(p.name, p.pos);
                    if (p.ty) p.ty = type_ref(*p.ty);
                }
                expr_in(*v.body);
            } else if constexpr (ast::is_one_of<T, Expr::Str, Expr::Bytes, Expr::Int, Expr::Float, Expr::Char,
                                                Expr::Bool, Expr::NoneLit, Expr::Hole,
                                                Expr::Name, Expr::Member, Expr::Method>) {
                // Leaves, or resolved above.
            } else {
                static_assert(ast::always_false<T>, "a node kind this walker does not handle");
            }
        },
        e.v);
}

}  // namespace zyl::load
