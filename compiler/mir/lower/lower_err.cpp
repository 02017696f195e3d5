// Optional values and the error protocol: a failing function sets the
// runtime's error state and returns the zero value of its result; each
// caller tests the state right after the call and passes it on or handles it.
#include "host/text.hpp"
#include "mir/lower/lower_ctx.hpp"

namespace zyl::mir {

// ---- Optional values ----

Val Lower::some(const Val& v) {
    const Ty& t = v.ty;
    // A type that can't be optional comes back unchanged and with its plain type, so the result
    // isn't sure to have the Opt tag.
    if (!can_be_optional(t)) return v;
    Ty w = Ty::Opt(t);
    // The representation must keep the zero word free for none. Numbers and bools are boxed, since
    // 0 and false are real values; a value held by reference is used as it is and just gets the
    // optional type.
    switch (t.tag) {
        case TyTag::Int:
        case TyTag::Char:
        case TyTag::Sized: return Val{call("rt.box", {v.id}, w), w};
        case TyTag::Float:
        case TyTag::F32: return Val{call("rt.boxf", {v.id}, w), w};
        case TyTag::Bool: return Val{call("rt.box_bool", {v.id}, w), w};
        case TyTag::Enum:
            // A flat enum is a number whose first variant is 0, so unboxed it would read as none.
            if (is_flat(t.n)) return Val{call("rt.box", {v.id}, w), w};
            return Val{op("copy", {v.id}, w), w};
        case TyTag::Opt: {
            // The box keeps some(none) apart from none: the inner 0 is stored in a box, and the
            // outer word is the box. The call is typed as an int, and the copy gives it the type
            // w.
            int64_t b = call("rt.box_opt", {v.id}, Ty::Int());
            return Val{op("copy", {b}, w), w};
        }
        default: return Val{op("copy", {v.id}, w), w};
    }
}

// The inverse of `some`, with the same split between boxed kinds and references. It doesn't test
// for none, so callers branch on the zero word first and unwrap in the block where a value is
// present. A value that is not optional is returned as is.
Val Lower::unwrap(const Val& v) {
    if (v.ty.tag != TyTag::Opt) return v;
    Ty t = v.ty.t();
    switch (t.tag) {
        case TyTag::Int:
        case TyTag::Char:
        case TyTag::Sized: return Val{call("rt.unbox", {v.id}, t), t};
        case TyTag::Float:
        case TyTag::F32: return Val{call("rt.unboxf", {v.id}, t), t};
        case TyTag::Bool: return Val{call("rt.unbox_bool", {v.id}, t), t};
        case TyTag::Enum:
            // Unboxing yields a plain int; the copy turns it into the enum type. The same is done
            // for a nested optional below.
            if (is_flat(t.n)) return Val{op("copy", {call("rt.unbox", {v.id}, Ty::Int())}, t), t};
            return Val{op("copy", {v.id}, t), t};
        case TyTag::Opt: return Val{op("copy", {call("rt.unbox", {v.id}, Ty::Int())}, t), t};
        default: return Val{op("copy", {v.id}, t), t};
    }
}

int64_t Lower::zero_of(const Ty& t) {
    // The id -1 stands for "no value" and is also what a return without a result is given.
    if (t.is_unit()) return -1;
    // A float zero needs a float literal, not the integer constant used for the other types.
    if (t.is_float()) return float_lit(t, 0.0)->id;
    return konst(0, t);
}

// Fits v to an optional type and returns the id to use. When `want` is not optional, v passes
// through without a type check, so that check is left to the caller.
int64_t Lower::convert_opt(const Val& v, const Ty& want, const ast::Pos& pos) {
    if (want.tag != TyTag::Opt) return v.id;
    const Ty& inner = want.t();
    auto mismatch = [&] {
        problem(pos, "expected `" + want.name() + "`, found `" + v.ty.name() + "`");
        // The unconverted id is returned after the report, so lowering can continue and find
        // further problems.
        return v.id;
    };
    if (v.ty.tag == TyTag::Opt) {
        if (inner.tag == TyTag::Opt && same_ty(v.ty, inner)) return some(v).id;
        if (same_ty(v.ty, want)) return v.id;
        return mismatch();
    }
    if (inner.tag == TyTag::Opt && same_ty(inner.t(), v.ty)) return convert_opt(some(v), want, pos);
    if (same_ty(v.ty, inner)) return some(v).id;
    return mismatch();
}

OptVal Lower::out_opt(const Val& v, const ast::Pos& pos) {
    // The element type decides how a present value prints, so an optional whose type is still open
    // is refused.
    if (v.ty.tag != TyTag::Opt || v.ty.t().is_unknown()) return unsupported(pos, "printing a `" + v.ty.name() + "`");
    int64_t none_b = new_block(), some_b = new_block(), join = new_block();
    branch(op("eq", {v.id, konst(0, Ty::Int())}, Ty::Bool()), none_b, {}, some_b, {});
    // Both blocks have their single predecessor already, so they can be sealed now. `join` must
    // wait until the last jump to it has been added.
    seal(none_b);
    seal(some_b);
    cur = none_b;
    call("rt.out_str", {str_value("none")}, Ty::Unit());
    jump(join, {});
    cur = some_b;
    Val u = unwrap(v);
    // A nested none prints as "some(none)", to tell it from the outer none. A present inner value
    // prints without any wrapper, so some(some(5)) gives 5.
    if (u.ty.tag == TyTag::Opt) {
        int64_t nn = new_block(), ns = new_block();
        branch(op("eq", {u.id, konst(0, Ty::Int())}, Ty::Bool()), nn, {}, ns, {});
        seal(nn);
        seal(ns);
        cur = nn;
        call("rt.out_str", {str_value("some(none)")}, Ty::Unit());
        jump(join, {});
        cur = ns;
        // The nested call leaves `cur` on its own join block, and the jump below continues from
        // there to this one.
        if (!out_opt(u, pos)) return std::nullopt;
    } else if (!out(u, pos)) {
        return std::nullopt;
    }
    jump(join, {});
    seal(join);
    cur = join;
    return Val{-1, Ty::Unit()};
}

OptVal Lower::lower_none_cmp(ast::BinOp opr, const ast::Expr& l, const ast::Expr& r, const ast::Pos& pos) {
    // Either side may be the literal; the other one is the operand to lower. If both are, x is
    // still a none and the next test refuses it, as there is no type to go by.
    bool right_none = r.kind() == ast::Expr::Kind::NoneLit;
    const ast::Expr& x = right_none ? l : r;
    if (x.kind() == ast::Expr::Kind::NoneLit) return unsupported(pos, "`none == none`");
    if (opr != ast::BinOp::Eq && opr != ast::BinOp::Ne) return unsupported(pos, "this operator on `none`");
    auto v = lower_value(x, std::nullopt);
    if (!v) return std::nullopt;
    if (v->ty.tag != TyTag::Opt) return unsupported(pos, "comparing a `" + v->ty.name() + "` with `none`");
    const char* o = opr == ast::BinOp::Eq ? "eq" : "ne";
    // One word compare with zero is enough and nothing is unboxed. A some(0) is a box, so it
    // differs from none.
    return Val{op(o, {v->id, konst(0, Ty::Int())}, Ty::Bool()), Ty::Bool()};
}

// A variable first bound to `none` takes its type from the first value
// assigned to it.
std::optional<int64_t> Lower::assign_open_opt(const ast::Expr& target, const ast::Expr& value, const Ty& ty,
                                              const ast::Pos& pos) {
    auto r = lower_value(value, std::nullopt);
    if (!r) return std::nullopt;
    // The variable's open type is merged with the type of the new value. If that is still an
    // optional of unknown type, as after assigning another none, the variable stays open for a
    // later assignment.
    Ty nt = join_arm_ty(ty, r->ty);
    if (!(nt.tag == TyTag::Opt && nt.t().is_unknown())) retype(target, nt);
    // The variable gets its new type before this, so the value is stored in the form that later
    // reads of the variable expect.
    return stored_value(value, *r, nt, pos);
}

// A list of optionals prints as a list whose elements print as optionals.
OptVal Lower::out_opt_list(const Val& v, const ast::Pos& pos) {
    // The caller must pass a list whose elements are optionals, as the element's inner type is
    // read without a test.
    const Ty e = v.ty.e();
    if (e.t().is_unknown()) return unsupported(pos, "printing a `" + v.ty.name() + "`");
    call("rt.out_str", {str_value("[")}, Ty::Unit());
    // The loop body is a callback and can't return a failure for the whole method, so the flag
    // carries it out.
    bool ok = true;
    count_loop(op("len", {v.id}, Ty::Int()), [&](int64_t i) {
        int64_t sep = new_block(), elem = new_block();
        // The separator goes before each element but the first: index 0 skips it, index 1 and
        // later print it. A list of some(1) and none prints as "[1, none]".
        branch(op("gt", {i, konst(0, Ty::Int())}, Ty::Bool()), sep, {}, elem, {});
        seal(sep);
        cur = sep;
        call("rt.out_str", {str_value(", ")}, Ty::Unit());
        jump(elem, {});
        // Two paths lead here, the direct branch for index 0 and the jump from `sep`, so the block
        // is sealed after both exist.
        seal(elem);
        cur = elem;
        ok = ok && out_opt(Val{op("get", {v.id, i}, e), e}, pos).has_value();
    });
    call("rt.out_str", {str_value("]")}, Ty::Unit());
    if (!ok) return std::nullopt;
    return Val{-1, Ty::Unit()};
}

// ---- The failure test, sites and propagation ----

int64_t Lower::failure_flag() {
    // The runtime offers two forms of the failure test, and the choice between them is made at run
    // time, at each test. The answer of either reaches `res`, the parameter of the join block.
    int64_t m = call("rt.multi_on", {}, Ty::Int());
    int64_t multi = new_block(), single = new_block(), join = new_block();
    int64_t res = new_value(Ty::Bool(), "");
    blocks[join].params.push_back(res);
    branch(op("ne", {m, konst(0, Ty::Int())}, Ty::Bool()), multi, {}, single, {});
    seal(multi);
    seal(single);
    cur = multi;
    jump(join, {call("rt.failed", {}, Ty::Bool())});
    cur = single;
    jump(join, {call("rt.failed_st", {}, Ty::Bool())});
    seal(join);
    cur = join;
    return res;
}

// The source place becomes a constant string while compiling, so at run time the trace costs no
// more than passing it on. It serves both the raise itself and each `?` that passes the error on.
int64_t Lower::trace_line(const ast::Pos& pos) {
    return str_value("  at " + ast::place_text(path, pos));
}

// Must be called with `cur` on the failure path: the context expression is lowered there, so it
// isn't evaluated when the call succeeds. Without a context nothing is added.
void Lower::add_context(const ast::Expr* context) {
    if (!context) return;
    auto c = lower_value(*context, Ty::Str());
    if (!c) return;
    call("rt.err_context", {convert(*c, Ty::Str(), expr_pos(*context))}, Ty::Unit());
}

// Leaves a failing function. The error state has to be set before this, because the zero that is
// returned carries no sign of failure by itself. Deferred work is added first, as `finish` ends
// the block.
void Lower::return_zero() {
    defer_all();
    finish(return_of(zero_of(ret)));
}

// Splits the path after a call that may fail, whose value v is already lowered. The failure path
// adds context and a trace line and returns; the code that follows is built in `ok`, where v holds
// a real result. No call may come between the one that gave v and this test, or the state could
// belong to the wrong call.
Val Lower::propagate_result(const Val& v, const ast::Expr* context, const ast::Pos& pos) {
    int64_t f = failure_flag();
    int64_t fail = new_block(), ok = new_block();
    branch(f, fail, {}, ok, {});
    seal(fail);
    seal(ok);
    cur = fail;
    // Lowering goes on after the report, so that the blocks are still completed.
    if (!fails) problem(pos, "`?` in a function that can't fail");
    text_to_fail();
    add_context(context);
    call("rt.err_trace", {trace_line(pos)}, Ty::Unit());
    return_zero();
    cur = ok;
    return v;
}

// ---- Raising ----

bool Lower::lower_fail_return(const ast::OptBox<ast::Expr>& value, const ast::Pos& pos) {
    // True means the return was dealt with, and that includes the cases where a problem was
    // reported. False tells the caller to lower it as an ordinary return.
    if (!value) return false;
    const ast::Expr& e = *value;
    if (str_error_return(e, pos)) return true;
    // The result of another failing call can be handed on directly, without being treated as an
    // error value.
    if (fails && fallible_call(e)) return return_fallible_call(e);
    if (fails) {
        // A caught union error raised again keeps its text, value and tag.
        if (auto n = union_scrutinee(e)) {
            auto text = lower_value(e, Ty::Str());
            // The error's value and its tag live in hidden variables next to the caught name: for
            // a name `e` these are `e$v` and `e$t`.
            auto value = lower_value(ast::Expr{ast::Expr::Name{*n + "$v", pos}}, Ty::Int());
            auto tag = lower_value(ast::Expr{ast::Expr::Name{*n + "$t", pos}}, Ty::Int());
            if (!text || !value || !tag) return true;
            // Which member of the union it is gets known at run time, through the tag, so no
            // single type can be noted here.
            note_failure(Ty::Unknown());
            call("rt.err_set", {text->id, trace_line(pos)}, Ty::Unit());
            call("rt.err_value", {value->id}, Ty::Unit());
            call("rt.err_tag", {tag->id}, Ty::Unit());
            return_zero();
            return true;
        }
    }
    if (!is_error_expr(e)) return false;
    // In a function that can't fail, an error value may still be a normal result, if the declared
    // type is an error type or an optional of one. Then it is returned like any other value.
    if (!fails) {
        if (is_error_ty(ret) || (ret.tag == TyTag::Opt && is_error_ty(ret.t()))) return false;
        problem(pos, "returning an error from a function that can't fail");
        return true;
    }
    auto v = lower_value(e, std::nullopt);
    if (!v) return true;
    note_failure(v->ty);
    // The message text is built here, at the raise, and stored in the error state along with the
    // value and tag. An error type that can't be shown as text therefore can't be raised.
    auto d = display_call(*v, pos);
    if (!d) {
        problem(pos, "an error type needs a message in the native subset (err.msg.1)");
        return true;
    }
    call("rt.err_set", {*d, trace_line(pos)}, Ty::Unit());
    call("rt.err_value", {v->id}, Ty::Unit());
    set_err_tag(v->ty);
    return_zero();
    return true;
}

// Returns a failing call's result without a test of its own. The error state set by the callee
// stays as it is, and the caller of this function tests it; no trace line is added for this step.
bool Lower::return_fallible_call(const ast::Expr& e) {
    // A unit result has no value to lower, and the return below then uses -1.
    auto v = ret.is_unit() ? lower_expr(e, std::nullopt) : lower_value(e, ret);
    if (!v) return true;
    note_failure(call_error_ty(e));
    defer_all();
    if (ret.is_unit())
        finish(return_of(-1));
    else
        finish(return_of(convert(*v, ret, expr_pos(e))));
    return true;
}

// An error expression at the end of a failing function's body acts as if it were written after
// `return`. In a function that can't fail it is left to the ordinary path.
bool Lower::tail_error(const ast::Expr& e) {
    if (!fails || !is_error_expr(e)) return false;
    ast::Pos at = tail_at;
    // For a call the trace points at the callee; other forms use the position noted for the tail.
    if (e.kind() == ast::Expr::Kind::Call) at = expr_pos(*std::get<ast::Expr::Call>(e.v).callee);
    return lower_fail_return(e, at);
}

// ---- `?` ----

OptVal Lower::lower_try(const ast::Expr::Try& t) {
    const ast::Expr& x = *t.expr;
    const ast::Expr* context = t.context ? &**t.context : nullptr;
    // `?` has two forms. On a failing call it tests the error state after the call; on an optional
    // it tests the value itself for none.
    if (fallible_call(x)) {
        auto v = lower_expr(x, std::nullopt);
        if (!v) return std::nullopt;
        // The error type is noted for the enclosing function, as `?` makes the callee's errors its
        // own.
        note_failure(call_error_ty(x));
        return propagate_result(*v, context, t.pos);
    }
    auto o = lower_value(x, std::nullopt);
    if (!o) return std::nullopt;
    if (o->ty.tag != TyTag::Opt) return unsupported(t.pos, "`?` on a `" + o->ty.name() + "`");
    int64_t absent = op("eq", {o->id, konst(0, Ty::Int())}, Ty::Bool());
    // Inside a construct with an else block, a none goes to the innermost such block and the
    // function doesn't return.
    if (!else_targets.empty()) {
        int64_t present = new_block();
        branch(absent, else_targets.back(), {}, present, {});
        // `present` has one predecessor and can be sealed. The else block can't be sealed here,
        // since another `?` may still branch to it.
        seal(present);
        cur = present;
        return unwrap(*o);
    }
    int64_t fail = new_block(), ok = new_block();
    branch(absent, fail, {}, ok, {});
    seal(fail);
    seal(ok);
    cur = fail;
    // This is tested before `fails`, so in a failing function that returns an optional a none is
    // returned as none and raises no error.
    if (ret.tag == TyTag::Opt) {
        defer_all();
        finish(return_of(konst(0, ret)));
    } else if (!fails) {
        problem(t.pos, "`?` on an optional in a function that returns neither an optional nor an error");
    } else if (!absent_as_text(context, t.pos)) {
        // A none has no error value of its own, so a fixed text and the tag of "Absent" stand in
        // for it. The state is set first, then the context is added, then the function returns.
        call("rt.err_set", {str_value("a value is absent"), trace_line(t.pos)}, Ty::Unit());
        call("rt.err_tag", {konst(err_tag_hash("Absent"), Ty::Int())}, Ty::Unit());
        add_context(context);
        return_zero();
    }
    // Both forms of return end the failure path, so the value is known to be present here and can
    // be unwrapped.
    cur = ok;
    return unwrap(*o);
}

// ---- Error types: registration, recognition, declared results ----

void Lower::note_std_errors(const ast::Program& prog) {
    // These keys are entered without a declaration from the program, so they are registered with
    // the position {1, 1}.
    for (const char* k : {"fs.IoError", "proc.ProcError", "Trapped", "net.NetError", "compress.CompressError"}) {
        error_types.add(k);
        register_err_tag(k, {1, 1});
    }
    auto note = [&](const std::string& name, const ast::Pos& pos) {
        // The bare and the prefixed name are both entered, so a lookup by either one succeeds;
        // is_error_variant relies on the bare one. The tag is registered under the prefixed name.
        error_types.add(name);
        error_types.add(prefix + name);
        register_err_tag(prefix + name, pos);
    };
    for (const auto& s : prog.structs)
        if (s.is_error) note(s.name, s.pos);
    for (const auto& e : prog.enums)
        if (e.is_error) note(e.name, e.pos);
}

// Gives the `to_str` methods of error types their owner, so they can be found under the type. An
// empty result means that nothing had to change, and the caller can keep its units without a copy.
std::optional<std::vector<Source>> with_error_owners(const std::vector<Source>& units) {
    bool any = false;
    for (const auto& u : units)
        for (const auto& i : u.prog.impls)
            any = any || is_error_impl(u.prog, i);
    if (!any) return std::nullopt;
    // The input is const, so the owners are set in a copy of the units.
    std::vector<Source> out = units;
    for (auto& u : out)
        for (const auto& i : u.prog.impls) {
            if (!is_error_impl(u.prog, i)) continue;
            // The impl refers to its methods by index into the functions of the same unit. An
            // index outside that range is skipped.
            for (int64_t k : i.methods)
                if (k >= 0 && k < (int64_t)u.prog.fns.size()) u.prog.fns[k].owner = i.target;
        }
    return out;
}

// True for a ToStr impl whose target is an error struct or enum declared in the same program; a
// target from another unit doesn't match.
bool is_error_impl(const ast::Program& prog, const ast::ImplDecl& i) {
    if (i.trait_name != "ToStr") return false;
    for (const auto& s : prog.structs)
        if (s.is_error && s.name == i.target.name) return true;
    for (const auto& e : prog.enums)
        if (e.is_error && e.name == i.target.name) return true;
    return false;
}

bool Lower::is_error_name(const std::string& name) {
    if (error_types.has(prefix + name) || name == "Trapped") return true;
    // If the name resolves to a type key, that answer is final, and the enum lookup isn't tried
    // even when the type is no error.
    if (auto k = type_key(name)) return error_types.has(*k);
    if (auto k = enum_key(name)) return error_types.has(*k);
    return false;
}

bool Lower::is_error_ty(const Ty& t) const {
    return tag_in(t, {TyTag::Struct, TyTag::Enum}) && error_types.has(t.n);
}

bool Lower::is_error_variant(const std::string& n) {
    auto v = bare_variant(n, std::nullopt);
    if (!v) return false;
    // The enum may be registered under its whole key or its bare name, so both are tried: for
    // "m.E" the second test looks up "E".
    auto parts = text::split(v->en, ".");
    return error_types.has(v->en) || error_types.has(parts.back());
}

// Decides from the syntax, variable types and signatures, without lowering anything. Callers can
// therefore ask first and still choose how to lower the expression, and its code isn't emitted
// twice.
bool Lower::is_error_expr(const ast::Expr& e) {
    using K = ast::Expr::Kind;
    switch (e.kind()) {
        case K::Call: return error_call(*std::get<ast::Expr::Call>(e.v).callee);
        case K::Member: return names_error_type(*std::get<ast::Expr::Member>(e.v).recv);
        case K::Method: {
            // A variant of an error enum built as Type.Variant(...), an
            // error struct of a module, or a method that returns an error
            // value without failing.
            const auto& m = std::get<ast::Expr::Method>(e.v);
            if (names_error_type(*m.recv) || module_error_type(*m.recv, m.name)) return true;
            if (std_module_of(*m.recv, "net") && error_types.has("net." + m.name)) return true;
            auto key = method_key(*m.recv, m.name);
            return key && returns_error(sigs.find(*key));
        }
        case K::Name: {
            const std::string& n = std::get<ast::Expr::Name>(e.v).name;
            // A variable hides a variant of the same name, so its type alone gives the answer.
            if (auto key = lookup(n)) return is_error_ty(var_ty.get_or(*key, Ty::Unknown()));
            return is_error_variant(n);
        }
        default: return false;
    }
}

bool Lower::error_call(const ast::Expr& callee) {
    using K = ast::Expr::Kind;
    if (callee.kind() == K::Name) {
        const std::string& n = std::get<ast::Expr::Name>(callee.v).name;
        // A call through a variable is not a constructor, even if an error type has the same name.
        if (lookup(n)) return false;
        if (is_error_name(n) || is_error_variant(n)) return true;
        // A function that can't fail but returns an error value counts as a constructor. One that
        // fails is handled as a failing call instead.
        return returns_error(sigs.find(resolve_fn_key(n)));
    }
    if (callee.kind() == K::Member) {
        const auto& m = std::get<ast::Expr::Member>(callee.v);
        return names_error_type(*m.recv) || module_error_type(*m.recv, m.name);
    }
    return false;
}

// A registered error type written as a name, or as a module's member; an
// enum reference covers the receiver of a variant written Type.Variant.
bool Lower::names_error_type(const ast::Expr& e) {
    if (auto en = enum_ref(e); en && error_types.has(*en)) return true;
    if (e.kind() == ast::Expr::Kind::Name) {
        const std::string& n = std::get<ast::Expr::Name>(e.v).name;
        // A variable of that name hides the type.
        return !lookup(n) && is_error_name(n);
    }
    if (e.kind() == ast::Expr::Kind::Member) {
        const auto& m = std::get<ast::Expr::Member>(e.v);
        return module_error_type(*m.recv, m.name);
    }
    return false;
}

// m.E for an imported module m (a standard one included) whose error type E is.
bool Lower::module_error_type(const ast::Expr& r, const std::string& name) {
    if (r.kind() != ast::Expr::Kind::Name) return false;
    const std::string& m = std::get<ast::Expr::Name>(r.v).name;
    if (lookup(m)) return false;
    std::string std_m = std_receiver_module(r);
    // For a standard module the registered key is the whole answer, and the module's own name is
    // not tried as an import.
    if (!std_m.empty()) return error_types.has(std_m + "." + name);
    auto full = is_module_expr(r);
    // `full` just confirms that m is a module. The name is passed on as written, since
    // is_error_name does the resolving itself.
    return full && is_error_name(m + "." + name);
}

// A function that cannot fail and gives an error value (a constructor).
bool Lower::returns_error(const Sig* s) const { return s && !s->fails && is_error_ty(s->ret); }

// Turns a written function name into its key. A method of the current type comes first, then a
// function with the current prefix, then an unprefixed lazy name. With prefix "m." and name "f"
// inside type T, the order is "T.f", "m.f", "f". If none is found the prefixed key is returned
// anyway, so callers must still look it up.
std::string Lower::resolve_fn_key(const std::string& n) {
    if (!self_ty.empty() && sigs.has(self_ty + "." + n)) return self_ty + "." + n;
    if (sigs.has(prefix + n)) return prefix + n;
    if (!prefix.empty() && lazy_names.has(n)) return n;
    return prefix + n;
}

// The type of a variable, a field of one or an element of a list held
// there, read without lowering anything.
std::optional<Ty> Lower::held_ty(const ast::Expr& e) {
    // Works from the outside in. For `xs[i].inner` the member asks for the type of `xs[i]`, which
    // asks for the type of `xs`, takes its element type and then looks up the slot `inner`.
    if (e.kind() == ast::Expr::Kind::Index) {
        auto l = held_ty(*std::get<ast::Expr::Index>(e.v).recv);
        if (l && l->tag == TyTag::List) return l->e();
        return std::nullopt;
    }
    if (e.kind() != ast::Expr::Kind::Member) return place_ty(e);
    const auto& mb = std::get<ast::Expr::Member>(e.v);
    return slot_ty(held_ty(*mb.recv), mb.name);
}

// Finds the key "owner.method" for a receiver, trying modules and type names before variables,
// fields and chains. The key is not proof that the method exists; callers look it up in the
// signatures. For a chain this and result_ty_of call each other, each time on a smaller receiver,
// so the recursion ends.
std::optional<std::string> Lower::method_key(const ast::Expr& recv, const std::string& m) {
    if (auto mod = is_module_expr(recv)) return *mod + "." + m;
    if (auto k = struct_key_of(recv)) return *k + "." + m;
    if (auto en = enum_ref(recv)) return *en + "." + m;
    if (recv.kind() == ast::Expr::Kind::Name) {
        if (auto key = lookup(std::get<ast::Expr::Name>(recv.v).name)) {
            Ty t = var_ty.get_or(*key, Ty::Unknown());
            if (tag_in(t, {TyTag::Struct, TyTag::Enum})) return t.n + "." + m;
        }
    }
    // A field or a list element: `self.inner.take(n)?`, `xs[i].inner.check()?`.
    if (recv.kind() == ast::Expr::Kind::Member || recv.kind() == ast::Expr::Kind::Index)
        if (auto held = held_ty(recv); held && tag_in(*held, {TyTag::Struct, TyTag::Enum})) return held->n + "." + m;
    // A chain: `j.need("k")?.need_str()`, `Json.Num(1.0).need_int()`.
    if (auto t = result_ty_of(recv); t && tag_in(*t, {TyTag::Struct, TyTag::Enum})) return t->n + "." + m;
    return std::nullopt;
}

// The type of a call's value, read from signatures without lowering it.
std::optional<Ty> Lower::result_ty_of(const ast::Expr& e) {
    using K = ast::Expr::Kind;
    switch (e.kind()) {
        // A signature keeps the result type apart from the mark that it can fail, so a failing
        // call has the same type here with or without `?`.
        case K::Try: return result_ty_of(*std::get<ast::Expr::Try>(e.v).expr);
        case K::Method: {
            const auto& mc = std::get<ast::Expr::Method>(e.v);
            // `Type.Variant(...)` looks like a method call but builds a value of the enum, so the
            // variants are checked before the signatures.
            if (auto en = enum_ref(*mc.recv); en && case_index(*en, mc.name) >= 0) return Ty::Enum(*en);
            auto key = method_key(*mc.recv, mc.name);
            const Sig* s = key ? sigs.find(*key) : nullptr;
            if (s) return s->ret;
            return std::nullopt;
        }
        case K::Call: {
            const ast::Expr& callee = *std::get<ast::Expr::Call>(e.v).callee;
            if (callee.kind() != K::Name) return std::nullopt;
            const std::string& n = std::get<ast::Expr::Name>(callee.v).name;
            // The result of a call through a variable is not worked out here.
            if (lookup(n)) return std::nullopt;
            // A struct's name used as a callee is its constructor, and the result is the struct.
            if (structs.has(resolve_fn_key(n))) return Ty::Struct(resolve_fn_key(n));
            const Sig* s = sigs.find(resolve_fn_key(n));
            if (s) return s->ret;
            return std::nullopt;
        }
        default: return std::nullopt;
    }
}

// The function type of a function value read from a field or a list
// element, as in `(s.run)(x)` or `fs[0](x)`.
// The type of a function named or held by a variable, without lowering it.
std::optional<Ty> Lower::fn_item_ty(const ast::Expr& e) {
    // A variable or other place comes first, so it hides a function of the same name.
    if (auto t = place_ty(e)) return t;
    const auto* n = std::get_if<ast::Expr::Name>(&e.v);
    if (!n || lookup(n->name)) return std::nullopt;
    std::string key = resolve_fn_key(n->name);
    const Sig* s = sigs.find(key);
    if (!s) return std::nullopt;
    // In a function type the error part Unit means that it can't fail. A failing function whose
    // error type isn't noted yet gets Unknown, so it still counts as failing.
    return Ty::Fn(s->params, s->ret, s->fails ? call_errs.get_or(key, Ty::Unknown()) : Ty::Unit());
}

// Covers callees that are a member or an index; for other forms the result is empty, and the
// callers deal with names themselves.
std::optional<Ty> Lower::callee_fn_ty(const ast::Expr& callee) {
    std::optional<Ty> t;
    if (callee.kind() == ast::Expr::Kind::Member) t = place_ty(callee);
    if (callee.kind() == ast::Expr::Kind::Index) {
        const ast::Expr& recv = *std::get<ast::Expr::Index>(callee.v).recv;
        auto r = place_ty(recv);
        if (r && r->tag == TyTag::List) t = r->e();
        // A literal list of functions, `[step][0](1)`: its first element
        // gives the element type.
        const auto* lit = std::get_if<ast::Expr::ListLit>(&recv.v);
        // The first element stands for the whole list. An empty literal gives no type.
        if (lit && !lit->items.empty()) t = fn_item_ty(lit->items[0]);
    }
    if (t && t->is_fn()) return t;
    return std::nullopt;
}

// Says whether a call can fail, and so whether an error test must follow it. It reads signatures
// and declarations and emits no code.
bool Lower::fallible_call(const ast::Expr& e) {
    using K = ast::Expr::Kind;
    if (e.kind() == K::Call) {
        const ast::Expr& callee = *std::get<ast::Expr::Call>(e.v).callee;
        if (callee.kind() == K::Name) {
            const std::string& n = std::get<ast::Expr::Name>(callee.v).name;
            // A variable is checked first, since it hides a function of that name; the error part
            // of its type then decides.
            if (auto key = lookup(n)) {
                Ty t = var_ty.get_or(*key, Ty::Unknown());
                return t.is_fn() && !t.err().is_unit();
            }
            const Sig* s = sigs.find(resolve_fn_key(n));
            if (s) return s->fails;
            // A generic function may have no signature under this key, so its declaration is
            // asked. The same goes for a callee with written type arguments.
            auto g = generic_fn_key(n);
            return g && decl_fails(*g);
        }
        if (callee.kind() == K::TypeArgs) {
            auto g = generic_fn_key(std::get<ast::Expr::TypeArgs>(callee.v).name);
            return g && decl_fails(*g);
        }
        auto t = callee_fn_ty(callee);
        return t && !t->err().is_unit();
    }
    if (e.kind() == K::Method) {
        const auto& m = std::get<ast::Expr::Method>(e.v);
        // For a standard receiver this answer is final; program signatures aren't searched.
        if (!std_receiver_module(*m.recv).empty()) return std_call_fails(*m.recv, m.name);
        if (auto key = method_key(*m.recv, m.name)) {
            if (const Sig* s = sigs.find(*key)) return s->fails;
        }
        // No signature was found under the key, so the method may belong to a generic type and is
        // judged by its declaration.
        return generic_method_fails(*m.recv, m.name);
    }
    return false;
}

// The generic declaration a static call on a type-like receiver reaches:
// "List" for `List[int]` and for a type parameter bound to a list, the
// generic type's key for `Box`, `Box[int]` and `m.Box[int]`.
std::optional<std::string> Lower::generic_method_owner(const ast::Expr& recv) {
    using K = ast::Expr::Kind;
    if (recv.kind() == K::TypeArgs) {
        const std::string& n = std::get<ast::Expr::TypeArgs>(recv.v).name;
        // A variable of that name makes this an index on a value and not a type with arguments.
        if (lookup(n)) return std::nullopt;
        if (n == "List") return "List";
        return generic_type_key(n);
    }
    auto p = path_of(recv);
    // For a path such as `a.b` the first part decides: if `a` is a variable, the receiver is a
    // value and no type is meant.
    if (!p || lookup(text::split(*p, ".")[0])) return std::nullopt;
    // A type parameter is replaced by what it is bound to. When that is not a list, the result is
    // empty and no generic type is looked up by the parameter's name.
    if (const Ty* t = gen.tsubst.find(*p)) return t->tag == TyTag::List ? std::optional<std::string>("List") : std::nullopt;
    return generic_type_key(*p);
}

// Known from the declaration before any instance exists.
bool Lower::generic_method_fails(const ast::Expr& recv, const std::string& name) {
    auto g = generic_method_owner(recv);
    return g && decl_fails(*g + "." + name);
}

// Gives the error type of a call, or Unknown when no single type is noted for it. Unknown doesn't
// mean that the call can't fail; fallible_call answers that.
Ty Lower::call_error_ty(const ast::Expr& e) {
    using K = ast::Expr::Kind;
    if (e.kind() == K::Call) {
        const ast::Expr& callee = *std::get<ast::Expr::Call>(e.v).callee;
        // A generic function's error type is noted under its key by its calls.
        if (callee.kind() == K::TypeArgs) {
            auto g = generic_fn_key(std::get<ast::Expr::TypeArgs>(callee.v).name);
            return g ? call_errs.get_or(*g, Ty::Unknown()) : Ty::Unknown();
        }
        if (callee.kind() != K::Name) {
            auto t = callee_fn_ty(callee);
            return t && !t->err().is_unit() ? t->err() : Ty::Unknown();
        }
        const std::string& n = std::get<ast::Expr::Name>(callee.v).name;
        if (auto key = lookup(n)) {
            Ty t = var_ty.get_or(*key, Ty::Unknown());
            return t.is_fn() && !t.err().is_unit() ? t.err() : Ty::Unknown();
        }
        // An existing signature goes before a generic function of the same name, so the generic
        // key is tried just when the resolved key has none.
        if (!sigs.has(resolve_fn_key(n)))
            if (auto g = generic_fn_key(n)) return call_errs.get_or(*g, Ty::Unknown());
        return call_errs.get_or(resolve_fn_key(n), Ty::Unknown());
    }
    if (e.kind() == K::Method) {
        const auto& m = std::get<ast::Expr::Method>(e.v);
        if (std_call_fails(*m.recv, m.name)) return std_call_error(*m.recv);
        if (auto key = method_key(*m.recv, m.name); key && sigs.has(*key))
            return call_errs.get_or(*key, Ty::Unknown());
        // Instances record their error type under the generic method too.
        if (auto g = generic_method_owner(*m.recv)) return call_errs.get_or(*g + "." + m.name, Ty::Unknown());
        // The last resort is a key without a signature, for which an error type may still have
        // been noted.
        if (auto key = method_key(*m.recv, m.name)) return call_errs.get_or(*key, Ty::Unknown());
    }
    return Ty::Unknown();
}

// Reads the single error type out of a declared result. Unknown covers a result that can't fail,
// errors that are inferred, `str` and a list of several types, as none of these names one type.
Ty Lower::error_ty_of(const ast::TypeRef& r) {
    if (r.shape.kind() != ast::TypeShape::Kind::Fallible) return Ty::Unknown();
    const auto& f = std::get<ast::TypeShape::Fallible>(r.shape.v);
    if (f.errors) {
        // A union has no single error type, so it is treated as unknown here.
        if (f.errors->size() != 1) return Ty::Unknown();
        const ast::TypeRef& only = (*f.errors)[0];
        if (only.shape.kind() == ast::TypeShape::Kind::Named &&
            std::get<ast::TypeShape::Named>(only.shape.v).name == "str")
            return Ty::Unknown();
        return type_of(only).value_or(Ty::Unknown());
    }
    // `! E` (the parser keeps E as the value part): E is the error type.
    if (!f.ok || infers_errors(r) ||
        ((*f.ok)->shape.kind() == ast::TypeShape::Kind::Named &&
         std::get<ast::TypeShape::Named>((*f.ok)->shape.v).name == "str"))
        return Ty::Unknown();
    return type_of(**f.ok).value_or(Ty::Unknown());
}

// `!T` with T no error type (`! str` too: a `str` result), and a bare `!`:
// the errors are inferred.
bool Lower::infers_errors(const ast::TypeRef& r) {
    if (r.shape.kind() != ast::TypeShape::Kind::Fallible) return false;
    const auto& f = std::get<ast::TypeShape::Fallible>(r.shape.v);
    // A written list of errors leaves nothing to infer.
    if (f.errors) return false;
    if (!f.ok) return true;
    const ast::TypeRef& ok = **f.ok;
    if (ok.shape.kind() != ast::TypeShape::Kind::Named) return true;
    const auto& n = std::get<ast::TypeShape::Named>(ok.shape.v);
    // A single name after `!` can be a result or an error, and the registered error types decide:
    // `!int` infers its errors, while `! E` with E an error type names it. A name with type
    // arguments is taken as a result. Error types must therefore be registered before this is
    // asked.
    return !n.args.empty() || !is_error_name(n.name);
}

// `fn main() ! str`: main has no result to give, so it fails with text.
bool is_main_text_fail(const ast::FnDecl& f) {
    // Applies to a free function named main, not to a method of that name.
    if (f.owner || f.name != "main" || !f.ret || f.ret->shape.kind() != ast::TypeShape::Kind::Fallible) return false;
    const auto& fl = std::get<ast::TypeShape::Fallible>(f.ret->shape.v);
    // The parser keeps the `str` in the value part, so a match needs that part filled and no list
    // of errors. On other functions the same form means a `str` result.
    if (fl.errors || !fl.ok || (*fl.ok)->shape.kind() != ast::TypeShape::Kind::Named) return false;
    const auto& n = std::get<ast::TypeShape::Named>((*fl.ok)->shape.v);
    return n.name == "str" && n.args.empty();
}

// Gives the type a failing function returns on success. An empty result means that the type isn't
// a fallible one, or that its value part couldn't be resolved.
std::optional<Ty> Lower::ok_ty_of(const ast::TypeRef& r) {
    if (r.shape.kind() != ast::TypeShape::Kind::Fallible) return std::nullopt;
    const auto& f = std::get<ast::TypeShape::Fallible>(r.shape.v);
    // A bare `!` has no value part, and in `! E` that part is really the error type. Both succeed
    // without a value, so the result is Unit.
    if (!f.ok || (!f.errors && !infers_errors(r))) return Ty::Unit();
    return type_of(**f.ok);
}

// ---- Display text of error values ----

namespace {

// Standard modules whose type names are shown with their whole key.
const std::vector<std::string>& KEPT_STD_PREFIXES() {
    // Each entry ends with a dot, so "std.log." matches a type in that module but not one in a
    // module whose name merely begins with "log".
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
    // Two parts after "std." mean a module and a type: "std.m.T" gives "m.T", while "std.a.b.T"
    // has three and comes back whole.
    return text::split(rest, ".").size() == 2 ? rest : key;
}

// Makes the type name used in error texts. Type arguments are cut at the first bracket, so
// "Box[int]" shows as "Box". A deeper standard key keeps its "std." if its module is in the list
// above, and otherwise loses it, so "std.a.b.T" becomes "a.b.T".
std::string shown_type(const std::string& key) {
    std::string k = shown_key(key);
    std::string base = k.substr(0, k.find('['));
    for (const auto& p : KEPT_STD_PREFIXES())
        if (text::starts_with(base, p)) return base;
    return text::starts_with(base, "std.") ? base.substr(4) : base;
}

// Gives the text of one field, or nothing if the type has none. Strings are quoted, so that a
// comma or bracket inside one can't be taken for part of the surrounding text.
OptVal Lower::field_text(const Ty& t, int64_t f, const ast::Pos& pos) {
    switch (t.tag) {
        case TyTag::Int: return Val{call("rt.fmt_int", {f}, Ty::Str()), Ty::Str()};
        case TyTag::Float: return Val{call("rt.fmt_float", {f}, Ty::Str()), Ty::Str()};
        case TyTag::Bool: return Val{call("rt.fmt_bool", {f}, Ty::Str()), Ty::Str()};
        case TyTag::Str: return Val{call("rt.str_quoted", {f}, Ty::Str()), Ty::Str()};
        case TyTag::Bytes: return Val{call("rt.bytes_show", {f}, Ty::Str()), Ty::Str()};
        case TyTag::F32: return Val{call("rt.fmt_f32", {f}, Ty::Str()), Ty::Str()};
        // A u64 has its own formatter, because from 2^63 up the same bits read as a signed number
        // are negative.
        case TyTag::Sized: return Val{call(t.n == "u64" ? "rt.fmt_u64" : "rt.fmt_int", {f}, Ty::Str()), Ty::Str()};
        case TyTag::Struct:
        case TyTag::Enum: {
            // A nested struct or enum goes back through display_call, so its own `to_str` is used
            // if it has one.
            auto d = display_call(Val{f, t}, pos);
            if (!d) return std::nullopt;
            return Val{*d, Ty::Str()};
        }
        default:
            if (!text_gap(t).empty()) return std::nullopt;
            return Val{value_text(Val{f, t}), Ty::Str()};
    }
}

// Builds "Name(a: 1, b: 2)" piece by piece. `head` already has the opening bracket, and `skip` is
// the number of slots before the first field: 0 for a struct, 1 for an enum, whose slot 0 holds
// the tag. Without fields the result is "Name()".
std::optional<int64_t> Lower::fields_text(const std::string& head, const std::vector<std::pair<std::string, Ty>>& slots,
                                          int64_t obj, int64_t skip, const ast::Pos& pos) {
    int64_t acc = str_value(head);
    for (size_t k = 0; k < slots.size(); k++) {
        int64_t piece = str_value((k > 0 ? ", " : "") + slots[k].first + ": ");
        int64_t acc1 = call("rt.str_cat", {acc, piece}, Ty::Str());
        int64_t f = load(obj, (int64_t)k + skip, slots[k].second);
        auto t = field_text(slots[k].second, f, pos);
        // Giving up here leaves the string calls emitted so far in place, so the caller has to
        // treat the empty result as a problem and not try another way.
        if (!t) return std::nullopt;
        acc = call("rt.str_cat", {acc1, t->id}, Ty::Str());
    }
    return call("rt.str_cat", {acc, str_value(")")}, Ty::Str());
}

std::optional<int64_t> Lower::display_call(const Val& v, const ast::Pos& pos) {
    if (!tag_in(v.ty, {TyTag::Struct, TyTag::Enum})) return std::nullopt;
    const std::string k = v.ty.n;
    // A declared `to_str` goes first, so an error type can choose its own message.
    if (sigs.has(k + ".to_str")) return call_direct(k + ".to_str", {v.id}, Ty::Str(), pos, k + ".to_str");
    // One generated function per type that can be shown; it also ends the
    // text of a type that holds itself.
    if (text_gap(v.ty).empty()) return text_fn_for(k, v);
    // The default text is expanded inline, so a type that contains itself would expand without
    // end. Meeting the same key again while it is being expanded gives no text instead.
    if (texts_busy.has(k)) return std::nullopt;
    texts_busy.add(k);
    auto t = default_text(k, v, pos);
    // The key is released afterwards, so a second field of the same type can be expanded as well.
    texts_busy.remove(k);
    return t;
}

std::optional<int64_t> Lower::default_text(const std::string& k, const Val& v, const ast::Pos& pos) {
    std::string shown = shown_type(k);
    if (const auto* slots = structs.find(k)) return fields_text(shown + "(", *slots, v.id, 0, pos);
    const auto* cases = enums.find(k);
    if (!cases) return std::nullopt;
    int64_t join = new_block();
    int64_t result = new_value(Ty::Str(), "");
    // Each variant builds its own text in its own block and passes it to `join`, where this
    // parameter receives it.
    blocks[join].params.push_back(result);
    int64_t tag = enum_tag(k, v.id);
    size_t n = cases->size();
    for (size_t c = 0; c < n; c++) {
        int64_t next = -1;
        // The last variant gets no test: when the others are ruled out it is the one left. Three
        // variants need two compares, and the third text is built in the final `next` block.
        if (c + 1 < n) {
            int64_t yes = new_block();
            next = new_block();
            branch(op("eq", {tag, konst((int64_t)c, Ty::Int())}, Ty::Bool()), yes, {}, next, {});
            seal(yes);
            seal(next);
            cur = yes;
        }
        const Case& cs = (*cases)[c];
        std::optional<int64_t> t;
        if (cs.fields.empty()) {
            t = str_value(shown + "." + cs.name);
        } else {
            std::vector<std::pair<std::string, Ty>> slots;
            for (const auto& s : cs.fields)
                slots.push_back({s.name, s.ty});
            // The fields start after the tag, hence the skip of 1.
            t = fields_text(shown + "." + cs.name + "(", slots, v.id, 1, pos);
        }
        if (!t) return std::nullopt;
        // Building the text can move `cur` to another block, so the jump is made from wherever it
        // ended. Then the chain goes on in `next`, where the following variant is tested.
        jump(join, {*t});
        if (next >= 0) cur = next;
    }
    // Every variant has added its jump by now, so the block can be sealed and its parameter used
    // as the result.
    seal(join);
    cur = join;
    return result;
}

}  // namespace zyl::mir
