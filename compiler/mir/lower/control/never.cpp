// Calls that never come back: after a direct call of a function declared
// to give `never`, the block ends, so no join or return edge leaves it.
#include "host/text.hpp"
#include "mir/ir/module_facts.hpp"
#include "mir/lower/control/control.hpp"
#include "mir/lower/core/ctx.hpp"

namespace zyl::mir {

bool returns_never(const ast::FnDecl& f) {
    if (!f.ret || f.ret->shape.kind() != ast::TypeShape::Kind::Named) return false;
    const auto& n = std::get<ast::TypeShape::Named>(f.ret->shape.v);
    return n.name == "never" && n.args.empty();
}

bool never_decl(Lower& lw, const std::string& name) {
    std::string k = text::ends_with(name, ".nc") ? name.substr(0, name.size() - 3) : name;
    if (const ast::FnDecl* d = lw.fn_decl.find(k)) return returns_never(*d);
    if (const ast::FnDecl* d = lw.fn_decl.find(plain_name(k))) return returns_never(*d);
    return false;
}

void never_end(Lower& lw, const std::string& name) {
    if (lw.done()) return;
    if (never_decl(lw, name)) lw.finish(unreachable_term());
}

}  // namespace zyl::mir
