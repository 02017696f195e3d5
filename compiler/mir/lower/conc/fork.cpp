// Fork runs: consecutive `let` bindings of independent heavy calls that the
// parallel analysis marked. Every call but the first starts as a task while
// the first runs here; results come back in statement order, and a task
// that failed is run again in its place. When forking is not worth it (or
// an argument would overflow) the same calls run one after the other.
#include <algorithm>
#include <cstdint>

#include "ast/pos.hpp"
#include "host/num.hpp"
#include "mir/lower/collections/maps.hpp"
#include "mir/lower/core/consts.hpp"
#include "mir/lower/core/declare.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/core/subsystems.hpp"
#include "mir/lower/conc/par.hpp"
#include "mir/lower/conc/tasks.hpp"
#include "mir/lower/core/tree.hpp"
#include "mir/lower/core/types.hpp"
#include "mir/lower/own/unique.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

namespace {

const char* const SEQ_SUFFIX = ".seq";
// A first call quicker than this (ns) paid less than starting the others
// cost: a start and a wait take some microseconds, far more on a busy
// machine.
const int64_t FORK_PAY_NS = 50000;

struct ForkPlan {
    std::string bound_name;
    ast::Pos lpos;
    const ast::Expr* value = nullptr;
    std::string callee_key;
    std::string fname;
    ast::Pos npos;
    ast::Pos cpos;
    std::vector<ast::Arg> args;
    Ty ret = Ty::Int();
};

const ast::Expr::Call* let_call(const ast::Stmt& s) {
    const auto* l = std::get_if<ast::Stmt::Let>(&s.v);
    if (!l || l->otherwise) return nullptr;
    return std::get_if<ast::Expr::Call>(&l->value.v);
}

std::string fork_mark(const Lower& lw, const ast::Stmt& s) {
    // A parallel loop's chunk already runs on the pool: its body never forks.
    if (lw.auto_par.empty() || lw.fk.marks_off || lw.tk.in_chunk) return "";
    const auto* call = let_call(s);
    const auto* callee = call ? std::get_if<ast::Expr::Name>(&call->callee->v) : nullptr;
    if (!callee) return "";
    // The analysis names a call by its callee's position.
    std::string at = ast::place_text(lw.path, callee->pos);
    if (lw.auto_par.count(at + "#F")) return "F";
    if (lw.auto_par.count(at + "#C")) return "C";
    return "";
}

bool is_local_int(Lower& lw, const ast::Expr& e, bool int_only) {
    const auto* n = std::get_if<ast::Expr::Name>(&e.v);
    if (!n) return false;
    auto key = lw.lookup(n->name);
    if (!key) return false;
    return !int_only || lw.var_ty.get_or(*key, Ty::Unknown()).tag == TyTag::Int;
}

// `name + k` or `name - k` over a local int, with k a literal of at least 1.
const ast::Expr::Binary* offset_arg(Lower& lw, const ast::Expr& e) {
    const auto* b = std::get_if<ast::Expr::Binary>(&e.v);
    if (!b || (b->op != ast::BinOp::Add && b->op != ast::BinOp::Sub)) return nullptr;
    const auto* k = std::get_if<ast::Expr::Int>(&b->rhs->v);
    if (!k || !is_local_int(lw, *b->lhs, true)) return nullptr;
    auto v = num::parse_int(k->value);
    if (!v || *v < 1) return nullptr;
    return b;
}

std::optional<ForkPlan> fork_arg_ok(Lower& lw, const ast::Stmt& s) {
    const auto* call = let_call(s);
    if (!call) return std::nullopt;
    const auto* callee = std::get_if<ast::Expr::Name>(&call->callee->v);
    if (!callee) return std::nullopt;
    std::string key = lw.prefix + callee->name;
    if (lw.refused.has(key) || !lw.sigs.has(key)) return std::nullopt;
    const Sig sig = *lw.sigs.find(key);
    if (sig.fails || sig.params.size() != call->args.size()) return std::nullopt;
    if (!tag_in(sig.ret, {TyTag::Int, TyTag::Bool, TyTag::Float})) return std::nullopt;
    for (const auto& a : call->args) {
        if (a.label || a.mutable_) return std::nullopt;
        const ast::Expr& e = a.value;
        bool lit = std::holds_alternative<ast::Expr::Int>(e.v) || std::holds_alternative<ast::Expr::Float>(e.v) ||
                   std::holds_alternative<ast::Expr::Bool>(e.v);
        if (!lit && !is_local_int(lw, e, false) && !offset_arg(lw, e)) return std::nullopt;
    }
    const auto& l = std::get<ast::Stmt::Let>(s.v);
    return ForkPlan{l.name, l.pos, &l.value, key, callee->name, callee->pos, expr_pos(l.value), call->args, sig.ret};
}

// Sends the whole run down the sequential path when `name ± k` would
// overflow, so the call's own arithmetic reports it in order.
void fork_guard(Lower& lw, const ast::Expr& a, int64_t seq) {
    const auto* b = offset_arg(lw, a);
    if (!b) return;
    int64_t k = *num::parse_int(std::get<ast::Expr::Int>(b->rhs->v).value);
    auto x = lw.lower_value(*b->lhs, Ty::Int());
    if (!x) return;
    int64_t over = b->op == ast::BinOp::Add
                       ? lw.op(Opcode::Gt, {x->id, lw.konst(INT64_MAX - k, Ty::Int())}, Ty::Bool())
                       : lw.op(Opcode::Lt, {x->id, lw.konst(INT64_MIN + k, Ty::Int())}, Ty::Bool());
    int64_t next = lw.new_block();
    lw.branch(over, seq, {}, next, {});
    lw.seal(next);
    lw.cur = next;
}

// The plan's call on this thread; a recursive call goes to the copy that never forks.
OptVal call_in_order(Lower& lw, const ForkPlan& p) {
    std::string saved = lw.fk.seq_target;
    if (p.callee_key == lw.fn_name) lw.fk.seq_target = p.callee_key;
    auto v = lw.lower_value(*p.value, std::nullopt);
    lw.fk.seq_target = saved;
    return v;
}

// The payoff word after a first call that started at t0: 1 when it was
// too quick to pay for forking, 0 when it was not.
void pay_note(Lower& lw, int64_t slot, int64_t t0) {
    // The word's address is made here: the in-order path is also reached
    // from before the run's own test.
    int64_t pay = global_addr(lw, slot);
    int64_t spent = lw.op(Opcode::Sub, {lw.call("rt.clock_ns", {}, Ty::Int()), t0}, Ty::Int());
    int64_t quick = lw.op(Opcode::Lt, {spent, lw.konst(FORK_PAY_NS, Ty::Int())}, Ty::Bool());
    int64_t word = lw.op(Opcode::Select, {quick, lw.konst(1, Ty::Int()), lw.konst(0, Ty::Int())}, Ty::Int());
    rawop(lw, Prim::Store64, {pay, word}, Ty::Unit());
}

void lower_fork_run(Lower& lw, const std::vector<ast::Stmt>& body, size_t from, size_t to) {
    std::vector<ForkPlan> plans;
    if (lw.threaded && to - from >= 2) {
        for (size_t i = from; i < to; i++) {
            auto p = fork_arg_ok(lw, body[i]);
            if (!p) break;
            plans.push_back(std::move(*p));
        }
    }
    // Calls that allocate keep each one's objects live at once: the peak
    // grows by what every forked call holds, for the time of the shortest.
    if (!lw.opts.off("forkalloc") && std::any_of(plans.begin(), plans.end(), [&](const ForkPlan& p) {
            bool unsure = lw.tk.unsure;
            fn_cost(lw, p.callee_key, 0);
            lw.tk.unsure = unsure;
            return lw.tk.allocating.has(p.callee_key);
        }))
        plans.clear();
    if (plans.size() < to - from) {
        for (size_t i = from; i < to && !lw.done(); i++) lw.lower_stmt(body[i]);
        return;
    }
    std::vector<std::string> keys;
    for (const auto& p : plans) {
        keys.push_back(lw.declare(p.bound_name, p.ret, zero_of(lw, p.ret)));
        uniq_declared(lw, p.bound_name);
    }
    bool recursive = false;
    for (const auto& p : plans) {
        if (p.callee_key != lw.fn_name) continue;
        recursive = true;
        auto& list = lw.fk.seq_list;
        if (std::find(list.begin(), list.end(), p.callee_key) == list.end()) {
            list.push_back(p.callee_key);
            lw.sigs.set(p.callee_key + SEQ_SUFFIX, *lw.sigs.find(p.callee_key));
        }
    }
    int64_t par = lw.new_block(), seq = lw.new_block(), join = lw.new_block();
    for (size_t k = 1; k < plans.size(); k++)
        for (const auto& a : plans[k].args) fork_guard(lw, a.value, seq);
    // The run's payoff word, 1 while its first call is too quick to pay
    // for starting the others: each turn times its first call, forked or
    // in order, and the next turn forks only after a slow one. A recursive
    // run is left out: its deepest turns are quick by nature, and each
    // fork there is one start.
    int64_t pay = -1;  // the word's global slot
    if (lw.opts.on("forkpay") && !recursive) {
        pay = new_global(lw, "fork.pay." + std::to_string(lw.fk.pay_sites++), Ty::Int());
        int64_t quick = rawop(lw, Prim::Load64, {global_addr(lw, pay)}, Ty::Int());
        int64_t look = lw.new_block();
        lw.branch(lw.op(Opcode::Ne, {quick, lw.konst(0, Ty::Int())}, Ty::Bool()), seq, {}, look, {});
        lw.seal(look);
        lw.cur = look;
    }
    int64_t ok = lw.call("rt.fork_ok", {lw.konst((int64_t)plans.size() - 1, Ty::Int())}, Ty::Bool());
    lw.branch(ok, par, {}, seq, {});
    lw.seal(par);
    lw.cur = par;
    std::vector<int64_t> handles;
    for (size_t k = 1; k < plans.size(); k++) {
        const ForkPlan& p = plans[k];
        std::string target = p.callee_key == lw.fn_name ? p.callee_key + SEQ_SUFFIX : p.callee_key;
        auto h = spawn_call(lw, target, p.fname, p.npos, p.args, p.cpos, p.lpos);
        if (!h) return;
        handles.push_back(h->id);
    }
    int64_t t0 = pay >= 0 ? lw.call("rt.clock_ns", {}, Ty::Int()) : -1;
    auto first = lw.lower_value(*plans[0].value, std::nullopt);
    if (!first) return;
    if (pay >= 0) pay_note(lw, pay, t0);
    lw.write_var(keys[0], lw.cur, first->id);
    for (size_t k = 1; k < plans.size(); k++) {
        const ForkPlan& p = plans[k];
        bool fl = p.ret.tag == TyTag::Float;
        Ty w = fl ? Ty::Int() : p.ret;
        int64_t at = lw.str_value("  at " + ast::place_text(lw.path, p.npos));
        int64_t word = lw.call("rt.task_try", {handles[k - 1], at, lw.konst(0, Ty::Int())}, w);
        int64_t failed = lw.call("rt.failed", {}, Ty::Bool());
        int64_t fail = lw.new_block(), good = lw.new_block(), next = lw.new_block();
        lw.branch(failed, fail, {}, good, {});
        lw.seal(fail);
        lw.seal(good);
        lw.cur = good;
        int64_t v = fl ? prim_op(lw, Prim::BitsFloat, {word}, Ty::Float()) : word;
        lw.write_var(keys[k], lw.cur, v);
        lw.jump(next, {});
        lw.cur = fail;
        lw.call("rt.err_take", {}, Ty::Str());
        auto again = call_in_order(lw, p);
        if (!again) return;
        lw.write_var(keys[k], lw.cur, again->id);
        lw.jump(next, {});
        lw.seal(next);
        lw.cur = next;
    }
    lw.jump(join, {});
    lw.seal(seq);
    lw.cur = seq;
    for (size_t k = 0; k < plans.size(); k++) {
        int64_t t0 = pay >= 0 && k == 0 ? lw.call("rt.clock_ns", {}, Ty::Int()) : -1;
        auto v = call_in_order(lw, plans[k]);
        if (!v) return;
        if (t0 >= 0) pay_note(lw, pay, t0);
        lw.write_var(keys[k], lw.cur, v->id);
    }
    lw.jump(join, {});
    lw.seal(join);
    lw.cur = join;
}

}  // namespace

bool fork_stmt(Lower& lw, const std::vector<ast::Stmt>& body, size_t i) {
    std::string m = fork_mark(lw, body[i]);
    if (m == "C") {
        // Lowered with the run's first statement; a body that holds the run
        // only from here (the tail of a split loop) runs it in order.
        size_t j = i;
        while (j > 0 && fork_mark(lw, body[j - 1]) == "C") j--;
        return j > 0 && fork_mark(lw, body[j - 1]) == "F";
    }
    if (m != "F") return false;
    size_t end = i + 1;
    while (end < body.size() && fork_mark(lw, body[end]) == "C") end++;
    lower_fork_run(lw, body, i, end);
    return true;
}

std::string fork_seq_call(const Lower& lw, const std::string& key) {
    if (!lw.fk.seq_target.empty() && key == lw.fk.seq_target) return key + SEQ_SUFFIX;
    return key;
}

void gen_fork_seqs(Lower& lw) {
    while (lw.fk.seq_built < lw.fk.seq_list.size()) {
        std::string key = lw.fk.seq_list[lw.fk.seq_built++];
        const ast::FnDecl* d = lw.fn_decl.find(key);
        if (!d) continue;
        ast::FnDecl f = *d;
        switch_file(lw, lw.fn_file.get_or(key, 0));
        size_t mark = lw.problems.size();
        std::string owner = f.owner ? prefix_name(f.owner->name, lw.prefix) : "";
        lw.fk.marks_off = true;
        lw.fk.seq_target = key;
        lw.lower_fn_as(f, key + SEQ_SUFFIX, key, owner);
        lw.fk.marks_off = false;
        lw.fk.seq_target.clear();
        // The function's own lowering reports its problems.
        lw.problems.resize(mark);
        if (lw.problem_files.size() > mark) lw.problem_files.resize(mark);
        switch_file(lw, 0);
    }
}

}  // namespace zyl::mir
