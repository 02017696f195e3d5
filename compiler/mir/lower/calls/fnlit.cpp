// Function literals and local functions: each becomes a MIR function of its
// own, lowered at once between a snapshot and a restore of the enclosing
// function's builder state, and a function value that carries the captured
// variables by value.
#include <algorithm>
#include <set>

#include "ast/walk.hpp"
#include "mir/lower/calls/closures.hpp"
#include "mir/lower/errors/errors.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/data/structs.hpp"
#include "mir/lower/core/tree.hpp"
#include "mir/lower/core/types.hpp"
#include "mir/lower/generics/generics.hpp"
#include "mir/lower/own/unique.hpp"
#include "host/text.hpp"

namespace zyl::mir {

// The enclosing function's blocks, values and scopes move into the saved
// state rather than being copied: the nested function's begin_fn clears
// them anyway, and a copy of each for every literal made a function of
// many literals take time in the square of its length. What begin_fn
// leaves as it is, the nested function sees as the enclosing one had it.
FnState save_fn(Lower& lw) {
    FnBuild& b = lw;
    auto blocks = std::move(b.blocks);
    auto vals = std::move(b.vals);
    auto names = std::move(b.names);
    auto sealed = std::move(b.sealed);
    auto closed = std::move(b.closed);
    auto preds = std::move(b.preds);
    auto defs = std::move(b.defs);
    auto incomplete = std::move(b.incomplete);
    auto scopes = std::move(b.scopes);
    auto var_ty = std::move(b.var_ty);
    auto var_vals = std::move(b.var_vals);
    FnState s{b, lw.uniq.depths, lw.uniq.pending, lw.instr.sp, lw.instr.frame_fn, lw.instr.entry_vars};
    s.fn.blocks = std::move(blocks);
    s.fn.vals = std::move(vals);
    s.fn.names = std::move(names);
    s.fn.sealed = std::move(sealed);
    s.fn.closed = std::move(closed);
    s.fn.preds = std::move(preds);
    s.fn.defs = std::move(defs);
    s.fn.incomplete = std::move(incomplete);
    s.fn.scopes = std::move(scopes);
    s.fn.var_ty = std::move(var_ty);
    s.fn.var_vals = std::move(var_vals);
    return s;
}

void restore_fn(Lower& lw, FnState& s) {
    static_cast<FnBuild&>(lw) = std::move(s.fn);
    lw.uniq.depths = s.uniq_depths;
    lw.uniq.pending = s.uniq_pending;
    lw.instr.sp = s.instr_sp;
    lw.instr.frame_fn = s.instr_frame_fn;
    lw.instr.entry_vars = s.instr_entry_vars;
}

std::optional<std::vector<Capture>> captures_of(Lower& lw, const OrderedSet& free, const OrderedSet& skip, bool copy,
                                                const ast::Expr::Closure* lit) {
    std::vector<std::string> sorted = free.keys();
    // A bare field or method of a method's receiver is reached through
    // `self`, so the function value carries `self` (the check reads it as
    // `self.f` too).
    auto self_method = [&](const std::string& n) {
        if (lw.self_ty.empty()) return false;
        if (declares_method(lw, lw.named_ty(lw.self_ty), n)) return true;
        const std::string* base = lw.gen.bases.find(lw.self_ty);
        return lw.gen.fns.has((base ? *base : lw.self_ty) + "." + n);
    };
    bool via_self = std::any_of(sorted.begin(), sorted.end(), [&](const std::string& n) {
        return !skip.has(n) && !lw.lookup(n) && (is_self_field(lw, n) || self_method(n));
    });
    if (via_self && !free.has("self")) sorted.push_back("self");
    text::sort(sorted);
    std::vector<Capture> out;
    for (const auto& n : sorted) {
        if (skip.has(n)) continue;
        auto key = lw.lookup(n);
        if (!key) continue;
        Ty t = lw.var_ty.get_or(*key, Ty::Unknown());
        if (t.is_unknown()) {
            lw.broken = true;
            return std::nullopt;
        }
        int64_t v = lw.read_var(*key, lw.cur);
        if (copy && is_uniq(lw, t)) {
            // A unique value moves into the function value.
            if (const std::string* flag = uniq_flag_of(lw, *key)) uniq_take(lw, *key, *flag);
        } else if (copy && is_shared_ty(t) && !(lit && capture_shares(lw, n, *key, *lit))) {
            // Captured by value: later changes in the enclosing function stay out.
            v = copy_value(lw, Val{v, t});
        }
        out.push_back(Capture{n, t, v});
    }
    return out;
}

Val closure_object(Lower& lw, const std::string& name, const std::vector<Capture>& caps, const Ty& t) {
    int64_t env = lw.call("rt.fnlit_new", {lw.konst((int64_t)caps.size() + 1, Ty::Int())}, Ty::Int());
    store(lw, env, 0, lw.emit(packed(-1, Opcode::Fnaddr, {}, 0, 0.0, name, -1), Ty::Int()));
    for (size_t j = 0; j < caps.size(); j++)
        store(lw, env, (int64_t)j + 1, caps[j].val);
    return Val{lw.op(Opcode::Copy, {env}, t), t};
}

void load_captures(Lower& lw, int64_t env, const std::vector<Capture>& caps) {
    for (size_t j = 0; j < caps.size(); j++) {
        const Ty& t = caps[j].ty;
        int64_t at = (int64_t)j + 1;
        int64_t v = t.is_float()
                        ? lw.emit(prim_inst(Prim::Loadf, {lw.op(Opcode::Add, {env, lw.konst(8 * at, Ty::Int())}, Ty::Int())}), t)
                        : load(lw, env, at, t);
        std::string key = lw.declare(caps[j].name, t, v);
        // The function value keeps its captures for its next call: what the
        // body hands on of one (`|| xs`) is a copy, as of a parameter.
        if (is_shared_ty(t) && !is_uniq(lw, t)) lw.param_keys.add(key);
    }
}

// A failure exit lowered before the literal's result type was known returns
// a zero of unknown type; it becomes the zero of the settled type.
void settle_zeros(Lower& lw, const Ty& r) {
    std::set<int64_t> zeros;
    for (auto& b : lw.blocks)
        for (auto& i : b.insts) {
            if (i.opcode != Opcode::Const || i.dst < 0 || !lw.vals[i.dst].is_unknown()) continue;
            if (r.is_float()) {
                i = packed(i.dst, Opcode::Fconst, {}, 0, 0.0, "", -1);
                lw.vals[i.dst] = r.tag == TyTag::F32 ? Ty::F32() : Ty::Float();
            } else if (r.is_unit()) {
                lw.vals[i.dst] = Ty::Int();
                zeros.insert(i.dst);
            } else {
                lw.vals[i.dst] = r;
            }
        }
    if (zeros.empty()) return;
    for (auto& b : lw.blocks)
        if (b.term.kind == TermKind::Return && zeros.count(b.term.value)) b.term.value = -1;
}

bool raises_error(const Lower& lw) {
    for (const auto& b : lw.blocks)
        for (const auto& i : b.insts)
            if (i.opcode == Opcode::Call && (i.name == "rt.err_trace" || i.name == "rt.err_set")) return true;
    return false;
}

// A nested function starts with no deferred statements or else chains; it
// keeps the nesting depth of the code around it, so literals nested in
// literals stay under the depth bound.
Ids begin_nested(Lower& lw, const std::string& name, const Ty& result, const std::vector<Ty>& params, bool can_fail) {
    int64_t outer_depth = lw.depth;
    Ids entry = lw.begin_fn(name, result, params);
    lw.depth = outer_depth;
    lw.fails = can_fail;
    lw.defers.clear();
    lw.defer_loops.clear();
    lw.unwind_counts.clear();
    lw.uniq.depths.clear();
    lw.uniq.pending.clear();
    lw.else_targets.clear();
    return entry;
}

// A nested function that left no function behind must not leave its
// address in the enclosing one.
bool nested_made(Lower& lw, const std::string& name, const ast::Pos& pos, size_t before) {
    if (lw.funcs.size() > before && lw.funcs.back().name == name) return true;
    if ((int64_t)lw.problems.size() <= lw.fn_mark)
        lw.problem(pos, "`" + name + "` could not be lowered, so it can't be used as a value");
    return false;
}

namespace {

// The failures a nested body raises are noted under its name while it is
// lowered, as a function's with inferred errors are (an outer one already
// noting under that name keeps its own).
bool start_noting(Lower& lw, const std::string& name, bool infers) {
    if (!infers || lw.infer_errs.has(name)) return false;
    lw.infer_errs.set(name, Ty::Unknown());
    return true;
}

// What was noted: unknown for nothing, unit for errors of several types.
Ty take_noted(Lower& lw, const std::string& name) {
    Ty noted = lw.infer_errs.get_or(name, Ty::Unknown());
    lw.infer_errs.remove(name);
    lw.call_errs.remove(name);
    return noted;
}

}  // namespace

OptVal lower_closure_lit(Lower& lw, const ast::Expr::Closure& c, const std::optional<Ty>& want) {
    std::optional<std::vector<Ty>> sig_ps;
    Ty r = Ty::Unknown(), err = Ty::Unit();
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
            auto t = lw.type_of(*p.ty);
            if (!t) return lw.unsupported(p.ty->pos, "this parameter type");
            ps.push_back(*t);
        } else if (sig_ps && !(*sig_ps)[k].is_unknown()) {
            ps.push_back((*sig_ps)[k]);
        } else {
            return lw.unsupported(p.pos, "a function literal whose parameter types aren't known here");
        }
    }
    OrderedSet free;
    ast::expr_names(*c.body, free);
    auto caps = captures_of(lw, free, skip, true, &c);
    if (!caps) return std::nullopt;
    std::string name = "fnlit#" + std::to_string(lw.fnlits++);
    FnState outer = save_fn(lw);
    size_t before = lw.funcs.size();
    std::vector<Ty> all{Ty::Int()};
    all.insert(all.end(), ps.begin(), ps.end());
    bool infer = r.is_unknown();
    Ids entry = begin_nested(lw, name, r, all, infer || !err.is_unit());
    load_captures(lw, entry[0], *caps);
    for (size_t k = 0; k < c.params.size(); k++)
        lw.param_keys.add(lw.declare(c.params[k].name, ps[k], entry[k + 1]));
    // A body without a value (`|x| print(x)`) makes a literal with no result.
    bool valued = !r.is_unknown() && !r.is_unit();
    // The failures of an inferring body are noted as a function's with
    // inferred errors are (`|s| parse(s)? * 2` fails as `parse` does).
    bool noting = start_noting(lw, name, infer);
    auto v = valued ? lw.lower_value(*c.body, r) : lw.lower_expr(*c.body, std::nullopt);
    Ty noted = noting ? take_noted(lw, name) : Ty::Unknown();
    if (r.is_unknown()) r = v && v->id >= 0 ? v->ty : Ty::Unit();
    // A literal whose result is inferred fails when its body can.
    if (infer) {
        Ty wanted = err;
        if (fallible_call(lw, *c.body))
            err = call_error_ty(lw, *c.body);
        else if (raises_error(lw))
            err = noted.is_unit() ? Ty::Unknown() : noted;
        // Given where `fn(int) T ! E` is wanted, its `E` is the literal's
        // though `T` is left to the body (`|x| f(x)? + 1`).
        if (err.is_unknown() && !wanted.is_unit() && !wanted.is_unknown()) err = wanted;
    }
    if (!lw.done()) {
        if (!v) {
            lw.broken = true;
        } else if (r.is_unit() || v->id < 0) {
            lw.finish(return_of(-1));
        } else {
            lw.ret = r;
            // What the body reads from a capture or a parameter is the
            // caller's own copy (`|| xs[0]` leaves the captured list alone).
            lw.finish(return_of(lw.returned(*c.body, *v, r, c.pos)));
        }
    }
    lw.ret = r;
    if (infer) settle_zeros(lw, r);
    lw.end_fn(name, c.pos);
    restore_fn(lw, outer);
    if (!nested_made(lw, name, c.pos, before)) return std::nullopt;
    return closure_object(lw, name, *caps, Ty::Fn(ps, r, err));
}

void lower_local_fn(Lower& lw, const ast::FnDecl& decl) {
    std::vector<Ty> ps;
    for (const auto& p : decl.params) {
        auto t = lw.type_of(p.ty);
        if (!t) {
            lw.unsupported(p.pos, "this parameter type");
            lw.declare(decl.name, Ty::Unknown(), -1);
            return;
        }
        ps.push_back(*t);
    }
    Ty r = Ty::Unit(), err = Ty::Unit();
    if (decl.ret) {
        auto t = decl.ret->shape.kind() == ast::TypeShape::Kind::Fallible ? ok_ty_of(lw, *decl.ret) : lw.type_of(*decl.ret);
        if (!t) {
            lw.unsupported(decl.ret->pos, "this result type");
            lw.declare(decl.name, Ty::Unknown(), -1);
            return;
        }
        r = *t;
        if (decl.ret->shape.kind() == ast::TypeShape::Kind::Fallible) {
            err = error_ty_of(lw, *decl.ret);
            if (err.is_unit()) err = Ty::Unknown();
        }
    }
    OrderedSet free, skip;
    if (decl.body) ast::block_names(*decl.body, free);
    skip.add(decl.name);
    for (const auto& p : decl.params)
        skip.add(p.name);
    auto caps = captures_of(lw, free, skip);
    if (!caps) {
        lw.declare(decl.name, Ty::Unknown(), -1);
        return;
    }
    std::string name = lw.fn_name + "." + decl.name;
    if (lw.local_fn_names.has(name)) name += "#" + std::to_string(lw.fnlits++);
    lw.local_fn_names.add(name);
    Ty ft = Ty::Fn(ps, r, err);
    FnState outer = save_fn(lw);
    size_t before = lw.funcs.size();
    std::vector<Ty> all{Ty::Int()};
    all.insert(all.end(), ps.begin(), ps.end());
    Ids entry = begin_nested(lw, name, r, all, !err.is_unit());
    // `fn twice(s str) !int` fails as the failures of its body do.
    bool noting = start_noting(lw, name, decl.ret && infers_errors(lw, *decl.ret));
    load_captures(lw, entry[0], *caps);
    lw.declare(decl.name, ft, lw.op(Opcode::Copy, {entry[0]}, ft));
    for (size_t k = 0; k < decl.params.size(); k++)
        lw.param_keys.add(lw.declare(decl.params[k].name, ps[k], entry[k + 1]));
    const std::vector<ast::Stmt> empty;
    const auto& body = decl.body ? *decl.body : empty;
    bool want_value = !r.is_unit();
    std::optional<ast::Expr> last = body.empty() ? std::nullopt : final_expr(body.back());
    if (want_value) lw.tail_ty = r;
    if (last) lw.tail_at = expr_pos(*last);
    lw.decide_tail = true;
    lw.tail_name_copies.reset();
    auto v = lw.lower_block(body, want_value);
    if (!lw.done()) {
        if (r.is_unit()) {
            lw.finish(return_of(-1));
        } else if (v) {
            ast::Expr src = last ? *last : ast::Expr{ast::Expr::NoneLit{decl.pos}};
            lw.finish(return_of(lw.returned(src, *v, r, decl.pos, true, lw.tail_name_copies)));
        } else if (!lw.failing()) {
            lw.problem(decl.pos, "`" + decl.name + "` must end with its result");
        }
    }
    if (noting) {
        Ty noted = take_noted(lw, name);
        // A body that raises nothing (none noted; unit stands for errors of
        // several types) leaves a plain function, as the check types it: it
        // may go where `fn(int) int` is wanted.
        if (noted.is_unknown())
            ft = Ty::Fn(ps, r, Ty::Unit());
        else if (!noted.is_unit())
            ft = Ty::Fn(ps, r, noted);
    }
    lw.end_fn(name, decl.pos);
    restore_fn(lw, outer);
    if (!nested_made(lw, name, decl.pos, before)) {
        lw.declare(decl.name, Ty::Unknown(), -1);
        return;
    }
    Val fv = closure_object(lw, name, *caps, ft);
    lw.declare(decl.name, ft, fv.id);
}

}  // namespace zyl::mir
