// The `tables` row: the inlining tables, bodies as snapshots taken before
// any inlining, and what the runtime offers the passes after it.
#include <set>
#include <string>

#include "host/text.hpp"
#include "mir/opt/calls/effects.hpp"
#include "mir/opt/later.hpp"
#include "mir/opt/passes.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

// Order matters here: leaves are gathered before wide_candidates reads them, and bodies holds
// copies, so later edits to m.funcs leave these snapshots alone. The names set joins the module's
// own functions with rt_assumed, and the flags below are lookups in it.
void build_tables(Module& m, Pipe& p) {
    std::set<std::string> names;
    for (const Func& f : m.funcs) names.insert(f.name);
    names.insert(m.rt_assumed.begin(), m.rt_assumed.end());
    p.leaves.clear();
    p.bodies.clear();
    for (const Func& f : m.funcs) {
        // With the inline row off, leaves stays empty, and bodies then gets entries just from the
        // wide candidates below.
        if (p.sw.off("inline") || !inlinable_upto(f, false, 40)) continue;
        p.leaves.insert(f.name);
        p.bodies[f.name] = f;
    }
    p.wide = wide_candidates(m, p.leaves, p.sw, p.env.instrument);
    for (const Func& f : m.funcs)
        if (p.wide.sizes.count(f.name)) p.bodies[f.name] = f;
    p.can_reserve =
        names.count("rt.list_reserve") && names.count("rt.list_rows_min") && names.count("rt.list_new_for");
    bool edits = p.sw.on("roomedits");
    p.plain = plain_lists(m, false, false, false, false, false, false, edits);
    // A pop or a truncation leaves the room of pushes; the checks that
    // dominating accesses drop need the length never lowered.
    bool shrink = p.sw.on("shrinkroom");
    // The switches nest: with shrinkroom off, room is false too, and neither roomcalls nor
    // releaseroom has an effect, even when on.
    bool room = shrink && p.sw.on("roomcalls");
    // A module that passes the strict test above passes here as well; the looser test runs just
    // when that one failed and pushpoll is on.
    p.plain_room =
        p.plain || (p.sw.on("pushpoll") && plain_lists(m, true, shrink, room, room && p.sw.on("releaseroom"), p.sw.on("viewroom"),
                                                 p.sw.on("extendroom"), edits));
    p.has_fill = names.count("rt.fill") > 0;
    p.has_zero_list = names.count("rt.list_new_for_zero") > 0;
    p.can_build_text = names.count("rt.tb_new_join") && names.count("rt.tb_str") && names.count("rt.tb_take_joined") &&
                       names.count("rt.out_str") && names.count("rt.tb_piece") && names.count("rt.tb_sep_piece") &&
                       names.count("rt.tb_new_cjoin") && names.count("rt.tb_cpiece") && names.count("rt.tb_sep_cpiece") &&
                       names.count("rt.tb_take_cjoined");
    p.memo_first = p.whole ? memo_names(m, p.sw) : std::set<std::string>{};
}

// Picks candidates in the order of m.funcs until the set holds MEMO_MAX_FUNCS names, so reordering
// the functions can change the choice. Functions named "rt." are passed over and do not count
// towards the limit.
std::set<std::string> memo_names(const Module& m, const OptSwitches& sw) {
    std::set<std::string> out;
    if (sw.off("memo") || uses_clone(m)) return out;
    PcEffects fx = pc_effects(m, sw.threads);
    for (const Func& f : m.funcs) {
        if (int64_t(out.size()) == MEMO_MAX_FUNCS) break;
        if (!text::starts_with(f.name, "rt.") && memo_candidate(f, fx)) out.insert(f.name);
    }
    return out;
}

}  // namespace zyl::mir
