// The entry layer of the parallel-loop analysis: the context every verdict
// reads, the `par for` check, the loops the build may run on the worker
// pool, the report rows, and the build's parallel-site query.
#include "check/parallel/parallel.hpp"

#include <algorithm>
#include <numeric>

#include "ast/lines.hpp"
#include "ast/loop_scan.hpp"
#include "ast/walk.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

ZYL_COPY_MEMBERS_DEFS(Scan)

namespace {

// Grows per-function flags along the call graph until nothing changes;
// every pass reads only the previous pass's words. `join` is an or, W{}
// its zero: the implicit group's words are joined once per pass.
template <class W, class Join>
void grow(std::vector<W>& words, const Effects& fx, Join join) {
    // The flags move one call further per pass. If a calls b, b calls c and only c is flagged, the
    // first pass flags b, the second flags a, and the third changes nothing and ends the loop. It
    // ends on call cycles too, because the joins passed in only ever add bits.
    for (bool changed = true; changed;) {
        changed = false;
        std::vector<W> next = words;
        W group{};
        for (int64_t j : fx.implicit) group = join(group, words.at(size_t(j)));
        for (size_t i = 0; i < words.size(); ++i) {
            W w = words[i];
            for (int64_t j : fx.own_calls[i]) w = join(w, words.at(size_t(j)));
            if (fx.implicit_at[i] >= 0) w = join(w, group);
            if (w != words[i]) {
                next[i] = w;
                changed = true;
            }
        }
        words = std::move(next);
    }
}

// Returns indices and leaves the vector as it is. Entries with equal positions keep their original
// order, so the output is the same from run to run.
template <class T>
std::vector<size_t> stable_order(const std::vector<T>& xs, ast::Pos (*pos_of)(const T&)) {
    std::vector<size_t> order(xs.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return at_key(pos_of(xs[a])) < at_key(pos_of(xs[b])); });
    return order;
}

bool has_par_for(const ast::Program& p) {
    for (const auto& f : p.fns) {
        if (!f.body) continue;
        for (const auto* l : loops(*f.body))
            if (l->is_par) return true;
    }
    return false;
}

}  // namespace

// Callers dereference `f.body` right after this test, so the has_value part can't be dropped.
bool own_body(const ast::FnDecl& f) { return !ast::in_prelude(f.pos) && f.body.has_value(); }

std::string report_name(const ast::Program& p, const ast::FnDecl& f) {
    if (!f.owner && f.within.kind() == ast::Within::Kind::TopLevel) return "fn:" + f.name;
    return "method:" + display_name(p, f);
}

// Judges by form alone: `0..n` passes, a range missing an end fails, and a bare name passes
// without a look at its type. A list literal or a call result fails.
bool over_range_or_list(const ast::Expr& iter) {
    // `lo..=hi` as the lowering runs it, `lo..hi + 1`, where it may.
    if (auto* r = std::get_if<ast::Expr::Range>(&iter.v))
        return r->lo && r->hi && (!r->inclusive || ast::inclusive_end(**r->lo, **r->hi) != ast::InclEnd::No);
    return std::holds_alternative<ast::Expr::Name>(iter.v);
}

static ParContext make_par_context(const Checker& c) {
    ParContext cx;
    // Only a pointer is kept, so the program must outlive the context.
    cx.prog = &c.prog;
    cx.fx = body_facts(c);
    cx.effects = program_effects(c);
    // The seeding scans resolve no free call: a function's own flags come
    // from its own body only.
    ParContext seed = cx;
    seed.fx.free.clear();
    const auto& fns = c.prog.fns;
    for (const auto& f : fns) {
        // A function without a body still gets a word, 0, because `sync` is indexed by the
        // function's place in `fns`.
        int64_t w = 0;
        if (f.body) {
            Scan s = start_scan(seed, "", false);
            s.block(*f.body);
            for (const auto& p : s.problems) {
                // The parity tests add each bit at most once. Two handle problems leave w at 1; an
                // atomic one then finds (1 / 2) % 2 == 0 and makes it 3, and a second atomic one
                // changes nothing.
                if (p.handle && w % 2 == 0) w += SYNC;
                if (p.atomic && (w / 2) % 2 == 0) w += ATOMIC;
            }
        }
        cx.sync.push_back(w);
    }
    grow(cx.sync, cx.effects, [](int64_t a, int64_t b) { return a | (b & (SYNC | ATOMIC)); });
    for (const auto& f : fns) {
        Walked w;
        if (f.body) w.block(c.prog, cx.fx, *f.body);
        // Takes only what the function's own body does; the grow call below carries it on to
        // callers.
        cx.ref_writers.push_back(w.direct.has("mutates"));
    }
    grow(cx.ref_writers, cx.effects, [](bool a, bool b) { return a || b; });
    return cx;
}

// Made once per check: every parallel rule and report of it shares it.
const ParContext& par_context(const Checker& c) {
    if (!c.par_memo) c.par_memo = std::make_shared<ParContext>(make_par_context(c));
    return *c.par_memo;
}

// Works in two passes over the loops. The first turns each `par for` judged sequential into an
// error, in source order. The second warns about those that passed but will still run in order
// once compiled.
std::vector<Diag> check_par(const Checker& c) {
    const ast::Program& p = c.prog;
    // Asked first because building the context scans every function in the program.
    if (!has_par_for(p)) return {};
    const ParContext& cx = par_context(c);
    std::vector<ParVerdict> verdicts;
    for (const auto& f : p.fns) {
        if (!own_body(f)) continue;
        for (const auto* l : loops(*f.body))
            verdicts.push_back(judge_for(cx, f, l->is_par, l->var, l->mutable_, *l->iter, l->body, l->pos));
    }
    std::vector<Diag> out;
    std::vector<int64_t> failed;
    for (size_t k : stable_order<ParVerdict>(verdicts, [](const ParVerdict& v) { return v.pos; })) {
        const ParVerdict& v = verdicts[k];
        // Unmarked loops were judged too but are no error here, and an asserted verdict is not
        // sequential, so it passes.
        if (!v.par || !v.sequential) continue;
        // Remembered so that the second pass doesn't add a warning to a loop that already has an
        // error.
        failed.push_back(at_key(v.pos));
        Diag d = Diag::new_(rules::code(Rule::conc_par_5), v.reason_at,
                            "`par for " + v.var + "` iterations aren't independent: the body " + v.reason + " (" +
                                v.rule + ")");
        if (v.help) d = d.with_help(*v.help);
        out.push_back(std::move(d));
    }
    for (const auto& f : p.fns) {
        if (!own_body(f)) continue;
        for (const auto* l : loops(*f.body)) {
            if (!l->is_par || l->mutable_ || std::count(failed.begin(), failed.end(), at_key(l->pos))) continue;
            std::string reason;
            if (!over_range_or_list(*l->iter)) {
                reason = "the loop is not over `lo..hi` or a list variable";
            } else {
                ast::LoopScan s = ast::new_scan();
                ast::scan_block(s, l->body, 0);
                if (!s.reason.empty()) reason = "the body has " + s.reason;
            }
            // Empty means neither the iterated expression nor the body scan gave an objection.
            if (reason.empty()) continue;
            Diag d = Diag::new_(rules::code(Rule::conc_par_13), l->pos,
                                "`par for " + l->var + "` will run in order when compiled: " + reason);
            d.warning = true;
            out.push_back(std::move(d));
        }
    }
    return out;
}

// Lists the loops whose verdict isn't sequential, whether or not they are marked `par`, so
// asserted ones are included. The list is in function order and then loop order, not sorted by
// position.
std::vector<ast::Pos> auto_par_loops(const Checker& c) {
    const ParContext& cx = par_context(c);
    std::vector<ast::Pos> out;
    for (const auto& f : c.prog.fns) {
        // One `yield` anywhere in a body rules out all the loops of that function.
        if (!own_body(f) || ast::has_yield(*f.body)) continue;
        for (const auto* l : loops(*f.body)) {
            if (l->mutable_) continue;
            if (!judge_for(cx, f, l->is_par, l->var, false, *l->iter, l->body, l->pos).sequential) out.push_back(l->pos);
        }
    }
    return out;
}

std::vector<LoopRow> parallel_rows(const Checker& c) {
    const ParContext& cx = par_context(c);
    std::vector<LoopRow> rows;
    for (const auto& f : c.prog.fns) {
        if (!own_body(f)) continue;
        std::string name = report_name(c.prog, f);
        for (const auto* l : loops(*f.body)) {
            ParVerdict v = judge_for(cx, f, l->is_par, l->var, l->mutable_, *l->iter, l->body, l->pos);
            // Sequential is tested first and wins over asserted.
            std::string verdict = v.sequential ? "sequential" : v.asserted ? "asserted" : "parallel";
            rows.push_back(LoopRow{v.pos, name, v.var, v.par, verdict, v.rule, v.reason, v.reason_at});
        }
    }
    // Rows were gathered function by function; the report wants them by source position.
    std::vector<LoopRow> out;
    for (size_t k : stable_order<LoopRow>(rows, [](const LoopRow& r) { return r.at; })) out.push_back(rows[k]);
    return out;
}

ParSites parallel_sites(const ast::Program& p, bool show_gaps) {
    return parallel_sites_of(checked_fns(p, false, {}, show_gaps));
}

ParSites parallel_sites_of(const Checker& c) {
    ParSites out;
    // What body checking records of a body it rejects may miss calls and
    // writes, so such a program runs as written.
    for (const auto& d : c.diags)
        if (!d.warning) return out;
    out.loops = auto_par_loops(c);
    for (const auto& s : fork_sites(c)) out.forks.emplace_back(s.pos, s.mark);
    for (const auto& plan : split_plans(c)) {
        // A split loop goes into both lists: its position among the loops, and the same position
        // among the forks with its head length in the mark, so a head_len of 3 gives "S3".
        out.loops.push_back(plan.pos);
        out.forks.emplace_back(plan.pos, "S" + std::to_string(plan.head_len));
    }
    return out;
}

std::vector<LoopRow> parallel_report_rows(const ast::Program& p, bool show_gaps) {
    return parallel_rows(checked_fns(p, false, {}, show_gaps));
}

std::vector<ForkRow> fork_report_rows(const ast::Program& p, bool show_gaps) {
    return fork_rows(checked_fns(p, false, {}, show_gaps));
}

}  // namespace zyl::check
