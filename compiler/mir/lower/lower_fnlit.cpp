// Function literals and local functions: each becomes a MIR function of its
// own, lowered at once between a snapshot and a restore of the enclosing
// function's builder state, and a function value that carries the captured
// variables by value.
#include <algorithm>
#include <set>

#include "ast/walk.hpp"
#include "mir/lower/lower_ctx.hpp"

namespace zyl::mir {

// Turns a function literal or a local function into a separate function and builds the value that
// refers to it. Its first parameter is the environment, whose slot 0 holds the code address and
// whose later slots hold the captures. The order is fixed: captures_of reads the outer variables,
// save_fn sets the outer state aside, the body is lowered and ended, restore_fn brings the state
// back, and only then closure_object emits code in the enclosing function. save_fn fills FnState
// by position, so its list must follow the field order, and a new builder member belongs in both
// save_fn and restore_fn.
FnState Lower::save_fn() const {
    return FnState{fn_name, ret,      fails,    tail_ty,   tail_at,     blocks,     vals,        names,
                   sealed,  closed,   preds,    defs,      incomplete,  cur,        scopes,      var_ty,
                   var_vals, nvars,   loops,    param_keys, fn_mark,    broken,     self_val,    mut_params,
                   for_mut, depth,    too_deep_seen, defers, defer_loops, else_targets, unwind_counts,
                   uniq.depths, uniq.pending};
}

// `problems`, `funcs` and `fnlits` are not part of the snapshot, so what a nested function adds to
// them stays. As fn_mark goes back to the outer, lower mark, a problem inside a literal also makes
// the enclosing function fail.
void Lower::restore_fn(const FnState& s) {
    fn_name = s.fn_name;
    ret = s.ret;
    fails = s.fails;
    tail_ty = s.tail_ty;
    tail_at = s.tail_at;
    blocks = s.blocks;
    vals = s.vals;
    names = s.names;
    sealed = s.sealed;
    closed = s.closed;
    preds = s.preds;
    defs = s.defs;
    incomplete = s.incomplete;
    cur = s.cur;
    scopes = s.scopes;
    var_ty = s.var_ty;
    var_vals = s.var_vals;
    nvars = s.nvars;
    loops = s.loops;
    param_keys = s.param_keys;
    fn_mark = s.fn_mark;
    broken = s.broken;
    self_val = s.self_val;
    mut_params = s.mut_params;
    for_mut = s.for_mut;
    depth = s.depth;
    too_deep_seen = s.too_deep_seen;
    defers = s.defers;
    defer_loops = s.defer_loops;
    else_targets = s.else_targets;
    unwind_counts = s.unwind_counts;
    uniq.depths = s.uniq_depths;
    uniq.pending = s.uniq_pending;
}

std::optional<std::vector<Capture>> Lower::captures_of(const OrderedSet& free, const OrderedSet& skip, bool copy) {
    // Sorting fixes the slot of each capture by name, whatever order the names were found in.
    std::vector<std::string> sorted = free.keys();
    std::sort(sorted.begin(), sorted.end());
    std::vector<Capture> out;
    for (const auto& n : sorted) {
        if (skip.has(n)) continue;
        auto key = lookup(n);
        if (!key) continue;
        Ty t = var_ty.get_or(*key, Ty::Unknown());
        // lower_local_fn leaves a name like this when it fails. Capturing it marks the enclosing
        // function as failed without a message of its own.
        if (t.is_unknown()) {
            broken = true;
            return std::nullopt;
        }
        int64_t v = read_var(*key, cur);
        if (copy && is_uniq(t)) {
            // A unique value moves into the function value.
            if (const std::string* flag = uniq_flag_of(*key)) uniq_take(*key, *flag);
        } else if (copy && is_shared_ty(t)) {
            // Captured by value: later changes in the enclosing function stay out.
            v = copy_value(Val{v, t});
        }
        out.push_back(Capture{n, t, v});
    }
    return out;
}

Val Lower::closure_object(const std::string& name, const std::vector<Capture>& caps, const Ty& t) {
    // One word more than the captures: two captures make three slots, with the address in 0 and
    // the captures in 1 and 2.
    int64_t env = call("rt.fnlit_new", {konst((int64_t)caps.size() + 1, Ty::Int())}, Ty::Int());
    store(env, 0, emit(packed(-1, Opcode::Fnaddr, {}, 0, 0.0, name, -1), Ty::Int()));
    for (size_t j = 0; j < caps.size(); j++)
        store(env, (int64_t)j + 1, caps[j].val);
    return Val{op(Opcode::Copy, {env}, t), t};
}

void Lower::load_captures(int64_t env, const std::vector<Capture>& caps) {
    for (size_t j = 0; j < caps.size(); j++) {
        const Ty& t = caps[j].ty;
        // A float is read through `loadf`, which takes a byte address: slot j + 1 starts 8 * (j +
        // 1) bytes in, so the capture with j = 1 is at 16.
        int64_t v = t.is_float() ? emit(packed(-1, Opcode::Prim, {op(Opcode::Add, {env, konst(8 * ((int64_t)j + 1), Ty::Int())}, Ty::Int())},
                                               0, 0.0, "loadf", -1),
                                        t)
                                 : load(env, (int64_t)j + 1, t);
        declare(caps[j].name, t, v);
    }
}

// A failure exit lowered before the literal's result type was known returns
// a zero of unknown type; it becomes the zero of the settled type.
void Lower::settle_zeros(const Ty& r) {
    std::set<int64_t> zeros;
    for (auto& b : blocks)
        for (auto& i : b.insts) {
            if (i.opcode != Opcode::Const || i.dst < 0 || !vals[i.dst].is_unknown()) continue;
            // An integer zero can't stand for a float, so the instruction itself is replaced; in
            // the other cases only its type changes.
            if (r.is_float()) {
                i = packed(i.dst, Opcode::Fconst, {}, 0, 0.0, "", -1);
                vals[i.dst] = r.tag == TyTag::F32 ? Ty::F32() : Ty::Float();
            } else if (r.is_unit()) {
                vals[i.dst] = Ty::Int();
                zeros.insert(i.dst);
            } else {
                vals[i.dst] = r;
            }
        }
    if (zeros.empty()) return;
    for (auto& b : blocks)
        if (b.term.kind == TermKind::Return && zeros.count(b.term.value)) b.term.value = -1;
}

bool Lower::raises_error() const {
    for (const auto& b : blocks)
        for (const auto& i : b.insts)
            if (i.opcode == Opcode::Call && (i.name == "rt.err_trace" || i.name == "rt.err_set")) return true;
    return false;
}

// A nested function starts with no deferred statements or else chains; it
// keeps the nesting depth of the code around it, so literals nested in
// literals stay under the depth bound.
Ids Lower::begin_nested(const std::string& name, const Ty& result, const std::vector<Ty>& params, bool can_fail) {
    // begin_fn resets the depth to 0, so it is carried across the call.
    int64_t outer_depth = depth;
    Ids entry = begin_fn(name, result, params);
    depth = outer_depth;
    fails = can_fail;
    // begin_fn doesn't touch these, so the outer function's entries would otherwise leak into the
    // nested body.
    defers.clear();
    defer_loops.clear();
    unwind_counts.clear();
    uniq.depths.clear();
    uniq.pending.clear();
    else_targets.clear();
    return entry;
}

// A nested function that left no function behind must not leave its
// address in the enclosing one.
bool Lower::nested_made(const std::string& name, const ast::Pos& pos, size_t before) {
    // Literals inside the body add functions too, so a larger count isn't enough: this function is
    // pushed last, after its inner ones, and must be at the back.
    if (funcs.size() > before && funcs.back().name == name) return true;
    // fn_mark is the enclosing function's by now; a problem since then already explains the
    // failure.
    if ((int64_t)problems.size() <= fn_mark)
        problem(pos, "`" + name + "` could not be lowered, so it can't be used as a value");
    return false;
}

OptVal Lower::lower_closure_lit(const ast::Expr::Closure& c, const std::optional<Ty>& want) {
    std::optional<std::vector<Ty>> sig_ps;
    Ty r = Ty::Unknown(), err = Ty::Unit();
    // The expected type helps only when the parameter counts agree; a written parameter type still
    // wins over it.
    if (want && want->is_fn() && want->params().size() == c.params.size()) {
        sig_ps = want->params();
        r = want->ret();
        err = want->err();
    }
    std::vector<Ty> ps;
    OrderedSet skip;
    for (size_t k = 0; k < c.params.size(); k++) {
        const auto& p = c.params[k];
        skip.add(p.name);
        if (p.ty) {
            auto t = type_of(*p.ty);
            if (!t) return unsupported(p.ty->pos, "this parameter type");
            ps.push_back(*t);
        } else if (sig_ps && !(*sig_ps)[k].is_unknown()) {
            ps.push_back((*sig_ps)[k]);
        } else {
            return unsupported(p.pos, "a function literal whose parameter types aren't known here");
        }
    }
    OrderedSet free;
    ast::expr_names(*c.body, free);
    auto caps = captures_of(free, skip);
    if (!caps) return std::nullopt;
    std::string name = "fnlit#" + std::to_string(fnlits++);
    FnState outer = save_fn();
    size_t before = funcs.size();
    std::vector<Ty> all{Ty::Int()};
    all.insert(all.end(), ps.begin(), ps.end());
    bool infer = r.is_unknown();
    // While the result is unknown the body may raise errors; whether it does is settled after it
    // is lowered.
    Ids entry = begin_nested(name, r, all, infer || !err.is_unit());
    load_captures(entry[0], *caps);
    for (size_t k = 0; k < c.params.size(); k++)
        param_keys.add(declare(c.params[k].name, ps[k], entry[k + 1]));
    // A body without a value (`|x| print(x)`) makes a literal with no result.
    bool valued = !r.is_unknown() && !r.is_unit();
    auto v = valued ? lower_value(*c.body, r) : lower_expr(*c.body, std::nullopt);
    if (r.is_unknown()) r = v && v->id >= 0 ? v->ty : Ty::Unit();
    // A literal whose result is inferred fails when its body can.
    if (infer) {
        // A body that is itself a failing call passes on that call's error type. Any other raise
        // leaves it unknown, which bind_error treats as a union.
        if (fallible_call(*c.body))
            err = call_error_ty(*c.body);
        else if (raises_error())
            err = Ty::Unknown();
    }
    if (!done()) {
        if (!v) {
            broken = true;
        } else if (r.is_unit() || v->id < 0) {
            finish(return_of(-1));
        } else {
            ret = r;
            finish(return_of(convert(*v, r, c.pos)));
        }
    }
    // end_fn copies `ret` and the blocks into the Func, so the inferred type and the settled zeros
    // must be in place first.
    ret = r;
    if (infer) settle_zeros(r);
    end_fn(name, c.pos);
    restore_fn(outer);
    if (!nested_made(name, c.pos, before)) return std::nullopt;
    return closure_object(name, *caps, Ty::Fn(ps, r, err));
}

void Lower::lower_local_fn(const ast::FnDecl& decl) {
    std::vector<Ty> ps;
    for (const auto& p : decl.params) {
        auto t = type_of(p.ty);
        if (!t) {
            unsupported(p.pos, "this parameter type");
            // The name is still declared, so that later uses find it; its unknown type makes a
            // capture of it fail in captures_of.
            declare(decl.name, Ty::Unknown(), -1);
            return;
        }
        ps.push_back(*t);
    }
    Ty r = Ty::Unit(), err = Ty::Unit();
    if (decl.ret) {
        auto t = decl.ret->shape.kind() == ast::TypeShape::Kind::Fallible ? ok_ty_of(*decl.ret) : type_of(*decl.ret);
        if (!t) {
            unsupported(decl.ret->pos, "this result type");
            declare(decl.name, Ty::Unknown(), -1);
            return;
        }
        r = *t;
        if (decl.ret->shape.kind() == ast::TypeShape::Kind::Fallible) {
            err = error_ty_of(*decl.ret);
            // Unit would mean the function can't fail, so a fallible result with no stated error
            // type gets unknown instead.
            if (err.is_unit()) err = Ty::Unknown();
        }
    }
    OrderedSet free, skip;
    if (decl.body) ast::block_names(*decl.body, free);
    // Its own name is not captured: no value for it exists yet, and an outer variable of that name
    // must not be taken instead.
    skip.add(decl.name);
    for (const auto& p : decl.params)
        skip.add(p.name);
    auto caps = captures_of(free, skip);
    if (!caps) {
        declare(decl.name, Ty::Unknown(), -1);
        return;
    }
    std::string name = fn_name + "." + decl.name;
    // A second `g` in `f` would also be `f.g`; it gets a number, as in `f.g#4`, because
    // nested_made and the stored address both go by the name.
    if (local_fn_names.has(name)) name += "#" + std::to_string(fnlits++);
    local_fn_names.add(name);
    Ty ft = Ty::Fn(ps, r, err);
    FnState outer = save_fn();
    size_t before = funcs.size();
    std::vector<Ty> all{Ty::Int()};
    all.insert(all.end(), ps.begin(), ps.end());
    Ids entry = begin_nested(name, r, all, !err.is_unit());
    load_captures(entry[0], *caps);
    // The environment is the function value, so the body calls itself through its own first
    // parameter.
    declare(decl.name, ft, op(Opcode::Copy, {entry[0]}, ft));
    for (size_t k = 0; k < decl.params.size(); k++)
        param_keys.add(declare(decl.params[k].name, ps[k], entry[k + 1]));
    const std::vector<ast::Stmt> empty;
    const auto& body = decl.body ? *decl.body : empty;
    bool want_value = !r.is_unit();
    std::optional<ast::Expr> last = body.empty() ? std::nullopt : final_expr(body.back());
    if (want_value) {
        tail_ty = r;
        if (last) tail_at = expr_pos(*last);
    }
    auto v = lower_block(body, want_value);
    if (!done()) {
        if (r.is_unit()) {
            finish(return_of(-1));
        } else if (v) {
            int64_t id = convert(*v, r, decl.pos);
            ast::Expr src = last ? *last : ast::Expr{ast::Expr::NoneLit{decl.pos}};
            finish(return_of(return_copy(src, Val{id, v->ty})));
        } else if (!failing()) {
            problem(decl.pos, "`" + decl.name + "` must end with its result");
        }
    }
    end_fn(name, decl.pos);
    restore_fn(outer);
    if (!nested_made(name, decl.pos, before)) {
        declare(decl.name, Ty::Unknown(), -1);
        return;
    }
    Val fv = closure_object(name, *caps, ft);
    declare(decl.name, ft, fv.id);
}

}  // namespace zyl::mir
