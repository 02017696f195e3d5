// The explicit-self rewrite over a parsed program.
#include "syntax/rewrite/rewrite_self.hpp"

#include <algorithm>

#include "ast/visit.hpp"


namespace zyl::syntax {

using ast::Expr;
using ast::Stmt;

// Walks method bodies, contracts and struct invariants and puts `self` in front of bare names that
// mean a field or method. The driver gathers a type's member names, seeds a SelfCx with them and
// lets its in-place walkers recurse through statements, expressions and patterns. Scoping rests on
// one shared stack, `shadowed`: walkers note its size, bind names, visit the code that sees them,
// then cut back. The names listed here join the program's own free functions; a bare call to a
// method sharing such a name is reported instead of rewritten.
const std::vector<std::string>& FREE_BUILTINS() {
    static const std::vector<std::string> t = {"print",     "unreachable", "assert",
                                               "assert_eq", "assert_err",  "assert_near"};
    return t;
}

namespace {

// The parser nests far less deeply; only a tree built by hand gets here.
constexpr int SELF_DEPTH_LIMIT = 2000;

// Keeps the walk bounded; a tree nested this deep is left as it is below.
struct Deeper {
    // Refers to the counter in SelfCx, so nested statements, expressions and patterns all add to
    // the same depth, and each early return still gives its level back.
    int& d;
    explicit Deeper(int& d) : d(d) { d++; }
    ~Deeper() { d--; }
    bool too_deep() const { return d > SELF_DEPTH_LIMIT; }
};

Expr self_at(ast::Pos p) { return Expr{Expr::Name{"self", p}}; }

}  // namespace

// A local named like a field or a method hides it for the rest of its scope:
// `g := |n| ...` then `g(5)` in a method `g` calls the local.
void SelfCx::bind(const std::string& name) {
    // Only clashing names go on the stack, so ordinary locals cost nothing in the linear searches
    // of expr_in. The same name may be pushed twice, which does no harm because lookups only ask
    // whether it is present.
    if (fields.count(name) || methods.count(name)) shadowed.push_back(name);
}

// Ends a scope by dropping what was bound since `len` was noted: with a mark of 1 and two clashing
// names bound after it, the size goes from 3 back to 1. The check keeps resize from growing the
// stack with empty names.
void SelfCx::cut(size_t len) {
    if (shadowed.size() > len) shadowed.resize(len);
}

// The copying forms clone their input and run the in-place walker on the clone, so the caller's
// tree is untouched while `shadowed`, `diags` and `made_explicit` still change.
std::vector<Stmt> SelfCx::block(const std::vector<Stmt>& body) {
    std::vector<Stmt> out = body;
    block_in(out);
    return out;
}

Stmt SelfCx::stmt(const Stmt& s) {
    Stmt out = s;
    stmt_in(out);
    return out;
}

ast::Else SelfCx::otherwise(const ast::Else& e) {
    ast::Else out = e;
    else_in(out);
    return out;
}

Expr SelfCx::expr(const Expr& e) {
    Expr out = e;
    expr_in(out);
    return out;
}

std::vector<Expr> SelfCx::exprs(const std::vector<Expr>& es) {
    std::vector<Expr> out = es;
    for (Expr& e : out) expr_in(e);
    return out;
}

std::vector<ast::Arg> SelfCx::args(const std::vector<ast::Arg>& as) {
    std::vector<ast::Arg> out = as;
    args_in(out);
    return out;
}

std::optional<Expr> SelfCx::opt(const std::optional<Expr>& e) {
    if (!e) return std::nullopt;
    return expr(*e);
}

std::vector<ast::SelectArm> SelfCx::select_arms(const std::vector<ast::SelectArm>& arms) {
    std::vector<ast::SelectArm> out = arms;
    for (ast::SelectArm& arm : out) {
        // Each arm is its own scope, covering both its operation and its body, so a variable
        // received in one arm does not hide a member in the next.
        size_t mark = shadowed.size();
        std::visit(
            [&](auto& op) {
                using T = std::decay_t<decltype(op)>;
                if constexpr (std::is_same_v<T, ast::SelectOp::Recv>) {
                    // The channel is walked before the variable is bound, since the variable is
                    // not yet in scope there.
                    expr_in(op.chan);
                    bind(op.var);
                } else if constexpr (std::is_same_v<T, ast::SelectOp::Send>) {
                    expr_in(op.chan);
                    expr_in(op.value);
                } else if constexpr (std::is_same_v<T, ast::SelectOp::After>) {
                    expr_in(op.ms);
                } else if constexpr (ast::is_one_of<T, ast::SelectOp::Closed>) {
                    // Nothing to walk.
                } else {
                    // Makes a newly added node kind a compile error here, rather than letting its
                    // children be skipped silently.
                    static_assert(ast::always_false<T>, "a node kind this walker does not handle");
                }
            },
            arm.op.v);
        block_in(arm.body);
        cut(mark);
    }
    return out;
}

// Binds the names a pattern introduces and rewrites nothing. It leaves them on the stack, so the
// caller must take its mark before the call and cut after the arm.
void SelfCx::pattern(const ast::Pattern& p) {
    Deeper g(depth);
    if (g.too_deep()) return;
    std::visit(
        [&](const auto& n) {
            using T = std::decay_t<decltype(n)>;
            if constexpr (std::is_same_v<T, ast::Pattern::BindName>) {
                bind(n.name);
            } else if constexpr (std::is_same_v<T, ast::Pattern::Variant>) {
                if (n.bindings)
                    for (const auto& b : *n.bindings) bind(b.name);
            } else if constexpr (std::is_same_v<T, ast::Pattern::Alt>) {
                // Names from all alternatives are bound; one that appears in two of them is pushed
                // twice and removed by the same cut.
                for (const auto& q : n.alts) pattern(q);
            } else if constexpr (std::is_same_v<T, ast::Pattern::TuplePat>) {
                for (const auto& q : n.elems) pattern(q);
            } else if constexpr (std::is_same_v<T, ast::Pattern::Nested> ||
                                 std::is_same_v<T, ast::Pattern::StructPat>) {
                for (const auto& q : n.fields) pattern(q);
            } else if constexpr (ast::is_one_of<T, ast::Pattern::Wildcard, ast::Pattern::Literal,
                                                ast::Pattern::Range>) {
                // Binds nothing.
            } else {
                static_assert(ast::always_false<T>, "a node kind this walker does not handle");
            }
        },
        p.v);
}

// Bindings made by a statement stay visible to the statements after it and end with the block.
// Names bound by the caller beforehand, such as loop variables or parameters, lie below the mark
// and survive for the caller to cut.
void SelfCx::block_in(std::vector<Stmt>& body) {
    size_t mark = shadowed.size();
    for (Stmt& s : body) stmt_in(s);
    cut(mark);
}

void SelfCx::else_in(ast::Else& e) {
    if (auto* f = std::get_if<ast::Else::Fallback>(&e.v)) {
        expr_in(f->value);
    } else if (auto* l = std::get_if<ast::Else::Leave>(&e.v)) {
        stmt_in(l->stmt.get());
    } else if (auto* h = std::get_if<ast::Else::Handler>(&e.v)) {
        // The error name is visible in the handler body only, so it gets a scope of its own around
        // the block's.
        size_t mark = shadowed.size();
        if (h->err) bind(h->err->name);
        block_in(h->body);
        cut(mark);
    }
}

void SelfCx::args_in(std::vector<ast::Arg>& as) {
    for (ast::Arg& a : as) expr_in(a.value);
}

void SelfCx::stmt_in(Stmt& s) {
    // Past the limit the node is left unwalked, with no diagnostic, so bare names below it stay
    // bare.
    Deeper g(depth);
    if (g.too_deep()) return;
    std::visit(
        [&](auto& n) {
            using T = std::decay_t<decltype(n)>;
            if constexpr (std::is_same_v<T, Stmt::Let>) {
                // The order matters: the value and its else part are walked before the name is
                // bound. With a field `count`, `count := count + 1` becomes `count := self.count +
                // 1`, and later uses of `count` in the block mean the local.
                expr_in(n.value);
                if (n.otherwise) else_in(*n.otherwise);
                bind(n.name);
            } else if constexpr (std::is_same_v<T, Stmt::Assign>) {
                expr_in(*n.target);
                expr_in(n.value);
            } else if constexpr (std::is_same_v<T, Stmt::While>) {
                expr_in(n.cond);
                block_in(n.body);
            } else if constexpr (std::is_same_v<T, Stmt::For>) {
                // The iterated expression is outside the loop variable's scope, so a field of the
                // same name used there still becomes a member access.
                expr_in(*n.iter);
                size_t mark = shadowed.size();
                bind(n.var);
                block_in(n.body);
                cut(mark);
            } else if constexpr (std::is_same_v<T, Stmt::Return>) {
                if (n.value) expr_in(*n.value);
            } else if constexpr (std::is_same_v<T, Stmt::Eval>) {
                expr_in(n.value);
            } else if constexpr (std::is_same_v<T, Stmt::Handle>) {
                expr_in(n.value);
                else_in(*n.otherwise);
            } else if constexpr (std::is_same_v<T, Stmt::Defer>) {
                stmt_in(n.stmt.get());
            } else if constexpr (std::is_same_v<T, Stmt::With>) {
                expr_in(*n.mutex);
                size_t mark = shadowed.size();
                bind(n.var);
                block_in(n.body);
                cut(mark);
            } else if constexpr (std::is_same_v<T, Stmt::Unsafe>) {
                block_in(n.body);
            } else if constexpr (std::is_same_v<T, Stmt::LetTuple>) {
                expr_in(n.value);
                // Bound after the value, as with a single let, and left on the stack until the
                // enclosing block ends.
                for (const auto& b : n.names) bind(b.name);
            } else if constexpr (std::is_same_v<T, Stmt::LocalFn>) {
                ast::FnDecl& f = n.decl.get();
                // Bound before the mark, so the function's name hides a method both inside its own
                // body, for recursion, and in the statements after it. The parameters come after
                // the mark and end with the function.
                bind(f.name);
                size_t mark = shadowed.size();
                for (const auto& p : f.params) bind(p.name);
                if (f.body) block_in(*f.body);
                cut(mark);
            } else if constexpr (std::is_same_v<T, Stmt::Select>) {
                // Goes through the copying form and replaces the arms with the result; depth and
                // shadowing carry on because it is the same SelfCx.
                n.arms = select_arms(n.arms);
            } else if constexpr (ast::is_one_of<T, Stmt::Break, Stmt::Continue>) {
                // Nothing to walk.
            } else {
                static_assert(ast::always_false<T>, "a node kind this walker does not handle");
            }
        },
        s.v);
}

void SelfCx::expr_in(Expr& e) {
    Deeper g(depth);
    if (g.too_deep()) return;
    if (auto* n = std::get_if<Expr::Name>(&e.v)) {
        // A name is rewritten only if it is a field and no local hides it. A bare method name that
        // is not being called is left alone.
        if (fields.count(n->name) && std::find(shadowed.begin(), shadowed.end(), n->name) == shadowed.end()) {
            // `n` points into `e`, which the assignment below replaces, so the position and name
            // are copied out first. The new `self` and member nodes both take the position of the
            // original name.
            ast::Pos p = n->pos;
            std::string name = n->name;
            made_explicit.push_back(p);
            e = Expr{Expr::Member{Box<Expr>(self_at(p)), name, p}};
        }
        return;
    }
    if (auto* c = std::get_if<Expr::Call>(&e.v)) {
        // Arguments are walked first, so they are rewritten whatever happens to the callee. With a
        // field `count` and a method `grow`, `grow(count)` becomes `self.grow(self.count)`, and
        // `made_explicit` receives the position of `count` before that of `grow`.
        args_in(c->args);
        if (auto* callee = std::get_if<Expr::Name>(&c->callee->v)) {
            // Callee names are looked up among methods, not fields. This comes before the
            // ambiguity check, so a local that hides the method also keeps the diagnostic away.
            if (!methods.count(callee->name) ||
                std::find(shadowed.begin(), shadowed.end(), callee->name) != shadowed.end())
                return;
            // The bare call could mean either one, so it is reported and stays as written, apart
            // from its arguments.
            if (free_fns && free_fns->count(callee->name)) {
                Diag d;
                d.rule = rules::code(Rule::trait_method_7);
                d.pos = c->pos;
                d.message = "`" + callee->name + "` is both a method of `" + owner + "` and a function";
                d.help = "write `self." + callee->name + "(...)` for the method, or rename one of them";
                diags.push_back(std::move(d));
                return;
            }
            ast::Pos p = callee->pos;
            std::string name = callee->name;
            // The arguments are moved out of the old call before `e` is overwritten, since that
            // assignment destroys the node `c` points to.
            std::vector<ast::Arg> as = std::move(c->args);
            made_explicit.push_back(p);
            e = Expr{Expr::Method{Box<Expr>(self_at(p)), name, p, std::move(as)}};
            return;
        }
        // A callee that is not a plain name, such as a member access or another call, is walked
        // like any other expression.
        expr_in(c->callee.get());
        return;
    }
    std::visit(
        [&](auto& n) {
            using T = std::decay_t<decltype(n)>;
            if constexpr (std::is_same_v<T, Expr::Method>) {
                expr_in(n.recv.get());
                args_in(n.args);
            } else if constexpr (std::is_same_v<T, Expr::Member>) {
                // Only the receiver is walked; the member's name is already qualified and must not
                // be looked up as a bare name.
                expr_in(n.recv.get());
            } else if constexpr (std::is_same_v<T, Expr::Interp>) {
                for (auto& part : n.parts) {
                    if (auto* h = std::get_if<ast::InterpPart::Hole>(&part.v)) expr_in(h->value);
                    else if (auto* f = std::get_if<ast::InterpPart::Fmt>(&part.v)) expr_in(f->value);
                }
            } else if constexpr (std::is_same_v<T, Expr::ListLit> || std::is_same_v<T, Expr::SetLit> ||
                                 std::is_same_v<T, Expr::TupleLit>) {
                for (Expr& x : n.items) expr_in(x);
            } else if constexpr (std::is_same_v<T, Expr::MapLit>) {
                for (auto& en : n.entries) {
                    expr_in(en.key);
                    expr_in(en.value);
                }
            } else if constexpr (std::is_same_v<T, Expr::Index>) {
                expr_in(n.recv.get());
                expr_in(n.index.get());
            } else if constexpr (std::is_same_v<T, Expr::Unary>) {
                expr_in(n.operand.get());
            } else if constexpr (std::is_same_v<T, Expr::Binary>) {
                expr_in(n.lhs.get());
                expr_in(n.rhs.get());
            } else if constexpr (std::is_same_v<T, Expr::Range>) {
                if (n.lo) expr_in(n.lo->get());
                if (n.hi) expr_in(n.hi->get());
            } else if constexpr (std::is_same_v<T, Expr::NewRef>) {
                expr_in(n.value.get());
            } else if constexpr (std::is_same_v<T, Expr::Try>) {
                expr_in(n.expr.get());
                if (n.context) expr_in(n.context->get());
            } else if constexpr (std::is_same_v<T, Expr::OrElse>) {
                expr_in(n.value.get());
                else_in(n.otherwise.get());
            } else if constexpr (std::is_same_v<T, Expr::If>) {
                for (auto& br : n.branches) {
                    // Each branch has its own scope, so a name bound by one condition is not
                    // visible in later conditions or in the else body.
                    size_t mark = shadowed.size();
                    if (auto* t = std::get_if<ast::Cond::Test>(&br.cond.v)) {
                        expr_in(t->value);
                    } else if (auto* b = std::get_if<ast::Cond::Bind>(&br.cond.v)) {
                        // Walked before the bind, so the value sees the outer meaning of the name
                        // and only the branch body sees the new one.
                        expr_in(b->value);
                        bind(b->name);
                    }
                    block_in(br.body);
                    cut(mark);
                }
                size_t mark = shadowed.size();
                if (n.else_err) bind(n.else_err->name);
                if (n.els) block_in(*n.els);
                cut(mark);
            } else if constexpr (std::is_same_v<T, Expr::Match>) {
                expr_in(n.scrutinee.get());
                for (auto& arm : n.arms) {
                    size_t mark = shadowed.size();
                    // The pattern's names are bound before the guard, which may use them, and stay
                    // bound through the arm's body.
                    pattern(arm.pat);
                    if (arm.guard) expr_in(*arm.guard);
                    block_in(arm.body);
                    cut(mark);
                }
            } else if constexpr (std::is_same_v<T, Expr::Comp>) {
                // One scope spans all clauses: each iterable sees the variables of earlier clauses
                // but not its own, while a clause's condition sees its own too.
                size_t mark = shadowed.size();
                for (auto& cl : n.clauses) {
                    expr_in(cl.iter);
                    bind(cl.var);
                    for (const auto& b : cl.unpack) bind(b.name);
                    if (cl.cond) expr_in(*cl.cond);
                }
                // The element and optional value are walked last, because they use the variables
                // that the clauses bind.
                expr_in(n.elem.get());
                if (n.value) expr_in(n.value->get());
                cut(mark);
            } else if constexpr (std::is_same_v<T, Expr::Closure>) {
                size_t mark = shadowed.size();
                // Parameters hide members inside the closure body only; names hidden outside it
                // stay hidden within.
                for (const auto& p : n.params) bind(p.name);
                expr_in(n.body.get());
                cut(mark);
            } else if constexpr (ast::is_one_of<T, Expr::Str, Expr::Bytes, Expr::Int, Expr::Float, Expr::Char,
                                                Expr::Bool, Expr::NoneLit, Expr::Hole,
                                                Expr::TypeArgs, Expr::Name, Expr::Call>) {
                // Leaves, or rewritten above.
            } else {
                static_assert(ast::always_false<T>, "a node kind this walker does not handle");
            }
        },
        e.v);
}

// Names of the functions at `fns` that take a receiver, in the given order. Indexes outside the
// program and functions without a receiver are skipped.
std::vector<std::string> method_names(const ast::Program& prog, const std::vector<int64_t>& fns) {
    std::vector<std::string> out;
    for (int64_t k : fns)
        if (k >= 0 && k < (int64_t)prog.fns.size() && prog.fns[k].receiver) out.push_back(prog.fns[k].name);
    return out;
}

namespace {

// One pass over the program for the members of every type (or of those in
// `only`); asking type by type would walk the whole program once per type.
void build_members(const ast::Program& prog, MembersCache& cache) {
    cache.built = true;
    auto& by = cache.by_name;
    // The entry of a type, or null for a type the cache leaves out.
    auto of = [&](const std::string& name) -> Members* {
        // Callers must handle null: a limited cache stores no entry for types outside `only`.
        if (cache.limited && !cache.only.count(name)) return nullptr;
        // Creates the entry on first mention, so a type known only from an impl or an owned
        // function gets one as well. Later calls add to the same entry.
        Members& m = by[name];
        m.owner = name;
        return &m;
    };
    for (const auto& s : prog.structs)
        if (Members* m = of(s.name))
            for (const auto& f : s.fields) m->fields.insert(f.name);
    for (const auto& f : prog.fns) {
        if (!f.receiver) continue;
        Members* m = nullptr;
        // A method counts for the impl's target or, at top level, for its owner. Functions inside
        // a trait match neither and are added below through the impls.
        if (auto* in = std::get_if<ast::Within::InImpl>(&f.within.v)) {
            if (in->index >= 0 && in->index < (int64_t)prog.impls.size()) m = of(prog.impls[in->index].target.name);
        } else if (f.within.kind() == ast::Within::Kind::TopLevel && f.owner) {
            m = of(f.owner->name);
        }
        if (m) m->methods.insert(f.name);
    }
    // The first trait of each name counts.
    std::map<std::string, const ast::TraitDecl*> traits;
    for (const auto& t : prog.traits) traits.emplace(t.name, &t);
    // An impl gives its target all the trait's receiver methods, including those the impl itself
    // does not define. If trait T has `a` and `b` and the impl writes only `a`, a bare `b()` in
    // the type's methods is still recognised.
    for (const auto& im : prog.impls) {
        auto t = traits.find(im.trait_name);
        if (t == traits.end()) continue;
        Members* m = of(im.target.name);
        if (!m) continue;
        for (const auto& n : method_names(prog, t->second->methods)) m->methods.insert(n);
    }
}

}  // namespace

// The first call fills the cache, so `limited` and `only` must be set before it. A type with no
// entry yields its name and empty sets, which is also what a type left out by `limited` gives.
Members type_members(const ast::Program& prog, const std::string& name, MembersCache& cache) {
    if (!cache.built) build_members(prog, cache);
    if (auto it = cache.by_name.find(name); it != cache.by_name.end()) return it->second;
    Members m;
    m.owner = name;
    return m;
}

// `fn_index` must be a valid index, as it is used unchecked. A function in a trait sees the
// trait's methods and no fields, since the implementing type is unknown there; elsewhere the
// impl's target or the owner decides.
Members members_of(const ast::Program& prog, int64_t fn_index, MembersCache& cache) {
    const ast::FnDecl& f = prog.fns[fn_index];
    if (auto* in = std::get_if<ast::Within::InTrait>(&f.within.v)) {
        Members m;
        if (in->index < 0 || in->index >= (int64_t)prog.traits.size()) return m;
        const ast::TraitDecl& t = prog.traits[in->index];
        m.owner = t.name;
        for (const auto& n : method_names(prog, t.methods)) m.methods.insert(n);
        return m;
    }
    if (auto* in = std::get_if<ast::Within::InImpl>(&f.within.v)) {
        if (in->index < 0 || in->index >= (int64_t)prog.impls.size()) return Members{};
        return type_members(prog, prog.impls[in->index].target.name, cache);
    }
    if (f.owner) return type_members(prog, f.owner->name, cache);
    return Members{};
}

namespace {

// The rewrite of the functions `only` names (every function and invariant
// when it is null).
SelfRewrite rewrite_some(ast::Program given, const std::vector<size_t>* only) {
    SelfRewrite out;
    out.prog = std::move(given);
    // The rewrite changes only bodies; the names the members come from stay.
    const ast::Program& prog = out.prog;
    // Collected from the whole program even when only some functions are rewritten, so ambiguous
    // calls are judged the same way in both modes.
    std::set<std::string> free_fns;
    for (const auto& f : prog.fns)
        if (!f.owner && f.within.kind() == ast::Within::Kind::TopLevel) free_fns.insert(f.name);
    for (const auto& n : FREE_BUILTINS()) free_fns.insert(n);
    MembersCache cache;

    // Moves the collected diagnostics and positions into the new walker, and `finish` moves them
    // back. The two must be paired, one walker at a time, or the results gathered so far are lost;
    // this way they build up without copying.
    auto start = [&](const Members& m) {
        SelfCx cx;
        cx.owner = m.owner;
        cx.fields = m.fields;
        cx.methods = m.methods;
        cx.free_fns = &free_fns;
        cx.diags = std::move(out.diags);
        cx.made_explicit = std::move(out.made_explicit);
        return cx;
    };
    auto finish = [&](SelfCx& cx) {
        out.diags = std::move(cx.diags);
        out.made_explicit = std::move(cx.made_explicit);
    };

    size_t count = only ? only->size() : out.prog.fns.size();
    for (size_t n = 0; n < count; n++) {
        // Entries of `only` are used as indexes without a check, so they must lie within the
        // program's functions.
        size_t k = only ? (*only)[n] : n;
        ast::FnDecl& f = out.prog.fns[k];
        // Without a receiver there is no `self` to refer to, and without a body or contracts there
        // is nothing to walk.
        if (!f.receiver || (!f.body && f.contracts.empty())) continue;
        Members m = members_of(prog, (int64_t)k, cache);
        if (m.fields.empty() && m.methods.empty()) continue;
        SelfCx cx = start(m);
        // Parameters hide members in the contracts and the body alike. No cut is needed, as the
        // walker is dropped after this function.
        for (const auto& p : f.params) cx.bind(p.name);
        for (auto& c : f.contracts) {
            cx.expr_in(c.cond);
            for (auto& o : c.olds) cx.expr_in(o.value);
        }
        if (f.body) cx.block_in(*f.body);
        finish(cx);
    }
    // Struct invariants are walked only in the full rewrite.
    if (only) return out;
    for (auto& s : out.prog.structs) {
        if (s.invariants.empty()) continue;
        // Invariants have no parameters, so each one starts with nothing hidden and bare field
        // names resolve directly.
        SelfCx cx = start(type_members(prog, s.name, cache));
        for (auto& inv : s.invariants) cx.expr_in(inv.cond);
        finish(cx);
    }
    return out;
}

}  // namespace

SelfRewrite rewrite_self(ast::Program given) { return rewrite_some(std::move(given), nullptr); }

SelfRewrite rewrite_self_fns(ast::Program given, const std::vector<size_t>& fns) {
    return rewrite_some(std::move(given), &fns);
}

}  // namespace zyl::syntax
