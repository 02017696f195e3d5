// Functions marked `@tool`: an attached agent calls them on the running
// app's state, sending arguments and reading the result as text, so each
// must be a method with `self`, with types an agent can describe.
#include "check/checker.hpp"
#include "check/testing/tools.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

// The first rule a tool breaks, or "" for a valid tool.
std::string tool_problem(const ast::FnDecl& f, const ast::Program& p) {
    if (!f.owner) return "is not a method; an agent calls a tool on the running app's state";
    if (!f.receiver) return "has no `self`; a tool runs on the running app's state";
    if (!f.generics.empty() || f.owner->params) return "is generic; a tool's types must be known to describe it";
    for (const auto& prm : f.params) {
        auto* n = std::get_if<ast::shape::Named>(&prm.ty.shape.v);
        if (!n || !n->args.empty() || n->name == "List" || !observable(prm.ty, p))
            return "has parameter `" + prm.name + "` of a type an agent can't send";
    }
    if (!f.ret) return "";
    bool readable = true;
    if (auto* fl = std::get_if<ast::shape::Fallible>(&f.ret->shape.v)) {
        // `! E` holds `E` as its ok type, so the single type is judged.
        if (fl->ok) readable = observable(**fl->ok, p);
    } else {
        readable = observable(*f.ret, p);
    }
    return readable ? "" : "returns a type an agent can't read as text";
}

std::vector<Diag> check_tools(const Checker&, const ast::Program& p) {
    std::vector<Diag> out;
    for (const auto& f : p.fns) {
        if (!has_attr(f, "tool")) continue;
        std::string why = tool_problem(f, p);
        if (why.empty()) continue;
        out.push_back(Diag::new_(rules::code(Rule::attach_tool_2), f.pos, "`@tool` function `" + f.name + "` " + why)
                          .with_help("write `@tool fn T.name(mut self, a int, b str)`: a method of a struct, whose "
                                     "parameters are `int`, `float`, `bool`, `str` or an enum without payloads, and "
                                     "whose result is nothing or a type `@observe` allows, optionally with `!`"));
    }
    return out;
}

}  // namespace zyl::check
