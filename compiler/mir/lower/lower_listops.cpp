// List methods that edit a list in place, build a changed copy, search it
// or reduce it: each a short run of instructions around one runtime entry,
// with the index tests where an index comes from the program.
#include "mir/lower/lower_ctx.hpp"
#include "mir/lower/lower_rules.hpp"

namespace zyl::mir {

namespace {

// Lowers list methods to runtime calls, adding tests and branches where a result may be absent or
// an index out of range. lower_list_edit first hands off the list builders and set operations,
// then deals with flat records and with elements that have no element kind, and only then tries
// the remaining names one by one, so the order of its tests matters. Edits in place work on the
// receiver's own value id and return a unit value, while copying methods return a new list. Code
// that branches must leave cur at the block where lowering goes on.
const OrderedSet& LIST_EDITS() {
    // list_method_more sends a name to lower_list_edit only if it stands here, so a new method
    // needs an entry as well as a branch below.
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
                 (e.tag == TyTag::Enum && !is_flat(e.n));
    // Flat records skip the runtime search even though they are structs, and take the loop below.
    if (by_fn && !flat_struct_of(e)) {
        Ty test = Ty::Fn({e, e}, Ty::Bool(), Ty::Unit());
        int64_t f = emit(packed(-1, Opcode::Fnaddr, {}, 0, 0.0, eq_fn_name(e), -1), test);
        return call("rt.list_find_by", {r.id, v, f}, Ty::Int());
    }
    int64_t n = op(Opcode::Len, {r.id}, Ty::Int());
    // The loop's index is a parameter of head: 0 on entry, i + 1 from the next block. Searching
    // [4, 7, 7] for 7 fails at 0, matches at 1 and passes 1 to the join; running out of elements
    // passes -1.
    int64_t head = new_block();
    int64_t i = new_value(Ty::Int(), "");
    blocks[head].params.push_back(i);
    int64_t join = new_block();
    int64_t res = new_value(Ty::Int(), "");
    blocks[join].params.push_back(res);
    jump(head, {konst(0, Ty::Int())});
    cur = head;
    int64_t body = new_block(), next = new_block();
    branch(op(Opcode::Lt, {i, n}, Ty::Bool()), body, {}, join, {konst(-1, Ty::Int())});
    cur = body;
    // The test i < n in head covers this read, so no bounds site is needed.
    int64_t x = list_elem_in_range(r.id, i, e);
    branch(field_eq(e, x, v), join, {i}, next, {});
    cur = next;
    jump(head, {op(Opcode::Add, {i, konst(1, Ty::Int())}, Ty::Int())});
    // head can't be sealed earlier, because its second predecessor, the jump back from next, has
    // only now been emitted.
    for (int64_t b : {head, body, next, join})
        seal(b);
    cur = join;
    return res;
}

// A whole-list reduction written as an ordinary loop over the list, so that
// its additions carry the usual overflow checks.
OptVal Lower::list_sum_loop(const Val& r, const ast::Pos& pos) {
    // The counter gives each sum its own three names, so that nested or repeated sums don't share
    // variables.
    nvars++;
    std::string tag = std::to_string(nvars);
    std::string list = "#sl" + tag, acc = "#sa" + tag, x = "#sx" + tag;
    const Ty& e = r.ty.e();
    push_scope();
    declare(list, r.ty, r.id);
    // The total has the element type, so a sized sum overflows as its kind does.
    declare(acc, e, konst(0, e));
    auto name = [&](const std::string& n) { return ast::Expr{ast::Expr::Name{n, pos}}; };
    ast::Stmt add{ast::Stmt::Assign{name(acc), ast::BinOp::Add, name(x), pos}};
    lower_stmt(ast::Stmt{ast::Stmt::For{false, x, pos, false, name(list), {add}, pos}});
    // The total is read before pop_scope, as its name is declared in that scope. An empty list
    // gives the starting 0.
    auto v = lower_value(name(acc), e);
    pop_scope();
    return v;
}

// Returns a unit value for edits that yield nothing and the result of unsupported for a call that
// can't be lowered. The branches test name and argument count together, so a wrong count matches
// none of them and drops to the error at the end.
OptVal Lower::lower_list_edit(const Val& r, const Ty& e, const std::string& name, const ast::Pos& pos,
                              const std::vector<ast::Arg>& written, const std::vector<Val>& vs) {
    Val unit{-1, Ty::Unit()};
    size_t n_args = vs.size();
    if (name == "chunks" || name == "windows" || name == "flatten" || name == "counts")
        return lower_list_build(r, e, name, pos, vs);
    if ((name == "union" || name == "intersect" || name == "difference") && n_args == 1)
        return set_op(r, name, vs[0], pos);
    bool whole = name == "contains" || name == "index_of" || name == "min" || name == "max" || name == "sort" ||
                 name == "sorted";
    if (whole && flat_struct_of(e)) {
        // The search and the ordering pass whole elements to the type's
        // equality or order: such records are kept boxed and the round is
        // lowered again.
        if (flat.explain)
            flat.cause = "`" + fn_name + "` " + (name == "contains" || name == "index_of" ? "searches" : "orders") +
                         " a list of them (`." + name + "()`)";
        flat_box(e.n);
        if (name == "sort") return unit;
        if (name == "sorted") return r;
        Ty t = name == "contains" ? Ty::Bool() : Ty::Opt(name == "index_of" ? Ty::Int() : e);
        return Val{konst(0, t), t};
    }
    if (flat_struct_of(e)) {
        // The other edits have no in-place form either: the records are
        // boxed, and what follows is lowered again in the next round.
        if (flat.explain) flat.cause = "`" + fn_name + "` edits a list of them (`." + name + "()`)";
        flat_box(e.n);
    }
    bool by_fn = name == "contains" || name == "index_of" || name == "min" || name == "max" || name == "sort" ||
                 name == "sorted";
    // Element types without an element kind leave here for the searching and ordering methods;
    // bool is the one exception and stays.
    if (by_fn && elem_kind(e) < 0 && !(e.tag == TyTag::Bool)) return tuple_list_edit(r, e, name, pos, vs);
    auto len = [&] { return op(Opcode::Len, {r.id}, Ty::Int()); };
    int64_t zero = konst(0, Ty::Int());
    if (name == "extend" && n_args == 1) {
        if (!same_ty(vs[0].ty, r.ty))
            return unsupported(pos, "`.extend()` of a `" + vs[0].ty.name() + "` onto a `" + r.ty.name() + "`");
        int64_t ys = copy_if_place(written[0].value, vs[0]);
        call("rt.list_extend", {r.id, ys, width_of(e)}, Ty::Unit());
        return unit;
    }
    if (name == "clear" && n_args == 0) {
        // Dropping comes before clearing, while the list still holds its elements.
        if (is_uniq(r.ty)) drop_call(r.id, r.ty);
        call("rt.list_clear", {r.id}, Ty::Unit());
        return unit;
    }
    if (name == "reversed" && n_args == 0) {
        // Only the copy is reversed, so the receiver keeps its order.
        int64_t c = call("rt.list_copy", {r.id, width_of(e)}, r.ty);
        call("rt.list_reverse", {c, width_of(e)}, Ty::Unit());
        return Val{c, r.ty};
    }
    if (name == "reverse" && n_args == 0) {
        call("rt.list_reverse", {r.id, width_of(e)}, Ty::Unit());
        return unit;
    }
    if (name == "remove_at" && n_args == 1) {
        int64_t i = convert(vs[0], Ty::Int(), pos);
        // This read is both the bounds test and the result, so it must precede the removal. On [5,
        // 6, 7], remove_at(1) reads 6, leaves [5, 7] and returns 6; index 3 stops here with the
        // list unchanged.
        int64_t v = checked(Opcode::Get, {r.id, i}, bounds_site(pos), e);
        call("rt.list_remove_at", {r.id, i, width_of(e)}, Ty::Unit());
        return Val{v, e};
    }
    if (name == "insert" && n_args == 2) {
        int64_t item = copy_if_place(written[1].value, vs[1]);
        int64_t x = convert(Val{item, vs[1].ty}, e, pos);
        int64_t i = convert(vs[0], Ty::Int(), pos);
        int64_t n = len();
        int64_t fail = new_block();
        check(op(Opcode::Le, {zero, i}, Ty::Bool()), fail);
        // The upper test is <= and not <, since inserting at the length appends: with three
        // elements, 0 to 3 pass, while -1 and 4 trap.
        check(op(Opcode::Le, {i, n}, Ty::Bool()), fail);
        // Both checks share one fail block, so it is sealed after the second. cur is saved here,
        // moved away to fill in the trap, and then put back to go on with the insertion.
        int64_t pass = cur;
        seal(fail);
        cur = fail;
        int64_t site = add_site(RULE_BOUNDS, SiteKind::Insert, "", pos);
        emit_void(packed(-1, Opcode::Trap, {i, n}, 8, 0.0, "", site));
        finish(unreachable_term());
        cur = pass;
        // The runtime entry takes the element as an integer word, so a float is passed as its
        // bits.
        int64_t word = e.is_float() ? emit(packed(-1, Opcode::Prim, {x}, 0, 0.0, "float_bits", -1), Ty::Int()) : x;
        call("rt.list_insert", {r.id, i, word, width_of(e)}, Ty::Unit());
        return unit;
    }
    if (name == "pop" && n_args == 0) {
        // The result is an optional even for a list that turns out full, so the element type must
        // have such a form.
        if (!has_optional_form(e)) return unsupported(pos, "an optional `" + e.name() + "`");
        Ty o = Ty::Opt(e);
        int64_t n = len();
        int64_t join = new_block();
        int64_t p = new_value(o, "");
        blocks[join].params.push_back(p);
        int64_t yes = new_block(), no = new_block();
        branch(op(Opcode::Lt, {zero, n}, Ty::Bool()), yes, {}, no, {});
        seal(yes);
        seal(no);
        cur = yes;
        int64_t last = op(Opcode::Sub, {n, konst(1, Ty::Int())}, Ty::Int());
        // The element is read before it is dropped. On [4, 9], n is 2, index 1 gives 9, and [4]
        // remains; an empty list takes the no block, which passes the zero word for none.
        int64_t v = list_elem_in_range(r.id, last, e);
        call("rt.list_drop_last", {r.id}, Ty::Unit());
        jump(join, {present(Val{v, e}).id});
        cur = no;
        jump(join, {konst(0, o)});
        seal(join);
        cur = join;
        return Val{p, o};
    }
    if ((name == "contains" || name == "index_of") && n_args == 1) {
        int64_t k = elem_kind(e);
        int64_t idx;
        // A kind below zero can only be bool here, as other such types went to tuple_list_edit
        // above.
        if (k < 0) {
            idx = list_index_eq(r, e, convert(vs[0], e, pos));
        } else {
            int64_t w = elem_word(vs[0], e, pos);
            if (name == "contains")
                return Val{call("rt.list_contains", {r.id, w, konst(k, Ty::Int()), width_of(e)}, Ty::Bool()),
                           Ty::Bool()};
            idx = call("rt.list_index_of", {r.id, w, konst(k, Ty::Int()), width_of(e)}, Ty::Int());
        }
        // Index 0 is a match, so the test is 0 <= idx; the -1 of a failed search gives false, or
        // none for index_of.
        int64_t found = op(Opcode::Le, {zero, idx}, Ty::Bool());
        if (name == "contains") return Val{found, Ty::Bool()};
        return opt_at(r, found, idx, Ty::Int(), true, pos);
    }
    if ((name == "sort" || name == "sorted") && n_args == 0) {
        int64_t k = sort_kind(e);
        if (k < 0) return unsupported(pos, "`." + name + "()` on `" + r.ty.name() + "`");
        int64_t t = name == "sort" ? r.id : call("rt.list_copy", {r.id, width_of(e)}, r.ty);
        // Narrow elements are sorted in a widened list and then written back at their own width.
        // Without the write-back, t would keep its old order.
        if (e.elem_bytes() < 8) {
            int64_t wide = widen_list(Val{t, r.ty}, e);
            call("rt.list_sort", {wide, konst(k, Ty::Int())}, Ty::Unit());
            call("rt.list_narrow_into", {t, wide, width_of(e)}, Ty::Unit());
        } else {
            call("rt.list_sort", {t, konst(k, Ty::Int())}, Ty::Unit());
        }
        return name == "sort" ? unit : Val{t, r.ty};
    }
    if (name == "swap" && n_args == 2) {
        int64_t i = convert(vs[0], Ty::Int(), pos), j = convert(vs[1], Ty::Int(), pos);
        // The values read here are discarded; the reads are made for their bounds tests. Both come
        // before the swap, so a bad second index stops the program with the list unchanged.
        checked(Opcode::Get, {r.id, i}, bounds_site(pos), e);
        checked(Opcode::Get, {r.id, j}, bounds_site(pos), e);
        call("rt.list_swap", {r.id, i, j, width_of(e)}, Ty::Unit());
        return unit;
    }
    if (name == "take" && n_args == 1) {
        // A negative count stops the program; a count past the end takes all.
        auto n = int_arg(vs[0], "take", pos);
        if (!n) return std::nullopt;
        // The runtime entry is handed the rule's code and the position as texts, since no trap
        // block is built here.
        Ids texts = trap_texts(rules::code(Rule::type_coll_15), pos);
        return Val{call("rt.list_take", {r.id, *n, width_of(e), texts[0], texts[1]}, r.ty), r.ty};
    }
    if (name == "sum" && n_args == 0) {
        // Floats are added up in one runtime call; int and sized elements take the loop for its
        // checked additions.
        if (e.tag == TyTag::Float) return Val{call("rt.list_sum_float", {r.id}, Ty::Float()), Ty::Float()};
        if (e.tag == TyTag::Int || e.is_sized()) return list_sum_loop(r, pos);
        return unsupported(pos, "`.sum()` on `" + r.ty.name() + "`");
    }
    if ((name == "first" || name == "last") && n_args == 0) {
        int64_t n = len();
        int64_t c = op(Opcode::Lt, {zero, n}, Ty::Bool());
        // For three elements last is index 2. On an empty list it works out as -1, but c is then
        // false and goes to opt_at with it.
        int64_t i = name == "first" ? zero : op(Opcode::Sub, {n, konst(1, Ty::Int())}, Ty::Int());
        return opt_at(r, c, i, e, false, pos);
    }
    if ((name == "min" || name == "max") && n_args == 0) {
        int64_t k = sort_kind(e);
        if (k < 0) return unsupported(pos, "`." + name + "()` on `" + r.ty.name() + "`");
        int64_t wide = widen_list(r, e);
        int64_t want = konst(name == "max" ? 1 : 0, Ty::Int());
        // Widening keeps positions, so an index found in wide also fits r, from which the element
        // is taken. An index below zero means there is none.
        int64_t idx = call("rt.list_extreme", {wide, konst(k, Ty::Int()), want}, Ty::Int());
        return opt_at(r, op(Opcode::Le, {zero, idx}, Ty::Bool()), idx, e, false, pos);
    }
    // Reached by a listed name with the wrong number of arguments, such as swap with one.
    return unsupported(pos, "`." + name + "()` with these arguments");
}

}  // namespace zyl::mir
