// Taking a place's value: a binding `x := PLACE` (or `PLACE.get(k) else d`,
// or `if x := PLACE.get(k)`) whose block stores into PLACE again on every
// path, with nothing between that reads PLACE or its root or leaves, takes
// the value instead of copying it. Until the store, the place holds a value
// nobody observes; the store then overwrites it. The read-modify-write of a
// list in a field, an element or a map entry costs no copy of the list.
#include <set>

#include "ast/loop_scan.hpp"
#include "ast/walk.hpp"
#include "mir/lower/control/control.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/core/tree.hpp"
#include "mir/lower/core/types.hpp"
#include "mir/lower/data/structs.hpp"
#include "mir/lower/errors/errors.hpp"
#include "mir/lower/own/unique.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

namespace {

using K = ast::Expr::Kind;

// A place read in pieces: the path to the container or the field itself,
// and the key of a `get` (none for a plain place).
struct Taken {
    const ast::Expr* place = nullptr;
    const ast::Expr* key = nullptr;
};

std::optional<Taken> taken_of(const ast::Expr& value) {
    const ast::Expr* v = &value;
    if (v->kind() == K::OrElse) v = &*std::get<ast::Expr::OrElse>(v->v).value;
    if (v->kind() == K::Member || v->kind() == K::Index) return Taken{v, nullptr};
    if (v->kind() != K::Method) return std::nullopt;
    const auto& m = std::get<ast::Expr::Method>(v->v);
    if (m.name != "get" || m.args.size() != 1 || m.args[0].label || m.args[0].mutable_) return std::nullopt;
    return Taken{&*m.recv, &m.args[0].value};
}

}  // namespace

bool stable_key(const ast::Expr& e, std::vector<std::string>& names, int64_t depth) {
    if (depth > lower_depth_limit()) return false;
    switch (e.kind()) {
        case K::Int:
        case K::Str:
        case K::Char:
        case K::Bool: return true;
        case K::Name: names.push_back(std::get<ast::Expr::Name>(e.v).name); return true;
        case K::Member: return stable_key(*std::get<ast::Expr::Member>(e.v).recv, names, depth + 1);
        case K::Unary: {
            const auto& u = std::get<ast::Expr::Unary>(e.v);
            return u.op != ast::UnOp::Spawn && stable_key(*u.operand, names, depth + 1);
        }
        case K::Binary: {
            const auto& b = std::get<ast::Expr::Binary>(e.v);
            return stable_key(*b.lhs, names, depth + 1) && stable_key(*b.rhs, names, depth + 1);
        }
        default: return false;
    }
}

namespace {

// Whether the store target is the place taken: the same path, or the
// container of a `get` indexed by the same key.
bool stores_into(const ast::Expr& target, const Taken& t) {
    if (!t.key) return same_expr(target, *t.place, 0);
    if (target.kind() != K::Index) return false;
    const auto& i = std::get<ast::Expr::Index>(target.v);
    return same_expr(*i.recv, *t.place, 0) && same_expr(*i.index, *t.key, 0);
}

// Whether code may leave before the store or hand storage to code that runs
// at another time: an exit, a `?`, an `else` that leaves or handles, a
// closure, a task, a yield, a deferred or unsafe block.
bool may_leave(const ast::Expr& e, int64_t depth);

bool else_leaves(const ast::Else& o) { return o.kind() != ast::Else::Kind::Fallback; }

// A deferred, locked, unsafe, handled or selecting block, or a local function.
bool runs_apart(ast::Stmt::Kind k) {
    using S = ast::Stmt::Kind;
    return k == S::Defer || k == S::With || k == S::Unsafe || k == S::LocalFn || k == S::Select || k == S::Handle;
}

bool may_leave(const ast::Stmt& s, int64_t depth) {
    if (depth > lower_depth_limit() || runs_apart(s.kind())) return true;
    using S = ast::Stmt::Kind;
    switch (s.kind()) {
        case S::Break:
        case S::Continue:
        case S::Return: return true;
        case S::Let:
            if (const auto& l = std::get<ast::Stmt::Let>(s.v); l.otherwise && else_leaves(*l.otherwise)) return true;
            break;
        default: break;
    }
    if (ast::yield_stmt_operand(s)) return true;
    return ast::for_each_child(
        s, [&](const ast::Expr& x) { return may_leave(x, depth + 1); },
        [&](const ast::Stmt& x) { return may_leave(x, depth + 1); });
}

bool may_leave(const ast::Expr& e, int64_t depth) {
    if (depth > lower_depth_limit()) return true;
    switch (e.kind()) {
        case K::Try:
        case K::Closure: return true;
        case K::OrElse:
            if (else_leaves(*std::get<ast::Expr::OrElse>(e.v).otherwise)) return true;
            break;
        case K::Unary:
            if (std::get<ast::Expr::Unary>(e.v).op == ast::UnOp::Spawn) return true;
            break;
        default: break;
    }
    if (ast::yield_operand(e)) return true;
    return ast::for_each_child(
        e, [&](const ast::Expr& x) { return may_leave(x, depth + 1); },
        [&](const ast::Stmt& x) { return may_leave(x, depth + 1); });
}

// Whether the statement declares `name` anew.
bool declares(const ast::Stmt& s, const std::string& name) {
    if (s.kind() == ast::Stmt::Kind::Let) return std::get<ast::Stmt::Let>(s.v).name == name;
    if (s.kind() != ast::Stmt::Kind::LetTuple) return false;
    OrderedSet names;
    ast::stmt_names(s, names);
    return names.has(name);
}

// Whether a statement between the binding and the store may change what a
// key's names give there: it changes one, or declares one anew.
bool key_changed(const ast::Stmt& s, const std::vector<std::string>& keys) {
    for (const auto& k : keys)
        if (stmt_mutates(s, k) || declares(s, k)) return true;
    return false;
}

// A deferred statement registered in the function (not a drop marker) may
// read the root when a trap runs it.
bool defers_pending(const Lower& lw) {
    for (const auto& scope : lw.defers)
        for (const auto& s : scope)
            if (!marker_key(s)) return true;
    return false;
}

// Whether the record `name` is read whole (bound, passed, shown, called a
// method on) rather than through its fields; assigning it anew is no read.
// Handed to a function or method that itself reads the parameter through
// its fields only, the record is read through its fields too.
bool read_whole(Lower& lw, const Ty& rec, const ast::Expr& e, const std::string& name, int64_t depth, int64_t calls);

bool read_whole(Lower& lw, const Ty& rec, const ast::Stmt& s, const std::string& name, int64_t depth, int64_t calls) {
    if (depth > lower_depth_limit()) return true;
    if (const auto* a = std::get_if<ast::Stmt::Assign>(&s.v); a && !a->op && a->target->kind() == K::Name &&
                                                                std::get<ast::Expr::Name>(a->target->v).name == name)
        return read_whole(lw, rec, a->value, name, depth + 1, calls);
    return ast::for_each_child(
        s, [&](const ast::Expr& x) { return read_whole(lw, rec, x, name, depth + 1, calls); },
        [&](const ast::Stmt& x) { return read_whole(lw, rec, x, name, depth + 1, calls); });
}

bool holds_closure(const ast::Expr& e, int64_t depth);

bool holds_closure(const ast::Stmt& s, int64_t depth) {
    if (depth > lower_depth_limit() || s.kind() == ast::Stmt::Kind::LocalFn || ast::yield_stmt_operand(s)) return true;
    return ast::for_each_child(
        s, [&](const ast::Expr& x) { return holds_closure(x, depth + 1); },
        [&](const ast::Stmt& x) { return holds_closure(x, depth + 1); });
}

bool holds_closure(const ast::Expr& e, int64_t depth) {
    if (depth > lower_depth_limit() || e.kind() == K::Closure || ast::yield_operand(e)) return true;
    if (e.kind() == K::Unary && std::get<ast::Expr::Unary>(e.v).op == ast::UnOp::Spawn) return true;
    return ast::for_each_child(
        e, [&](const ast::Expr& x) { return holds_closure(x, depth + 1); },
        [&](const ast::Stmt& x) { return holds_closure(x, depth + 1); });
}

// Whether code assigns `self` whole (`self = Rec(...)`), in a statement or
// in the blocks of an expression.
bool assigns_self(const ast::Expr& e, int64_t depth);

bool assigns_self(const ast::Stmt& s, int64_t depth) {
    if (depth > lower_depth_limit()) return true;
    if (const auto* a = std::get_if<ast::Stmt::Assign>(&s.v); a && a->target->kind() == K::Name &&
                                                            std::get<ast::Expr::Name>(a->target->v).name == "self")
        return true;
    return ast::for_each_child(
        s, [&](const ast::Expr& x) { return assigns_self(x, depth + 1); },
        [&](const ast::Stmt& x) { return assigns_self(x, depth + 1); });
}

bool assigns_self(const ast::Expr& e, int64_t depth) {
    if (depth > lower_depth_limit()) return true;
    return ast::for_each_child(
        e, [&](const ast::Expr& x) { return assigns_self(x, depth + 1); },
        [&](const ast::Stmt& x) { return assigns_self(x, depth + 1); });
}

// The declaration of a plain function or method of the program that a call
// reaches, with no type parameters, dispatch or contracts in the way; its
// parameter `param` (or the receiver, named "self") must not be `mut`. With
// `mut_self` a `mut self` receiver qualifies where the body never assigns
// self whole (takemutself): its changes go through the fields, as the same
// changes written at the call would.
const ast::FnDecl* field_reader(Lower& lw, const std::string& key, const std::string& param, bool mut_self = false) {
    if (lw.dispatch_fns.find(key) || lw.gen.inst_of.find(key)) return nullptr;
    const ast::FnDecl* f = lw.fn_decl.find(key);
    if (!f || !f->body || f->ext || !f->generics.empty() || !f->contracts.empty()) return nullptr;
    if (param == "self") {
        if (!f->receiver) return nullptr;
        if (f->receiver->mutable_) {
            if (!mut_self || lw.opts.off("takemutself")) return nullptr;
            for (const auto& st : *f->body)
                if (assigns_self(st, 0)) return nullptr;
        }
    } else {
        bool found = false;
        for (const auto& p : f->params)
            if (p.name == param) found = !p.mutable_ && !p.moved;
        if (!found) return nullptr;
    }
    for (const auto& st : *f->body)
        if (holds_closure(st, 0)) return nullptr;
    return f;
}

bool callee_reads_fields(Lower& lw, const Ty& rec, const ast::FnDecl& f, const std::string& param, int64_t calls) {
    for (const auto& st : *f.body)
        if (read_whole(lw, rec, st, param, 0, calls + 1)) return false;
    return true;
}

bool is_name(const ast::Expr& e, const std::string& name) {
    return e.kind() == K::Name && std::get<ast::Expr::Name>(e.v).name == name;
}

// A call that hands `name` whole, as a plain positional argument or as the
// receiver, only to parameters read through their fields; its other
// arguments are still looked at.
bool call_reads_fields(Lower& lw, const Ty& rec, const ast::Expr& e, const std::string& name, int64_t depth, int64_t calls) {
    // One level: inside the callee, names resolve against its own scope.
    if (calls >= 1 || lw.opts.off("takecalls")) return false;
    const std::vector<ast::Arg>* args = nullptr;
    std::optional<std::string> key;
    bool recv_whole = false;
    if (e.kind() == K::Call) {
        const auto& c = std::get<ast::Expr::Call>(e.v);
        if (c.callee->kind() != K::Name) return false;
        const std::string& n = std::get<ast::Expr::Name>(c.callee->v).name;
        if (n == name || lw.lookup(n)) return false;
        key = resolve_fn_key(lw, n);
        args = &c.args;
    } else if (e.kind() == K::Method) {
        const auto& m = std::get<ast::Expr::Method>(e.v);
        recv_whole = is_name(*m.recv, name);
        if (!recv_whole && read_whole(lw, rec, *m.recv, name, depth + 1, calls)) return false;
        // The binding is not made yet: its methods are those of the record.
        key = recv_whole ? std::optional<std::string>(rec.n + "." + m.name) : method_key(lw, *m.recv, m.name, m.name_pos);
        args = &m.args;
    } else {
        return false;
    }
    if (!key) return false;
    const ast::FnDecl* f = lw.fn_decl.find(*key);
    if (!f) return false;
    if (recv_whole) {
        const ast::FnDecl* g = field_reader(lw, *key, "self", true);
        if (!g || !callee_reads_fields(lw, rec, *g, "self", calls)) return false;
    }
    if (args->size() > f->params.size()) return false;
    for (size_t i = 0; i < args->size(); ++i) {
        const ast::Arg& a = (*args)[i];
        if (a.label || a.mutable_) {
            if (read_whole(lw, rec, a.value, name, depth + 1, calls)) return false;
            continue;
        }
        if (!is_name(a.value, name)) {
            if (read_whole(lw, rec, a.value, name, depth + 1, calls)) return false;
            continue;
        }
        const std::string& param = f->params[i].name;
        const ast::FnDecl* g = field_reader(lw, *key, param);
        if (!g || !callee_reads_fields(lw, rec, *g, param, calls)) return false;
    }
    return true;
}

bool read_whole(Lower& lw, const Ty& rec, const ast::Expr& e, const std::string& name, int64_t depth, int64_t calls) {
    if (depth > lower_depth_limit()) return true;
    if (e.kind() == K::Name) return std::get<ast::Expr::Name>(e.v).name == name;
    if (e.kind() == K::Member && std::get<ast::Expr::Member>(e.v).recv->kind() == K::Name) return false;
    if ((e.kind() == K::Call || e.kind() == K::Method) && call_reads_fields(lw, rec, e, name, depth, calls)) return false;
    return ast::for_each_child(
        e, [&](const ast::Expr& x) { return read_whole(lw, rec, x, name, depth + 1, calls); },
        [&](const ast::Stmt& x) { return read_whole(lw, rec, x, name, depth + 1, calls); });
}

// Whether a statement of body[from..] names `name`.
bool named_after(const std::vector<ast::Stmt>& body, size_t from, const std::string& name) {
    for (size_t j = from; j < body.size(); ++j) {
        OrderedSet names;
        ast::stmt_names(body[j], names);
        if (names.has(name)) return true;
    }
    return false;
}

// A `mut` parameter or receiver passed as the record itself, not a cell:
// with no cells in the program its storage is its own, and nothing else
// reads it while the function runs. Its caller's deferred code may read it
// after a trap, though, so only code that can't trap may come between.
bool owning_mut_param(Lower& lw, const std::string& key) {
    if (lw.opts.off("takemut")) return false;
    const auto* mp = lw.mut_params.find(key);
    if (!mp || mp->second) return false;
    const Ty& t = lw.var_ty.get_or(key, Ty::Unknown());
    // A map, list or set parameter is the caller's own header as a record
    // parameter is its record (takemutcoll).
    return t.tag == TyTag::Struct ||
           (tag_in(t, {TyTag::Map, TyTag::List, TyTag::Set}) && !lw.opts.off("takemutcoll"));
}

// A field of a field ... of a name: reading it can't trap.
bool field_path(const ast::Expr& e, int64_t depth) {
    if (depth > lower_depth_limit()) return false;
    if (e.kind() == K::Name) return true;
    return e.kind() == K::Member && field_path(*std::get<ast::Expr::Member>(e.v).recv, depth + 1);
}

// `name.push(x)` or `name.add(x)`, and a set's or map's `name.remove(x)`,
// of a name, a literal or (takefields) a field of a name: no trap.
// With takefields, `mut copy := name` (the way to change what `if name :=`
// binds) makes `copy` a name of the value too.
bool plain_push(Lower& lw, const ast::Stmt& s, std::vector<std::string>& names, const Ty& vt) {
    bool fields = !lw.opts.off("takefields");
    if (const auto* l = std::get_if<ast::Stmt::Let>(&s.v); fields && l && !l->otherwise) {
        if (l->value.kind() != K::Name) return false;
        const std::string& from = std::get<ast::Expr::Name>(l->value.v).name;
        if (std::find(names.begin(), names.end(), from) == names.end()) return false;
        names.push_back(l->name);
        return true;
    }
    const auto* e = std::get_if<ast::Stmt::Eval>(&s.v);
    if (!e || e->value.kind() != K::Method) return false;
    const auto& m = std::get<ast::Expr::Method>(e->value.v);
    bool removes = fields && m.name == "remove" && tag_in(vt, {TyTag::Set, TyTag::Map});
    bool named = m.recv->kind() == K::Name &&
                 std::find(names.begin(), names.end(), std::get<ast::Expr::Name>(m.recv->v).name) != names.end();
    if ((m.name != "push" && m.name != "add" && !removes) || !named || m.args.size() != 1 || m.args[0].label ||
        m.args[0].mutable_ || m.args[0].moved)
        return false;
    switch (m.args[0].value.kind()) {
        case K::Name:
        case K::Int:
        case K::Str:
        case K::Char:
        case K::Bool: return true;
        case K::Member: return fields && field_path(m.args[0].value, 0);
        default: return false;
    }
}

// Before the value taken from a `mut` parameter's place first changes, a
// trap leaves the caller's value whole: there a statement that names none
// of the value's names may trap, and so may the argument of the push or add
// that changes it first (taketrap). True when `s` is such; `changes` tells
// whether it changed the value.
bool trap_before_change(Lower& lw, const ast::Stmt& s, const std::vector<std::string>& names, bool& changes) {
    if (lw.opts.off("taketrap")) return false;
    auto names_one = [&](const OrderedSet& found) {
        for (const auto& n : names)
            if (found.has(n)) return true;
        return false;
    };
    OrderedSet found;
    ast::stmt_names(s, found);
    if (!names_one(found)) return true;
    const auto* e = std::get_if<ast::Stmt::Eval>(&s.v);
    if (!e || e->value.kind() != K::Method) return false;
    const auto& m = std::get<ast::Expr::Method>(e->value.v);
    if ((m.name != "push" && m.name != "add") || m.recv->kind() != K::Name || m.args.size() != 1 ||
        m.args[0].label || m.args[0].mutable_ || m.args[0].moved)
        return false;
    const std::string& recv = std::get<ast::Expr::Name>(m.recv->v).name;
    if (std::find(names.begin(), names.end(), recv) == names.end()) return false;
    OrderedSet in_arg;
    ast::expr_names(m.args[0].value, in_arg);
    if (names_one(in_arg)) return false;
    changes = true;
    return true;
}

// Whether names, those of a statement, use the root: in a method a bare
// field or a bare call of the receiver's method uses `self` unnamed.
bool uses_root(Lower& lw, const OrderedSet& names, const std::string& root) {
    if (names.has(root)) return true;
    if (root != "self" || lw.self_ty.empty()) return false;
    std::string base = lw.self_ty.substr(0, lw.self_ty.find('['));
    for (const auto& n : names.keys())
        if (!lw.lookup(n) && (is_self_field(lw, n) || lw.sigs.has(lw.self_ty + "." + n) ||
                              lw.fn_decl.has(lw.self_ty + "." + n) || lw.fn_decl.has(base + "." + n)))
            return true;
    return false;
}

// The stores back inside the arms of a `match` (takearms). A record taken
// is a view of the place's storage, so on every way through the rest of the
// block what the place and the binding show must stay what copies would:
// until a store back, nothing may see the place once the record changed; a
// change to the place ends what may name the record; a way that ends
// without a store leaves the record unchanged.

// How code reaches the field the taken place goes through (`servers` of
// `self.servers[to]`): read, or changed or handed whole.
struct Touch {
    bool read = false;
    bool write = false;
};

struct TouchCtx {
    std::string root;
    std::string field;
    bool element = false;  // the place is `root.field[k]`: its length never changes
    bool callee = false;   // inside a method reached through the root: no locals known
    std::set<std::string>* seen = nullptr;
};

// The first step a Member/Index chain takes from `root`: its field, "[]"
// for an element of the root itself, "" for the root; none when e is not
// such a chain.
std::optional<std::string> field_from(const ast::Expr& e, const std::string& root, int64_t depth) {
    if (depth > lower_depth_limit()) return std::nullopt;
    if (e.kind() == K::Name)
        return std::get<ast::Expr::Name>(e.v).name == root ? std::optional<std::string>("") : std::nullopt;
    const ast::Expr* recv = nullptr;
    if (e.kind() == K::Member) recv = &*std::get<ast::Expr::Member>(e.v).recv;
    if (e.kind() == K::Index) recv = &*std::get<ast::Expr::Index>(e.v).recv;
    if (!recv) return std::nullopt;
    auto f = field_from(*recv, root, depth + 1);
    if (f && f->empty()) return e.kind() == K::Member ? std::get<ast::Expr::Member>(e.v).name : std::string("[]");
    return f;
}

void touch_expr(Lower& lw, const TouchCtx& c, const ast::Expr& e, Touch& out, int64_t depth);
void touch_stmt(Lower& lw, const TouchCtx& c, const ast::Stmt& s, Touch& out, int64_t depth);

// The keys along a chain rooted in the root are read as any code is.
void touch_chain_keys(Lower& lw, const TouchCtx& c, const ast::Expr& e, Touch& out, int64_t depth) {
    if (depth > lower_depth_limit()) {
        out.write = true;
        return;
    }
    if (e.kind() == K::Index) {
        const auto& i = std::get<ast::Expr::Index>(e.v);
        touch_expr(lw, c, *i.index, out, depth + 1);
        touch_chain_keys(lw, c, *i.recv, out, depth + 1);
    } else if (e.kind() == K::Member) {
        touch_chain_keys(lw, c, *std::get<ast::Expr::Member>(e.v).recv, out, depth + 1);
    }
}

// A method of the root's record reached from code: what its body does to
// the field is what the call does.
void touch_callee(Lower& lw, const TouchCtx& c, const std::string& method, Touch& out) {
    const std::string key = lw.self_ty + "." + method;
    const ast::FnDecl* f = c.root == "self" && !lw.self_ty.empty() ? lw.fn_decl.find(key) : nullptr;
    if (!f || !f->body || f->ext || !f->generics.empty() || !f->receiver || lw.dispatch_fns.find(key) ||
        lw.gen.inst_of.find(key) || c.seen->size() > 32) {
        out.write = true;
        return;
    }
    if (!c.seen->insert(key).second) return;
    TouchCtx inner = c;
    inner.callee = true;
    inner.element = false;
    Touch t;
    for (const auto& st : *f->body)
        touch_stmt(lw, inner, st, t, 0);
    if (t.read || t.write) out.write = true;
}

bool reader_method(const std::string& m) {
    return m == "len" || m == "contains" || m == "get" || m == "is_empty" || m == "last" || m == "first";
}

void touch_expr(Lower& lw, const TouchCtx& c, const ast::Expr& e, Touch& out, int64_t depth) {
    if (depth > lower_depth_limit() || e.kind() == K::Closure || ast::yield_operand(e) ||
        (e.kind() == K::Unary && std::get<ast::Expr::Unary>(e.v).op == ast::UnOp::Spawn)) {
        out.write = true;
        return;
    }
    bool bare = c.root == "self" && !lw.self_ty.empty();
    if (e.kind() == K::Name) {
        const std::string& n = std::get<ast::Expr::Name>(e.v).name;
        if (n == c.root || (bare && n == c.field && (c.callee || !lw.lookup(n)))) out.write = true;
        return;
    }
    if (e.kind() == K::Member || e.kind() == K::Index) {
        if (auto f = field_from(e, c.root, 0)) {
            if (*f == c.field) out.read = true;
            touch_chain_keys(lw, c, e, out, depth + 1);
            return;
        }
    }
    if (e.kind() == K::Method) {
        const auto& m = std::get<ast::Expr::Method>(e.v);
        auto f = field_from(*m.recv, c.root, 0);
        if (f && f->empty()) {
            touch_callee(lw, c, m.name, out);
        } else if (f && *f == c.field) {
            bool whole = m.recv->kind() == K::Member;
            if (!(m.name == "len" && whole && c.element && m.args.empty())) {
                if (reader_method(m.name))
                    out.read = true;
                else
                    out.write = true;
            }
            touch_chain_keys(lw, c, *m.recv, out, depth + 1);
        } else if (f) {
            touch_chain_keys(lw, c, *m.recv, out, depth + 1);
        } else {
            touch_expr(lw, c, *m.recv, out, depth + 1);
        }
        for (const auto& a : m.args)
            touch_expr(lw, c, a.value, out, depth + 1);
        return;
    }
    if (e.kind() == K::Call) {
        const auto& call = std::get<ast::Expr::Call>(e.v);
        if (bare && call.callee->kind() == K::Name) {
            const std::string& n = std::get<ast::Expr::Name>(call.callee->v).name;
            if ((c.callee || !lw.lookup(n)) && lw.fn_decl.has(lw.self_ty + "." + n)) touch_callee(lw, c, n, out);
        }
    }
    ast::for_each_child(
        e, [&](const ast::Expr& x) { touch_expr(lw, c, x, out, depth + 1); return out.write; },
        [&](const ast::Stmt& x) { touch_stmt(lw, c, x, out, depth + 1); return out.write; });
}

void touch_stmt(Lower& lw, const TouchCtx& c, const ast::Stmt& s, Touch& out, int64_t depth) {
    if (depth > lower_depth_limit() || s.kind() == ast::Stmt::Kind::LocalFn) {
        out.write = true;
        return;
    }
    if (const auto* a = std::get_if<ast::Stmt::Assign>(&s.v)) {
        if (auto f = field_from(*a->target, c.root, 0)) {
            if (f->empty() || *f == c.field) out.write = true;
            touch_chain_keys(lw, c, *a->target, out, depth + 1);
        } else {
            touch_expr(lw, c, *a->target, out, depth + 1);
        }
        touch_expr(lw, c, a->value, out, depth + 1);
        return;
    }
    if (const auto* f = std::get_if<ast::Stmt::For>(&s.v); f && f->mutable_) {
        Touch t;
        touch_expr(lw, c, *f->iter, t, depth + 1);
        if (t.read) out.write = true;
    }
    ast::for_each_child(
        s, [&](const ast::Expr& x) { touch_expr(lw, c, x, out, depth + 1); return out.write; },
        [&](const ast::Stmt& x) { touch_stmt(lw, c, x, out, depth + 1); return out.write; });
}

// Whether a statement may leave the binding's block: a `return`, a `?` or
// an `else` that leaves, or a `break` or `continue` of no loop inside it.
bool exits(const ast::Stmt& s, bool in_loop, int64_t depth);

bool exits(const ast::Expr& e, bool in_loop, int64_t depth) {
    if (depth > lower_depth_limit() || e.kind() == K::Try) return true;
    if (const auto* o = std::get_if<ast::Expr::OrElse>(&e.v); o && else_leaves(*o->otherwise)) return true;
    return ast::for_each_child(
        e, [&](const ast::Expr& x) { return exits(x, in_loop, depth + 1); },
        [&](const ast::Stmt& x) { return exits(x, in_loop, depth + 1); });
}

bool exits(const ast::Stmt& s, bool in_loop, int64_t depth) {
    if (depth > lower_depth_limit()) return true;
    using S = ast::Stmt::Kind;
    switch (s.kind()) {
        case S::Return: return true;
        case S::Break:
        case S::Continue: return !in_loop;
        case S::While:
        case S::For: in_loop = true; break;
        case S::Let:
            if (const auto& l = std::get<ast::Stmt::Let>(s.v); l.otherwise && else_leaves(*l.otherwise)) return true;
            break;
        default: break;
    }
    return ast::for_each_child(
        s, [&](const ast::Expr& x) { return exits(x, in_loop, depth + 1); },
        [&](const ast::Stmt& x) { return exits(x, in_loop, depth + 1); });
}

// Statements whose code runs at another time or leaves in ways the scan
// does not follow.
bool odd_flow(const ast::Stmt& s, int64_t depth) {
    if (depth > lower_depth_limit() || runs_apart(s.kind()) || holds_closure(s, 0)) return true;
    bool odd = false;
    ast::for_each_child(
        s, [&](const ast::Expr&) { return false; }, [&](const ast::Stmt& x) { return (odd = odd_flow(x, depth + 1)); });
    return odd;
}

struct ArmWay {
    bool changed = false;  // the record differs from what a copy would leave in the place
    bool stored = false;
    bool wrote = false;  // the place changed: the record is not named again
    std::vector<std::string> names;
    std::vector<std::string> borrowed;  // what patterns bind of it: a `mut` binding of one copies
};

struct ArmScan {
    Lower& lw;
    const Taken& t;
    const std::string& name;
    const Ty& vt;
    const std::vector<std::string>& keys;
    TouchCtx touch;
    std::vector<const ast::Expr*> stores;
    int64_t ways = 0;
};

using Span = std::pair<const std::vector<ast::Stmt>*, size_t>;

bool names_any(const OrderedSet& found, const std::vector<std::string>& names) {
    for (const auto& n : names)
        if (found.has(n)) return true;
    return false;
}

// One piece of code run whole (a statement, a scrutinee, a guard).
template <class Node>
bool arm_step(ArmScan& a, const Node& x, const OrderedSet& found, ArmWay& w, bool mutates) {
    Touch t;
    if constexpr (std::is_same_v<Node, ast::Stmt>)
        touch_stmt(a.lw, a.touch, x, t, 0);
    else
        touch_expr(a.lw, a.touch, x, t, 0);
    bool named = names_any(found, w.names);
    if (t.write) {
        if (named || (w.changed && !w.stored)) return false;
        w.wrote = true;
    }
    if (t.read && (w.changed || mutates) && !w.stored) return false;
    if (named) {
        if (w.wrote || (mutates && w.stored)) return false;
        w.changed = w.changed || mutates;
    }
    return true;
}

// Whether a value may be a view of what one of the names holds: a path
// from one, or what a method of such a path gives (`n.log.last()`).
bool views_names(const ast::Expr& e, const std::vector<std::string>& names, int64_t depth) {
    if (depth > lower_depth_limit()) return true;
    switch (e.kind()) {
        case K::Name: return std::find(names.begin(), names.end(), std::get<ast::Expr::Name>(e.v).name) != names.end();
        case K::Member: return views_names(*std::get<ast::Expr::Member>(e.v).recv, names, depth + 1);
        case K::Index: return views_names(*std::get<ast::Expr::Index>(e.v).recv, names, depth + 1);
        case K::Method: {
            const auto& m = std::get<ast::Expr::Method>(e.v);
            return m.name != "len" && m.name != "contains" && m.name != "is_empty" &&
                   views_names(*m.recv, names, depth + 1);
        }
        case K::OrElse: {
            const auto& o = std::get<ast::Expr::OrElse>(e.v);
            OrderedSet found;
            ast::expr_names(e, found);
            return views_names(*o.value, names, depth + 1) || names_any(found, names);
        }
        case K::Try: return views_names(*std::get<ast::Expr::Try>(e.v).expr, names, depth + 1);
        case K::If:
        case K::Match: {
            OrderedSet found;
            ast::expr_names(e, found);
            return names_any(found, names);
        }
        default: return false;
    }
}

// The names an arm's pattern may bind: a bare name inside a record or
// variant pattern reads as a variant without parentheses until the check
// resolves it, so it counts too.
void arm_binds(const ast::Pattern& p, OrderedSet& out, int64_t depth) {
    using P = ast::Pattern::Kind;
    if (depth > lower_depth_limit()) return;
    ast::pattern_binds(p, out);
    if (const auto* v = std::get_if<ast::Pattern::Variant>(&p.v); v && !v->bindings && !v->qualifier) out.add(v->name);
    const std::vector<ast::Pattern>* inner = nullptr;
    if (p.kind() == P::Alt) inner = &std::get<ast::Pattern::Alt>(p.v).alts;
    if (p.kind() == P::TuplePat) inner = &std::get<ast::Pattern::TuplePat>(p.v).elems;
    if (p.kind() == P::Nested) inner = &std::get<ast::Pattern::Nested>(p.v).fields;
    if (p.kind() == P::StructPat) inner = &std::get<ast::Pattern::StructPat>(p.v).fields;
    if (inner)
        for (const auto& x : *inner)
            arm_binds(x, out, depth + 1);
}

bool arm_ways(ArmScan& a, std::vector<Span> spans, ArmWay w, int64_t depth) {
    if (depth > lower_depth_limit() || ++a.ways > 64) return false;
    while (!spans.empty()) {
        auto& [body, at] = spans.back();
        if (at >= body->size()) {
            spans.pop_back();
            continue;
        }
        const ast::Stmt& s = (*body)[at++];
        if (const auto* ev = std::get_if<ast::Stmt::Eval>(&s.v); ev && ev->value.kind() == K::Match) {
            const auto& m = std::get<ast::Expr::Match>(ev->value.v);
            OrderedSet found;
            ast::expr_names(*m.scrutinee, found);
            bool alias = names_any(found, w.names);
            if (exits(*m.scrutinee, false, 0) || !arm_step(a, *m.scrutinee, found, w, false)) return false;
            for (const auto& arm : m.arms) {
                OrderedSet binds;
                arm_binds(arm.pat, binds, 0);
                if (binds.has(a.name) || binds.has(a.touch.root)) return false;
                for (const auto& k : a.keys)
                    if (binds.has(k)) return false;
                ArmWay in = w;
                // What a pattern binds of the record is the record's storage too.
                if (alias)
                    for (const auto& b : binds.keys()) {
                        in.names.push_back(b);
                        in.borrowed.push_back(b);
                    }
                if (arm.guard) {
                    OrderedSet g;
                    ast::expr_names(*arm.guard, g);
                    if (exits(*arm.guard, false, 0) || !arm_step(a, *arm.guard, g, in, false)) return false;
                }
                std::vector<Span> next = spans;
                next.push_back({&arm.body, 0});
                if (!arm_ways(a, next, in, depth + 1)) return false;
            }
            return true;
        }
        if (const auto* as = std::get_if<ast::Stmt::Assign>(&s.v); as && !as->op && stores_into(*as->target, a.t)) {
            if (as->value.kind() != K::Name || std::get<ast::Expr::Name>(as->value.v).name != a.name || w.wrote ||
                w.stored)
                return false;
            a.stores.push_back(&as->value);
            w.stored = true;
            continue;
        }
        if (odd_flow(s, 0) || key_changed(s, a.keys)) return false;
        OrderedSet found;
        ast::stmt_names(s, found);
        bool mutates = false;
        for (const auto& n : w.names) {
            if (declares(s, n)) return false;
            mutates = mutates || (found.has(n) && stmt_mutates(s, n));
        }
        if (found.has(a.name) && read_whole(a.lw, a.vt, s, a.name, 0, 0)) return false;
        if (!arm_step(a, s, found, w, mutates)) return false;
        // What a binding reads of the record may be its storage too.
        if (const auto* l = std::get_if<ast::Stmt::Let>(&s.v); l && views_names(l->value, w.names, 0) &&
                                                                 !(l->mutable_ && views_names(l->value, w.borrowed, 0) &&
                                                                   l->value.kind() == K::Name))
            w.names.push_back(l->name);
        else if (s.kind() == ast::Stmt::Kind::LetTuple && names_any(found, w.names))
            return false;
        // A way may leave here: the place must hold what the record holds.
        if (exits(s, false, 0) && w.changed && !w.stored) return false;
    }
    return !w.changed || w.stored;
}

// The record bound from PLACE at body[from - 1], taken across the arms of
// the `match` statements that follow, each way storing it back or leaving it
// as it was; the stores back marked in `stores`.
bool take_across_arms(Lower& lw, const std::string& name, const Taken& t, const std::string& root, const Ty& vt,
                      const std::vector<std::string>& keys, const std::vector<ast::Stmt>& body, size_t from,
                      std::vector<const ast::Expr*>& stores, bool fixed) {
    if (lw.opts.off("takearms") || t.key) return false;
    std::set<std::string> seen;
    TouchCtx c{root, "", false, false, &seen};
    if (auto f = field_from(*t.place, root, 0); f && !f->empty()) {
        c.field = *f;
        const auto* i = std::get_if<ast::Expr::Index>(&t.place->v);
        c.element = i && i->recv->kind() == K::Member && field_from(*i->recv, root, 0) == *f;
    } else if (root == "self") {
        return false;
    }
    ArmScan a{lw, t, name, vt, keys, c, {}, 0};
    ArmWay w;
    w.names.push_back(name);
    // An immutable binding never changes: with no store back it is a view
    // of a place that no code changes while the binding is named (takeview).
    if (!arm_ways(a, {{&body, from}}, w, 0) || (a.stores.empty() && (!fixed || lw.opts.off("takeview")))) return false;
    stores = a.stores;
    return true;
}

// Whether the value bound from `value` may be taken from its place: the
// place is rooted in a local that owns its value, and body[from..] stores
// into it before anything reads the root, changes the key or leaves.
bool may_take(Lower& lw, const std::string& name, const ast::Expr& value, const std::vector<ast::Stmt>& body,
              size_t from, std::vector<const ast::Expr*>* stores = nullptr, bool fixed = false) {
    if (lw.opts.off("takeplace") || lw.cells || lw.in_rt || lw.mut_walks > 0 || defers_pending(lw)) return false;
    auto t = taken_of(value);
    if (!t) return false;
    auto root = path_root(*t->place);
    auto rk = root ? lw.lookup(*root) : std::nullopt;
    if (!rk || is_uniq(lw, lw.var_ty.get_or(*rk, Ty::Unknown()))) return false;
    bool param = !lw.owned.has(lw.fn_name + "|" + *rk);
    if (param && !owning_mut_param(lw, *rk)) return false;
    // The taken value: the place's own type, or the element of a container.
    auto pt = path_ty(lw, *t->place);
    if (!pt) return false;
    Ty vt = *pt;
    if (t->key) {
        if (pt->tag == TyTag::Map)
            vt = pt->v();
        else if (pt->tag == TyTag::List)
            vt = pt->e();
        else
            return false;
    }
    // A list, map or set is one word that points at its own header. A
    // record may be read as a view of the storage that holds it: taken, the
    // binding stays that view after the store, so nothing may read it there.
    bool record = vt.tag == TyTag::Struct;
    if (!(record || tag_in(vt, {TyTag::List, TyTag::Map, TyTag::Set})) || is_uniq(lw, vt)) return false;
    std::vector<std::string> keys;
    if (t->key && !stable_key(*t->key, keys, 0)) return false;
    // The index steps of the path are keys too.
    for (const ast::Expr* p = t->place; p->kind() != K::Name;) {
        if (p->kind() == K::Index) {
            const auto& i = std::get<ast::Expr::Index>(p->v);
            if (!stable_key(*i.index, keys, 0)) return false;
            p = &*i.recv;
        } else {
            p = &*std::get<ast::Expr::Member>(p->v).recv;
        }
    }
    // A key read through the root (`self.segs[self.active]`) is read again
    // at the store; nothing between may name the root, and a key can't
    // reach the taken storage (it would pass through an index).
    for (const auto& k : keys)
        if (k == name || (k == *root && lw.opts.off("takerootkey"))) return false;
    std::vector<std::string> aliases{name};
    bool changed = false;
    // With no deferred code and no tasks, nothing runs after a trap to see
    // the caller's place half-changed: code between may trap as a local's.
    if (param && !lw.traps_seen && !lw.opts.off("takeunseen")) param = false;
    if (record && stores && !param && take_across_arms(lw, name, *t, *root, vt, keys, body, from, *stores, fixed))
        return true;
    for (size_t j = from; j < body.size(); ++j) {
        const ast::Stmt& s = body[j];
        if (s.kind() == ast::Stmt::Kind::Assign) {
            const auto& a = std::get<ast::Stmt::Assign>(s.v);
            if (!a.op && stores_into(*a.target, *t)) {
                OrderedSet names;
                ast::expr_names(a.value, names);
                if (uses_root(lw, names, *root) || may_leave(a.value, 0)) return false;
                if (!record) return true;
                if (named_after(body, j + 1, name)) return false;
                // The record stored back is the view taken, or one made since.
                if (stores && a.value.kind() == K::Name && std::get<ast::Expr::Name>(a.value.v).name == name)
                    stores->push_back(&a.value);
                return true;
            }
        }
        if (param) {
            bool changes = false;
            if (plain_push(lw, s, aliases, vt))
                changes = s.kind() == ast::Stmt::Kind::Eval;
            else if (changed || !trap_before_change(lw, s, aliases, changes))
                return false;
            changed = changed || changes;
        }
        OrderedSet names;
        ast::stmt_names(s, names);
        // A taken record is changed through its fields alone: a copy of it
        // whole would be a view of the storage it is stored back into.
        if (uses_root(lw, names, *root) || key_changed(s, keys) || may_leave(s, 0) ||
            (record && (declares(s, name) || read_whole(lw, vt, s, name, 0, 0))))
            return false;
    }
    return false;
}

std::string mark_at(const Lower& lw, const ast::Expr& e) {
    ast::Pos p = expr_pos(e);
    return lw.fn_name + "|" + std::to_string(p.line) + ":" + std::to_string(p.col);
}

}  // namespace

bool same_expr(const ast::Expr& a, const ast::Expr& b, int64_t depth) {
    using K = ast::Expr::Kind;
    if (depth > lower_depth_limit() || a.kind() != b.kind()) return false;
    switch (a.kind()) {
        case K::Int: return std::get<ast::Expr::Int>(a.v).value == std::get<ast::Expr::Int>(b.v).value;
        case K::Str: return std::get<ast::Expr::Str>(a.v).value == std::get<ast::Expr::Str>(b.v).value;
        case K::Char: return std::get<ast::Expr::Char>(a.v).value == std::get<ast::Expr::Char>(b.v).value;
        case K::Bool: return std::get<ast::Expr::Bool>(a.v).value == std::get<ast::Expr::Bool>(b.v).value;
        case K::Name: return std::get<ast::Expr::Name>(a.v).name == std::get<ast::Expr::Name>(b.v).name;
        case K::Member: {
            const auto& x = std::get<ast::Expr::Member>(a.v);
            const auto& y = std::get<ast::Expr::Member>(b.v);
            return x.name == y.name && same_expr(*x.recv, *y.recv, depth + 1);
        }
        case K::Index: {
            const auto& x = std::get<ast::Expr::Index>(a.v);
            const auto& y = std::get<ast::Expr::Index>(b.v);
            return same_expr(*x.recv, *y.recv, depth + 1) && same_expr(*x.index, *y.index, depth + 1);
        }
        case K::Unary: {
            const auto& x = std::get<ast::Expr::Unary>(a.v);
            const auto& y = std::get<ast::Expr::Unary>(b.v);
            return x.op == y.op && same_expr(*x.operand, *y.operand, depth + 1);
        }
        case K::Binary: {
            const auto& x = std::get<ast::Expr::Binary>(a.v);
            const auto& y = std::get<ast::Expr::Binary>(b.v);
            return x.op == y.op && same_expr(*x.lhs, *y.lhs, depth + 1) && same_expr(*x.rhs, *y.rhs, depth + 1);
        }
        default: return false;
    }
}

void note_take_rest(Lower& lw, const std::vector<ast::Stmt>& body, size_t at) {
    lw.take_mark.clear();
    lw.take_store = OrderedSet();
    if (at >= body.size() || body[at].kind() != ast::Stmt::Kind::Let) return;
    const auto& s = std::get<ast::Stmt::Let>(body[at].v);
    if (s.otherwise && else_leaves(*s.otherwise)) return;
    std::vector<const ast::Expr*> stores;
    if (!may_take(lw, s.name, s.value, body, at + 1, &stores, !s.mutable_)) return;
    lw.take_mark = mark_at(lw, s.value);
    for (const ast::Expr* e : stores)
        lw.take_store.add(mark_at(lw, *e));
}

bool takes_place(Lower& lw, const ast::Expr& value) {
    if (lw.take_mark.empty() || lw.take_mark != mark_at(lw, value)) return false;
    lw.take_mark.clear();
    lw.stores_back = lw.take_store;
    return true;
}

bool stores_taken(Lower& lw, const ast::Expr& value) {
    if (value.kind() != K::Name || !lw.stores_back.remove(mark_at(lw, value))) return false;
    // A binding that shares the record's storage (a field bound without a
    // copy) pins it: the place then gets a copy of its own.
    auto key = lw.lookup(std::get<ast::Expr::Name>(value.v).name);
    return key && lw.movable.has(lw.fn_name + "|" + *key);
}

bool take_bind(Lower& lw, const std::string& name, const ast::Expr& value, const std::vector<ast::Stmt>& body) {
    return value.kind() == K::Method && may_take(lw, name, value, body, 0);
}

}  // namespace zyl::mir
