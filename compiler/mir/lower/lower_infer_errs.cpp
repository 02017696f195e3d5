// Settling the error types of functions declared with inferred errors
// (`!T`): trial lowerings collect the error types their failures carry,
// until no function's type changes. Only the table of error types
// survives a trial; its functions, problems and closure names are dropped.
#include "mir/lower/lower_ctx.hpp"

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
void Lower::note_failure(const Ty& e) {
    Ty* seen = this->infer_errs.find(this->fn_name);
    if (!seen || seen->is_unit() || e.is_unit()) return;
    if (!e.is_unknown() && (seen->is_unknown() || seen->name() == e.name())) {
        *seen = e;
        this->call_errs.set(this->fn_name, e);
        return;
    }
    *seen = Ty::Unit();
    this->call_errs.set(this->fn_name, Ty::Unknown());
}

void Lower::restart_sets(bool final) {
    for (auto& [k, t] : this->infer_errs) {
        if (t.is_unit())
            this->call_errs.set(k, Ty::Unknown());
        else if (t.is_unknown())
            this->call_errs.set(k, final ? Ty::Unknown() : Ty::Unit());
        else
            this->call_errs.set(k, t);
        t = Ty::Unknown();
    }
}

void Lower::settle_inferred(const std::vector<Source>& srcs, int64_t n) {
    if (this->infer_errs.size() == 0) return;
    for (int round = 0; round < SETTLE_ROUNDS; round++) {
        this->restart_sets(false);
        OrderedMap<std::string, Ty> before = this->call_errs;
        size_t nfuncs = this->funcs.size();
        size_t nproblems = this->problems.size();
        int64_t saved_fnlits = this->fnlits;
        OrderedSet saved_names = this->local_fn_names;
        for (int64_t k = 0; k < std::min(n, (int64_t)srcs.size()); k++) {
            this->enter_file(k, srcs);
            for (const auto& f : program_fns(srcs[k].prog)) {
                // Keyed as the main pass keys them.
                std::string owner = f.owner ? prefix_name(f.owner->name, this->prefix) : "";
                std::string key = decl_key(f, this->prefix);
                if (!this->infer_errs.has(key) || is_test(f)) continue;
                this->lower_fn_as(f, key, key, owner);
            }
        }
        this->note_problem_files();
        this->funcs.resize(nfuncs);
        this->problems.resize(nproblems);
        if (this->problem_files.size() > nproblems) this->problem_files.resize(nproblems);
        this->fnlits = saved_fnlits;
        this->local_fn_names = saved_names;
        if (same_sets(before, this->call_errs)) break;
    }
    this->restart_sets(true);
}

void Lower::note_generic_errs(const ast::FnDecl& f, const std::string& key) {
    if (!f.ret || f.ret->shape.kind() != ast::TypeShape::Kind::Fallible) return;
    const auto& fl = std::get<ast::TypeShape::Fallible>(f.ret->shape.v);
    if (!fl.errors || fl.errors->size() != 1) return;
    const ast::TypeRef& e = (*fl.errors)[0];
    if (e.shape.kind() == ast::TypeShape::Kind::Named) {
        const auto& n = std::get<ast::TypeShape::Named>(e.shape.v);
        for (const auto& g : f.generics)
            if (n.args.empty() && g.name == n.name) return;
    }
    Ty t = this->error_ty_of(*f.ret);
    if (is_error_ty(t)) this->call_errs.set(key, t);
}

}  // namespace zyl::mir
