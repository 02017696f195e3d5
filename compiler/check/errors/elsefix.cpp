// Certain fixes for three `else` mistakes, applied to the diagnostic just
// reported: a statement `f() else ...` whose value is dropped, a `_ := ...`
// handler block that ends with no value, and a text fallback that was meant
// as the failure.
#include "ast/walk.hpp"
#include "check/checker.hpp"
#include "check/late/lateknow.hpp"
#include "check/errors/elsefix.hpp"
#include "check/errors/textfail.hpp"
#include "check/errors/try_op.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

using K = Ty::Kind;

// The empty string means that the type has no such literal, and fallback_fix then offers nothing.
std::string fallback_literal(const Ty& t) {
    if (t.is(K::Str)) return "\"\"";
    if (t.is(K::Int)) return "0";
    if (t.is(K::Float)) return "0.0";
    if (t.is(K::Bool)) return "false";
    return "";
}

// A new last line of the block holding the fallback literal, indented like
// the block's first statement.
std::optional<std::vector<fix::Edit>> fallback_fix(const Ty& t, const std::vector<ast::Stmt>& b) {
    std::string lit = fallback_literal(t);
    if (b.empty() || lit.empty()) return std::nullopt;
    const ast::Stmt& last = b.back();
    // A literal is added only after an assignment, a `let`, or a call or method call standing as a
    // statement. A block that ends in anything else, such as `return` or a plain value, gets no
    // edit.
    bool fits = std::holds_alternative<ast::Stmt::Assign>(last.v) || std::holds_alternative<ast::Stmt::Let>(last.v);
    if (auto* ev = std::get_if<ast::Stmt::Eval>(&last.v))
        fits = std::holds_alternative<ast::Expr::Call>(ev->value.v) || std::holds_alternative<ast::Expr::Method>(ev->value.v);
    if (!fits) return std::nullopt;
    ast::Pos at = stmt_pos(b.front());
    if (at.line <= 1 || at.col <= 2) return std::nullopt;
    return std::vector<fix::Edit>{
        fix::after_block(ast::Pos{at.line - 1, at.col - 1}, std::string(size_t(at.col - 1), ' ') + lit + "\n")};
}

static bool is_plain_literal(const ast::Expr& e) {
    return std::holds_alternative<ast::Expr::Int>(e.v) || std::holds_alternative<ast::Expr::Float>(e.v) ||
           std::holds_alternative<ast::Expr::Str>(e.v) || std::holds_alternative<ast::Expr::Bool>(e.v);
}

// Tells whether the `else` part would do as it stands once the value is bound. A leaving statement
// does, a fallback does if its type is accepted, and a block does if it ends by leaving or with a
// plain literal of a fitting type. A block ending in a call is refused even if the call's type
// would fit.
bool else_fits(Checker& c, const Ty& ok, const ast::Else& o) {
    if (std::holds_alternative<ast::Else::Leave>(o.v)) return true;
    auto fits = [&](const ast::Expr& d) {
        Ty dt = quiet_type(c, d);
        // An unknown type counts as not fitting, so no certain fix rests on it.
        return !dt.is(K::Unknown) && c.accepts(ok, dt);
    };
    if (auto* fb = std::get_if<ast::Else::Fallback>(&o.v)) return fits(fb->value);
    const auto& body = std::get<ast::Else::Handler>(o.v).body;
    if (body.empty()) return false;
    const ast::Stmt& last = body.back();
    if (std::holds_alternative<ast::Stmt::Return>(last.v) || std::holds_alternative<ast::Stmt::Break>(last.v) ||
        std::holds_alternative<ast::Stmt::Continue>(last.v))
        return true;
    auto* ev = std::get_if<ast::Stmt::Eval>(&last.v);
    return ev && is_plain_literal(ev->value) && fits(ev->value);
}

void unused_value_help(Checker& c, const ast::Expr& v, const Ty& ok, const ast::Else& o) {
    // Works on the last diagnostic, so it has to run right after valued_else_error has reported.
    if (c.diags.empty() || c.diags.back().rule != rules::code(Rule::err_else_4)) return;
    size_t k = c.diags.size() - 1;
    c.diags[k] = c.diags[k].with_help(
        "the value is unused: write `_ := ... else ...`, where the `else` leaves or ends with a fallback " + c.show(ok));
    ast::Pos at = ast::expr_start(v);
    // Without a position for the value the help stays, but no edit can be placed.
    if (at.line == 0) return;
    if (else_fits(c, ok, o)) {
        c.diags[k] = c.diags[k].with_sure_fix("throw the value away with `_ :=`", {fix::insert(at, "_ := ")});
        return;
    }
    auto* h = std::get_if<ast::Else::Handler>(&o.v);
    if (!h) return;
    if (auto edits = fallback_fix(ok, h->body)) {
        // Both edits go into one fix: `_ := ` alone would leave a block that ends with no value.
        edits->insert(edits->begin(), fix::insert(at, "_ := "));
        c.diags[k] = c.diags[k].with_sure_fix("throw the value away, ending the block with a fallback", *edits);
    }
}

void discard_fallback_fix(Checker& c, const Ty& vt, const ast::Else& o, size_t before) {
    // `before` is the number of diagnostics the caller saw earlier; without a newer one, the last
    // report belongs to other code and stays as it is.
    if (c.diags.size() <= before || c.diags.back().rule != rules::code(Rule::err_else_2)) return;
    if (!vt.is(K::Opt) && !vt.is(K::Res)) return;
    auto* h = std::get_if<ast::Else::Handler>(&o.v);
    if (!h) return;
    if (auto edits = fallback_fix(vt.inner(), h->body))
        c.diags.back() = c.diags.back().with_sure_fix("end the block with a fallback", *edits);
}

void text_fallback_fix(Checker& c, const ast::Expr& d, const Ty& dt, const Ty& want) {
    // Applies when a text stands where another type is wanted, and only while the mismatch is
    // still the last diagnostic.
    if (!dt.is(K::Str) || want.is(K::Str) || c.fn_lits.first >= 0) return;
    if (c.diags.empty() || c.diags.back().rule != rules::code(Rule::err_else_1)) return;
    ast::Pos at = ast::expr_start(d);
    if (at.line == 0) return;
    std::vector<fix::Edit> edits;
    // If the function's errors are only text, `else "bad"` becomes `else return "bad"`. With a
    // declared error set that passes the tests below, it becomes `else return Fail(msg: "bad")`.
    // In other cases the diagnostic keeps the help it had.
    if (only_text_errors(c.cur_ret)) {
        edits.push_back(fix::insert(at, "return "));
    } else if (c.cur_ret.is(K::Res) && !c.cur_ret.errs_inferred && fails_with_fail(c, c.cur_ret) && !own_fail(c) && quotable(d)) {
        edits.push_back(fix::insert(at, "return Fail(msg: "));
        edits.push_back(fix::after_expr_fix(at, ")"));
    } else {
        return;
    }
    c.diags.back() = c.diags.back()
                       .with_help("a text here is the failure: write `else return TEXT`")
                       .with_sure_fix("fail with the text", edits);
}

}  // namespace zyl::check
