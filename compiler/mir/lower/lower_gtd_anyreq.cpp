// Preconditions of calls through `any` trait values: which implementation
// runs is known only from the value's tag, so each implementation whose
// method has `requires` clauses gets its checks behind a test of the tag.
// The `any` lowering fills the dispatch and implementation tables.
#include "mir/lower/lower_ctx.hpp"

namespace zyl::mir {

bool Lower::any_requires(const std::string& key, const Ids& args_v, const ast::Pos& pos) {
    const auto* d = any_dispatch.find(key);
    if (!d) return false;
    const auto* impls = any_impls.find(d->first);
    if (!impls || args_v.empty()) return true;
    bool some = false;
    for (const auto& t : *impls)
        some = some || contract_fns.has(t + "." + d->second);
    if (!some) return true;
    int64_t tag = load(args_v[0], 0, Ty::Int());
    int64_t done_b = new_block();
    for (size_t k = 0; k < impls->size(); k++) {
        std::string m = (*impls)[k] + "." + d->second;
        const Sig* sig = sigs.find(m);
        if (!sig || !contract_fns.has(m) || sig->params.empty()) continue;
        int64_t hit = new_block();
        int64_t next = new_block();
        branch(op(Opcode::Eq, {tag, konst((int64_t)k, Ty::Int())}, Ty::Bool()), hit, {}, next, {});
        seal(hit);
        seal(next);
        cur = hit;
        Ids unboxed = args_v;
        unboxed[0] = load(args_v[0], 1, sig->params[0]);
        check_requires(m, unboxed, pos);
        jump(done_b, {});
        cur = next;
    }
    jump(done_b, {});
    seal(done_b);
    cur = done_b;
    return true;
}

}  // namespace zyl::mir
