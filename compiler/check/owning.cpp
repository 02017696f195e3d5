// Unique values: storing or handing one on moves it out of its local, which
// only a whole local binding (or a `move` parameter, or `move self`) may
// give up; the move checker then reports uses after the move. And the
// cleanups of unique types, which run by themselves.
#include <algorithm>

#include "ast/lines.hpp"
#include "check/checker.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

using K = Ty::Kind;

namespace {

// Follows member and index steps inwards to the name a place starts from, so `a.b[i]` gives `a`,
// and gives null for other expressions. The checker methods below use it when a unique value is
// taken from something longer than a bare name. Control runs from `consume`, `consume_elems` or
// `move_receiver` into `take`, which ends in a recorded move site, an error or no action. Beside
// these, a method table says which built-in parameters take ownership, and two checks keep
// cleanups on unique types and out of explicit calls.
const ast::Expr::Name* root_name(const ast::Expr& e) {
    const ast::Expr* at = &e;
    for (int64_t guard = 0; guard < CHAIN_LIMIT; ++guard) {
        if (auto* n = std::get_if<ast::Expr::Name>(&at->v)) return n;
        if (auto* m = std::get_if<ast::Expr::Member>(&at->v)) at = &*m->recv;
        else if (auto* i = std::get_if<ast::Expr::Index>(&at->v)) at = &*i->recv;
        else return nullptr;
    }
    return nullptr;
}

}  // namespace

void Checker::take(const ast::Expr& e, Rule code) {
    // Raised even when the call goes on to report an error or finds no local.
    ++effect_marks;
    if (auto* n = std::get_if<ast::Expr::Name>(&e.v)) {
        auto l = local(n->name);
        if (!l) return;
        // Capture is tested ahead of the kind, because the literal holds its own copy and the kind
        // describes the outer local.
        if (is_captured(n->name)) {
            err_help(Rule::type_fn_5, n->pos, "`" + n->name + "` is the function literal's copy of a local, so it can't be moved",
                     "move it before the literal, or pass it to the literal as an argument");
            return;
        }
        // Stores the name, its position, the current function and the reason, which is what a
        // later pass needs to match uses against this move.
        auto site = [&] { move_sites.push_back(MoveSite{n->name, n->pos, cur_fn, code}); };
        // Kinds 0 and 2 may be given up freely and kind 3 only under a `move` receiver; the rest
        // belong to someone else. The default case also catches kinds not named here, so a new
        // movable kind needs its own case.
        switch (l->kind) {
            case 0:
            case 2: return site();
            case 1:
                return err_help(Rule::own_move_3, n->pos,
                                "the parameter `" + n->name + "` belongs to the caller, so it can't be moved",
                                "declare it `move " + n->name + " Type` to take ownership");
            case 3: {
                const auto& f = prog.fns[size_t(cur_fn)];
                if (f.receiver && f.receiver->moved) return site();
                return err_help(Rule::own_move_3, n->pos, "`self` belongs to the caller, so it can't be moved",
                                "declare the method `move self` to take ownership of its receiver");
            }
            default:
                return err_help(Rule::own_move_3, n->pos,
                                "the loop variable `" + n->name + "` belongs to the loop, so it can't be moved",
                                "move the whole collection instead");
        }
    }
    const ast::Expr::Name* root = root_name(e);
    // A call result such as `make()` has no root name, and a root that isn't a local has no
    // binding to give up; both pass silently.
    if (!root || !local(root->name)) return;
    ast::Pos at = expr_pos(e);
    // Under these codes the move was asked for outright, as when `a.b` is the receiver of a `move
    // self` method, so the help suggests moving `a` itself.
    if (code == Rule::own_move_2 || code == Rule::own_move_6) {
        err_help(Rule::own_move_3, at, "only a whole local binding can be moved, and this is part of `" + root->name + "`",
                 "move `" + root->name + "` itself, or pass a new value");
        return;
    }
    std::string help = "move the whole of `" + root->name + "`, or use the value where it is";
    // Indexing offers a better way out than moving the whole collection: `m[k]` on a map suggests
    // `m.remove(k)`, while `xs[i]` suggests `pop` or `remove_at`.
    if (auto* ix = std::get_if<ast::Expr::Index>(&e.v))
        help = quiet_type(*ix->recv).is(K::MapOf)
                   ? "take it out with `" + root->name + ".remove(k)`, which gives a `T?`, or use it where it is"
                   : "take it out with `" + root->name + ".pop()` or `" + root->name + ".remove_at(i)`, or use it where it is";
    err_help(Rule::own_uniq_1, at, "this value is unique and belongs to `" + root->name + "`, so it can't be copied out of it",
             help);
}

// The type decides whether handing the value on is a move; a copyable value leaves no trace in the
// checker.
void Checker::consume(const ast::Expr& e, const Ty& t) {
    if (is_unique(t)) take(e, Rule::own_uniq_2);
}

// The element type is tested once for the whole list, then the items are taken in order, so sites
// follow source order.
void Checker::consume_elems(const std::vector<ast::Expr>& items, const Ty& elem) {
    if (!is_unique(elem)) return;
    for (const auto& e : items) take(e, Rule::own_uniq_8);
}

// Needs a valid function index. Only a receiver declared `move` is taken; a borrowed one stays
// usable after the call.
void Checker::move_receiver(int64_t f, const ast::Expr& recv) {
    const auto& fn = prog.fns[size_t(f)];
    if (fn.receiver && fn.receiver->moved) take(recv, Rule::own_move_6);
}

std::vector<bool> Checker::unique_elem_method(const Ty& rt, const std::string& n, ast::Pos at, int64_t params) {
    bool list = rt.is(K::ListOf);
    if (!list && !rt.is(K::MapOf)) return {};
    const Ty& elem = list ? rt.inner() : rt.args[1];
    // Copyable elements need no ownership rules, and the empty answer says so.
    if (!is_unique(elem)) return {};
    auto in = [&](std::initializer_list<const char*> names) {
        return std::any_of(names.begin(), names.end(), [&](const char* m) { return n == m; });
    };
    // Sized by the parameter count, so two parameters give `{false, false}`; a negative count
    // gives an empty vector.
    std::vector<bool> none(size_t(std::max<int64_t>(params, 0)), false);
    if (list) {
        // Both take their single argument whole: `push` moves one element, `extend` a list of
        // them.
        if (n == "push" || n == "extend") return {true};
        if (n == "insert") return {false, true};
        if (in({"pop", "remove_at", "len", "swap", "clear", "reverse", "sort", "contains", "index_of"})) return none;
    } else {
        if (in({"remove", "len", "contains", "keys"})) return none;
        // A map's `push` takes key and value, and only the value moves.
        if (n == "push") return {false, true};
    }
    // Names that reach this point are refused, so a built-in method added to the language must be
    // listed above to work on unique elements. The help depends on the collection and the name:
    // `first` on a list suggests `xs[0]` or `xs.pop()`.
    std::string help;
    if (list && in({"first", "last"}))
        help = "borrow it with `xs[0]` or `xs[xs.len() - 1]`, or take it out with `xs.pop()`";
    else if (list && n == "get")
        help = "test `i < xs.len()` and borrow it with `xs[i]`, or take it out with `xs.remove_at(i)`";
    else if (list && in({"min", "max"}))
        help = "find its index and borrow it with `xs[i]`";
    else if (list)
        help = "use a comprehension that reads what it needs, e.g. `[c.id for c in xs]`";
    else if (n == "get")
        help = "borrow it with `m[k]`, or take it out with `m.remove(k)`";
    else
        help = "iterate the keys and borrow each value: `for k in m.keys()` then `m[k]`";
    err_help(Rule::own_uniq_10, at,
             "`" + n + "` would copy " + (list ? "list elements" : "map values") + ", and " + show(elem) + " is unique", help);
    return {};
}

// Answers true once the error is reported, so a caller can tell a refused call from an ordinary
// method named `drop`.
bool Checker::explicit_drop_call(const Ty& rt, const std::string& name, ast::Pos at) {
    if (name != "drop" || !is_unique(rt) || !trait_ids.has("Drop")) return false;
    err_help(Rule::own_uniq_6, at, "the cleanup runs by itself when the value's owner goes out of scope",
             "to release it early, pass it to a function that takes it: `fn close(move f File)`");
    return true;
}

void Checker::check_drop_impls() {
    const int64_t* drop = trait_ids.find("Drop");
    if (!drop) return;
    for (size_t i = 0; i < prog.impls.size() && i < impl_info.size(); ++i) {
        const auto& info = impl_info[i];
        if (!info.tr || *info.tr != *drop) continue;
        const auto& imp = prog.impls[i];
        // Implementations in the prelude are exempt from both checks below.
        if (ast::in_prelude(imp.pos)) continue;
        if (!info.target.is(K::Unknown) && !is_unique(info.target)) {
            const std::string& n = imp.target.name;
            // The two errors exclude each other: a copyable target is reported as such even if its
            // implementation is also empty.
            err_help(Rule::own_uniq_6, imp.target.pos, "only a unique type has a cleanup, and `" + n + "` can be copied",
                     "declare it `unique struct " + n + "` or `unique enum " + n + "`");
        } else if (imp.methods.empty()) {
            err_help(Rule::own_uniq_6, imp.pos, "a cleanup has no automatic form",
                     "write `fn drop(mut self)` with the cleanup indented below");
        }
    }
}

}  // namespace zyl::check
