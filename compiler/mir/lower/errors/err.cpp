// Optional values and the error protocol: a failing function sets the
// runtime's error state and returns the zero value of its result; each
// caller tests the state right after the call and passes it on or handles it.
#include "host/text.hpp"
#include "mir/lower/calls/closures.hpp"
#include "mir/lower/collections/lists.hpp"
#include "mir/lower/control/control.hpp"
#include "mir/lower/data/enums.hpp"
#include "mir/lower/errors/errors.hpp"
#include "mir/lower/generics/generics.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/system/net.hpp"
#include "mir/lower/data/numbers.hpp"
#include "mir/lower/system/oscalls.hpp"
#include "mir/lower/text/strings.hpp"
#include "mir/lower/data/structs.hpp"
#include "mir/lower/conc/tasks.hpp"
#include "mir/lower/core/tree.hpp"
#include "mir/lower/core/types.hpp"
#include "rules/err_tags.hpp"

namespace zyl::mir {

// ---- Optional values ----

Val some(Lower& lw, const Val& v) {
    const Ty& t = v.ty;
    if (!can_be_optional(t)) return v;
    Ty w = Ty::Opt(t);
    switch (t.tag) {
        case TyTag::Int:
        case TyTag::Char:
        case TyTag::Sized: return Val{lw.call("rt.box", {v.id}, w), w};
        case TyTag::Float:
        case TyTag::F32: return Val{lw.call("rt.boxf", {v.id}, w), w};
        case TyTag::Bool: return Val{lw.call("rt.box_bool", {v.id}, w), w};
        case TyTag::Enum:
            if (is_flat(lw, t.n)) return Val{lw.call("rt.box", {v.id}, w), w};
            return Val{lw.op(Opcode::Copy, {v.id}, w), w};
        case TyTag::Opt: {
            int64_t b = lw.call("rt.box_opt", {v.id}, Ty::Int());
            return Val{lw.op(Opcode::Copy, {b}, w), w};
        }
        default: return Val{lw.op(Opcode::Copy, {v.id}, w), w};
    }
}

Val unwrap(Lower& lw, const Val& v) {
    if (v.ty.tag != TyTag::Opt) return v;
    Ty t = v.ty.t();
    switch (t.tag) {
        case TyTag::Int:
        case TyTag::Char:
        case TyTag::Sized: return Val{lw.call("rt.unbox", {v.id}, t), t};
        case TyTag::Float:
        case TyTag::F32: return Val{lw.call("rt.unboxf", {v.id}, t), t};
        case TyTag::Bool: return Val{lw.call("rt.unbox_bool", {v.id}, t), t};
        case TyTag::Enum:
            if (is_flat(lw, t.n)) return Val{lw.op(Opcode::Copy, {lw.call("rt.unbox", {v.id}, Ty::Int())}, t), t};
            return Val{lw.op(Opcode::Copy, {v.id}, t), t};
        case TyTag::Opt: return Val{lw.op(Opcode::Copy, {lw.call("rt.unbox", {v.id}, Ty::Int())}, t), t};
        default: return Val{lw.op(Opcode::Copy, {v.id}, t), t};
    }
}

int64_t zero_of(Lower& lw, const Ty& t) {
    if (t.is_unit()) return -1;
    if (t.is_float()) return float_lit(lw, t, 0.0)->id;
    return lw.konst(0, t);
}

int64_t convert_opt(Lower& lw, const Val& v, const Ty& want, const ast::Pos& pos) {
    if (want.tag != TyTag::Opt) return v.id;
    const Ty& inner = want.t();
    auto mismatch = [&] {
        lw.problem(pos, "expected `" + want.name() + "`, found `" + v.ty.name() + "`");
        return v.id;
    };
    if (v.ty.tag == TyTag::Opt) {
        if (inner.tag == TyTag::Opt && same_ty(v.ty, inner)) return some(lw, v).id;
        if (same_ty(v.ty, want)) return v.id;
        return mismatch();
    }
    if (inner.tag == TyTag::Opt && same_ty(inner.t(), v.ty)) return convert_opt(lw, some(lw, v), want, pos);
    if (same_ty(v.ty, inner)) return some(lw, v).id;
    return mismatch();
}

namespace {

// An optional of nothing settled is the type of the `none` literal.
std::string shown_name(const Ty& t) {
    if (t.tag == TyTag::Opt && t.t().is_unknown()) return "none";
    if (t.tag == TyTag::List) return "List[" + shown_name(t.e()) + "]";
    return t.name();
}

}  // namespace

OptVal out_opt(Lower& lw, const Val& v, const ast::Pos& pos) {
    if (v.ty.tag != TyTag::Opt || v.ty.t().is_unknown()) return lw.unsupported(pos, "printing a `" + shown_name(v.ty) + "`");
    int64_t none_b = lw.new_block(), some_b = lw.new_block(), join = lw.new_block();
    lw.branch(lw.op(Opcode::Eq, {v.id, lw.konst(0, Ty::Int())}, Ty::Bool()), none_b, {}, some_b, {});
    lw.seal(none_b);
    lw.seal(some_b);
    lw.cur = none_b;
    lw.call("rt.out_str", {lw.str_value("none")}, Ty::Unit());
    lw.jump(join, {});
    lw.cur = some_b;
    Val u = unwrap(lw, v);
    if (u.ty.tag == TyTag::Opt) {
        int64_t nn = lw.new_block(), ns = lw.new_block();
        lw.branch(lw.op(Opcode::Eq, {u.id, lw.konst(0, Ty::Int())}, Ty::Bool()), nn, {}, ns, {});
        lw.seal(nn);
        lw.seal(ns);
        lw.cur = nn;
        lw.call("rt.out_str", {lw.str_value("some(none)")}, Ty::Unit());
        lw.jump(join, {});
        lw.cur = ns;
        if (!out_opt(lw, u, pos)) return std::nullopt;
    } else if (!out(lw, u, pos)) {
        return std::nullopt;
    }
    lw.jump(join, {});
    lw.seal(join);
    lw.cur = join;
    return Val{-1, Ty::Unit()};
}

OptVal lower_none_cmp(Lower& lw, ast::BinOp opr, const ast::Expr& l, const ast::Expr& r, const ast::Pos& pos) {
    bool right_none = r.kind() == ast::Expr::Kind::NoneLit;
    const ast::Expr& x = right_none ? l : r;
    if (x.kind() == ast::Expr::Kind::NoneLit) return lw.unsupported(pos, "`none == none`");
    if (opr != ast::BinOp::Eq && opr != ast::BinOp::Ne) return lw.unsupported(pos, "this operator on `none`");
    auto v = lw.lower_value(x, std::nullopt);
    if (!v) return std::nullopt;
    if (v->ty.tag != TyTag::Opt) return lw.unsupported(pos, "comparing a `" + v->ty.name() + "` with `none`");
    Opcode o = opr == ast::BinOp::Eq ? Opcode::Eq : Opcode::Ne;
    return Val{lw.op(o, {v->id, lw.konst(0, Ty::Int())}, Ty::Bool()), Ty::Bool()};
}

// A variable first bound to `none` takes its type from the first value
// assigned to it.
std::optional<int64_t> assign_open_opt(Lower& lw, const ast::Expr& target, const ast::Expr& value, const Ty& ty,
                                              const ast::Pos& pos) {
    auto r = lw.lower_value(value, std::nullopt);
    if (!r) return std::nullopt;
    // A task group or a pointer has no optional form yet: said here, where
    // the optional is made, not at a later `== none` that would read the
    // bare value.
    if (tag_in(r->ty, {TyTag::Group, TyTag::GroupOf, TyTag::Ptr})) {
        lw.unsupported(pos, "an optional `" + r->ty.name() + "`");
        return std::nullopt;
    }
    Ty nt = join_arm_ty(ty, r->ty);
    if (!(nt.tag == TyTag::Opt && nt.t().is_unknown())) lw.retype(target, nt);
    return lw.stored_value(value, *r, nt, pos);
}

// A list of optionals prints as a list whose elements print as optionals.
OptVal out_opt_list(Lower& lw, const Val& v, const ast::Pos& pos) {
    const Ty e = v.ty.e();
    if (e.t().is_unknown()) return lw.unsupported(pos, "printing a `" + shown_name(v.ty) + "`");
    lw.call("rt.out_str", {lw.str_value("[")}, Ty::Unit());
    bool ok = true;
    count_loop(lw, lw.op(Opcode::Len, {v.id}, Ty::Int()), [&](int64_t i) {
        int64_t sep = lw.new_block(), elem = lw.new_block();
        lw.branch(lw.op(Opcode::Gt, {i, lw.konst(0, Ty::Int())}, Ty::Bool()), sep, {}, elem, {});
        lw.seal(sep);
        lw.cur = sep;
        lw.call("rt.out_str", {lw.str_value(", ")}, Ty::Unit());
        lw.jump(elem, {});
        lw.seal(elem);
        lw.cur = elem;
        ok = ok && out_opt(lw, Val{lw.op(Opcode::Get, {v.id, i}, e), e}, pos).has_value();
    });
    lw.call("rt.out_str", {lw.str_value("]")}, Ty::Unit());
    if (!ok) return std::nullopt;
    return Val{-1, Ty::Unit()};
}

// ---- The failure test, sites and propagation ----

int64_t failure_flag(Lower& lw) {
    int64_t m = lw.call("rt.multi_on", {}, Ty::Int());
    int64_t multi = lw.new_block(), single = lw.new_block(), join = lw.new_block();
    int64_t res = lw.new_value(Ty::Bool(), "");
    lw.blocks[join].params.push_back(res);
    lw.branch(lw.op(Opcode::Ne, {m, lw.konst(0, Ty::Int())}, Ty::Bool()), multi, {}, single, {});
    lw.seal(multi);
    lw.seal(single);
    lw.cur = multi;
    lw.jump(join, {lw.call("rt.failed", {}, Ty::Bool())});
    lw.cur = single;
    lw.jump(join, {lw.call("rt.failed_st", {}, Ty::Bool())});
    lw.seal(join);
    lw.cur = join;
    return res;
}

int64_t trace_line(Lower& lw, const ast::Pos& pos) {
    return lw.str_value("  at " + ast::place_text(lw.path, pos));
}

void add_context(Lower& lw, const ast::Expr* context) {
    if (!context) return;
    auto c = lw.lower_value(*context, Ty::Str());
    if (!c) return;
    lw.call("rt.err_context", {lw.convert(*c, Ty::Str(), expr_pos(*context))}, Ty::Unit());
}

void return_zero(Lower& lw) {
    defer_all(lw);
    lw.finish(return_of(zero_of(lw, lw.ret)));
}

Val propagate_result(Lower& lw, const Val& v, const ast::Expr* context, const ast::Pos& pos) {
    int64_t f = failure_flag(lw);
    int64_t fail = lw.new_block(), ok = lw.new_block();
    lw.branch(f, fail, {}, ok, {});
    lw.seal(fail);
    lw.seal(ok);
    lw.cur = fail;
    if (!lw.fails) lw.problem(pos, "`?` in a function that can't fail");
    text_to_fail(lw);
    add_context(lw, context);
    lw.call("rt.err_trace", {trace_line(lw, pos)}, Ty::Unit());
    return_zero(lw);
    lw.cur = ok;
    return v;
}

// ---- Raising ----

// `return Fail(...)` in a function whose result is an enum with a variant
// `Fail` builds that variant, even where an error type has the same name.
static bool names_result_variant(Lower& lw, const ast::Expr& e) {
    const ast::Expr* head = &e;
    if (auto* c = std::get_if<ast::Expr::Call>(&e.v)) head = &*c->callee;
    auto* n = std::get_if<ast::Expr::Name>(&head->v);
    return n && !lw.lookup(n->name) && lw.ret.tag == TyTag::Enum && case_index(lw, lw.ret.n, n->name) >= 0;
}

bool lower_fail_return(Lower& lw, const ast::OptBox<ast::Expr>& value, const ast::Pos& pos) {
    if (!value) return false;
    const ast::Expr& e = *value;
    if (str_error_return(lw, e, pos)) return true;
    if (lw.fails && fallible_call(lw, e)) return return_fallible_call(lw, e);
    if (lw.fails) {
        // A caught union error raised again keeps its text, value and tag.
        if (auto n = union_scrutinee(lw, e)) {
            auto text = lw.lower_value(e, Ty::Str());
            auto value = lw.lower_value(ast::Expr{ast::Expr::Name{*n + "$v", pos}}, Ty::Int());
            auto tag = lw.lower_value(ast::Expr{ast::Expr::Name{*n + "$t", pos}}, Ty::Int());
            if (!text || !value || !tag) return true;
            note_failure(lw, Ty::Unknown());
            lw.call("rt.err_set", {text->id, trace_line(lw, pos)}, Ty::Unit());
            lw.call("rt.err_value", {value->id}, Ty::Unit());
            lw.call("rt.err_tag", {tag->id}, Ty::Unit());
            return_zero(lw);
            return true;
        }
    }
    if (!is_error_expr(lw, e)) return false;
    if (!lw.fails) {
        if (names_result_variant(lw, e)) return false;
        if (is_error_ty(lw, lw.ret) || (lw.ret.tag == TyTag::Opt && is_error_ty(lw, lw.ret.t()))) return false;
        lw.problem(pos, "returning an error from a function that can't fail");
        return true;
    }
    auto v = lw.lower_value(e, std::nullopt);
    if (!v) return true;
    note_failure(lw, v->ty);
    auto d = display_call(lw, *v, pos);
    if (!d) {
        lw.problem(pos, "an error type needs a message in the native subset (err.msg.1)");
        return true;
    }
    lw.call("rt.err_set", {*d, trace_line(lw, pos)}, Ty::Unit());
    lw.call("rt.err_value", {v->id}, Ty::Unit());
    set_err_tag(lw, v->ty);
    return_zero(lw);
    return true;
}

bool return_fallible_call(Lower& lw, const ast::Expr& e) {
    auto v = lw.ret.is_unit() ? lw.lower_expr(e, std::nullopt) : lw.lower_value(e, lw.ret);
    if (!v) return true;
    note_failure(lw, call_error_ty(lw, e));
    defer_all(lw);
    if (lw.ret.is_unit())
        lw.finish(return_of(-1));
    else
        lw.finish(return_of(lw.convert(*v, lw.ret, expr_pos(e))));
    return true;
}

// A wait for a task or a group that a failing function ends with or returns
// passes the task's failure on, as the wait with `?` does: that wait.
std::optional<ast::Expr> passed_wait(Lower& lw, const ast::Expr& e) {
    if (!lw.fails || !lw.threaded || lw.in_rt || (!is_wait_expr(e) && !is_wait_all_expr(e))) return std::nullopt;
    return ast::Expr{ast::Expr::Try{e, std::nullopt, expr_pos(e)}};
}

// A fallible call a function's body ends with passes its failure on as
// `return` of it does: its error type is one of the function's.
void note_tail_call(Lower& lw, const ast::Expr& e) {
    if (lw.fails && fallible_call(lw, e)) note_failure(lw, call_error_ty(lw, e));
}

bool tail_error(Lower& lw, const ast::Expr& e) {
    if (!lw.fails || !is_error_expr(lw, e)) return false;
    ast::Pos at = lw.tail_at;
    if (e.kind() == ast::Expr::Kind::Call) at = expr_pos(*std::get<ast::Expr::Call>(e.v).callee);
    return lower_fail_return(lw, e, at);
}

// ---- `?` ----

OptVal lower_try(Lower& lw, const ast::Expr::Try& t) {
    auto direct = t.context ? std::nullopt : json_read_direct(lw, *t.expr);
    const ast::Expr& x = direct ? *direct : *t.expr;
    const ast::Expr* context = t.context ? &**t.context : nullptr;
    if (lw.threaded && !lw.in_rt && is_wait_expr(x)) return lower_wait(lw, x, t.pos);
    if (lw.threaded && !lw.in_rt && is_wait_all_expr(x)) {
        if (auto m = wait_all_maybe(lw, x)) {
            note_failure(lw, m->err);
            return propagate_result(lw, m->val, context, t.pos);
        }
    }
    if (fallible_call(lw, x)) {
        auto v = lw.lower_expr(x, std::nullopt);
        if (!v) return std::nullopt;
        note_failure(lw, call_error_ty(lw, x));
        return propagate_result(lw, *v, context, t.pos);
    }
    auto o = lw.lower_value(x, std::nullopt);
    if (!o) return std::nullopt;
    if (o->ty.tag != TyTag::Opt) return lw.unsupported(t.pos, "`?` on a `" + o->ty.name() + "`");
    int64_t absent = lw.op(Opcode::Eq, {o->id, lw.konst(0, Ty::Int())}, Ty::Bool());
    if (!lw.else_targets.empty()) {
        int64_t present = lw.new_block();
        lw.branch(absent, lw.else_targets.back(), {}, present, {});
        lw.seal(present);
        lw.cur = present;
        return unwrap(lw, *o);
    }
    int64_t fail = lw.new_block(), ok = lw.new_block();
    lw.branch(absent, fail, {}, ok, {});
    lw.seal(fail);
    lw.seal(ok);
    lw.cur = fail;
    if (lw.ret.tag == TyTag::Opt) {
        defer_all(lw);
        lw.finish(return_of(lw.konst(0, lw.ret)));
    } else if (!lw.fails) {
        lw.problem(t.pos, "`?` on an optional in a function that returns neither an optional nor an error");
    } else if (!absent_as_text(lw, context, t.pos)) {
        // A function that infers its errors fails with `Absent` here, as
        // the check has it.
        note_failure(lw, Ty::Struct("Absent"));
        lw.call("rt.err_set", {lw.str_value("a value is absent"), trace_line(lw, t.pos)}, Ty::Unit());
        lw.call("rt.err_tag", {lw.konst(err_tag_hash("Absent"), Ty::Int())}, Ty::Unit());
        add_context(lw, context);
        return_zero(lw);
    }
    lw.cur = ok;
    return unwrap(lw, *o);
}

// ---- Error types: registration, recognition, declared results ----

void note_std_errors(Lower& lw, const ast::Program& prog) {
    for (const auto& k : rules::STD_ERROR_KEYS()) {
        lw.error_types.add(k);
        register_err_tag(lw, k, {1, 1});
    }
    auto note = [&](const std::string& name, const ast::Pos& pos) {
        lw.error_types.add(name);
        lw.error_types.add(lw.prefix + name);
        register_err_tag(lw, lw.prefix + name, pos);
    };
    for (const auto& s : prog.structs)
        if (s.is_error) note(s.name, s.pos);
    for (const auto& e : prog.enums)
        if (e.is_error) note(e.name, e.pos);
}

void with_error_owners(std::vector<Source>& units) {
    for (auto& u : units)
        for (const auto& i : u.prog.impls) {
            if (!is_error_impl(u.prog, i)) continue;
            for (int64_t k : i.methods)
                if (k >= 0 && k < (int64_t)u.prog.fns.size()) u.prog.fns[k].owner = i.target;
        }
}

bool is_error_impl(const ast::Program& prog, const ast::ImplDecl& i) {
    if (i.trait_name != "ToStr") return false;
    for (const auto& s : prog.structs)
        if (s.is_error && s.name == i.target.name) return true;
    for (const auto& e : prog.enums)
        if (e.is_error && e.name == i.target.name) return true;
    return false;
}

bool is_error_name(Lower& lw, const std::string& name) {
    if (lw.error_types.has(lw.prefix + name) || name == "Trapped" || name == "Absent" ||
        name == "Cancelled")
        return true;
    if (auto k = lw.type_key(name)) return lw.error_types.has(*k);
    if (auto k = enum_key(lw, name)) return lw.error_types.has(*k);
    return false;
}

bool is_error_ty(const Lower& lw, const Ty& t) {
    return tag_in(t, {TyTag::Struct, TyTag::Enum}) && lw.error_types.has(t.n);
}

bool is_error_variant(Lower& lw, const std::string& n) {
    auto v = bare_variant(lw, n, std::nullopt);
    if (!v) return false;
    auto parts = text::split(v->en, ".");
    return lw.error_types.has(v->en) || lw.error_types.has(parts.back());
}

bool is_error_expr(Lower& lw, const ast::Expr& e) {
    using K = ast::Expr::Kind;
    switch (e.kind()) {
        case K::Call: return error_call(lw, *std::get<ast::Expr::Call>(e.v).callee);
        case K::Member: return names_error_type(lw, *std::get<ast::Expr::Member>(e.v).recv);
        case K::Method: {
            // A variant of an error enum built as Type.Variant(...), an
            // error struct of a module, or a method that returns an error
            // value without failing.
            const auto& m = std::get<ast::Expr::Method>(e.v);
            if (names_error_type(lw, *m.recv) || module_error_type(lw, *m.recv, m.name)) return true;
            if (lw.std_module_of(*m.recv, "net") && lw.error_types.has("net." + m.name)) return true;
            auto key = method_key(lw, *m.recv, m.name, m.name_pos);
            return key && returns_error(lw, lw.sigs.find(*key));
        }
        case K::Name: {
            const std::string& n = std::get<ast::Expr::Name>(e.v).name;
            if (auto key = lw.lookup(n)) return is_error_ty(lw, lw.var_ty.get_or(*key, Ty::Unknown()));
            return is_error_variant(lw, n);
        }
        default: return false;
    }
}

bool error_call(Lower& lw, const ast::Expr& callee) {
    using K = ast::Expr::Kind;
    if (callee.kind() == K::Name) {
        const std::string& n = std::get<ast::Expr::Name>(callee.v).name;
        if (lw.lookup(n)) return false;
        if (is_error_name(lw, n) || is_error_variant(lw, n)) return true;
        return returns_error(lw, lw.sigs.find(resolve_fn_key(lw, n)));
    }
    if (callee.kind() == K::Member) {
        const auto& m = std::get<ast::Expr::Member>(callee.v);
        return names_error_type(lw, *m.recv) || module_error_type(lw, *m.recv, m.name);
    }
    return false;
}

// A registered error type written as a name, or as a module's member; an
// enum reference covers the receiver of a variant written Type.Variant.
bool names_error_type(Lower& lw, const ast::Expr& e) {
    if (auto en = enum_ref(lw, e); en && lw.error_types.has(*en)) return true;
    if (e.kind() == ast::Expr::Kind::Name) {
        const std::string& n = std::get<ast::Expr::Name>(e.v).name;
        return !lw.lookup(n) && is_error_name(lw, n);
    }
    if (e.kind() == ast::Expr::Kind::Member) {
        const auto& m = std::get<ast::Expr::Member>(e.v);
        return module_error_type(lw, *m.recv, m.name);
    }
    return false;
}

// m.E for an imported module m (a standard one included) whose error type E is.
bool module_error_type(Lower& lw, const ast::Expr& r, const std::string& name) {
    if (r.kind() != ast::Expr::Kind::Name) return false;
    const std::string& m = std::get<ast::Expr::Name>(r.v).name;
    if (lw.lookup(m)) return false;
    std::string std_m = std_receiver_module(lw, r);
    if (!std_m.empty()) return lw.error_types.has(std_m + "." + name);
    auto full = lw.is_module_expr(r);
    return full && is_error_name(lw, m + "." + name);
}

// A function that cannot fail and gives an error value (a constructor).
bool returns_error(const Lower& lw, const Sig* s) { return s && !s->fails && is_error_ty(lw, s->ret); }

std::string resolve_fn_key(Lower& lw, const std::string& n) {
    if (!lw.self_ty.empty() && lw.sigs.has(lw.self_ty + "." + n)) return lw.self_ty + "." + n;
    if (lw.sigs.has(lw.prefix + n)) return lw.prefix + n;
    if (!lw.prefix.empty() && lw.lazy_names.has(n)) return n;
    return lw.prefix + n;
}

// The type of a variable, a field of one or an element of a list held
// there, read without lowering anything.
std::optional<Ty> held_ty(Lower& lw, const ast::Expr& e) {
    if (e.kind() == ast::Expr::Kind::Index) {
        auto l = held_ty(lw, *std::get<ast::Expr::Index>(e.v).recv);
        if (l && l->tag == TyTag::List) return l->e();
        if (l && l->tag == TyTag::Map) return l->v();
        return std::nullopt;
    }
    if (e.kind() != ast::Expr::Kind::Member) return place_ty(lw, e);
    const auto& mb = std::get<ast::Expr::Member>(e.v);
    return slot_ty(lw, held_ty(lw, *mb.recv), mb.name);
}

namespace {

// The key of a method of t that a call by the name m reaches, when t has
// two methods of that name.
std::string picked_key(Lower& lw, const Ty& t, const ast::Expr& recv, const std::string& m, ast::Pos at) {
    auto c = clash_name(lw, t, m, &recv, at, true);
    return t.n + "." + (c && !c->empty() ? *c : m);
}

}  // namespace

std::optional<std::string> method_key(Lower& lw, const ast::Expr& recv, const std::string& m, ast::Pos at) {
    if (auto mod = lw.is_module_expr(recv)) return *mod + "." + m;
    if (auto k = lw.struct_key_of(recv)) return *k + "." + m;
    if (auto en = enum_ref(lw, recv)) return *en + "." + m;
    // `T.from_json(j)` in an instance, `Self.parse(s)` in a method: the type they stand for.
    if (auto k = self_type_key(lw, recv)) {
        if (auto ik = instance_method(lw, lw.named_ty(*k), m)) return *ik;
        return *k + "." + m;
    }
    // `int.from_json(j)`: a built-in type named by its word.
    if (auto* n = std::get_if<ast::Expr::Name>(&recv.v);
        n && !lw.lookup(n->name) && !lw.gen.tsubst.find(n->name) &&
        (n->name == "int" || n->name == "float" || n->name == "bool" || n->name == "str"))
        return n->name + "." + m;
    if (recv.kind() == ast::Expr::Kind::Name) {
        if (auto key = lw.lookup(std::get<ast::Expr::Name>(recv.v).name)) {
            // A method called through a `ref` cell is the content's.
            Ty t = lw.var_ty.get_or(*key, Ty::Unknown());
            if (auto in = ref_inner(t)) t = *in;
            if (tag_in(t, {TyTag::Struct, TyTag::Enum})) return picked_key(lw, t, recv, m, at);
            if (t.tag == TyTag::Any) return any_method_key(lw, t.n, m);
        }
    }
    // A field or a list element: `self.inner.take(n)?`, `xs[i].inner.check()?`.
    if (recv.kind() == ast::Expr::Kind::Member || recv.kind() == ast::Expr::Kind::Index)
        if (auto held = held_ty(lw, recv)) {
            if (auto in = ref_inner(*held)) held = *in;
            if (tag_in(*held, {TyTag::Struct, TyTag::Enum})) return picked_key(lw, *held, recv, m, at);
            if (held->tag == TyTag::Any) return any_method_key(lw, held->n, m);
        }
    // A chain: `j.need("k")?.need_str()`, `Json.Num(1.0).need_int()`.
    if (auto t = result_ty_of(lw, recv)) {
        if (tag_in(*t, {TyTag::Struct, TyTag::Enum})) return picked_key(lw, *t, recv, m, at);
        if (t->tag == TyTag::Any) return any_method_key(lw, t->n, m);
    }
    return std::nullopt;
}

// An argument's type read without lowering it: a list's element too, and a
// list literal's from its elements when they all read as one type.
static std::optional<Ty> arg_static_ty(Lower& lw, const ast::Expr& e) {
    if (e.kind() == ast::Expr::Kind::Index)
        if (auto h = held_ty(lw, e)) return h;
    const auto* l = std::get_if<ast::Expr::ListLit>(&e.v);
    if (!l) return static_ty(lw, e);
    if (l->items.empty()) return std::nullopt;
    auto first = static_ty(lw, l->items[0]);
    if (!first) return std::nullopt;
    for (size_t k = 1; k < l->items.size(); k++)
        if (auto t = static_ty(lw, l->items[k]); !t || !(*t == *first)) return std::nullopt;
    return Ty::List(*first);
}

// A generic function's result for these arguments, its type parameters
// given or bound from the arguments' types read without lowering them:
// `first(xs)` of a `List[Box]` is a `Box`. Unknown where the result names a
// parameter left unbound.
static std::optional<Ty> generic_result_ty(Lower& lw, const std::string& g, const std::vector<ast::TypeRef>& targs,
                                           const std::vector<ast::Arg>& args) {
    const GenFn* gf = lw.gen.fns.find(g);
    if (!gf || !gf->decl.ret) return std::nullopt;
    const ast::TypeRef* ret = &*gf->decl.ret;
    if (const auto* fl = std::get_if<ast::TypeShape::Fallible>(&ret->shape.v)) {
        if (!fl->ok) return std::nullopt;
        ret = &**fl->ok;
    }
    const auto& ps = gf->decl.params;
    std::vector<std::string> params = generic_names(gf->decl.generics);
    Binds binds;
    if (!targs.empty()) {
        if (targs.size() != params.size()) return std::nullopt;
        for (size_t k = 0; k < targs.size(); k++) {
            auto t = lw.type_of(targs[k]);
            if (!t) return std::nullopt;
            binds.set(params[k], *t);
        }
    }
    for (size_t i = 0; i < args.size(); i++) {
        size_t at = i;
        if (args[i].label) {
            auto it = std::find_if(ps.begin(), ps.end(), [&](const ast::Param& p) { return p.name == args[i].label->name; });
            if (it == ps.end()) return std::nullopt;
            at = size_t(it - ps.begin());
        }
        if (at >= ps.size()) return std::nullopt;
        if (auto t = arg_static_ty(lw, args[i].value)) unify(lw, ps[at].ty, *t, params, binds);
    }
    return decl_type(lw, *ret, binds, params, gf->file);
}

// The type of a call's value, read from signatures without lowering it.
std::optional<Ty> result_ty_of(Lower& lw, const ast::Expr& e) {
    using K = ast::Expr::Kind;
    switch (e.kind()) {
        case K::Try: return result_ty_of(lw, *std::get<ast::Expr::Try>(e.v).expr);
        case K::Method: {
            const auto& mc = std::get<ast::Expr::Method>(e.v);
            if (auto en = enum_ref(lw, *mc.recv); en && case_index(lw, *en, mc.name) >= 0) return Ty::Enum(*en);
            auto key = method_key(lw, *mc.recv, mc.name, mc.name_pos);
            const Sig* s = key ? lw.sigs.find(*key) : nullptr;
            // A generic type's instance has its method's signature made here
            // when no call has made it yet.
            if (!s && key && key->rfind('.') != std::string::npos) {
                std::string owner = key->substr(0, key->rfind('.'));
                if (lw.gen.bases.has(owner))
                    if (auto ik = own_method(lw, lw.named_ty(owner), key->substr(key->rfind('.') + 1))) s = lw.sigs.find(*ik);
            }
            if (s) return s->ret;
            return std::nullopt;
        }
        case K::Call: {
            const auto& call = std::get<ast::Expr::Call>(e.v);
            const ast::Expr& callee = *call.callee;
            if (const auto* ta = std::get_if<ast::Expr::TypeArgs>(&callee.v)) {
                auto g = generic_fn_key(lw, ta->name);
                return g ? generic_result_ty(lw, *g, ta->args, call.args) : std::nullopt;
            }
            if (callee.kind() != K::Name) return std::nullopt;
            const std::string& n = std::get<ast::Expr::Name>(callee.v).name;
            if (lw.lookup(n)) return std::nullopt;
            if (lw.structs.has(resolve_fn_key(lw, n))) return Ty::Struct(resolve_fn_key(lw, n));
            const Sig* s = lw.sigs.find(resolve_fn_key(lw, n));
            if (s) return s->ret;
            if (auto g = generic_fn_key(lw, n)) return generic_result_ty(lw, *g, {}, call.args);
            return std::nullopt;
        }
        case K::OrElse: {
            // `(a else b)`: the fallback's type, or what `a` holds.
            const auto& o = std::get<ast::Expr::OrElse>(e.v);
            if (const auto* f = std::get_if<ast::Else::Fallback>(&o.otherwise->v))
                if (auto t = static_ty(lw, f->value)) return t;
            auto t = static_ty(lw, *o.value);
            if (t && t->tag == TyTag::Opt) return t->t();
            return t;
        }
        default: return std::nullopt;
    }
}

// A value's type read without lowering it: a variable, a field, a call, a
// variant, an element read with `get`.
std::optional<Ty> static_ty(Lower& lw, const ast::Expr& e) {
    if (auto t = place_ty(lw, e)) return t;
    if (auto t = result_ty_of(lw, e)) return t;
    if (const auto* m = std::get_if<ast::Expr::Member>(&e.v))
        if (auto en = enum_ref(lw, *m->recv); en && case_index(lw, *en, m->name) >= 0) return Ty::Enum(*en);
    if (const auto* m = std::get_if<ast::Expr::Method>(&e.v); m && (m->name == "get" || m->name == "at")) {
        auto r = place_ty(lw, *m->recv);
        if (r && r->tag == TyTag::List) return Ty::Opt(r->e());
        if (r && r->tag == TyTag::Map) return Ty::Opt(r->v());
    }
    return std::nullopt;
}

// The function type of a function value read from a field or a list
// element, as in `(s.run)(x)` or `fs[0](x)`.
// The type of a function named or held by a variable, without lowering it.
std::optional<Ty> fn_item_ty(Lower& lw, const ast::Expr& e) {
    if (auto t = place_ty(lw, e)) return t;
    const auto* n = std::get_if<ast::Expr::Name>(&e.v);
    if (!n || lw.lookup(n->name)) return std::nullopt;
    std::string key = resolve_fn_key(lw, n->name);
    const Sig* s = lw.sigs.find(key);
    if (!s) return std::nullopt;
    return Ty::Fn(s->params, s->ret, s->fails ? lw.call_errs.get_or(key, Ty::Unknown()) : Ty::Unit());
}

std::optional<Ty> callee_fn_ty(Lower& lw, const ast::Expr& callee) {
    std::optional<Ty> t;
    if (callee.kind() == ast::Expr::Kind::Member) t = place_ty(lw, callee);
    if (callee.kind() == ast::Expr::Kind::Index) {
        const ast::Expr& recv = *std::get<ast::Expr::Index>(callee.v).recv;
        auto r = place_ty(lw, recv);
        if (r && r->tag == TyTag::List) t = r->e();
        // A literal list of functions, `[step][0](1)`: its first element
        // gives the element type.
        const auto* lit = std::get_if<ast::Expr::ListLit>(&recv.v);
        if (lit && !lit->items.empty()) t = fn_item_ty(lw, lit->items[0]);
    }
    if (t && t->is_fn()) return t;
    return std::nullopt;
}

// The generic type whose instance a chain of generic method calls gives,
// read from the declared results: `b.map_to(f)` of a `Box[T]` method whose
// result is `Box[U]` gives "Box", whatever `U` is.
// The generic type a generic function or method declares its result of,
// `Box[U]` or `Box[U] ! E`.
static std::optional<std::string> declared_generic_result(Lower& lw, const std::string& key) {
    const GenFn* gf = lw.gen.fns.find(key);
    if (!gf || !gf->decl.ret) return std::nullopt;
    const ast::TypeShape* shape = &gf->decl.ret->shape;
    if (const auto* fl = std::get_if<ast::TypeShape::Fallible>(&shape->v)) {
        if (!fl->ok) return std::nullopt;
        shape = &(*fl->ok)->shape;
    }
    const auto* named = std::get_if<ast::TypeShape::Named>(&shape->v);
    if (!named || named->args.empty()) return std::nullopt;
    return generic_type_key(lw, named->name);
}

static std::optional<std::string> result_generic_base(Lower& lw, const ast::Expr& e, int depth = 0) {
    if (e.kind() != ast::Expr::Kind::Method || depth > 32) return std::nullopt;
    const auto& m = std::get<ast::Expr::Method>(e.v);
    std::optional<std::string> base;
    if (auto key = method_key(lw, *m.recv, m.name, m.name_pos); key && key->size() > m.name.size())
        base = generic_base(lw, key->substr(0, key->size() - m.name.size() - 1));
    else
        base = result_generic_base(lw, *m.recv, depth + 1);
    if (!base) return std::nullopt;
    return declared_generic_result(lw, *base + "." + m.name);
}

// The expressions an `if` or `match` value ends its blocks with: the
// checker has them all of one type, so one fallible call among them makes
// the whole a fallible value, `(if c then f() else g()) else e`.
static std::vector<const ast::Expr*> branch_tails(const ast::Expr& e) {
    std::vector<const ast::Expr*> out;
    auto tail = [&](const std::vector<ast::Stmt>& body) {
        if (body.empty()) return;
        if (const auto* ev = std::get_if<ast::Stmt::Eval>(&body.back().v)) out.push_back(&ev->value);
    };
    if (const auto* f = std::get_if<ast::Expr::If>(&e.v)) {
        if (!f->els) return out;
        for (const auto& b : f->branches) tail(b.body);
        tail(*f->els);
    } else if (const auto* m = std::get_if<ast::Expr::Match>(&e.v)) {
        for (const auto& a : m->arms) tail(a.body);
    }
    return out;
}

bool fallible_call(Lower& lw, const ast::Expr& e) {
    using K = ast::Expr::Kind;
    if (e.kind() == K::If || e.kind() == K::Match) {
        for (const ast::Expr* t : branch_tails(e))
            if (fallible_call(lw, *t)) return true;
        return false;
    }
    if (e.kind() == K::Call) {
        const ast::Expr& callee = *std::get<ast::Expr::Call>(e.v).callee;
        if (callee.kind() == K::Name) {
            const std::string& n = std::get<ast::Expr::Name>(callee.v).name;
            if (auto key = lw.lookup(n)) {
                Ty t = lw.var_ty.get_or(*key, Ty::Unknown());
                return t.is_fn() && !t.err().is_unit();
            }
            const Sig* s = lw.sigs.find(resolve_fn_key(lw, n));
            if (s) return s->fails;
            auto g = generic_fn_key(lw, n);
            return g && decl_fails(lw, *g);
        }
        if (callee.kind() == K::TypeArgs) {
            auto g = generic_fn_key(lw, std::get<ast::Expr::TypeArgs>(callee.v).name);
            return g && decl_fails(lw, *g);
        }
        auto t = callee_fn_ty(lw, callee);
        return t && !t->err().is_unit();
    }
    if (e.kind() == K::Method) {
        const auto& m = std::get<ast::Expr::Method>(e.v);
        if (!std_receiver_module(lw, *m.recv).empty()) return std_call_fails(lw, *m.recv, m.name);
        if (auto key = method_key(lw, *m.recv, m.name, m.name_pos)) {
            if (const Sig* s = lw.sigs.find(*key)) return s->fails;
            if (text::starts_with(*key, "net.")) return net_method_fails(*key);
            // A generic function of a module, `m.run(xs)?`: its declaration tells.
            if (lw.is_module_expr(*m.recv) && lw.gen.fns.has(*key)) return decl_fails(lw, *key);
            // A method of a generic type's instance whose signature is not
            // made yet: its declaration tells.
            size_t dot = key->size() - m.name.size() - 1;
            if (key->size() > m.name.size() && (*key)[dot] == '.')
                if (auto base = generic_base(lw, key->substr(0, dot)); base && decl_fails(lw, *base + "." + m.name))
                    return true;
        } else if (auto base = result_generic_base(lw, *m.recv)) {
            return decl_fails(lw, *base + "." + m.name);
        }
        return generic_method_fails(lw, *m.recv, m.name);
    }
    return false;
}

// The generic declaration a static call on a type-like receiver reaches:
// "List" for `List[int]` and for a type parameter bound to a list, the
// generic type's key for `Box`, `Box[int]` and `m.Box[int]`.
std::optional<std::string> generic_method_owner(Lower& lw, const ast::Expr& recv) {
    using K = ast::Expr::Kind;
    if (recv.kind() == K::TypeArgs) {
        const std::string& n = std::get<ast::Expr::TypeArgs>(recv.v).name;
        if (lw.lookup(n)) return std::nullopt;
        if (n == "List") return "List";
        return generic_type_key(lw, n);
    }
    auto p = path_of(recv);
    if (!p || lw.lookup(text::split(*p, ".")[0])) return std::nullopt;
    if (const Ty* t = lw.gen.tsubst.find(*p)) return t->tag == TyTag::List ? std::optional<std::string>("List") : std::nullopt;
    return generic_type_key(lw, *p);
}

std::optional<std::string> literal_generic_owner(Lower& lw, const ast::Expr& recv) {
    // `(if c then Box(v: 1) else Box(v: 2)).need()`: the branches are of one type.
    if (recv.kind() == ast::Expr::Kind::If || recv.kind() == ast::Expr::Kind::Match) {
        for (const ast::Expr* t : branch_tails(recv))
            if (auto g = literal_generic_owner(lw, *t)) return g;
        return std::nullopt;
    }
    // `Mb.Just(3)`, `Mb[int].Nothing`: a variant of a generic enum.
    const ast::Expr* of = nullptr;
    const std::string* variant = nullptr;
    if (const auto* m = std::get_if<ast::Expr::Method>(&recv.v)) {
        of = &*m->recv;
        variant = &m->name;
    } else if (const auto* f = std::get_if<ast::Expr::Member>(&recv.v)) {
        of = &*f->recv;
        variant = &f->name;
    }
    if (of)
        if (auto g = generic_enum_ref(lw, *of))
            for (const auto& v : lw.gen.types.find(*g)->edecl->variants)
                if (v.name == *variant) return g;
    std::optional<std::string> n;
    if (const auto* c = std::get_if<ast::Expr::Call>(&recv.v)) {
        const ast::Expr& callee = *c->callee;
        if (const auto* ta = std::get_if<ast::Expr::TypeArgs>(&callee.v)) n = ta->name;
        else n = path_of(callee);
    } else if (const auto* m = std::get_if<ast::Expr::Method>(&recv.v); m && lw.is_module_expr(*m->recv)) {
        // `geo.Box(v: 1)`: the module's type, built through its alias.
        if (auto p = path_of(*m->recv)) n = *p + "." + m->name;
    }
    if (!n || *n == "List" || lw.lookup(text::split(*n, ".")[0])) return std::nullopt;
    if (auto g = generic_type_key(lw, *n)) return g;
    // `make(3)` of a generic function whose result is a generic type.
    if (auto f = generic_fn_key(lw, *n)) return declared_generic_result(lw, *f);
    return std::nullopt;
}

// Known from the declaration before any instance exists.
bool generic_method_fails(Lower& lw, const ast::Expr& recv, const std::string& name) {
    auto g = generic_method_owner(lw, recv);
    if (!g) g = literal_generic_owner(lw, recv);
    return g && decl_fails(lw, *g + "." + name);
}

Ty call_error_ty(Lower& lw, const ast::Expr& e) {
    using K = ast::Expr::Kind;
    if (e.kind() == K::If || e.kind() == K::Match) {
        for (const ast::Expr* t : branch_tails(e))
            if (fallible_call(lw, *t)) return call_error_ty(lw, *t);
        return Ty::Unknown();
    }
    if (e.kind() == K::Call) {
        const ast::Expr& callee = *std::get<ast::Expr::Call>(e.v).callee;
        // A generic function's error type is noted under its key by its calls.
        if (callee.kind() == K::TypeArgs) {
            auto g = generic_fn_key(lw, std::get<ast::Expr::TypeArgs>(callee.v).name);
            return g ? lw.call_errs.get_or(*g, Ty::Unknown()) : Ty::Unknown();
        }
        if (callee.kind() != K::Name) {
            auto t = callee_fn_ty(lw, callee);
            return t && !t->err().is_unit() ? t->err() : Ty::Unknown();
        }
        const std::string& n = std::get<ast::Expr::Name>(callee.v).name;
        if (auto key = lw.lookup(n)) {
            Ty t = lw.var_ty.get_or(*key, Ty::Unknown());
            return t.is_fn() && !t.err().is_unit() ? t.err() : Ty::Unknown();
        }
        if (!lw.sigs.has(resolve_fn_key(lw, n)))
            if (auto g = generic_fn_key(lw, n)) return lw.call_errs.get_or(*g, Ty::Unknown());
        return lw.call_errs.get_or(resolve_fn_key(lw, n), Ty::Unknown());
    }
    if (e.kind() == K::Method) {
        const auto& m = std::get<ast::Expr::Method>(e.v);
        if (std_call_fails(lw, *m.recv, m.name)) return std_call_error(lw, *m.recv);
        if (auto key = method_key(lw, *m.recv, m.name, m.name_pos); key && lw.sigs.has(*key))
            return lw.call_errs.get_or(*key, Ty::Unknown());
        if (auto key = method_key(lw, *m.recv, m.name, m.name_pos); key && net_method_fails(*key)) return Ty::Struct("net.NetError");
        // Instances record their error type under the generic method too.
        if (auto g = generic_method_owner(lw, *m.recv)) return lw.call_errs.get_or(*g + "." + m.name, Ty::Unknown());
        if (auto g = literal_generic_owner(lw, *m.recv)) return lw.call_errs.get_or(*g + "." + m.name, Ty::Unknown());
        if (auto key = method_key(lw, *m.recv, m.name, m.name_pos)) return lw.call_errs.get_or(*key, Ty::Unknown());
        if (auto base = result_generic_base(lw, *m.recv)) return lw.call_errs.get_or(*base + "." + m.name, Ty::Unknown());
    }
    return Ty::Unknown();
}

Ty error_ty_of(Lower& lw, const ast::TypeRef& r) {
    if (r.shape.kind() != ast::TypeShape::Kind::Fallible) return Ty::Unknown();
    const auto& f = std::get<ast::TypeShape::Fallible>(r.shape.v);
    if (f.errors) {
        if (f.errors->size() != 1) return Ty::Unknown();
        const ast::TypeRef& only = (*f.errors)[0];
        if (only.shape.kind() == ast::TypeShape::Kind::Named &&
            std::get<ast::TypeShape::Named>(only.shape.v).name == "str")
            return Ty::Unknown();
        return lw.type_of(only).value_or(Ty::Unknown());
    }
    // `! E` (the parser keeps E as the value part): E is the error type.
    if (!f.ok || infers_errors(lw, r) ||
        ((*f.ok)->shape.kind() == ast::TypeShape::Kind::Named &&
         std::get<ast::TypeShape::Named>((*f.ok)->shape.v).name == "str"))
        return Ty::Unknown();
    return lw.type_of(**f.ok).value_or(Ty::Unknown());
}

// `!T` with T no error type (`! str` too: a `str` result), and a bare `!`:
// the errors are inferred.
bool infers_errors(Lower& lw, const ast::TypeRef& r) {
    if (r.shape.kind() != ast::TypeShape::Kind::Fallible) return false;
    const auto& f = std::get<ast::TypeShape::Fallible>(r.shape.v);
    if (f.errors) return false;
    if (!f.ok) return true;
    const ast::TypeRef& ok = **f.ok;
    if (ok.shape.kind() != ast::TypeShape::Kind::Named) return true;
    const auto& n = std::get<ast::TypeShape::Named>(ok.shape.v);
    return !n.args.empty() || !is_error_name(lw, n.name);
}

// `fn main() ! str`: main has no result to give, so it fails with text.
bool is_main_text_fail(const ast::FnDecl& f) {
    if (f.owner || f.name != "main" || !f.ret || f.ret->shape.kind() != ast::TypeShape::Kind::Fallible) return false;
    const auto& fl = std::get<ast::TypeShape::Fallible>(f.ret->shape.v);
    if (fl.errors || !fl.ok || (*fl.ok)->shape.kind() != ast::TypeShape::Kind::Named) return false;
    const auto& n = std::get<ast::TypeShape::Named>((*fl.ok)->shape.v);
    return n.name == "str" && n.args.empty();
}

std::optional<Ty> ok_ty_of(Lower& lw, const ast::TypeRef& r) {
    if (r.shape.kind() != ast::TypeShape::Kind::Fallible) return std::nullopt;
    const auto& f = std::get<ast::TypeShape::Fallible>(r.shape.v);
    if (!f.ok || (!f.errors && !infers_errors(lw, r))) return Ty::Unit();
    return lw.type_of(**f.ok);
}

// ---- Display text of error values ----

namespace {

// Standard modules whose type names are shown with their whole key.
const std::vector<std::string>& KEPT_STD_PREFIXES() {
    static const std::vector<std::string> t{
        "std.app.",        "std.args.",      "std.audio.",     "std.bigint.",   "std.csv.",      "std.file.",
        "std.gfx.",        "std.kv.",        "std.log.",       "std.mcp.",      "std.media.webm.", "std.net.http.",
        "std.screen.",     "std.term.",      "std.net.jar.",   "std.time.date.", "std.test.",     "std.toml.",
        "std.ui.widgets.", "std.video.",     "std.yaml."};
    return t;
}

}  // namespace

// std.m.T is m.T; deeper standard keys stay whole.
std::string shown_key(const std::string& key) {
    if (!text::starts_with(key, "std.")) return key;
    std::string rest = key.substr(4);
    return text::split(rest, ".").size() == 2 ? rest : key;
}

std::string shown_type(const std::string& key) {
    std::string k = shown_key(key);
    std::string base = k.substr(0, k.find('['));
    for (const auto& p : KEPT_STD_PREFIXES())
        if (text::starts_with(base, p)) return base;
    return text::starts_with(base, "std.") ? base.substr(4) : base;
}

// The text of a field of a scalar type; none for every other type.
OptVal field_text(Lower& lw, const Ty& t, int64_t f) {
    const char* fmt = nullptr;
    switch (t.tag) {
        case TyTag::Int: fmt = "rt.fmt_int"; break;
        case TyTag::Float: fmt = "rt.fmt_float"; break;
        case TyTag::Bool: fmt = "rt.fmt_bool"; break;
        case TyTag::Str: fmt = "rt.str_quoted"; break;
        case TyTag::Bytes: fmt = "rt.bytes_show"; break;
        case TyTag::F32: fmt = "rt.fmt_f32"; break;
        case TyTag::Sized: fmt = t.is_sized(IntKind::U64) ? "rt.fmt_u64" : "rt.fmt_int"; break;
        default: return std::nullopt;
    }
    return Val{lw.call(fmt, {f}, Ty::Str()), Ty::Str()};
}

// Appends the text of a field value; false when its type has none.
bool put_field_text(Lower& lw, int64_t b, const Ty& t, int64_t f, const ast::Pos& pos) {
    if (auto s = field_text(lw, t, f)) {
        put_str(lw, b, s->id);
        return true;
    }
    if (tag_in(t, {TyTag::Struct, TyTag::Enum})) return put_display(lw, b, Val{f, t}, pos);
    if (!text_gap(lw, t).empty()) return false;
    put_value_text(lw, b, Val{f, t});
    return true;
}

// head, then each slot's name and text, then ")"; field k is word k + skip.
bool put_fields(Lower& lw, int64_t b, const std::string& head, const std::vector<std::pair<std::string, Ty>>& slots,
                int64_t obj, int64_t skip, const ast::Pos& pos) {
    std::string piece = head;
    for (size_t k = 0; k < slots.size(); k++) {
        piece += (k > 0 ? ", " : "") + slots[k].first + ": ";
        put_const(lw, b, piece);
        piece.clear();
        int64_t f = load(lw, obj, (int64_t)k + skip, slots[k].second);
        if (!put_field_text(lw, b, slots[k].second, f, pos)) return false;
    }
    put_const(lw, b, piece + ")");
    return true;
}

// The prelude's errors without fields display as their declared messages,
// as the ones the runtime raises (a cancelled task's check, `?` on `none`) do.
std::optional<std::string> fixed_error_text(const Ty& t) {
    if (t.tag != TyTag::Struct) return std::nullopt;
    if (t.n == "Cancelled") return std::string("the task was cancelled");
    if (t.n == "Absent") return std::string("a value is absent");
    return std::nullopt;
}

std::optional<int64_t> display_call(Lower& lw, const Val& v, const ast::Pos& pos) {
    if (!tag_in(v.ty, {TyTag::Struct, TyTag::Enum})) return std::nullopt;
    const std::string k = v.ty.n;
    if (auto fixed = fixed_error_text(v.ty)) return lw.str_value(*fixed);
    if (auto own = own_to_str(lw, v.ty)) return lw.call_direct(*own, {v.id}, Ty::Str(), pos, *own);
    // One generated function per type that can be shown; it also ends the
    // text of a type that holds itself.
    if (text_gap(lw, v.ty).empty()) return text_fn_for(lw, k, v);
    if (lw.texts_busy.has(k)) return std::nullopt;
    int64_t b = new_builder(lw);
    if (!put_display(lw, b, v, pos)) return std::nullopt;
    return built_text(lw, b);
}

// display_call's text, appended.
bool put_display(Lower& lw, int64_t b, const Val& v, const ast::Pos& pos) {
    const std::string k = v.ty.n;
    if (auto fixed = fixed_error_text(v.ty)) {
        put_str(lw, b, lw.str_value(*fixed));
        return true;
    }
    if (auto own = own_to_str(lw, v.ty)) {
        put_str(lw, b, lw.call_direct(*own, {v.id}, Ty::Str(), pos, *own));
        return true;
    }
    if (text_gap(lw, v.ty).empty()) {
        text_into(lw, b, k, v);
        return true;
    }
    if (lw.texts_busy.has(k)) return false;
    lw.texts_busy.add(k);
    bool ok = put_default_text(lw, b, k, v, pos);
    lw.texts_busy.remove(k);
    return ok;
}

std::optional<int64_t> default_text(Lower& lw, const std::string& k, const Val& v, const ast::Pos& pos) {
    int64_t b = new_builder(lw);
    if (!put_default_text(lw, b, k, v, pos)) return std::nullopt;
    return built_text(lw, b);
}

// A Deque shows as the list of its elements, first to last, not as the two
// lists it keeps them in.
static bool put_deque_text(Lower& lw, int64_t b, const std::string& k, const Val& v) {
    const auto* slots = lw.structs.find(k);
    if (!slots || slots->size() != 2 || (*slots)[0].second.tag != TyTag::List) return false;
    Ty lt = (*slots)[0].second;
    int64_t all = lw.call("rt.list_copy", {load(lw, v.id, 0, lt), width_of(lw, lt.t())}, lt);
    lw.call("rt.list_reverse", {all, width_of(lw, lt.t())}, Ty::Unit());
    lw.call("rt.list_extend", {all, load(lw, v.id, 1, lt), width_of(lw, lt.t())}, Ty::Unit());
    put_value_text(lw, b, Val{all, lt});
    return true;
}

bool put_default_text(Lower& lw, int64_t b, const std::string& k, const Val& v, const ast::Pos& pos) {
    if (is_deque(lw, Ty::Struct(k)) && put_deque_text(lw, b, k, v)) return true;
    std::string shown = shown_type(k);
    if (const auto* slots = lw.structs.find(k)) return put_fields(lw, b, shown + "(", *slots, v.id, 0, pos);
    const auto* cases = lw.enums.find(k);
    if (!cases) return false;
    int64_t join = lw.new_block();
    bool ok = tag_chain(lw, enum_tag(lw, k, v.id), cases->size(), [&](size_t c) {
        const Case& cs = (*cases)[c];
        if (cs.fields.empty()) {
            put_const(lw, b, shown + "." + cs.name);
        } else {
            std::vector<std::pair<std::string, Ty>> slots;
            for (const auto& s : cs.fields)
                slots.push_back({s.name, s.ty});
            if (!put_fields(lw, b, shown + "." + cs.name + "(", slots, v.id, 1, pos)) return false;
        }
        lw.jump(join, {});
        return true;
    });
    if (!ok) return false;
    lw.seal(join);
    lw.cur = join;
    return true;
}

}  // namespace zyl::mir
