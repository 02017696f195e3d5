#include "check/effects/effects.hpp"

#include <algorithm>
#include <deque>

#include "ast/lines.hpp"
#include "ast/walk.hpp"
#include "check/effects/caps.hpp"
#include "host/fail.hpp"
#include "host/json.hpp"
#include "host/text.hpp"
#include "stdfn/stdfns.hpp"

namespace zyl::check {

// The listed rows of the standard function table, those of one module with
// the same effects together, in the order the table first names them.
const std::vector<StdEffectRow>& STD_EFFECTS() {
    static const std::vector<StdEffectRow> t = [] {
        std::vector<StdEffectRow> out;
        for (const auto& r : stdfn::ROWS()) {
            if (!stdfn::effects_listed(r)) continue;
            std::vector<std::string> effects = stdfn::effect_names(r);
            auto at = std::find_if(out.begin(), out.end(), [&](const StdEffectRow& o) {
                return o.module == r.module && o.effects == effects;
            });
            if (at == out.end()) at = out.insert(out.end(), StdEffectRow{r.module, {}, effects});
            at->fns.push_back(r.name);
        }
        return out;
    }();
    return t;
}

const std::vector<std::string>& ALL_IMPURE() {
    static const std::vector<std::string> t = [] {
        std::vector<std::string> v{"io", "unsafe", "spawn", "hw"};
        v.insert(v.end(), CAPABILITIES().begin(), CAPABILITIES().end());
        std::sort(v.begin(), v.end());
        return v;
    }();
    return t;
}

bool impure(const std::string& effect) { return effect != "fail" && effect != "mutates"; }

static bool holds_name(const std::vector<std::string>& xs, const std::string& x) {
    return std::find(xs.begin(), xs.end(), x) != xs.end();
}

std::optional<std::vector<std::string>> std_effects(const std::string& module, const std::string& fn) {
    for (const auto& row : STD_EFFECTS())
        if (row.module == module && holds_name(row.fns, fn)) return row.effects;
    return std::nullopt;
}

static bool top_free(const ast::FnDecl& f) { return !f.owner && f.within.kind() == ast::Within::Kind::TopLevel; }

std::vector<int64_t> implementations(const ast::Program& prog, int64_t tr, const std::string& n) {
    std::vector<int64_t> out;
    if (tr < 0 || size_t(tr) >= prog.traits.size()) return out;
    const ast::TraitDecl& decl = prog.traits[size_t(tr)];
    for (int64_t m : decl.methods) {
        const ast::FnDecl& f = prog.fns.at(size_t(m));
        if (f.name == n && f.body) {
            out.push_back(m);
            break;
        }
    }
    for (const auto& impl : prog.impls) {
        if (impl.trait_name != decl.name) continue;
        for (int64_t m : impl.methods)
            if (prog.fns.at(size_t(m)).name == n) {
                out.push_back(m);
                break;
            }
    }
    return out;
}

BodyFacts facts(const Checker& c) {
    BodyFacts bf;
    const ast::Program& p = c.prog;
    for (size_t i = 0; i < p.fns.size(); ++i) {
        if (top_free(p.fns[i]))
            bf.free[p.fns[i].name] = int64_t(i);
        else
            bf.methods[p.fns[i].name].push_back(int64_t(i));
    }
    for (const auto& e : p.enums) bf.enum_names.insert(e.name);
    if (!p.traits.empty()) {
        const std::pair<const char*, const char*> implicit[] = {
            {"Eq", "eq"}, {"Ord", "cmp"}, {"ToStr", "to_str"}, {"Hash", "hash"}};
        for (const auto& [tn, mn] : implicit) {
            const int64_t* tr = c.trait_ids.find(tn);
            if (!tr) continue;
            for (int64_t f : implementations(p, *tr, mn))
                if (!std::count(bf.implicit_fns.begin(), bf.implicit_fns.end(), f)) bf.implicit_fns.push_back(f);
        }
        std::sort(bf.implicit_fns.begin(), bf.implicit_fns.end());
    }
    bf.call_fns = c.impl_targets;
    bf.fn_values = c.fn_values;
    bf.trait_calls = c.trait_calls;
    bf.std_calls = c.std_calls;
    bf.ref_writes = c.ref_writes;
    bf.blind_calls = c.blind_calls;
    bf.ui_calls = c.ui_calls;
    bf.net_calls = c.net_calls;
    bf.regex_calls = c.regex_calls;
    bf.handle_uses = c.sync_sites;
    bf.atomic_calls = c.atomic_sites;
    bf.typed_literals = c.typed_literals;
    bf.lib_calls = c.lib_calls;
    return bf;
}

EffectMap declared_effects(const ast::FnDecl& f) {
    EffectMap m;
    if (f.ret && f.ret->shape.kind() == ast::TypeShape::Kind::Fallible) m.set("fail", "its return type");
    bool mut_param = std::any_of(f.params.begin(), f.params.end(), [](const ast::Param& p) { return p.mutable_; });
    if ((f.receiver && f.receiver->mutable_) || mut_param) m.set("mutates", "a `mut` parameter");
    return m;
}

void Walked::add_effect(const std::string& e, const std::string& where) {
    if (!direct.has(e)) direct.set(e, where);
}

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
    if (implicit && std::binary_search(implicit->begin(), implicit->end(), f)) return;
    if (called.insert(f).second) own_calls.push_back(f);
}

// Every comparison, interpolation and print may run any implicit method.
void Walked::add_implicit(const BodyFacts& bf) {
    if (implicit) return;
    implicit = &bf.implicit_fns;
    implicit_at = int64_t(own_calls.size());
}

void Walked::ref_write(const BodyFacts& bf, const ast::Expr& place) {
    if (bf.ref_writes.count(check::pos_key(expr_pos(place)))) add_effect("mutates", "a write through a `ref`");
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
    if (too_deep(*this)) return;
    ++depth;
    if (auto* a = std::get_if<ast::Stmt::Assign>(&s.v)) ref_write(bf, *a->target);
    if (s.kind() == ast::Stmt::Kind::Unsafe) add_effect("unsafe", "an `unsafe` block");
    if (auto* f = std::get_if<ast::Stmt::For>(&s.v)) {
        // The iterator's `next`, between the source and the body.
        expr(p, bf, *f->iter);
        if (auto it = bf.next_calls.find(check::pos_key(expr_pos(*f->iter))); it != bf.next_calls.end())
            add_call(it->second);
        block(p, bf, f->body);
    } else {
        ast::for_each_child(
            s, [&](const ast::Expr& x) { expr(p, bf, x); }, [&](const ast::Stmt& x) { stmt(p, bf, x); });
    }
    --depth;
}

void Walked::method(const ast::Program& p, const BodyFacts& bf, const ast::Expr::Method& m) {
    int64_t k = check::pos_key(m.name_pos);
    const auto* recv_name = std::get_if<ast::Expr::Name>(&m.recv->v);
    if (auto it = bf.call_fns.find(k); it != bf.call_fns.end()) {
        add_call(it->second);
    } else if (auto d = bf.distinct_calls.find(k); d != bf.distinct_calls.end()) {
        for (int64_t f : implementations(p, d->second, m.name)) add_call(f);
    } else if (auto t = bf.trait_calls.find(k); t != bf.trait_calls.end()) {
        for (int64_t f : implementations(p, t->second, m.name)) add_call(f);
    } else if (auto s = bf.std_calls.find(k); s != bf.std_calls.end()) {
        std::string where = (recv_name ? recv_name->name : s->second) + "." + m.name;
        // A standard function the table doesn't know may do anything.
        auto listed = std_effects(s->second, m.name);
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
        add_implicit(bf);
    }
    ref_write(bf, *m.recv);
    for (const auto& a : m.args)
        if (a.mutable_) ref_write(bf, a.value);
    expr(p, bf, *m.recv);
    for (const auto& a : m.args) expr(p, bf, a.value);
}

void Walked::expr(const ast::Program& p, const BodyFacts& bf, const ast::Expr& e) {
    if (too_deep(*this)) return;
    ++depth;
    auto children = [&] {
        ast::for_each_child(
            e, [&](const ast::Expr& x) { expr(p, bf, x); }, [&](const ast::Stmt& x) { stmt(p, bf, x); });
    };
    std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, ast::Expr::Interp>) {
                add_implicit(bf);
                children();
            } else if constexpr (std::is_same_v<T, ast::Expr::Name>) {
                if (auto it = bf.fn_values.find(check::pos_key(x.pos)); it != bf.fn_values.end()) add_call(it->second);
            } else if constexpr (std::is_same_v<T, ast::Expr::Call>) {
                const std::string* n = nullptr;
                if (auto* nm = std::get_if<ast::Expr::Name>(&x.callee->v)) n = &nm->name;
                if (auto* ta = std::get_if<ast::Expr::TypeArgs>(&x.callee->v)) n = &ta->name;
                if (n && *n == "print") {
                    add_effect("io", "print");
                    add_implicit(bf);
                } else if (n) {
                    if (auto it = bf.free.find(*n); it != bf.free.end()) add_call(it->second);
                } else {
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
                if (x.op >= ast::BinOp::Eq && x.op <= ast::BinOp::Ge) add_implicit(bf);
                children();
            } else if constexpr (std::is_same_v<T, ast::Expr::Comp>) {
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

static std::vector<std::string> sorted_keys_effects(const EffectMap& m) {
    std::vector<std::string> out = m.keys();
    std::sort(out.begin(), out.end());
    return out;
}

Effects infer_effects(const ast::Program& p, const BodyFacts& bf) {
    Effects fx;
    for (const auto& f : p.fns) {
        Walked w;
        w.direct = declared_effects(f);
        if (f.name == "std.app.run_host" && !f.owner) w.direct.set("app", "app.run_host");
        if (f.body) w.block(p, bf, *f.body);
        fx.direct.push_back(w.direct);
        fx.own_calls.push_back(w.own_calls);
        fx.implicit_at.push_back(w.implicit ? w.implicit_at : -1);
        fx.sets.push_back(sorted_keys_effects(w.direct));
    }
    fx.implicit = bf.implicit_fns;
    for (bool changed = true; changed;) {
        changed = false;
        // What the group may do, as this round starts: the rounds go on
        // until one changes nothing, so the sets are as if each function
        // named every method of the group.
        std::vector<std::string> group;
        for (int64_t j : fx.implicit)
            for (const auto& e : fx.sets.at(size_t(j)))
                if (impure(e) && !holds_name(group, e)) group.push_back(e);
        for (size_t i = 0; i < fx.sets.size(); ++i) {
            std::vector<std::string> add;
            for (int64_t j : fx.own_calls[i])
                for (const auto& e : fx.sets.at(size_t(j)))
                    if (impure(e) && !holds_name(fx.sets[i], e) && !holds_name(add, e)) add.push_back(e);
            if (fx.implicit_at[i] >= 0)
                for (const auto& e : group)
                    if (!holds_name(fx.sets[i], e) && !holds_name(add, e)) add.push_back(e);
            if (add.empty()) continue;
            fx.sets[i].insert(fx.sets[i].end(), add.begin(), add.end());
            std::sort(fx.sets[i].begin(), fx.sets[i].end());
            changed = true;
        }
    }
    return fx;
}

static EffectsMemo& memo(const Checker& c) {
    if (!c.effects_memo) {
        auto m = std::make_shared<EffectsMemo>();
        m->facts = facts(c);
        c.effects_memo = std::move(m);
    }
    return *c.effects_memo;
}

const BodyFacts& body_facts(const Checker& c) { return memo(c).facts; }

const Effects& program_effects(const Checker& c) {
    EffectsMemo& m = memo(c);
    if (!m.effects) m.effects = infer_effects(c.prog, m.facts);
    return *m.effects;
}

std::string display_name(const ast::Program& p, const ast::FnDecl& f) {
    if (auto* t = std::get_if<ast::Within::InTrait>(&f.within.v)) return p.traits.at(size_t(t->index)).name + "." + f.name;
    if (auto* m = std::get_if<ast::Within::InImpl>(&f.within.v))
        return p.impls.at(size_t(m->index)).target.name + "." + f.name;
    return f.owner ? f.owner->name + "." + f.name : f.name;
}

std::string Effects::chain(const ast::Program& p, int64_t from, const std::string& e) const {
    std::vector<int64_t> prev(direct.size(), -1);
    std::vector<bool> seen(direct.size(), false);
    std::deque<int64_t> queue{from};
    seen.at(size_t(from)) = true;
    while (!queue.empty()) {
        int64_t i = queue.front();
        queue.pop_front();
        if (const std::string* source = direct[size_t(i)].find(e)) {
            std::vector<std::string> path{*source};
            for (int64_t at = i; at >= 0; at = prev[size_t(at)]) path.push_back(display_name(p, p.fns[size_t(at)]));
            std::reverse(path.begin(), path.end());
            return text::join(path, " -> ");
        }
        for (int64_t j : calls(size_t(i)))
            if (!seen.at(size_t(j)) && holds_name(sets[size_t(j)], e)) {
                seen[size_t(j)] = true;
                prev[size_t(j)] = i;
                queue.push_back(j);
            }
    }
    return display_name(p, p.fns.at(size_t(from)));
}

EffectMap Effects::of_walk(const ast::Program& p, const Walked& w) const {
    EffectMap m = w.direct;
    for (int64_t j : w.calls())
        for (const auto& e : sets.at(size_t(j)))
            if (impure(e) && !m.has(e)) m.set(e, chain(p, j, e));
    return m;
}

void add_to_group(std::vector<EffectGroup>& groups, const std::string& e, const std::string& ch) {
    for (auto& g : groups)
        if (g.chain == ch) {
            if (!holds_name(g.effects, e)) g.effects.push_back(e);
            return;
        }
    groups.push_back(EffectGroup{{e}, ch});
}

std::string group_text(const std::vector<EffectGroup>& groups) {
    std::vector<std::string> parts;
    for (const auto& g : groups) {
        std::vector<std::string> quoted;
        for (const auto& e : g.effects) quoted.push_back("`" + e + "`");
        parts.push_back(std::string("has ") + (g.effects.size() == 1 ? "effect" : "effects") + " " +
                        text::join(quoted, " and ") + " via " + g.chain);
    }
    return text::join(parts, "; ");
}

std::string describe_effects(const ast::Program& p, const Effects& fx, int64_t i, const std::vector<std::string>& es) {
    std::vector<EffectGroup> groups;
    for (const auto& e : es) add_to_group(groups, e, fx.chain(p, i, e));
    return group_text(groups);
}

}  // namespace zyl::check
