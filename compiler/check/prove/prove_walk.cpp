// The prover's walk: each function body once, top to bottom, carrying the
// facts through statements and expressions. At a call of a known top-level
// function it decides the callee's `requires` clauses; at every return point
// it decides the function's own `ensures` clauses.
#include "ast/walk.hpp"
#include "check/prove/prove.hpp"

namespace zyl::check {

// Walks each function once with a set of known facts and records which contract clauses are
// proved. walk_stmt takes the facts before a statement and returns those for the next one, while
// walk_expr returns nothing and only finds the calls and return points nested in an expression.
// Facts are passed by const reference and extended in copies, so what one branch learns does not
// reach its siblings. see_call decides a callee's clauses on the spot; see_return strikes failed
// goals from `holds`, and walk_fn records the survivors in `out`. Because walk_fn fills the state
// shared by one function's walk, it has to set it before walk_block starts.
ZYL_COPY_MEMBERS_DEFS(PvFacts)

namespace {

// A function without an owner still counts as a method when pv_top_level rejects it, so `fns`
// holds only ownerless functions that pass that test.
bool in_method_of(const ast::FnDecl& fn) { return fn.owner || !pv_top_level(fn); }

}  // namespace

// The call position keeps two calls of one function apart, and the clause position keeps two
// clauses of one call apart. The parts are joined as name, call, clause.
std::string proof_key(const std::string& name, const ast::Pos& at, const ast::Pos& contract) {
    return name + "@" + ast::pos_text(at) + "@" + ast::pos_text(contract);
}

// Carries no call position, because an `ensures` clause is decided once for the whole body.
std::string ensures_key(const std::string& name, const ast::Pos& contract) {
    return name + "@" + ast::pos_text(contract);
}

Proofs prove_fns(const std::vector<ast::FnDecl>& fns, const std::set<std::string>& unchecked_entry) {
    PvProver p;
    p.unchecked_entry = unchecked_entry;
    for (const auto& fn : fns) {
        // Method names are kept only as a set: inside a method a plain call by such a name is left
        // undecided, since it may not mean the top-level function.
        if (in_method_of(fn))
            p.methods.insert(fn.name);
        else
            p.fns[fn.name] = fn;
    }
    // Walking starts only when both tables are full, so a call finds its callee even if that is
    // declared further down.
    for (const auto& fn : fns) p.walk_fn(fn);
    return p.out;
}

// The part being skipped may contain return points that nobody looks at, so no goal may stay
// proved. It returns true so that callers can chain it behind the nesting test.
bool PvProver::too_deep() {
    holds.assign(holds.size(), false);
    return true;
}

void PvProver::walk_fn(const ast::FnDecl& fn) {
    if (!fn.body) return;
    in_method = in_method_of(fn);
    fn_name = fn.owner ? fn.owner->name + "." + fn.name : fn.name;
    // The whole body is scanned before the walk, so a name changed only further down, say at the
    // end of a loop body, gets no facts from the start.
    written = pv_written(*fn.body);
    PvFacts f = pv_empty();
    if (fn.receiver) pv_forget_in(f, "self");
    for (const auto& p : fn.params) {
        pv_forget_in(f, p.name);
        // A parameter that can change or be moved away gets no facts, since one that held at entry
        // might be false later.
        if (p.mutable_ || p.moved || written.has(p.name)) continue;
        f.names.insert(p.name);
        if (pv_int_type(p.ty))
            f.ints.insert(p.name);
        else if (pv_sized_type(p.ty))
            f.sized.insert(p.name);
    }
    // Functions inside traits and impls assume nothing; nor does one that
    // some path enters without checking its clauses: the program's entry,
    // a function with attributes (exported, a test) or one used as a value.
    bool checked_entry = fn.name != "main" && fn.attrs.empty() && !unchecked_entry.count(fn.name);
    // Each clause is assumed on top of the facts from the clauses before it. The `ensures` clauses
    // are left out because they are what the walk has to show.
    if (pv_top_level(fn) && checked_entry)
        for (const auto& c : fn.contracts)
            if (!c.is_ensures) f = pv_assume(f, c.cond, true, pv_direct());
    goals.clear();
    holds.clear();
    for (const auto& c : fn.contracts) {
        if (!c.is_ensures) continue;
        goals.push_back(c);
        // A clause that uses `old(...)` is never proved.
        holds.push_back(c.olds.empty());
    }
    // Turns off only the decisions in see_return; calls inside the body still have their
    // `requires` clauses decided.
    proving = !goals.empty() && pv_provable(fn);
    params = fn.params;
    ret_int = pv_ret_int(fn.ret);
    PvFacts end = walk_block(*fn.body, f, proving && fn.ret.has_value());
    // Without a return type, running off the end is an ordinary return point, so the goals are
    // decided with the facts left there.
    if (proving && !fn.ret) see_return(end, nullptr);
    // A row is written for each goal, proved or not, but only a proved one gets a key in
    // `out.ensures`.
    if (!fn.owner && pv_top_level(fn)) {
        for (size_t k = 0; k < goals.size(); k++) {
            bool ok = proving && holds[k];
            if (ok) out.ensures.add(ensures_key(fn.name, goals[k].pos));
            out.rows.push_back(ProofRow{"ensures", fn.name, goals[k].text, goals[k].pos, goals[k].pos, fn.name, ok});
        }
    }
    proving = false;
}

namespace {

// Whether a last statement in tail position is one whose value or leaving
// the walk follows; any other would end the body without a value.
bool ends_tail(const std::vector<ast::Stmt>& stmts) {
    // An empty block yields no value, so in tail position it counts as running off the end.
    if (stmts.empty()) return false;
    switch (stmts.back().kind()) {
        case ast::Stmt::Kind::Eval:
        case ast::Stmt::Kind::Return:
        case ast::Stmt::Kind::Unsafe:
        case ast::Stmt::Kind::Break:
        case ast::Stmt::Kind::Continue: return true;
        default: return false;
    }
}

}  // namespace

// Threads the facts from statement to statement. Only the last statement inherits `tail`: with
// three statements, i + 1 equals 3 only at i = 2.
PvFacts PvProver::walk_block(const std::vector<ast::Stmt>& stmts, const PvFacts& f, bool tail) {
    PvFacts g = f;
    for (size_t i = 0; i < stmts.size(); i++) g = walk_stmt(stmts[i], g, tail && i + 1 == stmts.size());
    // A program the checker has not seen may end a value-returning body
    // with a statement: a return point without a value.
    if (tail && !ends_tail(stmts)) see_return(g, nullptr);
    return g;
}

// Most kinds return the incoming facts unchanged, dropping what was learnt inside them, because
// nested code may not have run or its names may be out of scope.
PvFacts PvProver::walk_stmt(const ast::Stmt& s, const PvFacts& f, bool tail) {
    PvNest nest;
    if (nest.over() && too_deep()) return f;
    using K = ast::Stmt::Kind;
    switch (s.kind()) {
        case K::Let: {
            const auto& l = std::get<ast::Stmt::Let>(s.v);
            walk_expr(l.value, f);
            // With an `else`, the name may hold the value or a fallback, so nothing is recorded
            // about it.
            if (l.otherwise) {
                walk_else(*l.otherwise, f);
                return pv_forget(f, l.name);
            }
            return walk_let(f, l.name, l.mutable_, l.value);
        }
        // The facts survive an assignment because pv_written has already marked the target's
        // names, and walk_let and walk_fn give marked names no facts.
        case K::Assign: {
            const auto& a = std::get<ast::Stmt::Assign>(s.v);
            walk_expr(*a.target, f);
            walk_expr(a.value, f);
            return f;
        }
        case K::While: {
            const auto& w = std::get<ast::Stmt::While>(s.v);
            walk_expr(w.cond, f);
            // The body may rely on the condition, but the code after the loop may not rely on its
            // failure, as a `break` can leave while it still holds.
            walk_block(w.body, pv_assume(f, w.cond, true, pv_direct()), false);
            return f;
        }
        case K::For: {
            const auto& x = std::get<ast::Stmt::For>(s.v);
            walk_expr(*x.iter, f);
            walk_block(x.body, pv_loop(f, x.var, x.mutable_ || written.has(x.var), *x.iter), false);
            return f;
        }
        case K::Break:
        case K::Continue: return f;
        case K::Return: {
            const auto& r = std::get<ast::Stmt::Return>(s.v);
            if (r.value) walk_expr(*r.value, f);
            // The value is walked first, so that calls inside it are decided; a bare `return`
            // passes null and leaves `result` unbound.
            see_return(f, r.value ? &*r.value : nullptr);
            return f;
        }
        case K::Eval: {
            const ast::Expr& v = std::get<ast::Stmt::Eval>(s.v).value;
            if (tail) return walk_tail(v, f);
            if (const auto* i = std::get_if<ast::Expr::If>(&v.v)) {
                // After `if n < 0 { return 0 }` the next statement knows that n < 0 failed. If
                // some branch can fall through, control may arrive with its condition true, so the
                // old facts are kept. An `else` that falls through does no harm, as it too runs
                // only after each condition failed.
                PvFacts rest = walk_if(*i, f, false);
                // Past an `if` whose every branch leaves, each condition failed.
                return pv_all_leave(i->branches) ? rest : f;
            }
            walk_expr(v, f);
            return f;
        }
        case K::Handle: {
            const auto& h = std::get<ast::Stmt::Handle>(s.v);
            walk_expr(h.value, f);
            walk_else(*h.otherwise, f);
            return f;
        }
        case K::Defer: walk_stmt(*std::get<ast::Stmt::Defer>(s.v).stmt, f, false); return f;
        case K::With: {
            const auto& w = std::get<ast::Stmt::With>(s.v);
            walk_expr(*w.mutex, f);
            walk_block(w.body, pv_forget(f, w.var), false);
            return f;
        }
        // Passes `tail` on, so that the last value inside the block is treated as the function's
        // own result.
        case K::Unsafe: walk_block(std::get<ast::Stmt::Unsafe>(s.v).body, f, tail); return f;
        case K::LetTuple: {
            const auto& t = std::get<ast::Stmt::LetTuple>(s.v);
            walk_expr(t.value, f);
            PvFacts g = f;
            for (const auto& b : t.names) g = pv_forget(g, b.name);
            return g;
        }
        // The body sees the outer facts minus those on its own name and parameters, which may hide
        // outer ones. The name stays forgotten afterwards for the same reason.
        case K::LocalFn: {
            const ast::FnDecl& d = *std::get<ast::Stmt::LocalFn>(s.v).decl;
            PvFacts g = pv_forget(f, d.name);
            for (const auto& p : d.params) g = pv_forget(g, p.name);
            walk_block(d.body ? *d.body : std::vector<ast::Stmt>{}, g, false);
            return pv_forget(f, d.name);
        }
        case K::Select: {
            const auto& x = std::get<ast::Stmt::Select>(s.v);
            // The heads are walked once with the incoming facts, and each arm then starts from
            // those same facts, as no arm follows another.
            for (const auto& h : ast::select_heads(x.arms)) walk_expr(h, f);
            for (const auto& arm : x.arms) {
                const auto* r = std::get_if<ast::SelectOp::Recv>(&arm.op.v);
                walk_block(arm.body, r ? pv_forget(f, r->var) : f, false);
            }
            return f;
        }
    }
    return f;
}

// The value is read with `f`, not `g`: in `let x = x + 1` the right-hand x is still the old one,
// whose facts `g` has already dropped.
PvFacts PvProver::walk_let(const PvFacts& f, const std::string& name, bool mutable_, const ast::Expr& value) {
    PvFacts g = pv_forget(f, name);
    if (mutable_ || written.has(name)) return g;
    g.names.insert(name);
    if (pv_sized_expr(f, value)) {
        g.sized.insert(name);
        return g;
    }
    const ast::FnDecl* c = callee_of(value, f);
    bool ret_int_ = c && pv_ret_int(c->ret);
    // A name not known to be an integer keeps its place in `names` but gets no bounds, since the
    // comparisons below are about integers.
    if (!pv_is_int(f, value, pv_direct()) && !pv_lit_only(value) && !ret_int_) return g;
    g.ints.insert(name);
    PvVal v = pv_value(f, value, pv_direct());
    g.bounds[name] = PvIv{v.lo, v.hi};
    PvVal k = pv_key(g, name);
    if (!v.key.empty()) {
        // Two inequalities with offset 0, one each way, state an equality: after `let m = n`, m <=
        // n and n <= m, so what is learnt about one serves the other.
        g = pv_le(g, k, v, 0);
        g = pv_le(g, v, k, 0);
    }
    if (c) {
        auto env = pv_call_env(f, *c, std::get<ast::Expr::Call>(value.v).args);
        if (env) {
            // The callee's `result` is bound to the new name, so `let m = pick(n)` with `ensures
            // result >= 1` yields m >= 1. Clauses with `old(...)` are passed over.
            PvCx cx{false, *env};
            cx.env["result"] = PvBind{pv_key(g, name)};
            // What the callee promises holds after the call; its own
            // `requires` clauses are not assumed here.
            for (const auto& cl : c->contracts)
                if (cl.is_ensures && cl.olds.empty()) g = pv_assume(g, cl.cond, true, cx);
        }
    }
    return g;
}

// Gives null unless the call names a known top-level function directly and no local or method name
// could be meant instead. Fallible callees are refused too, as the call may yield an error rather
// than the result their clauses describe; see_call has no such test, because `requires` is decided
// before the call runs.
const ast::FnDecl* PvProver::callee_of(const ast::Expr& e, const PvFacts& f) const {
    const auto* call = std::get_if<ast::Expr::Call>(&e.v);
    if (!call) return nullptr;
    const auto* n = std::get_if<ast::Expr::Name>(&call->callee->v);
    if (!n || f.locals.count(n->name) || (in_method && methods.count(n->name))) return nullptr;
    auto it = fns.find(n->name);
    if (it == fns.end() || (it->second.ret && pv_fallible(*it->second.ret))) return nullptr;
    return &it->second;
}

// Pushes the tail position down into branches, so that each is its own return point with its own
// facts. For `if n < 0 { 0 } else { n }` and `ensures result >= 0`, the goal is decided once for 0
// and once for n with n < 0 known to have failed.
PvFacts PvProver::walk_tail(const ast::Expr& e, const PvFacts& f) {
    if (const auto* i = std::get_if<ast::Expr::If>(&e.v)) return walk_if(*i, f, true);
    if (const auto* m = std::get_if<ast::Expr::Match>(&e.v)) {
        walk_expr(*m->scrutinee, f);
        for (const auto& arm : m->arms) {
            PvFacts g = pv_pattern(f, arm.pat);
            if (arm.guard) walk_expr(*arm.guard, g);
            walk_block(arm.body, g, true);
        }
        return f;
    }
    walk_expr(e, f);
    see_return(f, &e);
    return f;
}

PvFacts PvProver::walk_if(const ast::Expr::If& e, const PvFacts& f, bool tail) {
    PvFacts rest = f;
    for (const auto& b : e.branches) {
        if (const auto* t = std::get_if<ast::Cond::Test>(&b.cond.v)) {
            walk_expr(t->value, rest);
            walk_block(b.body, pv_assume(rest, t->value, true, pv_direct()), tail);
            // Failed conditions pile up: with branches n < 0 and n == 0, the `else` body starts
            // knowing that both failed, hence n > 0. The returned facts hold after the `if` only
            // when every branch leaves.
            rest = pv_assume(rest, t->value, false, pv_direct());
        } else {
            // A binding branch has no condition to negate, so later branches learn nothing from
            // its failure.
            const auto& d = std::get<ast::Cond::Bind>(b.cond.v);
            walk_expr(d.value, rest);
            walk_block(b.body, pv_forget(rest, d.name), tail);
        }
    }
    if (e.els) {
        PvFacts g = rest;
        if (e.else_err) g = pv_forget(g, e.else_err->name);
        walk_block(*e.els, g, tail);
    } else if (tail) {
        // Falling through returns no value.
        see_return(rest, nullptr);
    }
    return rest;
}

void PvProver::walk_else(const ast::Else& e, const PvFacts& f) {
    switch (e.kind()) {
        case ast::Else::Kind::Fallback: walk_expr(std::get<ast::Else::Fallback>(e.v).value, f); break;
        case ast::Else::Kind::Leave: walk_stmt(*std::get<ast::Else::Leave>(e.v).stmt, f, false); break;
        case ast::Else::Kind::Handler: {
            const auto& h = std::get<ast::Else::Handler>(e.v);
            walk_block(h.body, h.err ? pv_forget(f, h.err->name) : f, false);
            break;
        }
    }
}

void PvProver::walk_args(const std::vector<ast::Arg>& args, const PvFacts& f) {
    for (const auto& a : args) walk_expr(a.value, f);
}

// Facts found inside an expression end with it. Any expression kind that binds a name or runs a
// part conditionally needs a case of its own here.
void PvProver::walk_expr(const ast::Expr& e, const PvFacts& f) {
    PvNest nest;
    if (nest.over() && too_deep()) return;
    using K = ast::Expr::Kind;
    switch (e.kind()) {
        case K::Call: {
            const auto& c = std::get<ast::Expr::Call>(e.v);
            walk_args(c.args, f);
            if (const auto* n = std::get_if<ast::Expr::Name>(&c.callee->v))
                see_call(n->name, n->pos, c.args, f);
            else
                walk_expr(*c.callee, f);
            break;
        }
        case K::Binary: {
            const auto& b = std::get<ast::Expr::Binary>(e.v);
            // In `n > 0 and f(n)`, a clause `requires n > 0` of f is decided with the left side
            // already assumed.
            walk_expr(*b.lhs, f);
            // The right side of `and` runs only when the left held, of `or`
            // only when it failed.
            if (b.op == ast::BinOp::And)
                walk_expr(*b.rhs, pv_assume(f, *b.lhs, true, pv_direct()));
            else if (b.op == ast::BinOp::Or)
                walk_expr(*b.rhs, pv_assume(f, *b.lhs, false, pv_direct()));
            else
                walk_expr(*b.rhs, f);
            break;
        }
        case K::If: walk_if(std::get<ast::Expr::If>(e.v), f, false); break;
        case K::Match: {
            const auto& m = std::get<ast::Expr::Match>(e.v);
            walk_expr(*m.scrutinee, f);
            for (const auto& arm : m.arms) {
                PvFacts g = pv_pattern(f, arm.pat);
                if (arm.guard) walk_expr(*arm.guard, g);
                walk_block(arm.body, g, false);
            }
            break;
        }
        // Clauses nest from left to right: each one sees the loop variables and filters of those
        // before it, and the element sees them all.
        case K::Comp: {
            const auto& c = std::get<ast::Expr::Comp>(e.v);
            PvFacts g = f;
            for (const auto& cl : c.clauses) {
                walk_expr(cl.iter, g);
                PvFacts h = pv_loop(g, cl.var, written.has(cl.var), cl.iter);
                for (const auto& b : cl.unpack) h = pv_forget(h, b.name);
                if (cl.cond) {
                    walk_expr(*cl.cond, h);
                    h = pv_assume(h, *cl.cond, true, pv_direct());
                }
                g = h;
            }
            walk_expr(*c.elem, g);
            if (c.value) walk_expr(**c.value, g);
            break;
        }
        case K::OrElse: {
            const auto& o = std::get<ast::Expr::OrElse>(e.v);
            walk_expr(*o.value, f);
            walk_else(*o.otherwise, f);
            break;
        }
        // The body keeps the outer facts for captured names, but the parameters may hide outer
        // names and are forgotten first.
        case K::Closure: {
            const auto& c = std::get<ast::Expr::Closure>(e.v);
            PvFacts g = f;
            for (const auto& p : c.params) g = pv_forget(g, p.name);
            walk_expr(*c.body, g);
            break;
        }
        default:
            // The remaining kinds hand the same facts to each child, which is right only while
            // they neither bind names nor guard a child with a condition.
            ast::for_each_child(
                e, [&](const ast::Expr& x) { walk_expr(x, f); }, [&](const ast::Stmt& x) { walk_stmt(x, f, false); });
            break;
    }
}

void PvProver::see_call(const std::string& name, const ast::Pos& at, const std::vector<ast::Arg>& args,
                        const PvFacts& f) {
    // A local or method name may hide the top-level function, so such a call gets neither a key
    // nor a row.
    if (f.locals.count(name) || (in_method && methods.count(name))) return;
    auto it = fns.find(name);
    if (it == fns.end()) return;
    const ast::FnDecl& c = it->second;
    auto env = pv_call_env(f, c, args);
    for (const auto& cl : c.contracts) {
        if (cl.is_ensures) continue;
        bool ok = false;
        // If the arguments could not be matched to the parameters, the clause still gets its row,
        // marked as not proved.
        if (env) {
            PvDec d = pv_decide(f, cl.cond, PvCx{false, *env});
            ok = d.v == 1 && d.safe;
        }
        if (ok) out.requires_.add(proof_key(c.name, at, cl.pos));
        out.rows.push_back(ProofRow{"requires", c.name, cl.text, cl.pos, at, fn_name, ok});
    }
}

// A goal is proved when it holds at every return point of the walk.
void PvProver::see_return(const PvFacts& f, const ast::Expr* value) {
    // A goal starts out as holding and can only be struck off, so a single return point where it
    // is not decided true is enough to lose it.
    if (!proving) return;
    PvCx cx{false, {}};
    for (const auto& p : params) {
        // A parameter that a local binding shadows here is not the value
        // the clause reads.
        if (p.mutable_ || p.moved || written.has(p.name) || f.shadowed.count(p.name)) continue;
        if (pv_int_type(p.ty)) {
            // The bounds are those at this return point, which can be tighter than at entry: past
            // `if n < 0 { return 0 }`, n is at least 0.
            PvIv b = pv_bounds(f, p.name);
            cx.env[p.name] = PvBind{PvVal{p.name, 0, b.lo, b.hi, true}};
        } else if (pv_sized_type(p.ty)) {
            cx.env[p.name] = PvBind{p.name};
        }
    }
    if (value && ret_int) {
        PvVal v = pv_value(f, *value, pv_direct());
        // The value has already been computed by the time the clause reads `result`, so it is
        // marked safe whatever pv_value reported.
        v.safe = true;
        cx.env["result"] = PvBind{v};
    }
    for (size_t k = 0; k < goals.size(); k++) {
        if (!holds[k]) continue;
        PvDec d = pv_decide(f, goals[k].cond, cx);
        if (d.v != 1 || !d.safe) holds[k] = false;
    }
}

}  // namespace zyl::check
