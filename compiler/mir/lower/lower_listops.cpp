// List methods that edit a list in place, build a changed copy, search it
// or reduce it: each a short run of instructions around one runtime entry,
// with the index tests where an index comes from the program.
#include "mir/lower/lower_ctx.hpp"
#include "mir/lower/lower_rules.hpp"
#include "mir/lower/maps.hpp"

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
int64_t Lower::list_index_eq(const Val& r, const Ty& e, int64_t v) {
    bool by_fn = tag_in(e, {TyTag::List, TyTag::Struct, TyTag::Tuple, TyTag::Map, TyTag::Set, TyTag::Opt}) ||
                 (e.tag == TyTag::Enum && !this->is_flat(e.n));
    if (by_fn && !this->flat_struct_of(e)) {
        Ty test = Ty::Fn({e, e}, Ty::Bool(), Ty::Unit());
        int64_t f = this->emit(packed(-1, "fnaddr", {}, 0, 0.0, this->eq_fn_name(e), -1), test);
        return this->call("rt.list_find_by", {r.id, v, f}, Ty::Int());
    }
    int64_t n = this->op("len", {r.id}, Ty::Int());
    int64_t head = this->new_block();
    int64_t i = this->new_value(Ty::Int(), "");
    this->blocks[head].params.push_back(i);
    int64_t join = this->new_block();
    int64_t res = this->new_value(Ty::Int(), "");
    this->blocks[join].params.push_back(res);
    this->jump(head, {this->konst(0, Ty::Int())});
    this->cur = head;
    int64_t body = this->new_block(), next = this->new_block();
    this->branch(this->op("lt", {i, n}, Ty::Bool()), body, {}, join, {this->konst(-1, Ty::Int())});
    this->cur = body;
    int64_t x = this->list_elem_in_range(r.id, i, e);
    this->branch(this->field_eq(e, x, v), join, {i}, next, {});
    this->cur = next;
    this->jump(head, {this->op("add", {i, this->konst(1, Ty::Int())}, Ty::Int())});
    for (int64_t b : {head, body, next, join})
        this->seal(b);
    this->cur = join;
    return res;
}

// A whole-list reduction written as an ordinary loop over the list, so that
// its additions carry the usual overflow checks.
OptVal Lower::list_sum_loop(const Val& r, const ast::Pos& pos) {
    this->nvars++;
    std::string tag = std::to_string(this->nvars);
    std::string list = "#sl" + tag, acc = "#sa" + tag, x = "#sx" + tag;
    const Ty& e = r.ty.e();
    this->push_scope();
    this->declare(list, r.ty, r.id);
    // The total has the element type, so a sized sum overflows as its kind does.
    this->declare(acc, e, this->konst(0, e));
    auto name = [&](const std::string& n) { return ast::Expr{ast::Expr::Name{n, pos}}; };
    ast::Stmt add{ast::Stmt::Assign{name(acc), ast::BinOp::Add, name(x), pos}};
    this->lower_stmt(ast::Stmt{ast::Stmt::For{false, x, pos, false, name(list), {add}, pos}});
    auto v = this->lower_value(name(acc), e);
    this->pop_scope();
    return v;
}

OptVal Lower::lower_list_edit(const Val& r, const Ty& e, const std::string& name, const ast::Pos& pos,
                              const std::vector<ast::Arg>& written, const std::vector<Val>& vs) {
    Val unit{-1, Ty::Unit()};
    size_t n_args = vs.size();
    if (name == "chunks" || name == "windows" || name == "flatten" || name == "counts")
        return this->lower_list_build(r, e, name, pos, vs);
    if ((name == "union" || name == "intersect" || name == "difference") && n_args == 1)
        return set_op(*this, r, name, vs[0], pos);
    bool whole = name == "contains" || name == "index_of" || name == "min" || name == "max" || name == "sort" ||
                 name == "sorted";
    if (whole && this->flat_struct_of(e)) {
        // The search and the ordering pass whole elements to the type's
        // equality or order: such records are kept boxed and the round is
        // lowered again.
        if (this->flat.explain)
            this->flat.cause = "`" + this->fn_name + "` " + (name == "contains" || name == "index_of" ? "searches" : "orders") +
                         " a list of them (`." + name + "()`)";
        this->flat_box(e.n);
        if (name == "sort") return unit;
        if (name == "sorted") return r;
        Ty t = name == "contains" ? Ty::Bool() : Ty::Opt(name == "index_of" ? Ty::Int() : e);
        return Val{this->konst(0, t), t};
    }
    if (this->flat_struct_of(e)) {
        // The other edits have no in-place form either: the records are
        // boxed, and what follows is lowered again in the next round.
        if (this->flat.explain) this->flat.cause = "`" + this->fn_name + "` edits a list of them (`." + name + "()`)";
        this->flat_box(e.n);
    }
    bool by_fn = name == "contains" || name == "index_of" || name == "min" || name == "max" || name == "sort" ||
                 name == "sorted";
    if (by_fn && elem_kind(e) < 0 && !(e.tag == TyTag::Bool)) return this->tuple_list_edit(r, e, name, pos, vs);
    auto len = [&] { return this->op("len", {r.id}, Ty::Int()); };
    int64_t zero = this->konst(0, Ty::Int());
    if (name == "extend" && n_args == 1) {
        if (!same_ty(vs[0].ty, r.ty))
            return this->unsupported(pos, "`.extend()` of a `" + vs[0].ty.name() + "` onto a `" + r.ty.name() + "`");
        int64_t ys = this->copy_if_place(written[0].value, vs[0]);
        this->call("rt.list_extend", {r.id, ys, this->width_of(e)}, Ty::Unit());
        return unit;
    }
    if (name == "clear" && n_args == 0) {
        if (this->is_uniq(r.ty)) this->drop_call(r.id, r.ty);
        this->call("rt.list_clear", {r.id}, Ty::Unit());
        return unit;
    }
    if (name == "reversed" && n_args == 0) {
        int64_t c = this->call("rt.list_copy", {r.id, this->width_of(e)}, r.ty);
        this->call("rt.list_reverse", {c, this->width_of(e)}, Ty::Unit());
        return Val{c, r.ty};
    }
    if (name == "reverse" && n_args == 0) {
        this->call("rt.list_reverse", {r.id, this->width_of(e)}, Ty::Unit());
        return unit;
    }
    if (name == "remove_at" && n_args == 1) {
        int64_t i = this->convert(vs[0], Ty::Int(), pos);
        int64_t v = this->checked("get", {r.id, i}, this->bounds_site(pos), e);
        this->call("rt.list_remove_at", {r.id, i, this->width_of(e)}, Ty::Unit());
        return Val{v, e};
    }
    if (name == "insert" && n_args == 2) {
        int64_t item = this->copy_if_place(written[1].value, vs[1]);
        int64_t x = this->convert(Val{item, vs[1].ty}, e, pos);
        int64_t i = this->convert(vs[0], Ty::Int(), pos);
        int64_t n = len();
        int64_t fail = this->new_block();
        this->check(this->op("le", {zero, i}, Ty::Bool()), fail);
        this->check(this->op("le", {i, n}, Ty::Bool()), fail);
        int64_t pass = this->cur;
        this->seal(fail);
        this->cur = fail;
        int64_t site = this->add_site(RULE_BOUNDS, "insert", "", pos);
        this->emit_void(packed(-1, "trap", {i, n}, 8, 0.0, "", site));
        this->finish(unreachable_term());
        this->cur = pass;
        int64_t word = e.is_float() ? this->emit(packed(-1, "prim", {x}, 0, 0.0, "float_bits", -1), Ty::Int()) : x;
        this->call("rt.list_insert", {r.id, i, word, this->width_of(e)}, Ty::Unit());
        return unit;
    }
    if (name == "pop" && n_args == 0) {
        if (!has_optional_form(e)) return this->unsupported(pos, "an optional `" + e.name() + "`");
        Ty o = Ty::Opt(e);
        int64_t n = len();
        int64_t join = this->new_block();
        int64_t p = this->new_value(o, "");
        this->blocks[join].params.push_back(p);
        int64_t yes = this->new_block(), no = this->new_block();
        this->branch(this->op("lt", {zero, n}, Ty::Bool()), yes, {}, no, {});
        this->seal(yes);
        this->seal(no);
        this->cur = yes;
        int64_t last = this->op("sub", {n, this->konst(1, Ty::Int())}, Ty::Int());
        int64_t v = this->list_elem_in_range(r.id, last, e);
        this->call("rt.list_drop_last", {r.id}, Ty::Unit());
        this->jump(join, {this->present(Val{v, e}).id});
        this->cur = no;
        this->jump(join, {this->konst(0, o)});
        this->seal(join);
        this->cur = join;
        return Val{p, o};
    }
    if ((name == "contains" || name == "index_of") && n_args == 1) {
        int64_t k = elem_kind(e);
        int64_t idx;
        if (k < 0) {
            idx = this->list_index_eq(r, e, this->convert(vs[0], e, pos));
        } else {
            int64_t w = this->elem_word(vs[0], e, pos);
            if (name == "contains")
                return Val{this->call("rt.list_contains", {r.id, w, this->konst(k, Ty::Int()), this->width_of(e)}, Ty::Bool()),
                           Ty::Bool()};
            idx = this->call("rt.list_index_of", {r.id, w, this->konst(k, Ty::Int()), this->width_of(e)}, Ty::Int());
        }
        int64_t found = this->op("le", {zero, idx}, Ty::Bool());
        if (name == "contains") return Val{found, Ty::Bool()};
        return this->opt_at(r, found, idx, Ty::Int(), true, pos);
    }
    if ((name == "sort" || name == "sorted") && n_args == 0) {
        int64_t k = sort_kind(e);
        if (k < 0) return this->unsupported(pos, "`." + name + "()` on `" + r.ty.name() + "`");
        int64_t t = name == "sort" ? r.id : this->call("rt.list_copy", {r.id, this->width_of(e)}, r.ty);
        if (e.elem_bytes() < 8) {
            int64_t wide = this->widen_list(Val{t, r.ty}, e);
            this->call("rt.list_sort", {wide, this->konst(k, Ty::Int())}, Ty::Unit());
            this->call("rt.list_narrow_into", {t, wide, this->width_of(e)}, Ty::Unit());
        } else {
            this->call("rt.list_sort", {t, this->konst(k, Ty::Int())}, Ty::Unit());
        }
        return name == "sort" ? unit : Val{t, r.ty};
    }
    if (name == "swap" && n_args == 2) {
        int64_t i = this->convert(vs[0], Ty::Int(), pos), j = this->convert(vs[1], Ty::Int(), pos);
        this->checked("get", {r.id, i}, this->bounds_site(pos), e);
        this->checked("get", {r.id, j}, this->bounds_site(pos), e);
        this->call("rt.list_swap", {r.id, i, j, this->width_of(e)}, Ty::Unit());
        return unit;
    }
    if (name == "take" && n_args == 1) {
        // A negative count stops the program; a count past the end takes all.
        auto n = this->int_arg(vs[0], "take", pos);
        if (!n) return std::nullopt;
        Ids texts = trap_texts(*this, rules::code(Rule::type_coll_15), pos);
        return Val{this->call("rt.list_take", {r.id, *n, this->width_of(e), texts[0], texts[1]}, r.ty), r.ty};
    }
    if (name == "sum" && n_args == 0) {
        if (e.tag == TyTag::Float) return Val{this->call("rt.list_sum_float", {r.id}, Ty::Float()), Ty::Float()};
        if (e.tag == TyTag::Int || e.is_sized()) return this->list_sum_loop(r, pos);
        return this->unsupported(pos, "`.sum()` on `" + r.ty.name() + "`");
    }
    if ((name == "first" || name == "last") && n_args == 0) {
        int64_t n = len();
        int64_t c = this->op("lt", {zero, n}, Ty::Bool());
        int64_t i = name == "first" ? zero : this->op("sub", {n, this->konst(1, Ty::Int())}, Ty::Int());
        return this->opt_at(r, c, i, e, false, pos);
    }
    if ((name == "min" || name == "max") && n_args == 0) {
        int64_t k = sort_kind(e);
        if (k < 0) return this->unsupported(pos, "`." + name + "()` on `" + r.ty.name() + "`");
        int64_t wide = this->widen_list(r, e);
        int64_t want = this->konst(name == "max" ? 1 : 0, Ty::Int());
        int64_t idx = this->call("rt.list_extreme", {wide, this->konst(k, Ty::Int()), want}, Ty::Int());
        return this->opt_at(r, this->op("le", {zero, idx}, Ty::Bool()), idx, e, false, pos);
    }
    return this->unsupported(pos, "`." + name + "()` with these arguments");
}

}  // namespace zyl::mir
