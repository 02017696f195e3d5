// The walk of one body for the effect analysis: the effects its code has
// on its own and the functions it calls, in source order.
#include <algorithm>
#include <set>
#include <variant>

#include "ast/walk.hpp"
#include "check/effects/effects.hpp"

namespace zyl::check {

// Descends through statements and expressions, gathering effects with their source text in
// `direct` and function indices in `own_calls`. What a call means is looked up by source position
// in the BodyFacts tables, so the walk does no type work itself. Entries are kept from the first
// site that gives them: a later site with the same effect doesn't replace the text. add_call and
// add_implicit together keep the call order, which calls() expands when a reader needs the full
// list. stmt and expr share one depth counter.
void Walked::add_effect(const std::string& e, const std::string& where) {
    if (!direct.has(e)) direct.set(e, where);
}

// Puts the group where it was first needed and leaves out members already called before that
// point. Own calls 4, 7, 9 with the group 3, 7 at place 2 give 4, 7, 3, 9. `implicit_at` must not
// exceed the size of `own`.
std::vector<int64_t> expand_calls(const std::vector<int64_t>& own, int64_t implicit_at,
                                  const std::vector<int64_t>& implicit) {
    if (implicit_at < 0) return own;
    std::vector<int64_t> out(own.begin(), own.begin() + implicit_at);
    std::set<int64_t> before(out.begin(), out.end());
    for (int64_t f : implicit)
        if (!before.count(f)) out.push_back(f);
    out.insert(out.end(), own.begin() + implicit_at, own.end());
    return out;
}

std::vector<int64_t> Walked::calls() const {
    return implicit ? expand_calls(own_calls, implicit_at, *implicit) : own_calls;
}

void Walked::add_call(int64_t f) {
    // Once the group is in, its members need no entry of their own. The binary search relies on
    // `implicit_fns` being in ascending order.
    if (implicit && std::binary_search(implicit->begin(), implicit->end(), f)) return;
    if (called.insert(f).second) own_calls.push_back(f);
}

// Every comparison, interpolation and print may run any implicit method.
void Walked::add_implicit(const BodyFacts& bf) {
    // Only the first site sets the place; later ones would move the group behind calls met after
    // it.
    if (implicit) return;
    // This points into the facts instead of copying the group, so the BodyFacts must outlive any
    // use of calls() on this walk.
    implicit = &bf.implicit_fns;
    implicit_at = int64_t(own_calls.size());
}

void Walked::ref_write(const BodyFacts& bf, const ast::Expr& place) {
    // Only places that body checking marked count; an ordinary assignment leaves no effect here.
    if (!bf.ref_writes.count(check::pos_key(expr_pos(place)))) return;
    add_effect("mutates", "a write through a `ref`");
    wrote_ref = true;
}

void Walked::block(const ast::Program& p, const BodyFacts& bf, const std::vector<ast::Stmt>& body) {
    for (const auto& s : body) stmt(p, bf, s);
}

// Too deep a tree for the walk: whatever lies below may do anything.
static bool too_deep(Walked& w) {
    if (w.depth < ast::WALK_DEPTH_LIMIT) return false;
    for (const auto& e : ALL_IMPURE()) w.add_effect(e, "code nested too deeply to analyse");
    return true;
}

void Walked::stmt(const ast::Program& p, const BodyFacts& bf, const ast::Stmt& s) {
    // The test comes before the increment, so leaving early keeps `depth` balanced for the
    // siblings that follow.
    if (too_deep(*this)) return;
    ++depth;
    if (auto* a = std::get_if<ast::Stmt::Assign>(&s.v)) ref_write(bf, *a->target);
    if (s.kind() == ast::Stmt::Kind::Unsafe) add_effect("unsafe", "an `unsafe` block");
    if (auto* f = std::get_if<ast::Stmt::For>(&s.v)) {
        // The iterator's `next`, between the source and the body.
        expr(p, bf, *f->iter);
        // Call order shows in messages: among equally short paths, Effects::chain reports the one
        // whose calls were met first.
        if (auto it = bf.next_calls.find(check::pos_key(expr_pos(*f->iter))); it != bf.next_calls.end())
            add_call(it->second);
        block(p, bf, f->body);
    } else {
        ast::for_each_child(
            s, [&](const ast::Expr& x) { expr(p, bf, x); }, [&](const ast::Stmt& x) { stmt(p, bf, x); });
    }
    --depth;
}

// The first table that lists the position of the method's name decides what the call adds, so the
// order of the tests matters. Regex calls and names of enums have empty branches on purpose of
// that order: they add nothing, but don't fall through to the implicit group. Receiver and
// arguments are walked in every case.
void Walked::method(const ast::Program& p, const BodyFacts& bf, const ast::Expr::Method& m) {
    int64_t k = check::pos_key(m.name_pos);
    const auto* recv_name = std::get_if<ast::Expr::Name>(&m.recv->v);
    if (auto it = bf.call_fns.find(k); it != bf.call_fns.end()) {
        add_call(it->second);
    } else if (auto d = bf.distinct_calls.find(k); d != bf.distinct_calls.end()) {
        for (int64_t f : implementations(p, d->second, m.name)) add_call(f);
    } else if (auto t = bf.trait_calls.find(k); t != bf.trait_calls.end()) {
        // Which type stands behind the trait isn't settled at this site, so every implementation
        // counts as called.
        for (int64_t f : implementations(p, t->second, m.name)) add_call(f);
    } else if (auto s = bf.std_calls.find(k); s != bf.std_calls.end()) {
        std::string where = (recv_name ? recv_name->name : s->second) + "." + m.name;
        // A standard function the table doesn't know may do anything.
        auto listed = std_effects(s->second, m.name);
        // An empty list in the table differs from no entry: the first adds nothing, the second
        // adds every impure effect.
        for (const auto& e : listed ? *listed : ALL_IMPURE()) add_effect(e, where);
    } else if (m.name.ends_with("_volatile") && bf.lib_calls.count(k)) {
        add_effect("hw", "a pointer's `" + m.name + "`");
    } else if (auto n = bf.net_calls.find(k); n != bf.net_calls.end()) {
        add_effect("net", n->second);
        add_effect("io", n->second);
    } else if (bf.ui_calls.count(k)) {
        add_effect("ui", "ui.Window." + m.name);
        add_effect("io", "ui.Window." + m.name);
    } else if (bf.regex_calls.count(k)) {
    } else if (recv_name && bf.enum_names.count(recv_name->name)) {
    } else if (auto b = bf.blind_calls.find(k); b != bf.blind_calls.end()) {
        // Body checking left the call unresolved: any method of that name
        // may run, and on a handle or standard type anything may happen.
        if (auto named = bf.methods.find(m.name); named != bf.methods.end())
            for (int64_t i : named->second) add_call(i);
        if (b->second)
            for (const auto& e : ALL_IMPURE()) add_effect(e, "the method `" + m.name + "`");
        add_implicit(bf);
    } else {
        // No table lists this call, so it is taken as one that may run an implicit method.
        add_implicit(bf);
    }
    ref_write(bf, *m.recv);
    for (const auto& a : m.args)
        if (a.mutable_) ref_write(bf, a.value);
    expr(p, bf, *m.recv);
    for (const auto& a : m.args) expr(p, bf, a.value);
}

// Out of line: the kinds without a rule of their own share one walk instead
// of each inlining a copy of it.
[[gnu::noinline]] static void expr_children(Walked& w, const ast::Program& p, const BodyFacts& bf,
                                            const ast::Expr& e) {
    ast::for_each_child(
        e, [&](const ast::Expr& x) { w.expr(p, bf, x); }, [&](const ast::Stmt& x) { w.stmt(p, bf, x); });
}

void Walked::expr(const ast::Program& p, const BodyFacts& bf, const ast::Expr& e) {
    if (too_deep(*this)) return;
    ++depth;
    auto children = [&] { expr_children(*this, p, bf, e); };
    std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, ast::Expr::Interp>) {
                add_implicit(bf);
                children();
            } else if constexpr (std::is_same_v<T, ast::Expr::Name>) {
                // Naming a function as a value counts as calling it, since the later call through
                // a variable doesn't say which function runs.
                if (auto it = bf.fn_values.find(check::pos_key(x.pos)); it != bf.fn_values.end()) add_call(it->second);
            } else if constexpr (std::is_same_v<T, ast::Expr::Call>) {
                const std::string* n = nullptr;
                if (auto* nm = std::get_if<ast::Expr::Name>(&x.callee->v)) n = &nm->name;
                if (auto* ta = std::get_if<ast::Expr::TypeArgs>(&x.callee->v)) n = &ta->name;
                if (n && *n == "print") {
                    add_effect("io", "print");
                    add_implicit(bf);
                } else if (n) {
                    // A name that isn't a free function, such as a variable holding one, adds no
                    // call here; the function was counted where it was named as a value.
                    if (auto it = bf.free.find(*n); it != bf.free.end()) add_call(it->second);
                } else {
                    // A callee that isn't a plain name is code of its own and may have effects
                    // before the call happens.
                    expr(p, bf, *x.callee);
                }
                for (const auto& a : x.args)
                    if (a.mutable_) ref_write(bf, a.value);
                for (const auto& a : x.args) expr(p, bf, a.value);
            } else if constexpr (std::is_same_v<T, ast::Expr::Method>) {
                method(p, bf, x);
            } else if constexpr (std::is_same_v<T, ast::Expr::Unary>) {
                if (x.op == ast::UnOp::Spawn) add_effect("spawn", "spawn");
                children();
            } else if constexpr (std::is_same_v<T, ast::Expr::Binary>) {
                // The range test depends on the comparison operators standing together in BinOp,
                // from Eq to Ge; an operator added between them would count as a comparison.
                if (x.op >= ast::BinOp::Eq && x.op <= ast::BinOp::Ge) add_implicit(bf);
                children();
            } else if constexpr (std::is_same_v<T, ast::Expr::Comp>) {
                // Clauses are walked by hand so that the iterator's `next` lands between its
                // source and the condition; the element comes last because it runs inside all
                // clauses.
                for (const auto& cl : x.clauses) {
                    expr(p, bf, cl.iter);
                    if (auto it = bf.next_calls.find(check::pos_key(expr_pos(cl.iter))); it != bf.next_calls.end())
                        add_call(it->second);
                    if (cl.cond) expr(p, bf, *cl.cond);
                }
                expr(p, bf, *x.elem);
                if (x.value) expr(p, bf, **x.value);
            } else {
                children();
            }
        },
        e.v);
    --depth;
}

}  // namespace zyl::check
