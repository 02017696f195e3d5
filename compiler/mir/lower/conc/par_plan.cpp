// Planning a parallel loop: whether its iterations can run as chunks on the
// worker pool, what each chunk captures and reduces, and what one iteration
// costs, with the callees the body calls costed from their own bodies.
#include <algorithm>

#include "ast/loop_scan.hpp"
#include "mir/lower/control/control.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/conc/par.hpp"
#include "mir/lower/data/structs.hpp"
#include "mir/opt/switch_words.hpp"
#include "host/text.hpp"

namespace zyl::mir {

// Judges whether a loop's body can be cut into chunks, and fills a ParLoop with its captures,
// accumulators, builds and cost, or leaves the reason against it in `lw.tk.why`. par_plan checks
// the iterable, then the body as a whole, then the names it uses, and costs the body last. Costing
// goes through callee_work and fn_cost, which call each other down the call graph and keep their
// results in `lw.tk`. The flag `lw.tk.unsure` is shared by that walk: it is cleared before costing
// and read after it. Sums and products stop at COST_CAP instead of wrapping.
int64_t cost_add(int64_t a, int64_t b) {
    int64_t r;
    if (__builtin_add_overflow(a, b, &r) || r > COST_CAP) return COST_CAP;
    return r;
}

// Tests for overflow before `r` is compared, so a large cost times a large multiplicity gives
// COST_CAP and not a wrapped, small number.
int64_t cost_mul(int64_t a, int64_t b) {
    int64_t r;
    if (__builtin_mul_overflow(a, b, &r) || r > COST_CAP) return COST_CAP;
    return r;
}

namespace {

constexpr int64_t LOOPING_FLOOR = 4096;
// Functions the body calls have depth 0, so the bodies of depths 0 to 3 are scanned and a call at
// depth 4 gets LOOPING_FLOOR.
constexpr int64_t COST_DEPTH = 3;

// Returns nullopt so that a check can record its reason and leave par_plan in one statement.
std::optional<ParLoop> decline(Lower& lw, const std::string& why) {
    lw.tk.why = why;
    return std::nullopt;
}

std::string tick_par_plan(const std::string& n) { return "`" + n + "`"; }

// Names the body reads, assigns, or writes an element or a field of.
std::vector<std::string> used_names(const ast::LoopScan& sc) {
    std::vector<std::string> out = sc.touched.keys();
    for (const auto& n : sc.muts.keys())
        if (!sc.touched.has(n)) out.push_back(n);
    // Sorting fixes the order of the captures, and also which reason is reported when several
    // names would each bar the loop.
    text::sort(out);
    return out;
}

// The roots of element writes whose lists are maps or sets: chunks would
// change one table at once.
void table_writes(const std::vector<ast::Stmt>& body, OrderedSet& out, int depth);

void table_writes_stmt(const ast::Stmt& st, OrderedSet& out, int depth) {
    if (depth > 200) return;
    if (const auto* a = std::get_if<ast::Stmt::Assign>(&st.v)) {
        // Only an element write counts: `m[k] = v` adds the root `m`, while an assignment to a
        // plain name or a field adds nothing.
        if (a->target->kind() == ast::Expr::Kind::Index)
            if (auto r = ast::field_root(*a->target)) out.add(*r);
        return;
    }
    if (const auto* w = std::get_if<ast::Stmt::While>(&st.v)) return table_writes(w->body, out, depth + 1);
    if (const auto* f = std::get_if<ast::Stmt::For>(&st.v)) return table_writes(f->body, out, depth + 1);
    if (const auto* e = std::get_if<ast::Stmt::Eval>(&st.v)) {
        if (const auto* i = std::get_if<ast::Expr::If>(&e->value.v)) {
            for (const auto& br : i->branches) table_writes(br.body, out, depth + 1);
            if (i->els) table_writes(*i->els, out, depth + 1);
        }
        if (const auto* m = std::get_if<ast::Expr::Match>(&e->value.v))
            for (const auto& arm : m->arms) table_writes(arm.body, out, depth + 1);
    }
}

void table_writes(const std::vector<ast::Stmt>& body, OrderedSet& out, int depth) {
    for (const auto& st : body) table_writes_stmt(st, out, depth);
}

// A `break` in a branch of the body leaves the whole loop, which a chunk
// can't do for the others.
bool breaks_out(const std::vector<ast::Stmt>& body, int depth) {
    // Nesting too deep to follow counts as a `break`, which keeps the loop in order.
    if (depth > 200) return true;
    for (const auto& st : body) {
        if (st.kind() == ast::Stmt::Kind::Break) return true;
        const auto* e = std::get_if<ast::Stmt::Eval>(&st.v);
        // Nested `for` and `while` statements are passed over here, since a `break` inside them
        // ends only that inner loop.
        if (!e) continue;
        if (const auto* i = std::get_if<ast::Expr::If>(&e->value.v)) {
            for (const auto& br : i->branches)
                if (breaks_out(br.body, depth + 1)) return true;
            if (i->els && breaks_out(*i->els, depth + 1)) return true;
        }
        if (const auto* m = std::get_if<ast::Expr::Match>(&e->value.v))
            for (const auto& arm : m->arms)
                if (breaks_out(arm.body, depth + 1)) return true;
    }
    return false;
}

// Whether an iteration may allocate other than the values it pushes onto
// the lists the loop builds: those are the result in any order, but other
// objects would be live in every chunk at once.
bool allocs_past_builds(const std::vector<ast::Stmt>& body, const std::vector<ParBuild>& builds) {
    // A fresh scan, because the plan's own scan covers the pushes too. For a push onto a build
    // only its conditions and the pushed value are scanned, so the push itself doesn't count but
    // an object made for its argument does.
    ast::LoopScan sc = ast::new_scan();
    for (const auto& st : body) {
        std::vector<const ast::Expr*> conds;
        const auto* m = build_push(st, &conds);
        if (m && is_build(builds, name_of(*m->recv))) {
            for (const auto* c : conds) ast::scan_expr(sc, *c);
            ast::scan_expr(sc, m->args[0].value);
        } else {
            ast::scan_stmt(sc, st, 0);
        }
    }
    return sc.allocs;
}

}  // namespace

// Gives an empty string for an expression that is not a plain name, so callers need no separate
// test.
std::string name_of(const ast::Expr& e) {
    if (const auto* n = std::get_if<ast::Expr::Name>(&e.v)) return n->name;
    return "";
}

// The fewest iterations worth sharing out, rounded up and never below 2. With a total of 1048576
// and work 10 it is 104858. Without a total, work 100 needs 656 iterations, and work of 4096 or
// more needs just 2.
int64_t par_need(int64_t work, int64_t total) {
    int64_t per = std::max<int64_t>(work, 1);
    if (total > 0) return std::max<int64_t>((total + per - 1) / per, 2);
    if (per >= 4096) return 2;
    return (65536 + per - 1) / per;
}

// True only if both ends are literals and the range is certainly too short: with work 100 and no
// total, 0..500 is short because par_need asks for 656. Other ranges give false, since their
// length isn't known here.
bool short_range(const ast::Expr& iter, int64_t work, int64_t total) {
    const auto* r = std::get_if<ast::Expr::Range>(&iter.v);
    if (!r) return false;
    auto a = literal_end(r->lo), b = literal_past(*r);
    return a && b && *b - *a < par_need(work, total);
}

// The stored-to name must resolve to a local whose element type is a float; an unresolved name or
// unknown type gives false.
bool lanes_store(Lower& lw, const std::vector<ast::Stmt>& body, const std::string& var) {
    std::string n = ast::lanes_target(body, var);
    if (n.empty()) return false;
    auto key = lw.lookup(n);
    if (!key) return false;
    auto e = lw.var_ty.get_or(*key, Ty::Unknown()).elem();
    return e && e->is_float();
}

// Zero makes par_need use its own fallback, which suits a cost that is only an estimate. An exact
// cost gets a fixed total, 16 times larger when the body is a lanes store.
int64_t plan_total(const ParLoop& p) {
    if (!p.exact) return 0;
    return p.lanes ? 16777216 : 1048576;
}

// `heavy` can come from a loop in the body alone, whatever its cost, so the work is tested as
// well.
bool big_build(const ParLoop& p) { return !p.builds.empty() && p.heavy && p.work >= 4096; }

int64_t callee_work(Lower& lw, const ast::LoopScan& sc, const std::string& pre, int64_t depth) {
    int64_t total = 0;
    for (size_t k = 0; k < sc.callees.size(); k++) {
        // A callee without a recorded multiplicity counts once. One that costs 50 with
        // multiplicity 10 adds 500.
        int64_t m = k < sc.callee_mult.size() ? sc.callee_mult[k] : 1;
        total = cost_add(total, cost_mul(fn_cost(lw, pre + sc.callees[k], depth), m));
        if (total >= COST_CAP) return COST_CAP;
    }
    return total;
}

// Reads the marks that fn_cost leaves in `lw.tk.allocating`, so callee_work must have run on the
// same scan first: a callee not yet costed looks as if it doesn't allocate.
bool calls_allocating(Lower& lw, const ast::LoopScan& sc, const std::string& pre) {
    return std::any_of(sc.callees.begin(), sc.callees.end(),
                       [&](const std::string& c) { return lw.tk.allocating.has(pre + c); });
}

int64_t fn_cost(Lower& lw, const std::string& key, int64_t depth) {
    // A remembered cost that was inexact raises `unsure` again; otherwise a second caller would
    // take the same figure for exact.
    if (const int64_t* c = lw.tk.costs.find(key)) {
        if (lw.tk.inexact.has(key)) lw.tk.unsure = true;
        return *c;
    }
    // The function is already being costed further up, so the call is recursive. Returning a fixed
    // cost here is what ends the recursion.
    if (lw.tk.costing.has(key)) {
        lw.tk.unsure = true;
        return LOOPING_FLOOR;
    }
    // The body isn't looked at, so the function is assumed to allocate. The cost is not stored, so
    // a later call from a shallower depth can still scan it.
    if (depth > COST_DEPTH) {
        lw.tk.unsure = true;
        lw.tk.allocating.add(key);
        return LOOPING_FLOOR;
    }
    const ast::FnDecl* f = lw.fn_decl.find(key);
    if (!f || !f->body) {
        lw.tk.unsure = true;
        return 0;
    }
    lw.tk.costing.add(key);
    ast::LoopScan sc = ast::new_scan();
    ast::scan_block(sc, *f->body, 0);
    // Cutting the function's own name off its key leaves the prefix for its callees: key `m.f`
    // with name `f` gives `m.`.
    std::string pre = key.size() >= f->name.size() ? key.substr(0, key.size() - f->name.size()) : "";
    // The flag is cleared so that after callee_work it speaks for this function alone. If the
    // function turns out exact, the saved value comes back, so doubt raised by an earlier callee
    // isn't lost.
    bool saved = lw.tk.unsure;
    lw.tk.unsure = false;
    int64_t w = cost_add(sc.work, callee_work(lw, sc, pre, depth + 1));
    if (sc.allocs || calls_allocating(lw, sc, pre)) lw.tk.allocating.add(key);
    if (lw.tk.unsure || sc.loops || sc.allocs) {
        lw.tk.inexact.add(key);
        lw.tk.unsure = true;
    } else {
        lw.tk.unsure = saved;
    }
    // The scan can't tell how often a loop runs, so a looping body that adds up to 30 is still
    // costed at 4096.
    if (sc.loops && w < LOOPING_FLOOR) w = LOOPING_FLOOR;
    lw.tk.costing.remove(key);
    w = std::min(w, COST_CAP);
    lw.tk.costs.set(key, w);
    return w;
}

// The body changes the captured list n only by calling methods on its
// elements (`xs[i].m()`), and each is a method of the element's record
// that reads its receiver: the chunks only read the list.
bool elem_calls_read(Lower& lw, const ast::LoopScan& sc, const std::string& n, const Ty& ty) {
    if (!lw.opts.on("parelemcall") || sc.muts_other.has(n)) return false;
    auto e = ty.elem();
    if (!e || e->tag != TyTag::Struct) return false;
    for (const auto& c : sc.elem_methods) {
        if (c.root != n) continue;
        const ast::FnDecl* f = lw.fn_decl.find(e->name() + "." + c.method);
        // A method that can't be found, has no receiver, or takes it as mutable or moved might
        // change the element, so the list is refused.
        if (!f || !f->receiver || f->receiver->mutable_ || f->receiver->moved) return false;
    }
    return true;
}

// What the methods called on elements of captured lists of records cost,
// as calls by name do.
int64_t elem_method_work(Lower& lw, const ast::LoopScan& sc) {
    int64_t total = 0;
    for (const auto& c : sc.elem_methods) {
        auto key = lw.lookup(c.root);
        if (!key) continue;
        auto e = lw.var_ty.get_or(*key, Ty::Unknown()).elem();
        // Calls whose root is not a local list of records, or whose method has no declaration, add
        // nothing to the cost.
        if (!e || e->tag != TyTag::Struct || !lw.fn_decl.has(e->name() + "." + c.method)) continue;
        total = cost_add(total, cost_mul(fn_cost(lw, e->name() + "." + c.method, 0), c.mult));
        if (total >= COST_CAP) return COST_CAP;
    }
    return total;
}

// Returns a plan or nullopt. An empty `why` beside nullopt means threading is off or the loop
// already sits inside a chunk; the other refusals in this function set a reason.
std::optional<ParLoop> par_plan(Lower& lw, const std::string& var, const ast::Expr& iter,
                                const std::vector<ast::Stmt>& body, const ast::Pos& pos) {
    lw.tk.why = "";
    if (!lw.threaded || lw.tk.in_chunk) return std::nullopt;
    ParLoop p;
    p.var = var;
    if (const auto* r = std::get_if<ast::Expr::Range>(&iter.v)) {
        if (!par_range(lw, *r))
            return decline(lw, "the loop is not `lo..hi` (an open range, or an inclusive one whose end may be the "
                               "largest int)");
    } else if (const auto* n = std::get_if<ast::Expr::Name>(&iter.v)) {
        if (!var.empty() && var[0] == '(') return decline(lw, "the loop is not over `lo..hi` or a list variable");
        auto key = lw.lookup(n->name);
        // A field named bare reads as `self.f`, which the check already
        // warned about in its own words.
        if (!key && !lw.self_ty.empty() && slot_of(lw, lw.self_ty, n->name) >= 0)
            return decline(lw, "the loop is not over `lo..hi` or a list variable");
        if (!key) return decline(lw, "the loop is over " + tick_par_plan(n->name) + ", which is not a local list");
        auto e = lw.var_ty.get_or(*key, Ty::Unknown()).elem();
        // A comprehension's bound iterable that is no list (a generator, a
        // map's keys) is not over a list variable either.
        if (!e && n->name.rfind("#pariter", 0) == 0)
            return decline(lw, "the loop is not over `lo..hi` or a list variable");
        if (!e) return decline(lw, tick_par_plan(n->name) + " is not a list");
        // A chunk binds each element as `x := list[k]`, which a list of
        // lists gives as well as a list of words.
        bool nested = e->tag == TyTag::List && !lw.opts.on("parnested");
        if (nested || iter_mutated(body, iter, true))
            return decline(lw, "the list " + tick_par_plan(n->name) + " is nested or changed in the body");
        p.over_list = true;
    } else {
        return decline(lw, "the loop is not over `lo..hi` or a list variable");
    }
    ast::LoopScan sc = ast::new_scan();
    ast::scan_block(sc, body, 0);
    if (sc.blocked) return decline(lw, "the body has " + sc.reason);
    if (breaks_out(body, 0)) return decline(lw, "the body has `break` out of the loop");
    if (!lw.self_ty.empty()) {
        // A callee list that has reached its limit may lack some calls, and a method of `self`
        // among them would go unnoticed.
        if (sc.callees.size() >= ast::MAX_CALLEES)
            return decline(lw, "the body makes too many calls to check for methods of `self`");
        for (const auto& c : sc.callees) {
            // A local of the same name hides the method, so such a call is no reason to refuse.
            if (lw.lookup(c)) continue;
            std::string key = lw.self_ty + "." + c;
            if (lw.sigs.has(key) || lw.refused.has(key) || lw.fn_decl.has(key) || lw.gen.fns.has(key))
                return decline(lw, "the body calls " + tick_par_plan(c) + ", a method of `self`");
        }
    }
    // Must come before the loop over the names: builds are skipped there, and would otherwise be
    // refused as captured lists that the body changes.
    p.builds = par_builds(lw, sc, body, var);
    OrderedSet tables;
    table_writes(body, tables, 0);
    for (const auto& n : used_names(sc)) {
        if (n == var || is_build(p.builds, n)) continue;
        Ty ty = Ty::Unknown();
        bool field = false;
        if (auto key = lw.lookup(n)) {
            if (lw.tk.handles.has(lw.fn_name + "|" + *key))
                return decline(lw, "the body uses " + tick_par_plan(n) + ", whose type or kind a chunk can't capture");
            ty = lw.var_ty.get_or(*key, Ty::Unknown());
        } else if (!lw.self_ty.empty() && slot_of(lw, lw.self_ty, n) >= 0) {
            const auto* slots = lw.structs.find(lw.self_ty);
            ty = (*slots)[(size_t)slot_of(lw, lw.self_ty, n)].second;
            field = true;
        } else {
            // Neither a visible variable nor a field of `self`, for instance a local of the body,
            // so there is nothing to capture.
            continue;
        }
        // The scan's sets go by name alone, so uses of the outer variable couldn't be told from
        // uses of the body's own.
        if (sc.decls.has(n)) return decline(lw, "the body declares " + tick_par_plan(n) + ", which an outer variable also has");
        if (ty.is_unknown() || ty.is_unit() || (tables.has(n) && ty.tag != TyTag::List))
            return decline(lw, "the body uses " + tick_par_plan(n) + ", whose type or kind a chunk can't capture");
        bool summed = sc.sums.has(n);
        if (field && (summed || sc.writes.has(n))) return decline(lw, "the body assigns the field " + tick_par_plan(n) + " of `self`");
        // A comprehension's own list has a made-up name the user never wrote.
        if (sc.muts.has(n) && ty.tag == TyTag::List && n.rfind("#comp", 0) == 0)
            return decline(lw, "the comprehension's elements are of a kind a chunk can't build on its own");
        if (sc.muts.has(n) && ty.tag == TyTag::List && !elem_calls_read(lw, sc, n, ty))
            return decline(lw, "the body changes the captured list " + tick_par_plan(n) +
                                   " (`push`, a method call on it or its elements, or a `mut` argument)");
        // Chunks add up partial sums, which gives the right total only for an `int` the body
        // touches in a single `+=`. A read would see one chunk's part, and a second `+=` makes the
        // count 2 and is refused.
        if (summed) {
            if (ty.tag != TyTag::Int || sc.sums.get_or(n, 0) != 1 || sc.reads.has(n) || sc.writes.has(n))
                return decline(lw, tick_par_plan(n) + " is updated by more than one `+=`, is read, or is not an `int`");
            p.accs.push_back(n);
        } else if (sc.writes.has(n)) {
            return decline(lw, "the body assigns the outer variable " + tick_par_plan(n));
        }
        if (ty.tag != TyTag::List && ty.tag == TyTag::Atomic) p.has_atomic = true;
        Cap cap{n, ty, std::nullopt, std::nullopt};
        // Known bounds of an outer `int` travel with its capture; an accumulator is left out
        // because the loop changes it.
        if (auto key = lw.lookup(n); key && ty.tag == TyTag::Int && !summed && !field)
            if (const auto* f = lw.tk.floors.find(*key)) {
                cap.floor = f->first;
                cap.ceiling = f->second;
            }
        p.caps.push_back(cap);
    }
    if ((int64_t)p.accs.size() > MAX_ACCS || (p.has_atomic && !p.accs.empty()))
        return decline(lw, "more than three `+=` accumulators, or an atomic with one");
    if (p.over_list) {
        auto key = lw.lookup(name_of(iter));
        if (!key) return decline(lw, "the list is not a local");
        p.caps.push_back(Cap{"__plist", lw.var_ty.get_or(*key, Ty::Unknown()), std::nullopt, std::nullopt});
    }
    // Cleared just before costing, as `exact` below reads what callee_work and elem_method_work
    // leave in it.
    lw.tk.unsure = false;
    int64_t cw = callee_work(lw, sc, lw.prefix, 0);
    if (lw.opts.on("parelemcall")) cw = cost_add(cw, elem_method_work(lw, sc));
    // The extra 1 keeps the work above zero even for an empty body. A body of 20 that calls a
    // function of cost 30 with multiplicity 2 comes to 81.
    p.work = cost_add(cost_add(sc.work, 1), cw);
    p.heavy = sc.loops || cw >= 4096;
    p.exact = !sc.loops && !sc.allocs && !lw.tk.unsure;
    p.lanes = !p.over_list && lanes_store(lw, body, var);
    p.calls = sc.calls && (!sc.callees.empty() || p.builds.empty());
    // The plan takes the body together with the names, prefix, aliases and `self` type it was read
    // under, since it can be kept in `lw.tk.pars` after this call returns.
    p.body = body;
    p.pos = pos;
    p.fn_name = lw.fn_name;
    p.prefix = lw.prefix;
    p.file = lw.file;
    p.aliases = lw.aliases;
    p.self_ty = lw.self_ty;
    p.slow = sc.slow;
    // A full callee list counts as allocating because calls may be missing from it. The marks
    // calls_allocating reads were set by callee_work above.
    p.allocs = sc.callees.size() >= ast::MAX_CALLEES || calls_allocating(lw, sc, lw.prefix) ||
               allocs_past_builds(body, p.builds);
    return p;
}

}  // namespace zyl::mir
