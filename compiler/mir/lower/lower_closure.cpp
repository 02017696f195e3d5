// Function values: a named function used as a value, indirect calls, and
// the list methods that take an element or key function (`map`, `filter`,
// `any`, `all`, `find`, `sort` and `sorted` by a key).
#include "mir/lower/errors.hpp"
#include "mir/lower/lower_ctx.hpp"
#include "mir/lower/maps.hpp"

namespace zyl::mir {

// A named function as a value: an environment of one word whose code is a
// forwarding function that drops the environment.
OptVal Lower::fn_name_value(const std::string& name, const ast::Pos& pos) {
    std::string key = resolve_fn_key(*this, name);
    const Sig* found = this->sigs.find(key);
    if (!found) return std::nullopt;
    Sig sig = *found;
    if (this->in_rt) return Val{this->emit(packed(-1, "fnaddr", {}, 0, 0.0, key, -1), Ty::Int()), Ty::Int()};
    Ty ft = Ty::Fn(sig.params, sig.ret, sig.fails ? this->call_errs.get_or(key, Ty::Unknown()) : Ty::Unit());
    std::string wrapper = "fnv#" + key;
    if (!this->local_fn_names.has(wrapper)) {
        this->local_fn_names.add(wrapper);
        FnState outer = save_fn();
        size_t before = this->funcs.size();
        std::vector<Ty> all{Ty::Int()};
        all.insert(all.end(), sig.params.begin(), sig.params.end());
        Ids entry = this->begin_nested(wrapper, sig.ret, all, false);
        Ids args(entry.begin() + 1, entry.end());
        int64_t r = this->call(key, args, sig.ret);
        this->finish(return_of(sig.ret.is_unit() ? -1 : r));
        this->end_fn(wrapper, pos);
        this->restore_fn(outer);
        if (!this->nested_made(wrapper, pos, before)) return std::nullopt;
    }
    return this->closure_object(wrapper, {}, ft);
}

OptVal Lower::icall_vals(const Val& f, const Ids& args, const ast::Pos& pos) {
    Ids ops = this->icall_head(f);
    ops.insert(ops.end(), args.begin(), args.end());
    int64_t word = (this->file << 44) | (int64_t(pos.line) << 20) | pos.col;
    Inst i = packed(-1, "icall", ops, this->in_rt ? 0 : word, 0.0, "", -1);
    const Ty& r = f.ty.ret();
    if (r.is_unit()) {
        this->emit_void(i);
        return Val{-1, Ty::Unit()};
    }
    return Val{this->emit(i, r), r};
}

// A counted loop over 0 .. n - 1 through a hidden counter, so that the
// body may read and write the function's variables.
void Lower::count_loop(int64_t n, const std::function<void(int64_t)>& body) {
    std::string counter = "#k" + std::to_string(++this->nvars);
    this->var_ty.set(counter, Ty::Int());
    this->write_var(counter, this->cur, this->konst(0, Ty::Int()));
    int64_t head = this->new_block(), in = this->new_block(), exit = this->new_block();
    this->jump(head, {});
    this->cur = head;
    int64_t i = this->read_var(counter, head);
    this->branch(this->op("lt", {i, n}, Ty::Bool()), in, {}, exit, {});
    this->seal(in);
    this->cur = in;
    body(i);
    if (!done()) {
        this->write_var(counter, this->cur, this->op("add", {this->read_var(counter, this->cur), this->konst(1, Ty::Int())}, Ty::Int()));
        this->jump(head, {});
    }
    this->seal(head);
    this->seal(exit);
    this->cur = exit;
}

// ---- Element functions ----

namespace {

const ast::Expr& key_body(const ast::Arg& a) {
    if (a.value.kind() == ast::Expr::Kind::Closure) return *std::get<ast::Expr::Closure>(a.value.v).body;
    return a.value;
}

}  // namespace

// One element function applied to x: a one-parameter literal is inlined
// with its parameter bound to x, any other function value is called.
OptVal Lower::apply_elem(const ast::Expr& fn, const Val& x, const std::optional<Ty>& want, const ast::Pos& pos) {
    if (fn.kind() == ast::Expr::Kind::Closure) {
        const auto& c = std::get<ast::Expr::Closure>(fn.v);
        if (c.params.size() == 1 && !c.params[0].ty) {
            this->push_scope();
            this->declare(c.params[0].name, x.ty, x.id);
            auto v = this->lower_value(*c.body, want);
            this->pop_scope();
            return v;
        }
    }
    auto f = this->lower_value(fn, Ty::Fn({x.ty}, want ? *want : Ty::Unknown(), Ty::Unit()));
    if (!f) return std::nullopt;
    if (!f->ty.is_fn() || f->ty.params().size() != 1)
        return this->unsupported(pos, "a `" + f->ty.name() + "` as an element function");
    return this->icall_vals(*f, {this->convert(x, f->ty.params()[0], pos)}, pos);
}

OptVal Lower::lower_list_fn(const Val& r, const std::string& name, const std::vector<ast::Arg>& args,
                            const ast::Pos& pos) {
    if (args.size() != 1 || args[0].label) return this->unsupported(pos, "`." + name + "()` with these arguments");
    const Ty e = r.ty.e();
    if (e.is_unknown()) return this->unsupported(pos, "`." + name + "()` on `" + r.ty.name() + "`");
    if (name == "group_by") return this->lower_group_by(r, args[0].value, pos);
    bool tests = name != "map";
    int64_t len = this->op("len", {r.id}, Ty::Int());
    std::string key = "#lf" + std::to_string(++this->nvars);
    Ty out_ty = name == "map" ? Ty::List(Ty::Unknown()) : r.ty;
    int64_t out = -1;
    if (name == "any" || name == "all") {
        this->var_ty.set(key, Ty::Bool());
        this->write_var(key, this->cur, this->konst(name == "all" ? 1 : 0, Ty::Bool()));
    } else if (name == "find") {
        this->var_ty.set(key, Ty::Int());
        this->write_var(key, this->cur, this->konst(-1, Ty::Int()));
    } else {
        out = this->call("rt.list_new", {name == "map" ? len : this->konst(0, Ty::Int())}, out_ty);
    }
    Ty t = Ty::Unknown();
    bool ok = true;
    std::string counter = "#k" + std::to_string(++this->nvars);
    this->var_ty.set(counter, Ty::Int());
    this->write_var(counter, this->cur, this->konst(0, Ty::Int()));
    int64_t head = this->new_block(), body = this->new_block(), exit = this->new_block(), next = this->new_block();
    this->jump(head, {});
    this->cur = head;
    int64_t i = this->read_var(counter, head);
    this->branch(this->op("lt", {i, len}, Ty::Bool()), body, {}, exit, {});
    this->seal(body);
    this->cur = body;
    Val x{this->op("get", {r.id, i}, e), e};
    auto v = this->apply_elem(args[0].value, x, tests ? std::optional<Ty>(Ty::Bool()) : std::nullopt, pos);
    if (!v) {
        ok = false;
        this->jump(next, {});
    } else if (tests) {
        int64_t c = this->convert(*v, Ty::Bool(), pos);
        int64_t hit = this->new_block();
        // `all` stops at the first element that fails the test.
        if (name == "all")
            this->branch(c, next, {}, hit, {});
        else
            this->branch(c, hit, {}, next, {});
        this->seal(hit);
        this->cur = hit;
        if (name == "filter") {
            this->call(push_entry(e), {out, is_shared_ty(e) ? this->copy_value(x) : x.id}, Ty::Unit());
            this->jump(next, {});
        } else {
            this->write_var(key, this->cur, name == "find" ? i : this->konst(name == "any" ? 1 : 0, Ty::Bool()));
            this->jump(exit, {});
        }
    } else {
        if (v->id >= 0) {
            t = v->ty;
            this->call(push_entry(t), {out, v->id}, Ty::Unit());
        }
        this->jump(next, {});
    }
    this->seal(next);
    this->cur = next;
    this->write_var(counter, this->cur, this->op("add", {this->read_var(counter, this->cur), this->konst(1, Ty::Int())}, Ty::Int()));
    this->jump(head, {});
    this->seal(head);
    this->seal(exit);
    this->cur = exit;
    if (!ok) return std::nullopt;
    if (name == "any" || name == "all") return Val{this->read_var(key, this->cur), Ty::Bool()};
    if (name == "find") {
        return this->found_elem(r, this->read_var(key, this->cur), false, pos);
    }
    if (name == "map") {
        if (t.is_unknown()) {
            this->broken = true;
            return std::nullopt;
        }
        this->vals[out] = Ty::List(t);
        return Val{out, Ty::List(t)};
    }
    return Val{out, r.ty};
}

// Groups the elements by their key in a map that keeps the order in which
// the keys are first met; the table is made on the first element.
OptVal Lower::lower_group_by(const Val& r, const ast::Expr& fn, const ast::Pos& pos) {
    const Ty e = r.ty.e();
    std::string tbl = "#lf" + std::to_string(++this->nvars);
    this->var_ty.set(tbl, Ty::Int());
    this->write_var(tbl, this->cur, this->konst(0, Ty::Int()));
    std::optional<Ty> mt;
    bool ok = true;
    this->count_loop(this->op("len", {r.id}, Ty::Int()), [&](int64_t i) {
        Val x{this->op("get", {r.id, i}, e), e};
        auto k = this->apply_elem(fn, x, std::nullopt, pos);
        if (!k) {
            ok = false;
            return;
        }
        if (k->id < 0) return;
        const Ty kt = k->ty;
        if (kt.tag == TyTag::Float || !is_key_type(*this, kt)) {
            this->unsupported(pos, "`group_by` with a key of `" + kt.name() + "`");
            ok = false;
            return;
        }
        if (mt && !same_ty(mt->k(), kt)) {
            this->unsupported(pos, "`group_by` with keys of `" + mt->k().name() + "` and `" + kt.name() + "`");
            ok = false;
            return;
        }
        mt = Ty::Map(kt, Ty::List(e));
        // Enum keys are values that never change in place: no copy.
        int64_t kid = is_scalar_key(kt) || !is_shared_ty(kt) ? k->id : this->copy_value(*k);
        int64_t xv = is_shared_ty(e) ? this->copy_value(x) : x.id;
        Val m{this->group_table(tbl, *mt), *mt};
        if (!map_push_word(*this, m, mt->v(), kid, Val{xv, e}, pos)) ok = false;
    });
    if (!ok) return std::nullopt;
    if (!mt) {
        this->broken = true;
        return std::nullopt;
    }
    return Val{this->group_table(tbl, *mt), *mt};
}

int64_t Lower::group_table(const std::string& tbl, const Ty& mt) {
    int64_t make = this->new_block(), join = this->new_block();
    this->branch(this->op("eq", {this->read_var(tbl, this->cur), this->konst(0, Ty::Int())}, Ty::Bool()), make, {}, join, {});
    this->seal(make);
    this->cur = make;
    this->write_var(tbl, this->cur, this->op("copy", {new_table(*this, mt)}, Ty::Int()));
    this->jump(join, {});
    this->seal(join);
    this->cur = join;
    return this->op("copy", {this->read_var(tbl, this->cur)}, mt);
}

// The key of every element of r, by the `by:` argument, in a new list.
std::optional<Lower::Keys> Lower::collect_keys(const Val& r, const std::string& name, const std::vector<ast::Arg>& args,
                                               const ast::Pos& pos) {
    const Ty e = r.ty.e();
    if (e.is_unknown()) {
        this->unsupported(pos, "`." + name + "()` on `" + r.ty.name() + "`");
        return std::nullopt;
    }
    if (args.size() != 1) {
        this->unsupported(pos, "`." + name + "()` with " + std::to_string(args.size()) + " arguments");
        return std::nullopt;
    }
    const ast::Arg& a = args[0];
    if (!a.label || a.label->name != "by" || !a.param || a.mutable_ || a.moved) {
        this->unsupported(pos, "`." + name + "()` with this argument");
        return std::nullopt;
    }
    Keys k{this->op("len", {r.id}, Ty::Int()), -1, Ty::Int()};
    k.list = this->call("rt.list_new", {k.len}, Ty::List(Ty::Int()));
    bool ok = true;
    this->count_loop(k.len, [&](int64_t i) {
        this->push_scope();
        this->declare(a.param->name, e, this->op("get", {r.id, i}, e));
        auto v = this->lower_value(key_body(a), Ty::Int());
        this->pop_scope();
        if (!v) {
            ok = false;
            return;
        }
        Ty t = v->ty;
        int64_t w = v->id;
        if (t.tag == TyTag::Char || (t.is_sized() && t.n != "u64")) {
            w = this->op("copy", {w}, Ty::Int());
            t = Ty::Int();
        }
        if (!tag_in(t, {TyTag::Int, TyTag::Str, TyTag::Float}) && !is_orderable(t)) {
            this->unsupported(expr_pos(a.value), "a key of type `" + t.name() + "`");
            ok = false;
            return;
        }
        k.ty = t;
        this->call(push_entry(t), {k.list, w}, Ty::Unit());
    });
    if (!ok) return std::nullopt;
    return k;
}

OptVal Lower::lower_extreme_by(const Val& r, const std::string& name, const std::vector<ast::Arg>& args,
                               const ast::Pos& pos) {
    auto k = this->collect_keys(r, name, args, pos);
    if (!k) return std::nullopt;
    int64_t mx = this->konst(name == "max" ? 1 : 0, Ty::Int());
    int64_t idx;
    if (tag_in(k->ty, {TyTag::Int, TyTag::Str, TyTag::Float})) {
        int64_t kind = k->ty.tag == TyTag::Str ? 1 : k->ty.tag == TyTag::Float ? 2 : 0;
        idx = this->call("rt.list_extreme", {k->list, this->konst(kind, Ty::Int()), mx}, Ty::Int());
    } else {
        idx = this->call("rt.list_extreme_by", {k->list, this->key_lt(k->ty), mx}, Ty::Int());
    }
    return this->found_elem(r, idx, true, pos);
}

// The element at idx as an optional, none when idx is below 0 (nothing
// found); copy makes a shared element a value of its own.
Val Lower::found_elem(const Val& r, int64_t idx, bool copy, const ast::Pos& pos) {
    const Ty e = r.ty.e();
    Ty ot = Ty::Opt(e);
    int64_t found = this->new_block(), none = this->new_block(), join = this->new_block();
    int64_t res = this->new_value(ot, "");
    this->blocks[join].params.push_back(res);
    this->branch(this->op("le", {this->konst(0, Ty::Int()), idx}, Ty::Bool()), found, {}, none, {});
    this->seal(found);
    this->seal(none);
    this->cur = found;
    Val x{this->op("get", {r.id, idx}, e), e};
    this->jump(join, {convert_opt(*this, Val{copy && is_shared_ty(e) ? this->copy_value(x) : x.id, e}, ot, pos)});
    this->cur = none;
    this->jump(join, {this->konst(0, ot)});
    this->seal(join);
    this->cur = join;
    return Val{res, ot};
}

// The less-than of two key words, as a bare code address: the runtime's for
// texts and floats, the generated one of any other ordered type.
int64_t Lower::key_lt(const Ty& kt) {
    std::string lt = kt.tag == TyTag::Str ? "rt.word_lt_str" : kt.tag == TyTag::Float ? "rt.word_lt_float" : this->lt_fn(kt);
    Ty cmp = Ty::Fn({Ty::Int(), Ty::Int()}, Ty::Bool(), Ty::Unit());
    return this->emit(packed(-1, "fnaddr", {}, 0, 0.0, lt, -1), cmp);
}

OptVal Lower::lower_sorted(const Val& r, const std::string& name, const std::vector<ast::Arg>& args,
                           const ast::Pos& pos) {
    if (name == "min" || name == "max") return this->lower_extreme_by(r, name, args, pos);
    auto k = this->collect_keys(r, name, args, pos);
    if (!k) return std::nullopt;
    const Ty e = r.ty.e();
    int64_t len = k->len;
    int64_t keys = k->list;
    Ty kt = k->ty;
    int64_t perm;
    if (kt.tag == TyTag::Int || kt.is_unknown()) {
        perm = this->call("rt.sort_perm", {keys}, Ty::List(Ty::Int()));
    } else {
        perm = this->call("rt.sort_perm_by", {keys, this->key_lt(kt)}, Ty::List(Ty::Int()));
    }
    int64_t out = this->call("rt.list_new", {len}, r.ty);
    this->count_loop(len, [&](int64_t i) {
        int64_t j = this->op("get", {perm, i}, Ty::Int());
        Val x{this->op("get", {r.id, j}, e), e};
        int64_t w = name == "sorted" && is_shared_ty(e) ? this->copy_value(x) : x.id;
        this->call(push_entry(e), {out, w}, Ty::Unit());
    });
    if (name == "sorted") return Val{out, r.ty};
    this->count_loop(len, [&](int64_t i) { this->emit_void(packed(-1, "set", {r.id, i, this->op("get", {out, i}, e)}, 0, 0.0, "", -1)); });
    return Val{-1, Ty::Unit()};
}

}  // namespace zyl::mir
