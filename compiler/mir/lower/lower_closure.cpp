// Function values: a named function used as a value, indirect calls, and
// the list methods that take an element or key function (`map`, `filter`,
// `any`, `all`, `find`, `sort` and `sorted` by a key).
#include "mir/lower/lower_ctx.hpp"

namespace zyl::mir {

// A named function as a value: an environment of one word whose code is a
// forwarding function that drops the environment.
OptVal Lower::fn_name_value(const std::string& name, const ast::Pos& pos) {
    std::string key = resolve_fn_key(name);
    const Sig* found = sigs.find(key);
    if (!found) return std::nullopt;
    // The signature is copied, so the code below does not depend on the pointer into sigs while
    // another function is being generated.
    Sig sig = *found;
    // Inside the runtime a function value is just its code address, typed as an integer, with no
    // environment or forwarding function.
    if (in_rt) return Val{emit(packed(-1, Opcode::Fnaddr, {}, 0, 0.0, key, -1), Ty::Int()), Ty::Int()};
    // The third part of a function type is its error type; Unit stands for a function that cannot
    // fail.
    Ty ft = Ty::Fn(sig.params, sig.ret, sig.fails ? call_errs.get_or(key, Ty::Unknown()) : Ty::Unit());
    std::string wrapper = "fnv#" + key;
    // One forwarding function serves all uses of the same key; later uses only build another
    // closure object around it.
    if (!local_fn_names.has(wrapper)) {
        local_fn_names.add(wrapper);
        // The forwarding function is generated in the middle of lowering another one, so that
        // function's state is put aside here and brought back after end_fn.
        FnState outer = save_fn();
        size_t before = funcs.size();
        std::vector<Ty> all{Ty::Int()};
        all.insert(all.end(), sig.params.begin(), sig.params.end());
        Ids entry = begin_nested(wrapper, sig.ret, all, false);
        // Entry value 0 is the environment word, so the arguments passed on start at 1.
        Ids args(entry.begin() + 1, entry.end());
        int64_t r = call(key, args, sig.ret);
        finish(return_of(sig.ret.is_unit() ? -1 : r));
        end_fn(wrapper, pos);
        restore_fn(outer);
        if (!nested_made(wrapper, pos, before)) return std::nullopt;
    }
    return closure_object(wrapper, {}, ft);
}

OptVal Lower::icall_vals(const Val& f, const Ids& args, const ast::Pos& pos) {
    Ids ops = icall_head(f);
    ops.insert(ops.end(), args.begin(), args.end());
    int64_t word = (file << 44) | (int64_t(pos.line) << 20) | pos.col;
    Inst i = packed(-1, Opcode::Icall, ops, in_rt ? 0 : word, 0.0, "", -1);
    const Ty& r = f.ty.ret();
    if (r.is_unit()) {
        emit_void(i);
        // An id of -1 means that there is no value; lower_list_fn and lower_group_by test for it
        // before they store a result.
        return Val{-1, Ty::Unit()};
    }
    return Val{emit(i, r), r};
}

// A counted loop over 0 .. n - 1 through a hidden counter, so that the
// body may read and write the function's variables.
void Lower::count_loop(int64_t n, const std::function<void(int64_t)>& body) {
    std::string counter = "#k" + std::to_string(++nvars);
    var_ty.set(counter, Ty::Int());
    write_var(counter, cur, konst(0, Ty::Int()));
    int64_t head = new_block(), in = new_block(), exit = new_block();
    jump(head, {});
    cur = head;
    // head is read while still unsealed, since the back edge is missing; the variable's value
    // there is completed when head is sealed below.
    int64_t i = read_var(counter, head);
    branch(op(Opcode::Lt, {i, n}, Ty::Bool()), in, {}, exit, {});
    seal(in);
    cur = in;
    body(i);
    // The body may have ended its block itself, and then there is no path on which to count up.
    if (!done()) {
        // The counter is written in cur, not in `in`, because the body may have moved on to a
        // later block.
        write_var(counter, cur, op(Opcode::Add, {read_var(counter, cur), konst(1, Ty::Int())}, Ty::Int()));
        jump(head, {});
    }
    seal(head);
    seal(exit);
    cur = exit;
}

// ---- Element functions ----

namespace {

// Returns a reference into the argument, so the argument must outlive it. A closure gives only its
// body, which collect_keys lowers with the `by:` parameter already in scope.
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
        // A parameter with a written type takes the call path below, where the element is
        // converted to that type.
        if (c.params.size() == 1 && !c.params[0].ty) {
            push_scope();
            declare(c.params[0].name, x.ty, x.id);
            auto v = lower_value(*c.body, want);
            pop_scope();
            return v;
        }
    }
    auto f = lower_value(fn, Ty::Fn({x.ty}, want ? *want : Ty::Unknown(), Ty::Unit()));
    if (!f) return std::nullopt;
    if (!f->ty.is_fn() || f->ty.params().size() != 1)
        return unsupported(pos, "a `" + f->ty.name() + "` as an element function");
    return icall_vals(*f, {convert(x, f->ty.params()[0], pos)}, pos);
}

OptVal Lower::lower_list_fn(const Val& r, const std::string& name, const std::vector<ast::Arg>& args,
                            const ast::Pos& pos) {
    if (args.size() != 1 || args[0].label) return unsupported(pos, "`." + name + "()` with these arguments");
    const Ty e = r.ty.e();
    if (e.is_unknown()) return unsupported(pos, "`." + name + "()` on `" + r.ty.name() + "`");
    if (name == "group_by") return lower_group_by(r, args[0].value, pos);
    bool tests = name != "map";
    // The length is read once, before the loop, so it also fixes how many elements are visited.
    int64_t len = op(Opcode::Len, {r.id}, Ty::Int());
    std::string key = "#lf" + std::to_string(++nvars);
    // The element type of a `map` result is unknown until the function has been lowered; the type
    // of `out` is filled in after the loop.
    Ty out_ty = name == "map" ? Ty::List(Ty::Unknown()) : r.ty;
    int64_t out = -1;
    if (name == "any" || name == "all") {
        var_ty.set(key, Ty::Bool());
        // These starting values are the answers for an empty list: true for `all`, false for
        // `any`.
        write_var(key, cur, konst(name == "all" ? 1 : 0, Ty::Bool()));
    } else if (name == "find") {
        var_ty.set(key, Ty::Int());
        // The index stays -1 when no element passes, and found_elem turns that into none.
        write_var(key, cur, konst(-1, Ty::Int()));
    } else {
        out = call("rt.list_new", {name == "map" ? len : konst(0, Ty::Int())}, out_ty);
    }
    Ty t = Ty::Unknown();
    bool ok = true;
    std::string counter = "#k" + std::to_string(++nvars);
    var_ty.set(counter, Ty::Int());
    write_var(counter, cur, konst(0, Ty::Int()));
    int64_t head = new_block(), body = new_block(), exit = new_block(), next = new_block();
    jump(head, {});
    cur = head;
    int64_t i = read_var(counter, head);
    branch(op(Opcode::Lt, {i, len}, Ty::Bool()), body, {}, exit, {});
    seal(body);
    cur = body;
    Val x{op(Opcode::Get, {r.id, i}, e), e};
    auto v = apply_elem(args[0].value, x, tests ? std::optional<Ty>(Ty::Bool()) : std::nullopt, pos);
    if (!v) {
        // Even after a failure the block gets its jump and the loop is completed; the failure is
        // reported only once cur has reached exit.
        ok = false;
        jump(next, {});
    } else if (tests) {
        // hit is the block where something has to be done: the element passed for `filter`, `find`
        // and `any`, but failed for `all`. With `all` and an "is even" test on [2, 4, 5], hit is
        // reached at index 2, writes 0 and leaves the loop.
        int64_t c = convert(*v, Ty::Bool(), pos);
        int64_t hit = new_block();
        // `all` stops at the first element that fails the test.
        if (name == "all")
            branch(c, next, {}, hit, {});
        else
            branch(c, hit, {}, next, {});
        seal(hit);
        cur = hit;
        if (name == "filter") {
            // A shared element is copied, so that the new list and the old one do not hold the
            // same object.
            call(push_entry(e), {out, is_shared_ty(e) ? copy_value(x) : x.id}, Ty::Unit());
            jump(next, {});
        } else {
            write_var(key, cur, name == "find" ? i : konst(name == "any" ? 1 : 0, Ty::Bool()));
            jump(exit, {});
        }
    } else {
        // A function without a result pushes nothing and leaves t unknown, which makes `map` give
        // up below.
        if (v->id >= 0) {
            t = v->ty;
            call(push_entry(t), {out, v->id}, Ty::Unit());
        }
        jump(next, {});
    }
    seal(next);
    cur = next;
    write_var(counter, cur, op(Opcode::Add, {read_var(counter, cur), konst(1, Ty::Int())}, Ty::Int()));
    jump(head, {});
    seal(head);
    // The early jumps from hit also lead to exit, so it is sealed after the body; the reads below
    // then merge the starting value with the one written in hit.
    seal(exit);
    cur = exit;
    if (!ok) return std::nullopt;
    if (name == "any" || name == "all") return Val{read_var(key, cur), Ty::Bool()};
    if (name == "find") {
        // No copy is asked for, so `find` hands out the list's own element.
        return found_elem(r, read_var(key, cur), false, pos);
    }
    if (name == "map") {
        if (t.is_unknown()) {
            broken = true;
            return std::nullopt;
        }
        // `out` was created as a list of unknown elements; its recorded type is corrected to match
        // the returned one.
        vals[out] = Ty::List(t);
        return Val{out, Ty::List(t)};
    }
    return Val{out, r.ty};
}

// Groups the elements by their key in a map that keeps the order in which
// the keys are first met; the table is made on the first element.
OptVal Lower::lower_group_by(const Val& r, const ast::Expr& fn, const ast::Pos& pos) {
    const Ty e = r.ty.e();
    std::string tbl = "#lf" + std::to_string(++nvars);
    var_ty.set(tbl, Ty::Int());
    write_var(tbl, cur, konst(0, Ty::Int()));
    std::optional<Ty> mt;
    bool ok = true;
    // count_loop calls this body once, while the code is being built, and not once per element.
    // That is why mt and ok, set inside, can be read after it.
    count_loop(op(Opcode::Len, {r.id}, Ty::Int()), [&](int64_t i) {
        Val x{op(Opcode::Get, {r.id, i}, e), e};
        auto k = apply_elem(fn, x, std::nullopt, pos);
        if (!k) {
            ok = false;
            return;
        }
        if (k->id < 0) return;
        const Ty kt = k->ty;
        if (kt.tag == TyTag::Float || !is_key_type(kt)) {
            unsupported(pos, "`group_by` with a key of `" + kt.name() + "`");
            ok = false;
            return;
        }
        if (mt && !same_ty(mt->k(), kt)) {
            unsupported(pos, "`group_by` with keys of `" + mt->k().name() + "` and `" + kt.name() + "`");
            ok = false;
            return;
        }
        mt = Ty::Map(kt, Ty::List(e));
        // Enum keys are values that never change in place: no copy.
        int64_t kid = is_scalar_key(kt) || !is_shared_ty(kt) ? k->id : copy_value(*k);
        int64_t xv = is_shared_ty(e) ? copy_value(x) : x.id;
        Val m{group_table(tbl, *mt), *mt};
        if (!map_push_word(m, mt->v(), kid, Val{xv, e}, pos)) ok = false;
    });
    if (!ok) return std::nullopt;
    if (!mt) {
        broken = true;
        return std::nullopt;
    }
    // Asking for the table again covers the empty list: the loop never ran, the word is still 0,
    // and an empty map is made here.
    return Val{group_table(tbl, *mt), *mt};
}

// Returns the table held in the hidden variable and makes it if the word is still 0. It ends in a
// new block, so callers must carry on from cur.
int64_t Lower::group_table(const std::string& tbl, const Ty& mt) {
    int64_t make = new_block(), join = new_block();
    branch(op(Opcode::Eq, {read_var(tbl, cur), konst(0, Ty::Int())}, Ty::Bool()), make, {}, join, {});
    seal(make);
    cur = make;
    // The table is kept as a plain integer word, so the variable can start at 0; the copy at the
    // end gives it back its map type.
    write_var(tbl, cur, op(Opcode::Copy, {new_table(mt)}, Ty::Int()));
    jump(join, {});
    seal(join);
    cur = join;
    return op(Opcode::Copy, {read_var(tbl, cur)}, mt);
}

// The key of every element of r, by the `by:` argument, in a new list.
std::optional<Lower::Keys> Lower::collect_keys(const Val& r, const std::string& name, const std::vector<ast::Arg>& args,
                                               const ast::Pos& pos) {
    const Ty e = r.ty.e();
    if (e.is_unknown()) {
        unsupported(pos, "`." + name + "()` on `" + r.ty.name() + "`");
        return std::nullopt;
    }
    if (args.size() != 1) {
        unsupported(pos, "`." + name + "()` with " + std::to_string(args.size()) + " arguments");
        return std::nullopt;
    }
    const ast::Arg& a = args[0];
    if (!a.label || a.label->name != "by" || !a.param || a.mutable_ || a.moved) {
        unsupported(pos, "`." + name + "()` with this argument");
        return std::nullopt;
    }
    Keys k{op(Opcode::Len, {r.id}, Ty::Int()), -1, Ty::Int()};
    // Keys are stored as bare words whatever their type; k.ty tells the callers how to compare
    // them.
    k.list = call("rt.list_new", {k.len}, Ty::List(Ty::Int()));
    bool ok = true;
    count_loop(k.len, [&](int64_t i) {
        push_scope();
        declare(a.param->name, e, op(Opcode::Get, {r.id, i}, e));
        auto v = lower_value(key_body(a), Ty::Int());
        pop_scope();
        if (!v) {
            ok = false;
            return;
        }
        Ty t = v->ty;
        int64_t w = v->id;
        // Characters and sized integers are widened, so that they take the plain integer route.
        // `u64` is left out, because its upper half would compare as negative numbers.
        if (t.tag == TyTag::Char || (t.is_sized() && t.n != "u64")) {
            w = op(Opcode::Copy, {w}, Ty::Int());
            t = Ty::Int();
        }
        if (!tag_in(t, {TyTag::Int, TyTag::Str, TyTag::Float}) && !is_orderable(t)) {
            unsupported(expr_pos(a.value), "a key of type `" + t.name() + "`");
            ok = false;
            return;
        }
        k.ty = t;
        // One key is pushed per element, in list order, so an index into the keys is also an index
        // into r.
        call(push_entry(t), {k.list, w}, Ty::Unit());
    });
    if (!ok) return std::nullopt;
    return k;
}

OptVal Lower::lower_extreme_by(const Val& r, const std::string& name, const std::vector<ast::Arg>& args,
                               const ast::Pos& pos) {
    // Each key is computed once per element, before any comparison is made.
    auto k = collect_keys(r, name, args, pos);
    if (!k) return std::nullopt;
    int64_t mx = konst(name == "max" ? 1 : 0, Ty::Int());
    int64_t idx;
    if (tag_in(k->ty, {TyTag::Int, TyTag::Str, TyTag::Float})) {
        // The number tells the runtime how to compare the key words: 0 as integers, 1 as strings,
        // 2 as floats. Other key types need a generated less-than.
        int64_t kind = k->ty.tag == TyTag::Str ? 1 : k->ty.tag == TyTag::Float ? 2 : 0;
        idx = call("rt.list_extreme", {k->list, konst(kind, Ty::Int()), mx}, Ty::Int());
    } else {
        idx = call("rt.list_extreme_by", {k->list, key_lt(k->ty), mx}, Ty::Int());
    }
    return found_elem(r, idx, true, pos);
}

// The element at idx as an optional, none when idx is below 0 (nothing
// found); copy makes a shared element a value of its own.
Val Lower::found_elem(const Val& r, int64_t idx, bool copy, const ast::Pos& pos) {
    const Ty e = r.ty.e();
    Ty ot = Ty::Opt(e);
    int64_t found = new_block(), none = new_block(), join = new_block();
    int64_t res = new_value(ot, "");
    blocks[join].params.push_back(res);
    branch(op(Opcode::Le, {konst(0, Ty::Int()), idx}, Ty::Bool()), found, {}, none, {});
    seal(found);
    seal(none);
    cur = found;
    // The element is read only in this block, where idx is known not to be negative.
    Val x{op(Opcode::Get, {r.id, idx}, e), e};
    jump(join, {convert_opt(Val{copy && is_shared_ty(e) ? copy_value(x) : x.id, e}, ot, pos)});
    cur = none;
    // The word 0 is the empty optional.
    jump(join, {konst(0, ot)});
    seal(join);
    cur = join;
    return Val{res, ot};
}

// The less-than of two key words, as a bare code address: the runtime's for
// texts and floats, the generated one of any other ordered type.
int64_t Lower::key_lt(const Ty& kt) {
    std::string lt = kt.tag == TyTag::Str ? "rt.word_lt_str" : kt.tag == TyTag::Float ? "rt.word_lt_float" : lt_fn(kt);
    Ty cmp = Ty::Fn({Ty::Int(), Ty::Int()}, Ty::Bool(), Ty::Unit());
    return emit(packed(-1, Opcode::Fnaddr, {}, 0, 0.0, lt, -1), cmp);
}

OptVal Lower::lower_sorted(const Val& r, const std::string& name, const std::vector<ast::Arg>& args,
                           const ast::Pos& pos) {
    if (name == "min" || name == "max") return lower_extreme_by(r, name, args, pos);
    auto k = collect_keys(r, name, args, pos);
    if (!k) return std::nullopt;
    const Ty e = r.ty.e();
    int64_t len = k->len;
    int64_t keys = k->list;
    Ty kt = k->ty;
    int64_t perm;
    if (kt.tag == TyTag::Int || kt.is_unknown()) {
        perm = call("rt.sort_perm", {keys}, Ty::List(Ty::Int()));
    } else {
        perm = call("rt.sort_perm_by", {keys, key_lt(kt)}, Ty::List(Ty::Int()));
    }
    int64_t out = call("rt.list_new", {len}, r.ty);
    count_loop(len, [&](int64_t i) {
        // perm[i] is the old index of the element that belongs at place i: keys [30, 10, 20] give
        // [1, 2, 0], so out becomes r[1], r[2], r[0].
        int64_t j = op(Opcode::Get, {perm, i}, Ty::Int());
        Val x{op(Opcode::Get, {r.id, j}, e), e};
        // Only `sorted` copies, since its result lives beside r. The in-place sort puts the same
        // elements back into r.
        int64_t w = name == "sorted" && is_shared_ty(e) ? copy_value(x) : x.id;
        call(push_entry(e), {out, w}, Ty::Unit());
    });
    if (name == "sorted") return Val{out, r.ty};
    // The write-back waits until out is complete; storing into r during the first loop would
    // overwrite elements still to be read.
    count_loop(len, [&](int64_t i) { emit_void(packed(-1, Opcode::Set, {r.id, i, op(Opcode::Get, {out, i}, e)}, 0, 0.0, "", -1)); });
    return Val{-1, Ty::Unit()};
}

}  // namespace zyl::mir
