// Getters lend the field they return (ZYL_OPT_OFF=getterlend). A method
// whose body is one place rooted at `self` (`self.kids`, `self.all[n]`)
// copies that place as it returns; where its caller only reads the result
// (a walk, a binding, a field or element read down to a plain value), the
// call reads the place itself, and the caller's own rules for a place
// decide whether a copy is needed: a binding nothing changes shares, one
// changed or outliving a change of the receiver copies, as if written out.
// A trap of an element read keeps the getter's frame (add_site).
#include <set>

#include "mir/lower/core/ctx.hpp"
#include "mir/lower/core/tree.hpp"
#include "mir/lower/core/types.hpp"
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
    auto t = static_ty(lw, e);
    if (!t || !plain_value(*t)) return std::nullopt;
    size_t frames = lw.lent_frames.size();
    auto out = lent_chain(lw, e);
    if (!out) lw.lent_frames.resize(frames);
    return out;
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
    auto t = static_ty(lw, recv);
    if (!t || !tag_in(*t, {TyTag::List, TyTag::Map, TyTag::Set, TyTag::Str})) return std::nullopt;
    return lent_chain(lw, recv);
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
