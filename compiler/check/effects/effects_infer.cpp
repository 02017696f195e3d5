// What each function may do through its calls: the rounds that carry the
// effects along the call graph, and the chains of calls that explain how a
// function comes to have one.
#include <algorithm>
#include <deque>

#include "check/effects/effects.hpp"
#include "host/text.hpp"

namespace zyl::check {

// Walks each function body once, then grows the effect sets along the calls until a round adds
// nothing. infer_effects fills the parallel vectors of Effects, indexed by a function's place in
// `p.fns`, so later calls to chain and of_walk need the same program. `sets` holds only effect
// names, while `direct` keeps the text saying where an effect comes from. chain links that text to
// the functions on the way to it, and describe_effects folds such chains into one message.
static std::vector<std::string> sorted_keys_effects(const EffectMap& m) {
    std::vector<std::string> out = m.keys();
    text::sort(out);
    return out;
}

Effects infer_effects(const ast::Program& p, const BodyFacts& bf) {
    Effects fx;
    for (const auto& f : p.fns) {
        Walked w;
        // Declared effects go in before the walk: add_effect keeps an entry that is already there,
        // so a declared effect keeps its own text even when the body has it too.
        w.direct = declared_effects(f);
        if (f.name == "std.app.run_host" && !f.owner) w.direct.set("app", "app.run_host");
        if (f.body) w.block(p, bf, *f.body);
        fx.direct.push_back(w.direct);
        fx.own_calls.push_back(w.own_calls);
        fx.implicit_at.push_back(w.implicit ? w.implicit_at : -1);
        fx.sets.push_back(sorted_keys_effects(w.direct));
        fx.ref_writers.push_back(w.wrote_ref);
    }
    fx.implicit = bf.implicit_fns;
    // Sets only grow, and only by names some set already holds, so the rounds end. With A calling
    // B, B calling C, in that order, and C doing `io`, round one gives it to B, round two to A,
    // and round three changes nothing.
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
            // The additions are gathered apart because a function may call itself: inserting here
            // would grow the very vector being iterated.
            for (int64_t j : fx.own_calls[i])
                for (const auto& e : fx.sets.at(size_t(j)))
                    if (impure(e) && !holds_name(fx.sets[i], e) && !holds_name(add, e)) add.push_back(e);
            if (fx.implicit_at[i] >= 0)
                for (const auto& e : group)
                    if (!holds_name(fx.sets[i], e) && !holds_name(add, e)) add.push_back(e);
            if (add.empty()) continue;
            fx.sets[i].insert(fx.sets[i].end(), add.begin(), add.end());
            text::sort(fx.sets[i]);
            changed = true;
        }
    }
    return fx;
}

// A trait or impl is looked at before the owner, so a method in an impl shows its target type, as
// in `Point.eq`.
std::string display_name(const ast::Program& p, const ast::FnDecl& f) {
    if (auto* t = std::get_if<ast::Within::InTrait>(&f.within.v)) return p.traits.at(size_t(t->index)).name + "." + f.name;
    if (auto* m = std::get_if<ast::Within::InImpl>(&f.within.v))
        return p.impls.at(size_t(m->index)).target.name + "." + f.name;
    return f.owner ? f.owner->name + "." + f.name : f.name;
}

// Searches breadth first through callees whose set holds the effect, so the chain is a shortest
// one. If `main` calls `load` and `load` prints, the result is `main -> load -> print`. With no
// source found, it is the name of `from` alone.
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

// The walked code's own effects keep their text; for the rest, the first call in order that has
// the effect supplies the chain, which starts at the callee.
EffectMap Effects::of_walk(const ast::Program& p, const Walked& w) const {
    EffectMap m = w.direct;
    for (int64_t j : w.calls())
        for (const auto& e : sets.at(size_t(j)))
            if (impure(e) && !m.has(e)) m.set(e, chain(p, j, e));
    return m;
}

bool Effects::reaches_ref_write(const Walked& w) const {
    if (w.wrote_ref) return true;
    std::vector<int64_t> todo = w.calls();
    std::vector<bool> seen(ref_writers.size(), false);
    while (!todo.empty()) {
        int64_t j = todo.back();
        todo.pop_back();
        // A function can be pushed several times before it is popped, so it is tested again here;
        // this also ends recursion.
        if (seen.at(size_t(j))) continue;
        seen[size_t(j)] = true;
        if (ref_writers[size_t(j)]) return true;
        for (int64_t k : calls(size_t(j)))
            if (!seen.at(size_t(k))) todo.push_back(k);
    }
    return false;
}

// Effects share a group only when their whole chains match, source text included, which gives
// ``has effects `io` and `net` via main -> fetch`` instead of two phrases.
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
