// Runs of independent calls of heavy pure functions, which the build may
// start together and wait for.
#include <algorithm>
#include <set>

#include "ast/loop_scan.hpp"
#include "ast/walk.hpp"
#include "check/parallel/parallel.hpp"
#include "host/text.hpp"

namespace zyl::check {

// Looks only at the body's outermost statements: a loop inside an `if` doesn't count.
static bool top_loop(const ast::FnDecl& f) {
    if (!f.body) return false;
    return std::any_of(f.body->begin(), f.body->end(), [](const ast::Stmt& s) {
        return s.kind() == ast::Stmt::Kind::While || s.kind() == ast::Stmt::Kind::For;
    });
}

// A function is heavy when it can reach a function with a top-level loop, itself included, or can
// reach itself through calls. With 0 calling 1 and 1 calling 0, function 0 is heavy through
// recursion. With 0 calling 1, and 1 and 2 calling each other, `seen` ends the search and, without
// a loop, 0 is not heavy.
bool heavy_fn(const ParContext& cx, int64_t i) {
    std::set<int64_t> seen;
    std::vector<int64_t> stack{i};
    while (!stack.empty()) {
        int64_t j = stack.back();
        stack.pop_back();
        if (!seen.insert(j).second) continue;
        if (top_loop(cx.prog->fns.at(size_t(j)))) return true;
        for (int64_t k : cx.effects.calls(size_t(j))) {
            // Tested ahead of `seen`, which already holds i and would hide the recursion.
            if (k == i) return true;
            if (!seen.count(k)) stack.push_back(k);
        }
    }
    return false;
}

// Admits only arguments that cost next to nothing and call nothing: `3`, `n` and `n - 1` pass,
// while `1 - n` and `n * 2` don't.
static bool plain_arg(const ast::Expr& e) {
    using E = ast::Expr;
    if (std::holds_alternative<E::Int>(e.v) || std::holds_alternative<E::Float>(e.v) ||
        std::holds_alternative<E::Bool>(e.v) || std::holds_alternative<E::Name>(e.v))
        return true;
    auto* b = std::get_if<E::Binary>(&e.v);
    return b && (b->op == ast::BinOp::Add || b->op == ast::BinOp::Sub) && std::holds_alternative<E::Name>(b->lhs->v) &&
           std::holds_alternative<E::Int>(b->rhs->v);
}

// Recognizes `let v = f(args)` where f is a free function fit to run beside others. Every test
// that fails returns nullopt, which fork_block takes as the end of a run.
std::optional<ForkCall> fork_call(const ParContext& cx, const ast::Stmt& s) {
    auto* l = std::get_if<ast::Stmt::Let>(&s.v);
    if (!l || l->otherwise) return std::nullopt;
    auto* call = std::get_if<ast::Expr::Call>(&l->value.v);
    if (!call) return std::nullopt;
    // Stays null when the callee is neither a plain name nor a name with type arguments, and the
    // lookup below then fails.
    const std::string* name = nullptr;
    if (auto* n = std::get_if<ast::Expr::Name>(&call->callee->v)) name = &n->name;
    if (auto* t = std::get_if<ast::Expr::TypeArgs>(&call->callee->v)) name = &t->name;
    auto fi = name ? cx.fx.free.find(*name) : cx.fx.free.end();
    if (fi == cx.fx.free.end()) return std::nullopt;
    int64_t i = fi->second;
    // Failing and mutating are tolerated here; any other effect disqualifies the callee. The next
    // test narrows the mutating ones further.
    for (const auto& e : cx.effects.sets.at(size_t(i)))
        if (e != "fail" && e != "mutates") return std::nullopt;
    // Two calls that write one `ref` cell, or run a function value passed
    // in, are not independent whatever their effects say.
    if (size_t(i) < cx.ref_writers.size() && cx.ref_writers[size_t(i)]) return std::nullopt;
    for (const auto& p : cx.prog->fns.at(size_t(i)).params)
        if (p.ty.shape.kind() == ast::TypeShape::Kind::FnType) return std::nullopt;
    if (!heavy_fn(cx, i)) return std::nullopt;
    for (const auto& a : call->args)
        if (a.label || a.mutable_ || !plain_arg(a.value)) return std::nullopt;
    ast::LoopScan scan = ast::new_scan();
    // Each argument is wrapped as a statement so that the loop scan collects the names it reads:
    // `f(n - 1)` yields `n`. fork_block compares these names with the results of earlier calls.
    for (const auto& a : call->args) ast::scan_block(scan, {ast::Stmt{ast::Stmt::Eval{a.value}}}, 0);
    if (!scan.reason.empty()) return std::nullopt;
    std::vector<std::string> reads = scan.reads.keys();
    text::sort(reads);
    return ForkCall{l->name, *name, i, expr_pos(l->value), reads};
}

namespace {

void flush_fork(const std::string& fname, std::vector<ForkCall>& run, std::vector<ForkRow>& out) {
    // A single call has nothing to run beside it, so it makes no row; the run is emptied in either
    // case.
    if (run.size() >= 2) {
        ForkRow row;
        row.pos = run[0].pos;
        row.fn = fname;
        row.verdict = "fork";
        for (const auto& c : run) {
            row.callees.push_back(c.callee);
            row.calls.push_back(c.pos);
        }
        row.reason = text::join(row.callees, ", ") + " are pure, independent and heavy";
        out.push_back(std::move(row));
    }
    run.clear();
}

void fork_block(const ParContext& cx, const std::string& fname, const Block& body, std::vector<ForkRow>& out,
                int64_t nest) {
    if (nest > ast::WALK_DEPTH_LIMIT) return;
    // `run` and `bound` change together: `bound` holds the result names of the current run and no
    // others. Both are local to the block, so a run never spans two blocks.
    std::vector<ForkCall> run;
    std::set<std::string> bound;
    for (const auto& s : body) {
        if (auto call = fork_call(cx, s)) {
            // A call that reads a result of the run can't start with it. In `let a = f(n)`, `let b
            // = f(m)`, `let c = f(a)`, the third reads `a`, so the first two become one row and
            // `c` opens a new run.
            bool reads_run = std::any_of(call->reads.begin(), call->reads.end(),
                                         [&](const std::string& n) { return bound.count(n) > 0; });
            if (reads_run) {
                flush_fork(fname, run, out);
                bound.clear();
            }
            if (call->var != "_") bound.insert(call->var);
            run.push_back(*call);
        } else {
            // Any other statement ends the run, since the calls after it may depend on what it
            // does.
            flush_fork(fname, run, out);
            bound.clear();
        }
        for (const Block* b : each_block(s)) fork_block(cx, fname, *b, out, nest + 1);
    }
    // Needed for a run that reaches the end of the block with no statement after it to close it.
    flush_fork(fname, run, out);
}

}  // namespace

std::vector<ForkRow> fork_rows(const Checker& c) {
    const ParContext& cx = par_context(c);
    std::vector<ForkRow> rows;
    for (const auto& f : c.prog.fns)
        if (own_body(f)) fork_block(cx, report_name(c.prog, f), *f.body, rows, 0);
    std::stable_sort(rows.begin(), rows.end(),
                     [](const ForkRow& a, const ForkRow& b) { return at_key(a.pos) < at_key(b.pos); });
    return rows;
}

std::vector<ForkSite> fork_sites(const Checker& c) {
    std::vector<ForkSite> out;
    // The first call of a row is marked "F" and the others "C", so a row of three calls gives F,
    // C, C.
    for (const auto& row : fork_rows(c))
        for (size_t k = 0; k < row.calls.size(); ++k) out.push_back(ForkSite{row.calls[k], k == 0 ? "F" : "C"});
    return out;
}

}  // namespace zyl::check
