// Function values: a named function used as a value, indirect calls, and
// the list methods that take an element or key function (`map`, `filter`,
// `any`, `all`, `find`, `sort` and `sorted` by a key).
#include "mir/lower/calls/closures.hpp"
#include "mir/lower/data/equality.hpp"
#include "mir/lower/errors/errors.hpp"
#include "mir/lower/system/ffi.hpp"
#include "mir/lower/collections/flat.hpp"
#include "mir/lower/collections/lists.hpp"
#include "mir/lower/conc/tasks.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/core/rules.hpp"
#include "mir/lower/collections/maps.hpp"
#include "mir/lower/data/structs.hpp"
#include "mir/lower/core/tree.hpp"
#include "mir/lower/core/types.hpp"
#include "mir/lower/own/unique.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

// A named function as a value: an environment of one word whose code is a
// forwarding function that drops the environment.
OptVal fn_name_value(Lower& lw, const std::string& name, const ast::Pos& pos) {
    return fn_key_value(lw, resolve_fn_key(lw, name), name, pos);
}

OptVal fn_key_value(Lower& lw, const std::string& key, const std::string& name, const ast::Pos& pos) {
    const Sig* found = lw.sigs.find(key);
    if (!found) return std::nullopt;
    Sig sig = *found;
    if (lw.in_rt) return Val{lw.emit(packed(-1, Opcode::Fnaddr, {}, 0, 0.0, key, -1), Ty::Int()), Ty::Int()};
    // Its callbacks and extra arguments are made at the call site, which a
    // call through a value doesn't have.
    if (needs_c_call(lw, key))
        return lw.unsupported(pos, "`" + name + "` as a value: a C function that takes a callback or a variable "
                                   "argument list is called by its name");
    Ty ft = Ty::Fn(sig.params, sig.ret, sig.fails ? lw.call_errs.get_or(key, Ty::Unknown()) : Ty::Unit());
    std::string wrapper = "fnv#" + key;
    if (!lw.local_fn_names.has(wrapper)) {
        lw.local_fn_names.add(wrapper);
        FnState outer = save_fn(lw);
        size_t before = lw.funcs.size();
        std::vector<Ty> all{Ty::Int()};
        all.insert(all.end(), sig.params.begin(), sig.params.end());
        Ids entry = begin_nested(lw, wrapper, sig.ret, all, false);
        Ids args(entry.begin() + 1, entry.end());
        int64_t r = lw.call(key, args, sig.ret);
        lw.finish(return_of(sig.ret.is_unit() ? -1 : r));
        lw.end_fn(wrapper, pos);
        restore_fn(lw, outer);
        if (!nested_made(lw, wrapper, pos, before)) return std::nullopt;
    }
    return closure_object(lw, wrapper, {}, ft);
}

OptVal icall_vals(Lower& lw, const Val& f, const Ids& args, const ast::Pos& pos) {
    Ids ops = icall_head(lw, f);
    ops.insert(ops.end(), args.begin(), args.end());
    int64_t word = (lw.file << 44) | (int64_t(pos.line) << 20) | pos.col;
    int64_t site = lw.add_site(RULE_CALL, SiteKind::Call, lw.fn_name, pos);
    Inst i = packed(-1, Opcode::Icall, ops, lw.in_rt ? 0 : word, 0.0, "", site);
    const Ty& r = f.ty.ret();
    if (r.is_unit()) {
        lw.emit_void(i);
        return Val{-1, Ty::Unit()};
    }
    return Val{lw.emit(i, r), r};
}

// A counted loop over 0 .. n - 1 through a hidden counter, so that the
// body may read and write the function's variables.
void count_loop(Lower& lw, int64_t n, const std::function<void(int64_t)>& body) {
    std::string counter = "#k" + std::to_string(++lw.nvars);
    lw.var_ty.set(counter, Ty::Int());
    lw.write_var(counter, lw.cur, lw.konst(0, Ty::Int()));
    int64_t head = lw.new_block(), in = lw.new_block(), exit = lw.new_block();
    lw.jump(head, {});
    lw.cur = head;
    int64_t i = lw.read_var(counter, head);
    lw.branch(lw.op(Opcode::Lt, {i, n}, Ty::Bool()), in, {}, exit, {});
    lw.seal(in);
    lw.cur = in;
    body(i);
    if (!lw.done()) {
        lw.write_var(counter, lw.cur, lw.op(Opcode::Add, {lw.read_var(counter, lw.cur), lw.konst(1, Ty::Int())}, Ty::Int()));
        lw.jump(head, {});
    }
    lw.seal(head);
    lw.seal(exit);
    lw.cur = exit;
}

// ---- Element functions ----

namespace {

// A value that cannot hold a record: numbers and texts.
bool flat_leaf_value(const Ty& t) {
    return tag_in(t, {TyTag::Int, TyTag::Float, TyTag::Bool, TyTag::Str, TyTag::Bytes, TyTag::U8, TyTag::Char,
                      TyTag::F32, TyTag::Sized});
}

const ast::Expr& key_body(const ast::Arg& a) {
    if (a.value.kind() == ast::Expr::Kind::Closure) return *std::get<ast::Expr::Closure>(a.value.v).body;
    return a.value;
}

}  // namespace

// One element function applied to x: a one-parameter literal is inlined
// with its parameter bound to x, any other function value is called.
OptVal apply_elem(Lower& lw, const ast::Expr& fn, const Val& x, const std::optional<Ty>& want, const ast::Pos& pos) {
    if (fn.kind() == ast::Expr::Kind::Closure) {
        const auto& c = std::get<ast::Expr::Closure>(fn.v);
        if (c.params.size() == 1 && !c.params[0].ty) {
            auto handles = std::exchange(lw.tk.elem_handles, std::nullopt);
            lw.push_scope();
            std::string key = lw.declare(c.params[0].name, x.ty, x.id);
            if (handles) declare_handle(lw, key, *handles);
            auto v = lw.lower_value(*c.body, want);
            lw.pop_scope();
            lw.tk.elem_handles = handles;
            return v;
        }
    }
    auto f = lw.lower_value(fn, Ty::Fn({x.ty}, want ? *want : Ty::Unknown(), Ty::Unit()));
    if (!f) return std::nullopt;
    if (!f->ty.is_fn() || f->ty.params().size() != 1)
        return lw.unsupported(pos, "a `" + f->ty.name() + "` as an element function");
    return icall_vals(lw, *f, {lw.convert(x, f->ty.params()[0], pos)}, pos);
}

OptVal lower_list_fn(Lower& lw, const Val& r, const std::string& name, const std::vector<ast::Arg>& args,
                            const ast::Pos& pos) {
    if (args.size() != 1 || args[0].label) return lw.unsupported(pos, "`." + name + "()` with these arguments");
    const Ty e = r.ty.e();
    if (e.is_unknown()) return lw.unsupported(pos, "`." + name + "()` on `" + r.ty.name() + "`");
    // Refused before the loop, so no half-built walk is left behind.
    if (name == "find" && !has_optional_form(e)) return lw.unsupported(pos, "an optional `" + e.name() + "`");
    if (name == "group_by") return lower_group_by(lw, r, args[0].value, pos);
    bool tests = name != "map";
    // `filter` and `map` of in-place records read each where it lies: what
    // filter keeps is a copy of the record's words, and a map whose values
    // could hold the record itself boxes the records again (below).
    auto keep = (name == "filter" || name == "map") && lw.opts.on("flatkeep") ? flat_struct_of(lw, e) : std::nullopt;
    int64_t len = lw.op(Opcode::Len, {r.id}, Ty::Int());
    std::string key = "#lf" + std::to_string(++lw.nvars);
    Ty out_ty = name == "map" ? Ty::List(Ty::Unknown()) : r.ty;
    int64_t out = -1;
    int64_t made_in = -1;
    size_t made_at = 0;
    if (name == "any" || name == "all") {
        lw.var_ty.set(key, Ty::Bool());
        lw.write_var(key, lw.cur, lw.konst(name == "all" ? 1 : 0, Ty::Bool()));
    } else if (name == "find") {
        lw.var_ty.set(key, Ty::Int());
        lw.write_var(key, lw.cur, lw.konst(-1, Ty::Int()));
    } else if (keep && name == "filter") {
        int64_t eb = lw.konst(8 * (int64_t)flat_slots(lw, *keep).size(), Ty::Int());
        out = lw.call(flat_has_refs(lw, *keep) ? "rt.flat_new_refs" : "rt.flat_new", {lw.konst(0, Ty::Int()), eb}, out_ty);
    } else {
        out = lw.call(list_new_entry(lw, out_ty), {name == "map" ? len : lw.konst(0, Ty::Int())}, out_ty);
        made_in = lw.cur;
        made_at = lw.blocks[lw.cur].insts.size() - 1;
    }
    Ty t = Ty::Unknown();
    bool ok = true;
    std::string counter = "#k" + std::to_string(++lw.nvars);
    lw.var_ty.set(counter, Ty::Int());
    lw.write_var(counter, lw.cur, lw.konst(0, Ty::Int()));
    int64_t head = lw.new_block(), body = lw.new_block(), exit = lw.new_block(), next = lw.new_block();
    lw.jump(head, {});
    lw.cur = head;
    int64_t i = lw.read_var(counter, head);
    lw.branch(lw.op(Opcode::Lt, {i, len}, Ty::Bool()), body, {}, exit, {});
    lw.seal(body);
    lw.cur = body;
    // A test that only reads the element reads an in-place record where it
    // lies; `filter` and `map` keep what they are given, so they box it.
    bool reads = name == "any" || name == "all" || name == "find";
    Val x{(reads && lw.opts.on("flatfind")) || keep ? list_elem_in_range(lw, r.id, i, e) : lw.op(Opcode::Get, {r.id, i}, e), e};
    auto v = apply_elem(lw, args[0].value, x, tests ? std::optional<Ty>(Ty::Bool()) : std::nullopt, pos);
    if (!v) {
        ok = false;
        lw.jump(next, {});
    } else if (tests) {
        int64_t c = lw.convert(*v, Ty::Bool(), pos);
        int64_t hit = lw.new_block();
        // `all` stops at the first element that fails the test.
        if (name == "all")
            lw.branch(c, next, {}, hit, {});
        else
            lw.branch(c, hit, {}, next, {});
        lw.seal(hit);
        lw.cur = hit;
        if (name == "filter" && keep) {
            flat_push_copy(lw, out, *keep, x.id, true);
            lw.jump(next, {});
        } else if (name == "filter") {
            lw.call(push_entry(e), {out, is_shared_ty(e) ? copy_value(lw, x) : x.id}, Ty::Unit());
            lw.jump(next, {});
        } else {
            lw.write_var(key, lw.cur, name == "find" ? i : lw.konst(name == "any" ? 1 : 0, Ty::Bool()));
            lw.jump(exit, {});
        }
    } else {
        if (v->id >= 0) {
            t = v->ty;
            if (auto ts = lw.opts.on("flatkeep") ? flat_struct_of(lw, t) : std::nullopt) {
                // Values kept in place themselves take the record's words;
                // nested values are copied, as the value may be x itself.
                int64_t src = flat_deep(lw, *ts) ? copy_value(lw, *v) : v->id;
                flat_push_value(lw, Val{out, Ty::List(t)}, *ts, Val{src, t}, nullptr);
            } else {
                // A body that names a place (`|e| e`, `|e| e.tags`) gives the
                // list's own value: the mapped list keeps a copy of it.
                bool lit = args[0].value.kind() == ast::Expr::Kind::Closure;
                const ast::Expr* body = lit ? &*std::get<ast::Expr::Closure>(args[0].value.v).body : nullptr;
                if (is_shared_ty(t) && body) v->id = lw.copy_if_place(*body, *v);
                // So too an optional (`|e| if e.x > 0 then e else none`).
                if (t.tag == TyTag::Opt && is_shared_ty(t.t()) && !is_uniq(lw, t.t()) && body && gives_place(*body))
                    v->id = copy_present(lw, *v);
                bool wraps = tag_in(t, {TyTag::Opt, TyTag::Enum, TyTag::List, TyTag::Tuple, TyTag::Struct}) &&
                             lw.opts.on("flatwrap");
                if (keep && !flat_leaf_value(t) && !wraps) {
                    if (lw.flat.explain)
                        lw.flat.cause = "`" + lw.fn_name + "` maps a list of them to values that may hold them (`.map()`)";
                    flat_box(lw, *keep);
                }
                lw.call(push_entry(t), {out, v->id}, Ty::Unit());
            }
        }
        lw.jump(next, {});
    }
    lw.seal(next);
    lw.cur = next;
    lw.write_var(counter, lw.cur, lw.op(Opcode::Add, {lw.read_var(counter, lw.cur), lw.konst(1, Ty::Int())}, Ty::Int()));
    lw.jump(head, {});
    lw.seal(head);
    lw.seal(exit);
    lw.cur = exit;
    if (!ok) return std::nullopt;
    if (name == "any" || name == "all") return Val{lw.read_var(key, lw.cur), Ty::Bool()};
    // What `find` gives is a value of its own: a later change to the
    // element must not show through it.
    if (name == "find") return found_elem(lw, r, lw.read_var(key, lw.cur), true, pos);
    if (name == "map") {
        if (t.is_unknown()) {
            lw.broken = true;
            return std::nullopt;
        }
        lw.vals[out] = Ty::List(t);
        // Known only now: a list of narrow numbers gets storage of their
        // width, which the collector never scans.
        Inst& made = lw.blocks[made_in].insts[made_at];
        if (t.elem_bytes() < 8 && made.opcode == Opcode::Call && made.name == "rt.list_new" && made.dst == out)
            made.name = list_new_entry(lw, Ty::List(t));
        return Val{out, Ty::List(t)};
    }
    return Val{out, r.ty};
}

// Groups the elements by their key in a map that keeps the order in which
// the keys are first met; the table is made on the first element.
OptVal lower_group_by(Lower& lw, const Val& r, const ast::Expr& fn, const ast::Pos& pos) {
    const Ty e = r.ty.e();
    std::string tbl = "#lf" + std::to_string(++lw.nvars);
    lw.var_ty.set(tbl, Ty::Int());
    lw.write_var(tbl, lw.cur, lw.konst(0, Ty::Int()));
    std::optional<Ty> mt;
    bool ok = true;
    count_loop(lw, lw.op(Opcode::Len, {r.id}, Ty::Int()), [&](int64_t i) {
        Val x{lw.op(Opcode::Get, {r.id, i}, e), e};
        auto k = apply_elem(lw, fn, x, std::nullopt, pos);
        if (!k) {
            ok = false;
            return;
        }
        if (k->id < 0) return;
        const Ty kt = k->ty;
        if (kt.tag == TyTag::Float || !is_key_type(lw, kt)) {
            lw.unsupported(pos, "`group_by` with a key of `" + kt.name() + "`");
            ok = false;
            return;
        }
        if (mt && !same_ty(mt->k(), kt)) {
            lw.unsupported(pos, "`group_by` with keys of `" + mt->k().name() + "` and `" + kt.name() + "`");
            ok = false;
            return;
        }
        mt = Ty::Map(kt, Ty::List(e));
        // Enum keys are values that never change in place: no copy.
        int64_t kid = is_scalar_key(kt) || !is_shared_ty(kt) ? k->id : copy_value(lw, *k);
        int64_t xv = is_shared_ty(e) ? copy_value(lw, x) : x.id;
        Val m{group_table(lw, tbl, *mt), *mt};
        if (!map_push_word(lw, m, mt->v(), kid, Val{xv, e}, pos)) ok = false;
    });
    if (!ok) return std::nullopt;
    if (!mt) {
        lw.broken = true;
        return std::nullopt;
    }
    return Val{group_table(lw, tbl, *mt), *mt};
}

int64_t group_table(Lower& lw, const std::string& tbl, const Ty& mt) {
    int64_t make = lw.new_block(), join = lw.new_block();
    lw.branch(lw.op(Opcode::Eq, {lw.read_var(tbl, lw.cur), lw.konst(0, Ty::Int())}, Ty::Bool()), make, {}, join, {});
    lw.seal(make);
    lw.cur = make;
    lw.write_var(tbl, lw.cur, lw.op(Opcode::Copy, {new_table(lw, mt)}, Ty::Int()));
    lw.jump(join, {});
    lw.seal(join);
    lw.cur = join;
    return lw.op(Opcode::Copy, {lw.read_var(tbl, lw.cur)}, mt);
}

// The key of every element of r, by the `by:` argument, in a new list.
std::optional<Keys> collect_keys(Lower& lw, const Val& r, const std::string& name, const std::vector<ast::Arg>& args,
                                               const ast::Pos& pos) {
    const Ty e = r.ty.e();
    if (e.is_unknown()) {
        lw.unsupported(pos, "`." + name + "()` on `" + r.ty.name() + "`");
        return std::nullopt;
    }
    if (args.size() != 1) {
        lw.unsupported(pos, "`." + name + "()` with " + std::to_string(args.size()) + " arguments");
        return std::nullopt;
    }
    const ast::Arg& a = args[0];
    if (!a.label || a.label->name != "by" || !a.param || a.mutable_ || a.moved) {
        lw.unsupported(pos, "`." + name + "()` with this argument");
        return std::nullopt;
    }
    // A sort by a tuple of whole numbers and texts keeps each key as its words
    // side by side, so that no tuple stays behind per element (`tuplekey`).
    const bool tuple_words = (name == "sort" || name == "sorted") && lw.opts.on("tuplekey");
    const auto* lit = std::get_if<ast::Expr::TupleLit>(&key_body(a).v);
    Keys k{lw.op(Opcode::Len, {r.id}, Ty::Int()), -1, Ty::Int()};
    int64_t room = tuple_words && lit ? lw.op(Opcode::Mul, {k.len, lw.konst((int64_t)lit->items.size(), Ty::Int())}, Ty::Int()) : k.len;
    k.list = lw.call("rt.list_new", {room}, Ty::List(Ty::Int()));
    bool ok = true;
    auto word_like = [](const Ty& t) {
        return t.tag == TyTag::Int || t.tag == TyTag::Char || t.tag == TyTag::Str || (t.is_sized() && !t.is_sized(IntKind::U64));
    };
    count_loop(lw, k.len, [&](int64_t i) {
        lw.push_scope();
        // An in-place record is read where it lies: a key that keeps it
        // (a struct key pushed to the list of keys) still boxes it.
        int64_t x = lw.opts.on("flatsort") ? list_elem_in_range(lw, r.id, i, e) : lw.op(Opcode::Get, {r.id, i}, e);
        lw.declare(a.param->name, e, x);
        // The key's type is the body's own: an `if` choosing texts is a text key.
        auto v = lw.lower_value(key_body(a), std::nullopt);
        lw.pop_scope();
        if (!v) {
            ok = false;
            return;
        }
        Ty t = v->ty;
        int64_t w = v->id;
        if (tuple_words && t.tag == TyTag::Tuple && t.ts.size() >= 2 && t.ts.size() < 63 &&
            std::all_of(t.ts.begin(), t.ts.end(), word_like)) {
            k.texts = 0;
            for (size_t j = 0; j < t.ts.size(); j++) {
                int64_t x = load(lw, w, (int64_t)j, t.ts[j]);
                if (t.ts[j].tag == TyTag::Str) k.texts |= int64_t(1) << j;
                else if (t.ts[j].tag != TyTag::Int) x = lw.op(Opcode::Copy, {x}, Ty::Int());
                lw.call(push_entry(t.ts[j].tag == TyTag::Str ? t.ts[j] : Ty::Int()), {k.list, x}, Ty::Unit());
            }
            k.ty = t;
            k.width = (int64_t)t.ts.size();
            return;
        }
        if (t.tag == TyTag::Char || (t.is_sized() && !t.is_sized(IntKind::U64))) {
            w = lw.op(Opcode::Copy, {w}, Ty::Int());
            t = Ty::Int();
        }
        // A u64 with its top bit flipped orders as a signed word; an f32
        // is held as a float.
        if (t.is_sized(IntKind::U64)) {
            w = lw.op(Opcode::Bxor, {w, lw.konst(INT64_MIN, Ty::Int())}, Ty::Int());
            t = Ty::Int();
        }
        if (t.tag == TyTag::F32) t = Ty::Float();
        if (!tag_in(t, {TyTag::Int, TyTag::Str, TyTag::Float}) && !is_orderable(lw, t)) {
            lw.unsupported(expr_pos(a.value), "a key of type `" + t.name() + "`");
            ok = false;
            return;
        }
        k.ty = t;
        lw.call(push_entry(t), {k.list, w}, Ty::Unit());
    });
    if (!ok) return std::nullopt;
    return k;
}

OptVal lower_extreme_by(Lower& lw, const Val& r, const std::string& name, const std::vector<ast::Arg>& args,
                               const ast::Pos& pos) {
    if (!has_optional_form(r.ty.e())) return lw.unsupported(pos, "an optional `" + r.ty.e().name() + "`");
    auto k = collect_keys(lw, r, name, args, pos);
    if (!k) return std::nullopt;
    int64_t mx = lw.konst(name == "max" ? 1 : 0, Ty::Int());
    int64_t idx;
    if (tag_in(k->ty, {TyTag::Int, TyTag::Str, TyTag::Float})) {
        int64_t kind = k->ty.tag == TyTag::Str ? 1 : k->ty.tag == TyTag::Float ? 2 : 0;
        idx = lw.call("rt.list_extreme", {k->list, lw.konst(kind, Ty::Int()), mx}, Ty::Int());
    } else {
        idx = lw.call("rt.list_extreme_by", {k->list, key_lt(lw, k->ty), mx}, Ty::Int());
    }
    return found_elem(lw, r, idx, true, pos);
}

// The element at idx as an optional, none when idx is below 0 (nothing
// found); copy makes a shared element a value of its own.
OptVal found_elem(Lower& lw, const Val& r, int64_t idx, bool copy, const ast::Pos& pos) {
    const Ty e = r.ty.e();
    if (!has_optional_form(e)) return lw.unsupported(pos, "an optional `" + e.name() + "`");
    return found_or_none(lw, idx, Ty::Opt(e), pos, [&]() {
        // An in-place record is read where it lies and copied out (every
        // caller asks for a copy of a shared element).
        bool flat = copy && lw.opts.on("flatfind") && flat_struct_of(lw, e);
        Val x{flat ? list_elem_in_range(lw, r.id, idx, e) : lw.op(Opcode::Get, {r.id, idx}, e), e};
        return Val{copy && is_shared_ty(e) ? copy_value(lw, x) : x.id, e};
    });
}

// `some(found())` when idx is at least 0, else none: found() is lowered only
// on the branch that found something.
Val found_or_none(Lower& lw, int64_t idx, const Ty& ot, const ast::Pos& pos, const std::function<Val()>& found_val) {
    int64_t found = lw.new_block(), none = lw.new_block(), join = lw.new_block();
    int64_t res = lw.new_value(ot, "");
    lw.blocks[join].params.push_back(res);
    lw.branch(lw.op(Opcode::Le, {lw.konst(0, Ty::Int()), idx}, Ty::Bool()), found, {}, none, {});
    lw.seal(found);
    lw.seal(none);
    lw.cur = found;
    lw.jump(join, {convert_opt(lw, found_val(), ot, pos)});
    lw.cur = none;
    lw.jump(join, {lw.konst(0, ot)});
    lw.seal(join);
    lw.cur = join;
    return Val{res, ot};
}

// The less-than of two key words, as a bare code address: the runtime's for
// texts and floats, the generated one of any other ordered type.
int64_t key_lt(Lower& lw, const Ty& kt) {
    std::string lt = kt.tag == TyTag::Str ? "rt.word_lt_str" : kt.tag == TyTag::Float ? "rt.word_lt_float" : lt_fn(lw, kt);
    Ty cmp = Ty::Fn({Ty::Int(), Ty::Int()}, Ty::Bool(), Ty::Unit());
    return lw.emit(packed(-1, Opcode::Fnaddr, {}, 0, 0.0, lt, -1), cmp);
}

void flat_push_copy(Lower& lw, int64_t out, const std::string& s, int64_t at, bool deep) {
    const auto slots = flat_slots(lw, s);
    Ids words;
    for (size_t k = 0; k < slots.size(); k++) {
        int64_t w = load(lw, at, (int64_t)k, slots[k].second);
        if (deep && is_shared_ty(slots[k].second)) w = copy_value(lw, Val{w, slots[k].second});
        words.push_back(w);
    }
    int64_t eb = lw.konst(8 * (int64_t)slots.size(), Ty::Int());
    int64_t to = lw.call(flat_has_refs(lw, s) ? "rt.flat_push_refs" : "rt.flat_push", {out, eb}, flat_ty(lw, s));
    for (size_t k = 0; k < slots.size(); k++)
        store(lw, to, (int64_t)k, words[k]);
}

namespace {

// A list that the lowering made for itself and reads no more.
void release_list(Lower& lw, int64_t l) {
    if (lw.opts.on("sortfree")) lw.call("rt.list_release", {l}, Ty::Unit());
}


// The records of an in-place list in the order of perm, in new in-place
// storage: a sorted list copies only its records' nested values, and a
// sort in place moves the words back.
OptVal flat_sorted(Lower& lw, const Val& r, const std::string& name, const std::string& s, int64_t len, int64_t perm) {
    int64_t eb = lw.konst(8 * (int64_t)flat_slots(lw, s).size(), Ty::Int());
    int64_t out = lw.call(flat_has_refs(lw, s) ? "rt.flat_new_refs" : "rt.flat_new", {len, eb}, r.ty);
    count_loop(lw, len, [&](int64_t i) {
        flat_push_copy(lw, out, s, flat_at(lw, r.id, lw.op(Opcode::Get, {perm, i}, Ty::Int()), s, -1), name == "sorted");
    });
    release_list(lw, perm);
    if (name == "sorted") return Val{out, r.ty};
    count_loop(lw, len, [&](int64_t i) { flat_fill(lw, flat_at(lw, r.id, i, s, -1), flat_at(lw, out, i, s, -1), s); });
    release_list(lw, out);
    return Val{-1, Ty::Unit()};
}

}  // namespace

OptVal lower_sorted(Lower& lw, const Val& r, const std::string& name, const std::vector<ast::Arg>& args,
                           const ast::Pos& pos) {
    if (name == "min" || name == "max") return lower_extreme_by(lw, r, name, args, pos);
    auto k = collect_keys(lw, r, name, args, pos);
    if (!k) return std::nullopt;
    const Ty e = r.ty.e();
    int64_t len = k->len;
    int64_t keys = k->list;
    Ty kt = k->ty;
    int64_t perm;
    if (k->width > 1) {
        perm = lw.call("rt.sort_perm_lex", {keys, lw.konst(k->width, Ty::Int()), lw.konst(k->texts, Ty::Int())},
                       Ty::List(Ty::Int()));
    } else if (lw.opts.on("keyprefix") && (kt.tag == TyTag::Int || kt.tag == TyTag::Str)) {
        int64_t texts = lw.konst(kt.tag == TyTag::Str ? 1 : 0, Ty::Bool());
        perm = lw.call("rt.sort_perm_words", {keys, texts}, Ty::List(Ty::Int()));
    } else if (kt.tag == TyTag::Int || kt.is_unknown()) {
        perm = lw.call("rt.sort_perm", {keys}, Ty::List(Ty::Int()));
    } else {
        perm = lw.call("rt.sort_perm_by", {keys, key_lt(lw, kt)}, Ty::List(Ty::Int()));
    }
    release_list(lw, keys);
    if (auto s = lw.opts.on("flatsort") ? flat_list_struct(lw, r.ty) : std::nullopt) return flat_sorted(lw, r, name, *s, len, perm);
    int64_t out = lw.call(list_new_entry(lw, r.ty), {len}, r.ty);
    count_loop(lw, len, [&](int64_t i) {
        int64_t j = lw.op(Opcode::Get, {perm, i}, Ty::Int());
        Val x{lw.op(Opcode::Get, {r.id, j}, e), e};
        int64_t w = name == "sorted" && is_shared_ty(e) ? copy_value(lw, x) : x.id;
        lw.call(push_entry(e), {out, w}, Ty::Unit());
    });
    release_list(lw, perm);
    if (name == "sorted") return Val{out, r.ty};
    count_loop(lw, len, [&](int64_t i) { lw.emit_void(packed(-1, Opcode::Set, {r.id, i, lw.op(Opcode::Get, {out, i}, e)}, 0, 0.0, "", -1)); });
    release_list(lw, out);
    return Val{-1, Ty::Unit()};
}

}  // namespace zyl::mir
