// Labelled arguments and defaults: before a call of a declared function is
// lowered, its arguments are put into parameter order, labels dropped and
// left-out parameters filled from their defaults.
// (`break` and `continue` are lower_stmt's.)
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/core/rules.hpp"
#include "mir/lower/data/structs.hpp"

namespace zyl::mir {

std::optional<std::vector<ast::Arg>> order_by_params(const std::vector<ast::Arg>& args,
                                                     const std::vector<ast::Param>& params) {
    bool labelled = false;
    for (const auto& a : args)
        labelled = labelled || a.label.has_value();
    if ((!labelled && args.size() >= params.size()) || args.size() > params.size()) return std::nullopt;
    std::vector<ast::Arg> out;
    std::vector<bool> used(args.size(), false);
    for (size_t i = 0; i < args.size() && !args[i].label; i++) {
        out.push_back(args[i]);
        used[i] = true;
    }
    for (size_t p = out.size(); p < params.size(); p++) {
        size_t j = 0;
        while (j < args.size() && (used[j] || !args[j].label || args[j].label->name != params[p].name))
            j++;
        if (j < args.size()) {
            ast::Arg a = args[j];
            a.label.reset();
            out.push_back(a);
            used[j] = true;
        } else if (params[p].default_) {
            out.push_back(ast::Arg{std::nullopt, false, false, *params[p].default_, std::nullopt});
        } else {
            return std::nullopt;
        }
    }
    return out;
}

// A label that names no parameter would otherwise vanish from the call.
// The declaration behind a call key: a function's own, or for an instance
// of a generic type's method the generic method's.
static const ast::FnDecl* decl_of_key(Lower& lw, const std::string& key) {
    if (const ast::FnDecl* d = lw.fn_decl.find(key)) return d;
    const auto* inst = lw.gen.inst_of.find(key);
    if (!inst) return nullptr;
    const GenFn* gf = lw.gen.fns.find(inst->first);
    return gf ? &gf->decl : nullptr;
}

bool labels_known(Lower& lw, const std::string& key, const std::vector<ast::Arg>& args) {
    const ast::FnDecl* d = decl_of_key(lw, key);
    return !d || labels_name_params(lw, *d, args);
}

bool labels_name_params(Lower& lw, const ast::FnDecl& d, const std::vector<ast::Arg>& args) {
    for (const auto& a : args) {
        if (!a.label) continue;
        bool found = false;
        for (const auto& p : d.params)
            found = found || p.name == a.label->name;
        if (!found) {
            // In check's words: the check refuses it first.
            lw.problems.push_back(Problem{rule(Rule::expr_call_3), a.label->pos,
                                          "`" + d.name + "` has no parameter `" + a.label->name + "`"});
            return false;
        }
    }
    return true;
}

std::optional<std::vector<ast::Arg>> ordered_key_args(Lower& lw, const std::string& key,
                                                             const std::vector<ast::Arg>& args) {
    const ast::FnDecl* d = decl_of_key(lw, key);
    if (!d) return std::nullopt;
    return order_by_params(args, d->params);
}

}  // namespace zyl::mir
