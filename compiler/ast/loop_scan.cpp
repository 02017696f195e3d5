// Loop-body scans for parallel loops and cost estimates.
#include "ast/loop_scan.hpp"

#include <algorithm>
#include <limits>

#include "ast/walk.hpp"
#include "host/num.hpp"

namespace zyl::ast {

namespace {

// Stands for "too large to count" in the two helpers below. They return it on overflow in either
// direction, so they suit only operands that are not negative, as weights and costs are here.
constexpr int64_t MAX = std::numeric_limits<int64_t>::max();

// Weights are 16 ^ nesting: from about 15 nested loops on they no longer fit,
// so the arithmetic saturates instead of overflowing.
int64_t sat_mul(int64_t a, int64_t b) {
    int64_t r;
    if (__builtin_mul_overflow(a, b, &r)) return MAX;
    return r;
}

int64_t sat_add(int64_t a, int64_t b) {
    int64_t r;
    if (__builtin_add_overflow(a, b, &r)) return MAX;
    return r;
}

// Runs only where op_cost gave 16, a division or remainder by something other than an integer
// literal. It is charged on top of the plain cost: `a % b` one loop further in, at weight 16, adds
// 80 * 16 = 1280 to `slow`, while the caller adds 16 * 16 = 256 to `work`.
void slow_term(LoopScan& s, BinOp op) {
    if (s.slow < WORK_LIMIT) s.slow = sat_add(s.slow, sat_mul(op == BinOp::Rem ? 80 : 16, s.mult));
}

// Counts the recursion shared by scan_stmt, scan_expr and scan_place. A caller must return at once
// when `over` is set; the refusal made here keeps the part left unscanned from passing as a body
// that can run in chunks.
struct Nest {
    LoopScan& s;
    bool over;
    explicit Nest(LoopScan& scan) : s(scan) {
        ++s.nest;
        over = s.nest > WALK_DEPTH_LIMIT;
        if (over) refuse(s, "a nesting too deep to scan");
    }
    ~Nest() { --s.nest; }
};

// One loop level further in: the weight grows for the inside and is put
// back exactly on the way out, saturated or not.
struct Inner {
    LoopScan& s;
    int64_t saved;
    explicit Inner(LoopScan& scan) : s(scan), saved(scan.mult) {
        // Two loops deep the weight is 256, so a call's cost of 8 counts as 2048 there. The old
        // weight is saved because a saturated one could not be divided back.
        s.mult = sat_mul(s.mult, 16);
        s.loops = true;
    }
    ~Inner() { s.mult = saved; }
};

}  // namespace

LoopScan new_scan() { return LoopScan{}; }

// The limit is tested before the addition, so `work` can end above WORK_LIMIT and then stays put.
// From the limit on it means "at least this much", not an exact sum.
void scan_cost(LoopScan& s, int64_t n) {
    if (s.work < WORK_LIMIT) s.work = sat_add(s.work, sat_mul(n, s.mult));
}

// Only the first reason is kept. The walk goes on after a refusal, yet most refused constructs are
// not walked themselves, so once `blocked` is set the name sets and costs may be partial.
void refuse(LoopScan& s, const std::string& reason) {
    if (!s.blocked) s.reason = reason;
    s.blocked = true;
}

void count_up(OrderedMap<std::string, int64_t>& counts, const std::string& name) {
    if (auto* n = counts.find(name))
        ++*n;
    else
        counts.set(name, 1);
}

// Only a bare integer literal counts as `lit`; a negated one is a Unary and costs the full 16.
// Callers compare the result with 16 to decide on slow_term, so changing that number means
// changing those tests too.
int64_t op_cost(BinOp op, const Expr& rhs) {
    bool lit = rhs.kind() == Expr::Kind::Int;
    if (op == BinOp::Div) return lit ? 4 : 16;
    if (op == BinOp::Rem) return lit ? 6 : 16;
    return 1;
}

// Follows indexing only: `xs[i][j]` gives `xs`, while `p.items[i]` gives nothing because a field
// access ends the chain. Callers use that to tell an element of a named list from a field path,
// which they then hand to field_root.
std::optional<std::string> root_name(const Expr& e) {
    const Expr* at = &e;
    while (auto* x = std::get_if<Expr::Index>(&at->v)) at = &*x->recv;
    if (auto* n = std::get_if<Expr::Name>(&at->v)) return n->name;
    return std::nullopt;
}

namespace {

// A bare field name inside a method, as the front end's rewrite leaves it:
// `self` standing at the member's own position. The build reads the body
// before that rewrite, so a read of it is a read of the bare name there.
std::optional<std::string> bare_field(const Expr& e) {
    auto* m = std::get_if<Expr::Member>(&e.v);
    if (!m) return std::nullopt;
    auto* self = std::get_if<Expr::Name>(&m->recv->v);
    // A `self` the programmer wrote stands before the member name, so the two positions differ and
    // the access is not taken for a bare field.
    if (!self || self->name != "self" || !(self->pos == m->name_pos)) return std::nullopt;
    return m->name;
}

// The root of a chain of indexing and field access; with `bare`, a bare
// field is its own root, as the build sees the body.
std::optional<std::string> chain_root(const Expr& e, bool bare) {
    const Expr* at = &e;
    for (;;) {
        // This has to come before the Member step, which would walk past the bare field to its
        // `self`. For a bare field `grid` in `grid[i].cells`, the answer is `grid` with `bare` set
        // and `self` without.
        if (bare)
            if (auto b = bare_field(*at)) return b;
        if (auto* x = std::get_if<Expr::Index>(&at->v))
            at = &*x->recv;
        else if (auto* m = std::get_if<Expr::Member>(&at->v))
            at = &*m->recv;
        else
            break;
    }
    if (auto* n = std::get_if<Expr::Name>(&at->v)) return n->name;
    return std::nullopt;
}

std::optional<std::string> read_root(const Expr& e) { return chain_root(e, true); }

}  // namespace

// A bare field comes out as `self` here, which is how writes, `mut` arguments and changing method
// calls on fields of the object get refused.
std::optional<std::string> field_root(const Expr& e) { return chain_root(e, false); }

namespace {

// The list an element is written into: a bare field's list is written
// element by element, as a local list is (the build sees the bare name).
void element_place(LoopScan& s, const Expr& list) {
    // Without this test scan_place would see a member of `self` and refuse the store.
    if (auto b = bare_field(list))
        s.touched.add(*b);
    else
        scan_place(s, list);
}

// Adds the names a pattern binds to `out`, skipping `_` among a variant's bindings. Below the
// depth bound nothing more is added.
void binds_at(const Pattern& p, OrderedSet& out, int depth) {
    if (depth > WALK_DEPTH_LIMIT) return;
    switch (p.kind()) {
    case Pattern::Kind::Variant: {
        auto& v = std::get<Pattern::Variant>(p.v);
        if (v.bindings)
            for (auto& b : *v.bindings)
                if (b.name != "_") out.add(b.name);
        break;
    }
    case Pattern::Kind::BindName: out.add(std::get<Pattern::BindName>(p.v).name); break;
    case Pattern::Kind::TuplePat:
        for (auto& x : std::get<Pattern::TuplePat>(p.v).elems) binds_at(x, out, depth + 1);
        break;
    case Pattern::Kind::Nested:
        for (auto& x : std::get<Pattern::Nested>(p.v).fields) binds_at(x, out, depth + 1);
        break;
    case Pattern::Kind::StructPat:
        for (auto& x : std::get<Pattern::StructPat>(p.v).fields) binds_at(x, out, depth + 1);
        break;
    case Pattern::Kind::Wildcard:
    case Pattern::Kind::Literal:
    case Pattern::Kind::Alt:
    case Pattern::Kind::Range: break;
    }
}

}  // namespace

void pattern_binds(const Pattern& p, OrderedSet& out) { binds_at(p, out, 0); }

bool is_sum_op(const std::optional<BinOp>& op) { return op && *op == BinOp::Add; }

// A labelled `break` or `continue` whose loop is not inside the body.
static bool leaves_inner(const LoopScan& s, const std::optional<Pos>& target) {
    // Loops are known by their position. The scanned loop itself is never in `inner_loops`, so a
    // label naming it counts as leaving, just like one naming a loop further out.
    return target && std::find(s.inner_loops.begin(), s.inner_loops.end(), *target) == s.inner_loops.end();
}

// `depth` is 0 for statements at the body's own level and more inside a branch or an inner loop.
// It decides what `+=` and `break` mean; the recursion guard is the separate `nest`.
void scan_block(LoopScan& s, const std::vector<Stmt>& body, int64_t depth) {
    for (auto& st : body) scan_stmt(s, st, depth);
}

void scan_stmt(LoopScan& s, const Stmt& st, int64_t depth) {
    Nest nest(s);
    if (nest.over) return;
    switch (st.kind()) {
    case Stmt::Kind::Let: {
        auto& l = std::get<Stmt::Let>(st.v);
        scan_expr(s, l.value);
        if (l.otherwise) scan_else(s, *l.otherwise, depth);
        // `decls` is one flat set without scopes: a name declared in one branch counts as declared
        // by the whole body.
        s.decls.add(l.name);
        break;
    }
    case Stmt::Kind::Assign: {
        auto& a = std::get<Stmt::Assign>(st.v);
        if (a.op) {
            int64_t cost = op_cost(*a.op, a.value);
            // An update of cost 1 is not charged, so `x += 1` adds nothing to `work`. At weight 1,
            // `x /= 2` adds 4 to `work`, and `x /= n` adds 16 to both `work` and `slow`.
            if (cost > 1) {
                if (cost == 16) slow_term(s, *a.op);
                scan_cost(s, cost);
            }
        }
        scan_expr(s, a.value);
        switch (a.target->kind()) {
        case Expr::Kind::Name: {
            // The target is not counted in `reads`, even for a compound update: `t += x` records
            // one sum for `t` and one read, of `x`. An entry for `t` in `reads` thus means that
            // some expression uses it as well.
            auto& n = std::get<Expr::Name>(a.target->v).name;
            s.touched.add(n);
            // Only a top-level `+=` is an accumulation a chunk can sum up.
            if (is_sum_op(a.op) && depth == 0)
                count_up(s.sums, n);
            else
                s.writes.add(n);
            break;
        }
        case Expr::Kind::Index: {
            auto& x = std::get<Expr::Index>(a.target->v);
            // The index is an ordinary read, but the list goes only to `touched`, neither to
            // `reads` nor to `writes`.
            scan_expr(s, *x.index);
            element_place(s, *x.recv);
            break;
        }
        case Expr::Kind::Member: scan_place(s, *a.target); break;
        default: refuse(s, "an assignment to a place that is not a name, a field or a list element"); break;
        }
        break;
    }
    case Stmt::Kind::While: {
        auto& w = std::get<Stmt::While>(st.v);
        // Set up before the condition is scanned, since the condition runs on every turn and needs
        // the inner weight.
        Inner in(s);
        scan_expr(s, w.cond);
        s.inner_loops.push_back(w.pos);
        scan_block(s, w.body, depth + 1);
        s.inner_loops.pop_back();
        break;
    }
    case Stmt::Kind::For: {
        auto& f = std::get<Stmt::For>(st.v);
        // The iterated value is computed once, before the first turn, so it is scanned at the
        // outer weight.
        scan_expr(s, *f.iter);
        s.decls.add(f.var);
        Inner in(s);
        s.inner_loops.push_back(f.pos);
        scan_block(s, f.body, depth + 1);
        s.inner_loops.pop_back();
        break;
    }
    case Stmt::Kind::Break: {
        auto& b = std::get<Stmt::Break>(st.v);
        // At the top level even a plain `break` would end the loop being split. Deeper down a
        // labelled one passes only if its loop was entered during this scan.
        if (depth == 0 || leaves_inner(s, b.target)) refuse(s, "`break` out of the loop");
        break;
    }
    case Stmt::Kind::Continue:
        // A plain `continue` passes at any depth, as it leaves no loop.
        if (leaves_inner(s, std::get<Stmt::Continue>(st.v).target)) refuse(s, "`continue` of an outer loop");
        break;
    case Stmt::Kind::Return: refuse(s, "`return`"); break;
    case Stmt::Kind::Handle:
    case Stmt::Kind::Defer:
    case Stmt::Kind::With:
    case Stmt::Kind::Unsafe: refuse(s, "`handle`, `defer`, `with` or `unsafe`"); break;
    case Stmt::Kind::LetTuple: {
        auto& t = std::get<Stmt::LetTuple>(st.v);
        scan_expr(s, t.value);
        for (auto& b : t.names) s.decls.add(b.name);
        break;
    }
    case Stmt::Kind::LocalFn: refuse(s, "a local function"); break;
    case Stmt::Kind::Select: refuse(s, "`select`"); break;
    default:
        // The depth is handed on unchanged, so statements met this way are judged as if they stood
        // at this level.
        for_each_child(
            st, [&](const Expr& x) { scan_expr(s, x); }, [&](const Stmt& x) { scan_stmt(s, x, depth); });
        break;
    }
}

// Records the place an assignment changes. For `grid[i][j] = v` the statement scans `j` and passes
// on `grid[i]`; the Index case then scans `i` and ends at `grid`, which becomes touched but not
// written.
void scan_place(LoopScan& s, const Expr& target) {
    Nest nest(s);
    if (nest.over) return;
    switch (target.kind()) {
    case Expr::Kind::Name:
        // A list element written through indexing ends here: chunks write
        // disjoint elements, so the list itself is not a write.
        s.touched.add(std::get<Expr::Name>(target.v).name);
        break;
    case Expr::Kind::Index: {
        auto& x = std::get<Expr::Index>(target.v);
        scan_expr(s, *x.index);
        element_place(s, *x.recv);
        break;
    }
    case Expr::Kind::Member: {
        auto& m = std::get<Expr::Member>(target.v);
        auto root = field_root(*m.recv);
        // Nothing named lies at the root, as in `f().x = 1`, so there is no name to record the
        // write under.
        if (!root) {
            refuse(s, "a write through a call result");
        } else if (*root == "self") {
            refuse(s, "a write to a field of `self`");
        } else {
            scan_field_path(s, *m.recv);
            s.touched.add(*root);
            // Unlike a stored element, a changed field marks the root as written even through an
            // index: `xs[i].n = 1` puts `xs` in `writes`, `xs[i] = 1` does not.
            s.writes.add(*root);
        }
        break;
    }
    default: refuse(s, "a write through a call result"); break;
    }
}

// Scans the index expressions along a path and nothing else. The root is left out on purpose of
// `reads`; the caller has already found it and records it as a write.
void scan_field_path(LoopScan& s, const Expr& e) {
    const Expr* at = &e;
    for (;;) {
        if (auto* x = std::get_if<Expr::Index>(&at->v)) {
            scan_expr(s, *x->index);
            at = &*x->recv;
        } else if (auto* m = std::get_if<Expr::Member>(&at->v)) {
            at = &*m->recv;
        } else {
            return;
        }
    }
}

void scan_else(LoopScan& s, const Else& e, int64_t depth) {
    switch (e.kind()) {
    case Else::Kind::Fallback: scan_expr(s, std::get<Else::Fallback>(e.v).value); break;
    // The statement keeps the depth of the one that holds it, so an `else` that breaks out of a
    // top-level `let` is refused.
    case Else::Kind::Leave: scan_stmt(s, *std::get<Else::Leave>(e.v).stmt, depth); break;
    case Else::Kind::Handler: {
        auto& h = std::get<Else::Handler>(e.v);
        if (h.err) s.decls.add(h.err->name);
        scan_block(s, h.body, depth);
        break;
    }
    }
}

void scan_args(LoopScan& s, const std::vector<Arg>& args) {
    for (auto& a : args) {
        if (a.mutable_) {
            // An element or a whole variable goes into the two `muts` sets only. A field path such
            // as `mut p.count` also makes its root `p` a write, as assigning to that field would.
            if (auto r = root_name(a.value)) {
                s.muts.add(*r);
                s.muts_other.add(*r);
            } else {
                auto root = field_root(a.value);
                if (!root) {
                    refuse(s, "a `mut` argument that is not a named place");
                    return;
                }
                if (*root == "self") {
                    refuse(s, "a `mut` argument that is a field of `self`");
                    return;
                }
                s.muts.add(*root);
                s.muts_other.add(*root);
                s.writes.add(*root);
            }
        }
        // A `mut` argument is scanned like any other, so its names count as reads too.
        scan_expr(s, a.value);
    }
}

namespace {

// The kinds with blocks (`if`, `match`, `else`) are scanned on their own, so
// the statements met here are never nested in a branch.
void scan_children(LoopScan& s, const Expr& e) {
    for_each_child(e, [&](const Expr& x) { scan_expr(s, x); }, [&](const Stmt& x) { scan_stmt(s, x, 1); });
}

}  // namespace

void scan_expr(LoopScan& s, const Expr& e) {
    Nest nest(s);
    if (nest.over) return;
    // Must come before the switch: the Member case would find `self` at the root and refuse the
    // very form its message asks for. Like a plain name, a bare field costs nothing.
    if (auto b = bare_field(e)) {
        s.touched.add(*b);
        count_up(s.reads, *b);
        return;
    }
    // Kinds with a cost or a flag add it before their children are scanned.
    switch (e.kind()) {
    case Expr::Kind::Name: {
        auto& n = std::get<Expr::Name>(e.v).name;
        s.touched.add(n);
        count_up(s.reads, n);
        break;
    }
    case Expr::Kind::Interp:
    case Expr::Kind::ListLit:
        s.allocs = true;
        scan_children(s, e);
        break;
    case Expr::Kind::Call: {
        auto& c = std::get<Expr::Call>(e.v);
        scan_cost(s, 8);
        s.calls = true;
        auto* callee = std::get_if<Expr::Name>(&c.callee->v);
        if (!callee) {
            refuse(s, "a call of a method value or closure, or a constructor with a path");
            break;
        }
        // The two lists grow together, so entry k of one belongs to entry k of the other. Calls
        // past the cap leave no trace here.
        if (s.callees.size() < MAX_CALLEES) {
            s.callees.push_back(callee->name);
            s.callee_mult.push_back(s.mult);
        }
        scan_args(s, c.args);
        break;
    }
    case Expr::Kind::Method: {
        auto& m = std::get<Expr::Method>(e.v);
        scan_cost(s, 2);
        // With no types at hand the method's name alone decides. A name outside the pure table is
        // taken to call, to allocate and to change its receiver.
        bool pure = PURE_METHODS().has(m.name);
        if (ALLOCATING_METHODS().has(m.name) || !pure) s.allocs = true;
        if (!pure) {
            s.calls = true;
            if (auto r = root_name(*m.recv)) {
                s.muts.add(*r);
                const auto* ix = std::get_if<Expr::Index>(&m.recv->v);
                // Only one index on a plain name qualifies: `xs[i].m()` is kept with its weight,
                // while `xs.m()` and `xs[i][j].m()` land in `muts_other`.
                if (ix && ix->recv->kind() == Expr::Kind::Name)
                    s.elem_methods.push_back({*r, m.name, s.mult});
                else
                    s.muts_other.add(*r);
            } else if (auto root = field_root(*m.recv)) {
                if (*root == "self") {
                    refuse(s, "a method call on a field of `self`");
                    break;
                }
                s.muts.add(*root);
                s.muts_other.add(*root);
                s.writes.add(*root);
            }
        }
        scan_expr(s, *m.recv);
        scan_args(s, m.args);
        break;
    }
    case Expr::Kind::Member: {
        auto& m = std::get<Expr::Member>(e.v);
        scan_cost(s, 1);
        // read_root stops at a bare field, so `pos.x` on a field `pos` passes and only a
        // written-out `self` is refused.
        auto root = read_root(*m.recv);
        if (root && *root == "self") {
            refuse(s, "a field access `self." + m.name + "` (name the field bare)");
            break;
        }
        scan_expr(s, *m.recv);
        break;
    }
    case Expr::Kind::Index:
    case Expr::Kind::TupleLit:
        scan_cost(s, 2);
        scan_children(s, e);
        break;
    case Expr::Kind::Unary: {
        auto& u = std::get<Expr::Unary>(e.v);
        if (u.op == UnOp::Spawn)
            refuse(s, "`spawn`");
        else
            scan_expr(s, *u.operand);
        break;
    }
    case Expr::Kind::Binary: {
        auto& b = std::get<Expr::Binary>(e.v);
        // At weight 1, `a[i] / 4` costs 4 for the division and 2 for the index, 6 in all. `a[i] /
        // n` costs 18, with another 16 in `slow`.
        int64_t cost = op_cost(b.op, *b.rhs);
        if (cost == 16) slow_term(s, b.op);
        scan_cost(s, cost);
        scan_children(s, e);
        break;
    }
    case Expr::Kind::MapLit:
    case Expr::Kind::SetLit:
        scan_cost(s, 4);
        s.allocs = true;
        scan_children(s, e);
        break;
    case Expr::Kind::If: {
        // Branch bodies count as nested: a `+=` there is a write, not an
        // accumulation, and a plain `break` there is not refused.
        auto& f = std::get<Expr::If>(e.v);
        // The costs of all branches are added up, so the total is an upper estimate and not the
        // price of one path. Match arms are summed the same way.
        for (auto& br : f.branches) {
            if (auto* t = std::get_if<Cond::Test>(&br.cond.v)) {
                scan_expr(s, t->value);
            } else {
                auto& bd = std::get<Cond::Bind>(br.cond.v);
                scan_expr(s, bd.value);
                s.decls.add(bd.name);
            }
            scan_block(s, br.body, 1);
        }
        if (f.els) scan_block(s, *f.els, 1);
        break;
    }
    case Expr::Kind::Match: {
        auto& m = std::get<Expr::Match>(e.v);
        scan_cost(s, 2);
        scan_expr(s, *m.scrutinee);
        for (auto& arm : m.arms) {
            pattern_binds(arm.pat, s.decls);
            if (arm.guard) scan_expr(s, *arm.guard);
            scan_block(s, arm.body, 1);
        }
        break;
    }
    case Expr::Kind::Try: refuse(s, "`?`, which leaves the function"); break;
    case Expr::Kind::Comp: {
        auto& c = std::get<Expr::Comp>(e.v);
        // It builds a list (or a map), as a literal does.
        s.allocs = true;
        // One level covers the whole comprehension, however many clauses it has, and its iterated
        // values are weighed inside it. At weight 1, `x * 2` over a named list costs 2 * 16 for
        // the element and 1 * 16 for the product, 48 in all.
        Inner in(s);
        for (auto& cl : c.clauses) {
            scan_expr(s, cl.iter);
            s.decls.add(cl.var);
            for (auto& b : cl.unpack) s.decls.add(b.name);
            if (cl.cond) scan_expr(s, *cl.cond);
        }
        scan_cost(s, 2);
        scan_expr(s, *c.elem);
        if (c.value) scan_expr(s, **c.value);
        break;
    }
    case Expr::Kind::OrElse: {
        auto& o = std::get<Expr::OrElse>(e.v);
        scan_cost(s, 1);
        scan_expr(s, *o.value);
        scan_else(s, *o.otherwise, 0);
        break;
    }
    case Expr::Kind::Hole:
    case Expr::Kind::TypeArgs:
    case Expr::Kind::NewRef:
        refuse(s,
               "an expression the native parallel loop doesn't take yet (a function literal, `ref`, or a typed "
               "name)");
        break;
    default: scan_children(s, e); break;
    }
}

std::string plain_name(const Expr& e) {
    if (auto* n = std::get_if<Expr::Name>(&e.v)) return n->name;
    return "";
}

// Accepts exactly `a[i]` with `i` being `var`. `a[i + 1]`, `p.a[i]` and `m[i][i]` fail, since both
// the list and the index must be plain names.
bool lane_index(const Expr& e, const std::string& var) {
    auto* x = std::get_if<Expr::Index>(&e.v);
    return x && x->recv->kind() == Expr::Kind::Name && x->index->kind() == Expr::Kind::Name &&
           plain_name(*x->index) == var;
}

namespace {

// Too deep counts as not lane-wise.
bool lanes_at(const Expr& e, const std::string& var, int depth) {
    if (depth > WALK_DEPTH_LIMIT) return false;
    switch (e.kind()) {
    case Expr::Kind::Int:
    case Expr::Kind::Float:
    // Any plain name passes, `var` included; without types a number can't be told from a list
    // here.
    case Expr::Kind::Name: return true;
    case Expr::Kind::Index: return lane_index(e, var);
    case Expr::Kind::Unary: {
        auto& u = std::get<Expr::Unary>(e.v);
        return u.op == UnOp::Neg && lanes_at(*u.operand, var, depth + 1);
    }
    case Expr::Kind::Binary: {
        auto& b = std::get<Expr::Binary>(e.v);
        // `-a[i] * k + 1` passes, but a remainder, a comparison or a call anywhere in the tree
        // makes the whole expression fail.
        bool arith = b.op == BinOp::Add || b.op == BinOp::Sub || b.op == BinOp::Mul || b.op == BinOp::Div;
        return arith && lanes_at(*b.lhs, var, depth + 1) && lanes_at(*b.rhs, var, depth + 1);
    }
    default: return false;
    }
}

}  // namespace

bool lanes_expr(const Expr& e, const std::string& var) { return lanes_at(e, var, 0); }

std::string lanes_target(const std::vector<Stmt>& body, const std::string& var) {
    if (body.size() != 1) return "";
    auto* a = std::get_if<Stmt::Assign>(&body[0].v);
    // A compound update such as `c[i] += a[i]` doesn't qualify, only a plain store.
    if (!a || a->op) return "";
    if (!lane_index(*a->target, var) || !lanes_expr(a->value, var)) return "";
    // lane_index has already proven an Index on a plain name, so the `get` can't throw and the
    // result is the list's name.
    return plain_name(*std::get<Expr::Index>(a->target->v).recv);
}

std::optional<int64_t> int_literal(const Expr& e) {
    if (const auto* k = std::get_if<Expr::Int>(&e.v)) return num::parse_int(k->value);
    const auto* u = std::get_if<Expr::Unary>(&e.v);
    if (!u || u->op != UnOp::Neg) return std::nullopt;
    // One minus sign at most: `-5` gives -5, `--5` gives nothing. A literal that parse_int doesn't
    // accept counts as no literal.
    const auto* k = std::get_if<Expr::Int>(&u->operand->v);
    auto n = k ? num::parse_int(k->value) : std::nullopt;
    if (!n) return std::nullopt;
    return -*n;
}

InclEnd inclusive_end(const Expr& lo, const Expr& hi) {
    constexpr int64_t MAX = std::numeric_limits<int64_t>::max();
    if (auto n = int_literal(hi)) {
        // A literal equal to the largest int falls through to the test of `lo` below.
        if (*n < MAX) return InclEnd::Exact;
    } else if (const auto* b = std::get_if<Expr::Binary>(&hi.v)) {
        // Divisors 1 and -1 are left out because either quotient can be the largest int. A
        // remainder is smaller in size than its divisor, so any divisor but 0 will do.
        auto k = int_literal(*b->rhs);
        if (k && ((b->op == BinOp::Sub && *k >= 1) || (b->op == BinOp::Div && (*k >= 2 || *k <= -2)) ||
                  (b->op == BinOp::Rem && *k != 0)))
            return InclEnd::Exact;
    }
    // `a..=n - 1` was settled above without a look at `lo`. Here `1..=n` gives Saturate and
    // `a..=n` gives No.
    auto a = int_literal(lo);
    return a && *a <= (int64_t(1) << 32) ? InclEnd::Saturate : InclEnd::No;
}

}  // namespace zyl::ast
