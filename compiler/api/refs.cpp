// The reference walker. It resolves nothing itself: what needs types comes
// from the checker's two maps; type names, bounds, qualifiers and labels
// follow from the tree and the declaration lists.
#include "api/api.hpp"
#include "api/refs.hpp"

#include <algorithm>
#include <stdexcept>

#include "ast/walk.hpp"

namespace zyl::api {


int64_t pk(const ast::Pos& p) {
    int64_t k = 0;
    if (__builtin_mul_overflow(p.line, int64_t(65536), &k) || __builtin_add_overflow(k, p.col, &k))
        throw std::runtime_error("internal error: position key overflows (expr.arith.1)");
    return k;
}

// A missing position becomes -1, which no position with a non-negative line and column can
// produce, so it never equals a binder's key.
int64_t pos_key_of(const std::optional<ast::Pos>& p) { return p ? pk(*p) : -1; }

// Names the owner of the fields that call labels refer to: "type:Point" gives "Point" and
// "variant:Shape.Circle" gives "Shape.Circle". For a function there is none, so its argument
// labels are not recorded as fields.
std::optional<std::string> fields_owner(const std::string& id) {
    if (id.rfind("type:", 0) == 0) return id.substr(5);
    if (id.rfind("variant:", 0) == 0) return id.substr(8);
    return std::nullopt;
}

namespace {

// The state of one walk. It holds the program and both maps by reference, so they must outlive it.
// Both entry points fill it with a brace list in member order, so adding or moving a member means
// changing those lists too.
struct Refs {
    const ast::Program& prog;
    const std::map<int64_t, std::string>& resolved;
    const std::map<int64_t, std::string>& indirect;
    std::vector<Ref> refs;
    // The generic names in scope for the declaration being walked. program resets the list for
    // each struct, enum, impl and function; a name left over would hide a real type of that name.
    std::vector<std::string> tparams;
    // Names neither map resolves, in walk order; answer_refs looks among them for the uses of a
    // local.
    std::vector<NameUse> locals;
    // A stack of the parameters and comprehension variables now in scope, innermost last.
    std::vector<Binding> hiding;
    // Maps the key of a use to the key of the binder that captures it. Uses of ordinary locals
    // have no entry.
    std::map<int64_t, int64_t> hidden;
    // The keys of all binders met. Unlike the stack it never shrinks, so a finished walk can still
    // tell a binder from an ordinary local.
    std::set<int64_t> binders;
    // Index in prog.fns of the function being walked, or -1 outside functions; it is stored in
    // each reference.
    int64_t fn = -1;

    // The last member is false for ordinary references; only `args` sets it, for labels.
    void add(const ast::Pos& pos, const std::string& id) { refs.push_back(Ref{id, pos, fn, false}); }

    void hide(const std::string& name, const ast::Pos& pos) {
        hiding.push_back(Binding{name, pos});
        binders.insert(pk(pos));
    }

    // For names whose id may come from either map. pattern_head asks the direct map by itself when
    // a pattern has no qualifier.
    std::optional<std::string> resolved_at(const ast::Pos& pos) const {
        int64_t k = pk(pos);
        if (auto it = resolved.find(k); it != resolved.end()) return it->second;
        if (auto it = indirect.find(k); it != indirect.end()) return it->second;
        return std::nullopt;
    }

    // A generic parameter shadows a declared type of the same name, so it is ruled out first.
    // Structs and enums share the "type:" prefix and traits get "trait:". A name declared nowhere
    // in the program, such as a built-in type, gives nothing and leaves no reference.
    std::optional<std::string> type_key(const std::string& name) const {
        if (std::find(tparams.begin(), tparams.end(), name) != tparams.end()) return std::nullopt;
        for (const auto& s : prog.structs)
            if (s.name == name) return "type:" + name;
        for (const auto& e : prog.enums)
            if (e.name == name) return "type:" + name;
        for (const auto& t : prog.traits)
            if (t.name == name) return "trait:" + name;
        return std::nullopt;
    }

    void bounds(const std::vector<ast::GenericParam>& gs) {
        for (const auto& g : gs)
            for (const auto& b : g.bounds) add(b.pos, "trait:" + b.name);
    }

    // Adds both the generic names from the type's own declaration and those written on the owner,
    // so either spelling counts as a parameter in the body. It appends and never clears; callers
    // reset the list first.
    void scope_owner(const ast::Owner& owner) {
        const std::vector<ast::GenericParam>* gs = nullptr;
        for (const auto& s : prog.structs)
            if (s.name == owner.name) {
                gs = &s.generics;
                break;
            }
        if (!gs)
            for (const auto& e : prog.enums)
                if (e.name == owner.name) {
                    gs = &e.generics;
                    break;
                }
        if (gs)
            for (const auto& g : *gs) tparams.push_back(g.name);
        if (owner.params)
            for (const auto& g : *owner.params) tparams.push_back(g.name);
    }

    void type_ref(const ast::TypeRef& t) {
        using K = ast::TypeShape::Kind;
        const auto& v = t.shape.v;
        switch (t.shape.kind()) {
            case K::Named: {
                const auto& n = std::get<ast::TypeShape::Named>(v);
                // A type parameter or built-in leaves no reference of its own, but its arguments
                // are still walked, so a declared type inside a built-in container is recorded.
                if (auto key = type_key(n.name)) add(t.pos, *key);
                for (const auto& a : n.args) type_ref(a);
                return;
            }
            case K::Optional: type_ref(*std::get<ast::TypeShape::Optional>(v).inner); return;
            case K::RefTo: type_ref(*std::get<ast::TypeShape::RefTo>(v).inner); return;
            case K::PtrTo: type_ref(*std::get<ast::TypeShape::PtrTo>(v).inner); return;
            case K::Fallible: {
                const auto& f = std::get<ast::TypeShape::Fallible>(v);
                if (f.ok) type_ref(**f.ok);
                if (f.errors)
                    for (const auto& e : *f.errors) type_ref(e);
                return;
            }
            // The syntax already says this is a trait, so the id is built without a lookup in the
            // declaration lists.
            case K::AnyTrait: add(t.pos, "trait:" + std::get<ast::TypeShape::AnyTrait>(v).trait_name); return;
            case K::FnType: {
                const auto& f = std::get<ast::TypeShape::FnType>(v);
                for (const auto& p : f.params) type_ref(p);
                if (f.ret) type_ref(**f.ret);
                return;
            }
            case K::TupleType:
                for (const auto& e : std::get<ast::TypeShape::TupleType>(v).elems) type_ref(e);
                return;
        }
    }

    void block(const std::vector<ast::Stmt>& body) {
        for (const auto& s : body) stmt(s);
    }

    void else_part(const ast::Else& e) {
        switch (e.kind()) {
            case ast::Else::Kind::Fallback: expr(std::get<ast::Else::Fallback>(e.v).value); return;
            case ast::Else::Kind::Leave: stmt(*std::get<ast::Else::Leave>(e.v).stmt); return;
            case ast::Else::Kind::Handler: block(std::get<ast::Else::Handler>(e.v).body); return;
        }
    }

    // Walks the expressions and blocks of a statement. Names that a statement binds are not
    // recorded here; answer_refs takes their declarations from the checker's rows.
    void stmt(const ast::Stmt& s) {
        using K = ast::Stmt::Kind;
        const auto& v = s.v;
        switch (s.kind()) {
            case K::Let: {
                const auto& l = std::get<ast::Stmt::Let>(v);
                expr(l.value);
                if (l.otherwise) else_part(*l.otherwise);
                return;
            }
            case K::Assign: {
                const auto& a = std::get<ast::Stmt::Assign>(v);
                expr(*a.target);
                expr(a.value);
                return;
            }
            case K::While: {
                const auto& w = std::get<ast::Stmt::While>(v);
                expr(w.cond);
                block(w.body);
                return;
            }
            // The loop variable is not pushed on `hiding`, so its uses carry no binder key and are
            // matched by the indentation test, like those of a let.
            case K::For: {
                const auto& f = std::get<ast::Stmt::For>(v);
                expr(*f.iter);
                block(f.body);
                return;
            }
            case K::Break:
            case K::Continue: return;
            case K::Return: {
                const auto& r = std::get<ast::Stmt::Return>(v);
                if (r.value) expr(*r.value);
                return;
            }
            case K::Eval: expr(std::get<ast::Stmt::Eval>(v).value); return;
            case K::Handle: {
                const auto& h = std::get<ast::Stmt::Handle>(v);
                expr(h.value);
                else_part(*h.otherwise);
                return;
            }
            case K::Defer: stmt(*std::get<ast::Stmt::Defer>(v).stmt); return;
            case K::With: {
                const auto& w = std::get<ast::Stmt::With>(v);
                expr(*w.mutex);
                block(w.body);
                return;
            }
            case K::Unsafe: block(std::get<ast::Stmt::Unsafe>(v).body); return;
            case K::LetTuple: expr(std::get<ast::Stmt::LetTuple>(v).value); return;
            // The signature and body of a local function are walked under the enclosing function's
            // generics and index. Its parameters are not pushed on `hiding` either.
            case K::LocalFn: {
                const auto& d = *std::get<ast::Stmt::LocalFn>(v).decl;
                for (const auto& p : d.params) type_ref(p.ty);
                if (d.ret) type_ref(*d.ret);
                if (d.body) block(*d.body);
                return;
            }
            case K::Select: {
                const auto& arms = std::get<ast::Stmt::Select>(v).arms;
                for (const auto& h : ast::select_heads(arms)) expr(h);
                for (const auto& b : ast::select_bodies(arms)) block(b);
                return;
            }
        }
    }

    // A label becomes a field reference only when the call builds a struct or variant: label x
    // with owner "Point" gives "field:Point.x". The argument's value is walked either way.
    void args(const std::vector<ast::Arg>& as, const std::optional<std::string>& owner) {
        for (const auto& a : as) {
            if (a.label && owner) refs.push_back(Ref{"field:" + *owner + "." + a.label->name, a.label->pos, fn, true});
            expr(a.value);
        }
    }

    // Records the type in a call like `Shape.area(...)`, where the receiver is the type's name and
    // not a value. The owner is cut from the resolved id: "method:Shape.area" gives "Shape", which
    // must equal the receiver's spelling. For a value `s` the comparison fails and nothing is
    // added.
    void qualifier(const ast::Expr& recv, const std::optional<std::string>& m) {
        if (!m) return;
        const std::string* name = nullptr;
        ast::Pos pos;
        if (recv.kind() == ast::Expr::Kind::Name) {
            name = &std::get<ast::Expr::Name>(recv.v).name;
            pos = std::get<ast::Expr::Name>(recv.v).pos;
        } else if (recv.kind() == ast::Expr::Kind::TypeArgs) {
            name = &std::get<ast::Expr::TypeArgs>(recv.v).name;
            pos = std::get<ast::Expr::TypeArgs>(recv.v).pos;
        } else {
            return;
        }
        auto colon = m->find(':');
        // An id without a colon gives an empty path, which matches no receiver name.
        std::string path = colon == std::string::npos ? "" : m->substr(colon + 1);
        std::string qowner = path.substr(0, path.find('.'));
        if (qowner != *name) return;
        if (auto key = type_key(*name)) add(pos, *key);
    }

    // A name the checker resolved is a program symbol. Any other is kept as a possible local,
    // together with the binder that captures it, if there is one.
    void name_use(const ast::Expr::Name& n) {
        if (auto id = resolved_at(n.pos)) {
            add(n.pos, *id);
            return;
        }
        locals.push_back(NameUse{n.pos, n.name});
        // Searched from the top of the stack, so that with nested binders of one name the
        // innermost gets the use.
        for (auto it = hiding.rbegin(); it != hiding.rend(); ++it)
            if (it->name == n.name) {
                hidden[pk(n.pos)] = pk(it->pos);
                return;
            }
    }

    // Visits subexpressions and records references on the way. Visiting order matters for
    // comprehensions and closures, which push names that are visible only to what is walked before
    // they are popped.
    void expr(const ast::Expr& e) {
        using K = ast::Expr::Kind;
        const auto& v = e.v;
        switch (e.kind()) {
            case K::Str:
            case K::Bytes:
            case K::Int:
            case K::Float:
            case K::Char:
            case K::Bool:
            case K::NoneLit:
            case K::Hole: return;
            case K::Interp:
                for (const auto& p : std::get<ast::Expr::Interp>(v).parts) {
                    if (p.kind() == ast::InterpPart::Kind::Hole) expr(std::get<ast::InterpPart::Hole>(p.v).value);
                    else if (p.kind() == ast::InterpPart::Kind::Fmt) expr(std::get<ast::InterpPart::Fmt>(p.v).value);
                }
                return;
            case K::Name: name_use(std::get<ast::Expr::Name>(v)); return;
            // The name may resolve to nothing, but its type arguments are walked regardless.
            case K::TypeArgs: {
                const auto& t = std::get<ast::Expr::TypeArgs>(v);
                if (auto id = resolved_at(t.pos)) add(t.pos, *id);
                for (const auto& a : t.args) type_ref(a);
                return;
            }
            case K::ListLit:
                for (const auto& x : std::get<ast::Expr::ListLit>(v).items) expr(x);
                return;
            case K::SetLit:
                for (const auto& x : std::get<ast::Expr::SetLit>(v).items) expr(x);
                return;
            case K::TupleLit:
                for (const auto& x : std::get<ast::Expr::TupleLit>(v).items) expr(x);
                return;
            case K::Call: {
                const auto& c = std::get<ast::Expr::Call>(v);
                expr(*c.callee);
                std::optional<std::string> owner;
                std::optional<ast::Pos> cp;
                if (c.callee->kind() == K::Name) cp = std::get<ast::Expr::Name>(c.callee->v).pos;
                else if (c.callee->kind() == K::TypeArgs) cp = std::get<ast::Expr::TypeArgs>(c.callee->v).pos;
                // The callee's reference was added by the walk above; this second lookup only
                // finds out whether the labels name fields.
                if (cp)
                    if (auto id = resolved_at(*cp)) owner = fields_owner(*id);
                args(c.args, owner);
                return;
            }
            case K::Method: {
                const auto& m = std::get<ast::Expr::Method>(v);
                // Methods and members are keyed by the position of the name after the dot, not by
                // the start of the whole expression.
                auto id = resolved_at(m.name_pos);
                qualifier(*m.recv, id);
                expr(*m.recv);
                std::optional<std::string> owner;
                if (id) {
                    add(m.name_pos, *id);
                    // A qualified variant constructor arrives here as a method call, so its labels
                    // need an owner just as in a plain call.
                    owner = fields_owner(*id);
                }
                args(m.args, owner);
                return;
            }
            case K::Member: {
                const auto& m = std::get<ast::Expr::Member>(v);
                auto id = resolved_at(m.name_pos);
                qualifier(*m.recv, id);
                expr(*m.recv);
                if (id) add(m.name_pos, *id);
                return;
            }
            case K::Index: {
                const auto& x = std::get<ast::Expr::Index>(v);
                expr(*x.recv);
                expr(*x.index);
                return;
            }
            case K::Unary: expr(*std::get<ast::Expr::Unary>(v).operand); return;
            case K::Binary: {
                const auto& b = std::get<ast::Expr::Binary>(v);
                expr(*b.lhs);
                expr(*b.rhs);
                return;
            }
            case K::Range: {
                const auto& r = std::get<ast::Expr::Range>(v);
                if (r.lo) expr(**r.lo);
                if (r.hi) expr(**r.hi);
                return;
            }
            case K::MapLit:
                for (const auto& en : std::get<ast::Expr::MapLit>(v).entries) {
                    expr(en.key);
                    expr(en.value);
                }
                return;
            case K::If: {
                const auto& i = std::get<ast::Expr::If>(v);
                for (const auto& b : i.branches) {
                    // The condition is either a plain test or a binding; in both only the value is
                    // walked, and a bound name is left to the checker's rows.
                    if (b.cond.kind() == ast::Cond::Kind::Test) expr(std::get<ast::Cond::Test>(b.cond.v).value);
                    else expr(std::get<ast::Cond::Bind>(b.cond.v).value);
                    block(b.body);
                }
                if (i.els) block(*i.els);
                return;
            }
            case K::Match: {
                const auto& m = std::get<ast::Expr::Match>(v);
                expr(*m.scrutinee);
                for (const auto& a : m.arms) {
                    // Pattern heads can name types and variants, so they are walked before the
                    // guard and the body.
                    pattern(a.pat);
                    if (a.guard) expr(*a.guard);
                    block(a.body);
                }
                return;
            }
            case K::Try: {
                const auto& t = std::get<ast::Expr::Try>(v);
                expr(*t.expr);
                if (t.context) expr(**t.context);
                return;
            }
            case K::Comp: {
                const auto& c = std::get<ast::Expr::Comp>(v);
                // Remembers the height of the stack so that the names pushed by this
                // comprehension, and no others, are removed at the end.
                size_t depth = hiding.size();
                for (const auto& cl : c.clauses) {
                    // Walked before the clause's own variable is pushed: in a clause that draws x
                    // from x, the source is the outer x. A later clause does see the variables of
                    // earlier ones.
                    expr(cl.iter);
                    if (cl.unpack.empty()) hide(cl.var, cl.var_pos);
                    else
                        for (const auto& b : cl.unpack) hide(b.name, b.pos);
                    if (cl.cond) expr(*cl.cond);
                }
                // The element is written before the clauses but uses their variables, so it is
                // walked after all of them are pushed.
                expr(*c.elem);
                if (c.value) expr(**c.value);
                hiding.resize(depth);
                return;
            }
            case K::OrElse: {
                const auto& o = std::get<ast::Expr::OrElse>(v);
                expr(*o.value);
                else_part(*o.otherwise);
                return;
            }
            case K::NewRef: expr(*std::get<ast::Expr::NewRef>(v).value); return;
            case K::Closure: {
                const auto& c = std::get<ast::Expr::Closure>(v);
                size_t depth = hiding.size();
                for (const auto& p : c.params)
                    if (p.ty) type_ref(*p.ty);
                // All parameters are pushed before the body is walked and popped after it, so a
                // use of the same name after the closure isn't tied to them.
                for (const auto& p : c.params) hide(p.name, p.pos);
                expr(*c.body);
                hiding.resize(depth);
                return;
            }
        }
    }

    // A variant, nested or struct pattern: its qualifier's type, then the
    // variant, both at the pattern's own position.
    void pattern_head(const ast::OptBox<std::string>& qualifier, const ast::Pos& pos) {
        // The checker settles a pattern's variant from the scrutinee's type,
        // so it sits in the second map; a written qualifier names it all the
        // same.
        std::optional<std::string> id;
        // Without a qualifier only the direct map counts, so a bare variant known solely from the
        // scrutinee's type leaves no reference.
        if (auto it = resolved.find(pk(pos)); it != resolved.end()) id = it->second;
        else if (qualifier) id = resolved_at(pos);
        if (!id) return;
        // The type is added ahead of the variant at the same position, so one position can carry
        // two different ids.
        if (qualifier)
            if (auto key = type_key(*qualifier)) add(pos, *key);
        add(pos, *id);
    }

    // A bound name, wildcard, literal or range refers to no declaration. The other forms record
    // their head where they have one and descend into their parts.
    void pattern(const ast::Pattern& p) {
        using K = ast::Pattern::Kind;
        const auto& v = p.v;
        switch (p.kind()) {
            case K::Wildcard:
            case K::Literal:
            case K::Range:
            case K::BindName: return;
            case K::Alt:
                for (const auto& a : std::get<ast::Pattern::Alt>(v).alts) pattern(a);
                return;
            case K::TuplePat:
                for (const auto& a : std::get<ast::Pattern::TuplePat>(v).elems) pattern(a);
                return;
            case K::Variant: {
                const auto& x = std::get<ast::Pattern::Variant>(v);
                pattern_head(x.qualifier, x.pos);
                return;
            }
            case K::Nested: {
                const auto& x = std::get<ast::Pattern::Nested>(v);
                pattern_head(x.qualifier, x.pos);
                for (const auto& f : x.fields) pattern(f);
                return;
            }
            case K::StructPat: {
                const auto& x = std::get<ast::Pattern::StructPat>(v);
                pattern_head(x.qualifier, x.pos);
                for (const auto& f : x.fields) pattern(f);
                return;
            }
        }
    }

    static std::vector<std::string> names_of(const std::vector<ast::GenericParam>& gs) {
        std::vector<std::string> out;
        for (const auto& g : gs) out.push_back(g.name);
        return out;
    }

    // Visits the declarations kind by kind, so references come out in walk order and not in source
    // order. `fn` is still -1 through structs, enums and impls.
    void program() {
        for (const auto& s : prog.structs) {
            tparams = names_of(s.generics);
            bounds(s.generics);
            for (const auto& f : s.fields) type_ref(f.ty);
            // Unresolved names in an invariant land in `locals`, just like those in a function
            // body.
            for (const auto& c : s.invariants) expr(c.cond);
        }
        for (const auto& e : prog.enums) {
            tparams = names_of(e.generics);
            bounds(e.generics);
            for (const auto& var : e.variants)
                for (const auto& f : var.fields) type_ref(f.ty);
        }
        for (const auto& im : prog.impls) {
            tparams.clear();
            add(im.trait_pos, "trait:" + im.trait_name);
            // Looked up while the generic list is still empty, before scope_owner fills it, so no
            // parameter can shadow the target's name.
            if (auto key = type_key(im.target.name)) add(im.target.pos, *key);
            scope_owner(im.target);
            if (im.target.params) bounds(*im.target.params);
        }
        for (size_t fi = 0; fi < prog.fns.size(); ++fi) {
            const auto& f = prog.fns[fi];
            fn = int64_t(fi);
            tparams.clear();
            // A function inside an impl also sees the generics of the impl's target. The index is
            // checked against the list before use.
            if (f.within.kind() == ast::Within::Kind::InImpl) {
                int64_t i = std::get<ast::Within::InImpl>(f.within.v).index;
                if (i >= 0 && size_t(i) < prog.impls.size()) scope_owner(prog.impls[size_t(i)].target);
            }
            if (f.owner) {
                // Only a top-level function records its owner's type and bounds here. For one
                // inside an impl, the impl's own header has already recorded them; its generics
                // are still brought into scope.
                if (f.within.kind() == ast::Within::Kind::TopLevel) {
                    if (auto key = type_key(f.owner->name)) add(f.owner->pos, *key);
                    scope_owner(*f.owner);
                    if (f.owner->params) bounds(*f.owner->params);
                } else {
                    scope_owner(*f.owner);
                }
            }
            // Must come before the parameter and return types are walked, or a generic T could be
            // taken for a declared type called T.
            for (const auto& g : f.generics) tparams.push_back(g.name);
            bounds(f.generics);
            for (const auto& p : f.params) type_ref(p.ty);
            if (f.ret) type_ref(*f.ret);
            for (const auto& c : f.contracts) {
                expr(c.cond);
                // The `old` values of a contract are kept apart from its condition and need a walk
                // of their own.
                for (const auto& o : c.olds) expr(o.value);
            }
            if (f.body) block(*f.body);
        }
        // Constants belong to no function, so the index left by the last one is cleared.
        fn = -1;
        for (const auto& c : prog.consts) expr(c.value);
    }
};

}  // namespace

// Sorted by line, column and id, with repeats removed. The flag narrows the result from everything
// up to the prelude's base to the first FILE_LINES lines.
std::vector<Ref> reference_list(const ast::Program& prog, const std::map<int64_t, std::string>& resolved,
                                const std::map<int64_t, std::string>& indirect, bool own_file_only) {
    Refs w{prog, resolved, indirect, {}, {}, {}, {}, {}, {}, -1};
    w.program();
    int64_t limit = own_file_only ? FILE_LINES : PRELUDE_BASE;
    std::vector<Ref> kept;
    for (auto& r : w.refs)
        if (r.pos.line <= limit) kept.push_back(std::move(r));
    std::stable_sort(kept.begin(), kept.end(), [](const Ref& a, const Ref& b) {
        if (a.pos.line != b.pos.line) return a.pos.line < b.pos.line;
        if (a.pos.col != b.pos.col) return a.pos.col < b.pos.col;
        return a.id < b.id;
    });
    std::vector<Ref> out;
    // Sorting has put equal entries side by side, so comparing with the last one kept is enough.
    // Two ids at one position, such as a type and its variant, both survive.
    for (auto& r : kept)
        if (out.empty() || out.back().pos.line != r.pos.line || out.back().pos.col != r.pos.col ||
            out.back().id != r.id)
            out.push_back(std::move(r));
    return out;
}

// The same list reduced to id, line and column; the function index and the label flag are dropped.
std::vector<RefAt> references(const ast::Program& prog, const std::map<int64_t, std::string>& resolved,
                              const std::map<int64_t, std::string>& indirect, bool own_file_only) {
    std::vector<RefAt> out;
    for (const auto& r : reference_list(prog, resolved, indirect, own_file_only))
        out.push_back(RefAt{r.id, r.pos.line, r.pos.col});
    return out;
}

// Keeps walk order and repeats, so callers that need order sort for themselves, as answer_refs
// does. Prelude positions are removed from `refs` only; `locals` and `hidden` still cover the
// whole program, and answer_refs narrows them by line range.
RefIndex refs_of(const ast::Program& prog, const std::map<int64_t, std::string>& resolved,
                 const std::map<int64_t, std::string>& indirect) {
    Refs w{prog, resolved, indirect, {}, {}, {}, {}, {}, {}, -1};
    w.program();
    RefIndex idx;
    for (auto& r : w.refs)
        if (r.pos.line < PRELUDE_BASE) idx.refs.push_back(std::move(r));
    idx.locals = std::move(w.locals);
    idx.hidden = std::move(w.hidden);
    idx.binders = std::move(w.binders);
    return idx;
}

}  // namespace zyl::api
