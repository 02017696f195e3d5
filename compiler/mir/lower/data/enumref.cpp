// The built-in members of flat enums: `.name` of a value, `variants` and
// `from_str` of the enum, lowered inline as chains of tests and a list
// build. A
// function the program declares under the same name wins.
#include "mir/lower/data/enums.hpp"
#include "mir/lower/collections/lists.hpp"
#include "mir/lower/errors/errors.hpp"
#include "mir/lower/core/ctx.hpp"

namespace zyl::mir {

// The flat check matters because lower_enum_name compares the value's own word with the variant
// numbers, which works only when that word is the tag. A signature registered as `E.name` turns
// the built-in off.
bool is_enum_name(const Lower& lw, const Ty& t, const std::string& name, const std::vector<ast::Arg>& args) {
    return t.tag == TyTag::Enum && name == "name" && args.empty() && is_flat(lw, t.n) && !lw.sigs.has(t.n + ".name");
}

bool is_enum_static(const Lower& lw, const std::string& en, const std::string& name) {
    return (name == "variants" || name == "from_str") && is_flat(lw, en) && !lw.sigs.has(en + "." + name);
}

// Emits a chain of tests that meet in join, whose single parameter receives the chosen text. For
// three variants and a value holding 1, the test against 0 falls through to next, the test against
// 1 enters hit, and hit jumps to join with the second name.
OptVal lower_enum_name(Lower& lw, const Val& r, const ast::Pos& pos) {
    if (r.ty.tag != TyTag::Enum) return lw.unsupported(pos, "`name` of this value");
    const auto cases = lw.enums.get_or(r.ty.n, {});
    int64_t join = lw.new_block();
    int64_t out = lw.new_value(Ty::Str(), "");
    lw.blocks[join].params.push_back(out);
    for (size_t k = 0; k < cases.size(); k++) {
        int64_t hit = lw.new_block(), next = lw.new_block();
        lw.branch(lw.op(Opcode::Eq, {r.id, lw.konst((int64_t)k, r.ty)}, Ty::Bool()), hit, {}, next, {});
        // Both blocks have this branch as their one predecessor, so they can be sealed at once.
        // The join block gains a jump per variant and is sealed only after the last one.
        lw.seal(hit);
        lw.seal(next);
        lw.cur = hit;
        lw.jump(join, {lw.str_value(cases[k].name)});
        lw.cur = next;
    }
    // A tag outside the declared range has no name.
    lw.jump(join, {lw.str_value("")});
    lw.seal(join);
    lw.cur = join;
    return Val{out, Ty::Str()};
}

// The variant named by a text, or none: one comparison per variant.
static OptVal enum_from_str(Lower& lw, const std::string& en, const std::vector<ast::Arg>& args, const ast::Pos& pos) {
    if (args.size() != 1) return lw.unsupported(pos, "this call of `" + en + ".from_str`");
    // The argument is lowered before the chain, so its code runs once however many names are
    // compared.
    auto s = lw.lower_value(args[0].value, Ty::Str());
    if (!s) return std::nullopt;
    const auto cases = lw.enums.get_or(en, {});
    Ty t = Ty::Enum(en), ot = Ty::Opt(Ty::Enum(en));
    int64_t join = lw.new_block();
    int64_t out = lw.new_value(ot, "");
    lw.blocks[join].params.push_back(out);
    for (size_t k = 0; k < cases.size(); k++) {
        // The comparison is emitted into the block reached when the earlier names failed, so at
        // run time the calls stop at the first match.
        int64_t same = lw.call("rt.str_eq", {s->id, lw.str_value(cases[k].name)}, Ty::Bool());
        int64_t hit = lw.new_block(), next = lw.new_block();
        lw.branch(same, hit, {}, next, {});
        lw.seal(hit);
        lw.seal(next);
        lw.cur = hit;
        // The tag goes through `some` because a bare 0, the tag of the first variant, would read
        // as none.
        lw.jump(join, {some(lw, Val{lw.konst((int64_t)k, t), t}).id});
        lw.cur = next;
    }
    // None is the word 0. An enum without variants gets here directly, with no test emitted.
    lw.jump(join, {lw.konst(0, ot)});
    lw.seal(join);
    lw.cur = join;
    return Val{out, ot};
}

// Expects a name that is_enum_static accepted: whatever isn't `from_str` is handled as `variants`.
OptVal lower_enum_static(Lower& lw, const std::string& en, const std::string& name, const std::vector<ast::Arg>& args,
                                const ast::Pos& pos) {
    if (name == "from_str") return enum_from_str(lw, en, args, pos);
    if (!args.empty()) return lw.unsupported(pos, "arguments to `" + en + ".variants`");
    const auto cases = lw.enums.get_or(en, {});
    Ty t = Ty::List(Ty::Enum(en));
    // The list is created and filled where the expression stands, so each evaluation yields a new
    // list, in declaration order.
    int64_t xs = lw.call("rt.list_new", {lw.konst((int64_t)cases.size(), Ty::Int())}, t);
    for (size_t k = 0; k < cases.size(); k++)
        lw.call(push_entry(Ty::Enum(en)), {xs, lw.konst((int64_t)k, Ty::Enum(en))}, Ty::Unit());
    return Val{xs, t};
}

}  // namespace zyl::mir
