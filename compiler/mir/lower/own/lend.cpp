// Getters lend the field they return (ZYL_OPT_OFF=getterlend). A method
// whose body is one place rooted at `self` (`self.kids`, `self.all[n]`)
// copies that place as it returns; where its caller only reads the result
// (a walk, a binding, a field or element read down to a plain value), the
// call reads the place itself, and the caller's own rules for a place
// decide whether a copy is needed: a binding nothing changes shares, one
// changed or outliving a change of the receiver copies, as if written out.
// A trap of an element read keeps the getter's frame (add_site).
#include <set>

#include "ast/walk.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/core/tree.hpp"
#include "mir/lower/core/types.hpp"
#include "mir/lower/control/control.hpp"
#include "mir/lower/errors/errors.hpp"
#include "mir/lower/errors/traps.hpp"
#include "mir/lower/own/unique.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

namespace {

using K = ast::Expr::Kind;

// A name, a literal or a field path of a local: nothing in it runs or traps.
bool plain_arg(Lower& lw, const ast::Expr& e) {
    switch (e.kind()) {
        case K::Int:
        case K::Char:
        case K::Bool: return true;
        case K::Name: return lw.lookup(std::get<ast::Expr::Name>(e.v).name).has_value();
        case K::Member: return plain_arg(lw, *std::get<ast::Expr::Member>(e.v).recv);
        default: return false;
    }
}

// The body's place, when it is `self` followed by fields and elements at a
// parameter or a literal: the positions of its element reads in `at`.
bool self_place(const ast::Expr& e, const ast::FnDecl& f, LentFrame& fr) {
    switch (e.kind()) {
        case K::Name: return std::get<ast::Expr::Name>(e.v).name == "self";
        case K::Member: return self_place(*std::get<ast::Expr::Member>(e.v).recv, f, fr);
        case K::Index: {
            const auto& i = std::get<ast::Expr::Index>(e.v);
            bool ok = i.index->kind() == K::Int;
            if (i.index->kind() == K::Name)
                for (const auto& p : f.params)
                    ok = ok || p.name == std::get<ast::Expr::Name>(i.index->v).name;
            fr.at.insert({i.pos.line, i.pos.col});
            return ok && self_place(*i.recv, f, fr);
        }
        default: return false;
    }
}

// The body's place with the receiver and the arguments put in.
ast::Expr put_in(const ast::Expr& e, const ast::FnDecl& f, const ast::Expr& recv, const std::vector<ast::Arg>& args) {
    ast::Expr out = e;
    switch (out.kind()) {
        case K::Name: {
            const std::string& n = std::get<ast::Expr::Name>(e.v).name;
            if (n == "self") return recv;
            for (size_t k = 0; k < f.params.size(); ++k)
                if (f.params[k].name == n) return args[k].value;
            return out;
        }
        case K::Member: {
            auto& m = std::get<ast::Expr::Member>(out.v);
            *m.recv = put_in(*std::get<ast::Expr::Member>(e.v).recv, f, recv, args);
            return out;
        }
        case K::Index: {
            auto& i = std::get<ast::Expr::Index>(out.v);
            const auto& from = std::get<ast::Expr::Index>(e.v);
            *i.recv = put_in(*from.recv, f, recv, args);
            *i.index = put_in(*from.index, f, recv, args);
            return out;
        }
        default: return out;
    }
}

bool plain_value(const Ty& t) {
    return tag_in(t, {TyTag::Int, TyTag::Float, TyTag::F32, TyTag::Bool, TyTag::Char, TyTag::Str, TyTag::Sized,
                      TyTag::U8});
}

}  // namespace

std::optional<ast::Expr> lent_getter(Lower& lw, const ast::Expr& call) {
    if (call.kind() != K::Method || lw.opts.off("getterlend") || lw.in_rt || lw.cells) return std::nullopt;
    const auto& mc = std::get<ast::Expr::Method>(call.v);
    // The receiver a local's path: nothing a global reaches, nothing that traps.
    if (!plain_arg(lw, *mc.recv) || mc.recv->kind() == K::Int || mc.recv->kind() == K::Char ||
        mc.recv->kind() == K::Bool)
        return std::nullopt;
    auto t = static_ty(lw, *mc.recv);
    if (!t || t->tag != TyTag::Struct) return std::nullopt;
    std::string key = t->n + "." + mc.name;
    const ast::FnDecl* f = lw.fn_decl.find(key);
    const int64_t* ff = lw.fn_file.find(key);
    // The frame of a trap names the getter's file by the caller's.
    if (!f || !ff || *ff != lw.file || lw.dispatch_fns.find(key) || !lw.sigs.has(key)) return std::nullopt;
    if (!f->body || f->body->size() != 1 || f->ext || f->unsafe_fn || !f->receiver || f->receiver->mutable_ ||
        f->receiver->moved || !f->generics.empty() || !f->contracts.empty() || !f->attrs.empty() ||
        f->params.size() != mc.args.size())
        return std::nullopt;
    for (size_t k = 0; k < f->params.size(); ++k) {
        const auto& a = mc.args[k];
        if (f->params[k].mutable_ || f->params[k].moved || a.label || a.param || a.mutable_ || a.moved ||
            !plain_arg(lw, a.value))
            return std::nullopt;
    }
    auto body = final_expr(f->body->front());
    LentFrame fr;
    if (!body || body->kind() == K::Name || !self_place(*body, *f, fr)) return std::nullopt;
    ast::Expr out = put_in(*body, *f, *mc.recv, mc.args);
    // The place is the value the call returns: no conversion between.
    auto got = path_ty(lw, out);
    auto want = static_ty(lw, call);
    if (!got || !want || !(*got == *want)) return std::nullopt;
    fr.func = key;
    fr.call = mc.name_pos;
    lw.lent_frames.push_back(std::move(fr));
    return out;
}

std::optional<ast::Expr> lent_chain(Lower& lw, const ast::Expr& e) {
    switch (e.kind()) {
        case K::Method: return lent_getter(lw, e);
        case K::Member: {
            auto r = lent_chain(lw, *std::get<ast::Expr::Member>(e.v).recv);
            if (!r) return std::nullopt;
            ast::Expr out = e;
            *std::get<ast::Expr::Member>(out.v).recv = std::move(*r);
            return out;
        }
        case K::Index: {
            const auto& i = std::get<ast::Expr::Index>(e.v);
            if (!plain_arg(lw, *i.index)) return std::nullopt;
            auto r = lent_chain(lw, *i.recv);
            if (!r) return std::nullopt;
            ast::Expr out = e;
            *std::get<ast::Expr::Index>(out.v).recv = std::move(*r);
            return out;
        }
        default: return std::nullopt;
    }
}

std::optional<ast::Expr> lent_read(Lower& lw, const ast::Expr& e) {
    const ast::Expr* x = &e;
    while (x->kind() == K::Member || x->kind() == K::Index)
        x = x->kind() == K::Member ? &*std::get<ast::Expr::Member>(x->v).recv : &*std::get<ast::Expr::Index>(x->v).recv;
    if (x == &e || x->kind() != K::Method || lw.opts.off("getterlend")) return std::nullopt;
    size_t frames = lw.lent_frames.size();
    auto out = lent_chain(lw, e);
    auto t = out ? path_ty(lw, *out) : std::nullopt;
    if (t && plain_value(*t)) return out;
    lw.lent_frames.resize(frames);
    return std::nullopt;
}

std::optional<ast::Expr> lent_recv(Lower& lw, const ast::Expr& recv, const std::string& name,
                                   const std::vector<ast::Arg>& args) {
    // The built-in reads whose answer is a number or a truth.
    static const std::set<std::string> reads{"len", "is_empty", "contains", "index_of"};
    if (!reads.count(name) || lw.opts.off("getterlend")) return std::nullopt;
    const ast::Expr* x = &recv;
    while (x->kind() == K::Member || x->kind() == K::Index)
        x = x->kind() == K::Member ? &*std::get<ast::Expr::Member>(x->v).recv : &*std::get<ast::Expr::Index>(x->v).recv;
    if (x->kind() != K::Method) return std::nullopt;
    for (const auto& a : args)
        if (a.label || a.param || a.mutable_ || a.moved || !plain_arg(lw, a.value)) return std::nullopt;
    size_t frames = lw.lent_frames.size();
    auto out = lent_chain(lw, recv);
    auto t = out ? path_ty(lw, *out) : std::nullopt;
    if (t && tag_in(*t, {TyTag::List, TyTag::Map, TyTag::Set, TyTag::Str})) return out;
    lw.lent_frames.resize(frames);
    return std::nullopt;
}

void lower_for_lent(Lower& lw, const ast::Stmt::For& f) {
    LentScope lent_scope(lw);
    auto lent = lent_chain(lw, *f.iter);
    lower_for(lw, f.var, lent ? *lent : *f.iter, f.body, false, f.pos);
}

namespace {

// What the walk of a record's uses carries: its type, its name (`self` in
// its methods), the fields that hold the borrowed storage, the methods seen.
struct Kept {
    std::string s;
    std::string var;
    std::set<std::string> lent;
    std::set<std::string> seen;
};

// The type of a path from var through a lent field, by the fields'
// declared types; none for a path that is no such place.
std::optional<Ty> lent_path(Lower& lw, const Kept& k, const ast::Expr& e, bool& through) {
    switch (e.kind()) {
        case K::Name:
            if (std::get<ast::Expr::Name>(e.v).name != k.var) return std::nullopt;
            return Ty::Struct(k.s);
        case K::Member: {
            const auto& m = std::get<ast::Expr::Member>(e.v);
            auto t = lent_path(lw, k, *m.recv, through);
            if (!t || t->tag != TyTag::Struct) return std::nullopt;
            if (m.recv->kind() == K::Name && k.lent.count(m.name)) through = true;
            const auto* slots = lw.structs.find(t->n);
            if (!slots) return std::nullopt;
            for (const auto& sl : *slots)
                if (sl.first == m.name) return sl.second;
            return std::nullopt;
        }
        case K::Index: {
            auto t = lent_path(lw, k, *std::get<ast::Expr::Index>(e.v).recv, through);
            if (!t) return std::nullopt;
            if (t->tag == TyTag::List) return t->e();
            if (t->tag == TyTag::Map) return t->v();
            return std::nullopt;
        }
        default: return std::nullopt;
    }
}

// Whether e is a place from var through a lent field (or may be one).
bool through_lent(Lower& lw, const Kept& k, const ast::Expr& e) {
    const ast::Expr* x = &e;
    while (x->kind() == K::Member || x->kind() == K::Index)
        x = x->kind() == K::Member ? &*std::get<ast::Expr::Member>(x->v).recv : &*std::get<ast::Expr::Index>(x->v).recv;
    if (x->kind() != K::Name || std::get<ast::Expr::Name>(x->v).name != k.var) return false;
    bool through = false;
    auto t = lent_path(lw, k, e, through);
    return through || !t;
}

// The built-in reads that leave their receiver as it was.
bool builtin_read(const std::string& name) {
    static const std::set<std::string> names{
        "len",   "is_empty", "get",   "get_or", "first",   "last",     "contains", "index_of", "keys",
        "values", "sorted",  "reversed", "join", "sum",   "min",      "max",      "count",    "to_str",
        "slice", "enumerate", "any",  "all",    "map",     "filter",   "find",     "chars",    "starts_with",
        "ends_with", "split", "trim"};
    return names.count(name) > 0;
}

bool kept_method(Lower& lw, Kept& k, const std::string& name);

// A method called on a place through a lent field that leaves it as it was.
bool reads_lent(Lower& lw, const Kept& k, const ast::Expr::Method& m) {
    bool through = false;
    auto t = lent_path(lw, k, *m.recv, through);
    if (!t) return false;
    if (t->tag == TyTag::Struct || t->tag == TyTag::Enum) {
        const ast::FnDecl* f = lw.fn_decl.find(t->n + "." + m.name);
        if (!f) f = lw.fn_decl.find(t->n + "." + m.name);
        return f && f->receiver && !f->receiver->mutable_ && !f->receiver->moved;
    }
    return tag_in(*t, {TyTag::List, TyTag::Map, TyTag::Set, TyTag::Str, TyTag::Int, TyTag::Float, TyTag::Bool,
                       TyTag::Char, TyTag::Tuple}) &&
           builtin_read(m.name);
}

bool kept_args(Lower& lw, Kept& k, const std::vector<ast::Arg>& args, int depth);

// Whether the record k.var, holding a borrowed parameter's storage in its
// lent fields, is named in e only as the root of a field path or as the
// receiver of a method of its type that does the same with `self`: no copy
// of the whole record, which would share that storage, leaves, nothing
// captures it, and nothing changes a place through a lent field.
bool kept_in(Lower& lw, Kept& k, const ast::Expr& e, int depth);
bool kept_in(Lower& lw, Kept& k, const ast::Stmt& st, int depth) {
    if (depth > ast::WALK_DEPTH_LIMIT) return false;
    switch (st.kind()) {
        case ast::Stmt::Kind::LocalFn: return !names_var(st, k.var);
        case ast::Stmt::Kind::Assign:
            if (through_lent(lw, k, *std::get<ast::Stmt::Assign>(st.v).target)) return false;
            break;
        case ast::Stmt::Kind::For: {
            const auto& f = std::get<ast::Stmt::For>(st.v);
            if (f.mutable_ && through_lent(lw, k, *f.iter)) return false;
            break;
        }
        case ast::Stmt::Kind::With:
        case ast::Stmt::Kind::Unsafe:
        case ast::Stmt::Kind::Select: return !names_var(st, k.var);
        default: break;
    }
    return !ast::for_each_child(
        st, [&](const ast::Expr& x) { return !kept_in(lw, k, x, depth + 1); },
        [&](const ast::Stmt& x) { return !kept_in(lw, k, x, depth + 1); });
}
bool kept_in(Lower& lw, Kept& k, const ast::Expr& e, int depth) {
    if (depth > ast::WALK_DEPTH_LIMIT) return false;
    switch (e.kind()) {
        case K::Name: return std::get<ast::Expr::Name>(e.v).name != k.var;
        case K::Member: {
            const auto& m = std::get<ast::Expr::Member>(e.v);
            if (m.recv->kind() == K::Name && std::get<ast::Expr::Name>(m.recv->v).name == k.var) return true;
            break;
        }
        case K::Method: {
            const auto& m = std::get<ast::Expr::Method>(e.v);
            if (!kept_args(lw, k, m.args, depth)) return false;
            if (m.recv->kind() == K::Name && std::get<ast::Expr::Name>(m.recv->v).name == k.var)
                return kept_method(lw, k, m.name);
            if (through_lent(lw, k, *m.recv) && !reads_lent(lw, k, m)) return false;
            return kept_in(lw, k, *m.recv, depth + 1);
        }
        case K::Call: {
            const auto& c = std::get<ast::Expr::Call>(e.v);
            if (!kept_args(lw, k, c.args, depth)) return false;
            // In a method a bare method name calls it on `self`.
            if (k.var == "self" && c.callee->kind() == K::Name &&
                lw.fn_decl.has(k.s + "." + std::get<ast::Expr::Name>(c.callee->v).name) &&
                !kept_method(lw, k, std::get<ast::Expr::Name>(c.callee->v).name))
                return false;
            return kept_in(lw, k, *c.callee, depth + 1);
        }
        case K::Closure: return !names_var(e, k.var, 0);
        case K::Unary:
            if (std::get<ast::Expr::Unary>(e.v).op == ast::UnOp::Spawn) return !names_var(e, k.var, 0);
            break;
        default: break;
    }
    if (ast::yield_operand(e)) return !names_var(e, k.var, 0);
    return !ast::for_each_child(
        e, [&](const ast::Expr& x) { return !kept_in(lw, k, x, depth + 1); },
        [&](const ast::Stmt& x) { return !kept_in(lw, k, x, depth + 1); });
}

bool kept_args(Lower& lw, Kept& k, const std::vector<ast::Arg>& args, int depth) {
    for (const auto& a : args) {
        if ((a.mutable_ || a.moved) && (through_lent(lw, k, a.value) || names_var(a.value, k.var, 0))) return false;
        if (!kept_in(lw, k, a.value, depth + 1)) return false;
    }
    return true;
}

bool kept_method(Lower& lw, Kept& k, const std::string& name) {
    std::string key = k.s + "." + name;
    const ast::FnDecl* f = lw.fn_decl.find(key);
    if (!f || !f->body || f->ext || !f->receiver || f->receiver->moved || !f->generics.empty() ||
        lw.dispatch_fns.find(key))
        return false;
    if (!k.seen.insert(key).second) return true;
    std::string var = std::exchange(k.var, "self");
    bool ok = true;
    for (const auto& st : *f->body)
        ok = ok && kept_in(lw, k, st, 0);
    k.var = var;
    return ok;
}

}  // namespace

bool note_kept_record(Lower& lw, const std::vector<ast::Stmt>& body, size_t at, const ast::Stmt& here) {
    const auto* l = std::get_if<ast::Stmt::Let>(&here.v);
    if (!l || l->otherwise || l->value.kind() != K::Call || lw.opts.off("paramlend") || lw.cells || lw.in_rt ||
        lw.mut_walks > 0 || !lw.loops.empty() || !lw.self_ty.empty())
        return false;
    const auto& c = std::get<ast::Expr::Call>(l->value.v);
    if (c.callee->kind() != K::Name) return false;
    const std::string& n = std::get<ast::Expr::Name>(c.callee->v).name;
    auto s = lw.lookup(n) ? std::nullopt : lw.type_key(n);
    if (!s || !lw.structs.find(*s) || is_uniq(lw, Ty::Struct(*s))) return false;
    // Fields given a parameter the function only borrows: nothing changes
    // that storage while the function runs.
    std::vector<bool> lent(c.args.size(), false);
    bool any = false;
    for (size_t j = 0; j < c.args.size(); ++j) {
        const auto& a = c.args[j];
        if (!a.label || a.mutable_ || a.moved || a.value.kind() != K::Name || !held_param_place(lw, a.value)) continue;
        // Each field apart: one the rest changes is copied, the others still lent.
        Kept k{*s, l->name, {a.label->name}, {}};
        bool kept = true;
        for (size_t i = at + 1; i < body.size() && kept; ++i)
            kept = kept_in(lw, k, body[i], 0);
        lent[j] = kept;
        any = any || kept;
    }
    if (!any) return false;
    lw.lend_args = &c.args;
    lw.lend_fields = std::move(lent);
    return true;
}

void kept_record_bound(Lower& lw, const std::string& name) {
    // The record holds a borrowed parameter's storage: its fields are
    // copied where they leave, never taken.
    auto key = lw.lookup(name);
    if (!key) return;
    lw.param_keys.add(*key);
    lw.owned.remove(lw.fn_name + "|" + *key);
    lw.movable.remove(lw.fn_name + "|" + *key);
}

LentScope::LentScope(Lower& lw) : lw(lw), n(lw.lent_frames.size()) {}
LentScope::~LentScope() { lw.lent_frames.resize(n); }

int64_t lent_site(Lower& lw, const ast::Pos& pos) {
    for (size_t k = lw.lent_frames.size(); k-- > 0;) {
        LentFrame& fr = lw.lent_frames[k];
        if (!fr.at.count({pos.line, pos.col})) continue;
        if (fr.site < 0) {
            Site s;
            s.kind = SiteKind::Call;
            s.line = fr.call.line;
            s.col = fr.call.col;
            s.func = frame_func(lw);
            s.file = lw.file;
            lw.sites.push_back(std::move(s));
            fr.site = (int64_t)lw.sites.size() - 1;
        }
        return (int64_t)k;
    }
    return -1;
}

}  // namespace zyl::mir
