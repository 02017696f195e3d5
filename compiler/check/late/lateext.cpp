// Method calls on pending locals: the calls that settle them (`push`, `add`,
// `get_or`), the one that leaves them pending (`contains`), and the certain
// fixes that a later call supplies for a literal reported unsettled.
#include "ast/lines.hpp"
#include "check/checker.hpp"
#include "check/testing/fixtures.hpp"
#include "check/late/lateext.hpp"
#include "check/late/lateknow.hpp"
#include "check/types/derived.hpp"
#include "check/types/traits.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

using K = Ty::Kind;

// Reports at most one error. An unknown type passes silently, so callers that need a known key
// must test for that themselves.
void require_key(Checker& c, const Ty& t, ast::Pos at) {
    if (is_unique(c, t)) return no_unique(c, t, at, "a map key or set element");
    if (t.is(K::Unknown) || hashable(c, t)) return;
    // A type parameter is a key through a `Hash` bound.
    if (t.is(K::Param) && c.std_hash >= 0 && implements(c, t, c.std_hash)) return;
    // A struct or enum kept out by one of its parts says which.
    c.err_help(Rule::type_map_2, at, c.show(t) + " can't be a map key or set element (it isn't `Hash`)",
             hashable_type(t) || t.is(K::Param) ? hash_cause(c, t)
                              : "key by a type that is `Hash`: an integer, `str`, `char`, `bool`, an enum, or a struct or tuple of those");
}

// A map stores its values in its own table, which has no form for task
// groups nor for pointers; channels, mutexes and atomics are handles,
// stored as a word.
void require_map_value(Checker& c, const Ty& k, const Ty& v, ast::Pos at) {
    // Maps in the prelude are exempt from both refusals below.
    if (ast::in_prelude(at)) return;
    if (v.is(K::PtrOf)) {
        c.err(Rule::native_subset_1, at, "not in the native subset yet: a map of `" + c.ty_name(k) + "` to `" + c.ty_name(v) + "`");
        return;
    }
    if (!v.is(K::Conc) || v.name != "TaskGroup") return;
    c.err_help(Rule::native_subset_1, at, "not in the native subset yet: a map of `" + c.ty_name(k) + "` to `" + c.ty_name(v) + "`",
               GROUP_HOLD_HELP);
}

// Unlike `push`, these calls don't settle a pending `[]`. They report it as unsettled and attach
// the declaration that would have worked: `xs.extend(ys)` with ys a `List[int]` suggests
// `List[int]()`, and `xs.insert(0, v)` takes the type of v.
void open_by_extend(Checker& c, const ast::Expr& recv, const std::string& name, const std::vector<ast::Arg>& args) {
    auto k = pending_of_expr(c, recv);
    if (!k || c.pending[*k].opt || c.pending[*k].brace) return;
    Ty elem;
    if (name == "extend" && args.size() == 1) {
        Ty t = quiet_type(c, args[0].value);
        if (!t.is(K::ListOf)) return;
        elem = t.inner();
    } else if (name == "insert" && args.size() == 2) {
        elem = quiet_type(c, args[1].value);
    } else {
        return;
    }
    // Without a settled element type there is no constructor to suggest, so the local is left
    // pending and unreported.
    if (!is_settled_value(elem)) return;
    // `quiet_type` may have changed `c.pending`, so the index is looked up again.
    k = pending_of_expr(c, recv);
    if (!k) return;
    const auto& n = std::get<ast::Expr::Name>(recv.v);
    // This has to precede `fix_open`, which needs the report, the `open_braces` entry and the
    // unknown type that `unsettled` leaves behind.
    unsettled(c, *k, n.pos);
    fix_open(c, n.name, true, "List[" + src_ty(c, elem) + "]()");
}

// Works on locals already reported, not on pending ones: the call shows what the literal should
// have been, and the earlier report gains that fix. The local's type is not changed.
void settle_open_call(Checker& c, const ast::Expr& recv, const std::string& name, const std::vector<ast::Arg>& args) {
    if (c.open_braces.empty() || args.empty() || args.size() > 2) return;
    auto* n = std::get_if<ast::Expr::Name>(&recv.v);
    if (!n) return;
    auto l = c.local(n->name);
    if (!l || !l->ty.is(K::Unknown)) return;
    if (args.size() == 1 && (name == "push" || name == "add")) {
        Ty t = quiet_type(c, args[0].value);
        if (!is_settled_value(t)) return;
        // The flag must agree with the literal that was reported: `push(x)` on a local declared
        // with `{}` adds no fix, because `fix_open` compares it with the recorded kind.
        if (name == "push") fix_open(c, n->name, true, "List[" + src_ty(c, t) + "]()");
        else if (hashable(c, t)) fix_open(c, n->name, false, "Set[" + src_ty(c, t) + "]()");
    } else if (args.size() == 2 && name == "push") {
        // With a `str` key and an `int` value, `m.push(k, v)` suggests `Map[str, List[int]]()`.
        Ty kt = quiet_type(c, args[0].value), vt = quiet_type(c, args[1].value);
        if (!kt.is(K::Unknown) && is_settled_value(vt) && hashable(c, kt))
            fix_open(c, n->name, false, "Map[" + src_ty(c, kt) + ", List[" + src_ty(c, vt) + "]]()");
    }
}

// Gives a type only for `contains`. When a call settles its receiver the result is still empty,
// and the caller types the call with the receiver's type now known. The two helpers run first; if
// `open_by_extend` reports the receiver, it is no longer pending and the lookup below ends the
// work.
std::optional<Ty> pending_method(Checker& c, const ast::Expr::Method& m) {
    settle_open_call(c, *m.recv, m.name, m.args);
    open_by_extend(c, *m.recv, m.name, m.args);
    auto k = pending_of_expr(c, *m.recv);
    if (!k) return std::nullopt;
    // A copy, since `settle` erases from the vector while `p` is still in use.
    const Pending p = c.pending[*k];
    // Python's `append`, Java's `add` and C++'s `push_back` settle an empty
    // list too, and Rust's `insert` a set or a map: the method's own report
    // then renames them.
    bool list_push = !p.brace && (m.name == "push" || m.name == "append" || m.name == "add" || m.name == "push_back");
    bool map_put = p.brace && (m.name == "insert" || m.name == "put" || m.name == "set");
    // After `s := {}`, `s.add(1)` makes s a set of integers; after `xs := []`, `xs.push(1)` makes
    // xs a list of them. A labelled argument settles nothing.
    if (m.args.size() == 1 && !p.opt && !m.args[0].label && (p.brace ? m.name == "add" || m.name == "insert" : list_push)) {
        Ty t = peek_type(c, m.args[0].value);
        if (p.brace) require_key(c, t, expr_pos(m.args[0].value));
        // Looked up again because the argument has been typed since. Even an argument of unknown
        // type settles the container here, whereas `get_or` below waits for known types.
        if (auto j = pending_of_expr(c, *m.recv)) settle(c, *j, Ty::wrap(p.brace ? K::SetOf : K::ListOf, t));
    } else if (m.args.size() == 2 && p.brace && m.name == "push") {
        // A two-argument `push` means a map of lists, so the value type is wrapped once:
        // `m.push("a", 1)` gives `Map[str, List[int]]`.
        Ty kt = peek_type(c, m.args[0].value), vt = peek_type(c, m.args[1].value);
        require_key(c, kt, expr_pos(m.args[0].value));
        Ty map = Ty::of(K::MapOf);
        map.args = {kt, Ty::wrap(K::ListOf, vt)};
        if (auto j = pending_of_expr(c, *m.recv)) settle(c, *j, map);
    } else if (m.args.size() == 2 && p.brace && (m.name == "get_or" || map_put)) {
        Ty kt = peek_type(c, m.args[0].value), vt = peek_type(c, m.args[1].value);
        // If either type is still open the map stays pending, and a later call may settle it.
        if (is_settled_value(kt) && is_settled_value(vt)) {
            require_key(c, kt, expr_pos(m.args[0].value));
            Ty map = Ty::of(K::MapOf);
            map.args = {kt, vt};
            if (auto j = pending_of_expr(c, *m.recv)) settle(c, *j, map);
        }
    } else if (m.args.size() == 1 && p.brace && !p.opt && m.name == "contains" && !m.args[0].label) {
        // The argument is checked for real, so its errors are reported here. The receiver stays
        // pending and a later `add` or `m[k] = v` can still settle it.
        c.expr(m.args[0].value);
        return Ty::of(K::Bool);
    }
    return std::nullopt;
}

// An empty string means that `e` is not a one-argument `get` on a pending `{}`. The name has to be
// taken while the local is still pending; `fix_get_else` uses it once the local has been reported.
std::string pending_get_name(const Checker& c, const ast::Expr& e) {
    auto* m = std::get_if<ast::Expr::Method>(&e.v);
    if (!m || m->name != "get" || m->args.size() != 1) return "";
    auto k = pending_of_expr(c, *m->recv);
    if (!k || !c.pending[*k].brace || c.pending[*k].opt) return "";
    return c.pending[*k].name;
}

// In `m.get(k) else 0` the key gives K and the fallback gives V, so a `str` key suggests a map
// from `str` to the type of `0`. Other forms of `else` carry no value to learn from and are
// skipped.
void fix_get_else(Checker& c, const std::string& name, const ast::Expr& value, const ast::OptBox<ast::Else>& otherwise) {
    if (name.empty() || !otherwise) return;
    auto* m = std::get_if<ast::Expr::Method>(&value.v);
    auto* fb = std::get_if<ast::Else::Fallback>(&otherwise->v);
    if (!m || !fb || m->args.empty()) return;
    Ty kt = quiet_type(c, m->args[0].value), vt = quiet_type(c, fb->value);
    if (!kt.is(K::Unknown) && is_settled_value(vt) && hashable(c, kt))
        fix_open(c, name, false, "Map[" + src_ty(c, kt) + ", " + src_ty(c, vt) + "]()");
}

}  // namespace zyl::check
