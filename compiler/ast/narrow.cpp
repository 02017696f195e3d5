// Optional narrowing: tracks the locals in scope and the ones proven to hold
// a value, and records the uses of the latter.
#include "ast/narrow.hpp"

#include <algorithm>

#include "ast/walk.hpp"

namespace zyl::ast {

// Walks function bodies once, in source order, and writes a key into the output map for each bare
// name used as a value while its local is proven to hold one. The walk keeps two stacks: the
// locals in scope and, as indexes into them, the proven ones. Conditions feed the second stack,
// and each construct notes both lengths on entry and cuts back to them on exit, so a fact lives
// only where its test guards the code. `stmt`, `expr` and `block` call each other, and each parent
// tells `expr` how it uses the operand.
int64_t narrow_key(const Pos& p) {
    if (p.line < 0 || p.line >= (int64_t(1) << 31) || p.col < 0 || p.col >= 65536) return NARROW_NO_KEY;
    return int64_t(p.line) * 65536 + p.col;
}

// Looks at syntax only: `x != none` and `none != x` both give "x", while two names, two `none`s or
// a longer expression such as `a.b` give "". Whether the name is a local is left to `resolve`.
std::string none_test_name(const Expr& lhs, const Expr& rhs) {
    auto* ln = std::get_if<Expr::Name>(&lhs.v);
    auto* rn = std::get_if<Expr::Name>(&rhs.v);
    if (ln && rhs.kind() == Expr::Kind::NoneLit) return ln->name;
    if (rn && lhs.kind() == Expr::Kind::NoneLit) return rn->name;
    return "";
}

bool block_leaves(const std::vector<Stmt>& body) {
    if (body.empty()) return false;
    // Only the last statement counts, so a body ending in an `if` whose branches all return still
    // gives false.
    auto k = body.back().kind();
    return k == Stmt::Kind::Break || k == Stmt::Kind::Continue || k == Stmt::Kind::Return;
}

namespace {

// Too deep counts as not plain, which only learns less.
bool plain_at(const Expr& e, int depth);

// An argument passed as mutable or moved may leave the local changed, so one such argument makes
// the whole call not plain.
bool plain_args_at(const std::vector<Arg>& args, int depth) {
    for (auto& a : args)
        if (a.mutable_ || a.moved || !plain_at(a.value, depth)) return false;
    return true;
}

// `depth` is passed by value, so siblings start from the same level and nothing has to be undone
// on return.
bool plain_at(const Expr& e, int depth) {
    if (depth > WALK_DEPTH_LIMIT) return false;
    ++depth;
    switch (e.kind()) {
    case Expr::Kind::Str:
    case Expr::Kind::Int:
    case Expr::Kind::Float:
    case Expr::Kind::Char:
    case Expr::Kind::Bool:
    case Expr::Kind::NoneLit:
    case Expr::Kind::Name: return true;
    case Expr::Kind::Interp:
    case Expr::Kind::Member:
    case Expr::Kind::Index:
    case Expr::Kind::Binary:
        // The callbacks answer true for a part that is not plain, hence the negation. A statement
        // inside the expression counts as one.
        return !for_each_child(
            e, [&](const Expr& x) { return !plain_at(x, depth); }, [](const Stmt&) { return true; });
    case Expr::Kind::Call: {
        auto& c = std::get<Expr::Call>(e.v);
        return plain_at(*c.callee, depth) && plain_args_at(c.args, depth);
    }
    case Expr::Kind::Method: {
        auto& m = std::get<Expr::Method>(e.v);
        return plain_at(*m.recv, depth) && plain_args_at(m.args, depth);
    }
    case Expr::Kind::Unary: {
        auto& u = std::get<Expr::Unary>(e.v);
        return u.op != UnOp::Spawn && plain_at(*u.operand, depth);
    }
    // Kinds not listed, among them closures, `if`, `match` and comprehensions, are never plain.
    default: return false;
    }
}

// Lengths of `names` and `known` at the start of a construct, handed back to `leave` at its end.
struct Scope {
    size_t names, known;
};

}  // namespace

bool plain_expr(const Expr& e) { return plain_at(e, 0); }

bool optional_habit(const std::string& method) {
    static const OrderedSet habits{"is_some", "is_none", "unwrap",           "unwrap_or",   "expect",
                                   "value_or", "force",  "unwrap_unchecked", "getOrDefault"};
    return habits.has(method);
}

bool value_operator(BinOp op) {
    return op != BinOp::Eq && op != BinOp::Ne && op != BinOp::And && op != BinOp::Or;
}

// Both vectors grow together, since `fixed[i]` describes `names[i]`. A name already present is
// pushed again and shadows the earlier one.
void Narrower::bind(const std::string& name, bool immutable) {
    names.push_back(name);
    fixed.push_back(immutable);
}

// Searches from the innermost binding outwards: with names {x, y, x}, "x" gives 2. Facts are kept
// by this index, so a new `x` does not inherit what was proven of the outer one.
int64_t Narrower::resolve(const std::string& name) const {
    for (size_t i = names.size(); i-- > 0;)
        if (names[i] == name) return int64_t(i);
    return -1;
}

// Names and facts must be cut back together: an index left in `known` past the end of `names`
// would vouch for whichever local is bound there next.
void Narrower::leave(size_t name_count, size_t known_count) {
    if (names.size() > name_count) {
        names.resize(name_count);
        fixed.resize(name_count);
    }
    if (known.size() > known_count) known.resize(known_count);
}

// Adds what follows from `cond` having come out as `holds`. For `not (x == none or y == none)`
// being true, `not` flips the outcome to false, a false `or` means both sides are false, and so
// both x and y hold a value. A true `or` or a false `and` proves neither side and adds nothing.
void Narrower::learn(const Expr& cond, bool holds, bool any_local) {
    if (depth > WALK_DEPTH_LIMIT) return;
    ++depth;
    if (auto* b = std::get_if<Expr::Binary>(&cond.v)) {
        if ((b->op == BinOp::Ne && holds) || (b->op == BinOp::Eq && !holds)) {
            std::string n = none_test_name(*b->lhs, *b->rhs);
            if (!n.empty()) {
                int64_t i = resolve(n);
                // A mutable local could be reassigned after the test, so it counts only if the
                // caller passes `any_local`. A name that is no local in scope is skipped.
                if (i >= 0 && (fixed[size_t(i)] || any_local)) known.push_back(i);
            }
        } else if ((b->op == BinOp::And && holds) || (b->op == BinOp::Or && !holds)) {
            learn(*b->lhs, holds, any_local);
            learn(*b->rhs, holds, any_local);
        }
    } else if (auto* u = std::get_if<Expr::Unary>(&cond.v); u && u->op == UnOp::Not) {
        learn(*u->operand, !holds, any_local);
    }
    --depth;
}

// Handles the early exit: after `if x == none { return }`, x holds a value for the rest of the
// block. Facts are added to the caller's scope and dropped when `block` ends.
void Narrower::learn_after(const Stmt& s) {
    auto* ev = std::get_if<Stmt::Eval>(&s.v);
    if (!ev) return;
    auto* f = std::get_if<Expr::If>(&ev->value.v);
    // With an `else` present, control can reach the next statement through it, so nothing is
    // learned.
    if (!f || f->els) return;
    // One branch that can run to its end would let control pass with its test true, so all must
    // leave before any test may be taken as failed.
    for (auto& br : f->branches)
        if (!block_leaves(br.body)) return;
    for (auto& br : f->branches)
        if (auto* t = std::get_if<Cond::Test>(&br.cond.v)) learn(t->value, false, false);
}

void Narrower::block(const std::vector<Stmt>& body, NarrowMap& out) {
    Scope at{names.size(), known.size()};
    for (auto& s : body) {
        // The statement is walked first: what its failed tests prove holds only for the statements
        // after it.
        stmt(s, out);
        learn_after(s);
    }
    leave(at.names, at.known);
}

void Narrower::else_part(const Else& e, NarrowMap& out) {
    switch (e.kind()) {
    case Else::Kind::Fallback: expr(std::get<Else::Fallback>(e.v).value, 0, out); break;
    case Else::Kind::Leave: stmt(*std::get<Else::Leave>(e.v).stmt, out); break;
    case Else::Kind::Handler: {
        auto& h = std::get<Else::Handler>(e.v);
        Scope at{names.size(), known.size()};
        if (h.err) bind(h.err->name, true);
        block(h.body, out);
        leave(at.names, at.known);
        break;
    }
    }
}

// Binds the names a pattern introduces, as immutable, and opens no scope; the caller's `leave`
// removes them.
void Narrower::pattern(const Pattern& p) {
    if (depth > WALK_DEPTH_LIMIT) return;
    ++depth;
    switch (p.kind()) {
    case Pattern::Kind::BindName: bind(std::get<Pattern::BindName>(p.v).name, true); break;
    case Pattern::Kind::Variant: {
        auto& v = std::get<Pattern::Variant>(p.v);
        if (v.bindings)
            for (auto& b : *v.bindings) bind(b.name, true);
        break;
    }
    // Alternatives binding the same name push it once each. `resolve` finds the last, and all go
    // with the arm.
    case Pattern::Kind::Alt:
        for (auto& a : std::get<Pattern::Alt>(p.v).alts) pattern(a);
        break;
    case Pattern::Kind::TuplePat:
        for (auto& a : std::get<Pattern::TuplePat>(p.v).elems) pattern(a);
        break;
    case Pattern::Kind::Nested:
        for (auto& a : std::get<Pattern::Nested>(p.v).fields) pattern(a);
        break;
    case Pattern::Kind::StructPat:
        for (auto& a : std::get<Pattern::StructPat>(p.v).fields) pattern(a);
        break;
    case Pattern::Kind::Wildcard:
    case Pattern::Kind::Literal:
    case Pattern::Kind::Range: break;
    }
    --depth;
}

void Narrower::args(const std::vector<Arg>& as, NarrowMap& out) {
    // A mutable or moved argument concerns the local itself, so its use is not recorded.
    for (auto& a : as) expr(a.value, a.mutable_ || a.moved ? 0 : NARROW_WANTED, out);
}

void Narrower::stmt(const Stmt& s, NarrowMap& out) {
    if (depth > WALK_DEPTH_LIMIT) return;
    ++depth;
    switch (s.kind()) {
    case Stmt::Kind::Let: {
        auto& l = std::get<Stmt::Let>(s.v);
        // The value is walked before the name is bound, so in `let x = x` the right side still
        // means the outer x.
        expr(l.value, 0, out);
        if (l.otherwise) else_part(*l.otherwise, out);
        bind(l.name, !l.mutable_);
        break;
    }
    case Stmt::Kind::Assign: {
        auto& a = std::get<Stmt::Assign>(s.v);
        expr(*a.target, 0, out);
        // With a compound operator the right side is an operand and its inner value is needed; a
        // plain assignment only passes it on.
        expr(a.value, a.op ? NARROW_VALUE : NARROW_WANTED, out);
        break;
    }
    case Stmt::Kind::For: {
        auto& f = std::get<Stmt::For>(s.v);
        expr(*f.iter, 0, out);
        Scope at{names.size(), known.size()};
        bind(f.var, !f.mutable_);
        block(f.body, out);
        leave(at.names, at.known);
        break;
    }
    case Stmt::Kind::Return: {
        auto& r = std::get<Stmt::Return>(s.v);
        if (r.value) expr(*r.value, NARROW_WANTED, out);
        break;
    }
    case Stmt::Kind::With: {
        auto& w = std::get<Stmt::With>(s.v);
        expr(*w.mutex, 0, out);
        Scope at{names.size(), known.size()};
        // Bound as mutable, so a test on it teaches nothing beyond the right operand of the same
        // `and` or `or`.
        bind(w.var, false);
        block(w.body, out);
        leave(at.names, at.known);
        break;
    }
    case Stmt::Kind::LetTuple: {
        auto& t = std::get<Stmt::LetTuple>(s.v);
        expr(t.value, 0, out);
        for (auto& b : t.names) bind(b.name, !b.mutable_);
        break;
    }
    case Stmt::Kind::LocalFn: {
        // The body sees the enclosing function's locals and facts.
        auto& d = *std::get<Stmt::LocalFn>(s.v).decl;
        // Bound before the scope is noted, so the name is visible inside the body and stays in
        // scope after it.
        bind(d.name, true);
        Scope at{names.size(), known.size()};
        for (auto& p : d.params) bind(p.name, !p.mutable_);
        if (d.body) block(*d.body, out);
        leave(at.names, at.known);
        break;
    }
    case Stmt::Kind::Select:
        for (auto& arm : std::get<Stmt::Select>(s.v).arms) {
            // Each arm starts from the same locals and facts; a received variable is visible in
            // its own arm only.
            Scope at{names.size(), known.size()};
            switch (arm.op.kind()) {
            case SelectOp::Kind::Recv: {
                auto& r = std::get<SelectOp::Recv>(arm.op.v);
                expr(r.chan, 0, out);
                bind(r.var, true);
                break;
            }
            case SelectOp::Kind::Send: {
                auto& snd = std::get<SelectOp::Send>(arm.op.v);
                expr(snd.chan, 0, out);
                expr(snd.value, 0, out);
                break;
            }
            case SelectOp::Kind::After: expr(std::get<SelectOp::After>(arm.op.v).ms, 0, out); break;
            case SelectOp::Kind::Closed: break;
            }
            block(arm.body, out);
            leave(at.names, at.known);
        }
        break;
    default:
        // Nothing is learned from a `while` condition: the body may change it.
        for_each_part(
            s, [&](const Expr& x) { expr(x, 0, out); }, [&](const std::vector<Stmt>& b) { block(b, out); },
            [&](const Stmt& x) { stmt(x, out); }, [&](const Else& x) { else_part(x, out); });
        break;
    }
    --depth;
}

// `kind` says how the parent uses this expression, and only a bare name reads it. The other cases
// choose a kind for their own operands.
void Narrower::expr(const Expr& e, int64_t kind, NarrowMap& out) {
    if (depth > WALK_DEPTH_LIMIT) return;
    ++depth;
    switch (e.kind()) {
    case Expr::Kind::Name: {
        auto& n = std::get<Expr::Name>(e.v);
        if (kind == 0) break;
        int64_t i = resolve(n.name);
        int64_t key = narrow_key(n.pos);
        // Two conditions meet here: the name is a local, and that very binding is among the proven
        // ones.
        if (i >= 0 && key != NARROW_NO_KEY && std::find(known.begin(), known.end(), i) != known.end())
            out.set(base + key, kind);
        break;
    }
    case Expr::Kind::Call: {
        auto& c = std::get<Expr::Call>(e.v);
        expr(*c.callee, 0, out);
        args(c.args, out);
        break;
    }
    case Expr::Kind::Method: {
        auto& m = std::get<Expr::Method>(e.v);
        // `x.unwrap_or(0)` asks the optional itself, so x is not recorded; for other methods the
        // receiver is the inner value.
        expr(*m.recv, optional_habit(m.name) ? 0 : NARROW_VALUE, out);
        args(m.args, out);
        break;
    }
    case Expr::Kind::Member: expr(*std::get<Expr::Member>(e.v).recv, NARROW_VALUE, out); break;
    case Expr::Kind::Index: {
        auto& x = std::get<Expr::Index>(e.v);
        expr(*x.recv, NARROW_VALUE, out);
        expr(*x.index, NARROW_VALUE, out);
        break;
    }
    case Expr::Kind::Unary: {
        auto& u = std::get<Expr::Unary>(e.v);
        expr(*u.operand, u.op == UnOp::Neg ? NARROW_VALUE : 0, out);
        break;
    }
    case Expr::Kind::Binary: {
        auto& b = std::get<Expr::Binary>(e.v);
        if (b.op == BinOp::And || b.op == BinOp::Or) {
            // The right operand runs only when the left one came out as
            // `and` needs (true) or `or` needs (false).
            expr(*b.lhs, 0, out);
            size_t k = known.size();
            // A plain right operand cannot reassign a local between test and use, so in `x != none
            // and x > 0` even a mutable x counts. As closures and blocks are not plain, facts
            // about mutable locals never reach them.
            learn(*b.lhs, b.op == BinOp::And, plain_expr(*b.rhs));
            expr(*b.rhs, 0, out);
            if (known.size() > k) known.resize(k);
        } else {
            // `==` and `!=` may compare the optional itself with `none`, so their operands are not
            // recorded.
            int64_t use = value_operator(b.op) ? NARROW_VALUE : 0;
            expr(*b.lhs, use, out);
            expr(*b.rhs, use, out);
        }
        break;
    }
    case Expr::Kind::Range: {
        auto& r = std::get<Expr::Range>(e.v);
        if (r.lo) expr(**r.lo, NARROW_VALUE, out);
        if (r.hi) expr(**r.hi, NARROW_VALUE, out);
        break;
    }
    case Expr::Kind::If: {
        auto& f = std::get<Expr::If>(e.v);
        Scope entry{names.size(), known.size()};
        for (auto& br : f.branches) {
            size_t n = names.size();
            if (auto* t = std::get_if<Cond::Test>(&br.cond.v)) {
                expr(t->value, 0, out);
                size_t k = known.size();
                learn(t->value, true, false);
                block(br.body, out);
                // Drops the body's names and what the true test proved, but keeps what earlier
                // failed tests proved. For `if x == none`, x becomes known only below, for the
                // branches that follow.
                leave(n, k);
                // The later branches and the else body run only when this
                // test failed.
                learn(t->value, false, false);
            } else {
                auto& bd = std::get<Cond::Bind>(br.cond.v);
                expr(bd.value, 0, out);
                size_t k = known.size();
                // Visible in this branch only. A binding that fails proves nothing for later
                // branches.
                bind(bd.name, true);
                block(br.body, out);
                leave(n, k);
            }
        }
        if (f.els) {
            if (f.else_err) bind(f.else_err->name, true);
            block(*f.els, out);
        }
        // Also removes the error name and the facts gathered from failed tests, which would be
        // wrong after the `if`.
        leave(entry.names, entry.known);
        break;
    }
    case Expr::Kind::Match: {
        auto& m = std::get<Expr::Match>(e.v);
        expr(*m.scrutinee, 0, out);
        for (auto& arm : m.arms) {
            Scope at{names.size(), known.size()};
            // Names are bound before the guard is walked, since the guard may use them. The guard
            // itself teaches nothing to the body.
            pattern(arm.pat);
            if (arm.guard) expr(*arm.guard, 0, out);
            block(arm.body, out);
            leave(at.names, at.known);
        }
        break;
    }
    case Expr::Kind::Comp: {
        // Facts from a clause's filter hold in later clauses and the element.
        auto& c = std::get<Expr::Comp>(e.v);
        Scope at{names.size(), known.size()};
        for (auto& cl : c.clauses) {
            // Walked before this clause's variable is bound, but after those of earlier clauses.
            expr(cl.iter, 0, out);
            bind(cl.var, true);
            for (auto& b : cl.unpack) bind(b.name, true);
            if (cl.cond) {
                expr(*cl.cond, 0, out);
                learn(*cl.cond, true, false);
            }
        }
        expr(*c.elem, 0, out);
        if (c.value) expr(**c.value, 0, out);
        leave(at.names, at.known);
        break;
    }
    case Expr::Kind::Closure: {
        auto& c = std::get<Expr::Closure>(e.v);
        Scope at{names.size(), known.size()};
        for (auto& p : c.params) bind(p.name, true);
        expr(*c.body, 0, out);
        leave(at.names, at.known);
        break;
    }
    default:
        // The other kinds pass no use kind on to their parts.
        for_each_part(
            e, [&](const Expr& x) { expr(x, 0, out); }, [&](const std::vector<Stmt>& b) { block(b, out); },
            [&](const Else& x) { else_part(x, out); });
        break;
    }
    --depth;
}

// Starts with empty stacks, so no fact passes from one function to another. A declaration without
// a body records nothing.
void narrow_fn(const FnDecl& fn, int64_t base, NarrowMap& out) {
    if (!fn.body) return;
    Narrower n;
    n.base = base;
    for (auto& p : fn.params) n.bind(p.name, !p.mutable_);
    n.block(*fn.body, out);
}

void narrow_program(const Program& prog, int64_t base, NarrowMap& out) {
    for (auto& fn : prog.fns) narrow_fn(fn, base, out);
}

}  // namespace zyl::ast
