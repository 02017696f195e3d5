// Capabilities that a package's functions reach although its manifest
// doesn't grant them: one report per grant and capability.
#include <algorithm>

#include "ast/lines.hpp"
#include "check/checker.hpp"
#include "check/effects/caps.hpp"
#include "check/effects/effects.hpp"
#include "check/effects/grants.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

// Compares what each package's functions may do with the capabilities its grant lists, and reports
// each one reached beyond them. Functions are first assigned to packages by module name; then
// every grant is tested against every capability it lacks. The effects come from the shared
// program_effects, and aren't asked for when the program has no grants.
std::vector<Diag> check_grants(const Checker& c) {
    if (c.prog.grants.empty()) return {};
    const Effects& fx = program_effects(c);
    std::vector<std::string> deps;
    for (const auto& g : c.prog.grants)
        if (!g.own) deps.push_back(g.package);
    // Three states: no value for prelude functions, which no grant answers for; a dependency's
    // name; or an empty string for the rest, which matches a grant whose `package` is empty.
    std::vector<std::optional<std::string>> owner(c.prog.fns.size());
    for (size_t i = 0; i < c.prog.fns.size(); ++i) {
        const ast::Pos at = c.prog.fns[i].pos;
        if (ast::in_prelude(at)) continue;
        std::string m = module_of(c.prog, at.line);
        // Module `json.parse` gives `json`; without a dot, the whole name is kept.
        std::string head = m.substr(0, m.find('.'));
        owner[i] = std::find(deps.begin(), deps.end(), head) != deps.end() ? head : "";
    }
    std::vector<Diag> out;
    for (const auto& g : c.prog.grants) {
        for (const auto& cap : CAPABILITIES()) {
            if (std::find(g.caps.begin(), g.caps.end(), cap) != g.caps.end()) continue;
            std::vector<size_t> reaching;
            for (size_t i = 0; i < c.prog.fns.size() && i < fx.sets.size(); ++i)
                if (owner[i] && *owner[i] == g.package &&
                    std::find(fx.sets[i].begin(), fx.sets[i].end(), cap) != fx.sets[i].end())
                    reaching.push_back(i);
            if (reaching.empty()) continue;
            // One function stands for all that reach the capability: the first public one, or the
            // first of all when none is public.
            size_t chosen = reaching[0];
            for (size_t i : reaching)
                if (std::find(c.prog.public_.begin(), c.prog.public_.end(), c.prog.fns[i].pos.line) != c.prog.public_.end()) {
                    chosen = i;
                    break;
                }
            std::string chain = fx.chain(c.prog, int64_t(chosen), cap);
            // The chain begins with the chosen function's display name, so `load -> fetch` gives
            // `load` for the note.
            std::string first = chain.substr(0, chain.find(" -> "));
            std::string subject = g.own ? "this package" : "dependency `" + g.package + "`";
            std::string anchor = g.own ? "its `package` line" : "this `dep` line";
            std::string help = g.caps.empty()
                                   ? "add `caps " + cap + "` to " + anchor + " if the package should reach `" + cap +
                                         "`; otherwise remove the call"
                                   : "add `" + cap + "` to the `caps` of " + anchor +
                                         " if the package should reach it; otherwise remove the call";
            // The report sits on the manifest's grant, where the help applies, and the note points
            // at the function in the code.
            out.push_back(Diag::new_(rules::code(g.own ? Rule::eff_cap_5 : Rule::eff_cap_4), g.pos,
                                     subject + " reaches the capability `" + cap + "`, which " + anchor +
                                         " doesn't grant: " + chain)
                              .with_help(help)
                              .with_note(c.prog.fns[chosen].pos, "`" + first + "` reaches `" + cap + "`"));
        }
    }
    return out;
}

}  // namespace zyl::check
