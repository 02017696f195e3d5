// The rules built on effect facts: `@pure`, `@caps`, the denied
// capabilities of `main`, pure contract conditions and module constants.
#include <algorithm>

#include "check/effects/caps.hpp"
#include "check/effects/effects.hpp"
#include "host/text.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

// The pointer leads into the declaration's own attribute list, so it is good only while the
// program stays unchanged. A repeated attribute is ignored after its first use.
static const ast::Attr* first_attr(const ast::FnDecl& f, const std::string& name) {
    for (const auto& a : f.attrs)
        if (a.name == name) return &a;
    return nullptr;
}

static bool any_attr(const ast::Program& p, const std::string& name) {
    return std::any_of(p.fns.begin(), p.fns.end(), [&](const ast::FnDecl& f) { return first_attr(f, name); });
}

static bool holds(const std::vector<std::string>& xs, const std::string& x) {
    return std::find(xs.begin(), xs.end(), x) != xs.end();
}

static Diag error(Rule r, ast::Pos at, std::string message, std::string help) {
    return Diag::new_(rules::code(r), at, std::move(message)).with_help(std::move(help));
}

// Compares the inferred effects of each `@pure` function with what impure() rejects, and gives one
// diagnostic per function that lists all its offending effects.
std::vector<Diag> check_pure(const Checker& c) {
    const ast::Program& p = c.prog;
    // Without the attribute there is nothing to report, so the whole-program inference is not
    // asked for.
    if (!any_attr(p, "pure")) return {};
    const Effects& fx = program_effects(c);
    std::vector<Diag> out;
    for (size_t i = 0; i < p.fns.size(); ++i) {
        const ast::Attr* a = first_attr(p.fns[i], "pure");
        if (!a) continue;
        std::vector<std::string> bad;
        // `fail` and `mutates` pass impure(), so a `@pure` function may fail or change a `mut`
        // parameter.
        for (const auto& e : fx.sets[i])
            if (impure(e)) bad.push_back(e);
        if (bad.empty()) continue;
        std::string name = display_name(p, p.fns[i]);
        out.push_back(error(Rule::eff_pure_1, a->pos,
                            "`" + name + "` is `@pure` but " + describe_effects(p, fx, int64_t(i), bad),
                            "remove `@pure`, or move the effect out of `" + name +
                                "` and pass its result in as an argument"));
    }
    return out;
}

// Each `@caps` list is validated first and then compared with the function's inferred effects. A
// function gets at most one diagnostic, either for its list or for its effects.
std::vector<Diag> check_caps(const Checker& c) {
    const ast::Program& p = c.prog;
    if (!any_attr(p, "caps")) return {};
    const Effects& fx = program_effects(c);
    const auto& caps = CAPABILITIES();
    std::vector<Diag> out;
    for (size_t i = 0; i < p.fns.size(); ++i) {
        const ast::Attr* a = first_attr(p.fns[i], "caps");
        if (!a) continue;
        std::string name = display_name(p, p.fns[i]);
        std::vector<std::string> want = text::split(a->arg.value_or(""), ",");
        // Makes sure a list without entries is reported as an empty entry instead of passing as
        // valid.
        if (want.empty()) want.push_back("");
        // `none` is valid only alone, and any other entry must be in CAPABILITIES. "none,fs" is
        // therefore reported for `none`, and "io" is refused because it is an effect but no
        // capability.
        auto bad_entry = std::find_if(want.begin(), want.end(), [&](const std::string& w) {
            return w.empty() || (w == "none" ? want.size() > 1 : !holds(caps, w));
        });
        if (bad_entry != want.end()) {
            out.push_back(error(Rule::eff_cap_7, a->pos,
                                "`@caps` on `" + name + "` names " +
                                    (bad_entry->empty() ? std::string("an empty entry") : "`" + *bad_entry + "`") +
                                    ", which is not a capability or is mixed with `none`",
                                "write `@caps(none)` or `@caps(fs, net)` with names from " + text::join(caps, ", ")));
            // A malformed list is not compared with the effects, as the outcome would rest on the
            // bad entry.
            continue;
        }
        std::vector<std::string> bad;
        // Effects that are not capabilities, such as `io` or `spawn`, are passed over: a function
        // with fs and io under `@caps(net)` is reported for fs only. `none` needs no case of its
        // own, since no capability equals it.
        for (const auto& e : fx.sets[i])
            if (holds(caps, e) && !holds(want, e)) bad.push_back(e);
        if (bad.empty()) continue;
        bool none = want.size() == 1 && want[0] == "none";
        out.push_back(error(Rule::eff_cap_6, a->pos,
                            "`" + name + "` is `@caps` for " +
                                (none ? std::string("no capability") : "only " + text::join(want, ", ")) + " but " +
                                describe_effects(p, fx, int64_t(i), bad),
                            "add the capability to `@caps` on `" + name + "`, or move the effect out of `" + name +
                                "` and pass its result in as an argument"));
    }
    return out;
}

// Gives one diagnostic for each denied effect in the inferred set of `main`, placed at `main` and
// showing the call chain that leads to the effect. With nothing denied or no `main` it reports
// nothing.
std::vector<Diag> check_denied(const Checker& c) {
    const ast::Program& p = c.prog;
    if (c.denied.empty()) return {};
    // A method or a function nested in something else may also be called main, so only a free
    // function at the top level counts.
    std::optional<size_t> main;
    for (size_t i = 0; i < p.fns.size(); ++i)
        if (p.fns[i].name == "main" && !p.fns[i].owner && p.fns[i].within.kind() == ast::Within::Kind::TopLevel)
            main = i;
    if (!main) return {};
    const Effects& fx = program_effects(c);
    std::vector<Diag> out;
    for (const auto& e : fx.sets[*main]) {
        if (!holds(c.denied, e)) continue;
        // `hw` cannot be written after `--allow`, so both effects share a help text that names
        // `unsafe`.
        std::string help =
            e == "unsafe" || e == "hw"
                ? "unsafe code can step outside every `--allow` scope; remove it, or add `unsafe` to `--allow` to "
                  "accept that"
                : "remove the call, or allow `" + e + "` (`--allow " + e + "`, or `" + e +
                      "=SCOPE` where it takes one), or run without denying it";
        out.push_back(error(Rule::eff_cap_1, p.fns[*main].pos,
                            "the program reaches the denied capability `" + e +
                                "`: " + fx.chain(p, int64_t(*main), e),
                            help));
    }
    return out;
}

namespace {
// Joins function contracts and struct invariants in one list for a single loop. The pointer refers
// into the program and must not outlive it.
struct ContractItem {
    const ast::Contract* contract;
    std::string owner;
    std::string kind;
};
}  // namespace

// A condition has no inferred set of its own, so its expression is walked here and the sets of the
// functions it calls are added to its direct effects.
std::vector<Diag> check_contract_effects(const Checker& c) {
    const ast::Program& p = c.prog;
    std::vector<ContractItem> items;
    for (const auto& f : p.fns)
        for (const auto& k : f.contracts)
            items.push_back({&k, f.owner ? f.owner->name + "." + f.name : f.name, k.is_ensures ? "ensures" : "requires"});
    for (const auto& s : p.structs)
        for (const auto& k : s.invariants) items.push_back({&k, s.name, "invariant"});
    if (items.empty()) return {};
    const BodyFacts& bf = body_facts(c);
    const Effects& fx = program_effects(c);
    std::vector<Diag> out;
    for (const auto& item : items) {
        Walked w;
        w.expr(p, bf, item.contract->cond);
        // The values a condition takes through its olds are part of the contract, so their effects
        // count as well.
        for (const auto& o : item.contract->olds) w.expr(p, bf, o.value);
        EffectMap bad = w.direct;
        // The first source found for an effect stays: a direct one wins over calls, and an earlier
        // call over a later one. The text stored for it ends up after "via" in the message.
        for (int64_t j : w.calls())
            for (const auto& e : fx.sets.at(size_t(j)))
                if (!bad.has(e)) bad.set(e, fx.chain(p, j, e));
        // Only `fail` is excused. Unlike in check_pure, `mutates` counts here, so a condition must
        // not change anything.
        bad.remove("fail");
        if (bad.empty()) continue;
        // Sorting keeps the message independent of the order in which effects were found.
        std::vector<std::string> names = bad.keys();
        text::sort(names);
        std::vector<std::string> entries;
        for (const auto& e : names) entries.push_back("`" + e + "` via " + *bad.find(e));
        out.push_back(error(Rule::contract_decl_3, item.contract->pos,
                            "the `" + item.kind + "` condition of `" + item.owner + "` must be pure, but it has " +
                                text::join(entries, ", "),
                            "compute the value in the body, or check it with `assert`; a condition may only read its "
                            "inputs"));
    }
    return out;
}

// Works in two passes: the first walks every constant's value, and the second, which needs the
// inferred effects, runs only if some value calls a function or has an impure direct effect.
std::vector<Diag> check_constants(const Checker& c) {
    const ast::Program& p = c.prog;
    if (p.consts.empty()) return {};
    const BodyFacts& bf = body_facts(c);
    std::vector<Walked> walks;
    // Stays false for constants such as plain literals, which saves the inference for the whole
    // program.
    bool closer = false;
    for (const auto& k : p.consts) {
        Walked w;
        w.expr(p, bf, k.value);
        const auto keys = w.direct.keys();
        closer = closer || !w.calls().empty() || std::any_of(keys.begin(), keys.end(), impure);
        walks.push_back(std::move(w));
    }
    if (!closer) return {};
    const Effects& fx = program_effects(c);
    std::vector<Diag> out;
    for (size_t i = 0; i < p.consts.size(); ++i) {
        const auto& k = p.consts[i];
        // The walks were stored in the order of the constants, so one index serves both lists.
        const Walked& w = walks[i];
        std::vector<EffectGroup> groups;
        std::vector<std::string> own = w.direct.keys();
        text::sort(own);
        for (const auto& e : own)
            if (impure(e)) add_to_group(groups, e, k.name + " -> " + *w.direct.find(e));
        // Effects that come only through calls. Leaving out the direct ones and repeats means each
        // effect is reported once.
        std::vector<std::string> extra;
        for (int64_t j : w.calls())
            for (const auto& e : fx.sets.at(size_t(j)))
                if (impure(e) && !w.direct.has(e) && !holds(extra, e)) extra.push_back(e);
        text::sort(extra);
        // Only the first called function with the effect supplies the chain: if a constant calls f
        // and then g and both have fs, the message goes through f. The break is what prevents a
        // second entry.
        for (const auto& e : extra)
            for (int64_t j : w.calls())
                if (holds(fx.sets[size_t(j)], e)) {
                    add_to_group(groups, e, k.name + " -> " + fx.chain(p, j, e));
                    break;
                }
        if (groups.empty()) continue;
        out.push_back(error(Rule::ct_const_2, k.pos,
                            "`" + k.name + "` is computed at compile time but " + group_text(groups),
                            "constants may call only functions without I/O or capabilities; compute this value in "
                            "`main`"));
    }
    return out;
}

}  // namespace zyl::check
