// Discarded values: a call on a line of its own whose value is dropped and
// which does nothing else, such as `xs.sorted()`.
#include "ast/lines.hpp"
#include "ast/walk.hpp"
#include "check/testing/fixtures.hpp"
#include "check/effects/discard.hpp"
#include "check/effects/effects.hpp"
#include "check/types/types.hpp"
#include "fix/edit.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

using K = Ty::Kind;

namespace {

bool plain_value(const Ty& t) {
    return t.is(K::Int) || t.is(K::Sized) || t.is(K::Float) || t.is(K::Bool) || t.is(K::Char) || t.is(K::Str);
}

// Operators over locals and literals of the built-in value types: they
// compute a value and do nothing else (another type's operator may run a
// method of the program's).
bool pure_operators(const Checker& c, const ast::Expr& e, int depth) {
    if (depth > 64) return false;
    switch (e.kind()) {
        case ast::Expr::Kind::Int:
        case ast::Expr::Kind::Float:
        case ast::Expr::Kind::Bool:
        case ast::Expr::Kind::Char:
        case ast::Expr::Kind::Str: return true;
        case ast::Expr::Kind::Interp:
            for (const auto& part : std::get<ast::Expr::Interp>(e.v).parts) {
                const auto* h = std::get_if<ast::InterpPart::Hole>(&part.v);
                const auto* f = std::get_if<ast::InterpPart::Fmt>(&part.v);
                if ((h && !pure_operators(c, h->value, depth + 1)) || (f && !pure_operators(c, f->value, depth + 1)))
                    return false;
            }
            return true;
        case ast::Expr::Kind::Name: {
            const std::string& n = std::get<ast::Expr::Name>(e.v).name;
            for (auto it = c.locals.rbegin(); it != c.locals.rend(); ++it)
                if (it->name == n) return plain_value(it->ty);
            return false;
        }
        case ast::Expr::Kind::Unary: {
            const auto& u = std::get<ast::Expr::Unary>(e.v);
            return u.op != ast::UnOp::Spawn && pure_operators(c, *u.operand, depth + 1);
        }
        case ast::Expr::Kind::Binary: {
            const auto& b = std::get<ast::Expr::Binary>(e.v);
            return pure_operators(c, *b.lhs, depth + 1) && pure_operators(c, *b.rhs, depth + 1);
        }
        default: return false;
    }
}

// `--n`, C's decrement, negates twice here: the name it negates.
const std::string* double_negation(const ast::Expr& e) {
    const auto* u = std::get_if<ast::Expr::Unary>(&e.v);
    const auto* v = u && u->op == ast::UnOp::Neg ? std::get_if<ast::Expr::Unary>(&u->operand->v) : nullptr;
    const auto* n = v && v->op == ast::UnOp::Neg ? std::get_if<ast::Expr::Name>(&v->operand->v) : nullptr;
    return n && v->pos.line == u->pos.line && v->pos.col == u->pos.col + 1 ? &n->name : nullptr;
}

// Where an operator tree's text begins: its leftmost operand or prefix.
ast::Pos operator_start(const ast::Expr& e) {
    const ast::Expr* x = &e;
    while (const auto* b = std::get_if<ast::Expr::Binary>(&x->v)) x = &*b->lhs;
    if (const auto* u = std::get_if<ast::Expr::Unary>(&x->v)) return u->pos;
    return ast::expr_start(*x);
}

// An operator statement whose value nobody uses does nothing: reported at
// once, as the facts of calls aren't needed.
void operator_discard(Checker& c, const ast::Expr& e, ast::Pos at) {
    if (const std::string* n = double_negation(e)) {
        // The statement did nothing: a decrement is what was meant, most
        // likely, but not surely.
        c.push(Diag::new_(rules::code(Rule::eff_use_1), at,
                          "`--" + *n + "` negates `" + *n + "` twice and throws the value away; ZYL has no `--`")
                   .with_help("write `" + *n + " -= 1` to count it down")
                   .with_fix("write `" + *n + " -= 1`", {fix::span(at, ast::Pos{at.line, at.col + 2 + int64_t(n->size())},
                                                                     *n + " -= 1")}));
        return;
    }
    bool text = e.kind() == ast::Expr::Kind::Str || e.kind() == ast::Expr::Kind::Interp;
    if (text && only_text_errors(c.cur_ret)) {
        // Most likely a failure that lacks its `return`; but the function
        // goes on past the line now, so the fix is only offered.
        c.push(Diag::new_(rules::code(Rule::eff_use_1), at, "this text is thrown away: a text on a line of its own doesn't fail the function")
                   .with_help("in a `T ! str` function the failure is `return TEXT`")
                   .with_fix("fail with `return`", {fix::insert(at, "return ")}));
        return;
    }
    bool compare = false;
    if (const auto* b = std::get_if<ast::Expr::Binary>(&e.v)) compare = b->op == ast::BinOp::Eq;
    c.push(Diag::new_(rules::code(Rule::eff_use_1), at, "the value of this expression is thrown away, and it does nothing else")
               .with_help(compare ? "`==` compares; to change the variable, assign it with `=`"
                                  : "use the value, or remove the line"));
}

}  // namespace

void note_discard(Checker& c, const ast::Stmt& s, const Ty& t, bool last, bool as_value, int64_t marks_before) {
    if ((last && as_value) || c.effect_marks != marks_before || c.unsafe_depth != 0) return;
    if (t.is(K::Unit) || t.is(K::Never) || t.is(K::Unknown) || t.is(K::Res)) return;
    // A unique value thrown away runs its cleanup there and then.
    if (is_unique(c, t)) return;
    const auto* e = std::get_if<ast::Stmt::Eval>(&s.v);
    if (!e) return;
    auto k = e->value.kind();
    bool text = k == ast::Expr::Kind::Str || k == ast::Expr::Kind::Interp;
    // What ends a block of a failable function may be its failure; a text
    // is not, where the function fails with text and has a value besides.
    // Nor is any other value that ends the body of one with no result
    // (`fn f() !` ending with "done"): it is thrown away as in `fn f()`.
    bool text_fails = text && only_text_errors(c.cur_ret) && !c.cur_ret.inner().is(K::Unit);
    bool body_end = c.fn_body && !c.fn_body->empty() && &c.fn_body->back() == &s && c.fn_lits.first < 0;
    bool dropped = body_end && c.cur_ret.is(K::Res) && c.cur_ret.inner().is(K::Unit) && !is_error_type(c, t) &&
                   !(text && only_text_errors(c.cur_ret));
    if (last && c.cur_ret.is(K::Res) && !text_fails && !dropped) return;
    ast::Pos at = stmt_pos(s);
    if (ast::in_prelude(at)) return;
    if ((k == ast::Expr::Kind::Unary || k == ast::Expr::Kind::Binary || text) && pure_operators(c, e->value, 0)) {
        operator_discard(c, e->value, operator_start(e->value));
        return;
    }
    if (k != ast::Expr::Kind::Call && k != ast::Expr::Kind::Method) return;
    c.discards.insert_or_assign(check::pos_key(at), Discard{at, e->value});
}

static const std::string* called_name(const ast::Expr& call) {
    const auto* c = std::get_if<ast::Expr::Call>(&call.v);
    return c ? named_callee(*c->callee) : nullptr;
}

// A call whose effects the facts can't tell.
static bool opaque_call(const ast::Program& p, const BodyFacts& bf, const ast::Expr& call) {
    if (const std::string* n = called_name(call)) {
        auto f = bf.free.find(*n);
        return f != bf.free.end() && !p.fns.at(size_t(f->second)).body;
    }
    const auto* m = std::get_if<ast::Expr::Method>(&call.v);
    if (!m) return false;
    auto s = bf.std_calls.find(check::pos_key(m->name_pos));
    return s != bf.std_calls.end() && (s->second == "task" || !std_effects(s->second, m->name));
}

std::vector<Diag> check_discards(const Checker& c) {
    if (c.discards.empty()) return {};
    const ast::Program& p = c.prog;
    const BodyFacts& bf = body_facts(c);
    const Effects& fx = program_effects(c);
    std::vector<Diag> out;
    for (const auto& [key, d] : c.discards) {
        if (opaque_call(p, bf, d.call)) continue;
        Walked w;
        w.expr(p, bf, d.call);
        EffectMap found = fx.of_walk(p, w);
        found.remove("fail");
        if (!found.empty()) continue;
        // A write through a `ref` argument changes what the caller shares,
        // though no `mut` marks it at the call.
        if (fx.reaches_ref_write(w)) continue;
        const auto* m = std::get_if<ast::Expr::Method>(&d.call.v);
        const std::string* n = called_name(d.call);
        std::string what = m ? "`" + m->name + "()`" : n ? "`" + *n + "(...)`" : "this call";
        Diag diag = Diag::new_(rules::code(Rule::eff_use_1), d.pos,
                               "the value of " + what + " is thrown away, and the call does nothing else")
                        .with_help("use the value, or write `_ := ...` to throw it away on purpose");
        if (m && (m->name == "sorted" || m->name == "reversed")) {
            std::string in_place = m->name == "sorted" ? "sort" : "reverse";
            diag = diag.with_fix("change the list in place with `" + in_place + "()`",
                                 {fix::replace(m->name_pos, m->name, in_place)});
        }
        // The statement's position may be inside it (a method's name); the
        // binding goes before its first token.
        ast::Pos start = ast::expr_start(d.call);
        out.push_back(diag.with_fix("throw the value away with `_ := `",
                                    {fix::insert(start.line ? start : d.pos, "_ := ")}));
    }
    return out;
}

}  // namespace zyl::check
