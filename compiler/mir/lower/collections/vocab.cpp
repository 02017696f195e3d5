// List vocabulary methods (`count`, `fold`, `flat_map`, `take_while`,
// `skip_while`, `skip`, `zip`, `slice`) and `enumerate`: each call becomes
// one loop or comprehension over its receiver, built as syntax and lowered
// like source code. A function argument written as a literal is inlined;
// any other is held in a hidden local and called per element.
#include "mir/lower/collections/lists.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/collections/maps.hpp"

namespace zyl::mir {

namespace {

using ast::Expr;
using ast::Stmt;

// These helpers only build syntax trees; no code is emitted until a tree is passed to `lower_stmt`
// or `lower_value`. Each node carries the position it is given, here the method call's, so
// generated code still points at the source.
Expr vname(const std::string& n, const ast::Pos& p) { return Expr{Expr::Name{n, p}}; }
Expr vint(int64_t n, const ast::Pos& p) { return Expr{Expr::Int{std::to_string(n), p}}; }
Stmt vlet(const std::string& n, const Expr& v, bool mut, const ast::Pos& p) {
    return Stmt{Stmt::Let{n, p, mut, v, std::nullopt}};
}
Stmt vassign(const std::string& n, const Expr& v, const ast::Pos& p) {
    return Stmt{Stmt::Assign{vname(n, p), std::nullopt, v, p}};
}
ast::Arg varg(const Expr& v) { return ast::Arg{std::nullopt, false, false, v, std::nullopt}; }
Expr vmethod(const Expr& recv, const std::string& name, const std::vector<Expr>& args, const ast::Pos& p) {
    std::vector<ast::Arg> as;
    for (const auto& a : args)
        as.push_back(varg(a));
    return Expr{Expr::Method{recv, name, p, as}};
}
// Both operands are names, so the list and the index must already be bound where the tree is
// lowered.
Expr vindex(const std::string& list, const std::string& i, const ast::Pos& p) {
    return Expr{Expr::Index{vname(list, p), vname(i, p), p}};
}
Expr vnot(const Expr& x, const ast::Pos& p) { return Expr{Expr::Unary{ast::UnOp::Not, x, p}}; }
Stmt vif(const Expr& c, std::vector<Stmt> body, const ast::Pos& p) {
    ast::Branch b{ast::Cond{ast::Cond::Test{c}}, std::move(body)};
    return Stmt{Stmt::Eval{Expr{Expr::If{{b}, std::nullopt, std::nullopt, p}}}};
}
Stmt vfor(const std::string& var, const Expr& iter, std::vector<Stmt> body, const ast::Pos& p) {
    return Stmt{Stmt::For{false, var, p, false, iter, std::move(body), p, {}, {}}};
}
Expr vrange(const Expr& lo, const Expr& hi, const ast::Pos& p) {
    return Expr{Expr::Range{lo, hi, false, p}};
}
// Without a condition the clause takes every element. The last field, the unpacking binders,
// starts empty and is filled in only for map receivers.
ast::CompFor vclause(const std::string& var, const Expr& iter, const std::optional<Expr>& cond, const ast::Pos& p) {
    return ast::CompFor{false, var, p, iter, cond, {}};
}
Expr vcomp(const Expr& elem, std::vector<ast::CompFor> clauses, const ast::Pos& p) {
    return Expr{Expr::Comp{ast::CompKind::ListComp, elem, std::nullopt, std::move(clauses), p}};
}
// `elem` is the key of a map comprehension or the element of a set comprehension; `value` is given
// only for a map.
Expr vkeyed(ast::CompKind kind, const Expr& elem, const std::optional<Expr>& value, ast::CompFor clause,
            const ast::Pos& p) {
    std::optional<Box<Expr>> v;
    if (value) v = Box<Expr>(*value);
    return Expr{Expr::Comp{kind, elem, v, {std::move(clause)}, p}};
}

}  // namespace

// The names standing for a function argument's parameters and the
// expression of its result.
VocabFn vocab_fn(Lower& lw, const ast::Arg& a, size_t per, const std::string& id, const ast::Pos& pos) {
    // Inlining needs a literal with exactly `per` parameters. Its own parameter names are
    // returned, so the caller must bind those names before the body is lowered.
    if (a.value.kind() == Expr::Kind::Closure) {
        const auto& c = std::get<Expr::Closure>(a.value.v);
        if (c.params.size() == per) {
            VocabFn f;
            for (const auto& p : c.params)
                f.names.push_back(p.name);
            f.body = *c.body;
            return f;
        }
    }
    // The function expression is lowered here, before the caller emits its loop, so it is
    // evaluated once and not per element. The body becomes a call on made-up names: with id 7 and
    // `per` 2, `#vf7(#va7_0, #va7_1)`.
    std::string fv = "#vf" + id;
    lw.lower_stmt(vlet(fv, a.value, false, pos));
    VocabFn f;
    std::vector<ast::Arg> call_args;
    for (size_t j = 0; j < per; j++) {
        f.names.push_back("#va" + id + "_" + std::to_string(j));
        call_args.push_back(varg(vname(f.names.back(), pos)));
    }
    f.body = Expr{Expr::Call{vname(fv, pos), call_args, pos}};
    return f;
}

OptVal lower_vocab(Lower& lw, const Val& r, const std::string& name, const std::vector<ast::Arg>& args,
                          const ast::Pos& pos) {
    if (r.ty.tag == TyTag::Map && r.ty.k().is_unknown())
        return lw.unsupported(pos, "`." + name + "()` on an empty `{}` whose type isn't known");
    // With one argument the range has no upper end, so `slice(2)` runs to the end; `slice(1, 3)`
    // takes indexes 1 and 2.
    if (name == "slice") {
        if (args.empty() || args.size() > 2) return lw.unsupported(pos, "`.slice()` with these arguments");
        ast::Expr::Range range{args[0].value, std::nullopt, false, pos};
        if (args.size() == 2) range.hi = args[1].value;
        return lower_slice(lw, r, range, pos);
    }
    // A new number for each call keeps the hidden names of nested calls apart, as when a function
    // passed to `map` itself calls `fold`.
    lw.nvars++;
    std::string id = std::to_string(lw.nvars);
    std::string me = "#vr" + id, res = "#vv" + id, i = "#vi" + id;
    bool is_map = r.ty.tag == TyTag::Map;
    // `filter` is the one name that goes on below with the set's element list bound to `me`,
    // because its result must be a set again. The other names start over as a method call on that
    // list.
    if (r.ty.tag == TyTag::Set) {
        // A set's elements, in its order, as a list: every name but
        // `filter` is the same method on that list.
        Ty lt = Ty::List(r.ty.e());
        lw.declare(me, lt, keys_list(lw, r.id, r.ty.e()));
        if (name == "to_list" && args.empty()) {
            // The list's records and lists are its own, not the set's.
            auto l = lw.lower_value(vname(me, pos), lt);
            if (!l) return l;
            return Val{own_elems(lw, *l), lt};
        }
        if (name != "filter") return lw.lower_method(vname(me, pos), name, pos, args, std::nullopt);
    } else {
        // The receiver is already lowered; binding its value to a name lets the syntax below
        // mention it several times without evaluating it again.
        lw.declare(me, r.ty, r.id);
    }
    // A map's loops and clauses walk its (key, value) pairs.
    auto binders = [&](const std::vector<std::string>& names) {
        std::vector<ast::Binder> bs;
        for (const auto& n : names)
            bs.push_back(ast::Binder{n, pos, false});
        return bs;
    };
    // Over a map the loop variable is a hidden pair, and the unpacking goes in front of the body
    // so that the key and value names exist before any statement uses them.
    auto loop = [&](const std::vector<std::string>& names, std::vector<Stmt> body) {
        if (!is_map) return vfor(names[0], vname(me, pos), std::move(body), pos);
        std::string pair = "#vp" + id;
        body.insert(body.begin(), Stmt{Stmt::LetTuple{binders(names), vname(pair, pos), pos}});
        return vfor(pair, vname(me, pos), std::move(body), pos);
    };
    // The same walk for comprehensions: here the clause itself unpacks the pair, so a condition
    // can already use both names.
    auto clause = [&](const std::vector<std::string>& names, const std::optional<Expr>& cond) {
        if (!is_map) return vclause(names[0], vname(me, pos), cond, pos);
        ast::CompFor c = vclause("#vp" + id, vname(me, pos), cond, pos);
        c.unpack = binders(names);
        return c;
    };
    // A function over a map receives key and value, one over a list just the element; `fold` adds
    // one more for the accumulator.
    size_t per = is_map ? 2 : 1;
    Expr len = vmethod(vname(me, pos), "len", {}, pos);
    auto need = [&](size_t n) { return args.size() == n; };
    // The count is bound first, so it is evaluated once. `[10, 20, 30].skip(1)` walks indexes 1
    // and 2 and gives `[20, 30]`. Passing the receiver's type keeps an empty result typed.
    if (name == "skip" && need(1) && !is_map) {
        lw.lower_stmt(vlet("#vn" + id, args[0].value, false, pos));
        return lw.lower_value(vcomp(vindex(me, i, pos), {vclause(i, vrange(vname("#vn" + id, pos), len, pos), std::nullopt, pos)}, pos),
                           r.ty);
    }
    // The indexes run over the receiver, and the condition drops those past the end of the other
    // list, so the shorter length wins. With lengths 3 and 2, index 2 is filtered out before
    // `y[2]` could be read.
    if (name == "zip" && need(1) && !is_map) {
        std::string y = "#vy" + id;
        lw.lower_stmt(vlet(y, args[0].value, false, pos));
        Expr pair{Expr::TupleLit{{vindex(me, i, pos), vindex(y, i, pos)}, pos}};
        Expr in_y{Expr::Binary{ast::BinOp::Lt, vname(i, pos), vmethod(vname(y, pos), "len", {}, pos), pos}};
        return lw.lower_value(vcomp(pair, {vclause(i, vrange(vint(0, pos), len, pos), in_y, pos)}, pos), std::nullopt);
    }
    if (name == "enumerate" && need(0) && !is_map) {
        Expr pair{Expr::TupleLit{{vname(i, pos), vindex(me, i, pos)}, pos}};
        return lw.lower_value(vcomp(pair, {vclause(i, vrange(vint(0, pos), len, pos), std::nullopt, pos)}, pos),
                           std::nullopt);
    }
    // The first name is the function's accumulator parameter; the rest are bound by the loop. Each
    // round copies the hidden accumulator into that parameter, then assigns the body's result
    // back. `[1, 2, 3].fold(0, f)` with addition goes 0, 1, 3, 6, and an empty receiver gives the
    // initial value.
    if (name == "fold" && need(2)) {
        VocabFn f = vocab_fn(lw, args[1], per + 1, id, pos);
        std::string acc = "#va" + id;
        lw.lower_stmt(vlet(acc, args[0].value, true, pos));
        std::vector<Stmt> body{vlet(f.names[0], vname(acc, pos), false, pos), vassign(acc, f.body, pos)};
        lw.lower_stmt(loop(std::vector<std::string>(f.names.begin() + 1, f.names.end()), body));
        return lw.lower_value(vname(acc, pos), std::nullopt);
    }
    // Everything below reads `args[0]` as a function, so other argument counts must stop here.
    if (!need(1)) return lw.unsupported(pos, "`." + name + "()` with these arguments");
    VocabFn f = vocab_fn(lw, args[0], per, id, pos);
    const std::string& x = f.names[0];
    // `push`, `none_yet` and `stop` are just trees at this point; a branch that doesn't use them
    // emits nothing for them.
    Stmt push{Stmt::Eval{vmethod(vname(res, pos), "push", {vname(x, pos)}, pos)}};
    // The slice `0..0` of the receiver is an empty list that already has the receiver's type,
    // which an empty literal would not show.
    Expr none_yet{Expr::Index{vname(me, pos), Expr{Expr::Range{vint(0, pos), vint(0, pos), false, pos}}, pos}};
    Stmt stop{Stmt::Break{pos, std::nullopt}};
    // The result starts as the answer for an empty receiver, false for `any` and true for `all`,
    // and the first deciding element flips it and ends the loop. For `[2, 5, 4].all(even)`, 5 sets
    // false and 4 is not tested.
    if (name == "any" || name == "all") {
        bool any = name == "any";
        lw.lower_stmt(vlet(res, Expr{Expr::Bool{!any, pos}}, true, pos));
        Expr test = any ? f.body : vnot(f.body, pos);
        lw.lower_stmt(loop(f.names, {vif(test, {vassign(res, Expr{Expr::Bool{any, pos}}, pos), stop}, pos)}));
        return lw.lower_value(vname(res, pos), Ty::Bool());
    }
    if (name == "count") {
        lw.lower_stmt(vlet(res, vint(0, pos), true, pos));
        Expr more{Expr::Binary{ast::BinOp::Add, vname(res, pos), vint(1, pos), pos}};
        lw.lower_stmt(loop(f.names, {vif(f.body, {vassign(res, more, pos)}, pos)}));
        return lw.lower_value(vname(res, pos), Ty::Int());
    }
    if (name == "filter" && is_map)
        return lw.lower_value(vkeyed(ast::CompKind::MapComp, vname(x, pos), vname(f.names[1], pos), clause(f.names, f.body), pos),
                           std::nullopt);
    // The elements that pass are gathered into a set, from the element list that was bound for a
    // set receiver.
    if (name == "filter") return lw.lower_value(vkeyed(ast::CompKind::SetComp, vname(x, pos), std::nullopt, clause(f.names, f.body), pos), std::nullopt);
    // Keys are kept as they are; the function is given both key and value, and its result becomes
    // the new value.
    if (name == "map_values" && is_map)
        return lw.lower_value(vkeyed(ast::CompKind::MapComp, vname(x, pos), f.body, clause(f.names, std::nullopt), pos), std::nullopt);
    if (name == "map") return lw.lower_value(vcomp(f.body, {clause(f.names, std::nullopt)}, pos), std::nullopt);
    // The test comes before the push, so the first failing element is left out and ends the loop:
    // `[1, 2, 5, 1]` with `x < 3` gives `[1, 2]`.
    if (name == "take_while" && !is_map) {
        lw.lower_stmt(vlet(res, none_yet, true, pos));
        lw.lower_stmt(vfor(x, vname(me, pos), {vif(vnot(f.body, pos), {stop}, pos), push}, pos));
        return lw.lower_value(vname(res, pos), r.ty);
    }
    // The flag is cleared at the first element that fails the test and is not set again, so later
    // elements are kept even if they would pass. `[1, 5, 2]` with `x < 3` gives `[5, 2]`.
    if (name == "skip_while" && !is_map) {
        std::string skipping = "#vs" + id;
        lw.lower_stmt(vlet(res, none_yet, true, pos));
        lw.lower_stmt(vlet(skipping, Expr{Expr::Bool{true, pos}}, true, pos));
        Expr still{Expr::Binary{ast::BinOp::And, vname(skipping, pos), f.body, pos}};
        Stmt next{Stmt::Continue{pos, std::nullopt}};
        std::vector<Stmt> body{vif(still, {next}, pos), vassign(skipping, Expr{Expr::Bool{false, pos}}, pos), push};
        lw.lower_stmt(vfor(x, vname(me, pos), body, pos));
        return lw.lower_value(vname(res, pos), r.ty);
    }
    // The second clause iterates over the function's result and uses names bound by the first, so
    // their order matters. `[1, 2]` with `[x, x * 10]` gives `[1, 10, 2, 20]`.
    if (name == "flat_map") {
        std::string y = "#vy" + id;
        return lw.lower_value(vcomp(vname(y, pos), {clause(f.names, std::nullopt), vclause(y, f.body, std::nullopt, pos)}, pos),
                           std::nullopt);
    }
    return lw.unsupported(pos, "`." + name + "()` on `" + r.ty.name() + "`");
}

OptVal lower_zip(Lower& lw, const std::vector<ast::Arg>& args, const ast::Pos& pos) {
    if (args.size() != 2 || args[0].label || args[1].label) return lw.unsupported(pos, "`zip` with these arguments");
    // Only the first list is lowered here; the second is passed on as syntax and lowered in the
    // `zip` branch, which keeps evaluation left to right.
    auto a = lw.lower_value(args[0].value, std::nullopt);
    if (!a) return std::nullopt;
    if (a->ty.tag != TyTag::List || a->ty.e().is_unknown()) return lw.unsupported(pos, "`zip` of a `" + a->ty.name() + "`");
    return lower_vocab(lw, *a, "zip", {args[1]}, pos);
}

}  // namespace zyl::mir
