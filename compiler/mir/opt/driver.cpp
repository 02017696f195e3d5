// The optimisation pipeline's driver: which pass runs on which function, in
// which order, under which switch. Every per-function step works on a
// private copy and stores it back, so the function list only ever holds
// finished results.
#include <map>
#include <set>
#include <string>

#include "host/sys.hpp"
#include "host/text.hpp"
#include "mir/opt/ifconv.hpp"
#include "mir/opt/later.hpp"
#include "mir/opt/passes.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

namespace {

bool in_runtime(const Func& f) { return text::starts_with(f.name, "rt."); }

bool explains(const std::string& explain, const std::string& name) {
    return !explain.empty() && (name == explain || text::ends_with(name, "." + explain));
}

}  // namespace

void simplify_fold(Func& f, const OptSwitches& sw) {
    simplify_all(f);
    fold_in(f, sw);
    simplify_all(f);
}

PipelineEnv PipelineEnv::from_env() {
    PipelineEnv e;
    e.instrument = !env::get("ZYL_INSTRUMENT").value_or("").empty();
    e.explain = env::get("ZYL_PERF_EXPLAIN").value_or("");
    return e;
}

void inline_module(Module& m, const OptSwitches& sw, const PipelineEnv& env) {
    // 1. Optional results through caller cells; copies of records nothing
    // changes are the records themselves.
    if (sw.on("stack") && sw.on("optret")) optret_convert(m, sw);
    if (sw.on("stack")) share_copies(m);
    // Number-only records across calls as their fields.
    if (sw.on("sroa")) field_calls(m);

    // 2. The tables. Bodies are snapshots taken before any inlining.
    std::set<std::string> names;
    for (const Func& f : m.funcs) names.insert(f.name);
    names.insert(m.rt_assumed.begin(), m.rt_assumed.end());
    std::set<std::string> leaves;
    Bodies bodies;
    for (const Func& f : m.funcs) {
        if (sw.off("inline") || !inlinable_upto(f, false, 40)) continue;
        leaves.insert(f.name);
        bodies[f.name] = f;
    }
    WideSet wide = wide_candidates(m, leaves, sw, env.instrument);
    for (const Func& f : m.funcs)
        if (wide.sizes.count(f.name)) bodies[f.name] = f;
    bool can_reserve = names.count("rt.list_reserve") && names.count("rt.list_rows_min") &&
                       names.count("rt.list_new_for");
    bool plain = plain_lists(m);
    const std::string& explain = env.explain;
    bool has_fill = names.count("rt.fill") > 0;

    // 3. Allocation inlining, twice: the first run can make new candidates.
    if (sw.on("sroa")) {
        expand_allocating(m, sw);
        expand_allocating(m, sw);
    }

    // 4. Expansion.
    size_t count = m.funcs.size();
    for (size_t k = 0; k < count; ++k) {
        Func f = m.funcs[k];
        int64_t n = expand_wide(f, leaves, wide, bodies, m.sites);
        bool unrolled = unroll_self_upto(f, m.sites, 60, sw, env.instrument);
        bool replaced = false;
        if (!in_runtime(f) && sw.on("sroa")) {
            merge_blocks_in(f);
            // A record put into another one is freed for replacement once
            // the outer one is gone.
            for (int round = 0; round < 4 && sroa_in(f); ++round) replaced = true;
        }
        if (n < 64 || unrolled || replaced) simplify_fold(f, sw);
        merge_blocks_in(f);
        m.funcs[k] = std::move(f);
    }

    // 5. Module passes.
    if (sw.on("sroa")) late_inline(m, sw, env.instrument);
    if (sw.on("stack") && sw.on("sret")) sret_convert(m);
    if (sw.on("stack")) stackify(m);
    inline_converted_leaves(m, sw);

    // 6. Loop and memory passes.
    count = m.funcs.size();
    for (size_t k = 0; k < count; ++k) {
        Func f = m.funcs[k];
        if (in_runtime(f)) {
            if (sw.on("forward")) f = forward_loads(f, sw);
            if (sw.on("fold")) fold_prim_addresses(f);
            m.funcs[k] = std::move(f);
            continue;
        }
        bool explaining = explains(explain, f.name);
        Func before = f;
        Func reshaped = interchange_loops(vecloop(f, sw), sw);
        std::vector<std::string> notes;
        f = mark_nonneg(hoist_tests(reshaped, sw));
        f = known_lists(f, sw);
        f = bce_noting(f, can_reserve, plain, explaining, notes, sw);
        f = iv_sums(f, sw);
        if (can_reserve && plain && sw.on("keep")) f = keep_lengths(f);
        f = fill(f, has_fill && sw.on("fill"));
        f = hoist_headers(f, sw);
        if (sw.on("forward")) f = forward_loads(f, sw);
        if (explaining) {
            std::vector<std::string> lines = rk_explain(before.name, before, reshaped, f, notes, m);
            m.remarks.insert(m.remarks.end(), lines.begin(), lines.end());
        }
        if (sw.on("fold")) fold_addresses(f);
        vmap_loops(f, sw);
        if (sw.on("slp")) slp_pairs(f);
        promote(f, sw);
        if (sw.on("fold")) fold_prim_addresses(f);
        m.funcs[k] = rewrite_nonneg(f);
        select_branches(m.funcs[k], sw);
    }

    // 7. Clean-up module passes, then the wide candidates nothing calls.
    if (sw.on("pure")) pure_calls(m);
    if (sw.on("memo")) memoize(m);
    if (sw.on("reuse")) reuse_lists(m);
    drop_unused(m, wide.sizes);
}

}  // namespace zyl::mir
