// Settling the error types of functions declared with inferred errors
// (`!T`): trial lowerings collect the error types their failures carry,
// until no function's type changes. Only the table of error types
// survives a trial; its functions, problems and closure names are dropped.
#include "mir/lower/core/declare.hpp"
#include "mir/lower/errors/errors.hpp"
#include "mir/lower/generics/generics.hpp"
#include "mir/lower/core/ctx.hpp"

namespace zyl::mir {

namespace {

constexpr int SETTLE_ROUNDS = 8;

}  // namespace

bool same_sets(const OrderedMap<std::string, Ty>& a, const OrderedMap<std::string, Ty>& b) {
    if (a.size() != b.size()) return false;
    for (const auto& [k, t] : a) {
        const Ty* o = b.find(k);
        if (!o || o->name() != t.name()) return false;
    }
    return true;
}

// One failure with error type e of the function being lowered: one type
// seen is the function's error type; two, or one not settled, none.
void note_failure(Lower& lw, const Ty& e) {
    Ty* seen = lw.infer_errs.find(lw.fn_name);
    if (!seen || seen->is_unit() || e.is_unit()) return;
    if (!e.is_unknown() && (seen->is_unknown() || seen->name() == e.name())) {
        *seen = e;
        lw.call_errs.set(lw.fn_name, e);
        return;
    }
    *seen = Ty::Unit();
    lw.call_errs.set(lw.fn_name, Ty::Unknown());
}

void restart_sets(Lower& lw, bool final) {
    for (auto& [k, t] : lw.infer_errs) {
        if (t.is_unit())
            lw.call_errs.set(k, Ty::Unknown());
        else if (t.is_unknown())
            lw.call_errs.set(k, final ? Ty::Unknown() : Ty::Unit());
        else
            lw.call_errs.set(k, t);
        t = Ty::Unknown();
    }
}

void settle_inferred(Lower& lw, const std::vector<Source>& srcs, int64_t n) {
    if (lw.infer_errs.size() == 0) return;
    for (int round = 0; round < SETTLE_ROUNDS; round++) {
        restart_sets(lw, false);
        OrderedMap<std::string, Ty> before = lw.call_errs;
        size_t nfuncs = lw.funcs.size();
        size_t nproblems = lw.problems.size();
        int64_t saved_fnlits = lw.fnlits;
        OrderedSet saved_names = lw.local_fn_names;
        for (int64_t k = 0; k < std::min(n, (int64_t)srcs.size()); k++) {
            lw.enter_file(k, srcs);
            for (const auto& f : program_fns(srcs[k].prog)) {
                // Keyed as the main pass keys them.
                std::string owner = f.owner ? prefix_name(f.owner->name, lw.prefix) : "";
                std::string key = decl_key(f, lw.prefix);
                if (!lw.infer_errs.has(key) || is_test(f)) continue;
                lw.lower_fn_as(f, key, key, owner);
            }
        }
        lw.note_problem_files();
        lw.funcs.resize(nfuncs);
        lw.problems.resize(nproblems);
        if (lw.problem_files.size() > nproblems) lw.problem_files.resize(nproblems);
        lw.fnlits = saved_fnlits;
        lw.local_fn_names = saved_names;
        if (same_sets(before, lw.call_errs)) break;
    }
    restart_sets(lw, true);
}

void note_generic_errs(Lower& lw, const ast::FnDecl& f, const std::string& key) {
    if (!f.ret || f.ret->shape.kind() != ast::TypeShape::Kind::Fallible) return;
    const auto& fl = std::get<ast::TypeShape::Fallible>(f.ret->shape.v);
    if (!fl.errors || fl.errors->size() != 1) return;
    const ast::TypeRef& e = (*fl.errors)[0];
    if (e.shape.kind() == ast::TypeShape::Kind::Named) {
        const auto& n = std::get<ast::TypeShape::Named>(e.shape.v);
        for (const auto& g : f.generics)
            if (n.args.empty() && g.name == n.name) return;
    }
    Ty t = error_ty_of(lw, *f.ret);
    if (is_error_ty(lw, t)) lw.call_errs.set(key, t);
}

}  // namespace zyl::mir
