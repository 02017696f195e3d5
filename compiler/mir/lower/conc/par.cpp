// A parallel loop at run time: the range goes to the worker pool in chunks
// when the runtime finds that worth it, the loop runs in order otherwise,
// and whenever the chunks did not all succeed the loop runs again in order
// from its starting state, so that results and traps are the in-order ones.
// The chunk functions "task.K" are built from the plans after the round's
// functions are lowered.
#include <limits>
#include <map>

#include "ast/loop_scan.hpp"
#include "host/num.hpp"
#include "mir/lower/control/control.hpp"
#include "mir/lower/collections/flat.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/conc/par.hpp"
#include "mir/lower/data/structs.hpp"
#include "mir/lower/core/subsystems.hpp"
#include "mir/lower/conc/tasks.hpp"
#include "mir/lower/core/tree.hpp"
#include "mir/lower/own/unique.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

ZYL_COPY_MEMBERS_DEFS(ParLoop)

// An end of a range written as an integer literal (its decimal text).
std::optional<int64_t> literal_end(const std::optional<Box<ast::Expr>>& e) {
    if (!e) return std::nullopt;
    const auto* k = std::get_if<ast::Expr::Int>(&(*e)->v);
    if (!k) return std::nullopt;
    return num::parse_int(k->value);
}

std::optional<int64_t> literal_past(const ast::Expr::Range& r) {
    auto b = literal_end(r.hi);
    if (!b || !r.inclusive) return b;
    if (*b == std::numeric_limits<int64_t>::max()) return std::nullopt;
    return *b + 1;
}

bool par_range(const Lower& lw, const ast::Expr::Range& r) {
    if (!r.lo || !r.hi) return false;
    return !r.inclusive || (lw.opts.on("inclpar") && ast::inclusive_end(**r.lo, **r.hi) != ast::InclEnd::No);
}

namespace {

constexpr int64_t T_ARGS = 80;
constexpr int64_t BIG_BUILD_NEED = 16384;
constexpr int64_t CALL_WORK = 4096;
constexpr int64_t HEAVY_CHUNK_WORK = 65536;

ast::Expr name_expr(const std::string& n, const ast::Pos& pos) { return ast::Expr{ast::Expr::Name{n, pos}}; }

ast::Expr range_of(const std::string& lo, const std::string& hi, const ast::Pos& pos) {
    ast::Expr::Range r;
    r.lo = Box<ast::Expr>(name_expr(lo, pos));
    r.hi = Box<ast::Expr>(name_expr(hi, pos));
    r.inclusive = false;
    r.pos = pos;
    return ast::Expr{std::move(r)};
}

// A chunk's bound raised to at least k (`past` Lt) or lowered to at most k
// (Gt). The runtime hands out parts of the range only, so the branch is
// never taken; it gives the body's ranges what the loop in order knows
// from its literal ends (an index that stays small, or is never
// negative, needs no overflow check and divides the cheap way).
int64_t chunk_bound(Lower& lw, const std::string& name, int64_t v, int64_t k, Opcode past) {
    std::string key = lw.declare(name, Ty::Int(), v);
    int64_t kv = lw.konst(k, Ty::Int());
    int64_t set = lw.new_block(), join = lw.new_block();
    lw.branch(lw.op(past, {v, kv}, Ty::Bool()), set, {}, join, {});
    lw.seal(set);
    lw.cur = set;
    lw.write_var(key, lw.cur, kv);
    lw.jump(join, {});
    lw.seal(join);
    lw.cur = join;
    return lw.read_var(key, lw.cur);
}

bool float_word(const Ty& t) { return t.tag == TyTag::Float || t.tag == TyTag::F32; }

void warn_in_order(Lower& lw, const ast::Stmt::For& f) {
    const std::string& why = lw.tk.why;
    // The check already warned about loops that are not over `lo..hi` or a
    // list, inclusive and open ranges among them, and about refused bodies.
    if (why.empty() || lw.tk.in_chunk || why.rfind("the body has", 0) == 0 || why.rfind("the loop is not", 0) == 0)
        return;
    std::string line = ast::place_text(lw.path, f.pos) + ": warning[conc.par.13]: `par for " + f.var +
                       "` runs in order: " + why;
    for (const auto& r : lw.remarks)
        if (r == line) return;
    lw.remarks.push_back(line);
}

// The value of capture c in the holding function; none when it is lost.
std::optional<int64_t> cap_value(Lower& lw, const Cap& c) {
    if (auto key = lw.lookup(c.name)) return lw.read_var(*key, lw.cur);
    if (lw.self_ty.empty()) return std::nullopt;
    int64_t s = slot_of(lw, lw.self_ty, c.name);
    if (s < 0) return std::nullopt;
    int64_t self = lw.self_val;
    if (auto key = lw.lookup("self")) self = lw.read_var(*key, lw.cur);
    if (self < 0) return std::nullopt;
    return load(lw, self, s, c.ty);
}

// Roots of the places the body assigns through indexing: the captured lists
// whose elements the chunks write.
void written_lists(const std::vector<ast::Stmt>& body, OrderedSet& out, int depth);

void written_stmt(const ast::Stmt& st, OrderedSet& out, int depth) {
    if (depth > 200) return;
    if (const auto* a = std::get_if<ast::Stmt::Assign>(&st.v)) {
        if (a->target->kind() != ast::Expr::Kind::Name)
            if (auto r = ast::field_root(*a->target)) out.add(*r);
        return;
    }
    if (const auto* w = std::get_if<ast::Stmt::While>(&st.v)) return written_lists(w->body, out, depth + 1);
    if (const auto* f = std::get_if<ast::Stmt::For>(&st.v)) return written_lists(f->body, out, depth + 1);
    if (const auto* e = std::get_if<ast::Stmt::Eval>(&st.v)) {
        if (const auto* i = std::get_if<ast::Expr::If>(&e->value.v)) {
            for (const auto& br : i->branches) written_lists(br.body, out, depth + 1);
            if (i->els) written_lists(*i->els, out, depth + 1);
        }
        if (const auto* m = std::get_if<ast::Expr::Match>(&e->value.v))
            for (const auto& arm : m->arms) written_lists(arm.body, out, depth + 1);
    }
}

void written_lists(const std::vector<ast::Stmt>& body, OrderedSet& out, int depth) {
    for (const auto& st : body) written_stmt(st, out, depth);
}

// A copy of each captured list the chunks write into, taken before they
// start: a failed run puts the lists back before the loop runs again.
struct Saved {
    int64_t list = -1;
    int64_t copy = -1;
    int64_t levels = 0;
    int64_t width = 8;
    int64_t flat = -1;  // rows of in-place records: 1 when they hold references
};

std::vector<Saved> save_written(Lower& lw, const ParLoop& p, const std::vector<std::pair<Cap, int64_t>>& vals) {
    OrderedSet roots;
    written_lists(p.body, roots, 0);
    std::vector<Saved> out;
    for (const auto& [c, v] : vals) {
        if (!roots.has(c.name) || c.ty.tag != TyTag::List) continue;
        Saved s;
        s.list = v;
        Ty inner = c.ty.e();
        while (inner.tag == TyTag::List) {
            s.levels++;
            inner = inner.e();
        }
        s.width = inner.elem_bytes();
        if (auto st = flat_struct_of(lw, inner)) {
            s.width = 8 * (int64_t)flat_slots(lw, *st).size();
            s.flat = flat_has_refs(lw, *st) ? 1 : 0;
        }
        s.copy = lw.call("rt.par_save",
                         {v, lw.konst(s.levels, Ty::Int()), lw.konst(s.width, Ty::Int()), lw.konst(s.flat, Ty::Int())},
                         Ty::Int());
        out.push_back(s);
    }
    return out;
}

// A body no iteration of which can fail: elements of captured lists of
// numbers or truth values read and written at the loop's own index (their
// lengths checked once before the chunks start), literals, names,
// comparisons of numbers and truth values, float arithmetic, `let`s and
// `if`s of those. Nothing of the program runs in it (a comparison of
// records would call its `cmp` or `eq`, which may trap). No chunk of such a
// loop fails, so nothing need put its lists back: they go uncopied.
struct SafeBody {
    const ParLoop& p;
    OrderedSet indexed;  // the lists read or written at the index
    std::map<std::string, std::optional<TyTag>> lets;  // a let's scalar kind, if known

    const Cap* cap(const std::string& n) const {
        for (const auto& c : p.caps)
            if (c.name == n) return &c;
        return nullptr;
    }
    static std::optional<TyTag> scalar(TyTag t) {
        if (t == TyTag::Int || t == TyTag::Float || t == TyTag::F32 || t == TyTag::Bool) return t;
        return std::nullopt;
    }
    // A captured list of plain scalars at the loop's index: its name.
    std::optional<std::string> at_index(const ast::Expr& e) const {
        const auto* ix = std::get_if<ast::Expr::Index>(&e.v);
        if (!ix) return std::nullopt;
        const auto* l = std::get_if<ast::Expr::Name>(&ix->recv->v);
        const auto* k = std::get_if<ast::Expr::Name>(&ix->index->v);
        if (!l || !k || k->name != p.var || lets.count(l->name)) return std::nullopt;
        const Cap* c = cap(l->name);
        if (!c || c->ty.tag != TyTag::List || !scalar(c->ty.e().tag)) return std::nullopt;
        return l->name;
    }
    // The built-in scalar type of e, when it has one that is known here.
    std::optional<TyTag> kind(const ast::Expr& e) const {
        if (std::holds_alternative<ast::Expr::Int>(e.v)) return TyTag::Int;
        if (std::holds_alternative<ast::Expr::Float>(e.v)) return TyTag::Float;
        if (std::holds_alternative<ast::Expr::Bool>(e.v)) return TyTag::Bool;
        if (const auto* n = std::get_if<ast::Expr::Name>(&e.v)) {
            if (n->name == p.var) return TyTag::Int;
            if (auto it = lets.find(n->name); it != lets.end()) return it->second;
            const Cap* c = cap(n->name);
            return c ? scalar(c->ty.tag) : std::nullopt;
        }
        if (auto l = at_index(e)) return cap(*l)->ty.e().tag;
        if (const auto* u = std::get_if<ast::Expr::Unary>(&e.v)) {
            if (u->op == ast::UnOp::Not) return TyTag::Bool;
            return u->op == ast::UnOp::Neg ? kind(*u->operand) : std::nullopt;
        }
        if (const auto* b = std::get_if<ast::Expr::Binary>(&e.v)) {
            if (b->op >= ast::BinOp::Eq && b->op <= ast::BinOp::Or) return TyTag::Bool;
            return b->op <= ast::BinOp::Div ? kind(*b->lhs) : std::nullopt;
        }
        return std::nullopt;
    }
    bool is_float(const ast::Expr& e) const {
        auto k = kind(e);
        return k && (*k == TyTag::Float || *k == TyTag::F32);
    }
    bool expr(const ast::Expr& e) {
        if (std::holds_alternative<ast::Expr::Int>(e.v) || std::holds_alternative<ast::Expr::Float>(e.v) ||
            std::holds_alternative<ast::Expr::Bool>(e.v) || std::holds_alternative<ast::Expr::Name>(e.v))
            return true;
        if (auto l = at_index(e)) {
            indexed.add(*l);
            return true;
        }
        if (const auto* u = std::get_if<ast::Expr::Unary>(&e.v)) {
            if (u->op == ast::UnOp::Not) return kind(*u->operand) == TyTag::Bool && expr(*u->operand);
            if (u->op != ast::UnOp::Neg) return false;
            return (std::holds_alternative<ast::Expr::Int>(u->operand->v) || is_float(*u->operand)) && expr(*u->operand);
        }
        if (const auto* b = std::get_if<ast::Expr::Binary>(&e.v)) {
            // Integer arithmetic can overflow or divide by zero; comparisons
            // of scalars and float arithmetic cannot fail.
            bool ok = false;
            if (b->op >= ast::BinOp::Eq && b->op <= ast::BinOp::Ge)
                ok = kind(*b->lhs) && kind(*b->rhs);
            else if (b->op == ast::BinOp::And || b->op == ast::BinOp::Or)
                ok = kind(*b->lhs) == TyTag::Bool && kind(*b->rhs) == TyTag::Bool;
            else
                ok = b->op <= ast::BinOp::Div && is_float(*b->lhs) && is_float(*b->rhs);
            return ok && expr(*b->lhs) && expr(*b->rhs);
        }
        return false;
    }
    bool body(const std::vector<ast::Stmt>& b) {
        for (const auto& st : b)
            if (!stmt(st)) return false;
        return true;
    }
    bool stmt(const ast::Stmt& st) {
        if (const auto* a = std::get_if<ast::Stmt::Assign>(&st.v)) {
            auto l = at_index(*a->target);
            if (!l || (a->op && !(*a->op <= ast::BinOp::Div && cap(*l)->ty.e().is_float()))) return false;
            indexed.add(*l);
            return expr(a->value);
        }
        if (const auto* d = std::get_if<ast::Stmt::Let>(&st.v)) {
            if (d->otherwise || d->name == p.var || cap(d->name) || lets.count(d->name) || !expr(d->value))
                return false;
            lets[d->name] = kind(d->value);
            return true;
        }
        const auto* ev = std::get_if<ast::Stmt::Eval>(&st.v);
        const auto* i = ev ? std::get_if<ast::Expr::If>(&ev->value.v) : nullptr;
        if (!i || i->else_err) return false;
        for (const auto& br : i->branches) {
            const auto* t = std::get_if<ast::Cond::Test>(&br.cond.v);
            if (!t || kind(t->value) != TyTag::Bool || !expr(t->value) || !body(br.body)) return false;
        }
        return !i->els || body(*i->els);
    }
};

// The lists whose lengths make a loop's body unable to fail, when it is such
// a body and a run of it has nothing else that can fail (accumulators to
// combine, an atomic, lists to gather).
std::optional<OrderedSet> safe_lists(Lower& lw, const ParLoop& p) {
    if (lw.opts.off("parguard") || p.over_list || !p.accs.empty() || p.has_atomic || !p.builds.empty())
        return std::nullopt;
    SafeBody sb{p, {}, {}};
    if (!sb.body(p.body)) return std::nullopt;
    return sb.indexed;
}

}  // namespace

int64_t rec_word(Lower& lw, int64_t rec, int64_t n) {
    int64_t at = lw.op(Opcode::Add, {rec, lw.konst(T_ARGS + 8 * n, Ty::Int())}, Ty::Int());
    return prim_op(lw, Prim::Load64, {at}, Ty::Int());
}

void range_guard(Lower& lw, int64_t lo, int64_t hi, int64_t need, int64_t target) {
    int64_t d = lw.op(Opcode::Sub, {hi, lo}, Ty::Int());
    int64_t c = lw.op(Opcode::Ge, {d, lw.konst(need, Ty::Int())}, Ty::Bool());
    int64_t go = lw.new_block();
    lw.branch(c, go, {}, target, {});
    lw.seal(go);
    lw.cur = go;
}

// Why a loop the check found independent stays in order, for `zyl perf
// --explain` (a remark at the line of its `for`).
void note_in_order(Lower& lw, const ast::Stmt::For& f, const std::string& why) {
    if (why.empty() || lw.tk.in_chunk) return;
    lw.remarks.push_back("perf\t" + lw.path + "\t" + std::to_string(f.pos.line) + "\tinorder\t" + why);
}

void lower_par_for(Lower& lw, const ast::Stmt::For& f, bool auto_) {
    if (auto_ && lower_split(lw, f.var, *f.iter, f.body, f.pos)) return;
    auto plan = par_plan(lw, f.var, *f.iter, f.body, f.pos);
    if (!plan) {
        if (!auto_) warn_in_order(lw, f);
        else note_in_order(lw, f, lw.tk.why);
        lower_for_lent(lw, f);
        return;
    }
    int64_t most = cost_add(plan->work, plan->slow);
    if (auto_) {
        // Chunks that allocate keep their iterations' objects live on every
        // worker at once and meet at the heap's lock and collections: the
        // peak grows with the threads for little or no time saved.
        std::string why;
        if (plan_body_check(lw, *plan))
            why = "each iteration builds lists with too little work to pay for gathering the chunks' lists";
        else if (plan->allocs && !lw.opts.off("paralloc"))
            why = "each iteration allocates, and chunks on every worker would keep their objects live at once "
                  "(`ZYL_OPT_OFF=paralloc` sends it to the pool)";
        else if (!lw.loops.empty() && short_range(*f.iter, most, plan_total(*plan)))
            why = "it is an inner loop over a range too short for the pool";
        if (!why.empty()) {
            note_in_order(lw, f, why);
            lower_for_lent(lw, f);
            return;
        }
    }
    lw.push_scope();
    int64_t lo = -1, hi = -1;
    ast::Expr in_order = name_expr("__plist", f.pos);
    if (plan->over_list) {
        auto l = lw.lower_value(*f.iter, std::nullopt);
        if (!l) return lw.pop_scope();
        lw.declare("__plist", l->ty, l->id);
        lo = lw.konst(0, Ty::Int());
        hi = lw.op(Opcode::Len, {l->id}, Ty::Int());
        plan->span_lo = 0;
    } else {
        const auto& r = std::get<ast::Expr::Range>(f.iter->v);
        plan->span_lo = literal_end(r.lo);
        plan->span_hi = literal_past(r);
        auto a = lw.lower_value(**r.lo, Ty::Int());
        if (!a) return lw.pop_scope();
        auto b = lw.lower_value(**r.hi, Ty::Int());
        if (!b) return lw.pop_scope();
        lo = lw.convert(*a, Ty::Int(), expr_pos(**r.lo));
        hi = lw.convert(*b, Ty::Int(), expr_pos(**r.hi));
        // The plan took an inclusive range only where it has an end past it.
        if (r.inclusive) hi = exclusive_end(lw, **r.lo, **r.hi, hi).value_or(hi);
        lw.declare("__plo", Ty::Int(), lo);
        lw.declare("__phi", Ty::Int(), hi);
        in_order = range_of("__plo", "__phi", f.pos);
    }
    int64_t k = (int64_t)lw.tk.sites.size();
    int64_t pi = (int64_t)lw.tk.pars.size();
    lw.tk.sites.push_back(SpawnSite{"task." + std::to_string(k), {}, Ty::Unit(), pi});
    lw.tk.pars.push_back(*plan);
    int64_t par = lw.new_block(), combine = lw.new_block(), done = lw.new_block(), seq = lw.new_block(),
            join = lw.new_block();
    int64_t work = !auto_ && plan->calls ? CALL_WORK : plan->work;
    // A range too short to pay for the pool runs in order without asking it:
    // asking starts the pool, and a started pool makes every later `?` of
    // the program, which had no task at all, test the failure of its thread.
    if (auto_ && (!lw.loops.empty() || !lw.opts.off("autoguard")))
        range_guard(lw, lo, hi, big_build(*plan) ? BIG_BUILD_NEED : par_need(most, plan_total(*plan)), seq);
    // A written loop that only builds lists from a few steps of work runs in
    // order too (mode 4): gathering the chunks' lists costs more than the
    // steps it shares out. With calls the figure is a guess (CALL_WORK).
    bool small_build = !auto_ && !plan->calls && !lw.opts.off("smallbuild") && plan_body_check(lw, *plan);
    int64_t mode = small_build ? 4 : !auto_ ? 0 : !plan->exact ? 1 : plan->lanes ? 3 : 2;
    int64_t worth = lw.call("rt.par_worth",
                            {lo, hi, lw.konst(work, Ty::Int()), lw.konst(mode, Ty::Int()), lw.konst(plan->slow, Ty::Int())},
                            Ty::Bool());
    lw.branch(worth, par, {}, seq, {});
    lw.seal(par);
    lw.cur = par;
    // A body that cannot fail once its lists are long enough for the range:
    // their lengths are checked here (a short one runs the loop in order,
    // which traps where it does), and the chunks write them uncopied.
    auto safe = safe_lists(lw, *plan);
    if (safe) {
        if (!plan->span_lo || *plan->span_lo < 0)
            range_guard(lw, lw.konst(0, Ty::Int()), lo, 0, seq);
        for (const auto& c : plan->caps) {
            if (!safe->has(c.name)) continue;
            auto v = cap_value(lw, c);
            if (!v) continue;
            range_guard(lw, hi, lw.op(Opcode::Len, {*v}, Ty::Int()), 0, seq);
        }
    }
    int64_t ncaps = (int64_t)plan->caps.size(), naccs = (int64_t)plan->accs.size();
    int64_t env = lw.call("rt.env_new", {lw.konst(ncaps + naccs, Ty::Int())}, Ty::Int());
    std::vector<std::pair<Cap, int64_t>> vals;
    for (int64_t i = 0; i < ncaps; i++) {
        const Cap& c = plan->caps[(size_t)i];
        auto v = cap_value(lw, c);
        if (!v) {
            lw.problem(f.pos, "internal error: lost `" + c.name + "`");
            continue;
        }
        vals.push_back({c, *v});
        int64_t at = lw.op(Opcode::Add, {env, lw.konst(8 * i, Ty::Int())}, Ty::Int());
        prim_op(lw, float_word(c.ty) ? Prim::Storef : Prim::Store64, {at, *v}, Ty::Unit());
    }
    for (int64_t a = 0; a < naccs; a++) {
        auto key = lw.lookup(plan->accs[(size_t)a]);
        if (!key) continue;
        int64_t at = lw.op(Opcode::Add, {env, lw.konst(8 * (ncaps + a), Ty::Int())}, Ty::Int());
        prim_op(lw, Prim::Store64, {at, lw.read_var(*key, lw.cur)}, Ty::Unit());
    }
    std::vector<Saved> saved = safe ? std::vector<Saved>{} : save_written(lw, *plan, vals);
    int64_t chunk_work = plan->heavy ? HEAVY_CHUNK_WORK : work;
    // Calls make the figure a guess, and their iterations may differ in cost
    // by much: a negative figure asks par_start for chunks the workers share
    // out as they finish, not one per worker.
    if (!auto_ && plan->calls && !lw.opts.off("parguess")) chunk_work = -chunk_work;
    int64_t h = lw.call("rt.par_start",
                        {lw.konst(k, Ty::Int()), env, lo, hi, lw.konst(chunk_work, Ty::Int())}, Ty::Int());
    int64_t ok = lw.call("rt.par_wait", {h}, Ty::Bool());
    // A failed run goes back to the loop's starting state first.
    int64_t retry = seq;
    if (!saved.empty()) retry = lw.new_block();
    if (plan->has_atomic) {
        int64_t fail = lw.new_block();
        lw.branch(ok, combine, {}, fail, {});
        lw.seal(fail);
        lw.cur = fail;
        lw.call("rt.par_fail", {h}, Ty::Unit());
        lw.finish(unreachable_term());
    } else {
        lw.branch(ok, combine, {}, retry, {});
    }
    lw.seal(combine);
    lw.cur = combine;
    int64_t c = lw.call("rt.par_combine", {h, env, lw.konst(naccs, Ty::Int()), lw.konst(ncaps, Ty::Int())}, Ty::Bool());
    lw.branch(c, done, {}, retry, {});
    lw.seal(done);
    if (!saved.empty()) {
        lw.seal(retry);
        lw.cur = retry;
        for (const auto& s : saved)
            lw.call("rt.par_restore",
                    {s.list, s.copy, lw.konst(s.levels, Ty::Int()), lw.konst(s.width, Ty::Int()),
                     lw.konst(s.flat, Ty::Int())},
                    Ty::Unit());
        lw.jump(seq, {});
    }
    lw.seal(seq);
    lw.cur = seq;
    lower_for(lw, f.var, in_order, f.body, false, f.pos);
    lw.jump(join, {});
    lw.cur = done;
    for (int64_t a = 0; a < naccs; a++) {
        auto key = lw.lookup(plan->accs[(size_t)a]);
        if (!key) continue;
        int64_t at = lw.op(Opcode::Add, {env, lw.konst(8 * (ncaps + a), Ty::Int())}, Ty::Int());
        lw.write_var(*key, lw.cur, prim_op(lw, Prim::Load64, {at}, Ty::Int()));
    }
    // The copies are dead once every chunk ran well: their storage goes back now.
    if (!lw.opts.off("pardrop"))
        for (const auto& s : saved) lw.call("rt.par_drop", {s.copy, lw.konst(s.levels, Ty::Int())}, Ty::Unit());
    gather_builds(lw, pi, h);
    lw.jump(join, {});
    lw.seal(join);
    lw.cur = join;
    lw.pop_scope();
}

void build_par_fn(Lower& lw, int64_t k, const ParLoop& p) {
    std::string name = "task." + std::to_string(k);
    Ids ps = lw.begin_fn(name, Ty::Unit(), {Ty::Int()});
    lw.fails = false;
    int64_t rec = ps[0];
    lw.tk.in_chunk = true;
    lw.tk.chunk_of = p.fn_name;
    std::string prefix = lw.prefix, path = lw.path, self_ty = lw.self_ty;
    int64_t file = lw.file;
    auto aliases = lw.aliases;
    lw.note_problem_files();
    lw.prefix = p.prefix;
    lw.file = p.file;
    if (p.file >= 0 && p.file < (int64_t)lw.file_paths.size()) lw.path = lw.file_paths[(size_t)p.file];
    lw.aliases = p.aliases;
    lw.self_ty = p.self_ty;
    int64_t env = rec_word(lw, rec, 0);
    for (size_t i = 0; i < p.caps.size(); i++) {
        const Cap& c = p.caps[i];
        int64_t at = lw.op(Opcode::Add, {env, lw.konst(8 * (int64_t)i, Ty::Int())}, Ty::Int());
        int64_t v = prim_op(lw, float_word(c.ty) ? Prim::Loadf : Prim::Load64, {at}, c.ty);
        // An outer range loop's variable keeps its floor, so that the
        // calls it reaches take their forms for values of at least it.
        if (c.floor && !lw.opts.off("capfloor")) {
            v = chunk_bound(lw, c.name + "#floor", v, *c.floor, Opcode::Lt);
            if (c.ceiling) v = chunk_bound(lw, c.name + "#ceiling", v, *c.ceiling, Opcode::Gt);
        }
        lw.declare(c.name, c.ty, v);
    }
    int64_t lo = rec_word(lw, rec, 1), hi = rec_word(lw, rec, 2);
    if (!lw.opts.off("chunkspan")) {
        if (p.span_lo) lo = chunk_bound(lw, "__lo#span", lo, *p.span_lo, Opcode::Lt);
        if (p.span_hi) hi = chunk_bound(lw, "__hi#span", hi, *p.span_hi, Opcode::Gt);
    }
    lw.declare("__lo", Ty::Int(), lo);
    lw.declare("__hi", Ty::Int(), hi);
    chunk_builds_begin(lw, p);
    for (const auto& n : p.accs) {
        lw.declare(n, Ty::Int(), lw.konst(0, Ty::Int()));
        lw.declare(n + "#min", Ty::Int(), lw.konst(0, Ty::Int()));
        lw.declare(n + "#max", Ty::Int(), lw.konst(0, Ty::Int()));
        lw.tk.accs.add(n);
    }
    ast::Expr iter = range_of("__lo", "__hi", p.pos);
    if (p.over_list) {
        std::vector<ast::Stmt> body;
        ast::Expr::Index ix{Box<ast::Expr>(name_expr("__plist", p.pos)), Box<ast::Expr>(name_expr("__k", p.pos)), p.pos};
        body.push_back(ast::Stmt{ast::Stmt::Let{p.var, p.pos, false, ast::Expr{std::move(ix)}, {}}});
        body.insert(body.end(), p.body.begin(), p.body.end());
        lower_for(lw, "__k", iter, body, false, p.pos);
    } else {
        lower_for(lw, p.var, iter, p.body, false, p.pos);
    }
    for (size_t a = 0; a < p.accs.size(); a++) {
        const std::string parts[3] = {p.accs[a], p.accs[a] + "#min", p.accs[a] + "#max"};
        for (int64_t part = 0; part < 3; part++) {
            auto key = lw.lookup(parts[part]);
            if (!key) continue;
            int64_t at = lw.op(Opcode::Add, {rec, lw.konst(T_ARGS + 8 * (3 + 3 * (int64_t)a + part), Ty::Int())},
                               Ty::Int());
            prim_op(lw, Prim::Store64, {at, lw.read_var(*key, lw.cur)}, Ty::Unit());
        }
    }
    chunk_builds_end(lw, rec, p);
    lw.finish(return_of(-1));
    lw.tk.in_chunk = false;
    lw.tk.chunk_of = "";
    lw.tk.accs = OrderedSet{};
    lw.note_problem_files();
    lw.prefix = prefix;
    lw.path = path;
    lw.file = file;
    lw.aliases = aliases;
    lw.self_ty = self_ty;
    lw.end_fn(name, p.pos);
}

void track_sum(Lower& lw, const ast::Expr& target) {
    std::string n = name_of(target);
    if (n.empty() || !lw.tk.accs.has(n)) return;
    auto key = lw.lookup(n);
    if (!key) return;
    int64_t s = lw.read_var(*key, lw.cur);
    for (int64_t part = 0; part < 2; part++) {
        auto m = lw.lookup(n + (part == 0 ? "#min" : "#max"));
        if (!m) continue;
        int64_t now = lw.read_var(*m, lw.cur);
        int64_t c = lw.op(part == 0 ? Opcode::Lt : Opcode::Gt, {s, now}, Ty::Bool());
        int64_t set = lw.new_block(), join = lw.new_block();
        lw.branch(c, set, {}, join, {});
        lw.seal(set);
        lw.cur = set;
        lw.write_var(*m, lw.cur, s);
        lw.jump(join, {});
        lw.seal(join);
        lw.cur = join;
    }
}

}  // namespace zyl::mir
