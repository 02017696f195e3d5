// Comprehensions, rewritten into a hidden accumulator and ordinary `for`
// statements, list slices, and the inline check every bounds test of the
// lowering uses.
#include <limits>

#include "mir/lower/collections/flat.hpp"
#include "mir/lower/collections/lists.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/core/rules.hpp"
#include "mir/lower/collections/maps.hpp"
#include "mir/lower/data/structs.hpp"
#include "mir/lower/conc/tasks.hpp"
#include "mir/lower/core/tree.hpp"
#include "mir/lower/core/types.hpp"

namespace zyl::mir {

// Wraps the body from the last clause to the first, so the first clause ends up as the outermost
// loop. With clauses `for x in xs if p` and `for y in ys`, the result is for x, then if p, then
// for y, then the body. With no clauses the body comes back unwrapped.
std::vector<ast::Stmt> comp_loops(const std::vector<ast::Stmt>& body, const std::vector<ast::CompFor>& clauses,
                                  const ast::Pos& pos) {
    std::vector<ast::Stmt> cur = body;
    for (size_t k = clauses.size(); k-- > 0;) {
        const ast::CompFor& c = clauses[k];
        if (c.cond) {
            ast::Branch b{ast::Cond{ast::Cond::Test{*c.cond}}, cur};
            cur = {ast::Stmt{ast::Stmt::Eval{ast::Expr{ast::Expr::If{{b}, std::nullopt, std::nullopt, pos}}}}};
        }
        // Put in after the `if` is built and ahead of it, so the condition can use the unpacked
        // names too.
        if (!c.unpack.empty()) {
            ast::Stmt bind{ast::Stmt::LetTuple{c.unpack, ast::Expr{ast::Expr::Name{c.var, pos}}, pos}};
            cur.insert(cur.begin(), bind);
        }
        cur = {ast::Stmt{ast::Stmt::For{c.is_par, c.var, c.var_pos, false, c.iter, cur, pos, {}, {}}}};
    }
    return cur;
}

// Declares an empty list under a hidden name, lowers loops that push each element to it, then
// reads the variable back as the result. Forms other than a list go to lower_keyed_comp.
OptVal lower_comp(Lower& lw, const ast::Expr::Comp& c, const std::optional<Ty>& want) {
    if (c.form != ast::CompKind::ListComp) return lower_keyed_comp(lw, c, want);
    // Counted up before the name is built, so a comprehension nested in the element gets a name of
    // its own.
    lw.nvars++;
    std::string acc = "#comp" + std::to_string(lw.nvars);
    Ty t = want && want->tag == TyTag::List ? *want : Ty::List(Ty::Unknown());
    lw.push_scope();
    std::string key = lw.declare(acc, t, lw.call(list_new_entry(lw, t), {lw.konst(0, Ty::Int())}, t));
    // The call that makes the list is remembered by block and position, since lowering the loops
    // adds blocks and instructions and could leave a reference dangling. It must be the last
    // instruction at this point.
    const int64_t made_in = lw.cur;
    const size_t made_at = lw.blocks[made_in].insts.size() - 1;
    ast::Expr push{ast::Expr::Method{ast::Expr{ast::Expr::Name{acc, c.pos}}, "push", c.pos,
                                     {ast::Arg{std::nullopt, false, false, *c.elem, std::nullopt}}}};
    size_t mark = lw.problems.size();
    size_t sites = lw.tk.sites.size();
    std::vector<ast::Stmt> body{ast::Stmt{ast::Stmt::Eval{push}}};
    auto spawns = spawn_binding(lw, *c.elem, c.pos);
    if (spawns) {
        // The pushed element becomes the second part of the binding, and the first part runs just
        // before the push.
        std::get<ast::Expr::Method>(std::get<ast::Stmt::Eval>(body[0].v).value.v).args[0].value = spawns->second;
        body.insert(body.begin(), spawns->first);
    }
    std::vector<ast::CompFor> clauses = c.clauses;
    // A parallel loop runs in chunks over a range or a local list: a list
    // that a call, a field or another comprehension gives is bound first.
    if (clauses.size() == 1 && clauses[0].is_par && clauses[0].iter.kind() != ast::Expr::Kind::Name &&
        clauses[0].iter.kind() != ast::Expr::Kind::Range) {
        auto it = lw.lower_value(clauses[0].iter, std::nullopt);
        if (!it) {
            lw.pop_scope();
            return std::nullopt;
        }
        std::string hidden = "#pariter" + std::to_string(lw.nvars);
        lw.declare(hidden, it->ty, it->id);
        clauses[0].iter = ast::Expr{ast::Expr::Name{hidden, expr_pos(clauses[0].iter)}};
    }
    for (const auto& s : comp_loops(body, clauses, c.pos))
        lw.lower_stmt(s);
    // Pushes may have settled an element type that was unknown in t, so the type is read back
    // after the loops.
    Ty got = lw.var_ty.get_or(key, t);
    int64_t v = lw.read_var(key, lw.cur);
    lw.pop_scope();
    if (lw.problems.size() > mark) return std::nullopt;
    if (spawns) note_spawn_comp(lw, sites, v);
    if (got.e().is_unknown()) {
        // One root cause, one message.
        if (!lw.failing()) return lw.unsupported(c.pos, "a comprehension whose element type isn't known");
        lw.broken = true;
        return std::nullopt;
    }
    // The element type settled only now: the list may still get storage
    // the collector never scans, unless its ints are task handles, which
    // keep their tasks alive.
    Inst& made = lw.blocks[made_in].insts[made_at];
    if (!spawns && t.e().is_unknown() && made.opcode == Opcode::Call && made.name == "rt.list_new")
        made.name = list_new_entry(lw, got);
    return Val{v, got};
}

// Runs body with i from 0 up to but not including n: for n = 3 it sees 0, 1 and 2, and for n = 0
// it never runs. None of the blocks is sealed here; flat_gen_copy, for one, marks them all sealed
// at its end.
void index_loop(Lower& lw, int64_t n, const std::function<void(int64_t)>& body) {
    int64_t head = lw.new_block();
    lw.blocks[head].params.push_back(lw.new_value(Ty::Int(), ""));
    lw.jump(head, {lw.konst(0, Ty::Int())});
    lw.cur = head;
    int64_t i = lw.blocks[head].params[0];
    int64_t inside = lw.new_block(), out = lw.new_block();
    lw.branch(lw.op(Opcode::Lt, {i, n}, Ty::Bool()), inside, {}, out, {});
    lw.cur = inside;
    body(i);
    // Leaves from whichever block body ended in, so body may branch as long as lw.cur is still
    // open afterwards.
    lw.jump(head, {lw.op(Opcode::Add, {i, lw.konst(1, Ty::Int())}, Ty::Int())});
    lw.cur = out;
}

// Goes on in a new block when cond holds. Several checks may share one fail block, so sealing and
// filling it is left to the caller, after the last check.
void check(Lower& lw, int64_t cond, int64_t fail) {
    int64_t ok = lw.new_block();
    lw.branch(cond, ok, {}, fail, {});
    lw.seal(ok);
    lw.cur = ok;
}

// Accepts 0 <= i <= n, since inserting at n appends: with n = 3, index 3 passes while 4 and -1
// trap.
void check_insert_index(Lower& lw, int64_t i, int64_t n, const ast::Pos& pos) {
    int64_t fail = lw.new_block();
    check(lw, lw.op(Opcode::Le, {lw.konst(0, Ty::Int()), i}, Ty::Bool()), fail);
    check(lw, lw.op(Opcode::Le, {i, n}, Ty::Bool()), fail);
    int64_t pass = lw.cur;
    lw.seal(fail);
    lw.cur = fail;
    int64_t site = lw.add_site(RULE_BOUNDS, SiteKind::Insert, "", pos);
    lw.emit_void(packed(-1, Opcode::Trap, {i, n}, 8, 0.0, "", site));
    lw.finish(unreachable_term());
    lw.cur = pass;
}

// Gives the half-open range a..b; a missing lo is 0 and a missing hi is len. With len 5, `1..=3`
// gives 1 and 4, while `2..9` traps rather than being clamped. The result is empty if a bound
// fails to lower.
std::optional<Bounds> slice_bounds(Lower& lw, int64_t len, const std::optional<Box<ast::Expr>>& lo,
                                                 const std::optional<Box<ast::Expr>>& hi, bool inclusive,
                                                 const ast::Pos& pos, const std::string& rule, int64_t trap) {
    int64_t zero = lw.konst(0, Ty::Int());
    int64_t a = zero;
    if (lo) {
        auto v = lw.lower_value(**lo, Ty::Int());
        if (!v) return std::nullopt;
        a = lw.convert(*v, Ty::Int(), expr_pos(**lo));
    }
    int64_t h = len, b = len;
    if (hi) {
        auto v = lw.lower_value(**hi, Ty::Int());
        if (!v) return std::nullopt;
        // h stays the bound as written, so the trap for `3..=9` reports 9 and not the 10 that is
        // checked.
        h = lw.convert(*v, Ty::Int(), expr_pos(**hi));
        b = inclusive ? lw.op(Opcode::Add, {h, lw.konst(1, Ty::Int())}, Ty::Int()) : h;
    }
    bool closed_hi = inclusive && hi;
    int64_t fail = lw.new_block();
    check(lw, lw.op(Opcode::Le, {zero, a}, Ty::Bool()), fail);
    // h + 1 must not overflow.
    if (closed_hi) check(lw, lw.op(Opcode::Ne, {h, lw.konst(std::numeric_limits<int64_t>::max(), Ty::Int())}, Ty::Bool()), fail);
    // Together with the checks around it this gives 0 <= a <= b <= len, so a needs no test of its
    // own against len.
    check(lw, lw.op(Opcode::Le, {a, b}, Ty::Bool()), fail);
    check(lw, lw.op(Opcode::Le, {b, len}, Ty::Bool()), fail);
    int64_t pass = lw.cur;
    lw.seal(fail);
    lw.cur = fail;
    // The trap's operands are a and h, so the length is handed over by a call before it.
    lw.call("rt.note_len", {len}, Ty::Unit());
    std::string opname = closed_hi ? "..=" : "..";
    int64_t site = lw.add_site(rule, SiteKind::Slice, opname, pos);
    lw.emit_void(packed(-1, Opcode::Trap, {a, h}, trap, 0.0, opname, site));
    lw.finish(unreachable_term());
    lw.cur = pass;
    return Bounds{a, b};
}

// Picks among three results: records kept in place, a view of the storage, or a new list. A lent
// result other than a view is noted in lw.lent_made.
OptVal lower_slice(Lower& lw, const Val& list, const ast::Expr::Range& r, const ast::Pos& pos) {
    if (list.ty.tag != TyTag::List || list.ty.e().is_unknown())
        return lw.unsupported(pos, "slicing a `" + list.ty.name() + "`");
    // A slice only read may share its elements with the list; taken before
    // the bounds, whose calls (`xs.len()`) clear the mark.
    bool lent = take_lent_slice(lw, r);
    // Of numbers, a view of the list's storage (calls/call.cpp frees none).
    bool view = lent && lw.lent_view;
    // Cleared before the bounds are lowered, so that the flag cannot reach a slice inside one of
    // them.
    lw.lent_view = false;
    int64_t len = lw.op(Opcode::Len, {list.id}, Ty::Int());
    auto bs = slice_bounds(lw, len, r.lo, r.hi, r.inclusive, pos, RULE_BOUNDS, 7);
    if (!bs) return std::nullopt;
    const Ty& e = list.ty.e();
    if (auto fs = flat_list_struct(lw, list.ty)) {
        // Records kept in place are copied as they lie; their deep fields
        // are copied again below, as a copy of the list copies them.
        int64_t eb = lw.konst(8 * (int64_t)flat_slots(lw, *fs).size(), Ty::Int());
        const char* entry = flat_has_refs(lw, *fs) ? "rt.flat_slice_refs" : "rt.flat_slice";
        int64_t s = lw.call(entry, {list.id, bs->lo, bs->end, eb}, list.ty);
        if (flat_deep(lw, *fs) && !lent) s = copy_value(lw, Val{s, list.ty});
        if (lent) lw.lent_made = s;
        return Val{s, list.ty};
    }
    int64_t w = lw.konst(e.elem_bytes(), Ty::Int());
    if (view) return Val{lw.call("rt.list_view", {list.id, bs->lo, bs->end, w}, list.ty), list.ty};
    int64_t s = lw.call("rt.list_slice", {list.id, bs->lo, bs->end, w}, list.ty);
    // The slice must not share its elements' objects with the list.
    if (is_shared_ty(e) && !lent) s = copy_value(lw, Val{s, list.ty});
    if (lent) lw.lent_made = s;
    return Val{s, list.ty};
}

}  // namespace zyl::mir
