// Unique values and `move`: whether an expression may be moved at all, and
// a move site for each move accepted; the move checker reads the sites to
// find uses after a move. Also cleanups, `ref` cells and `defer`.
#include <algorithm>

#include "ast/lines.hpp"
#include "check/checker.hpp"
#include "check/body/body.hpp"
#include "check/testing/fixtures.hpp"
#include "check/late/lateknow.hpp"
#include "check/own/ownership.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

using K = Ty::Kind;

// Decides what happens when a value is handed on: for a unique type, `take` either records a move
// site for a whole local or reports why the expression can't give its value up. The `consume`
// functions and `move_receiver` are filters in front of `take`, and the rule code they pass both
// labels the site and selects the error wording. Built-in list and map methods are answered by a
// table of which parameters take ownership. The remaining functions check cleanup implementations,
// explicit `drop` calls, writes through `ref` cells and the statements `defer` accepts. Errors and
// sites collect in the shared checker.
std::string take_out_help(Checker& c, const ast::Expr& e, const std::string& root) {
    if (auto* i = std::get_if<ast::Expr::Index>(&e.v)) {
        if (quiet_type(c, *i->recv).is(K::MapOf))
            return "take it out with `" + root + ".remove(k)`, which gives a `T?`, or use it where it is";
        return "take it out with `" + root + ".pop()` or `" + root + ".remove_at(i)`, or use it where it is";
    }
    return "move the whole of `" + root + "`, or use the value where it is";
}

// Expects a value already known to be moved; it doesn't test the type itself. A bare name is
// judged by the kind of its local, and a longer place such as `p.name` is refused, since part of a
// local can't be given up alone.
void take(Checker& c, const ast::Expr& e, Rule code) {
    // Counted before the checks below, so calls that end in an error or return early count too.
    ++c.effect_marks;
    if (auto* n = std::get_if<ast::Expr::Name>(&e.v)) {
        auto l = c.local(n->name);
        if (!l) return;
        // Must come before the switch: a captured local of kind 0 would otherwise be recorded as
        // an ordinary move site.
        if (is_captured(c, n->name)) {
            c.err_help(Rule::type_fn_5, n->pos,
                     "`" + n->name + "` is the function literal's copy of a local, so it can't be moved",
                     "pass the value to the literal as an argument instead");
            return;
        }
        switch (l->kind) {
            case 0:
            case 2: c.move_sites.push_back(MoveSite{n->name, n->pos, c.cur_fn, code}); return;
            case 1:
                c.err_help(Rule::own_move_3, n->pos, "the parameter `" + n->name + "` belongs to the caller, so it can't be moved",
                         "declare it `move " + n->name + " Type` to take ownership");
                return;
            case 3: {
                // `self` can be moved only if the enclosing function declares its receiver `move`,
                // so `cur_fn` must be a valid function index here.
                const auto& f = c.prog.fns[size_t(c.cur_fn)];
                if (f.receiver && f.receiver->moved) {
                    c.move_sites.push_back(MoveSite{n->name, n->pos, c.cur_fn, code});
                    return;
                }
                c.err_help(Rule::own_move_3, n->pos, "`self` belongs to the caller, so it can't be moved",
                         "declare the method `move self` to take ownership of its receiver");
                return;
            }
            default:
                c.err_help(Rule::own_move_3, n->pos,
                         "the loop variable `" + n->name + "` belongs to the loop, so it can't be moved",
                         "move the whole collection instead");
                return;
        }
    }
    const ast::Expr::Name* root = place_root(e);
    // With no local at the root, the value isn't being taken out of a binding, so there is nothing
    // to record or refuse.
    if (!root || !c.local(root->name)) return;
    ast::Pos at = expr_pos(e);
    // These two codes stand for a requested move, so the message speaks of moving; `move_receiver`
    // passes `own_move_6`. Other codes, such as `own_uniq_2` from `consume`, come from storing or
    // passing a value, where the message speaks of copying it out.
    if (code == Rule::own_move_2 || code == Rule::own_move_6)
        c.err_help(Rule::own_move_3, at,
                 "only a whole local binding can be moved, and this is part of `" + root->name + "`",
                 "move `" + root->name + "` itself, or pass a new value");
    else
        c.err_help(Rule::own_uniq_1, at,
                 "this value is unique and belongs to `" + root->name + "`, so it can't be copied out of it",
                 take_out_help(c, e, root->name));
}

// Values of copyable types pass through without a site, so callers needn't test the type first.
void consume(Checker& c, const ast::Expr& e, const Ty& t) {
    if (is_unique(c, t)) take(c, e, Rule::own_uniq_2);
}

void consume_elems(Checker& c, const std::vector<ast::Expr>& items, const Ty& elem) {
    if (!is_unique(c, elem)) return;
    // Each item is taken separately, so `[a, a]` leaves two sites for `a` at different positions.
    for (const auto& x : items) take(c, x, Rule::own_uniq_8);
}

// `f` indexes the function table unchecked, so it must already be resolved. A method without a
// receiver, or one that borrows it, moves nothing.
void move_receiver(Checker& c, int64_t f, const ast::Expr& recv) {
    const auto& fd = c.prog.fns[size_t(f)];
    if (fd.receiver && fd.receiver->moved) take(c, recv, Rule::own_move_6);
}

// Which parameters of a built-in list or map method take a unique element by
// move; a method that would copy one out is refused.
std::vector<bool> unique_elem_method(Checker& ck, const Ty& rt, const std::string& n, ast::Pos at, int64_t count) {
    bool list = rt.is(K::ListOf);
    if (!list && !rt.is(K::MapOf)) return {};
    // For a map the second type argument, the value type, is what must be unique; the key type
    // isn't examined.
    const Ty& elem = list ? rt.inner() : rt.args[1];
    if (!is_unique(ck, elem)) return {};
    auto any = [&](std::initializer_list<const char*> names) {
        return std::any_of(names.begin(), names.end(), [&](const char* x) { return n == x; });
    };
    // One `false` per parameter, meaning the method is allowed but takes no element. A negative
    // count is raised to 0 before the conversion to `size_t`, where it would become a huge size.
    const std::vector<bool> none(size_t(std::max<int64_t>(count, 0)), false);
    if (list) {
        if (n == "push" || n == "extend") return {true};
        // The index is borrowed and the element moved: in `xs.insert(0, f)` only `f` changes
        // owner.
        if (n == "insert") return {false, true};
        if (any({"pop", "remove_at", "len", "swap", "clear", "reverse", "sort", "contains", "index_of"})) return none;
    } else {
        if (any({"remove", "len", "contains", "keys"})) return none;
        if (n == "push") return {false, true};
    }
    std::string help;
    if (list && (n == "first" || n == "last"))
        help = "borrow it with `xs[0]` or `xs[xs.len() - 1]`, or take it out with `xs.pop()`";
    else if (list && n == "get")
        help = "test `i < xs.len()` and borrow it with `xs[i]`, or take it out with `xs.remove_at(i)`";
    else if (list && (n == "min" || n == "max"))
        help = "find its index and borrow it with `xs[i]`";
    else if (list)
        help = "use a comprehension that reads what it needs, e.g. `[c.id for c in xs]`";
    else if (n == "get")
        help = "borrow it with `m[k]`, or take it out with `m.remove(k)`";
    else
        help = "iterate the keys and borrow each value: `for k in m.keys()` then `m[k]`";
    ck.err_help(Rule::own_uniq_10, at,
             "`" + n + "` would copy " + (list ? "list elements" : "map values") + ", and " + ck.show(elem) + " is unique",
             help);
    // An empty result is also what a copyable element gives, so the refusal shows in the reported
    // error and not in the returned value.
    return {};
}

// True means an error was reported. With no `Drop` trait known, or on a copyable type, `drop` is
// treated as an ordinary method name.
bool explicit_drop_call(Checker& c, const Ty& rt, const std::string& n, ast::Pos at) {
    if (n != "drop" || !is_unique(c, rt) || !c.trait_ids.has("Drop")) return false;
    c.err_help(Rule::own_uniq_6, at, "the cleanup runs by itself when the value's owner goes out of scope",
             "to release it early, pass it to a function that takes it: `fn close(move f File)`");
    return true;
}

void check_drop_impls(Checker& c) {
    const int64_t* drop = c.trait_ids.find("Drop");
    if (!drop) return;
    // The two tables run in parallel by index, so the loop stops at the end of the shorter one.
    for (size_t i = 0; i < c.prog.impls.size() && i < c.impl_info.size(); ++i) {
        if (!c.impl_info[i].tr || *c.impl_info[i].tr != *drop) continue;
        const auto& imp = c.prog.impls[i];
        if (ast::in_prelude(imp.pos)) continue;
        const Ty& target = c.impl_info[i].target;
        // An unknown target can't be judged unique or copyable, so it isn't accused of being
        // copyable. A copyable target gets this error alone, without the one for missing methods.
        if (!target.is(K::Unknown) && !is_unique(c, target)) {
            c.err_help(Rule::own_uniq_6, imp.target.pos,
                     "only a unique type has a cleanup, and `" + imp.target.name + "` can be copied",
                     "declare it `unique struct " + imp.target.name + "` or `unique enum " + imp.target.name + "`");
            continue;
        }
        if (imp.methods.empty())
            c.err_help(Rule::own_uniq_6, imp.pos, "a cleanup has no automatic form",
                     "write `fn drop(mut self)` with the cleanup indented below");
    }
}

// A write that reaches a `ref` cell changes the shared cell, not the
// local, so the local needs no `mut`.
bool writes_through_ref(Checker& c, const ast::Expr& e, bool receiver, int64_t depth) {
    if (depth > EXPR_DEPTH_LIMIT) return false;
    if (receiver && quiet_type(c, e).is(K::RefOf)) return true;
    const ast::Expr* inner = nullptr;
    if (auto* m = std::get_if<ast::Expr::Member>(&e.v)) inner = &*m->recv;
    else if (auto* i = std::get_if<ast::Expr::Index>(&e.v)) inner = &*i->recv;
    if (!inner) return false;
    // The recursion passes `false` because the type of `inner` was just tested here. For `a.r.n`
    // with `a.r` a `ref`, the first step already answers true; assigning to `r` itself replaces
    // the local and answers false, whereas a method call on `r` passes `receiver` and answers
    // true.
    return quiet_type(c, *inner).is(K::RefOf) || writes_through_ref(c, *inner, false, depth + 1);
}

void defer_stmt(Checker& c, const ast::Stmt& s, ast::Pos at) {
    using S = ast::Stmt;
    const char* words = nullptr;
    switch (s.kind()) {
        case S::Kind::Let:
        case S::Kind::LetTuple: words = "a binding"; break;
        case S::Kind::While:
        case S::Kind::For: words = "a loop"; break;
        case S::Kind::Break: words = "`break`"; break;
        case S::Kind::Continue: words = "`continue`"; break;
        case S::Kind::Return: words = "`return`"; break;
        case S::Kind::Defer: words = "another `defer`"; break;
        case S::Kind::With: words = "a `with` block"; break;
        case S::Kind::Unsafe: words = "an `unsafe` block"; break;
        case S::Kind::LocalFn: words = "a local function"; break;
        case S::Kind::Select: words = "a `select`"; break;
        case S::Kind::Assign:
        case S::Kind::Eval:
        case S::Kind::Handle: break;
    }
    // A refused statement isn't checked any further; the kinds that leave `words` null go through
    // the normal statement check.
    if (words) {
        c.err_help(Rule::own_defer_3, at, std::string("a deferred statement can't be ") + words,
                 "defer a call or an assignment, e.g. `defer f.close()`");
        return;
    }
    c.stmt(s, false, false);
}

}  // namespace zyl::check
