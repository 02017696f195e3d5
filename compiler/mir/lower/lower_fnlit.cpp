// Function literals and local functions: each becomes a MIR function of its
// own, lowered at once between a snapshot and a restore of the enclosing
// function's builder state, and a function value that carries the captured
// variables by value.
#include <algorithm>
#include <set>

#include "ast/walk.hpp"
#include "mir/lower/errors.hpp"
#include "mir/lower/lower_ctx.hpp"
#include "mir/lower/unique.hpp"

namespace zyl::mir {

FnState Lower::save_fn() const {
    return FnState{this->fn_name, this->ret,      this->fails,    this->tail_ty,   this->tail_at,     this->blocks,     this->vals,        this->names,
                   this->sealed,  this->closed,   this->preds,    this->defs,      this->incomplete,  this->cur,        this->scopes,      this->var_ty,
                   this->var_vals, this->nvars,   this->loops,    this->param_keys, this->fn_mark,    this->broken,     this->self_val,    this->mut_params,
                   this->for_mut, this->depth,    this->too_deep_seen, this->defers, this->defer_loops, this->else_targets, this->unwind_counts,
                   this->uniq.depths, this->uniq.pending};
}

void Lower::restore_fn(const FnState& s) {
    this->fn_name = s.fn_name;
    this->ret = s.ret;
    this->fails = s.fails;
    this->tail_ty = s.tail_ty;
    this->tail_at = s.tail_at;
    this->blocks = s.blocks;
    this->vals = s.vals;
    this->names = s.names;
    this->sealed = s.sealed;
    this->closed = s.closed;
    this->preds = s.preds;
    this->defs = s.defs;
    this->incomplete = s.incomplete;
    this->cur = s.cur;
    this->scopes = s.scopes;
    this->var_ty = s.var_ty;
    this->var_vals = s.var_vals;
    this->nvars = s.nvars;
    this->loops = s.loops;
    this->param_keys = s.param_keys;
    this->fn_mark = s.fn_mark;
    this->broken = s.broken;
    this->self_val = s.self_val;
    this->mut_params = s.mut_params;
    this->for_mut = s.for_mut;
    this->depth = s.depth;
    this->too_deep_seen = s.too_deep_seen;
    this->defers = s.defers;
    this->defer_loops = s.defer_loops;
    this->else_targets = s.else_targets;
    this->unwind_counts = s.unwind_counts;
    this->uniq.depths = s.uniq_depths;
    this->uniq.pending = s.uniq_pending;
}

std::optional<std::vector<Capture>> Lower::captures_of(const OrderedSet& free, const OrderedSet& skip, bool copy) {
    std::vector<std::string> sorted = free.keys();
    std::sort(sorted.begin(), sorted.end());
    std::vector<Capture> out;
    for (const auto& n : sorted) {
        if (skip.has(n)) continue;
        auto key = this->lookup(n);
        if (!key) continue;
        Ty t = this->var_ty.get_or(*key, Ty::Unknown());
        if (t.is_unknown()) {
            this->broken = true;
            return std::nullopt;
        }
        int64_t v = this->read_var(*key, this->cur);
        if (copy && is_uniq(*this, t)) {
            // A unique value moves into the function value.
            if (const std::string* flag = uniq_flag_of(*this, *key)) uniq_take(*this, *key, *flag);
        } else if (copy && is_shared_ty(t)) {
            // Captured by value: later changes in the enclosing function stay out.
            v = this->copy_value(Val{v, t});
        }
        out.push_back(Capture{n, t, v});
    }
    return out;
}

Val Lower::closure_object(const std::string& name, const std::vector<Capture>& caps, const Ty& t) {
    int64_t env = this->call("rt.fnlit_new", {this->konst((int64_t)caps.size() + 1, Ty::Int())}, Ty::Int());
    this->store(env, 0, this->emit(packed(-1, "fnaddr", {}, 0, 0.0, name, -1), Ty::Int()));
    for (size_t j = 0; j < caps.size(); j++)
        this->store(env, (int64_t)j + 1, caps[j].val);
    return Val{this->op("copy", {env}, t), t};
}

void Lower::load_captures(int64_t env, const std::vector<Capture>& caps) {
    for (size_t j = 0; j < caps.size(); j++) {
        const Ty& t = caps[j].ty;
        int64_t v = t.is_float() ? this->emit(packed(-1, "prim", {this->op("add", {env, this->konst(8 * ((int64_t)j + 1), Ty::Int())}, Ty::Int())},
                                               0, 0.0, "loadf", -1),
                                        t)
                                 : this->load(env, (int64_t)j + 1, t);
        this->declare(caps[j].name, t, v);
    }
}

// A failure exit lowered before the literal's result type was known returns
// a zero of unknown type; it becomes the zero of the settled type.
void Lower::settle_zeros(const Ty& r) {
    std::set<int64_t> zeros;
    for (auto& b : this->blocks)
        for (auto& i : b.insts) {
            if (i.op != "const" || i.dst < 0 || !this->vals[i.dst].is_unknown()) continue;
            if (r.is_float()) {
                i = packed(i.dst, "fconst", {}, 0, 0.0, "", -1);
                this->vals[i.dst] = r.tag == TyTag::F32 ? Ty::F32() : Ty::Float();
            } else if (r.is_unit()) {
                this->vals[i.dst] = Ty::Int();
                zeros.insert(i.dst);
            } else {
                this->vals[i.dst] = r;
            }
        }
    if (zeros.empty()) return;
    for (auto& b : this->blocks)
        if (b.term.kind == "return" && zeros.count(b.term.value)) b.term.value = -1;
}

bool Lower::raises_error() const {
    for (const auto& b : this->blocks)
        for (const auto& i : b.insts)
            if (i.op == "call" && (i.name == "rt.err_trace" || i.name == "rt.err_set")) return true;
    return false;
}

// A nested function starts with no deferred statements or else chains; it
// keeps the nesting depth of the code around it, so literals nested in
// literals stay under the depth bound.
Ids Lower::begin_nested(const std::string& name, const Ty& result, const std::vector<Ty>& params, bool can_fail) {
    int64_t outer_depth = this->depth;
    Ids entry = this->begin_fn(name, result, params);
    this->depth = outer_depth;
    this->fails = can_fail;
    this->defers.clear();
    this->defer_loops.clear();
    this->unwind_counts.clear();
    this->uniq.depths.clear();
    this->uniq.pending.clear();
    this->else_targets.clear();
    return entry;
}

// A nested function that left no function behind must not leave its
// address in the enclosing one.
bool Lower::nested_made(const std::string& name, const ast::Pos& pos, size_t before) {
    if (this->funcs.size() > before && this->funcs.back().name == name) return true;
    if ((int64_t)this->problems.size() <= this->fn_mark)
        this->problem(pos, "`" + name + "` could not be lowered, so it can't be used as a value");
    return false;
}

OptVal Lower::lower_closure_lit(const ast::Expr::Closure& c, const std::optional<Ty>& want) {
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
            auto t = this->type_of(*p.ty);
            if (!t) return this->unsupported(p.ty->pos, "this parameter type");
            ps.push_back(*t);
        } else if (sig_ps && !(*sig_ps)[k].is_unknown()) {
            ps.push_back((*sig_ps)[k]);
        } else {
            return this->unsupported(p.pos, "a function literal whose parameter types aren't known here");
        }
    }
    OrderedSet free;
    ast::expr_names(*c.body, free);
    auto caps = this->captures_of(free, skip);
    if (!caps) return std::nullopt;
    std::string name = "fnlit#" + std::to_string(this->fnlits++);
    FnState outer = this->save_fn();
    size_t before = this->funcs.size();
    std::vector<Ty> all{Ty::Int()};
    all.insert(all.end(), ps.begin(), ps.end());
    bool infer = r.is_unknown();
    Ids entry = this->begin_nested(name, r, all, infer || !err.is_unit());
    this->load_captures(entry[0], *caps);
    for (size_t k = 0; k < c.params.size(); k++)
        this->param_keys.add(this->declare(c.params[k].name, ps[k], entry[k + 1]));
    // A body without a value (`|x| print(x)`) makes a literal with no result.
    bool valued = !r.is_unknown() && !r.is_unit();
    auto v = valued ? this->lower_value(*c.body, r) : this->lower_expr(*c.body, std::nullopt);
    if (r.is_unknown()) r = v && v->id >= 0 ? v->ty : Ty::Unit();
    // A literal whose result is inferred fails when its body can.
    if (infer) {
        if (fallible_call(*this, *c.body))
            err = call_error_ty(*this, *c.body);
        else if (this->raises_error())
            err = Ty::Unknown();
    }
    if (!this->done()) {
        if (!v) {
            this->broken = true;
        } else if (r.is_unit() || v->id < 0) {
            this->finish(return_of(-1));
        } else {
            this->ret = r;
            this->finish(return_of(this->convert(*v, r, c.pos)));
        }
    }
    this->ret = r;
    if (infer) this->settle_zeros(r);
    this->end_fn(name, c.pos);
    this->restore_fn(outer);
    if (!this->nested_made(name, c.pos, before)) return std::nullopt;
    return this->closure_object(name, *caps, Ty::Fn(ps, r, err));
}

void Lower::lower_local_fn(const ast::FnDecl& decl) {
    std::vector<Ty> ps;
    for (const auto& p : decl.params) {
        auto t = this->type_of(p.ty);
        if (!t) {
            this->unsupported(p.pos, "this parameter type");
            this->declare(decl.name, Ty::Unknown(), -1);
            return;
        }
        ps.push_back(*t);
    }
    Ty r = Ty::Unit(), err = Ty::Unit();
    if (decl.ret) {
        auto t = decl.ret->shape.kind() == ast::TypeShape::Kind::Fallible ? ok_ty_of(*this, *decl.ret) : this->type_of(*decl.ret);
        if (!t) {
            this->unsupported(decl.ret->pos, "this result type");
            this->declare(decl.name, Ty::Unknown(), -1);
            return;
        }
        r = *t;
        if (decl.ret->shape.kind() == ast::TypeShape::Kind::Fallible) {
            err = error_ty_of(*this, *decl.ret);
            if (err.is_unit()) err = Ty::Unknown();
        }
    }
    OrderedSet free, skip;
    if (decl.body) ast::block_names(*decl.body, free);
    skip.add(decl.name);
    for (const auto& p : decl.params)
        skip.add(p.name);
    auto caps = this->captures_of(free, skip);
    if (!caps) {
        this->declare(decl.name, Ty::Unknown(), -1);
        return;
    }
    std::string name = this->fn_name + "." + decl.name;
    if (this->local_fn_names.has(name)) name += "#" + std::to_string(this->fnlits++);
    this->local_fn_names.add(name);
    Ty ft = Ty::Fn(ps, r, err);
    FnState outer = this->save_fn();
    size_t before = this->funcs.size();
    std::vector<Ty> all{Ty::Int()};
    all.insert(all.end(), ps.begin(), ps.end());
    Ids entry = this->begin_nested(name, r, all, !err.is_unit());
    this->load_captures(entry[0], *caps);
    this->declare(decl.name, ft, this->op("copy", {entry[0]}, ft));
    for (size_t k = 0; k < decl.params.size(); k++)
        this->param_keys.add(this->declare(decl.params[k].name, ps[k], entry[k + 1]));
    const std::vector<ast::Stmt> empty;
    const auto& body = decl.body ? *decl.body : empty;
    bool want_value = !r.is_unit();
    std::optional<ast::Expr> last = body.empty() ? std::nullopt : final_expr(body.back());
    if (want_value) {
        this->tail_ty = r;
        if (last) this->tail_at = expr_pos(*last);
    }
    auto v = this->lower_block(body, want_value);
    if (!this->done()) {
        if (r.is_unit()) {
            this->finish(return_of(-1));
        } else if (v) {
            int64_t id = this->convert(*v, r, decl.pos);
            ast::Expr src = last ? *last : ast::Expr{ast::Expr::NoneLit{decl.pos}};
            this->finish(return_of(this->return_copy(src, Val{id, v->ty})));
        } else if (!this->failing()) {
            this->problem(decl.pos, "`" + decl.name + "` must end with its result");
        }
    }
    this->end_fn(name, decl.pos);
    this->restore_fn(outer);
    if (!this->nested_made(name, decl.pos, before)) {
        this->declare(decl.name, Ty::Unknown(), -1);
        return;
    }
    Val fv = this->closure_object(name, *caps, ft);
    this->declare(decl.name, ft, fv.id);
}

}  // namespace zyl::mir
