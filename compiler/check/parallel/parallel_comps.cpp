// Comprehensions written `[... par for x in xs]`: each element must be
// computed independently of the others.
#include <algorithm>
#include <numeric>

#include "ast/walk.hpp"
#include "check/parallel/parallel.hpp"
#include "rules/rules.hpp"
#include "host/text.hpp"

namespace zyl::check {

namespace {

// Collects the parallel comprehensions of one function body into `out`, which all functions of a
// check share; `fi` records which function each came from. The entries point into the syntax tree,
// so the program must stay unchanged and alive until they have been judged.
struct Finder {
    std::vector<ParComp>& out;
    int64_t fi;
    int64_t nest = 0;

    void block(const Block& b) {
        for (const auto& s : b) stmt(s);
    }

    void otherwise(const ast::Else& e) {
        if (auto* f = std::get_if<ast::Else::Fallback>(&e.v)) expr(f->value);
        if (auto* l = std::get_if<ast::Else::Leave>(&e.v)) stmt(*l->stmt);
        if (auto* h = std::get_if<ast::Else::Handler>(&e.v)) block(h->body);
    }

    void stmt(const ast::Stmt& s) {
        if (nest > ast::WALK_DEPTH_LIMIT) return;
        WalkDepth g(nest);
        ast::for_each_part(
            s, [&](const ast::Expr& x) { expr(x); }, [&](const Block& b) { block(b); },
            [&](const ast::Stmt& x) { stmt(x); }, [&](const ast::Else& x) { otherwise(x); });
    }

    void expr(const ast::Expr& e) {
        if (nest > ast::WALK_DEPTH_LIMIT) return;
        WalkDepth g(nest);
        // Takes a comprehension only when it has exactly one clause and that clause is `par`. The
        // walk goes on into its parts either way, so one nested in another's element is found too.
        if (auto* c = std::get_if<ast::Expr::Comp>(&e.v); c && c->clauses.size() == 1 && c->clauses[0].is_par)
            out.push_back(ParComp{fi, &*c->elem, &c->clauses[0]});
        ast::for_each_part(
            e, [&](const ast::Expr& x) { expr(x); }, [&](const Block& b) { block(b); },
            [&](const ast::Else& x) { otherwise(x); });
    }
};

}  // namespace

// Gathers objections from three sources: the scan of the condition and the element, the effects of
// both, and the writes the scan saw. first_problem then picks the one that decides the verdict.
ParVerdict judge_comp(const ParContext& cx, const ast::Expr& elem, const ast::CompFor& clause,
                      const std::vector<std::string>& outer) {
    Scan scan = start_scan(cx, clause.var, false);
    scan.outer_values = outer;
    // The element variable counts as an outer value, so in `[f(1) par for f in fs]` the call
    // through `f` is treated as running code the scan can't see.
    scan.outer_values.push_back(clause.var);
    // Gives the unpacked names a scope to be bound in; this has to come before the bind calls.
    scan.scopes.push_back({});
    for (const auto& b : clause.unpack) scan.bind(b.name);
    scan.channel_loop(clause.iter);
    if (clause.cond) scan.expr(*clause.cond);
    scan.expr(elem);
    Walked w;
    w.expr(*cx.prog, cx.fx, elem);
    EffectMap found = cx.effects.of_walk(*cx.prog, w);
    // The condition runs once per element as well, so its effects are merged with those of the
    // element before they are tested.
    if (clause.cond) {
        Walked wc;
        wc.expr(*cx.prog, cx.fx, *clause.cond);
        EffectMap more = cx.effects.of_walk(*cx.prog, wc);
        for (const auto& k : more.keys()) found.set(k, *more.find(k));
    }
    std::vector<std::string> names = found.keys();
    // Sorted because only the first blocking effect is reported: the choice then depends on its
    // name and not on the order of the map.
    text::sort(names);
    for (const auto& e : names) {
        if (!std::count(BLOCKING_EFFECTS().begin(), BLOCKING_EFFECTS().end(), e)) continue;
        // Hard, so unlike a `ref` cell it can't be asserted away. The position is the element's
        // even when the effect comes from the condition.
        scan.problem(Rule::conc_par_2, expr_pos(elem), true, "has effect `" + e + "` via " + *found.find(e),
                     e == "io" ? "compute the values with `par for`, then print them after"
                               : "move the effect out of the comprehension");
        break;
    }
    std::vector<ParProblem> problems = scan.problems;
    // Every write the scan recorded becomes a hard problem. The kind of write isn't consulted, so
    // `total += x` is refused just as `total = x` is.
    for (const auto& wr : scan.writes)
        problems.push_back(ParProblem{rules::code(Rule::conc_par_12),
                                      "writes `" + wr.root + "`, which outlives the element",
                                      "an element of a `par for` comprehension only computes a value", wr.pos, true,
                                      false, false});
    ParVerdict v;
    v.pos = clause.var_pos;
    v.var = clause.var;
    v.par = true;
    if (auto p = first_problem(problems)) {
        // Exactly one of the two flags is set when there is a problem, and neither when there is
        // none.
        v.sequential = p->hard;
        v.asserted = !p->hard;
        v.rule = p->rule;
        v.reason = p->text;
        v.reason_at = p->at;
        v.help = p->help;
    } else {
        v.rule = rules::code(Rule::conc_par_12);
        v.reason = "computes each element independently";
        v.reason_at = clause.var_pos;
    }
    return v;
}

std::vector<Diag> check_par_comps(const Checker& c) {
    std::vector<ParComp> found;
    for (size_t i = 0; i < c.prog.fns.size(); ++i) {
        const ast::FnDecl& f = c.prog.fns[i];
        if (!own_body(f)) continue;
        Finder{found, int64_t(i)}.block(*f.body);
    }
    // Returns before par_context, so a program without such comprehensions doesn't pay for the
    // context here.
    if (found.empty()) return {};
    const ParContext& cx = par_context(c);
    std::vector<ParVerdict> verdicts;
    for (const auto& pc : found) {
        verdicts.push_back(judge_comp(cx, *pc.elem, *pc.clause, outer_values(c.prog.fns[size_t(pc.fi)])));
    }
    std::vector<size_t> order(verdicts.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return at_key(verdicts[a].pos) < at_key(verdicts[b].pos); });
    std::vector<Diag> out;
    for (size_t k : order) {
        const ParVerdict& v = verdicts[k];
        // Asserted verdicts produce no diagnostic; only those resting on a hard problem go on.
        if (!v.sequential) continue;
        Diag d = Diag::new_(rules::code(Rule::conc_par_12), v.reason_at,
                            "`par for " + v.var + "` elements aren't independent: the element " + v.reason + " (" +
                                v.rule + ")");
        if (v.help) d = d.with_help(*v.help);
        out.push_back(std::move(d));
    }
    return out;
}

}  // namespace zyl::check
