// The list methods that read a list (`is_empty`, `join`, `get`, `concat`),
// the routing of the rest, the lists built from a list (`chunks`,
// `windows`, `flatten`), and the reads that need a way out when there is no
// element: the `pop` statement and `else` after a read that may find none.
#include "mir/lower/errors/errors.hpp"
#include "mir/lower/collections/flat.hpp"
#include "mir/lower/collections/lists.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/core/rules.hpp"
#include "mir/lower/collections/maps.hpp"
#include "mir/lower/conc/tasks.hpp"
#include "mir/lower/system/oscalls.hpp"
#include "mir/lower/text/strings.hpp"
#include "mir/lower/data/structs.hpp"
#include "mir/lower/core/types.hpp"
#include "mir/lower/data/tuples.hpp"
#include "mir/lower/own/unique.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

namespace {

bool deep_elem(const Ty& t) {
    return tag_in(t, {TyTag::List, TyTag::Map, TyTag::Set, TyTag::Struct, TyTag::Tuple, TyTag::Any});
}

const ast::Expr::Method* method_call(const ast::Expr& e, std::initializer_list<const char*> names) {
    if (e.kind() != ast::Expr::Kind::Method) return nullptr;
    const auto& m = std::get<ast::Expr::Method>(e.v);
    for (const char* n : names)
        if (m.name == n) return &m;
    return nullptr;
}

}  // namespace

// The wanted type of argument k of a list method.
std::optional<Ty> list_arg_want(const Ty& list, const std::string& name, size_t k) {
    const Ty& e = list.e();
    if (name == "push" || name == "contains" || name == "index_of" || (name == "insert" && k == 1)) return e;
    if (name == "extend" || name == "concat") return list;
    if (name == "join") return Ty::Str();
    return Ty::Int();
}

OptVal list_method_more(Lower& lw, const Ty& e, const Val& r, const std::string& name, const ast::Pos& pos,
                               const std::vector<Val>& vs, const std::vector<ast::Arg>& written) {
    if (name == "is_empty" && vs.empty())
        return Val{lw.op(Opcode::Eq, {lw.op(Opcode::Len, {r.id}, Ty::Int()), lw.konst(0, Ty::Int())}, Ty::Bool()), Ty::Bool()};
    if (name == "join" && vs.size() == 1 && vs[0].ty.tag == TyTag::Str) {
        if (e.tag == TyTag::Str) return Val{lw.call("rt.list_join", {r.id, vs[0].id}, Ty::Str()), Ty::Str()};
        if (e.tag == TyTag::Char) return Val{lw.call("rt.list_join_chars", {r.id, vs[0].id}, Ty::Str()), Ty::Str()};
        int64_t kind = e.tag == TyTag::Int ? 0 : e.tag == TyTag::Float ? 1 : e.tag == TyTag::Bool ? 2 : -1;
        if (kind >= 0)
            return Val{lw.call("rt.list_join_text", {r.id, vs[0].id, lw.konst(kind, Ty::Int())}, Ty::Str()), Ty::Str()};
    }
    if (name == "get" && vs.size() == 1) {
        int64_t i = lw.convert(vs[0], Ty::Int(), pos);
        int64_t n = lw.op(Opcode::Len, {r.id}, Ty::Int());
        int64_t low = lw.op(Opcode::Le, {lw.konst(0, Ty::Int()), i}, Ty::Bool());
        int64_t high = lw.op(Opcode::Lt, {i, n}, Ty::Bool());
        // Both tests are plain comparisons, so both may run before the read.
        return opt_at(lw, r, lw.op(Opcode::Select, {low, high, lw.konst(0, Ty::Bool())}, Ty::Bool()), i, e, false, pos);
    }
    if (name == "concat" && vs.size() == 1) {
        if (!same_ty(vs[0].ty, r.ty))
            return lw.unsupported(pos, "`.concat()` of a `" + vs[0].ty.name() + "` onto a `" + r.ty.name() + "`");
        // In-place records are copied word by word onto a copy of the
        // receiver; other records and lists in the result are its own, as
        // in any copy of a list (a shallow copy shared them with it).
        // With the word off, the runtime's copy boxes in-place records.
        auto s = flat_struct_of(lw, e);
        if (s && lw.opts.on("flatconcat")) {
            Val c{copy_value(lw, r), r.ty};
            flat_list_edit(lw, c, e, *s, "extend", pos, written, vs);
            return c;
        }
        int64_t c = is_shared_ty(e) && !s ? copy_value(lw, r) : lw.call("rt.list_copy", {r.id, width_of(lw, e)}, r.ty);
        int64_t ys = lw.copy_if_place(written[0].value, vs[0]);
        lw.call("rt.list_extend", {c, ys, width_of(lw, e)}, Ty::Unit());
        return Val{c, r.ty};
    }
    if (is_list_edit(name)) return lower_list_edit(lw, r, e, name, pos, written, vs);
    return lw.unsupported(pos, "`." + name + "()` on `" + r.ty.name() + "`");
}

OptVal lower_list_build(Lower& lw, const Val& r, const Ty& e, const std::string& name, const ast::Pos& pos,
                               const std::vector<Val>& vs) {
    bool runs = name == "chunks" || name == "windows";
    if (vs.size() != (runs ? 1u : 0u)) return lw.unsupported(pos, "`." + name + "()` with these arguments");
    if (runs) {
        int64_t n = lw.convert(vs[0], Ty::Int(), pos);
        int64_t fail = lw.new_block();
        check(lw, lw.op(Opcode::Le, {lw.konst(1, Ty::Int()), n}, Ty::Bool()), fail);
        int64_t pass = lw.cur;
        lw.seal(fail);
        lw.cur = fail;
        int64_t site = lw.add_site(RULE_RUNS, SiteKind::Runs, name, pos);
        lw.emit_void(packed(-1, Opcode::Trap, {n, n}, 19, 0.0, name, site));
        lw.finish(unreachable_term());
        lw.cur = pass;
        if (auto s = lw.opts.on("flatruns") ? flat_struct_of(lw, e) : std::nullopt)
            return flat_runs(lw, r, *s, n, name == "windows");
        Ty want = Ty::List(r.ty);
        int64_t flag = lw.konst(name == "windows" ? 1 : 0, Ty::Int());
        int64_t v = lw.call("rt.list_runs", {r.id, n, flag, width_of(lw, e)}, want);
        if (deep_elem(e)) v = copy_value(lw, Val{v, want});
        return Val{v, want};
    }
    if (name == "flatten") {
        if (e.tag != TyTag::List) return lw.unsupported(pos, "`.flatten()` on `" + r.ty.name() + "`");
        if (auto s = lw.opts.on("flatruns") ? flat_struct_of(lw, e.e()) : std::nullopt) return flat_flatten(lw, r, *s);
        int64_t v = lw.call("rt.list_flatten", {r.id, width_of(lw, e.e())}, e);
        if (deep_elem(e.e())) v = copy_value(lw, Val{v, e});
        return Val{v, e};
    }
    if (tag_in(e, {TyTag::Int, TyTag::Str, TyTag::Char, TyTag::Sized})) {
        // One runtime count over words; narrow unsigned elements widen exactly.
        Ty mt = Ty::Map(e, Ty::Int());
        return Val{lw.call("rt.map_counts", {kind_val(lw, e), widen_list(lw, r, e)}, mt), mt};
    }
    return counts_loop(lw, r, e, pos);
}

// `counts` of other key types: `for x in s: m[x] += 1`, lowered as source
// code, so each key hashes and compares as the map's own keys do.
OptVal counts_loop(Lower& lw, const Val& r, const Ty& e, const ast::Pos& pos) {
    if (!is_key_type(lw, e) && e.tag != TyTag::Bool) return lw.unsupported(pos, "`.counts()` on `" + r.ty.name() + "`");
    Ty mt = Ty::Map(e, Ty::Int());
    lw.nvars++;
    std::string tag = "#cnt" + std::to_string(lw.nvars);
    std::string s = tag + "s", m = tag + "m", x = tag + "x";
    auto name = [&](const std::string& n) { return ast::Expr{ast::Expr::Name{n, pos}}; };
    lw.push_scope();
    lw.declare(s, r.ty, r.id);
    lw.declare(m, mt, new_table(lw, mt));
    ast::Expr slot{ast::Expr::Index{name(m), name(x), pos}};
    ast::Stmt add{ast::Stmt::Assign{slot, ast::BinOp::Add, ast::Expr{ast::Expr::Int{"1", pos}}, pos}};
    lw.lower_stmt(ast::Stmt{ast::Stmt::For{false, x, pos, false, name(s), {add}, pos, {}, {}}});
    auto v = lw.lower_value(name(m), mt);
    lw.pop_scope();
    return v;
}

// `xs.pop()` as a statement: the last element goes, an empty list stays.
bool lower_pop_stmt(Lower& lw, const ast::Expr& e) {
    const auto* m = method_call(e, {"pop"});
    if (!m || !m->args.empty()) return false;
    if (lw.struct_key_of(*m->recv)) return false;
    if (auto t = place_ty(lw, *m->recv); !t || t->tag != TyTag::List) return false;
    auto l = lw.lower_value(*m->recv, std::nullopt);
    if (!l) return true;
    if (l->ty.tag == TyTag::List) log_list_length(lw, *m->recv, l->id, l->ty.e());
    int64_t n = lw.op(Opcode::Len, {l->id}, Ty::Int());
    int64_t drop = lw.new_block(), next = lw.new_block();
    lw.branch(lw.op(Opcode::Lt, {lw.konst(0, Ty::Int()), n}, Ty::Bool()), drop, {}, next, {});
    lw.seal(drop);
    lw.cur = drop;
    if (flat_list_struct(lw, l->ty) && lw.opts.on("flatpop"))
        lw.call("rt.list_truncate", {l->id, lw.op(Opcode::Sub, {n, lw.konst(1, Ty::Int())}, Ty::Int())}, Ty::Unit());
    else
        lw.call("rt.list_drop_last", {l->id}, Ty::Unit());
    lw.jump(next, {});
    lw.seal(next);
    lw.cur = next;
    return true;
}

// `xs.last()`, `m.get(k)`, `m.get_or(k, d)` and the like, also through `?`:
// what the list or map holds, not a copy of it.
bool reads_element(Lower& lw, const ast::Expr& e) {
    const ast::Expr* x = &e;
    // `m.get(k) else d` gives the element when it is there.
    while (x->kind() == ast::Expr::Kind::Try || x->kind() == ast::Expr::Kind::OrElse)
        x = x->kind() == ast::Expr::Kind::Try ? &*std::get<ast::Expr::Try>(x->v).expr
                                               : &*std::get<ast::Expr::OrElse>(x->v).value;
    if (!method_call(*x, {"first", "last", "get", "get_or", "min", "max"})) return false;
    const auto& m = std::get<ast::Expr::Method>(x->v);
    if (auto key = method_key(lw, *m.recv, m.name, m.name_pos); key && lw.sigs.has(*key)) return false;
    auto t = place_ty(lw, *m.recv);
    if (!t && m.recv->kind() == ast::Expr::Kind::Name)
        if (auto key = lw.lookup(std::get<ast::Expr::Name>(m.recv->v).name)) t = lw.var_ty.get_or(*key, Ty::Unknown());
    return t && (t->tag == TyTag::List || t->tag == TyTag::Map);
}

// The binding's own copy of a stored list, record or map (or of an
// optional one where present).
int64_t own_elems(Lower& lw, const Val& list) {
    const Ty& e = list.ty.e();
    return is_shared_ty(e) && !is_uniq(lw, e) ? copy_value(lw, list) : list.id;
}

int64_t own_copy(Lower& lw, const Val& v) {
    if (lw.in_rt) return v.id;
    if (v.ty.tag == TyTag::Opt)
        return is_shared_ty(v.ty.t()) && !is_uniq(lw, v.ty.t()) ? copy_present(lw, v) : v.id;
    if (!is_shared_ty(v.ty) || is_uniq(lw, v.ty)) return v.id;
    return copy_value(lw, v);
}

// `pop`, `first` or `last` of a list of scalars for an `else` that opens
// it at once: the element and its found flag (read_where).
OptVal raw_end_read(Lower& lw, const Val& r, const Ty& e, const std::string& name) {
    if ((name != "pop" && name != "first" && name != "last") || !raw_scalar(e)) return std::nullopt;
    int64_t zero = lw.konst(0, Ty::Int());
    int64_t n = lw.op(Opcode::Len, {r.id}, Ty::Int());
    int64_t c = lw.op(Opcode::Lt, {zero, n}, Ty::Bool());
    int64_t i = name == "first" ? zero : lw.op(Opcode::Sub, {n, lw.konst(1, Ty::Int())}, Ty::Int());
    return read_where(lw, r, c, i, e, false, name == "pop", true);
}

// The list read of `value` (pop, first, last, min, max, index_of, get) when
// it is one, not a type's own method or a module's.
const ast::Expr::Method* list_read_call(Lower& lw, const ast::Expr& value) {
    if (!method_call(value, {"pop", "first", "last", "min", "max", "index_of", "get"})) return nullptr;
    const auto& m = std::get<ast::Expr::Method>(value.v);
    if (lw.struct_key_of(*m.recv) || lw.is_module_expr(*m.recv) || !std_receiver_module(lw, *m.recv).empty())
        return nullptr;
    if (auto t = place_ty(lw, *m.recv); t && t->tag != TyTag::List) return nullptr;
    // `(a else b).get() else d`: the fallback's type decides what `get` is.
    if (m.recv->kind() == ast::Expr::Kind::OrElse) return nullptr;
    // `o?.get() else d`: the `?` leaves for the `else`, whatever `get` is.
    if (receiver_try(lw, *m.recv)) return nullptr;
    // A type's own method of the name is an ordinary call.
    if (auto key = method_key(lw, *m.recv, m.name, m.name_pos); key && lw.sigs.has(*key)) return nullptr;
    if (auto g = literal_generic_owner(lw, *m.recv); g && lw.gen.fns.has(*g + "." + m.name)) return nullptr;
    return &m;
}

// The read itself: with rawread, pop, first, last, min, max and index_of
// of a list of scalars give the element (or index) and `found` its flag;
// every other read its optional, with `found` -1.
OptVal read_with_flag(Lower& lw, const ast::Expr& value, const ast::Expr::Method& m, int64_t& found) {
    // A read inside an argument of this one (`xs.index_of(ys.pop() else 0)`)
    // leaves the outer read's receiver for it.
    const ast::Expr* outer = lw.raw_read_recv;
    if (lw.opts.on("rawread") && (m.args.empty() || m.name == "index_of")) lw.raw_read_recv = &*m.recv;
    lw.raw_found = -1;
    auto o = lw.lower_value(value, std::nullopt);
    lw.raw_read_recv = outer;
    found = lw.raw_found;
    lw.raw_found = -1;
    return o;
}

// `else` after a list read that may find nothing: the read's element is
// taken, or the else part runs. The receiver is evaluated once, by the read
// itself.
bool list_or_else(Lower& lw, const ast::Expr& value, const ast::Else& els, const ast::Pos& pos, OptVal& out,
                  bool share) {
    const ast::Expr::Method* m = list_read_call(lw, value);
    if (!m) return false;
    out = std::nullopt;
    if (flat_pop_else(lw, *m, els, pos, out)) return true;
    int64_t found = -1;
    OptVal o;
    auto lt = place_ty(lw, *m->recv);
    if (share && (m->name == "first" || m->name == "last") && m->args.empty() && lt && lt->tag == TyTag::List &&
        flat_struct_of(lw, lt->e()) && flat_edit_on(lw, m->name, 0)) {
        // A binding that shares the element, the list unchanged after it:
        // the record is read where it lies, not copied out first.
        auto r = lw.lower_value(*m->recv, std::nullopt);
        if (!r) return true;
        int64_t zero = lw.konst(0, Ty::Int());
        int64_t n = lw.op(Opcode::Len, {r->id}, Ty::Int());
        int64_t i = m->name == "first" ? zero : lw.op(Opcode::Sub, {n, lw.konst(1, Ty::Int())}, Ty::Int());
        o = read_where(lw, *r, lw.op(Opcode::Lt, {zero, n}, Ty::Bool()), i, r->ty.e(), false, false, true);
        found = lw.raw_found;
        lw.raw_found = -1;
    } else {
        o = read_with_flag(lw, value, *m, found);
    }
    if (!o) return true;
    if (found < 0 && o->ty.tag != TyTag::Opt) {
        out = lw.unsupported(pos, "`." + m->name + "() else` on a `" + o->ty.name() + "`");
        return true;
    }
    const Ty t = found >= 0 ? o->ty : o->ty.t();
    int64_t join = lw.new_block();
    int64_t p = lw.new_value(t, "");
    lw.blocks[join].params.push_back(p);
    int64_t yes = lw.new_block(), no = lw.new_block();
    int64_t test = found >= 0 ? found : lw.op(Opcode::Ne, {o->id, lw.konst(0, o->ty)}, Ty::Bool());
    lw.branch(test, yes, {}, no, {});
    lw.seal(yes);
    lw.seal(no);
    lw.cur = yes;
    int64_t w = found >= 0 ? o->id : unwrap_word(lw, *o);
    // A popped element leaves the list; the others stay in it.
    if (m->name != "pop" && !(share && get_share_ty(lw, t))) w = own_copy(lw, Val{w, t});
    lw.jump(join, {w});
    lw.cur = no;
    else_part(lw, els, t, join, pos);
    lw.seal(join);
    lw.cur = join;
    out = Val{p, t};
    return true;
}

// `x := xs.pop() else ...` of an in-place list of tuples: the popped words
// and the else part's meet as words, and the binding's record is made
// after they meet, held by nothing but the binding (so it may live in the
// frame), and a fallback read from a place needs no copy of its own.
bool flat_pop_else(Lower& lw, const ast::Expr::Method& m, const ast::Else& els, const ast::Pos& pos, OptVal& out) {
    if (m.name != "pop" || !m.args.empty() || !lw.opts.on("flatpop") || !lw.opts.on("popwords")) return false;
    auto lt = place_ty(lw, *m.recv);
    auto s = lt ? flat_list_struct(lw, *lt) : std::nullopt;
    if (!s || !flat_is_tuple(*s)) return false;
    auto r = lw.lower_value(*m.recv, std::nullopt);
    if (!r) return true;
    if (flat_list_struct(lw, r->ty) != s) {
        out = lw.unsupported(pos, "`.pop() else` on a `" + r->ty.name() + "`");
        return true;
    }
    Ty et = flat_ty(lw, *s);
    const auto slots = flat_slots(lw, *s);
    int64_t words = lw.new_block(), fell = lw.new_block();
    Ids ws;
    for (const auto& f : slots) {
        ws.push_back(lw.new_value(f.second, ""));
        lw.blocks[words].params.push_back(ws.back());
    }
    int64_t p = lw.new_value(et, "");
    lw.blocks[fell].params.push_back(p);
    int64_t n = lw.op(Opcode::Len, {r->id}, Ty::Int());
    int64_t yes = lw.new_block(), no = lw.new_block();
    lw.branch(lw.op(Opcode::Lt, {lw.konst(0, Ty::Int()), n}, Ty::Bool()), yes, {}, no, {});
    lw.seal(yes);
    lw.seal(no);
    auto words_of = [&](int64_t at) {
        Ids out;
        for (size_t j = 0; j < slots.size(); j++)
            out.push_back(load(lw, at, (int64_t)j, slots[j].second));
        return out;
    };
    lw.cur = yes;
    int64_t last = lw.op(Opcode::Sub, {n, lw.konst(1, Ty::Int())}, Ty::Int());
    Ids popped = words_of(flat_at(lw, r->id, last, *s, -1));
    lw.call("rt.list_truncate", {r->id, last}, Ty::Unit());
    lw.jump(words, popped);
    lw.cur = no;
    else_part(lw, els, et, fell, pos);
    lw.seal(fell);
    lw.cur = fell;
    lw.jump(words, words_of(p));
    lw.seal(words);
    lw.cur = words;
    out = new_tuple(lw, ws, et);
    return true;
}

// `l.get(i) else ...` on a list already lowered, whatever expression reached
// it: the element when 0 <= i < len, else the else part.
OptVal list_get_else(Lower& lw, const Val& l, const ast::Expr& key, const Ty& e, const ast::Else& els,
                     const ast::Pos& pos, bool share) {
    auto iv = lw.lower_value(key, Ty::Int());
    if (!iv) return std::nullopt;
    auto i = int_arg(lw, *iv, "get", pos);
    if (!i) return std::nullopt;
    int64_t join = lw.new_block();
    int64_t p = lw.new_value(e, "");
    lw.blocks[join].params.push_back(p);
    int64_t low = lw.new_block(), in = lw.new_block(), missing = lw.new_block();
    lw.branch(lw.op(Opcode::Le, {lw.konst(0, Ty::Int()), *i}, Ty::Bool()), low, {}, missing, {});
    lw.seal(low);
    lw.cur = low;
    lw.branch(lw.op(Opcode::Lt, {*i, lw.op(Opcode::Len, {l.id}, Ty::Int())}, Ty::Bool()), in, {}, missing, {});
    lw.seal(in);
    lw.seal(missing);
    lw.cur = in;
    int64_t x = list_elem_in_range(lw, l.id, *i, e);
    lw.jump(join, {share && get_share_ty(lw, e) ? x : own_copy(lw, Val{x, e})});
    lw.cur = missing;
    else_part(lw, els, e, join, pos);
    lw.seal(join);
    lw.cur = join;
    return Val{p, e};
}

}  // namespace zyl::mir
