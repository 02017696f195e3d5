// Preconditions of calls through `any` trait values: which implementation
// runs is known only from the value's tag, so each implementation whose
// method has `requires` clauses gets its checks behind a test of the tag.
// The `any` lowering fills the dispatch and implementation tables.
#include "mir/lower/lower_ctx.hpp"

namespace zyl::mir {

bool Lower::any_requires(const std::string& key, const Ids& args_v, const ast::Pos& pos) {
    const auto* d = this->any_dispatch.find(key);
    if (!d) return false;
    const auto* impls = this->any_impls.find(d->first);
    if (!impls || args_v.empty()) return true;
    bool some = false;
    for (const auto& t : *impls)
        some = some || this->contract_fns.has(t + "." + d->second);
    if (!some) return true;
    int64_t tag = this->load(args_v[0], 0, Ty::Int());
    int64_t done_b = this->new_block();
    for (size_t k = 0; k < impls->size(); k++) {
        std::string m = (*impls)[k] + "." + d->second;
        const Sig* sig = this->sigs.find(m);
        if (!sig || !this->contract_fns.has(m) || sig->params.empty()) continue;
        int64_t hit = this->new_block();
        int64_t next = this->new_block();
        this->branch(this->op("eq", {tag, this->konst((int64_t)k, Ty::Int())}, Ty::Bool()), hit, {}, next, {});
        this->seal(hit);
        this->seal(next);
        this->cur = hit;
        Ids unboxed = args_v;
        unboxed[0] = this->load(args_v[0], 1, sig->params[0]);
        this->check_requires(m, unboxed, pos);
        this->jump(done_b, {});
        this->cur = next;
    }
    this->jump(done_b, {});
    this->seal(done_b);
    this->cur = done_b;
    return true;
}

}  // namespace zyl::mir
