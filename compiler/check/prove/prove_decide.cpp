// Deciding conditions under the prover's facts, adding what a condition
// gives when it is known to hold or to fail, binding a callee's parameters
// to a call's arguments, and the tests the walk makes on types and blocks.
#include <iterator>

#include "check/prove/prove.hpp"

namespace zyl::check {

// In a direct context the readers look a name up in the facts themselves and leave env alone. With
// direct false it is the reverse: a name means whatever env binds it to, and one missing from env
// has no value.
PvCx pv_direct() { return PvCx{true, {}}; }

// t is tested first, so it wins when contradictory facts make both hold: a difference bounded by
// 3..-2 answers Lt with 1.
int pv_tri(bool t, bool f) { return t ? 1 : f ? 0 : -1; }

// d holds the bounds of l - r.
int pv_cmp_iv(ast::BinOp op, const PvIv& d) {
    const bool lo = pv_lo_known(d.lo), hi = pv_hi_known(d.hi);
    const bool always_eq = lo && hi && d.lo == 0 && d.hi == 0;
    // The operands differ for certain when the whole interval lies on one side of zero.
    const bool never_eq = (lo && d.lo >= 1) || (hi && d.hi <= -1);
    // A difference within [1, 5] answers Gt with 1 and Le with 0. Within [0, 5] it answers Ge with
    // 1 but leaves Gt at -1, because zero is still possible.
    switch (op) {
        case ast::BinOp::Eq: return pv_tri(always_eq, never_eq);
        case ast::BinOp::Ne: return pv_tri(never_eq, always_eq);
        case ast::BinOp::Lt: return pv_tri(hi && d.hi <= -1, lo && d.lo >= 0);
        case ast::BinOp::Le: return pv_tri(hi && d.hi <= 0, lo && d.lo >= 1);
        case ast::BinOp::Gt: return pv_tri(lo && d.lo >= 1, hi && d.hi <= 0);
        case ast::BinOp::Ge: return pv_tri(lo && d.lo >= 0, hi && d.hi <= -1);
        case ast::BinOp::Add:
        case ast::BinOp::Sub:
        case ast::BinOp::Mul:
        case ast::BinOp::Div:
        case ast::BinOp::Rem:
        case ast::BinOp::And:
        case ast::BinOp::Or: return -1;
    }
    return -1;
}

namespace {

// Works by exclusion: what is neither arithmetic nor a logical connective is one of Eq, Ne, Lt,
// Le, Gt and Ge.
bool is_cmp(ast::BinOp op) { return !pv_arith(op) && op != ast::BinOp::And && op != ast::BinOp::Or; }

}  // namespace

// Literals alone (3 < 5) are not decided: neither side names a tracked integer.
PvDec pv_cmp(const PvFacts& f, ast::BinOp op, const ast::Expr& l, const ast::Expr& r, const PvCx& cx) {
    // One tracked side is enough: in x < 5 only x counts as an integer here, and pv_value still
    // reads the literal as [5, 5].
    if (!pv_is_int(f, l, cx) && !pv_is_int(f, r, cx)) return PvDec{-1, false};
    PvVal a = pv_value(f, l, cx);
    PvVal b = pv_value(f, r, cx);
    // Comparing the difference with zero lets a relation decide where the ranges cannot: with i -
    // n <= -1 on record, i < n is true although both may be unbounded. The answer and its safety
    // are separate, so a comparison can be proved and still not be safe to evaluate.
    return PvDec{pv_cmp_iv(op, pv_diff(f, a, b)), a.safe && b.safe};
}

PvDec pv_decide(const PvFacts& f, const ast::Expr& e, const PvCx& cx) {
    PvNest nest;
    if (nest.over()) return PvDec{-1, false};
    if (const auto* b = std::get_if<ast::Expr::Bool>(&e.v)) return PvDec{b->value ? 1 : 0, true};
    if (const auto* u = std::get_if<ast::Expr::Unary>(&e.v)) {
        if (u->op != ast::UnOp::Not) return PvDec{-1, false};
        PvDec d = pv_decide(f, *u->operand, cx);
        // Negation swaps 0 and 1 and must keep -1 as it is, since 1 - (-1) would give 2.
        return PvDec{d.v < 0 ? -1 : 1 - d.v, d.safe};
    }
    const auto* b = std::get_if<ast::Expr::Binary>(&e.v);
    if (!b) return PvDec{-1, false};
    if (is_cmp(b->op)) return pv_cmp(f, b->op, *b->lhs, *b->rhs, cx);
    if (b->op == ast::BinOp::And) {
        PvDec x = pv_decide(f, *b->lhs, cx);
        // A false left side short-circuits: the right side is not evaluated, so only the safety of
        // the left counts.
        if (x.v == 0) return PvDec{0, x.safe};
        PvDec y = pv_decide(f, *b->rhs, cx);
        // The right side settles the answer only once the left is known to be true. An undecided
        // left leaves the whole condition undecided, even beside a false right.
        if (x.v == 1 && y.v >= 0) return PvDec{y.v, x.safe && y.safe};
        return PvDec{-1, false};
    }
    if (b->op == ast::BinOp::Or) {
        PvDec x = pv_decide(f, *b->lhs, cx);
        if (x.v == 1) return PvDec{1, x.safe};
        PvDec y = pv_decide(f, *b->rhs, cx);
        // An undecided left side that cannot trap leaves the answer to the right.
        if (x.safe && y.v == 1) return PvDec{1, y.safe};
        // A false answer needs both sides false, and evaluating it runs both, so both have to be
        // safe.
        if (x.v == 0 && y.v == 0) return PvDec{0, x.safe && y.safe};
        return PvDec{-1, false};
    }
    return PvDec{-1, false};
}

// Indexed by the operator's fixed tag; the operators that are not
// comparisons stay as they are.
ast::BinOp pv_flip(ast::BinOp op) {
    using B = ast::BinOp;
    // This is the logical negation, not an exchange of operands: Lt becomes Ge and Le becomes Gt.
    // The entries must follow the order in which ast::BinOp declares its operators.
    static constexpr B FLIPPED[] = {B::Add, B::Sub, B::Mul, B::Div, B::Rem, B::Ne, B::Eq,
                                    B::Ge,  B::Gt,  B::Le,  B::Lt,  B::And, B::Or};
    // Catches a change in the number of operators up to Or; it does not check the order of the
    // entries.
    static_assert(std::size(FLIPPED) == size_t(B::Or) + 1);
    return FLIPPED[size_t(op)];
}

PvFacts pv_assume_cmp(const PvFacts& f, ast::BinOp op, const ast::Expr& l, const ast::Expr& r, const PvCx& cx) {
    if (!pv_is_int(f, l, cx) && !pv_is_int(f, r, cx)) return f;
    PvVal a = pv_value(f, l, cx);
    PvVal b = pv_value(f, r, cx);
    switch (op) {
        // An equality is kept as two inequalities, a - b <= 0 and b - a <= 0.
        case ast::BinOp::Eq: return pv_le(pv_le(f, a, b, 0), b, a, 0);
        // Over integers a < b is the same as a - b <= -1, so strict comparisons need no form of
        // their own.
        case ast::BinOp::Lt: return pv_le(f, a, b, -1);
        case ast::BinOp::Le: return pv_le(f, a, b, 0);
        case ast::BinOp::Gt: return pv_le(f, b, a, -1);
        case ast::BinOp::Ge: return pv_le(f, b, a, 0);
        // Ne ends up here: it would cut a hole into a range, which an interval cannot express, so
        // it adds nothing.
        default: return f;
    }
}

// With positive false the condition is known to have failed. Wherever nothing can be learned the
// facts come back unchanged, which can cost a proof but adds no false fact.
PvFacts pv_assume(const PvFacts& f, const ast::Expr& e, bool positive, const PvCx& cx) {
    PvNest nest;
    if (nest.over()) return f;
    if (const auto* u = std::get_if<ast::Expr::Unary>(&e.v))
        return u->op == ast::UnOp::Not ? pv_assume(f, *u->operand, !positive, cx) : f;
    const auto* b = std::get_if<ast::Expr::Binary>(&e.v);
    if (!b) return f;
    // A failed comparison is assumed as its negation: when i < n fails, Ge is assumed and n - i <=
    // 0 is recorded.
    if (is_cmp(b->op)) return pv_assume_cmp(f, positive ? b->op : pv_flip(b->op), *b->lhs, *b->rhs, cx);
    // Both sides of a true conjunction hold, so the right one is read under the facts the left one
    // has just added. A failed disjunction works the same way with both sides false.
    if (b->op == ast::BinOp::And && positive) return pv_assume(pv_assume(f, *b->lhs, true, cx), *b->rhs, true, cx);
    if (b->op == ast::BinOp::Or && !positive)
        return pv_assume(pv_assume(f, *b->lhs, false, cx), *b->rhs, false, cx);
    // A failed And, or an Or that holds, does not tell which side was responsible, so neither side
    // may be assumed.
    return f;
}

// No partial map: one argument the prover cannot bind gives no context.
std::optional<std::map<std::string, PvBind>> pv_call_env(const PvFacts& f, const ast::FnDecl& callee,
                                                         const std::vector<ast::Arg>& args) {
    // Arguments are paired with parameters by position, which needs equal counts and no receiver.
    if (callee.receiver || args.size() != callee.params.size()) return std::nullopt;
    std::map<std::string, PvBind> env;
    for (size_t i = 0; i < args.size(); i++) {
        const ast::Arg& a = args[i];
        const ast::Param& p = callee.params[i];
        if (a.label || a.param || a.mutable_ || a.moved) return std::nullopt;
        if (pv_int_type(p.ty)) {
            // The caller evaluated the argument already: its own overflow
            // check has run.
            PvVal v = pv_value(f, a.value, pv_direct());
            v.safe = true;
            // The value stays in the caller's terms: passing i + 1 binds the parameter to key i
            // with offset 1, so the callee's clause can use what the caller knows about i.
            env[p.name] = PvBind{v};
        } else if (pv_sized_type(p.ty)) {
            // An argument that is not a tracked sized name is left out of env, as is a parameter
            // of any other type; readers of the clause then find no value for it.
            if (auto k = pv_sized_name(f, a.value, pv_direct())) env[p.name] = PvBind{*k};
        }
    }
    return env;
}

// ---- Tests ----

namespace {

const ast::TypeShape::Named* named(const ast::TypeRef& t) { return std::get_if<ast::TypeShape::Named>(&t.shape.v); }

}  // namespace

bool pv_int_type(const ast::TypeRef& t) {
    const auto* n = named(t);
    return n && n->name == "int" && n->args.empty();
}

bool pv_sized_type(const ast::TypeRef& t) {
    const auto* n = named(t);
    return n && (n->name == "List" || n->name == "Map" || n->name == "Set" || n->name == "str");
}

bool pv_fallible(const ast::TypeRef& t) { return t.shape.kind() == ast::TypeShape::Kind::Fallible; }

bool pv_ret_int(const ast::OptBox<ast::TypeRef>& ret) { return ret && pv_int_type(*ret); }

bool pv_top_level(const ast::FnDecl& fn) { return fn.within.kind() == ast::Within::Kind::TopLevel; }

bool pv_provable(const ast::FnDecl& fn) {
    // A missing return type is acceptable; fn.ret is read only when it is present.
    return !fn.owner && pv_top_level(fn) && fn.generics.empty() && fn.body && !fn.ext && !(fn.ret && pv_fallible(*fn.ret));
}

// Literals and comprehensions are sized by their form, a name only while the facts list it. Other
// expressions, calls among them, answer false.
bool pv_sized_expr(const PvFacts& f, const ast::Expr& e) {
    switch (e.kind()) {
        case ast::Expr::Kind::Str:
        case ast::Expr::Kind::Interp:
        case ast::Expr::Kind::ListLit:
        case ast::Expr::Kind::MapLit:
        case ast::Expr::Kind::SetLit:
        case ast::Expr::Kind::Comp: return true;
        case ast::Expr::Kind::Name: return f.sized.count(std::get<ast::Expr::Name>(e.v).name) != 0;
        default: return false;
    }
}

// True when control cannot run past the end of the block. Only the last statement is examined, and
// an empty or too deeply nested block counts as one that may fall through.
bool pv_leaves(const std::vector<ast::Stmt>& stmts) {
    PvNest nest;
    if (stmts.empty() || nest.over()) return false;
    const ast::Stmt& s = stmts.back();
    switch (s.kind()) {
        case ast::Stmt::Kind::Return:
        case ast::Stmt::Kind::Break:
        case ast::Stmt::Kind::Continue: return true;
        case ast::Stmt::Kind::Eval: {
            const auto* i = std::get_if<ast::Expr::If>(&std::get<ast::Stmt::Eval>(s.v).value.v);
            // Without an else, control could pass the if when no condition holds, so the else must
            // exist and leave as well.
            return i && i->els && pv_all_leave(i->branches) && pv_leaves(*i->els);
        }
        default: return false;
    }
}

bool pv_all_leave(const std::vector<ast::Branch>& branches) {
    for (const auto& b : branches)
        if (!pv_leaves(b.body)) return false;
    return true;
}

// ---- Bindings ----

// The body is walked once with the facts from before the loop: only
// immutable names are tracked, so nothing needs widening.
PvFacts pv_loop(const PvFacts& f, const std::string& var, bool mutable_, const ast::Expr& iter) {
    // Whatever was known about an outer name like the loop variable must go first, or it would be
    // taken for a fact about the new binding.
    PvFacts g = pv_forget(f, var);
    if (mutable_) return g;
    const auto* r = std::get_if<ast::Expr::Range>(&iter.v);
    if (!r || !r->lo || !r->hi) return g;
    // The range ends are read with f, not g, because they are evaluated before the variable is
    // bound and may mention an outer name spelled the same.
    auto usable = [&](const ast::Expr& end) { return pv_is_int(f, end, pv_direct()) || pv_lit_only(end); };
    if (!usable(**r->lo) || !usable(**r->hi)) return g;
    // Both sets are needed: names lets pv_value give the variable a key, ints lets pv_is_int
    // accept it in comparisons.
    g.names.insert(var);
    g.ints.insert(var);
    PvVal k = pv_key(g, var);
    g = pv_le(g, pv_value(f, **r->lo, pv_direct()), k, 0);
    // The range 0..10 gives the variable [0, 9], and its inclusive form [0, 10]. An empty range
    // needs no special case, since the body does not run then.
    return pv_le(g, k, pv_value(f, **r->hi, pv_direct()), r->inclusive ? 0 : -1);
}

namespace {

// After a pattern too deep to read, the names it binds are unknown: no fact
// is kept, and no parameter counts as itself any more.
PvFacts pv_unknown(const PvFacts& f) {
    PvFacts g;
    // The locals are kept so that pv_forget_in still recognises a later binding of one of them as
    // a repeated one.
    g.locals = f.locals;
    g.shadowed = f.locals;
    return g;
}

}  // namespace

PvFacts pv_pattern(const PvFacts& f, const ast::Pattern& p) {
    PvNest nest;
    if (nest.over()) return pv_unknown(f);
    auto fold = [&](const std::vector<ast::Pattern>& ps) {
        // The facts pass from one subpattern to the next, so a name forgotten by an earlier one
        // stays forgotten. A name bound in two alternatives is also marked as shadowed, which can
        // only lose a proof.
        PvFacts g = f;
        for (const auto& q : ps) g = pv_pattern(g, q);
        return g;
    };
    switch (p.kind()) {
        case ast::Pattern::Kind::Wildcard:
        case ast::Pattern::Kind::Literal:
        case ast::Pattern::Kind::Range: return f;
        case ast::Pattern::Kind::Alt: return fold(std::get<ast::Pattern::Alt>(p.v).alts);
        case ast::Pattern::Kind::Variant: {
            PvFacts g = f;
            const auto& v = std::get<ast::Pattern::Variant>(p.v);
            if (v.bindings)
                for (const auto& b : *v.bindings) g = pv_forget(g, b.name);
            return g;
        }
        case ast::Pattern::Kind::TuplePat: return fold(std::get<ast::Pattern::TuplePat>(p.v).elems);
        case ast::Pattern::Kind::BindName: return pv_forget(f, std::get<ast::Pattern::BindName>(p.v).name);
        case ast::Pattern::Kind::Nested: return fold(std::get<ast::Pattern::Nested>(p.v).fields);
        case ast::Pattern::Kind::StructPat: return fold(std::get<ast::Pattern::StructPat>(p.v).fields);
    }
    return f;
}

}  // namespace zyl::check
