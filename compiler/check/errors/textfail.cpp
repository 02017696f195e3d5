// Failure with text: the record body checking fills for functions declared
// `! str`, `str ! str` or a bare `!` that fail with a text, and the tests of
// how a returned text and an error variable are used.
#include <algorithm>

#include "ast/lines.hpp"
#include "ast/visit.hpp"
#include "ast/walk.hpp"
#include "check/checker.hpp"
#include "check/errors/textfail.hpp"
#include "host/text.hpp"

namespace zyl::check {

// Gathers, while bodies are checked, what is known about functions that fail with a text. The
// recorders add to the shared record `c.text_fail`, which textfix.cpp reads to decide whether a
// rewrite to `Fail` can be offered. A function is recorded by its index and a `?` by the key of
// its position. Two syntax walks back the recorders and the fixes: one finds an error variable
// read outside a text hole, the other a `return` without a value. For one and the same `?`,
// note_stmt_try must run before note_try_use, which skips the keys it finds stored.
ZYL_COPY_MEMBERS_DEFS(TextFail)

using K = Ty::Kind;

namespace {

// One level of an expression: its sub-expressions and statement blocks, in
// source order; a comprehension and a `ref` cell's value yield nothing.
struct Part {
    // One of `e` and `b` is set in each part, so a walk tests `e` and otherwise dereferences `b`.
    const ast::Expr* e = nullptr;
    const std::vector<ast::Stmt>* b = nullptr;
    bool hole = false;  // a hole of an interpolated text
};

std::vector<Part> parts_of(const ast::Expr& x) {
    std::vector<Part> out;
    if (x.kind() == ast::Expr::Kind::Comp || x.kind() == ast::Expr::Kind::NewRef) return out;
    // The flag marks direct parts of an interpolated text and is not inherited: in `"{f(e)}"` the
    // call is a hole, but its argument `e` is not.
    bool holes = x.kind() == ast::Expr::Kind::Interp;
    auto ex = [&](const ast::Expr& e) { out.push_back(Part{&e, nullptr, holes}); };
    ast::for_each_part(
        x, ex, [&](const std::vector<ast::Stmt>& b) { out.push_back(Part{nullptr, &b, false}); },
        [&](const ast::Else& o) {
            // A handler's body is not a part; a leaving `else` gives the value it returns.
            if (auto* fb = std::get_if<ast::Else::Fallback>(&o.v)) ex(fb->value);
            if (auto* lv = std::get_if<ast::Else::Leave>(&o.v))
                if (auto* r = std::get_if<ast::Stmt::Return>(&lv->stmt->v); r && r->value) ex(*r->value);
        });
    return out;
}

bool expr_reads_bare(const ast::Expr& x, const std::string& n, int64_t depth);
bool stmt_reads_bare(const ast::Stmt& s, const std::string& n, int64_t depth);

bool body_reads_bare(const std::vector<ast::Stmt>& b, const std::string& n, int64_t depth) {
    return std::any_of(b.begin(), b.end(), [&](const ast::Stmt& s) { return stmt_reads_bare(s, n, depth); });
}

// Too deep to tell counts as a read, which only withholds a fix.
bool expr_reads_bare(const ast::Expr& x, const std::string& n, int64_t depth) {
    if (depth > WALK_DEPTH_LIMIT) return true;
    // A name standing alone is a read, so the loop below has to skip a harmless hole before it
    // recurses into it.
    if (auto* nm = std::get_if<ast::Expr::Name>(&x.v)) return nm->name == n;
    for (const auto& p : parts_of(x)) {
        if (p.e) {
            auto* nm = std::get_if<ast::Expr::Name>(&p.e->v);
            // With `n` as `e`, the text `"bad: {e}"` is passed over here, while `"{f(e)}"` goes on
            // into the call and counts as a read.
            if (p.hole && nm && nm->name == n) continue;
            if (expr_reads_bare(*p.e, n, depth + 1)) return true;
        } else if (body_reads_bare(*p.b, n, depth + 1)) {
            return true;
        }
    }
    return false;
}

bool stmt_reads_bare(const ast::Stmt& s, const std::string& n, int64_t depth) {
    // A `select` is not searched but counted as a read, which errs on the same side as too great a
    // depth.
    if (depth > WALK_DEPTH_LIMIT || s.kind() == ast::Stmt::Kind::Select) return true;
    return ast::for_each_child(
        s, [&](const ast::Expr& x) { return expr_reads_bare(x, n, depth + 1); },
        [&](const ast::Stmt& x) { return stmt_reads_bare(x, n, depth + 1); });
}

bool expr_bare_return(const ast::Expr& x, int64_t depth);
bool stmt_bare_return(const ast::Stmt& s, int64_t depth);

bool body_bare_return(const std::vector<ast::Stmt>& b, int64_t depth) {
    return std::any_of(b.begin(), b.end(), [&](const ast::Stmt& s) { return stmt_bare_return(s, depth); });
}

// No `else`, or one that only gives a fallback value, answers false without a search. A leaving
// `else` is judged by its statement, so `else return` counts and `else return x` does not.
bool else_bare_return(const ast::Else* o, int64_t depth) {
    if (!o || std::holds_alternative<ast::Else::Fallback>(o->v)) return false;
    if (auto* lv = std::get_if<ast::Else::Leave>(&o->v)) return stmt_bare_return(*lv->stmt, depth);
    return body_bare_return(std::get<ast::Else::Handler>(o->v).body, depth);
}

bool expr_bare_return(const ast::Expr& x, int64_t depth) {
    if (depth > WALK_DEPTH_LIMIT) return false;
    // A closure has a body of its own, so a `return` in it says nothing about the function being
    // searched.
    if (std::holds_alternative<ast::Expr::Closure>(x.v)) return false;
    // `parts_of` yields neither a handler's body nor a leaving `else` that has no value, and a
    // bare return can sit in both, so this kind is taken apart by hand.
    if (auto* o = std::get_if<ast::Expr::OrElse>(&x.v))
        return expr_bare_return(*o->value, depth + 1) || else_bare_return(&*o->otherwise, depth + 1);
    for (const auto& p : parts_of(x))
        if (p.e ? expr_bare_return(*p.e, depth + 1) : body_bare_return(*p.b, depth + 1)) return true;
    return false;
}

bool stmt_bare_return(const ast::Stmt& s, int64_t depth) {
    if (depth > WALK_DEPTH_LIMIT) return false;
    auto e = [&](const ast::Expr& x) { return expr_bare_return(x, depth + 1); };
    auto b = [&](const std::vector<ast::Stmt>& x) { return body_bare_return(x, depth + 1); };
    // The last branch fails to compile for a statement kind not named above it, so a new kind must
    // be given an answer here.
    return std::visit(
        [&](const auto& v) -> bool {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, ast::Stmt::Let>)
                return e(v.value) || else_bare_return(v.otherwise ? &*v.otherwise : nullptr, depth + 1);
            else if constexpr (std::is_same_v<T, ast::Stmt::Assign>) return e(v.value);
            else if constexpr (ast::is_one_of<T, ast::Stmt::While, ast::Stmt::For, ast::Stmt::With, ast::Stmt::Unsafe>)
                return b(v.body);
            else if constexpr (ast::is_one_of<T, ast::Stmt::Break, ast::Stmt::Continue>) return false;
            else if constexpr (std::is_same_v<T, ast::Stmt::Return>) return !v.value;
            else if constexpr (std::is_same_v<T, ast::Stmt::Eval>) return e(v.value);
            else if constexpr (std::is_same_v<T, ast::Stmt::Handle>)
                return e(v.value) || else_bare_return(&*v.otherwise, depth + 1);
            else if constexpr (std::is_same_v<T, ast::Stmt::Defer>) return stmt_bare_return(*v.stmt, depth + 1);
            else if constexpr (ast::is_one_of<T, ast::Stmt::LetTuple, ast::Stmt::LocalFn, ast::Stmt::Select>)
                return false;
            else static_assert(ast::always_false<T>, "every statement kind");
        },
        s.v);
}

// A character literal is refused wherever it is met, and so is a statement block. The four kinds
// tested next are refused only outside a text: an or-else as a call argument fails, but in a hole
// of an interpolated text it passes if its own parts do.
bool quote_safe_in(const ast::Expr& x, bool in_text, int64_t depth) {
    if (depth > WALK_DEPTH_LIMIT) return false;
    if (std::holds_alternative<ast::Expr::Char>(x.v)) return false;
    if (!in_text && (std::holds_alternative<ast::Expr::If>(x.v) ||
                     std::holds_alternative<ast::Expr::Match>(x.v) || std::holds_alternative<ast::Expr::Closure>(x.v) ||
                     std::holds_alternative<ast::Expr::OrElse>(x.v)))
        return false;
    // Once an interpolated text has been entered, everything below it counts as inside a text.
    bool inner = in_text || std::holds_alternative<ast::Expr::Interp>(x.v);
    for (const auto& p : parts_of(x))
        if (!p.e || !quote_safe_in(*p.e, inner, depth + 1)) return false;
    return true;
}

}  // namespace

bool block_reads_bare(const std::vector<ast::Stmt>& b, const std::string& n) { return body_reads_bare(b, n, 0); }

bool has_bare_return(const std::vector<ast::Stmt>& b) { return body_bare_return(b, 0); }

bool quote_safe(const ast::Expr& x, bool in_text) { return quote_safe_in(x, in_text, 0); }

// A plain text or a name passes at once and the five compound kinds must also pass quote_safe;
// other kinds, such as an `if`, are turned down whatever they hold.
bool quotable(const ast::Expr& x) {
    switch (x.kind()) {
        case ast::Expr::Kind::Str:
        case ast::Expr::Kind::Name:
            return true;
        case ast::Expr::Kind::Interp:
        case ast::Expr::Kind::Call:
        case ast::Expr::Kind::Method:
        case ast::Expr::Kind::Member:
        case ast::Expr::Kind::Index:
            return quote_safe(x, false);
        default:
            return false;
    }
}

// Compares the leading run of letters, in lower case, as a whole word. "Invalid input" gives
// "invalid" and matches; "errors found" gives "errors" and "42 failed" gives nothing, so neither
// does.
bool error_worded(const std::string& s) {
    static const std::vector<std::string> words{"error",    "invalid",  "unknown",   "syntax", "overflow",   "divide",
                                                "division", "undefined", "bad",      "failed", "fail",       "missing",
                                                "expected", "unexpected", "illegal", "cannot", "not"};
    std::string first;
    for (size_t i = 0; i < s.size();) {
        // `decode` moves `i` forward; the loop has no step of its own.
        char32_t c = text::decode(s, i);
        if (!text::is_alpha(c)) break;
        text::append_utf8(first, text::lower(c));
    }
    return std::count(words.begin(), words.end(), first) > 0;
}

// Gives 1 for a text that starts with an error word, 2 for an empty one or one that starts with a
// hole, and 0 for the rest: `"invalid {x}"` is 1, `"{x} missing"` is 2, `"done"` is 0.
// attach_str_str_fix wraps 1, leaves 2 alone and gives up on 0.
int64_t return_kind(const ast::Expr& x) {
    if (auto* s = std::get_if<ast::Expr::Str>(&x.v)) return s->value.empty() ? 2 : error_worded(s->value) ? 1 : 0;
    auto* in = std::get_if<ast::Expr::Interp>(&x.v);
    if (!in || in->parts.empty()) return 0;
    if (auto* l = std::get_if<ast::InterpPart::Lit>(&in->parts[0].v)) return error_worded(l->text) ? 1 : 0;
    return 2;
}

std::string try_text_help(const std::string& rest) {
    return "handle it and fail with its text: `v := ... else e`, then `return Fail(msg: \"{e}\")`; or " + rest;
}

// The result serves as the callee's index in `c.prog.fns`, hence the range test. A fallible type
// whose value is not `str`, or whose errors are written out, gives nothing.
std::optional<int64_t> inferred_text_set(const Checker& c, const Ty& t) {
    if (!t.is(K::Res) || !t.errs_inferred || !t.inner().is(K::Str)) return std::nullopt;
    if (t.errs_index < 0 || t.errs_index >= int64_t(c.prog.fns.size())) return std::nullopt;
    return t.errs_index;
}

// The name alone is not enough, because a program may declare its own `Fail`; the declaration must
// also lie in the prelude. A negative index turns into a huge `size_t` and fails the range test.
bool is_prelude_fail(const Checker& c, const Ty& t) {
    return t.is(K::Struct) && size_t(t.index) < c.prog.structs.size() && c.prog.structs[size_t(t.index)].name == "Fail" &&
           ast::in_prelude(c.prog.structs[size_t(t.index)].pos);
}

// When this is true, an inserted `Fail(msg: ...)` would name the program's own type, so the fix
// builders offer no edits.
bool own_fail(const Checker& c) {
    const TypeDef* d = c.type_defs.find("Fail");
    if (!d) return false;
    ast::Pos at = d->kind == TypeDef::Kind::DStruct ? c.prog.structs[size_t(d->index)].pos : c.prog.enums[size_t(d->index)].pos;
    return !ast::in_prelude(at);
}

void note_text_return(Checker& c, const ast::Expr& value, const Ty& vt) {
    if (c.fn_lits.first >= 0) return;
    // A return matters in a function listed in `str_str`, or in one that infers its own errors and
    // whose value is `str` or nothing.
    bool of_interest = c.text_fail.str_str.count(c.cur_fn) > 0 ||
                       (c.cur_ret.is(K::Res) && c.cur_ret.errs_inferred && c.cur_ret.errs_index == c.cur_fn &&
                        (c.cur_ret.inner().is(K::Str) || c.cur_ret.inner().is(K::Unit)));
    if (!of_interest) return;
    bool q = vt.is(K::Str) && quotable(value);
    // A value that can't be quoted is recorded too, with kind 0, because one such entry is what
    // makes the fix builders give up. Entries don't name their function, so the list must hold
    // just the current function's returns when its edits are built.
    c.text_fail.returns.push_back(TextReturn{ast::expr_start(value), q, q ? return_kind(value) : 0});
}

void note_else_text(Checker& c, const Ty& t) {
    if (auto j = inferred_text_set(c, t)) c.text_fail.text_needed.insert(*j);
}

void note_handle_text(Checker& c, int64_t j, const ast::Expr& value, const ast::Else& otherwise) {
    // The position is kept whatever the handler does, since attach_text_fixes uses it to find the
    // err.else.4 reports to remove.
    c.text_fail.handled.push_back(HandledText{j, expr_pos(value)});
    auto* h = std::get_if<ast::Else::Handler>(&otherwise.v);
    // A handler that uses the error only as a hole in a text leaves the callee free to change;
    // another use needs a real `str` and bars the fix.
    if (h && h->err && block_reads_bare(h->body, h->err->name)) c.text_fail.text_needed.insert(j);
}

// A `?` in tail position is left out, so that note_try_use still records it as a use of its
// callee.
void note_stmt_try(Checker& c, const ast::Expr& x, bool tail) {
    if (auto* t = std::get_if<ast::Expr::Try>(&x.v); t && !tail) c.text_fail.stmt_tries.insert(check::pos_key(t->pos));
}

void note_try_use(Checker& c, const Ty& t, ast::Pos at) {
    int64_t key = check::pos_key(at);
    if (c.text_fail.stmt_tries.count(key)) return;
    if (auto j = inferred_text_set(c, t)) c.text_fail.try_uses.push_back(TryUse{*j, c.cur_fn, key});
}

// Follows the last statement down through nested `if` and `match` branches. A body ending in `if a
// { f()? } else { g()? }` stores both keys, while one ending in `x := f()?` stores none, as that
// is not a bare expression. settle_try_uses accepts a recorded `?` only at these keys.
void note_tail_tries(Checker& c, const std::vector<ast::Stmt>& body) {
    if (body.empty()) return;
    auto* ev = std::get_if<ast::Stmt::Eval>(&body.back().v);
    if (!ev) return;
    if (auto* t = std::get_if<ast::Expr::Try>(&ev->value.v)) {
        c.text_fail.tail_tries.insert(check::pos_key(t->pos));
    } else if (auto* i = std::get_if<ast::Expr::If>(&ev->value.v)) {
        for (const auto& br : i->branches) note_tail_tries(c, br.body);
        if (i->els) note_tail_tries(c, *i->els);
    } else if (auto* m = std::get_if<ast::Expr::Match>(&ev->value.v)) {
        for (const auto& a : m->arms) note_tail_tries(c, a.body);
    }
}

}  // namespace zyl::check
