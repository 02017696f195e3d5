// Function bodies, blocks, statements, locals and their scopes, loops,
// assignment and mutability, and the break analysis.
#include <algorithm>
#include <functional>

#include "ast/lines.hpp"
#include "ast/walk.hpp"
#include "check/calls/args.hpp"
#include "check/calls/conc.hpp"
#include "check/calls/conc_select.hpp"
#include "check/calls/index.hpp"
#include "check/calls/tuples.hpp"
#include "check/calls/unsafety.hpp"
#include "check/checker.hpp"
#include "check/core/body.hpp"
#include "check/core/contracts.hpp"
#include "check/core/coverage.hpp"
#include "check/core/expr.hpp"
#include "check/core/expr_walk.hpp"
#include "check/core/gen.hpp"
#include "check/core/late_settle.hpp"
#include "check/core/lateext.hpp"
#include "check/core/lateknow.hpp"
#include "check/core/never.hpp"
#include "check/core/unused.hpp"
#include "check/effects/discard.hpp"
#include "check/errors/elsefix.hpp"
#include "check/errors/elseop.hpp"
#include "check/errors/errsets.hpp"
#include "check/errors/textfail.hpp"
#include "check/errors/textfix.hpp"
#include "check/own/overlap.hpp"
#include "check/own/ownership.hpp"
#include "check/parallel/parallel.hpp"
#include "check/types/types.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

using K = Ty::Kind;


ast::Pos stmt_pos(const ast::Stmt& s) {
    return std::visit(
        [](const auto& x) -> ast::Pos {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, ast::Stmt::Eval>) return expr_pos(x.value);
            else if constexpr (std::is_same_v<T, ast::Stmt::Handle>) return expr_pos(x.value);
            else if constexpr (std::is_same_v<T, ast::Stmt::Assign>) return expr_pos(*x.target);
            else if constexpr (std::is_same_v<T, ast::Stmt::LocalFn>) return x.decl->pos;
            else if constexpr (std::is_same_v<T, ast::Stmt::For>) return x.pos;
            else return x.pos;
        },
        s.v);
}

// The expression whose value a body's last statement gives: an expression
// statement, or `x else return ...`, whose value is that of `x`.
// Whether some call of the function `f` passes its parameter `param` a
// value that is no place (a literal, a call): a `mut` parameter would refuse
// that argument, so making the parameter `mut` is no certain fix.
static bool passes_non_place(const ast::Program& prog, const ast::FnDecl& f, const std::string& param) {
    size_t k = 0;
    while (k < f.params.size() && f.params[k].name != param) ++k;
    if (k == f.params.size()) return true;
    auto is_place = [](const ast::Expr& e) {
        return std::holds_alternative<ast::Expr::Name>(e.v) || std::holds_alternative<ast::Expr::Member>(e.v) ||
               std::holds_alternative<ast::Expr::Index>(e.v);
    };
    auto bad_args = [&](const std::vector<ast::Arg>& args) {
        for (size_t j = 0; j < args.size(); ++j) {
            bool at = args[j].label ? args[j].label->name == param : j == k;
            if (at && !is_place(args[j].value)) return true;
        }
        return false;
    };
    std::function<bool(const ast::Expr&)> ex;
    std::function<bool(const ast::Stmt&)> st;
    ex = [&](const ast::Expr& e) -> bool {
        if (auto* c = std::get_if<ast::Expr::Call>(&e.v)) {
            auto* n = std::get_if<ast::Expr::Name>(&c->callee->v);
            if (!f.owner && n && n->name == f.name && bad_args(c->args)) return true;
        } else if (auto* m = std::get_if<ast::Expr::Method>(&e.v)) {
            if (f.owner && m->name == f.name && bad_args(m->args)) return true;
        }
        return ast::for_each_child(e, ex, st);
    };
    st = [&](const ast::Stmt& s) -> bool { return ast::for_each_child(s, ex, st); };
    for (const auto& g : prog.fns)
        if (g.body)
            for (const auto& s : *g.body)
                if (st(s)) return true;
    return false;
}

static const ast::Expr* tail_value(const ast::Stmt& s) {
    if (auto* ev = std::get_if<ast::Stmt::Eval>(&s.v)) return &ev->value;
    if (auto* h = std::get_if<ast::Stmt::Handle>(&s.v))
        if (h->otherwise->kind() == ast::Else::Kind::Leave) return &h->value;
    return nullptr;
}

void check_fn(Checker& c, int64_t i) {
    const ast::FnDecl& f = c.prog.fns[size_t(i)];
    if (ast::in_prelude(f.pos)) return;
    if (!f.body) {
        if (!f.contracts.empty()) {
            c.cur_fn = i;
            check_bodyless_contracts(c, i, f);
        }
        return;
    }
    const Sig& sig = c.sigs[size_t(i)];
    c.cur_fn = i;
    c.gapped = false;
    c.locals.clear();
    c.pending.clear();
    c.local_names.clear();
    c.loops.clear();
    c.broken_loops.clear();
    c.param_decls = {};
    c.stored_params.clear();
    c.loop_depth = 0;
    c.unsafe_depth = 0;
    c.fn_lits = FnLits{};
    c.scope = c.fn_scopes[size_t(i)];
    c.self_ty = c.fn_self[size_t(i)];
    // A trait's default body names the implementing type `Self`, a type
    // parameter bounded by the trait: `Self.zero()` calls through it.
    if (auto* tr = std::get_if<ast::Within::InTrait>(&f.within.v))
        c.scope.insert(c.scope.begin(), Scoped{"Self", c.trait_self[size_t(tr->index)]});
    c.cur_ret = sig.ret;
    c.narrow_facts = ast::NarrowMap{};
    ast::narrow_fn(f, 0, c.narrow_facts);
    c.gen_elem = gen_start(c, f, c.cur_ret);
    if (c.gen_elem) c.cur_ret = Ty::of(K::Unit);
    c.returns_nothing = c.cur_ret.is(K::Unit) || (c.cur_ret.is(K::Res) && c.cur_ret.inner().is(K::Unit));
    if (f.receiver)
        c.push_local(Local{"self", c.self_ty ? *c.self_ty : unknown_ty(), f.receiver->mutable_, 3, std::nullopt});
    for (size_t k = 0; k < f.params.size(); ++k) {
        const auto& p = f.params[k];
        if (!p.mutable_ && !p.moved) {
            c.param_decls.set(p.name, p.pos);
            if (store_only_param(f, p.name)) c.stored_params.insert(p.name);
        }
        if (c.recording) c.local_decls[int64_t(c.locals.size())] = p.pos;
        c.push_local(Local{p.name, sig.params[k], p.mutable_, p.moved ? 2 : 1, std::nullopt});
    }
    check_param_defaults(c, f, sig);
    check_contracts(c, f, sig.ret);
    if (f.unsafe_fn) require_unsafe_allow(c, f.pos);
    bool wants_value = !c.returns_nothing && !c.cur_ret.is(K::Never);
    c.block_hint = c.cur_ret.is(K::Res) ? c.cur_ret.inner() : c.cur_ret;
    c.hint_res = c.cur_ret.is(K::Res) ? std::optional<Ty>(c.cur_ret) : std::nullopt;
    c.text_fail.returns.clear();
    // What an earlier inference pass concluded of this function is redone.
    c.text_fail.fns.remove(i);
    c.no_value_branch = false;
    c.str_tails.clear();
    c.text_tail_ifs.clear();
    if (only_text_errors(c.cur_ret)) note_text_tail_if(c, *f.body);
    size_t before = c.diags.size();
    bool never = c.cur_ret.is(K::Never) && !c.gen_elem;
    if (never) never_falls_through(c, f, *f.body);
    Ty body = never ? Ty::of(K::Never) : c.block(*f.body, wants_value);
    attach_str_str_fix(c, i, *f.body, body);
    bare_bang_text(c, f);
    bool no_result = no_result_text(c, f, c.cur_ret, *f.body, body, before);
    if (!no_result && only_text_errors(c.cur_ret) && text_tail(c, *f.body, body)) body = Ty::of(K::Never);
    if (!no_result && wants_value && !body.is(K::Never)) {
        const Ty want = c.cur_ret.is(K::Res) ? c.cur_ret.inner() : c.cur_ret;
        const ast::Stmt* last = f.body->empty() ? nullptr : &f.body->back();
        const ast::Expr* tail = last ? tail_value(*last) : nullptr;
        if (!has_value(body) || !tail) {
            Diag d = Diag::new_(rules::code(Rule::expr_block_2), f.ret ? f.ret->pos : f.pos,
                                "`" + f.name + "` must end with an expression of type " + c.show(c.cur_ret));
            // `fn f() ! Bad` with a plain enum or struct reads `Bad` as the success type.
            const auto* fal = f.ret ? std::get_if<ast::shape::Fallible>(&f.ret->shape.v) : nullptr;
            if (fal && fal->ok && !fal->errors && c.cur_ret.is(K::Res) &&
                (want.is(K::Struct) || want.is(K::Enum)) && !is_error_type(c, want))
                d = d.with_help(c.show(want) + " isn't an error type, so `! " + c.ty_name(want) +
                                "` is a result of that type that may fail; to fail with it, declare it with `error " +
                                (want.is(K::Enum) ? "enum" : "struct") + "`");
            c.push(std::move(d));
        } else if (!c.accepts(c.cur_ret, body)) {
            if (c.cur_ret.is(K::Res) || c.unhandled_failure(body, expr_pos(*tail))) {
                if (c.cur_ret.is(K::Res)) c.type_mismatch(Rule::expr_block_2, expr_pos(*tail), c.cur_ret, body);
            } else {
                Diag d = Diag::new_(rules::code(Rule::expr_block_2), expr_pos(*tail),
                                    "`" + f.name + "` returns " + c.show(want) + ", but its body ends with " + c.show(body));
                if (want.is(K::Int) && body.is(K::Float))
                    d = d.with_help("convert the value with `x.to_int()`, or declare the return type `float` instead");
                if (f.ret) d = d.with_note(f.ret->pos, "the return type is declared here");
                c.push(std::move(d));
            }
        }
    }
    record_locals(c, 0);
    if (!no_result && only_text_errors(c.cur_ret)) str_tail_fixes(c, *f.body);
    report_unused(c);
    if (c.gapped) c.gapped_fns.insert(i);
    c.open_braces.clear();
    c.scope.clear();
    c.self_ty.reset();
}

// The `if` that an expression statement holds, if it holds one.
static const ast::Expr::If* stmt_if(const ast::Stmt& s) {
    auto* ev = std::get_if<ast::Stmt::Eval>(&s.v);
    return ev ? std::get_if<ast::Expr::If>(&ev->value.v) : nullptr;
}

// `x := f()` followed by `if v := x`: the binding's name, else "".
static std::string held_let_name(const std::vector<ast::Stmt>& body, size_t k) {
    auto* let = std::get_if<ast::Stmt::Let>(&body[k].v);
    if (!let || let->otherwise || k + 1 >= body.size()) return "";
    auto* i = stmt_if(body[k + 1]);
    if (!i || i->branches.empty()) return "";
    auto* b = std::get_if<ast::Cond::Bind>(&i->branches[0].cond.v);
    auto* n = b ? std::get_if<ast::Expr::Name>(&b->value.v) : nullptr;
    return n && n->name == let->name && b->name != let->name ? let->name : "";
}

// The held binding's failure is tested by the `if` on the next line: fold
// the two lines into one `if` when nothing else needs the binding.
static void held_call_fix(Checker& c, const std::vector<ast::Stmt>& body, size_t k, const std::string& n) {
    if (c.diags.empty() || c.diags.back().rule != rules::code(Rule::err_use_1) || !c.diags.back().fixes.empty()) return;
    const auto& let = std::get<ast::Stmt::Let>(body[k].v);
    const ast::Expr::If* i = stmt_if(body[k + 1]);
    if (let.mutable_ || i->branches.size() != 1) return;
    if (i->pos.line != let.pos.line + 1 || i->pos.col != let.pos.col) return;
    if (held_block_names(i->branches[0].body, n)) return;
    if (i->els && held_block_names(*i->els, n)) return;
    if (held_block_names(std::vector<ast::Stmt>(body.begin() + int64_t(k) + 2, body.end()), n)) return;
    const std::string& bound = std::get<ast::Cond::Bind>(i->branches[0].cond.v).name;
    c.diags.back() = c.diags.back().with_sure_fix(
        "test the call in one step",
        {fix::replace(let.pos, n + " := ", "if " + bound + " := "),
         fix::delete_(ast::Pos{i->pos.line, 1}, ast::Pos{i->pos.line + 1, 1})});
}

Ty Checker::block(const std::vector<ast::Stmt>& body, bool as_value) {
    WalkDepth g(depth);
    if (depth > WALK_DEPTH_LIMIT) return gap("a block nested too deeply");
    size_t mark = locals.size();
    anchor_locals(*this, int64_t(mark), body);
    Ty out = Ty::of(K::Unit);
    bool diverged = false;
    for (size_t k = 0; k < body.size(); ++k) {
        int64_t marks = effect_marks;
        dropped.reset();
        hold_name = held_let_name(body, k);
        std::string held = hold_name;
        Ty t = stmt(body[k], k + 1 == body.size(), as_value);
        if (!held.empty()) held_call_fix(*this, body, k, held);
        hold_name.clear();
        if (dropped) note_discard(*this, body[k], *dropped, k + 1 == body.size(), as_value, marks);
        if (t.is(K::Never)) diverged = true;
        out = t;
    }
    end_scope(*this, mark);
    return diverged ? Ty::of(K::Never) : out;
}

// Whether a loop's condition is the literal `true`.
static bool is_true(const ast::Expr& e) {
    auto* b = std::get_if<ast::Expr::Bool>(&e.v);
    return b && b->value;
}

Ty Checker::stmt(const ast::Stmt& s, bool last, bool as_value) {
    switch (s.kind()) {
        case ast::Stmt::Kind::Let:
            let_stmt(*this, std::get<ast::Stmt::Let>(s.v));
            return Ty::of(K::Unit);
        case ast::Stmt::Kind::Assign:
            assign(*this, std::get<ast::Stmt::Assign>(s.v));
            return Ty::of(K::Unit);
        case ast::Stmt::Kind::While: {
            const auto& w = std::get<ast::Stmt::While>(s.v);
            condition(*this, w.cond);
            bool endless = is_true(w.cond);
            loops.push_back(LoopMark{check::pos_key(w.pos), endless});
            ++loop_depth;
            block(w.body, false);
            --loop_depth;
            bool left = loops.back().endless == false || broken_loops.count(check::pos_key(w.pos));
            loops.pop_back();
            // A `while true` that no `break` leaves never ends.
            return endless && !left ? Ty::of(K::Never) : Ty::of(K::Unit);
        }
        case ast::Stmt::Kind::For:
            for_stmt(*this, std::get<ast::Stmt::For>(s.v));
            return Ty::of(K::Unit);
        case ast::Stmt::Kind::Break: {
            const auto& b = std::get<ast::Stmt::Break>(s.v);
            if (b.target) broken_loops.insert(check::pos_key(*b.target));
            else if (loop_depth == 0 && !leaves_literal(*this, "break", b.pos)) err(Rule::expr_loop_5, b.pos, "`break` outside a loop");
            else if (!loops.empty()) loops.back().endless = false;
            return Ty::of(K::Never);
        }
        case ast::Stmt::Kind::Continue: {
            const auto& c = std::get<ast::Stmt::Continue>(s.v);
            if (!c.target && loop_depth == 0 && !leaves_literal(*this, "continue", c.pos))
                err(Rule::expr_loop_5, c.pos, "`continue` outside a loop");
            return Ty::of(K::Never);
        }
        case ast::Stmt::Kind::Return: {
            const auto& r = std::get<ast::Stmt::Return>(s.v);
            if (!leaves_literal(*this, "return", r.pos)) return_stmt(*this, r);
            return Ty::of(K::Never);
        }
        case ast::Stmt::Kind::Eval: {
            const auto& e = std::get<ast::Stmt::Eval>(s.v).value;
            bool value_used = last && as_value;
            // `f() else 0` whose value is dropped reads as the statement
            // `f() else ...`, and is reported as that one is.
            if (auto* oe = std::get_if<ast::Expr::OrElse>(&e.v); oe && !value_used) {
                handle(*this, *oe->value, *oe->otherwise);
                return Ty::of(K::Unit);
            }
            note_stmt_try(*this, e, value_used);
            std::optional<Ty> want;
            if (value_used) want = block_hint;
            tail_res.reset();
            if (value_used && (e.kind() == ast::Expr::Kind::If || e.kind() == ast::Expr::Kind::Match)) tail_res = hint_res;
            value_needed = value_used;
            Ty t = expr(e, want);
            if (!value_used) {
                dropped = t;
                unhandled_failure(t, expr_pos(e));
                if (t.is(K::Never)) return t;
                return Ty::of(K::Unit);
            }
            consume(*this, e, t);
            return t;
        }
        case ast::Stmt::Kind::Handle: {
            const auto& h = std::get<ast::Stmt::Handle>(s.v);
            // `x else return ...` at the end of a block whose value is wanted
            // gives that value: it reads as the expression `x else return ...`.
            if (last && as_value)
                if (auto e = ast::handle_expr(h.value, *h.otherwise)) {
                    tail_res.reset();
                    value_needed = true;
                    Ty t = expr(*e, block_hint);
                    consume(*this, *e, t);
                    return t;
                }
            handle(*this, h.value, *h.otherwise);
            return Ty::of(K::Unit);
        }
        case ast::Stmt::Kind::Defer: {
            const auto& d = std::get<ast::Stmt::Defer>(s.v);
            defer_stmt(*this, *d.stmt, d.pos);
            return Ty::of(K::Unit);
        }
        case ast::Stmt::Kind::With:
            with_stmt(*this, std::get<ast::Stmt::With>(s.v));
            return Ty::of(K::Unit);
        case ast::Stmt::Kind::Unsafe: {
            require_unsafe_allow(*this, std::get<ast::Stmt::Unsafe>(s.v).pos);
            ++unsafe_depth;
            Ty t = block(std::get<ast::Stmt::Unsafe>(s.v).body, last && as_value);
            --unsafe_depth;
            return t;
        }
        case ast::Stmt::Kind::LetTuple: {
            const auto& lt = std::get<ast::Stmt::LetTuple>(s.v);
            let_tuple(*this, lt.names, lt.value, lt.pos);
            return Ty::of(K::Unit);
        }
        case ast::Stmt::Kind::LocalFn:
            local_fn(*this, *std::get<ast::Stmt::LocalFn>(s.v).decl);
            return Ty::of(K::Unit);
        case ast::Stmt::Kind::Select: {
            const auto& sel = std::get<ast::Stmt::Select>(s.v);
            return select_stmt(*this, sel.arms, sel.pos);
        }
    }
    return Ty::of(K::Unit);
}

// The module of the file that holds a line; "" for the root module and for
// a program without files.
std::string module_of(const ast::Program& p, int64_t line) {
    std::string m;
    for (const auto& f : p.files)
        if (f.base < line) m = f.module;
    return m;
}

bool declare(Checker& c, const std::string& name, ast::Pos at) {
    if (c.recording) c.local_decls[int64_t(c.locals.size())] = at;
    if (name == "_") return true;
    if (auto prev = c.local(name)) {
        Diag d = Diag::new_(rules::code(Rule::expr_bind_4), at, "`" + name + "` is already declared in this function");
        if (prev->decl) d = d.with_note(*prev->decl, "`" + name + "` is first declared here");
        if (prev->mutable_)
            d = d.with_help("`" + name + "` is a `mut` variable; to change it, write `" + name + " = ...`")
                    .with_fix("assign to `" + name + "` with `=`", {fix::replace(at, ":=", "=")});
        else
            d = d.with_help("choose a different name; names can't be shadowed");
        c.push(std::move(d));
        return false;
    }
    if (ast::in_prelude(at) || !module_of(c.prog, at.line).empty()) return true;
    const auto& builtins = BUILTIN_FN_NAMES();
    if (c.fns.has(name) || std::find(builtins.begin(), builtins.end(), name) != builtins.end()) return true;
    std::string kind;
    std::optional<ast::Pos> note;
    if (const TypeDef* t = c.type_defs.find(name)) {
        kind = "a type";
        ast::Pos p = t->kind == TypeDef::Kind::DStruct ? c.prog.structs[size_t(t->index)].pos : c.prog.enums[size_t(t->index)].pos;
        if (!ast::in_prelude(p)) note = p;
    } else if (is_builtin_type_name(name)) {
        kind = "a type";
    } else if (const int64_t* k = c.const_ids.find(name)) {
        kind = "a constant";
        note = c.prog.consts[size_t(*k)].pos;
    } else {
        return true;
    }
    Diag d = Diag::new_(rules::code(Rule::expr_bind_5), at, "`" + name + "` is already " + kind + " name")
                 .with_help("choose a different name for the local");
    if (note) d = d.with_note(*note, "`" + name + "` is declared here");
    c.push(std::move(d));
    return false;
}

void bind(Checker& c, const Local& l, ast::Pos at) {
    if (l.name != "_" && declare(c, l.name, at)) c.push_local(l);
}

void let_stmt(Checker& c, const ast::Stmt::Let& s) {
    if (auto p = pending_literal(s, int64_t(c.locals.size()))) {
        if (declare(c, s.name, s.pos)) {
            c.push_local(Local{s.name, unknown_ty(), s.mutable_, 0, s.pos});
            c.pending.push_back(*p);
            note_binding(c, s.name, s.pos);
        }
        return;
    }
    Ty t;
    if (s.otherwise) {
        std::string got = pending_get_name(c, s.value);
        Ty vt = else_value(c, s.value, &*s.otherwise);
        note_else_text(c, vt);
        fix_get_else(c, got, s.value, s.otherwise);
        size_t before = c.diags.size();
        t = else_part(c, vt, s.value, *s.otherwise);
        if (s.name == "_") discard_fallback_fix(c, vt, *s.otherwise, before);
    } else {
        bool held = c.hold_name == s.name;
        c.hold_name.clear();
        t = c.expr(s.value);
        // Nothing later can give a plain local bound to `none` its type.
        if (auto* n = std::get_if<ast::Expr::NoneLit>(&s.value.v)) {
            refuse_untyped_none(c, n->pos);
            t = unknown_ty();
        } else if (refuse_unsettled_none(c, t, expr_pos(s.value))) {
            t = unknown_ty();
        } else if (held && t.is(K::Res)) {
            c.err_help(Rule::err_use_1, expr_pos(s.value), "this can fail, and the failure isn't handled",
                       "bind and test in one step: delete the line `" + s.name + " := f()` and write `if t := f()` with "
                       "its block, then `else e` and a block that uses `e`; `" + s.name + "` needs no line of its own");
            t = unknown_ty();
        } else if (t.is(K::Unit)) {
            Diag d = Diag::new_(rules::code(Rule::expr_bind_1), expr_pos(s.value),
                                "`" + s.name + "` would be bound to an expression that produces no value");
            auto* m = std::get_if<ast::Expr::Method>(&s.value.v);
            if (m && m->name == "sort")
                d = d.with_help("`sort()` changes the list in place; `xs.sorted()` gives a new sorted list");
            c.push(std::move(d));
            t = unknown_ty();
        } else if (c.unhandled_failure(t, expr_pos(s.value))) {
            t = t.inner();
        }
    }
    consume(c, s.value, t);
    bind(c, Local{s.name, t, s.mutable_, 0, s.pos}, s.pos);
    note_binding(c, s.name, s.pos);
    if (s.mutable_ && is_entry_read(s.value, s.otherwise.has_value())) note_entry_copy(c, s.pos);
}

void return_stmt(Checker& c, const ast::Stmt::Return& s) {
    if (gen_return(c, s.value)) return;
    if (never_return(c, s.value, s.pos)) return;
    if (!s.value) {
        if (!c.returns_nothing)
            c.err(Rule::expr_block_2, s.pos, "this function returns " + c.show(c.cur_ret) + ", so `return` needs a value");
        return;
    }
    if (c.cur_ret.is(K::Unit)) {
        Ty t = c.expr(*s.value);
        if (is_error_type(c, t))
            cant_fail_error(c, *s.value, t);
        else
            c.err_help(Rule::expr_block_2, expr_pos(*s.value), "this function doesn't return a value",
                       "remove the value, or declare a return type after `)`");
        return;
    }
    Ty t = c.expr(*s.value, c.cur_ret.is(K::Res) ? c.cur_ret.inner() : c.cur_ret);
    consume(c, *s.value, t);
    if (c.cur_ret.is(K::Res) && is_error_type(c, t))
        note_error_flow(c, expr_pos(*s.value), "return", "", nullptr, {t}, false);
    else if (c.cur_ret.is(K::Res) && t.is(K::Res))
        note_error_flow(c, expr_pos(*s.value), "return", "", &*s.value, errs_of(c, t), false);
    note_text_return(c, *s.value, t);
    // A bare `!` has no error type for a text; the function's check reports it.
    if (t.is(K::Str) && c.fn_lits.first < 0 && c.cur_ret.is(K::Res) && c.cur_ret.errs_inferred &&
        c.cur_ret.errs_index == c.cur_fn && c.cur_ret.inner().is(K::Unit)) {
        c.text_fail.bang_text.insert(c.cur_fn);
        return;
    }
    if (!c.cur_ret.is(K::Res) && is_error_type(c, t)) {
        cant_fail_error(c, *s.value, t);
        return;
    }
    // A text returned from a function that fails with text is its failure.
    if (t.is(K::Str) && only_text_errors(c.cur_ret)) return;
    if (c.accepts(c.cur_ret, t)) return;
    ast::Pos at = expr_pos(*s.value);
    if (c.cur_ret.is(K::Res) && is_error_type(c, t)) {
        auto w = widened_errors(c, {t});
        c.err_help(Rule::err_ret_3, at, "`" + c.ty_name(t) + "` isn't one of the errors this function can fail with",
                   w ? "add it to the return type: `" + *w + "`" : "add it to the return type");
    } else if (c.cur_ret.is(K::Res) && t.is(K::Opt)) {
        c.err_help(Rule::err_ret_2, at, "an optional can't be returned as a result; absence has no error to report",
                   "turn absence into an error first: `x := ... else return SomeError`, then return `x`");
    } else {
        c.type_mismatch(Rule::expr_block_2, at, c.cur_ret, t);
    }
}

void cant_fail_error(Checker& c, const ast::Expr& value, const Ty& t) {
    c.err_help(Rule::err_ret_1, expr_pos(value), "`" + c.ty_name(t) + "` is an error, but this function can't fail",
               "declare the failure in the return type (`T ! E`), or return a value instead");
    signature_fix_last(c, {t});
}

bool only_text_errors(const Ty& t) {
    return t.is(K::Res) && !t.errs_inferred && t.errs.size() == 1 && t.errs[0].is(K::Str);
}

void note_text_tail_if(Checker& c, const std::vector<ast::Stmt>& body) {
    auto* ev = body.empty() ? nullptr : std::get_if<ast::Stmt::Eval>(&body.back().v);
    if (ev && (std::holds_alternative<ast::Expr::If>(ev->value.v) || std::holds_alternative<ast::Expr::Match>(ev->value.v)))
        c.text_tail_ifs.insert(check::pos_key(expr_pos(ev->value)));
}

// A text that ends a `T ! str` body reads as the success value, though a
// failure was meant; reported once, with its diagnostic's index kept for
// the fix that adds `return`.
bool text_tail(Checker& c, const std::vector<ast::Stmt>& body, const Ty& bt) {
    if (!bt.is(K::Str) || body.empty()) return false;
    auto* ev = std::get_if<ast::Stmt::Eval>(&body.back().v);
    if (!ev || std::holds_alternative<ast::Expr::If>(ev->value.v) || std::holds_alternative<ast::Expr::Match>(ev->value.v))
        return false;
    ast::Pos at = expr_pos(ev->value);
    c.err_help(Rule::err_str_1, at,
             "this `str` ends a function that returns `" + c.ty_name(c.cur_ret) +
                 "`; in a `T ! str` function the failure is `return TEXT`",
             "write `return` before the text to fail with it; the value that ends the body is the success value");
    c.str_tails[check::pos_key(at)] = int64_t(c.diags.size()) - 1;
    return true;
}

void condition(Checker& c, const ast::Expr& e) {
    Ty t = c.expr(e, Ty::of(K::Bool));
    if (c.accepts(Ty::of(K::Bool), t)) return;
    if (c.unhandled_failure(t, expr_pos(e))) return;
    ast::Pos at = expr_pos(e);
    Diag d = Diag::new_(rules::code(Rule::expr_if_2), at, "a condition must be `bool`, found " + c.show(t));
    std::string help = "write a comparison that gives `bool`", suffix;
    if (t.is(K::Int)) {
        help = "compare explicitly, e.g. `n != 0`";
        suffix = " != 0";
    } else if (t.is(K::Str)) {
        help = "compare explicitly, e.g. `s != \"\"`";
        suffix = " != \"\"";
    } else if (t.is(K::ListOf) || t.is(K::MapOf) || t.is(K::SetOf)) {
        help = "test the length, e.g. `xs.len() > 0`";
        suffix = ".len() > 0";
    } else if (t.is(K::Opt)) {
        help = "compare with `none`, e.g. `x != none`, or bind it with `if v := x`";
        suffix = " != none";
    }
    d = d.with_help(help);
    using E = ast::Expr;
    bool simple = std::holds_alternative<E::Name>(e.v) || std::holds_alternative<E::Call>(e.v) ||
                  std::holds_alternative<E::Method>(e.v) || std::holds_alternative<E::Member>(e.v) ||
                  std::holds_alternative<E::Index>(e.v);
    if (simple && !suffix.empty()) {
        size_t b = suffix.find_first_not_of(' ');
        // After the condition, not at the line's end: a comprehension's
        // filter, a guard or an `if ... then` has more after it.
        d = d.with_fix("test `" + suffix.substr(b) + "`", {fix::after_expr_fix(at, suffix)});
    }
    c.push(std::move(d));
}

void range_bounds(Checker& c, const std::optional<Box<ast::Expr>>& lo, const std::optional<Box<ast::Expr>>& hi) {
    for (const auto* b : {&lo, &hi}) {
        if (!*b) continue;
        Ty t = c.expr(***b, Ty::of(K::Int));
        if (!c.accepts(Ty::of(K::Int), t))
            c.err(Rule::expr_loop_3, expr_pos(***b), "range bounds must be `int`, found " + c.show(t));
    }
}

Ty iter_error(Checker& c, const Ty& t, ast::Pos at, const ast::Expr& e) {
    Diag d = Diag::new_(rules::code(Rule::expr_loop_4), at, "`for` can't iterate over " + c.show(t));
    if (t.is(K::Int)) {
        d = d.with_help("iterate over a range, e.g. `0..n`");
    } else if (t.is(K::Opt)) {
        d = d.with_help("`recv()` gives one value or `none`; to receive until the channel is closed, write `for v in ch`");
        auto* m = std::get_if<ast::Expr::Method>(&e.v);
        auto* n = m && m->name == "recv" && m->args.empty() ? std::get_if<ast::Expr::Name>(&m->recv->v) : nullptr;
        auto l = n ? c.local(n->name) : std::nullopt;
        if (l && l->ty.is(K::Conc) && l->ty.name == "Channel")
            d = d.with_fix("receive until the channel is closed", {fix::replace(n->pos, n->name + ".recv()", n->name)});
    } else {
        d = d.with_help("`for` takes a list, a range `a..b`, a `keys()` or `values()` list, or a channel");
    }
    c.push(std::move(d));
    return unknown_ty();
}

// `for k, v in m.items()` on a map: dropping the call keeps the meaning
// here, where the map is iterated, so here the fix is certain. Elsewhere
// (`pairs := m.items()`) the map is not what the code wants, and the
// method check reports the call without a fix. Go's `for k, v := range m`
// comes out of its habit fix as `m.enumerate()`, which only the types here
// can tell from a list's; dropping it is offered, not certain.
static std::optional<Ty> iterated_map_items(Checker& c, const ast::Expr& e, bool several) {
    const auto* m = std::get_if<ast::Expr::Method>(&e.v);
    if (!m || !m->args.empty() || (m->name != "items" && m->name != "entries" && m->name != "enumerate"))
        return std::nullopt;
    if (!std::holds_alternative<ast::Expr::Name>(m->recv->v)) return std::nullopt;
    auto l = c.local(std::get<ast::Expr::Name>(m->recv->v).name);
    if (!l || !l->ty.is(K::MapOf)) return std::nullopt;
    Ty rt = c.expr(*m->recv);
    ast::Pos at = m->name_pos;
    ast::Pos dot{at.line, std::max<int64_t>(0, at.col - 1)};
    std::string call = "." + m->name + "()";
    Diag d = Diag::new_(rules::code(Rule::expr_name_1), at, c.show(rt) + " has no method `" + m->name + "`")
                 .with_help("a map iterates as its entries: `for k, v in m`");
    if (!several) {
        c.push(std::move(d));
        return unknown_ty();
    }
    std::vector<fix::Edit> drop{fix::replace(dot, call, "")};
    c.push(m->name == "enumerate" ? d.with_fix("drop `" + call + "`", drop) : d.with_sure_fix("drop `" + call + "`", drop));
    Ty pair = Ty::of(K::Tuple);
    pair.args = rt.args;
    return pair;
}

Ty iterable(Checker& c, const ast::Expr& e, bool several) {
    if (auto* r = std::get_if<ast::Expr::Range>(&e.v)) {
        if (!r->lo || !r->hi)
            c.err_help(Rule::expr_loop_3, r->pos, "a `for` range needs both bounds",
                     "write `a..b`; open ranges are only for slices, `xs[a..]`");
        range_bounds(c, r->lo, r->hi);
        return Ty::of(K::Int);
    }
    if (auto t = iterated_map_items(c, e, several)) return *t;
    Ty t = c.expr(e);
    ast::Pos at = expr_pos(e);
    const auto* name = std::get_if<ast::Expr::Name>(&e.v);
    switch (t.kind) {
        case K::ListOf:
        case K::SetOf: return t.inner();
        case K::MapOf: {
            if (several) {
                Ty pair = Ty::of(K::Tuple);
                pair.args = t.args;
                return pair;
            }
            Diag d = Diag::new_(rules::code(Rule::type_map_5), at,
                                "`for` iterates a map's entries as `k, v`, or its keys or values")
                         .with_help("write `for k, v in m`, `for k in m.keys()`, or `m.values()`");
            if (name) d = d.with_fix("iterate the keys", {fix::replace(name->pos, name->name, name->name + ".keys()")});
            c.push(std::move(d));
            return unknown_ty();
        }
        case K::Conc:
            if (t.name == "Channel") {
                c.sync_sites.insert(check::pos_key(expr_pos(e)));
                return t.inner();
            }
            return iter_error(c, t, at, e);
        case K::Str: {
            Diag d = Diag::new_(rules::code(Rule::expr_loop_4), at, "`for` can't iterate over a `str`")
                         .with_help("iterate `s.chars()`");
            if (name)
                d = d.with_sure_fix("iterate the characters",
                                    {fix::replace(name->pos, name->name, name->name + ".chars()")});
            c.push(std::move(d));
            return Ty::of(K::Char);
        }
        case K::Bytes: return Ty::sized("u8");
        case K::Struct:
        case K::Enum: return iter_next(c, t, at, e);
        case K::Res: c.unhandled_failure(t, at); return unknown_ty();
        case K::Unknown: return t;
        default: return iter_error(c, t, at, e);
    }
}

Ty mut_iterable(Checker& c, const ast::Expr& e) {
    if (auto* r = std::get_if<ast::Expr::Range>(&e.v)) {
        c.err_help(Rule::expr_loop_6, r->pos, "`for mut` changes the elements of a list, and a range has none",
                 "remove the `mut`");
        return Ty::of(K::Int);
    }
    Ty t = c.expr(e);
    if (t.is(K::ListOf)) {
        require_mutable(c, e, Rule::expr_loop_6, "changed by `for mut`");
        return t.inner();
    }
    if (t.is(K::Unknown)) return t;
    c.err(Rule::expr_loop_6, expr_pos(e), "`for mut` needs a list, found " + c.show(t));
    return unknown_ty();
}

void for_stmt(Checker& c, const ast::Stmt::For& s) {
    bool several = s.var.size() > 1 && s.var[0] == '(';
    Ty it = s.mutable_ ? mut_iterable(c, *s.iter) : iterable(c, *s.iter, several);
    size_t mark = c.locals.size();
    if (several) {
        // The first statement of the body takes the tuple apart.
        c.push_local(Local{s.var, it, false, 4, std::nullopt});
    } else if (s.var != "_") {
        bind(c, Local{s.var, it, s.mutable_, 4, std::nullopt}, s.var_pos);
    }
    if (s.mutable_ && !it.is(K::Unknown))
        if (auto use = overlapping_use(c, *s.iter, s.body))
            c.err_help(Rule::own_excl_5, *use, "the loop body can't use this while `for mut` is changing its elements",
                     "change the current element through `" + s.var + "`");
    c.loops.push_back(LoopMark{check::pos_key(s.pos), false});
    ++c.loop_depth;
    c.block(s.body, false);
    --c.loop_depth;
    c.loops.pop_back();
    end_scope(c, mark);
}

// The name of the local at the root of a place: `x`, `x.f`, `x[i].f`.
const ast::Expr::Name* place_root(const ast::Expr& e, int64_t guard) {
    if (guard > WALK_DEPTH_LIMIT) return nullptr;
    if (auto* n = std::get_if<ast::Expr::Name>(&e.v)) return n;
    if (auto* m = std::get_if<ast::Expr::Member>(&e.v)) return place_root(*m->recv, guard + 1);
    if (auto* i = std::get_if<ast::Expr::Index>(&e.v)) return place_root(*i->recv, guard + 1);
    return nullptr;
}

void assign(Checker& c, const ast::Stmt::Assign& s) {
    if (tensor_element_target(c, *s.target)) {
        c.expr(s.value);
        c.err_help(Rule::std_tensor_15, expr_pos(*s.target), "a tensor's elements can't be assigned: a tensor is a value",
                   "build a new tensor with `map`, or with `tensor.from`");
        return;
    }
    settle_by_assign(c, s);
    if (auto* n = std::get_if<ast::Expr::Name>(&s.target->v); n && !c.local(n->name)) {
        c.expr(s.value);
        if (n->name == "self") {
            c.expr(*s.target);
            return;
        }
        Diag d = Diag::new_(rules::code(Rule::expr_bind_3), n->pos, "`" + n->name + "` isn't declared")
                     .with_help("declare it with `mut " + n->name + " := ...`");
        // `totl = total + x` under `mut total := 0` misspells the variable
        // it changes: declaring `totl` would leave `total` unchanged.
        std::vector<std::string> names;
        for (const Local& l : c.locals) names.push_back(l.name);
        if (auto near = suggest(n->name, names))
            d = d.replace_fix(n->name, *near);
        else if (!s.op)
            d = d.with_fix("declare `" + n->name + "` with `mut " + n->name + " :=`",
                           {fix::insert(n->pos, "mut "), fix::replace(s.pos, "=", ":=")});
        c.push(std::move(d));
        c.push_local(Local{n->name, unknown_ty(), true, 0, std::nullopt});
        return;
    }
    const ast::Expr::Name* root = place_root(*s.target);
    // Writing into a copy of an entry changes it without reading it.
    std::optional<std::pair<ast::Pos, bool>> copy;
    if (auto l = root ? c.local(root->name) : std::nullopt; l && l->decl)
        if (auto used = entry_copy_used(c, *l->decl); used && target_only_roots(*s.target, root->name))
            copy = std::make_pair(*l->decl, *used);
    Ty tt = c.expr(*s.target);
    if (copy) entry_copy_changed(c, copy->first, copy->second);
    if (group_field_assign(c, *s.target, tt)) {
        c.expr(s.value);
        return;
    }
    if (!root) {
        if (!tt.is(K::Unknown))
            c.err(Rule::expr_bind_6, expr_pos(*s.target), "only a variable, or a field or element of one, can be assigned");
        c.expr(s.value);
        return;
    }
    if (refuse_element_target(c, *s.target)) {
        c.expr(s.value);
        return;
    }
    if (root->name != "self" || c.local("self")) require_mutable(c, *s.target, Rule::expr_bind_6, "assigned");
    Ty vt = c.expr(s.value, tt);
    consume(c, s.value, vt);
    if (s.op) {
        // A failable value is reported at itself, as in `a = a op b`, so the
        // `?` fix lands after it and is not cleared below.
        bool typed = !tt.is(K::Unknown) && !tt.is(K::Never);
        if (typed && (c.unhandled_failure(tt, expr_pos(*s.target)) || c.unhandled_failure(vt, expr_pos(s.value))))
            return;
        // `s += t` appends to a text in place; the build lowers it.
        if (s.op == ast::BinOp::Add && tt.is(K::Str) && vt.is(K::Str)) return;
        // `a op= b` is `a = a op b`, so the operator decides, operator traits included.
        size_t before = c.diags.size();
        operator_on(c, *s.op, tt, vt, s.pos);
        // Operand rewrites read `a op b`; on `a op= b` they would split the symbol.
        for (size_t k = before; k < c.diags.size(); ++k) c.diags[k].fixes.clear();
        return;
    }
    if (!c.accepts(tt, vt)) c.type_mismatch(Rule::expr_bind_6, expr_pos(s.value), tt, vt);
}

// An assignment that settles a pending local: `x = v`, or `m[k] = v` on a
// `{}` local. The statement is then checked as any other.
void settle_by_assign(Checker& c, const ast::Stmt::Assign& s) {
    if (auto* ix = std::get_if<ast::Expr::Index>(&s.target->v)) {
        auto k = pending_of_expr(c, *ix->recv);
        auto* name = std::get_if<ast::Expr::Name>(&ix->recv->v);
        if (!k && name && !s.op) settle_open_brace(c, name->name, *ix->index, s.value);
        if (!k || !c.pending[*k].brace) return;
        if (mentions_name(s.value, name->name)) {
            settle_self_read(c, name->name, quiet_type(c, *ix->index), *ix->index, s.value);
            return;
        }
        Ty kt = quiet_type(c, *ix->index);
        Ty vt = quiet_type(c, s.value);
        if (s.op && !vt.is(K::Int) && !vt.is(K::Float)) return;
        k = pending_of_expr(c, *ix->recv);
        if (!k) return;
        require_key(c, kt, expr_pos(*ix->index));
        Ty map = Ty::of(K::MapOf);
        map.args = {kt, vt};
        settle(c, *k, map);
        return;
    }
    auto k = pending_of_expr(c, *s.target);
    if (!k || s.op) return;
    Ty vt = quiet_type(c, s.value);
    k = pending_of_expr(c, *s.target);
    if (!k) return;
    const Pending& p = c.pending[*k];
    if (p.opt) {
        if (!vt.is(K::Unknown) && has_value(vt)) settle(c, *k, vt.is(K::Opt) ? vt : Ty::wrap(K::Opt, vt));
    } else if (p.brace ? vt.is(K::MapOf) || vt.is(K::SetOf) : vt.is(K::ListOf)) {
        settle(c, *k, vt);
    }
}

void require_mutable(Checker& ck, const ast::Expr& e, Rule r, const std::string& wording) {
    ++ck.effect_marks;
    const ast::Expr::Name* root = place_root(e);
    // Assignment passes expr.bind.6 as its fallback rule; the kinds name their own.
    bool caller_rule = r != Rule::expr_bind_6;
    if (!root) {
        ck.err(r, expr_pos(e), "only a variable, or a field or element of one, can be " + wording);
        return;
    }
    record_write(ck, e);
    auto l = ck.local(root->name);
    if (!l) return;
    if (l->ty.is(K::RefOf) || through_ref(ck, l->ty, e)) ck.ref_writes.insert(check::pos_key(expr_pos(e)));
    // A write into a `ref` cell changes the shared cell, which a function
    // literal may do through its copy of the handle.
    // Typing the parts reads them, so a mutable local's own write is never asked.
    bool captured = is_captured(ck, root->name);
    if (l->ty.is(K::RefOf) || ((captured || !l->mutable_) && writes_through_ref(ck, e, r == Rule::trait_method_3, 0)))
        return;
    if (captured) {
        ck.err_help(Rule::type_fn_5, expr_pos(e),
                 "`" + root->name + "` is the function literal's copy of a local, so it can't be " + wording,
                 "to share a value the literal can change, make it a `ref` cell (`c := ref Counter(n: 0)`) and "
                 "capture that");
        return;
    }
    if (l->mutable_) return;
    Rule rule = Rule::expr_bind_3;
    std::string start, help;
    switch (l->kind) {
        case 0:
            rule = Rule::expr_bind_3;
            start = "`" + l->name + "` is immutable";
            help = "declare it with `mut " + l->name + " := ...`";
            break;
        case 1:
        case 2:
            rule = Rule::own_param_1;
            start = "the parameter `" + l->name + "` is read-only";
            help = "declare it `mut " + l->name + " Type`, and pass it with `mut`";
            break;
        case 3:
            rule = Rule::trait_method_1;
            start = "`self` is read-only in this method";
            help = "declare the method with `mut self`";
            break;
        default:
            rule = Rule::expr_loop_4;
            start = "the loop variable `" + l->name + "` is immutable";
            help = "copy it into a `mut` binding first";
            break;
    }
    if (caller_rule) rule = r;
    Diag d = Diag::new_(rules::code(rule), expr_pos(e), start + ", so it can't be " + wording).with_help(help);
    if (l->decl) {
        d = d.with_sure_fix("declare `" + l->name + "` with `mut`", {fix::insert(*l->decl, "mut ")})
                .with_note(*l->decl, "`" + l->name + "` is declared here");
    } else if (l->kind == 1) {
        if (const ast::Pos* p = ck.param_decls.find(l->name)) {
            if ((ck.returns_nothing || ck.stored_params.count(l->name)) &&
                !passes_non_place(ck.prog, ck.prog.fns[size_t(ck.cur_fn)], l->name))
                d = d.with_sure_fix("declare the parameter `" + l->name + "` with `mut`", {fix::insert(*p, "mut ")});
            else
                d = d.with_help("write `mut " + l->name + "` in the signature (the caller sees the change), or copy it first: `mut c := " +
                                l->name + "`");
            d = d.with_note(*p, "`" + l->name + "` is declared here");
        }
    }
    ck.push(std::move(d));
}

bool is_captured(const Checker& c, const std::string& name) {
    if (c.fn_lits.first < 0) return false;
    for (size_t k = c.locals.size(); k-- > 0;)
        if (c.locals[k].name == name) return int64_t(k) < c.fn_lits.first;
    return false;
}

bool leaves_literal(Checker& c, const std::string& word, ast::Pos at) {
    if (c.fn_lits.first < 0) return false;
    if (c.fn_lits.in_local_fn) {
        if (word == "return") return false;
        c.err_help(Rule::type_fn_9, at, "`" + word + "` can't leave a local function",
                 "return a value that tells the caller to stop, and `break` there");
        return true;
    }
    c.err_help(Rule::type_fn_4, at, "`" + word + "` can't leave a function literal",
             "the literal's body is its result; for more control flow, declare a function");
    return true;
}

// A local function sees the enclosing function's locals as captures; its
// own begin at `fn_lits.first`.
void local_fn(Checker& c, const ast::FnDecl& f) {
    std::vector<Ty> params;
    for (const auto& p : f.params) {
        if (p.mutable_ || p.moved)
            c.err_help(Rule::type_fn_9, p.pos, "a local function's parameter can't be `mut` or `move`",
                     "it is called as a function value, by position; declare the function at the top level instead");
        params.push_back(c.resolve_type(p.ty));
    }
    Ty ret = f.ret ? resolve_ret(c, *f.ret, -1) : Ty::of(K::Unit);
    Ty fty = Ty::of(K::FnTy);
    fty.args = params;
    fty.args.push_back(ret);
    bind(c, Local{f.name, fty, false, 0, f.pos}, f.pos);
    if (!f.body) return;
    auto saved_ret = c.cur_ret;
    auto saved_lits = c.fn_lits;
    auto saved_depth = c.loop_depth;
    auto saved_catching = c.catching;
    auto saved_nothing = c.returns_nothing;
    auto saved_hint = c.block_hint;
    auto saved_hint_res = c.hint_res;
    auto saved_loops = c.loops;
    auto saved_errs = c.lit_errs;
    c.lit_errs.reset();
    size_t mark = c.locals.size();
    c.cur_ret = ret;
    c.fn_lits.first = int64_t(mark);
    c.fn_lits.in_local_fn = true;
    c.loop_depth = 0;
    c.catching = 0;
    c.loops.clear();
    for (size_t k = 0; k < f.params.size(); ++k)
        bind(c, Local{f.params[k].name, params[k], false, 1, f.params[k].pos}, f.params[k].pos);
    c.returns_nothing = ret.is(K::Unit) || (ret.is(K::Res) && ret.inner().is(K::Unit));
    c.block_hint = ret.is(K::Res) ? ret.inner() : ret;
    c.hint_res = ret.is(K::Res) ? std::optional<Ty>(ret) : std::nullopt;
    Ty body = c.block(*f.body, !c.returns_nothing);
    if (!c.returns_nothing && !c.accepts(ret, body)) {
        const ast::Stmt* last = f.body->empty() ? nullptr : &f.body->back();
        const ast::Expr* tail = last ? tail_value(*last) : nullptr;
        c.type_mismatch(Rule::expr_block_2, tail ? expr_pos(*tail) : f.pos, ret, body);
    }
    end_scope(c, mark);
    c.cur_ret = saved_ret;
    c.fn_lits = saved_lits;
    c.loop_depth = saved_depth;
    c.catching = saved_catching;
    c.returns_nothing = saved_nothing;
    c.block_hint = saved_hint;
    c.hint_res = saved_hint_res;
    c.loops = saved_loops;
    c.lit_errs = saved_errs;
}

}  // namespace zyl::check
