// List methods that edit a list in place, build a changed copy, search it
// or reduce it: each a short run of instructions around one runtime entry,
// with the index tests where an index comes from the program.
#include "mir/lower/data/enums.hpp"
#include "mir/lower/data/equality.hpp"
#include "mir/lower/collections/flat.hpp"
#include "mir/lower/instr/instr.hpp"
#include "mir/lower/collections/lists.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/errors/errors.hpp"
#include "mir/lower/core/rules.hpp"
#include "mir/lower/collections/maps.hpp"
#include "mir/lower/text/strings.hpp"
#include "mir/opt/switch_words.hpp"
#include "mir/lower/data/tuples.hpp"
#include "mir/lower/core/types.hpp"
#include "mir/lower/own/unique.hpp"
#include "mir/lower/data/structs.hpp"

namespace zyl::mir {

namespace {

const OrderedSet& LIST_EDITS() {
    static const OrderedSet t{"extend", "remove_at", "insert", "clear", "reverse", "reversed", "pop",
                              "contains", "sort", "sorted", "swap", "take", "sum", "min", "max", "first",
                              "last", "index_of", "chunks", "windows", "flatten", "counts", "union", "intersect",
                              "difference"};
    return t;
}

}  // namespace

bool is_list_edit(const std::string& name) { return LIST_EDITS().has(name); }

// The index of the first element equal to v by the type's generated
// equality, or -1: the runtime's search with that function as its test
// where elements are words, else a loop of its own.
int64_t list_index_eq(Lower& lw, const Val& r, const Ty& e, int64_t v) {
    bool by_fn = tag_in(e, {TyTag::List, TyTag::Struct, TyTag::Tuple, TyTag::Map, TyTag::Set, TyTag::Opt}) ||
                 (e.tag == TyTag::Enum && !is_flat(lw, e.n));
    if (by_fn && !flat_struct_of(lw, e)) {
        Ty test = Ty::Fn({e, e}, Ty::Bool(), Ty::Unit());
        int64_t f = lw.emit(packed(-1, Opcode::Fnaddr, {}, 0, 0.0, eq_fn_name(lw, e), -1), test);
        return lw.call("rt.list_find_by", {r.id, v, f}, Ty::Int());
    }
    int64_t n = lw.op(Opcode::Len, {r.id}, Ty::Int());
    int64_t head = lw.new_block();
    int64_t i = lw.new_value(Ty::Int(), "");
    lw.blocks[head].params.push_back(i);
    int64_t join = lw.new_block();
    int64_t res = lw.new_value(Ty::Int(), "");
    lw.blocks[join].params.push_back(res);
    lw.jump(head, {lw.konst(0, Ty::Int())});
    lw.cur = head;
    int64_t body = lw.new_block(), next = lw.new_block();
    lw.branch(lw.op(Opcode::Lt, {i, n}, Ty::Bool()), body, {}, join, {lw.konst(-1, Ty::Int())});
    lw.cur = body;
    int64_t x = list_elem_in_range(lw, r.id, i, e);
    lw.branch(field_eq(lw, e, x, v), join, {i}, next, {});
    lw.cur = next;
    lw.jump(head, {lw.op(Opcode::Add, {i, lw.konst(1, Ty::Int())}, Ty::Int())});
    for (int64_t b : {head, body, next, join})
        lw.seal(b);
    lw.cur = join;
    return res;
}

// A whole-list reduction written as an ordinary loop over the list, so that
// its additions carry the usual overflow checks.
OptVal list_sum_loop(Lower& lw, const Val& r, const ast::Pos& pos) {
    std::string list = "#sl" + std::to_string(++lw.nvars);
    lw.push_scope();
    lw.declare(list, r.ty, r.id);
    auto v = sum_loop(lw, ast::Expr{ast::Expr::Name{list, pos}}, r.ty.e(), pos);
    lw.pop_scope();
    return v;
}

OptVal sum_loop(Lower& lw, const ast::Expr& iter, const Ty& e, const ast::Pos& pos) {
    lw.nvars++;
    std::string tag = std::to_string(lw.nvars);
    std::string acc = "#sa" + tag, x = "#sx" + tag;
    lw.push_scope();
    // The total has the element type, so a sized sum overflows as its kind does.
    lw.declare(acc, e, zero_of(lw, e));
    auto name = [&](const std::string& n) { return ast::Expr{ast::Expr::Name{n, pos}}; };
    ast::Stmt add{ast::Stmt::Assign{name(acc), ast::BinOp::Add, name(x), pos}};
    lw.lower_stmt(ast::Stmt{ast::Stmt::For{false, x, pos, false, iter, {add}, pos, {}, {}}});
    auto v = lw.lower_value(name(acc), e);
    lw.pop_scope();
    return v;
}

OptVal lower_list_edit(Lower& lw, const Val& r, const Ty& e, const std::string& name, const ast::Pos& pos,
                              const std::vector<ast::Arg>& written, const std::vector<Val>& vs) {
    Val unit{-1, Ty::Unit()};
    size_t n_args = vs.size();
    if (name == "chunks" || name == "windows" || name == "flatten" || name == "counts")
        return lower_list_build(lw, r, e, name, pos, vs);
    if ((name == "union" || name == "intersect" || name == "difference") && n_args == 1)
        return set_op(lw, r, name, vs[0], pos);
    if (auto s = flat_struct_of(lw, e); s && flat_edit_on(lw, name, n_args))
        return flat_list_edit(lw, r, e, *s, name, pos, written, vs);
    bool whole = name == "contains" || name == "index_of" || name == "min" || name == "max" || name == "sort" ||
                 name == "sorted";
    if (auto fk = whole ? flat_struct_of(lw, e) : std::nullopt) {
        // The search and the ordering pass whole elements to the type's
        // equality or order: such records are kept boxed and the round is
        // lowered again.
        if (lw.flat.explain)
            lw.flat.cause = "`" + lw.fn_name + "` " + (name == "contains" || name == "index_of" ? "searches" : "orders") +
                         " a list of them (`." + name + "()`)";
        flat_box(lw, *fk);
        if (name == "sort") return unit;
        if (name == "sorted") return r;
        Ty t = name == "contains" ? Ty::Bool() : Ty::Opt(name == "index_of" ? Ty::Int() : e);
        return Val{lw.konst(0, t), t};
    }
    if (auto s = flat_struct_of(lw, e); s && name == "swap" && n_args == 2 && lw.opts.on("flatswap")) {
        // Two records trade their words in place; the list stays in place.
        int64_t i = lw.convert(vs[0], Ty::Int(), pos), j = lw.convert(vs[1], Ty::Int(), pos);
        flat_swap(lw, r.id, i, j, *s, lw.bounds_site(pos));
        watch_note(lw, pos, r, "swap", std::nullopt, "index", Val{i, Ty::Int()}, Val{j, Ty::Int()});
        return unit;
    }
    if (auto s = flat_struct_of(lw, e); s && name == "pop" && n_args == 0 && lw.opts.on("flatpop"))
        return flat_pop(lw, r, *s);
    if (auto fk = flat_struct_of(lw, e)) {
        // The other edits have no in-place form either: the records are
        // boxed, and what follows is lowered again in the next round.
        if (lw.flat.explain) lw.flat.cause = "`" + lw.fn_name + "` edits a list of them (`." + name + "()`)";
        flat_box(lw, *fk);
    }
    bool by_fn = name == "contains" || name == "index_of" || name == "min" || name == "max" || name == "sort" ||
                 name == "sorted";
    if (by_fn && elem_kind(e) < 0 && !(e.tag == TyTag::Bool)) return tuple_list_edit(lw, r, e, name, pos, vs);
    auto len = [&] { return lw.op(Opcode::Len, {r.id}, Ty::Int()); };
    int64_t zero = lw.konst(0, Ty::Int());
    if (name == "extend" && n_args == 1) {
        if (!same_ty(vs[0].ty, r.ty))
            return lw.unsupported(pos, "`.extend()` of a `" + vs[0].ty.name() + "` onto a `" + r.ty.name() + "`");
        // Plain words are copied by the extend itself, which reads the
        // length first, so a list extended by itself gains one copy.
        bool words = !is_shared_ty(e) && !is_uniq(lw, e) && lw.opts.on("extendread");
        int64_t ys = words ? vs[0].id : lw.copy_if_place(written[0].value, vs[0]);
        lw.call("rt.list_extend", {r.id, ys, width_of(lw, e)}, Ty::Unit());
        return unit;
    }
    if (name == "clear" && n_args == 0) {
        if (is_uniq(lw, r.ty)) drop_call(lw, r.id, r.ty);
        lw.call("rt.list_clear", {r.id}, Ty::Unit());
        return unit;
    }
    if (name == "reversed" && n_args == 0) {
        // Records and lists in the copy are its own, as the copy of a list's.
        int64_t c = is_shared_ty(e) ? copy_value(lw, r) : lw.call("rt.list_copy", {r.id, width_of(lw, e)}, r.ty);
        lw.call("rt.list_reverse", {c, width_of(lw, e)}, Ty::Unit());
        return Val{c, r.ty};
    }
    if (name == "reverse" && n_args == 0) {
        lw.call("rt.list_reverse", {r.id, width_of(lw, e)}, Ty::Unit());
        return unit;
    }
    if (name == "remove_at" && n_args == 1) {
        int64_t i = lw.convert(vs[0], Ty::Int(), pos);
        int64_t v = lw.checked(Opcode::Get, {r.id, i}, lw.bounds_site(pos), e);
        lw.call("rt.list_remove_at", {r.id, i, width_of(lw, e)}, Ty::Unit());
        return Val{v, e};
    }
    if (name == "insert" && n_args == 2) {
        int64_t item = lw.copy_if_place(written[1].value, vs[1]);
        int64_t x = lw.convert(Val{item, vs[1].ty}, e, pos);
        int64_t i = lw.convert(vs[0], Ty::Int(), pos);
        check_insert_index(lw, i, len(), pos);
        int64_t word = e.is_float() ? lw.emit(prim_inst(Prim::FloatBits, {x}), Ty::Int()) : x;
        lw.call("rt.list_insert", {r.id, i, word, width_of(lw, e)}, Ty::Unit());
        return unit;
    }
    if (name == "pop" && n_args == 0) {
        if (!has_optional_form(e)) return lw.unsupported(pos, "an optional `" + e.name() + "`");
        Ty o = Ty::Opt(e);
        int64_t n = len();
        int64_t join = lw.new_block();
        int64_t p = lw.new_value(o, "");
        lw.blocks[join].params.push_back(p);
        int64_t yes = lw.new_block(), no = lw.new_block();
        lw.branch(lw.op(Opcode::Lt, {zero, n}, Ty::Bool()), yes, {}, no, {});
        lw.seal(yes);
        lw.seal(no);
        lw.cur = yes;
        int64_t last = lw.op(Opcode::Sub, {n, lw.konst(1, Ty::Int())}, Ty::Int());
        int64_t v = list_elem_in_range(lw, r.id, last, e);
        lw.call("rt.list_drop_last", {r.id}, Ty::Unit());
        lw.jump(join, {present(lw, Val{v, e}).id});
        lw.cur = no;
        lw.jump(join, {lw.konst(0, o)});
        lw.seal(join);
        lw.cur = join;
        return Val{p, o};
    }
    if ((name == "contains" || name == "index_of") && n_args == 1) {
        int64_t k = elem_kind(e);
        int64_t idx;
        if (k < 0) {
            idx = list_index_eq(lw, r, e, lw.convert(vs[0], e, pos));
        } else if (e.tag == TyTag::Str && lw.opts.on("strfind")) {
            // One call that tests lengths and first words inline, where the
            // generic search called the equality for each element.
            idx = lw.call("rt.list_find_text", {r.id, elem_word(lw, vs[0], e, pos)}, Ty::Int());
        } else {
            int64_t w = elem_word(lw, vs[0], e, pos);
            if (name == "contains")
                return Val{lw.call("rt.list_contains", {r.id, w, lw.konst(k, Ty::Int()), width_of(lw, e)}, Ty::Bool()),
                           Ty::Bool()};
            idx = lw.call("rt.list_index_of", {r.id, w, lw.konst(k, Ty::Int()), width_of(lw, e)}, Ty::Int());
        }
        int64_t found = lw.op(Opcode::Le, {zero, idx}, Ty::Bool());
        if (name == "contains") return Val{found, Ty::Bool()};
        return opt_at(lw, r, found, idx, Ty::Int(), true, pos);
    }
    if ((name == "sort" || name == "sorted") && n_args == 0) {
        int64_t k = sort_kind(e);
        if (k < 0) return lw.unsupported(pos, "`." + name + "()` on `" + r.ty.name() + "`");
        // A list read for the last time is sorted where it lies.
        bool in_place = name == "sort" || (r.id == lw.sort_take && r.id >= 0);
        lw.sort_take = -1;
        int64_t t = in_place ? r.id : lw.call("rt.list_copy", {r.id, width_of(lw, e)}, r.ty);
        if (e.elem_bytes() < 8) {
            int64_t wide = widen_list(lw, Val{t, r.ty}, e);
            lw.call("rt.list_sort", {wide, lw.konst(k, Ty::Int())}, Ty::Unit());
            lw.call("rt.list_narrow_into", {t, wide, width_of(lw, e)}, Ty::Unit());
        } else {
            lw.call("rt.list_sort", {t, lw.konst(k, Ty::Int())}, Ty::Unit());
        }
        if (name == "sort") watch_note(lw, pos, r, "sort", std::nullopt, "", std::nullopt);
        return name == "sort" ? unit : Val{t, r.ty};
    }
    if (name == "swap" && n_args == 2) {
        int64_t i = lw.convert(vs[0], Ty::Int(), pos), j = lw.convert(vs[1], Ty::Int(), pos);
        int64_t a = lw.checked(Opcode::Get, {r.id, i}, lw.bounds_site(pos), e);
        int64_t b = lw.checked(Opcode::Get, {r.id, j}, lw.bounds_site(pos), e);
        // Scalar elements swap in place, where the loop passes see the
        // accesses; others go through the runtime.
        bool plain = e.tag == TyTag::Int || e.tag == TyTag::Bool || e.is_float() || e.is_sized();
        // A boxed element (a tuple, a text, a record kept as an object) is
        // one word too: the two words trade places, no element is copied.
        bool ref = !plain && e.elem_bytes() == 8 && !flat_struct_of(lw, e) && lw.opts.on("swapref");
        if ((plain && lw.opts.on("swapinline")) || ref) {
            lw.emit_void(packed(-1, Opcode::Set, {r.id, i, b}, 0, 0.0, "", -1));
            lw.emit_void(packed(-1, Opcode::Set, {r.id, j, a}, 0, 0.0, "", -1));
        } else {
            lw.call("rt.list_swap", {r.id, i, j, width_of(lw, e)}, Ty::Unit());
        }
        watch_note(lw, pos, r, "swap", std::nullopt, "index", Val{i, Ty::Int()}, Val{j, Ty::Int()});
        return unit;
    }
    if (name == "take" && n_args == 1) {
        // A negative count stops the program; a count past the end takes all.
        auto n = int_arg(lw, vs[0], "take", pos);
        if (!n) return std::nullopt;
        Ids texts = trap_texts(lw, rules::code(Rule::type_coll_15), pos);
        int64_t t = lw.call("rt.list_take", {r.id, *n, width_of(lw, e), texts[0], texts[1]}, r.ty);
        // As a slice, the taken list shares no element's object with the list.
        return Val{is_shared_ty(e) ? copy_value(lw, Val{t, r.ty}) : t, r.ty};
    }
    if (name == "sum" && n_args == 0) {
        if (e.tag == TyTag::Float) return Val{lw.call("rt.list_sum_float", {r.id}, Ty::Float()), Ty::Float()};
        // An f32 total adds as f32 values do, as a sized total does in its kind.
        if (e.tag == TyTag::Int || e.is_sized() || e.tag == TyTag::F32) return list_sum_loop(lw, r, pos);
        return lw.unsupported(pos, "`.sum()` on `" + r.ty.name() + "`");
    }
    if ((name == "first" || name == "last") && n_args == 0) {
        int64_t n = len();
        int64_t c = lw.op(Opcode::Lt, {zero, n}, Ty::Bool());
        int64_t i = name == "first" ? zero : lw.op(Opcode::Sub, {n, lw.konst(1, Ty::Int())}, Ty::Int());
        return opt_at(lw, r, c, i, e, false, pos);
    }
    if ((name == "min" || name == "max") && n_args == 0) {
        int64_t k = sort_kind(e);
        if (k < 0) return lw.unsupported(pos, "`." + name + "()` on `" + r.ty.name() + "`");
        int64_t wide = widen_list(lw, r, e);
        int64_t want = lw.konst(name == "max" ? 1 : 0, Ty::Int());
        int64_t idx = lw.call("rt.list_extreme", {wide, lw.konst(k, Ty::Int()), want}, Ty::Int());
        return opt_at(lw, r, lw.op(Opcode::Le, {zero, idx}, Ty::Bool()), idx, e, false, pos);
    }
    return lw.unsupported(pos, "`." + name + "()` with these arguments");
}

}  // namespace zyl::mir
