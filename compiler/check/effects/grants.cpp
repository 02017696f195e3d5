// Capabilities that a package's functions reach although its manifest
// doesn't grant them: one report per grant and capability.
#include <algorithm>

#include "ast/lines.hpp"
#include "check/effects/caps.hpp"
#include "check/checker.hpp"
#include "check/effects/effects.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

std::vector<Diag> Checker::check_grants() const {
    if (prog.grants.empty()) return {};
    Effects fx = infer_effects(prog, facts(*this));
    std::vector<std::string> deps;
    for (const auto& g : prog.grants)
        if (!g.own) deps.push_back(g.package);
    std::vector<std::optional<std::string>> owner(prog.fns.size());
    for (size_t i = 0; i < prog.fns.size(); ++i) {
        const ast::Pos at = prog.fns[i].pos;
        if (ast::in_prelude(at)) continue;
        std::string m = module_of(prog, at.line);
        std::string head = m.substr(0, m.find('.'));
        owner[i] = std::find(deps.begin(), deps.end(), head) != deps.end() ? head : "";
    }
    std::vector<Diag> out;
    for (const auto& g : prog.grants) {
        for (const auto& cap : CAPABILITIES()) {
            if (std::find(g.caps.begin(), g.caps.end(), cap) != g.caps.end()) continue;
            std::vector<size_t> reaching;
            for (size_t i = 0; i < prog.fns.size() && i < fx.sets.size(); ++i)
                if (owner[i] && *owner[i] == g.package &&
                    std::find(fx.sets[i].begin(), fx.sets[i].end(), cap) != fx.sets[i].end())
                    reaching.push_back(i);
            if (reaching.empty()) continue;
            size_t chosen = reaching[0];
            for (size_t i : reaching)
                if (std::find(prog.public_.begin(), prog.public_.end(), prog.fns[i].pos.line) != prog.public_.end()) {
                    chosen = i;
                    break;
                }
            std::string chain = fx.chain(prog, int64_t(chosen), cap);
            std::string first = chain.substr(0, chain.find(" -> "));
            std::string subject = g.own ? "this package" : "dependency `" + g.package + "`";
            std::string anchor = g.own ? "its `package` line" : "this `dep` line";
            std::string help = g.caps.empty()
                                   ? "add `caps " + cap + "` to " + anchor + " if the package should reach `" + cap +
                                         "`; otherwise remove the call"
                                   : "add `" + cap + "` to the `caps` of " + anchor +
                                         " if the package should reach it; otherwise remove the call";
            out.push_back(Diag::new_(rules::code(g.own ? Rule::eff_cap_5 : Rule::eff_cap_4), g.pos,
                                     subject + " reaches the capability `" + cap + "`, which " + anchor +
                                         " doesn't grant: " + chain)
                              .with_help(help)
                              .with_note(prog.fns[chosen].pos, "`" + first + "` reaches `" + cap + "`"));
        }
    }
    return out;
}

}  // namespace zyl::check
