// Distinct types are erased before a round lowers anything: a distinct
// type is its base everywhere, conversions into and out of one are the
// converted value, and associated calls go to the base type. The rewrite
// works on names only; whatever it leaves unresolved the lowering reports.
#include "mir/lower/core/distinct.hpp"

#include <set>

#include "host/text.hpp"
#include "ast/tables.hpp"
#include "mir/lower/core/ctx.hpp"

namespace zyl::mir {

namespace {

// The base type names; a call of one with one value converts.
bool is_primitive_name(const std::string& n) { return ast::base_type(n) != nullptr; }

// One row pairs a base type name with the method that reads it. For a distinct type `D` over
// `int`, assoc turns `D.from_json(j)` into `j.need_int()`; a base without a row gets an ordinary
// `from_json` call on the base type instead.
struct Reader {
    const char* method;
    const char* base;
};

// `from_json` on a distinct type over a common base reads the base.
const Reader FROM_JSON[] = {{"need_int", "int"},  {"need_int", "i64"},  {"need_num", "float"},
                            {"need_num", "f64"},  {"need_str", "str"},  {"need_bool", "bool"}};

}  // namespace

// The values have the form of Source::module, which is what the keys of `bases` start with. `use
// a.b.c` gives `c` -> `a.b.c`, and with the alias `x` it gives `x` -> `a.b.c`.
OrderedMap<std::string, std::string> distinct_imports(const ast::Program& prog) {
    OrderedMap<std::string, std::string> out;
    for (const auto& u : prog.uses) {
        // An empty path has no last segment, so `back()` below must not see it.
        if (u.path.empty()) continue;
        std::vector<std::string> parts;
        for (const auto& id : u.path)
            parts.push_back(id.name);
        out.set(u.alias ? u.alias->name : u.path.back().name, text::join(parts, "."));
    }
    return out;
}

// The value comes back as a copy. The rewrite depends on that: it overwrites the call node that
// owned the argument with the argument itself.
std::optional<ast::Expr> distinct_single(const std::vector<ast::Arg>& args) {
    // A conversion takes exactly one plain value, so a call with a label or another number of
    // arguments stays a call.
    if (args.size() != 1 || args[0].label) return std::nullopt;
    return args[0].value;
}

namespace {

// The rewrite of one source. Nodes are rewritten in place on the copy the
// caller made; walks deeper than the lowering's nesting bound stop there
// and leave the rest as written, for the lowering to refuse.
struct DistinctErase {
    // Keyed `module|name`, with the type of the distinct type's one field as the value. The map
    // belongs to erase_distinct_in and has to outlive this walker.
    const OrderedMap<std::string, ast::TypeRef>& bases;
    // The module of the source being rewritten; names without a dot are looked up under it.
    std::string module_name;
    OrderedMap<std::string, std::string> imports;
    // Base type names that a free function somewhere in the program also uses. A call of such a
    // name is a real call and must not be reduced to its argument.
    const std::set<std::string>& own_conversions;
    // Counts the open Nest guards. Types, statements and expressions share it, so a closure inside
    // a block inside an expression adds up to one depth.
    int64_t depth = 0;

    // Guard for one level of the walk. The depth goes up even when the bound is passed and the
    // destructor takes it down in either case, so the count stays balanced; the owner must test
    // `ok` before going deeper.
    struct Nest {
        DistinctErase& w;
        bool ok;
        explicit Nest(DistinctErase& w) : w(w), ok(++w.depth <= lower_depth_limit()) {}
        ~Nest() { --w.depth; }
    };

    // Finds the base of a distinct type as this source spells it, or null when the name is no
    // distinct type. The pointer leads into `bases`, which the walk does not change.
    const ast::TypeRef* base_of(const std::string& name) const {
        size_t dot = name.rfind('.');
        if (dot == std::string::npos) return bases.find(module_name + "|" + name);
        // The split is at the last dot, as module paths contain dots themselves. With the import
        // `m` -> `a.b`, the name `m.D` is looked up as `a.b|D`.
        std::string mod = name.substr(0, dot);
        // A prefix that is no import is taken as the module path as written.
        if (const auto* full = imports.find(mod)) mod = *full;
        return bases.find(mod + "|" + name.substr(dot + 1));
    }

    // Replaces a type that names a distinct type, and otherwise looks for such names inside it.
    // With `D` over `int`, a `D?` becomes `int?`.
    void ty(ast::TypeRef& t) {
        Nest n(*this);
        if (!n.ok) return;
        if (t.shape.kind() == ast::TypeShape::Kind::Named) {
            const auto& named = std::get<ast::TypeShape::Named>(t.shape.v);
            // A name with type arguments is not looked up itself, but its arguments are still
            // walked by shape below.
            if (named.args.empty())
                if (const auto* b = base_of(named.name)) {
                    // `named` refers into the shape overwritten here and is dead afterwards, hence
                    // the return at once. The new shape is copied from `bases`, so other uses of
                    // the same type still find it.
                    t.shape = b->shape;
                    return;
                }
        }
        shape(t.shape);
    }

    void tys(std::vector<ast::TypeRef>& ts) {
        for (auto& t : ts)
            ty(t);
    }

    // Descends into the parts of a type without counting depth; each part passes through ty, which
    // does.
    void shape(ast::TypeShape& s) {
        using K = ast::TypeShape::Kind;
        switch (s.kind()) {
            case K::Named: tys(std::get<ast::TypeShape::Named>(s.v).args); return;
            case K::Optional: ty(*std::get<ast::TypeShape::Optional>(s.v).inner); return;
            case K::RefTo: ty(*std::get<ast::TypeShape::RefTo>(s.v).inner); return;
            case K::PtrTo: ty(*std::get<ast::TypeShape::PtrTo>(s.v).inner); return;
            case K::Fallible: {
                auto& f = std::get<ast::TypeShape::Fallible>(s.v);
                // Both the result type and the error list of a fallible type can be left out, so
                // each is tested before it is followed.
                if (f.ok) ty(**f.ok);
                if (f.errors) tys(*f.errors);
                return;
            }
            case K::AnyTrait: return;
            case K::FnType: {
                auto& f = std::get<ast::TypeShape::FnType>(s.v);
                tys(f.params);
                if (f.ret) ty(**f.ret);
                return;
            }
            case K::TupleType: tys(std::get<ast::TypeShape::TupleType>(s.v).elems); return;
        }
    }

    // Adds no depth of its own: each statement opens and closes its level in stmt, so a long block
    // nests no deeper than a short one.
    void block(std::vector<ast::Stmt>& body) {
        for (auto& s : body)
            stmt(s);
    }

    void otherwise(ast::Else& e) {
        switch (e.kind()) {
            case ast::Else::Kind::Fallback: expr(std::get<ast::Else::Fallback>(e.v).value); return;
            case ast::Else::Kind::Leave: stmt(*std::get<ast::Else::Leave>(e.v).stmt); return;
            case ast::Else::Kind::Handler: block(std::get<ast::Else::Handler>(e.v).body); return;
        }
    }

    // Rewrites the expressions and nested blocks of a statement in place. Past the nesting bound
    // it returns before touching anything.
    void stmt(ast::Stmt& s) {
        Nest n(*this);
        if (!n.ok) return;
        using K = ast::Stmt::Kind;
        switch (s.kind()) {
            case K::Let: {
                auto& l = std::get<ast::Stmt::Let>(s.v);
                expr(l.value);
                if (l.otherwise) otherwise(*l.otherwise);
                return;
            }
            case K::Assign: {
                auto& a = std::get<ast::Stmt::Assign>(s.v);
                // The target can hold conversions too: `xs[D(1)] = v` has to become `xs[1] = v`.
                expr(*a.target);
                expr(a.value);
                return;
            }
            case K::While: {
                auto& w = std::get<ast::Stmt::While>(s.v);
                expr(w.cond);
                block(w.body);
                return;
            }
            case K::For: {
                auto& f = std::get<ast::Stmt::For>(s.v);
                expr(*f.iter);
                block(f.body);
                return;
            }
            case K::Return: {
                auto& r = std::get<ast::Stmt::Return>(s.v);
                if (r.value) expr(*r.value);
                return;
            }
            case K::Eval: expr(std::get<ast::Stmt::Eval>(s.v).value); return;
            case K::Handle: {
                auto& h = std::get<ast::Stmt::Handle>(s.v);
                expr(h.value);
                otherwise(*h.otherwise);
                return;
            }
            case K::Defer: stmt(*std::get<ast::Stmt::Defer>(s.v).stmt); return;
            case K::With: {
                auto& w = std::get<ast::Stmt::With>(s.v);
                expr(*w.mutex);
                block(w.body);
                return;
            }
            case K::Unsafe: block(std::get<ast::Stmt::Unsafe>(s.v).body); return;
            case K::LetTuple: expr(std::get<ast::Stmt::LetTuple>(s.v).value); return;
            // Local functions and select arms are left as written.
            case K::Break:
            case K::Continue:
            case K::LocalFn:
            case K::Select: return;
        }
    }

    void exprs(std::vector<ast::Expr>& es) {
        for (auto& e : es)
            expr(e);
    }

    void args(std::vector<ast::Arg>& as) {
        for (auto& a : as)
            expr(a.value);
    }

    // A conversion call `D(v)` or `int(v)` reduces to v.
    std::optional<ast::Expr> unwrapped(const ast::Expr& callee, const std::vector<ast::Arg>& as) const {
        auto v = distinct_single(as);
        // A dotted conversion arrives as a method call and is handled by unwrapped_qualified.
        if (!v || callee.kind() != ast::Expr::Kind::Name) return std::nullopt;
        const auto& name = std::get<ast::Expr::Name>(callee.v).name;
        // The distinct type is tested before the base type names, so it is not subject to the
        // own_conversions test.
        if (base_of(name)) return v;
        // The set was gathered over every source: one free function called `int` in any module
        // keeps the `int(v)` calls of all modules as calls.
        if (is_primitive_name(name) && !own_conversions.count(name)) return v;
        return std::nullopt;
    }

    // `mod.D(v)` through an imported module.
    std::optional<ast::Expr> unwrapped_qualified(const ast::Expr& recv, const std::string& method,
                                                 const std::vector<ast::Arg>& as) const {
        auto v = distinct_single(as);
        if (!v || recv.kind() != ast::Expr::Kind::Name) return std::nullopt;
        const auto& name = std::get<ast::Expr::Name>(recv.v).name;
        // base_of accepts an unknown prefix as a module path, so the import test is needed here:
        // without it a receiver that is no imported module could match by its spelling.
        if (!imports.has(name) || !base_of(name + "." + method)) return std::nullopt;
        return v;
    }

    // Rewrites `D.f(...)` or `mod.D.f(...)` to the base type and gives nothing when the receiver
    // names no distinct type. The arguments are taken by value: on a refusal the caller's own list
    // is untouched and still gets its ordinary walk.
    std::optional<ast::Expr> assoc(const ast::Expr& recv, const std::string& method, const ast::Pos& npos,
                                   std::vector<ast::Arg> as) {
        std::string spelt;
        if (recv.kind() == ast::Expr::Kind::Name) {
            spelt = std::get<ast::Expr::Name>(recv.v).name;
        } else if (recv.kind() == ast::Expr::Kind::Member) {
            const auto& m = std::get<ast::Expr::Member>(recv.v);
            // One member step is accepted, as in `mod.D`; a longer chain or a computed receiver is
            // no type name here.
            if (m.recv->kind() != ast::Expr::Kind::Name) return std::nullopt;
            spelt = std::get<ast::Expr::Name>(m.recv->v).name + "." + m.name;
        } else {
            return std::nullopt;
        }
        const ast::TypeRef* b = base_of(spelt);
        if (!b) return std::nullopt;
        std::string base = b->shape.kind() == ast::TypeShape::Kind::Named
                               ? std::get<ast::TypeShape::Named>(b->shape.v).name
                               : "";
        if (method == "from_json" && as.size() == 1)
            for (const auto& r : FROM_JSON)
                if (base == r.base) {
                    ast::Expr v = as[0].value;
                    // The caller stores the result without walking it again, so the argument has
                    // to be rewritten before it is wrapped.
                    expr(v);
                    return ast::Expr{ast::Expr::Method{v, r.method, npos, {}}};
                }
        // For the plain bases the default is written out as a literal: `D.default()` over `i64`
        // becomes `0`, and over `bool` it becomes `false`. Other bases answer through their own
        // `default` below.
        if (method == "default" && as.empty()) {
            if (base == "int" || base == "i64") return ast::Expr{ast::Expr::Int{"0", npos}};
            if (base == "float" || base == "f64") return ast::Expr{ast::Expr::Float{0.0, npos}};
            if (base == "str") return ast::Expr{ast::Expr::Str{"", npos}};
            if (base == "bool") return ast::Expr{ast::Expr::Bool{false, npos}};
        }
        args(as);
        // The general case keeps the method and changes the receiver: with `D` over `Foo`,
        // `D.parse(s)` becomes `Foo.parse(s)`. The new nodes carry the position of the method
        // name, so messages still point into the source.
        return ast::Expr{ast::Expr::Method{ast::Expr{ast::Expr::Name{base, npos}}, method, npos, std::move(as)}};
    }

    // Rewrites an expression in place, children included. A node that is itself a conversion or an
    // associated call is replaced as a whole, which is why those tests come before the walk into
    // its children.
    void expr(ast::Expr& e) {
        Nest n(*this);
        if (!n.ok) return;
        using K = ast::Expr::Kind;
        switch (e.kind()) {
            case K::Str:
            case K::Bytes:
            case K::Int:
            case K::Float:
            case K::Char:
            case K::Bool:
            case K::NoneLit:
            case K::Hole:
            case K::Name: return;
            case K::Interp:
                for (auto& p : std::get<ast::Expr::Interp>(e.v).parts) {
                    if (p.kind() == ast::InterpPart::Kind::Hole) expr(std::get<ast::InterpPart::Hole>(p.v).value);
                    if (p.kind() == ast::InterpPart::Kind::Fmt) expr(std::get<ast::InterpPart::Fmt>(p.v).value);
                }
                return;
            case K::TypeArgs: tys(std::get<ast::Expr::TypeArgs>(e.v).args); return;
            case K::ListLit: exprs(std::get<ast::Expr::ListLit>(e.v).items); return;
            case K::SetLit: exprs(std::get<ast::Expr::SetLit>(e.v).items); return;
            case K::TupleLit: exprs(std::get<ast::Expr::TupleLit>(e.v).items); return;
            case K::MapLit:
                for (auto& m : std::get<ast::Expr::MapLit>(e.v).entries) {
                    expr(m.key);
                    expr(m.value);
                }
                return;
            case K::Call: {
                auto& c = std::get<ast::Expr::Call>(e.v);
                if (auto v = unwrapped(*c.callee, c.args)) {
                    // `inner` owns its tree, so assigning it to `e` may destroy the call it came
                    // from. In `D(int(x))` the outer step leaves `int(x)`, the walk of `inner`
                    // reduces that to `x`, and `x` then replaces the whole node.
                    ast::Expr inner = std::move(*v);
                    expr(inner);
                    e = std::move(inner);
                    return;
                }
                expr(*c.callee);
                args(c.args);
                return;
            }
            case K::Method: {
                auto& m = std::get<ast::Expr::Method>(e.v);
                // Three readings are tried in order: the conversion `mod.D(v)`, then an associated
                // call on a distinct type, then an ordinary method call whose receiver and
                // arguments are walked.
                if (auto v = unwrapped_qualified(*m.recv, m.name, m.args)) {
                    ast::Expr inner = std::move(*v);
                    expr(inner);
                    e = std::move(inner);
                    return;
                }
                if (auto r = assoc(*m.recv, m.name, m.name_pos, m.args)) {
                    e = std::move(*r);
                    return;
                }
                expr(*m.recv);
                args(m.args);
                return;
            }
            case K::Member: expr(*std::get<ast::Expr::Member>(e.v).recv); return;
            case K::Index: {
                auto& x = std::get<ast::Expr::Index>(e.v);
                expr(*x.recv);
                expr(*x.index);
                return;
            }
            case K::Unary: expr(*std::get<ast::Expr::Unary>(e.v).operand); return;
            case K::NewRef: expr(*std::get<ast::Expr::NewRef>(e.v).value); return;
            case K::Binary: {
                auto& b = std::get<ast::Expr::Binary>(e.v);
                expr(*b.lhs);
                expr(*b.rhs);
                return;
            }
            case K::Range: {
                auto& r = std::get<ast::Expr::Range>(e.v);
                // Either end of a range may be missing.
                if (r.lo) expr(**r.lo);
                if (r.hi) expr(**r.hi);
                return;
            }
            case K::If: {
                auto& f = std::get<ast::Expr::If>(e.v);
                for (auto& b : f.branches) {
                    // A branch condition is a plain test or a binding; both carry one expression
                    // to rewrite.
                    if (b.cond.kind() == ast::Cond::Kind::Test)
                        expr(std::get<ast::Cond::Test>(b.cond.v).value);
                    else
                        expr(std::get<ast::Cond::Bind>(b.cond.v).value);
                    block(b.body);
                }
                if (f.els) block(*f.els);
                return;
            }
            case K::Match: {
                auto& m = std::get<ast::Expr::Match>(e.v);
                expr(*m.scrutinee);
                for (auto& a : m.arms) {
                    if (a.guard) expr(*a.guard);
                    block(a.body);
                }
                return;
            }
            case K::Try: {
                auto& t = std::get<ast::Expr::Try>(e.v);
                expr(*t.expr);
                if (t.context) expr(**t.context);
                return;
            }
            case K::Comp: {
                auto& c = std::get<ast::Expr::Comp>(e.v);
                expr(*c.elem);
                if (c.value) expr(**c.value);
                for (auto& cl : c.clauses) {
                    expr(cl.iter);
                    if (cl.cond) expr(*cl.cond);
                }
                return;
            }
            case K::OrElse: {
                auto& o = std::get<ast::Expr::OrElse>(e.v);
                expr(*o.value);
                otherwise(*o.otherwise);
                return;
            }
            case K::Closure: {
                auto& c = std::get<ast::Expr::Closure>(e.v);
                for (auto& p : c.params)
                    if (p.ty) ty(*p.ty);
                expr(*c.body);
                return;
            }
        }
    }

    // The `olds` keep expressions of their own beside the condition, so a conversion in either
    // place has to be erased.
    void contract(ast::Contract& c) {
        expr(c.cond);
        for (auto& o : c.olds)
            expr(o.value);
    }

    void fields(std::vector<ast::Field>& fs) {
        for (auto& f : fs) {
            ty(f.ty);
            if (f.default_) expr(*f.default_);
        }
    }

    // Rewrites one source and drops its distinct declarations. Once this has run, the bases can no
    // longer be read from the program, so erase_distinct_in must have gathered them from all
    // sources before.
    void program(ast::Program& prog) {
        std::vector<ast::StructDecl> kept;
        for (auto& s : prog.structs) {
            if (s.is_distinct) continue;
            fields(s.fields);
            for (auto& c : s.invariants)
                contract(c);
            kept.push_back(std::move(s));
        }
        // The old list holds moved-from declarations by now and is replaced whole; the kept ones
        // stay in their order.
        prog.structs = std::move(kept);
        for (auto& en : prog.enums)
            for (auto& v : en.variants)
                fields(v.fields);
        for (auto& f : prog.fns) {
            for (auto& p : f.params)
                ty(p.ty);
            if (f.ret) ty(*f.ret);
            if (f.body) block(*f.body);
            for (auto& c : f.contracts)
                contract(c);
        }
        for (auto& c : prog.consts)
            expr(c.value);
    }
};

}  // namespace

// The walk edits trees in place, so the copy is what leaves the caller's sources as they were.
std::vector<Source> erase_distinct(const std::vector<Source>& input) {
    std::vector<Source> out = input;
    erase_distinct_in(out);
    return out;
}

void erase_distinct_in(std::vector<Source>& out) {
    OrderedMap<std::string, ast::TypeRef> bases;
    std::set<std::string> own;
    // The first pass reads all sources before any is rewritten, because a source may use a
    // distinct type from a module later in the list.
    for (const auto& src : out) {
        // The field's type is copied into the map, so it survives the removal of the declaration.
        // `|` keeps the type name apart from the dots of the module path.
        for (const auto& s : src.prog.structs)
            if (s.is_distinct && s.fields.size() == 1) bases.set(src.module + "|" + s.name, s.fields[0].ty);
        // Functions with an owner are methods and cannot be meant by a bare `int(v)`, so they
        // don't count.
        for (const auto& f : src.prog.fns)
            if (!f.owner && is_primitive_name(f.name)) own.insert(f.name);
    }
    // Without distinct types the sources stay exactly as written, and that includes calls such as
    // `int(v)`, which the walk would otherwise reduce.
    if (bases.empty()) return;
    for (auto& src : out) {
        DistinctErase w{bases, src.module, distinct_imports(src.prog), own};
        w.program(src.prog);
    }
}

}  // namespace zyl::mir
