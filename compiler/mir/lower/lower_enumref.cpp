// The built-in members of flat enums: `.name` of a value and `variants` of
// the enum, lowered inline as a chain of tag tests and a list build. A
// function the program declares under the same name wins.
#include "mir/lower/lower_ctx.hpp"

namespace zyl::mir {

bool Lower::is_enum_name(const Ty& t, const std::string& name, const std::vector<ast::Arg>& args) const {
    return t.tag == TyTag::Enum && name == "name" && args.empty() && is_flat(t.n) && !sigs.has(t.n + ".name");
}

bool Lower::is_enum_static(const std::string& en, const std::string& name) const {
    return (name == "variants" || name == "from_str") && is_flat(en) && !sigs.has(en + "." + name);
}

OptVal Lower::lower_enum_name(const Val& r, const ast::Pos& pos) {
    if (r.ty.tag != TyTag::Enum) return unsupported(pos, "`name` of this value");
    const auto cases = enums.get_or(r.ty.n, {});
    int64_t join = new_block();
    int64_t out = new_value(Ty::Str(), "");
    blocks[join].params.push_back(out);
    for (size_t k = 0; k < cases.size(); k++) {
        int64_t hit = new_block(), next = new_block();
        branch(op(Opcode::Eq, {r.id, konst((int64_t)k, r.ty)}, Ty::Bool()), hit, {}, next, {});
        seal(hit);
        seal(next);
        cur = hit;
        jump(join, {str_value(cases[k].name)});
        cur = next;
    }
    // A tag outside the declared range has no name.
    jump(join, {str_value("")});
    seal(join);
    cur = join;
    return Val{out, Ty::Str()};
}

OptVal Lower::lower_enum_static(const std::string& en, const std::string& name, const std::vector<ast::Arg>& args,
                                const ast::Pos& pos) {
    if (name == "from_str") return unsupported(pos, "`" + en + ".from_str`");
    if (!args.empty()) return unsupported(pos, "arguments to `" + en + ".variants`");
    const auto cases = enums.get_or(en, {});
    Ty t = Ty::List(Ty::Enum(en));
    int64_t xs = call("rt.list_new", {konst((int64_t)cases.size(), Ty::Int())}, t);
    for (size_t k = 0; k < cases.size(); k++)
        call(push_entry(Ty::Enum(en)), {xs, konst((int64_t)k, Ty::Enum(en))}, Ty::Unit());
    return Val{xs, t};
}

}  // namespace zyl::mir
