// The built-in members of flat enums: `.name` of a value and `variants` of
// the enum, lowered inline as a chain of tag tests and a list build. A
// function the program declares under the same name wins.
#include "mir/lower/lower_ctx.hpp"

namespace zyl::mir {

bool Lower::is_enum_name(const Ty& t, const std::string& name, const std::vector<ast::Arg>& args) const {
    return t.tag == TyTag::Enum && name == "name" && args.empty() && this->is_flat(t.n) && !this->sigs.has(t.n + ".name");
}

bool Lower::is_enum_static(const std::string& en, const std::string& name) const {
    return (name == "variants" || name == "from_str") && this->is_flat(en) && !this->sigs.has(en + "." + name);
}

OptVal Lower::lower_enum_name(const Val& r, const ast::Pos& pos) {
    if (r.ty.tag != TyTag::Enum) return this->unsupported(pos, "`name` of this value");
    const auto cases = this->enums.get_or(r.ty.n, {});
    int64_t join = this->new_block();
    int64_t out = this->new_value(Ty::Str(), "");
    this->blocks[join].params.push_back(out);
    for (size_t k = 0; k < cases.size(); k++) {
        int64_t hit = this->new_block(), next = this->new_block();
        this->branch(this->op("eq", {r.id, this->konst((int64_t)k, r.ty)}, Ty::Bool()), hit, {}, next, {});
        this->seal(hit);
        this->seal(next);
        this->cur = hit;
        this->jump(join, {this->str_value(cases[k].name)});
        this->cur = next;
    }
    // A tag outside the declared range has no name.
    this->jump(join, {this->str_value("")});
    this->seal(join);
    this->cur = join;
    return Val{out, Ty::Str()};
}

OptVal Lower::lower_enum_static(const std::string& en, const std::string& name, const std::vector<ast::Arg>& args,
                                const ast::Pos& pos) {
    if (name == "from_str") return this->unsupported(pos, "`" + en + ".from_str`");
    if (!args.empty()) return this->unsupported(pos, "arguments to `" + en + ".variants`");
    const auto cases = this->enums.get_or(en, {});
    Ty t = Ty::List(Ty::Enum(en));
    int64_t xs = this->call("rt.list_new", {this->konst((int64_t)cases.size(), Ty::Int())}, t);
    for (size_t k = 0; k < cases.size(); k++)
        this->call(push_entry(Ty::Enum(en)), {xs, this->konst((int64_t)k, Ty::Enum(en))}, Ty::Unit());
    return Val{xs, t};
}

}  // namespace zyl::mir
