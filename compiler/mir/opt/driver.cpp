// The driver's own rows of the pass table: the inlining tables, and the
// steps that hand a pass what the rows before it found (the tables, whether
// a function changed, the remarks of an explained function).
#include <set>
#include <string>

#include "host/text.hpp"
#include "mir/opt/effects.hpp"
#include "mir/opt/later.hpp"
#include "mir/opt/passes.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

void simplify_fold(Func& f, const OptSwitches& sw) {
    simplify_all(f);
    fold_in(f, sw);
    simplify_all(f);
}

void build_tables(Module& m, Pipe& p) {
    std::set<std::string> names;
    for (const Func& f : m.funcs) names.insert(f.name);
    names.insert(m.rt_assumed.begin(), m.rt_assumed.end());
    p.leaves.clear();
    p.bodies.clear();
    for (const Func& f : m.funcs) {
        if (p.sw.off("inline") || !inlinable_upto(f, false, 40)) continue;
        p.leaves.insert(f.name);
        p.bodies[f.name] = f;
    }
    p.wide = wide_candidates(m, p.leaves, p.sw, p.env.instrument);
    for (const Func& f : m.funcs)
        if (p.wide.sizes.count(f.name)) p.bodies[f.name] = f;
    p.can_reserve =
        names.count("rt.list_reserve") && names.count("rt.list_rows_min") && names.count("rt.list_new_for");
    p.plain = plain_lists(m);
    p.plain_room = p.plain || (p.sw.on("pushpoll") && plain_lists(m, true));
    p.has_fill = names.count("rt.fill") > 0;
    p.memo_first = p.whole ? memo_names(m, p.sw) : std::set<std::string>{};
}

std::set<std::string> memo_names(const Module& m, const OptSwitches& sw) {
    std::set<std::string> out;
    if (sw.off("memo") || uses_clone(m)) return out;
    PcEffects fx = pc_effects(m);
    for (const Func& f : m.funcs) {
        if (int64_t(out.size()) == MEMO_MAX_FUNCS) break;
        if (!text::starts_with(f.name, "rt.") && memo_candidate(f, fx)) out.insert(f.name);
    }
    return out;
}

// The first run can make new candidates.
void inline_allocating(Module& m, const OptSwitches& sw) {
    expand_allocating(m, sw);
    expand_allocating(m, sw);
}

void expand_step(Func& f, Pipe& p) {
    if (expand_wide(f, p.leaves, p.wide, p.bodies, p.m.sites) < EXPAND_BUDGET) p.at.changed = true;
}

// A result table caches every level of a tree recursion where unrolling
// halves the calls at best, and an unrolled body no longer qualifies for
// one: measured on fib(38), 0.13 s unrolled against 0.01 s memoised.
void unroll_step(Func& f, Pipe& p) {
    if (p.memo_first.count(f.name)) return;
    if (unroll_self_upto(f, p.m.sites, 60, p.sw, p.env.instrument)) p.at.changed = true;
}

void sroa_step(Func& f, Pipe& p) {
    merge_blocks_in(f);
    // A record put into another one is freed for replacement once the
    // outer one is gone.
    for (int round = 0; round < 4 && sroa_in(f); ++round) p.at.changed = true;
}

void tidy_step(Func& f, Pipe& p) {
    if (p.at.changed) simplify_fold(f, p.sw);
}

void late_inline_step(Module& m, Pipe& p) { late_inline(m, p.sw, p.env.instrument); }

// Results through caller cells are a kind of the stack conversion.
void sret_step(Module& m, Pipe& p) {
    if (p.sw.on("stack")) sret_convert(m);
}

void vecloop_step(Func& f, Pipe& p) {
    f = vecloop(f, p.sw);
    if (p.at.explaining) p.at.reshaped = f;
}

void interchange_step(Func& f, Pipe& p) {
    f = interchange_loops(f, p.sw);
    if (p.at.explaining) p.at.reshaped = f;
}

void hoist_tests_step(Func& f, Pipe& p) { f = hoist_tests(f, p.sw); }
void mark_nonneg_step(Func& f, Pipe&) { f = mark_nonneg(f); }
void known_lists_step(Func& f, Pipe& p) { f = known_lists(f, p.sw, &p.m); }

void bce_step(Func& f, Pipe& p) {
    f = bce_noting(f, p.can_reserve, p.plain, p.at.explaining, p.at.notes, p.sw, &p.m, p.plain_room);
}

void iv_sums_step(Func& f, Pipe& p) { f = iv_sums(f, p.sw); }

void keep_step(Func& f, Pipe& p) {
    if (p.can_reserve && p.plain_room) f = keep_lengths(f, p.sw.on("pushpoll"));
}

void fill_step(Func& f, Pipe& p) { f = fill(f, p.has_fill, p.sw.on("pushpoll")); }
void hoist_headers_step(Func& f, Pipe& p) { f = hoist_headers(f, p.sw); }
void leaf_tidy_step(Func& f, Pipe& p) { simplify_fold(f, p.sw); }
void forward_headers_step(Func& f, Pipe& p) { f = forward_list_headers(f, p.sw); }

void explain_step(Func& f, Pipe& p) {
    if (!p.at.explaining) return;
    std::vector<std::string> lines = rk_explain(p.at.before.name, p.at.before, p.at.reshaped, f, p.at.notes, p.m);
    p.m.remarks.insert(p.m.remarks.end(), lines.begin(), lines.end());
}

void use_nonneg_step(Func& f, Pipe&) { f = rewrite_nonneg(f); }

void drop_wide_step(Module& m, Pipe& p) { drop_unused(m, p.wide.sizes); }

}  // namespace zyl::mir
