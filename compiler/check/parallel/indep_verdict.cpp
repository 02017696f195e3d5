// The verdict on one `for` loop: whether its iterations are independent,
// from the scan of its body, its effects and how each outer variable is
// written and read.
#include <algorithm>

#include "ast/tables.hpp"
#include "ast/walk.hpp"
#include "check/parallel/parallel.hpp"
#include "host/text.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

// Effects that keep a loop sequential, even under `par for`. An effect not listed here is ignored
// by judge_for.
const std::vector<std::string>& BLOCKING_EFFECTS() {
    static const std::vector<std::string> t{"io",    "unsafe", "hw",     "spawn", "fs", "env",
                                            "proc",  "clock",  "random", "net",   "ui", "app"};
    return t;
}

int64_t problem_key(const ParProblem& p) { return (p.hard ? 0 : 4611686018427387904LL) + at_key(p.at); }

std::optional<ParProblem> first_problem(const std::vector<ParProblem>& problems) {
    if (problems.empty()) return std::nullopt;
    size_t best = 0;
    // The strict comparison keeps the entry that was added first when two keys are equal.
    for (size_t k = 1; k < problems.size(); ++k)
        if (problem_key(problems[k]) < problem_key(problems[best])) best = k;
    return problems[best];
}

// Accepts just a statement that is nothing but `name.push(x)` with one argument that isn't
// mutable. `self.xs.push(x)` gives null because its receiver isn't a bare name. The pointer leads
// into the statement, which must outlive it.
static const std::string* pushed_recv(const ast::Stmt& s) {
    auto* ev = std::get_if<ast::Stmt::Eval>(&s.v);
    auto* m = ev ? std::get_if<ast::Expr::Method>(&ev->value.v) : nullptr;
    if (!m || m->name != "push" || m->args.size() != 1 || m->args[0].mutable_) return nullptr;
    auto* n = std::get_if<ast::Expr::Name>(&m->recv->v);
    return n ? &n->name : nullptr;
}

// Maps each name pushed exactly once by a direct statement of the body to the key of its receiver.
// Pushes inside an `if` or an inner loop aren't looked for, since they may run zero or many times
// per iteration.
OrderedMap<std::string, int64_t> top_pushes(const std::vector<ast::Stmt>& body) {
    OrderedMap<std::string, int64_t> keys;
    std::vector<std::string> twice;
    for (const auto& s : body) {
        const std::string* n = pushed_recv(s);
        if (!n) continue;
        if (keys.has(*n) && std::find(twice.begin(), twice.end(), *n) == twice.end()) twice.push_back(*n);
        const auto& m = std::get<ast::Expr::Method>(std::get<ast::Stmt::Eval>(s.v).value.v);
        keys.set(*n, at_key(expr_pos(*m.recv)));
    }
    OrderedMap<std::string, int64_t> out;
    // For `a.push(1)`, `b.push(2)`, `a.push(3)` just `b` is left: two pushes to `a` aren't one
    // element per iteration.
    for (const auto& n : keys.keys())
        if (std::find(twice.begin(), twice.end(), n) == twice.end()) out.set(n, *keys.find(n));
    return out;
}

// Returns 1 for an integer, 0 for a float and -1 when the expression doesn't tell. An integer
// literal listed in `typed_literals` counts as 0. `-2` gives 1 and `2 * 1.5` gives 0, but `2 + 3`
// gives -1, as neither side is a float.
int64_t literal_kind(const ast::Expr& e, const BodyFacts& fx) {
    if (auto* i = std::get_if<ast::Expr::Int>(&e.v)) return fx.typed_literals.count(check::pos_key(i->pos)) ? 0 : 1;
    if (std::holds_alternative<ast::Expr::Float>(e.v)) return 0;
    if (auto* u = std::get_if<ast::Expr::Unary>(&e.v); u && u->op == ast::UnOp::Neg)
        return literal_kind(*u->operand, fx);
    // Arithmetic with a float literal, or a `to_float()`, is a float: its
    // sum is refused for its order, not offered an `int` literal.
    if (auto* b = std::get_if<ast::Expr::Binary>(&e.v);
        b && (b->op == ast::BinOp::Add || b->op == ast::BinOp::Sub || b->op == ast::BinOp::Mul || b->op == ast::BinOp::Div) &&
        (literal_kind(*b->lhs, fx) == 0 || literal_kind(*b->rhs, fx) == 0))
        return 0;
    if (auto* m = std::get_if<ast::Expr::Method>(&e.v); m && m->name == "to_float" && m->args.empty()) return 0;
    return -1;
}

// A parameter of that name decides by its declared type; otherwise the last `let` that each_let
// yields for it decides by its value. The results mean the same as in literal_kind.
int64_t var_kind(const ast::FnDecl& f, const BodyFacts& fx, const std::string& name) {
    for (const auto& p : f.params) {
        if (p.name != name) continue;
        auto* n = std::get_if<ast::TypeShape::Named>(&p.ty.shape.v);
        // A type that isn't a plain name, or that has arguments, can't be judged here; judge_root
        // then reports a soft problem instead of accepting the sum.
        if (!n || !n->args.empty()) return -1;
        // Integers of every width are 1, floats of both 0.
        const ast::BaseType* b = ast::base_type(n->name);
        bool f32 = n->name == "f32";
        // `f32` is a sized type too, so it has to be excluded here to reach the float test below.
        if (b && (b->kind == ast::BaseKind::Int || (b->kind == ast::BaseKind::Sized && !f32))) return 1;
        if (b && (b->kind == ast::BaseKind::Float || f32)) return 0;
        return -1;
    }
    if (!f.body) return -1;
    const ast::Expr* last = nullptr;
    for (const auto& [n, v] : each_let(*f.body))
        if (n == name) last = v;
    return last ? literal_kind(*last, fx) : -1;
}

// Parameters come first, as in var_kind: a match there settles the answer, and the `let`s aren't
// looked at.
bool is_ref_cell(const ast::FnDecl& f, const std::string& name) {
    for (const auto& p : f.params)
        if (p.name == name) return p.ty.shape.kind() == ast::TypeShape::Kind::RefTo;
    if (!f.body) return false;
    const ast::Expr* last = nullptr;
    for (const auto& [n, v] : each_let(*f.body))
        if (n == name) last = v;
    return last && std::holds_alternative<ast::Expr::NewRef>(last->v);
}

// Gathers names from the whole function body, the nested blocks included, so a name can turn up
// several times; outer_values removes the repeats.
static void bound_names(const Block& body, std::vector<std::string>& out, int64_t nest) {
    if (nest > ast::WALK_DEPTH_LIMIT) return;
    for (const auto& s : body) {
        if (auto* l = std::get_if<ast::Stmt::Let>(&s.v)) out.push_back(l->name);
        if (auto* t = std::get_if<ast::Stmt::LetTuple>(&s.v))
            for (const auto& b : t->names) out.push_back(b.name);
        if (auto* lf = std::get_if<ast::Stmt::LocalFn>(&s.v)) out.push_back(lf->decl->name);
        if (auto* fr = std::get_if<ast::Stmt::For>(&s.v)) out.push_back(fr->var);
        if (auto* w = std::get_if<ast::Stmt::With>(&s.v)) out.push_back(w->var);
        for (const Block* b : each_block(s)) bound_names(*b, out, nest + 1);
    }
}

std::vector<std::string> outer_values(const ast::FnDecl& f) {
    std::vector<std::string> out;
    for (const auto& p : f.params) out.push_back(p.name);
    if (f.body) bound_names(*f.body, out, 0);
    // Sorting has to come first, because std::unique removes just neighbouring duplicates.
    text::sort(out);
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

namespace {

// Computes the list once per function and keeps it in the context, so judging several loops of one
// function walks its body once. The memo applies just to functions stored in `cx.prog->fns`, which
// are recognised by address.
const std::vector<std::string>& outer_values_of(const ParContext& cx, const ast::FnDecl& f) {
    static thread_local std::vector<std::string> loose;
    // For a function outside that table the result lives in one buffer per thread, and the next
    // such call on the thread overwrites it.
    if (!cx.prog) return loose = outer_values(f);
    const std::vector<ast::FnDecl>& fns = cx.prog->fns;
    if (fns.empty() || &f < fns.data() || &f >= fns.data() + fns.size()) return loose = outer_values(f);
    size_t at = size_t(&f - fns.data());
    // A change in the number of functions shifts what the slots stand for, so the whole memo is
    // dropped.
    if (cx.outer_memo.size() != fns.size()) cx.outer_memo.assign(fns.size(), std::nullopt);
    if (!cx.outer_memo[at]) cx.outer_memo[at] = outer_values(f);
    return *cx.outer_memo[at];
}

// What judge_root gathers over all roots. The three lists feed the reason of a parallel verdict
// and are read just when `problems` is empty.
struct Judged {
    std::vector<ParProblem> problems;
    std::vector<std::string> builders, adders, elements;
};

void add(Judged& j, Rule rule, bool hard, ast::Pos at, std::string text, std::string help) {
    j.problems.push_back(ParProblem{rules::code(rule), std::move(text), std::move(help), at, hard, false, false});
}

std::string joined(const std::vector<std::string>& xs) { return text::join(xs, ""); }

// Whether two paths from one root part at a step where both name a field,
// and two different fields at that: what one reaches the other never does.
bool apart_at_field(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    // Looks at the first step that differs. `.k` against `.xs[i]` is apart; `[0]` against `[i]`
    // isn't, as the indexes may be equal. If one path is a prefix of the other, the result is
    // false, because the shorter one contains the longer.
    for (size_t k = 0; k < a.size() && k < b.size(); ++k) {
        if (a[k] == b[k]) continue;
        return a[k].starts_with(".") && b[k].starts_with(".");
    }
    return false;
}

// The outer variable `r` and every write and read of it.
void judge_root(Judged& j, const Scan& scan, const ParContext& cx, const ast::FnDecl& f,
                const OrderedMap<std::string, int64_t>& pushed, const std::string& r) {
    // The tests below run from the most specific case down: a builder, a whole write, a sum, an
    // unproven write, and last the element writes. Each relies on the earlier ones having
    // returned.
    std::vector<const ParWrite*> ws;
    std::vector<const ParRead*> rs;
    for (const auto& w : scan.writes)
        if (w.root == r) ws.push_back(&w);
    for (const auto& x : scan.reads)
        if (x.root == r) rs.push_back(&x);
    const std::string& v = scan.var;
    const int64_t* entry = pushed.find(r);
    // A push is recorded as a whole write, so this must run before the test for those. It needs
    // one write at depth 0 and no read: reading the list would show how many iterations had run.
    // `skips` must be unset too, as a skipped push would break the count of one per iteration.
    if (entry && !scan.skips && ws.size() == 1 && rs.empty() && ws[0]->depth == 0 && is_whole(ws[0]->kind) &&
        at_key(ws[0]->pos) == *entry && std::count(scan.pushes.begin(), scan.pushes.end(), *entry)) {
        j.builders.push_back(r);
        return;
    }
    auto whole = std::find_if(ws.begin(), ws.end(), [](const ParWrite* w) { return is_whole(w->kind); });
    if (whole != ws.end()) {
        add(j, Rule::conc_par_2, true, (*whole)->pos, "writes `" + r + "`, which outlives the iteration",
            "declare `" + r + "` inside the loop, give each iteration its own element (`" + r + "[" + v +
                "]` in a range loop), or keep the loop sequential");
        return;
    }
    if (std::any_of(ws.begin(), ws.end(), [](const ParWrite* w) { return is_add(w->kind); })) {
        auto part = std::find_if(ws.begin(), ws.end(), [](const ParWrite* w) { return !is_add(w->kind); });
        if (part != ws.end()) {
            add(j, Rule::conc_par_4, true, (*part)->pos, "adds to `" + r + "` and also writes part of it",
                "use a separate accumulator for `" + r + " +=`");
        } else if (!rs.empty()) {
            add(j, Rule::conc_par_4, true, rs[0]->pos, "reads `" + r + "`, which the iterations add to",
                "an accumulator may only be added to; read `" + r + "` after the loop");
        } else {
            // Integer sums come out the same in whatever order they are added, so just kind 1 is
            // accepted. A float is a hard problem, and an unknown kind a soft one that `par for`
            // can assert away.
            int64_t kind = var_kind(f, cx.fx, r);
            if (kind == 1)
                j.adders.push_back(r);
            else if (kind == 0)
                add(j, Rule::conc_par_4, true, ws[0]->pos,
                    "adds floats into `" + r + "`; float `+` isn't associative, so another order changes the result",
                    "collect the values in a list and call `.sum()`, which adds in a fixed tree order that can run "
                    "in parallel (type.coll.12)");
            else
                add(j, Rule::conc_par_4, false, ws[0]->pos,
                    "adds to `" + r + "`, which the analysis can't tell is an `int`",
                    "declare `" + r + "` with an `int` literal in this function");
        }
        return;
    }
    std::vector<std::vector<std::string>> sigs;
    std::vector<const ParWrite*> unproven;
    std::vector<const ParWrite*> element_writes;
    for (const ParWrite* w : ws) {
        if (auto st = element_steps(w->kind)) {
            sigs.push_back(*st);
            element_writes.push_back(w);
        } else {
            unproven.push_back(w);
        }
    }
    // Without a proven index, a write into a `ref` variable is hard, so this must come before the
    // soft problem for unproven writes.
    if (!unproven.empty() && is_ref_cell(f, r)) {
        add(j, Rule::conc_par_2, true, unproven[0]->pos, "writes through the `ref` `" + r + "`, which every iteration shares",
            "give each iteration its own element (`out[" + v + "] = ...`), keep `" + r +
                "` in a `Mutex` or `Atomic`, or drop `par`");
        return;
    }
    if (!unproven.empty()) {
        std::string why = scan.range ? "its index isn't the loop variable `" + v + "`"
                                     : "the loop isn't over a range, so its variable may repeat";
        add(j, Rule::conc_par_3, false, unproven[0]->pos,
            "writes `" + r + joined(*unproven_steps(unproven[0]->kind)) + "`, and " + why +
                ": two iterations may write the same element",
            "write `" + r + "[" + v + "]` from a range loop, or assert independence with `par for`");
        return;
    }
    // Comparing neighbours is enough to show that all paths are equal. `a[i]` beside `b[i]` under
    // one root differs, and is reported even though the places are distinct.
    for (size_t k = 1; k < sigs.size(); ++k)
        if (sigs[k] != sigs[k - 1]) {
            add(j, Rule::conc_par_3, false, element_writes[1]->pos, "writes `" + r + "` through different paths",
                "write one element path per iteration");
            return;
        }
    // There is at least one path here: judge_for calls this just for roots that were written, and
    // the branches above have returned for the other kinds of write.
    const std::vector<std::string>& sig = sigs.at(0);
    std::string sig_text = r + joined(sig);
    for (const ParRead* x : rs) {
        size_t n = sig.size();
        // A read must lie at or below the written element. With writes to `out[i]`, a read of
        // `out[i].x` is fine and one of `out[j]` isn't. `out.len()` passes through the next test,
        // since assigning an element leaves the length alone.
        bool fine = x->steps.size() >= n && std::equal(sig.begin(), sig.end(), x->steps.begin());
        if (!fine && x->len_only && x->steps.size() < n)
            fine = std::equal(x->steps.begin(), x->steps.end(), sig.begin());
        // A read that leaves the written path at a field of its own (`self.k`
        // beside writes of `self.xs[i]`) reads nothing an iteration writes.
        if (!fine) fine = apart_at_field(x->steps, sig);
        if (fine) continue;
        std::string help = "read only `" + sig_text + "` in the body, or keep the loop sequential";
        // A shorter path covers the elements of other iterations for certain, so the problem is
        // hard. An equally long or longer one may still miss them, so it is soft.
        if (x->steps.size() < n)
            add(j, Rule::conc_par_3, true, x->pos,
                "reads all of `" + r + joined(x->steps) + "`, which other iterations write", help);
        else
            add(j, Rule::conc_par_3, false, x->pos,
                "reads `" + r + joined(x->steps) + "` beside writing `" + sig_text + "`: another iteration may write it",
                help);
        // One problem is enough. The root is still listed below, which has no effect on the
        // verdict once a problem exists.
        break;
    }
    j.elements.push_back(sig_text);
}

std::string ticked(const std::vector<std::string>& xs, const std::string& sep) {
    std::vector<std::string> q;
    for (const auto& x : xs) q.push_back("`" + x + "`");
    return text::join(q, sep);
}

}  // namespace

ParVerdict judge_for(const ParContext& cx, const ast::FnDecl& f, bool is_par, const std::string& var, bool mutable_,
                     const ast::Expr& iter, const std::vector<ast::Stmt>& body, ast::Pos pos) {
    // A mutable loop doesn't count as a range, so none of its index writes can be proven.
    bool range = std::holds_alternative<ast::Expr::Range>(iter.v) && !mutable_;
    Scan scan = start_scan(cx, var, range);
    // Must be set before the body is scanned, because walk_call looks names up in it to find calls
    // of function values.
    scan.outer_values = outer_values_of(cx, f);
    scan.block(body);
    if (!mutable_) scan.channel_loop(iter);
    Walked w;
    w.block(*cx.prog, cx.fx, body);
    EffectMap found = cx.effects.of_walk(*cx.prog, w);
    std::vector<std::string> names = found.keys();
    // Sorting makes the reported effect independent of the order in which effects were found; the
    // loop stops after the first blocking one.
    text::sort(names);
    for (const auto& e : names) {
        if (!std::count(BLOCKING_EFFECTS().begin(), BLOCKING_EFFECTS().end(), e)) continue;
        scan.problem(Rule::conc_par_2, pos, true, "has effect `" + e + "` via " + *found.find(e),
                     e == "io" ? "collect each iteration's result in a list (`out[i] = ...`) and print after the loop"
                               : "move the effect out of the loop and pass its result in");
        break;
    }
    Judged j;
    // Taken after the scan, the channel check and the effects have added their entries, so that
    // they compete with those of judge_root.
    j.problems = scan.problems;
    std::vector<std::string> roots;
    for (const auto& wr : scan.writes)
        if (std::find(roots.begin(), roots.end(), wr.root) == roots.end()) roots.push_back(wr.root);
    text::sort(roots);
    OrderedMap<std::string, int64_t> pushed = top_pushes(body);
    for (const auto& r : roots) judge_root(j, scan, cx, f, pushed, r);
    ParVerdict v;
    v.pos = pos;
    v.var = var;
    v.par = is_par;
    if (auto p = first_problem(j.problems)) {
        // A soft problem under `par for` is asserted and leaves the loop parallel. A hard problem,
        // or a plain `for` with either kind, makes it sequential. The rule and reason are filled
        // in for all these cases.
        v.sequential = !(is_par && !p->hard);
        v.asserted = is_par && !p->hard;
        v.rule = p->rule;
        v.reason = p->text;
        v.reason_at = p->at;
        v.help = p->help;
        return v;
    }
    std::string push_text = j.builders.empty() ? "" : "pushes one element per iteration to " + ticked(j.builders, ", ");
    // The rule for pushes applies just when pushing is all the loop does to outer variables.
    // Otherwise sums take precedence over element writes in choosing the rule, and the pushes are
    // appended to the reason.
    if (!j.builders.empty() && j.adders.empty() && j.elements.empty()) {
        v.rule = rules::code(Rule::conc_par_16);
        v.reason = push_text;
    } else if (!j.adders.empty()) {
        v.rule = rules::code(Rule::conc_par_4);
        v.reason = "adds to " + ticked(j.adders, ", ") + " in a fixed order";
        if (!j.elements.empty()) v.reason += " and writes only " + ticked(j.elements, ", ");
    } else if (!j.elements.empty()) {
        v.rule = rules::code(Rule::conc_par_3);
        v.reason = "writes only " + ticked(j.elements, ", ");
    } else {
        v.rule = rules::code(Rule::conc_par_2);
        v.reason = "writes nothing that outlives the iteration";
    }
    // The rule test keeps the text from appearing twice when it already is the whole reason. A
    // mixed loop might read: adds to `n` in a fixed order and writes only `out[i]`, and pushes one
    // element per iteration to `xs`.
    if (!push_text.empty() && v.rule != rules::code(Rule::conc_par_16)) v.reason += ", and " + push_text;
    v.reason_at = pos;
    return v;
}

}  // namespace zyl::check
