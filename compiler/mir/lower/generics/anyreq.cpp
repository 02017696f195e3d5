// Preconditions of calls through `any` trait values: which implementation
// runs is known only from the value's tag, so each implementation whose
// method has `requires` clauses gets its checks behind a test of the tag.
// The `any` lowering fills the dispatch and implementation tables.
#include "mir/lower/errors/contracts.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/data/structs.hpp"

namespace zyl::mir {

bool any_requires(Lower& lw, const std::string& key, const Ids& args_v, const ast::Pos& pos) {
    const auto* d = lw.any_dispatch.find(key);
    if (!d) return false;
    const auto* impls = lw.any_impls.find(d->first);
    if (!impls || args_v.empty()) return true;
    bool some = false;
    for (const auto& t : *impls)
        some = some || lw.contract_fns.has(t + "." + d->second);
    if (!some) return true;
    int64_t tag = load(lw, args_v[0], 0, Ty::Int());
    int64_t done_b = lw.new_block();
    for (size_t k = 0; k < impls->size(); k++) {
        std::string m = (*impls)[k] + "." + d->second;
        const Sig* sig = lw.sigs.find(m);
        if (!sig || !lw.contract_fns.has(m) || sig->params.empty()) continue;
        int64_t hit = lw.new_block();
        int64_t next = lw.new_block();
        lw.branch(lw.op(Opcode::Eq, {tag, lw.konst((int64_t)k, Ty::Int())}, Ty::Bool()), hit, {}, next, {});
        lw.seal(hit);
        lw.seal(next);
        lw.cur = hit;
        Ids unboxed = args_v;
        unboxed[0] = load(lw, args_v[0], 1, sig->params[0]);
        check_requires(lw, m, unboxed, pos);
        lw.jump(done_b, {});
        lw.cur = next;
    }
    lw.jump(done_b, {});
    lw.seal(done_b);
    lw.cur = done_b;
    return true;
}

}  // namespace zyl::mir
