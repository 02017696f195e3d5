// Comprehensions, rewritten into a hidden accumulator and ordinary `for`
// statements, list slices, and the inline check every bounds test of the
// lowering uses.
#include <limits>

#include "mir/lower/lower_ctx.hpp"
#include "mir/lower/lower_rules.hpp"

namespace zyl::mir {

// Turns comprehensions into loops that the ordinary statement lowering handles, and lowers list
// slices with their bounds checks. comp_loops wraps a body in its `for` clauses, and lower_comp
// gives it a push onto a hidden list and reads that list back afterwards. lower_slice gets checked
// bounds from slice_bounds, which sends each failed test through check to one shared trap block.
std::vector<ast::Stmt> comp_loops(const std::vector<ast::Stmt>& body, const std::vector<ast::CompFor>& clauses,
                                  const ast::Pos& pos) {
    std::vector<ast::Stmt> cur = body;
    // Clauses are wrapped from last to first, so the first one ends up outermost. With `for a in
    // xs for x in a if x > 0`, the push goes into the `if`, that into the loop over a, and that
    // into the loop over xs.
    for (size_t k = clauses.size(); k-- > 0;) {
        const ast::CompFor& c = clauses[k];
        if (c.cond) {
            ast::Branch b{ast::Cond{ast::Cond::Test{*c.cond}}, cur};
            cur = {ast::Stmt{ast::Stmt::Eval{ast::Expr{ast::Expr::If{{b}, std::nullopt, std::nullopt, pos}}}}};
        }
        if (!c.unpack.empty()) {
            ast::Stmt bind{ast::Stmt::LetTuple{c.unpack, ast::Expr{ast::Expr::Name{c.var, pos}}, pos}};
            // The unpacking goes in front of the `if` built above, so the condition can use the
            // unpacked names.
            cur.insert(cur.begin(), bind);
        }
        cur = {ast::Stmt{ast::Stmt::For{c.is_par, c.var, c.var_pos, false, c.iter, cur, pos}}};
    }
    return cur;
}

OptVal Lower::lower_comp(const ast::Expr::Comp& c, const std::optional<Ty>& want) {
    if (c.form != ast::CompKind::ListComp) return lower_keyed_comp(c, want);
    nvars++;
    std::string acc = "#comp" + std::to_string(nvars);
    Ty t = want && want->tag == TyTag::List ? *want : Ty::List(Ty::Unknown());
    push_scope();
    std::string key = declare(acc, t, call("rt.list_new", {konst(0, Ty::Int())}, t));
    ast::Expr push{ast::Expr::Method{ast::Expr{ast::Expr::Name{acc, c.pos}}, "push", c.pos,
                                     {ast::Arg{std::nullopt, false, false, *c.elem, std::nullopt}}}};
    // Statements report failure only through problems, so a longer list afterwards means that the
    // comprehension failed.
    size_t mark = problems.size();
    for (const auto& s : comp_loops({ast::Stmt{ast::Stmt::Eval{push}}}, c.clauses, c.pos))
        lower_stmt(s);
    // The type is read again after the loops, because it may have been declared with an unknown
    // element type that a push has since settled.
    Ty got = var_ty.get_or(key, t);
    int64_t v = read_var(key, cur);
    pop_scope();
    if (problems.size() > mark) return std::nullopt;
    if (got.e().is_unknown()) {
        // One root cause, one message.
        if (!failing()) return unsupported(c.pos, "a comprehension whose element type isn't known");
        broken = true;
        return std::nullopt;
    }
    return Val{v, got};
}

// The counter is a parameter of head that each jump passes in, not a named variable, and no block
// is sealed here. Use count_loop when the body reads or writes the function's variables.
void Lower::index_loop(int64_t n, const std::function<void(int64_t)>& body) {
    int64_t head = new_block();
    blocks[head].params.push_back(new_value(Ty::Int(), ""));
    jump(head, {konst(0, Ty::Int())});
    cur = head;
    int64_t i = blocks[head].params[0];
    int64_t inside = new_block(), out = new_block();
    branch(op(Opcode::Lt, {i, n}, Ty::Bool()), inside, {}, out, {});
    cur = inside;
    body(i);
    jump(head, {op(Opcode::Add, {i, konst(1, Ty::Int())}, Ty::Int())});
    cur = out;
}

// Lowering goes on in a new block where cond holds. fail is left unsealed so that several checks
// can share it; the caller seals it after the last one.
void Lower::check(int64_t cond, int64_t fail) {
    int64_t ok = new_block();
    branch(cond, ok, {}, fail, {});
    seal(ok);
    cur = ok;
}

std::optional<Lower::Bounds> Lower::slice_bounds(int64_t len, const std::optional<Box<ast::Expr>>& lo,
                                                 const std::optional<Box<ast::Expr>>& hi, bool inclusive,
                                                 const ast::Pos& pos, const std::string& rule, int64_t trap) {
    int64_t zero = konst(0, Ty::Int());
    int64_t a = zero;
    if (lo) {
        auto v = lower_value(**lo, Ty::Int());
        if (!v) return std::nullopt;
        a = convert(*v, Ty::Int(), expr_pos(**lo));
    }
    int64_t h = len, b = len;
    if (hi) {
        auto v = lower_value(**hi, Ty::Int());
        if (!v) return std::nullopt;
        h = convert(*v, Ty::Int(), expr_pos(**hi));
        b = inclusive ? op(Opcode::Add, {h, konst(1, Ty::Int())}, Ty::Int()) : h;
    }
    // An inclusive range without an upper bound runs to len like an open one.
    bool closed_hi = inclusive && hi;
    int64_t fail = new_block();
    check(op(Opcode::Le, {zero, a}, Ty::Bool()), fail);
    // h + 1 must not overflow.
    if (closed_hi) check(op(Opcode::Ne, {h, konst(std::numeric_limits<int64_t>::max(), Ty::Int())}, Ty::Bool()), fail);
    // With len 5, `2..=4` gives a = 2 and b = 5 and passes, `5..5` is a valid empty slice, and
    // `3..1` fails here.
    check(op(Opcode::Le, {a, b}, Ty::Bool()), fail);
    check(op(Opcode::Le, {b, len}, Ty::Bool()), fail);
    // The block reached when all checks pass is remembered, because cur moves to fail while the
    // trap is built.
    int64_t pass = cur;
    seal(fail);
    cur = fail;
    call("rt.note_len", {len}, Ty::Unit());
    std::string opname = closed_hi ? "..=" : "..";
    int64_t site = add_site(rule, SiteKind::Slice, opname, pos);
    // The trap gets h, the upper bound as written, and not b, which is one higher for `..=`.
    emit_void(packed(-1, Opcode::Trap, {a, h}, trap, 0.0, opname, site));
    finish(unreachable_term());
    cur = pass;
    return Bounds{a, b};
}

OptVal Lower::lower_slice(const Val& list, const ast::Expr::Range& r, const ast::Pos& pos) {
    if (list.ty.tag != TyTag::List || list.ty.e().is_unknown())
        return unsupported(pos, "slicing a `" + list.ty.name() + "`");
    int64_t len = op(Opcode::Len, {list.id}, Ty::Int());
    auto bs = slice_bounds(len, r.lo, r.hi, r.inclusive, pos, RULE_BOUNDS, 7);
    if (!bs) return std::nullopt;
    const Ty& e = list.ty.e();
    int64_t w = konst(e.elem_bytes(), Ty::Int());
    int64_t s = call("rt.list_slice", {list.id, bs->lo, bs->end, w}, list.ty);
    // The slice must not share its elements' objects with the list.
    if (is_shared_ty(e)) s = copy_value(Val{s, list.ty});
    return Val{s, list.ty};
}

}  // namespace zyl::mir
