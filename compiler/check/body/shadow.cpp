// A local named like a module that the file imports hides the module.
#include "check/checker.hpp"
#include "check/body/shadow.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

// Reports `x.n` when the local `x` stands in front of an imported module that has a function or
// type `n`. False means that nothing was reported, and the caller can go on with the receiver as
// it is.
bool hidden_module(Checker& c, const ast::Expr& recv, const std::string& n, ast::Pos at) {
    auto* name = std::get_if<ast::Expr::Name>(&recv.v);
    if (!name || !c.local(name->name)) return false;
    const std::string& x = name->name;
    for (const auto& u : c.prog.uses) {
        if (u.path.empty() || u.path[0].name == "std") continue;
        // With an alias, the last path segment no longer counts as the module's name here.
        if ((u.alias ? u.alias->name : u.path.back().name) != x) continue;
        std::string p;
        for (const auto& seg : u.path) p += (p.empty() ? "" : ".") + seg.name;
        if (!c.fns.has(p + "." + n) && !c.type_defs.has(p + "." + n)) continue;
        c.err_help(Rule::expr_bind_5, at,
                 "the local `" + x + "` hides the module `" + p + "`, so `" + x + "." + n + "` isn't found",
                 "rename the local; `" + x + "." + n + "` names the module's item only where no local `" + x +
                     "` is in scope");
        return true;
    }
    return false;
}

}  // namespace zyl::check
