// Failure with text, per function and then across the program: functions
// declared `! str` or with a bare `!` that fail with a text get err.str.4,
// and the rewrite to the standard `Fail` becomes a certain fix only when
// no caller, handler, `?` or function value would break under it.
#include <algorithm>

#include "ast/walk.hpp"
#include "check/checker.hpp"
#include "check/errors/textfail.hpp"
#include "check/errors/textfix.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

using K = Ty::Kind;

namespace {

// Reports err.str.4 for functions without a result that fail with a text, and works out when the
// rewrite to `Fail` can be attached as a sure fix. While one function is handled, its candidate
// edits are built from `text_fail.returns` and stored in `text_fail.fns`. They are not attached at
// once, because a caller may still need the text. After all bodies are checked, attach_text_fixes
// drops judgements that no longer hold, settles which functions can change together and adds the
// edits to their reports. Reports are found again by rule and position, since the list is filtered
// in between.
const char* FAIL_TITLE = "fail with the standard `Fail`";

// Wraps the returned expression that starts at `at` in `Fail(msg: ...)`.
void wrap(std::vector<fix::Edit>& edits, ast::Pos at) {
    // Both edits are anchored at the start of the expression: `return "x"` becomes `return
    // Fail(msg: "x")`.
    edits.push_back(fix::insert(at, "Fail(msg: "));
    edits.push_back(fix::after_expr_fix(at, ")"));
}

bool same_pos_textfix(ast::Pos a, ast::Pos b) { return a.line == b.line && a.col == b.col; }

std::string fn_full_name(const ast::FnDecl& f) { return f.owner ? f.owner->name + "." + f.name : f.name; }

std::string str4_help(const ast::FnDecl& f) {
    return "write `fn " + fn_full_name(f) + "(...) ! Fail` and fail with `return Fail(msg: \"...\")` (err.fail.1)";
}

// Null stands for an empty body as well as for one whose last statement is not an expression, so
// callers must test it.
const ast::Expr* last_value(const std::vector<ast::Stmt>& b) {
    if (b.empty()) return nullptr;
    auto* ev = std::get_if<ast::Stmt::Eval>(&b.back().v);
    return ev ? &ev->value : nullptr;
}

}  // namespace

// Handles `str ! str`, where a returned text may be a result or a failure. The fix needs a body
// that ends in a `str` value and has no bare return, and it changes the error type along with the
// returns worded as errors.
void attach_str_str_fix(Checker& ck, int64_t j, const std::vector<ast::Stmt>& body, const Ty& bt) {
    auto it = ck.text_fail.str_str_at.find(j);
    if (it == ck.text_fail.str_str_at.end()) return;
    ast::Pos at = it->second;
    if (!bt.is(K::Str) || own_fail(ck) || has_bare_return(body) || !last_value(body)) return;
    std::vector<fix::Edit> edits{fix::replace(at, "str", "Fail")};
    for (const auto& c : ck.text_fail.returns) {
        // One return of kind 0 leaves open which meaning was intended and cancels the whole fix.
        // With `""` and `"bad digit"` returned, the first stays a result and only the second is
        // wrapped.
        if (c.kind == 0 || c.at.line == 0) return;
        if (c.kind == 1) wrap(edits, c.at);
    }
    for (auto& d : ck.diags)
        if (d.rule == rules::code(Rule::err_str_2) && same_pos_textfix(d.pos, at) && d.fixes.empty())
            d = d.with_sure_fix(FAIL_TITLE, edits);
}

void bare_bang_text(Checker& ck, const ast::FnDecl& f) {
    if (!ck.text_fail.bang_text.count(ck.cur_fn) || !f.ret) return;
    auto* fl = std::get_if<ast::TypeShape::Fallible>(&f.ret->shape.v);
    // Goes on only for a lone `!`, with neither a result nor an error type written.
    if (!fl || fl->ok || fl->errors) return;
    ast::Pos at = f.ret->pos;
    std::optional<std::vector<fix::Edit>> edits;
    if (!own_fail(ck)) {
        edits = std::vector<fix::Edit>{fix::replace(at, "!", "! Fail")};
        for (const auto& c : ck.text_fail.returns) {
            // The edits work only as a set: a text left unwrapped would not fit the new `! Fail`,
            // so one unsuitable return discards them all. The error is still reported, just
            // without a fix.
            if (!c.quotable || c.at.line == 0) {
                edits.reset();
                break;
            }
            wrap(*edits, c.at);
        }
    }
    ck.text_fail.fns.set(ck.cur_fn, TextFn{at, edits, false, {}, {}});
    ck.push(Diag::new_(rules::code(Rule::err_str_4), at,
                    "`!` declares no error type, so `return TEXT` has nothing to fail with; a function with no result "
                    "that fails with text is `! Fail`")
             .with_help(str4_help(f)));
}

// Decides whether a function declared `! str` in truth has no result, and if so replaces the
// reports that came from reading `str` as its result. Returns false, with nothing changed, when
// the declaration has another form or the body shows no sign of lacking a value.
bool no_result_text(Checker& c, const ast::FnDecl& f, const Ty& rt, const std::vector<ast::Stmt>& body, const Ty& bt,
                             size_t before) {
    if (!f.ret) return false;
    auto* fl = std::get_if<ast::TypeShape::Fallible>(&f.ret->shape.v);
    if (!fl || !fl->ok || fl->errors || !inferred_text_set(c, rt)) return false;
    auto tails = tail_try_shape(c, body);
    bool shaped = tails.has_value();
    const ast::Expr* last = last_value(body);
    bool branchy = last && (std::holds_alternative<ast::Expr::If>(last->v) ||
                            std::holds_alternative<ast::Expr::Match>(last->v));
    // One sign is enough: a bare return, a body of unit type, an unknown type from an `if` or
    // `match` with a branch that gave no value, or the shape found by tail_try_shape.
    bool none = has_bare_return(body) || bt.is(K::Unit) ||
                (bt.is(K::Unknown) && branchy && c.no_value_branch) || shaped;
    if (!none) return false;
    std::vector<Diag> kept, dropped;
    for (size_t k = 0; k < c.diags.size(); ++k) {
        // Only reports from index `before` on can be dropped. With `before` at 3, an expr.if.4 at
        // index 4 is set aside and one at index 1 stays. Those set aside are kept in the record,
        // so that revert_shaped can put them back.
        bool value_diag = c.diags[k].rule == rules::code(Rule::expr_block_2) || c.diags[k].rule == rules::code(Rule::expr_if_4);
        (k >= before && value_diag ? dropped : kept).push_back(std::move(c.diags[k]));
    }
    c.diags = std::move(kept);
    // These entries are indexes into `diags`, which has just been repacked, so they would now
    // point at the wrong reports.
    c.str_tails.clear();
    c.open_braces.clear();
    Diag d = Diag::new_(rules::code(Rule::err_str_4), f.ret->pos,
                        "`! str` declares a `str` result; a function with no result that fails with text is `! Fail`")
                 .with_help(str4_help(f));
    // For the shaped case the body may have type `str` through its `?` branches, which
    // no_result_edits would refuse; the unknown type gets past that test.
    c.text_fail.fns.set(c.cur_fn, TextFn{f.ret->pos, no_result_edits(c, *f.ret, shaped ? unknown_ty() : bt), shaped,
                                     shaped ? *tails : std::vector<int64_t>{}, std::move(dropped)});
    note_tail_tries(c, body);
    c.push(std::move(d));
    return true;
}

// Turns `! str` into `! Fail` by replacing the type parsed as the result, and wraps each recorded
// return. Nothing is given if the body has type `str`, the program has its own `Fail`, or a return
// can't be wrapped.
std::optional<std::vector<fix::Edit>> no_result_edits(const Checker& ck, const ast::TypeRef& r, const Ty& n) {
    if (n.is(K::Str) || own_fail(ck)) return std::nullopt;
    auto* fl = std::get_if<ast::TypeShape::Fallible>(&r.shape.v);
    if (!fl || !fl->ok) return std::nullopt;
    std::vector<fix::Edit> edits{fix::replace((*fl->ok)->pos, "str", "Fail")};
    for (const auto& c : ck.text_fail.returns) {
        if (!c.quotable || c.at.line == 0) return std::nullopt;
        wrap(edits, c.at);
    }
    return edits;
}

// Looks for a body ending in an `if` or `match` in which each branch ends either without a value
// or in a `?` on a function that infers its errors over `str`. It gives those callees, because the
// judgement holds only as long as they turn out to have no result either.
std::optional<std::vector<int64_t>> tail_try_shape(const Checker& c, const std::vector<ast::Stmt>& body) {
    const ast::Expr* last = last_value(body);
    if (!last) return std::nullopt;
    std::vector<const std::vector<ast::Stmt>*> blocks;
    if (auto* i = std::get_if<ast::Expr::If>(&last->v)) {
        // Without an `else` there is a path that no branch describes.
        if (!i->els) return std::nullopt;
        for (const auto& br : i->branches) blocks.push_back(&br.body);
        blocks.push_back(&*i->els);
    } else if (auto* m = std::get_if<ast::Expr::Match>(&last->v)) {
        for (const auto& a : m->arms) blocks.push_back(&a.body);
    } else {
        return std::nullopt;
    }
    std::vector<int64_t> out;
    bool no_value = false;
    for (const auto* b : blocks) {
        if (b->empty()) return std::nullopt;
        const ast::Stmt& s = b->back();
        if (c.text_fail.no_value_ends.count(check::pos_key(stmt_pos(s)))) {
            no_value = true;
            continue;
        }
        auto* ev = std::get_if<ast::Stmt::Eval>(&s.v);
        auto* t = ev ? std::get_if<ast::Expr::Try>(&ev->value.v) : nullptr;
        if (!t) return std::nullopt;
        bool found = false;
        // A `?` has an entry here only if note_try_use accepted its callee; otherwise the shape is
        // refused.
        for (const auto& u : c.text_fail.try_uses)
            if (u.fn == c.cur_fn && u.key == check::pos_key(t->pos)) {
                out.push_back(u.callee);
                found = true;
            }
        if (!found) return std::nullopt;
    }
    // If all branches end in `?`, they may well pass on real `str` results, so at least one must
    // end without a value.
    if (!no_value) return std::nullopt;
    return out;
}

// Offers `return` before the texts that end the body, going down through `if` and `match`. Only
// values that already have an err.str.1 report get the fix.
void str_tail_fixes(Checker& c, const std::vector<ast::Stmt>& body) {
    const ast::Expr* x = last_value(body);
    if (!x) return;
    if (auto* i = std::get_if<ast::Expr::If>(&x->v)) {
        for (const auto& br : i->branches) str_branch_fixes(c, br.body, i->pos.line);
        if (i->els) str_branch_fixes(c, *i->els, i->pos.line);
        return;
    }
    if (auto* m = std::get_if<ast::Expr::Match>(&x->v)) {
        for (const auto& a : m->arms) str_tail_fixes(c, a.body);
        return;
    }
    auto it = c.str_tails.find(check::pos_key(expr_pos(*x)));
    if (it == c.str_tails.end()) return;
    ast::Pos start = ast::expr_start(*x);
    int64_t i = it->second;
    // The stored index is checked against the list and the rule before use, since the report it
    // pointed at may have moved.
    if (start.line == 0 || i < 0 || i >= int64_t(c.diags.size()) || c.diags[size_t(i)].rule != rules::code(Rule::err_str_1))
        return;
    c.diags[size_t(i)] = c.diags[size_t(i)].with_sure_fix("fail with `return`", {fix::insert(start, "return ")});
}

// A branch whose value starts on the line of its `if` gets no fix, so a one-line `if a { "x" }
// else { "y" }` is left as it is.
void str_branch_fixes(Checker& c, const std::vector<ast::Stmt>& body, int64_t line) {
    const ast::Expr* x = last_value(body);
    if (!x || ast::expr_start(*x).line == line) return;
    str_tail_fixes(c, body);
}

// An empty set passes, while an index out of range does not.
bool text_errors_only(const Checker& c, int64_t j) {
    if (j < 0 || j >= int64_t(c.inferred.size())) return false;
    const auto& errs = c.inferred[size_t(j)];
    return std::all_of(errs.begin(), errs.end(), [&](const Ty& t) { return t.is(K::Str) || is_prelude_fail(c, t); });
}

// A shaped function was judged by its callees, so it falls when one of them is not in `fns`.
// Removing it can bring down others, hence the rounds: if A ends in B, B in C, and C is absent, B
// goes first and A in the next round. Each round removes at least one entry, so the loop ends.
void revert_shaped(Checker& c) {
    for (;;) {
        std::vector<int64_t> reverted;
        for (const auto& [j, e] : c.text_fail.fns)
            if (e.shaped && std::any_of(e.tails.begin(), e.tails.end(),
                                        [&](int64_t t) { return !c.text_fail.fns.find(t); }))
                reverted.push_back(j);
        if (reverted.empty()) return;
        for (int64_t j : reverted) {
            // A copy, because the entry is removed below and its dropped reports are moved back
            // into `diags`.
            TextFn e = *c.text_fail.fns.find(j);
            std::erase_if(c.diags, [&](const Diag& d) { return d.rule == rules::code(Rule::err_str_4) && same_pos_textfix(d.pos, e.at); });
            for (auto& d : e.dropped) c.diags.push_back(std::move(d));
            c.text_fail.fns.remove(j);
        }
    }
}

// Starts from all functions that could change on their own and strikes out those whose use forbids
// it, until nothing changes. Functions used as values are out from the start.
std::vector<int64_t> settle_try_uses(const Checker& c, const std::set<int64_t>& as_values) {
    std::vector<int64_t> ok;
    for (const auto& [j, e] : c.text_fail.fns)
        if (e.edits && !as_values.count(j) && text_errors_only(c, j)) ok.push_back(j);
    auto in = [](const std::vector<int64_t>& v, int64_t x) { return std::find(v.begin(), v.end(), x) != v.end(); };
    for (;;) {
        std::set<int64_t> bad = c.text_fail.text_needed;
        // A `?` is harmless only in the tail of a function that changes too. Say 1 ends in `2()?`
        // and the text of 1 is needed: the first round removes 1, the second finds the caller of 2
        // gone and removes 2, and the third confirms the empty list.
        for (const auto& u : c.text_fail.try_uses)
            if (!(c.text_fail.tail_tries.count(u.key) && in(ok, u.fn))) bad.insert(u.callee);
        std::vector<int64_t> next;
        for (int64_t j : ok) {
            const auto& tails = c.text_fail.fns.find(j)->tails;
            if (!bad.count(j) && std::all_of(tails.begin(), tails.end(), [&](int64_t t) { return in(ok, t); }))
                next.push_back(j);
        }
        // The list only ever shrinks, so an equal size means an equal list.
        if (next.size() == ok.size()) return ok;
        ok = std::move(next);
    }
}

void attach_text_fixes(Checker& c) {
    if (c.text_fail.fns.empty()) return;
    // Must come first, as the steps below take membership in `fns` as final.
    revert_shaped(c);
    std::set<int64_t> handled_keys;
    for (const auto& h : c.text_fail.handled)
        if (c.text_fail.fns.find(h.callee)) handled_keys.insert(check::pos_key(h.at));
    // These handled calls lose their err.else.4 whether or not the callee gets a fix; the callee's
    // own err.str.4 remains.
    if (!handled_keys.empty())
        std::erase_if(c.diags, [&](const Diag& d) {
            return d.rule == rules::code(Rule::err_else_4) && handled_keys.count(check::pos_key(d.pos));
        });
    std::set<int64_t> as_values;
    for (const auto& [key, f] : c.fn_values) as_values.insert(f);
    std::vector<int64_t> ok = settle_try_uses(c, as_values);
    for (const auto& [j, e] : c.text_fail.fns) {
        if (!e.edits || std::find(ok.begin(), ok.end(), j) == ok.end()) continue;
        for (auto& d : c.diags)
            if (d.rule == rules::code(Rule::err_str_4) && same_pos_textfix(d.pos, e.at)) d = d.with_sure_fix(FAIL_TITLE, *e.edits);
    }
}

}  // namespace zyl::check
