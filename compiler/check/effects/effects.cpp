/*
 * Gathers what the checker recorded about function bodies into one set of facts and hands out the
 * effects inferred from them. Both are kept in a memo on the checker, filled on first request and
 * shared by all the effect rules. Checking of bodies has to be over before that first request,
 * because the facts are copies and later records would not reach them. The tables of standard
 * function effects and impure effect names are likewise built once, on first use.
 */
#include "check/effects/effects.hpp"

#include <algorithm>

#include "ast/lines.hpp"
#include "ast/walk.hpp"
#include "check/effects/caps.hpp"
#include "host/fail.hpp"
#include "host/json.hpp"
#include "stdfn/stdfns.hpp"
#include "host/text.hpp"

namespace zyl::check {

ZYL_COPY_MEMBERS_DEFS(BodyFacts)
ZYL_COPY_MEMBERS_DEFS(Walked)
ZYL_COPY_MEMBERS_DEFS(Effects)

// The listed rows of the standard function table, those of one module with
// the same effects together, in the order the table first names them.
const std::vector<StdEffectRow>& STD_EFFECTS() {
    static const std::vector<StdEffectRow> t = [] {
        std::vector<StdEffectRow> out;
        for (const auto& r : stdfn::ROWS()) {
            if (!stdfn::effects_listed(r)) continue;
            std::vector<std::string> effects = stdfn::effect_names(r);
            // Rows join only if both module and effects agree: two functions of one module with
            // different effects land in separate rows. The effect lists are compared in order.
            auto at = std::find_if(out.begin(), out.end(), [&](const StdEffectRow& o) {
                return o.module == r.module && o.effects == effects;
            });
            // The insertion can move the vector's elements, so the iterator it returns has to
            // replace the old one.
            if (at == out.end()) at = out.insert(out.end(), StdEffectRow{r.module, {}, effects});
            at->fns.push_back(r.name);
        }
        return out;
    }();
    return t;
}

// The four effects that are not capabilities plus every capability, sorted.
const std::vector<std::string>& ALL_IMPURE() {
    static const std::vector<std::string> t = [] {
        std::vector<std::string> v{"io", "unsafe", "spawn", "hw"};
        v.insert(v.end(), CAPABILITIES().begin(), CAPABILITIES().end());
        text::sort(v);
        return v;
    }();
    return t;
}

// Any name other than these two counts as impure, so a newly added effect is treated as impure
// until it is listed here.
bool impure(const std::string& effect) { return effect != "fail" && effect != "mutates"; }

bool holds_name(const std::vector<std::string>& xs, const std::string& x) {
    return std::find(xs.begin(), xs.end(), x) != xs.end();
}

// No value means the table does not list the function, which differs from an empty list:
// check_discards treats an unlisted one as a call it cannot judge.
std::optional<std::vector<std::string>> std_effects(const std::string& module, const std::string& fn) {
    for (const auto& row : STD_EFFECTS())
        if (row.module == module && holds_name(row.fns, fn)) return row.effects;
    return std::nullopt;
}

static bool top_free(const ast::FnDecl& f) { return !f.owner && f.within.kind() == ast::Within::Kind::TopLevel; }

// Gives the indices of every body a call through the trait may reach: the trait's default first,
// if it has one, then the method of each impl. An index outside the trait list gives an empty
// result.
std::vector<int64_t> implementations(const ast::Program& prog, int64_t tr, const std::string& n) {
    std::vector<int64_t> out;
    if (tr < 0 || size_t(tr) >= prog.traits.size()) return out;
    const ast::TraitDecl& decl = prog.traits[size_t(tr)];
    for (int64_t m : decl.methods) {
        const ast::FnDecl& f = prog.fns.at(size_t(m));
        // A trait method without a body is only a signature, so there is nothing in it to run.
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
    // A free function's name maps to one index, and a later one of the same name replaces it.
    // Everything else is collected as a list, since many types can share a method name.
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
            // The same function can turn up more than once, so it is added only if absent.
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

// Reads the signature alone, not the body. Each value is the reason shown for the effect, so a
// fallible function with a `mut` receiver gets both `fail` and `mutates` with their reasons.
EffectMap declared_effects(const ast::FnDecl& f) {
    EffectMap m;
    if (f.ret && f.ret->shape.kind() == ast::TypeShape::Kind::Fallible) m.set("fail", "its return type");
    bool mut_param = std::any_of(f.params.begin(), f.params.end(), [](const ast::Param& p) { return p.mutable_; });
    if ((f.receiver && f.receiver->mutable_) || mut_param) m.set("mutates", "a `mut` parameter");
    return m;
}

// The facts are complete before the memo is stored on the checker, so a half-filled one is never
// seen there.
static EffectsMemo& memo(const Checker& c) {
    if (!c.effects_memo) {
        auto m = std::make_shared<EffectsMemo>();
        m->facts = facts(c);
        c.effects_memo = std::move(m);
    }
    return *c.effects_memo;
}

const BodyFacts& body_facts(const Checker& c) { return memo(c).facts; }

// Inference waits until a rule asks for it, so using body_facts alone does not cause it. The
// reference points into the memo and lasts only as long as that does.
const Effects& program_effects(const Checker& c) {
    EffectsMemo& m = memo(c);
    if (!m.effects) m.effects = infer_effects(c.prog, m.facts);
    return *m.effects;
}

}  // namespace zyl::check
