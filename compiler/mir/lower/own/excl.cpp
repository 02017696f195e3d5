// Exclusivity of `mut` arguments: two `mut` arguments of one call whose
// places differ only in their index values must not name the same element,
// or a write through one would show through the other.
#include "mir/lower/errors/contracts.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/core/rules.hpp"
#include "mir/lower/data/structs.hpp"
#include "mir/lower/errors/traps.hpp"
#include "mir/lower/core/tree.hpp"
#include "mir/lower/core/types.hpp"
#include "mir/lower/own/unique.hpp"

namespace zyl::mir {

namespace {

// The index expressions of a place, in path order.
std::optional<std::vector<const ast::Expr*>> place_indexes(const ast::Expr& e) {
    switch (e.kind()) {
        case ast::Expr::Kind::Name: return std::vector<const ast::Expr*>{};
        case ast::Expr::Kind::Member: return place_indexes(*std::get<ast::Expr::Member>(e.v).recv);
        case ast::Expr::Kind::Index: {
            const auto& ix = std::get<ast::Expr::Index>(e.v);
            auto r = place_indexes(*ix.recv);
            if (r) r->push_back(&*ix.index);
            return r;
        }
        default: return std::nullopt;
    }
}

// Indexes compared at run time: lowering them again has no effect.
bool simple_index(const ast::Expr& e) {
    using K = ast::Expr::Kind;
    return e.kind() == K::Name || e.kind() == K::Int || e.kind() == K::Str;
}

}  // namespace

bool reads_through_ref(Lower& lw, const ast::Expr& e) {
    using K = ast::Expr::Kind;
    auto is_ref = [](const std::optional<Ty>& t) { return t && t->tag == TyTag::Ref; };
    switch (e.kind()) {
        case K::Name: {
            auto key = lw.lookup(std::get<ast::Expr::Name>(e.v).name);
            return key && is_ref(lw.var_ty.get_or(*key, Ty::Unknown()));
        }
        case K::Member: {
            const auto& m = std::get<ast::Expr::Member>(e.v);
            if (reads_through_ref(lw, *m.recv)) return true;
            auto r = path_ty(lw, *m.recv);
            if (!r || r->tag != TyTag::Struct) return false;
            for (const auto& [n, ft] : lw.structs.get_or(r->n, {}))
                if (n == m.name) return is_ref(ft);
            return false;
        }
        case K::Index: {
            const auto& i = std::get<ast::Expr::Index>(e.v);
            if (reads_through_ref(lw, *i.recv)) return true;
            auto r = path_ty(lw, *i.recv);
            if (!r) return false;
            if (r->tag == TyTag::List) return is_ref(r->e());
            if (r->tag == TyTag::Map) return is_ref(r->v());
            return false;
        }
        default: return false;
    }
}

bool overlaps_mut(const std::vector<ast::Arg>& args, size_t i) {
    if (args[i].mutable_) return false;
    auto mine = place_path(args[i].value);
    if (!mine) return false;
    for (size_t j = 0; j < args.size(); j++) {
        if (j == i || !args[j].mutable_) continue;
        auto other = place_path(args[j].value);
        if (other && paths_overlap(*mine, *other)) return true;
    }
    return false;
}

namespace {

const ast::FnDecl* decl_of(const Lower& lw, const std::string& key) {
    const ast::FnDecl* f = lw.fn_decl.find(key);
    if (const auto* inst = lw.gen.inst_of.find(key))
        if (const GenFn* gf = lw.gen.fns.find(inst->first)) f = &gf->decl;
    return f;
}

bool overlaps_place(const ast::Expr& a, const ast::Expr& b) {
    auto pa = place_path(a);
    auto pb = place_path(b);
    return pa && pb && paths_overlap(*pa, *pb);
}

}  // namespace

bool takes_mut_self(const Lower& lw, const std::string& key) {
    // A call through an `any` value may reach every implementer's method;
    // one whose declaration isn't at hand counts as changing its receiver.
    if (const auto* d = lw.dispatch_fns.find(key)) {
        for (const auto& impl : lw.trait_impls.get_or(d->first, {})) {
            const ast::FnDecl* f = decl_of(lw, impl + "." + d->second);
            if (!f || (f->receiver && f->receiver->mutable_)) return true;
        }
        return false;
    }
    const ast::FnDecl* f = decl_of(lw, key);
    return f && f->receiver && f->receiver->mutable_;
}

// A plain argument that the `mut self` method could change under it while
// it reads it.
bool overlaps_recv(const ast::FnDecl* f, const ast::Expr* recv, const ast::Arg& a) {
    return f && f->receiver && f->receiver->mutable_ && recv && !a.mutable_ && overlaps_place(*recv, a.value);
}

bool overlaps_recv(const Lower& lw, const std::string& key, const ast::Expr* recv, const ast::Arg& a) {
    return recv && !a.mutable_ && takes_mut_self(lw, key) && overlaps_place(*recv, a.value);
}

// The receiver of a method without `mut self` that a `mut` argument of
// the call could change while the method reads it: a copy as it was.
int64_t shield_recv(Lower& lw, const std::string& key, const ast::Expr* recv, const std::vector<ast::Arg>& args,
                           const Val& v) {
    if (!recv || takes_mut_self(lw, key) || !is_shared_ty(v.ty)) return v.id;
    auto rp = place_path(*recv);
    if (!rp) return v.id;
    for (const auto& a : args) {
        if (!a.mutable_) continue;
        auto ap = place_path(a.value);
        if (ap && paths_overlap(*rp, *ap)) return copy_value(lw, v);
    }
    return v.id;
}

void check_mut_overlap(Lower& lw, const std::vector<ast::Arg>& args, const ast::Pos& pos) {
    for (size_t i = 0; i < args.size(); i++)
        for (size_t j = i + 1; j < args.size(); j++)
            if (args[i].mutable_ && args[j].mutable_) overlap_check(lw, args[i].value, args[j].value, pos);
}

void overlap_check(Lower& lw, const ast::Expr& a, const ast::Expr& b, const ast::Pos& pos) {
    auto pa = place_path(a);
    auto pb = place_path(b);
    if (!pa || !pb || !paths_overlap(*pa, *pb)) return;
    auto xa = place_indexes(a);
    auto xb = place_indexes(b);
    if (!xa || !xb) return;
    bool indexed = false;
    for (size_t k = 0; k < std::min(pa->size(), pb->size()); k++)
        indexed = indexed || ((*pa)[k] == "[]" && (*pb)[k] == "[]");
    if (!indexed) {
        // The same storage whatever the values: the callee would see its
        // writes through one argument appear in the other.
        lw.problems.push_back(Problem{RULE_EXCL_SAME, expr_pos(b),
                                   "this `mut` argument overlaps another `mut` argument of the same call"});
        return;
    }
    Ids conds;
    size_t ka = 0;
    size_t kb = 0;
    for (size_t k = 0; k < std::min(pa->size(), pb->size()); k++) {
        bool ia = (*pa)[k] == "[]";
        bool ib = (*pb)[k] == "[]";
        if (ia && ib) {
            const ast::Expr& ea = *(*xa)[ka];
            const ast::Expr& eb = *(*xb)[kb];
            if (!simple_index(ea) || !simple_index(eb)) return;
            auto va = lw.lower_value(ea, std::nullopt);
            if (!va) return;
            auto vb = lw.lower_value(eb, va->ty);
            if (!vb) return;
            if (va->ty.tag == TyTag::Str)
                conds.push_back(lw.call("rt.str_eq", {va->id, vb->id}, Ty::Bool()));
            else
                conds.push_back(lw.op(Opcode::Eq, {va->id, lw.convert(*vb, va->ty, expr_pos(eb))}, Ty::Bool()));
        }
        if (ia) ka++;
        if (ib) kb++;
    }
    if (conds.empty()) return;
    int64_t ok = lw.new_block();
    for (int64_t c : conds) {
        int64_t next = lw.new_block();
        lw.branch(c, next, {}, ok, {});
        lw.seal(next);
        lw.cur = next;
    }
    trap_open(lw, RULE_EXCL, pos);
    say(lw, "two `mut` arguments of this call overlap");
    trap_close(lw, pos);
    lw.seal(ok);
    lw.cur = ok;
}

}  // namespace zyl::mir
