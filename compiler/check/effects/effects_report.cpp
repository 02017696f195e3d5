// The effects command's report and the effects of derive generators.
#include <algorithm>

#include "ast/lines.hpp"
#include "check/body/body.hpp"
#include "check/core/collect.hpp"
#include "check/effects/effects.hpp"
#include "host/json.hpp"
#include "host/text.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

std::string effects_report(const ast::Program& p, bool json, bool show_gaps) {
    Checker c = checked_fns(p, false, {}, show_gaps);
    Effects fx = infer_effects(c.prog, facts(c));
    std::map<std::string, std::vector<std::string>> ids;
    for (size_t i = 0; i < c.prog.fns.size(); ++i) {
        const ast::FnDecl& f = c.prog.fns[i];
        if (ast::in_prelude(f.pos)) continue;
        bool free = !f.owner && f.within.kind() == ast::Within::Kind::TopLevel;
        auto& list = ids[free ? "fn:" + f.name : "method:" + display_name(c.prog, f)];
        for (const auto& e : fx.sets[i])
            if (std::find(list.begin(), list.end(), e) == list.end()) list.push_back(e);
        text::sort(list);
    }
    std::string out;
    if (!json) {
        for (const auto& [name, es] : ids) out += name + " {" + text::join(es, ", ") + "}\n";
        return out;
    }
    out = "{\"zyl_api\":1,\"effects\":{";
    bool first = true;
    for (const auto& [name, es] : ids) {
        std::vector<std::string> quoted;
        for (const auto& e : es) quoted.push_back(json_quote(e));
        out += (first ? "" : ",") + json_quote(name) + ":[" + text::join(quoted, ",") + "]";
        first = false;
    }
    return out + "}}\n";
}

// The first error of the generator program's own check, as a reason not to
// run it: code that doesn't check may do what its effects don't show, such
// as an unsafe operation written outside an `unsafe` block. A generator
// program needs no `main`.
static std::string check_error(const ast::Program& p, bool show_gaps) {
    for (const auto& d : analyze_dump(p, show_gaps).diags)
        if (!d.warning && d.rule != rules::code(Rule::mod_main_1))
            return "its code doesn't check: " + d.message + " [" + d.rule + "]";
    return "";
}

std::vector<std::string> generator_effects(const ast::Program& p, const std::vector<std::string>& names,
                                           bool show_gaps) {
    const std::string broken = check_error(p, show_gaps);
    std::vector<std::string> out;
    // Code that doesn't check gives that reason for every generator found.
    if (!broken.empty()) {
        for (const auto& g : names) {
            bool found = std::any_of(p.fns.begin(), p.fns.end(), [&](const ast::FnDecl& f) {
                return f.name == g && !f.owner && f.within.kind() == ast::Within::Kind::TopLevel;
            });
            out.push_back(found ? broken : "");
        }
        return out;
    }
    Checker c = new_checker(p, show_gaps);
    c.list_param = c.add_tparam("T", {});
    collect_traits(c);
    collect_types(c);
    resolve_fields(c);
    collect_fns(c);
    collect_consts(c);
    for (size_t i = 0; i < c.prog.fns.size(); ++i) check_fn(c, int64_t(i));
    Effects fx = infer_effects(c.prog, facts(c));
    for (const auto& g : names) {
        std::optional<size_t> at;
        for (size_t i = 0; i < c.prog.fns.size(); ++i) {
            const ast::FnDecl& f = c.prog.fns[i];
            if (f.name == g && !f.owner && f.within.kind() == ast::Within::Kind::TopLevel) at = i;
        }
        std::vector<std::string> bad;
        if (at)
            for (const auto& e : fx.sets[*at])
                if (impure(e)) bad.push_back(e);
        out.push_back(bad.empty() ? "" : describe_effects(c.prog, fx, int64_t(*at), bad));
    }
    return out;
}

}  // namespace zyl::check
