// An impl of one of the prelude's operator traits without its method
// derives the operator field by field: `impl Add for V` gives V a method
// `add` whose result holds each field of the two operands added with that
// field's own `+` (a number's, or a nested struct's own or derived one).
// The method is built as syntax beside the impl and lowered like the
// program's own, so operators, calls of `v.add(w)` and generic bodies
// bounded by the trait all find it. Enums get none: which variant a sum
// of two variants would be is not the program's to guess, and the check
// refuses their use.
#include "mir/lower/generics/generics.hpp"

namespace zyl::mir {

namespace {

using ast::Expr;

const char* op_method(const std::string& trait) {
    static const std::pair<const char*, const char*> ops[] = {
        {"Add", "add"}, {"Sub", "sub"}, {"Mul", "mul"}, {"Div", "div"}, {"Rem", "rem"}, {"Neg", "neg"}};
    for (const auto& [t, m] : ops)
        if (trait == t) return m;
    return nullptr;
}

ast::BinOp op_of(const std::string& m) {
    if (m == "sub") return ast::BinOp::Sub;
    if (m == "mul") return ast::BinOp::Mul;
    if (m == "div") return ast::BinOp::Div;
    if (m == "rem") return ast::BinOp::Rem;
    return ast::BinOp::Add;
}

ast::TypeRef named(const std::string& name, std::vector<ast::TypeRef> args, const ast::Pos& pos) {
    return ast::TypeRef{ast::TypeShape{ast::TypeShape::Named{name, std::move(args)}}, pos};
}

Expr field_of(const std::string& value, const std::string& field, const ast::Pos& pos) {
    return Expr{Expr::Member{Expr{Expr::Name{value, pos}}, field, pos}};
}

const ast::StructDecl* struct_in(const ast::Program& p, const std::string& name) {
    for (const auto& s : p.structs)
        if (s.name == name && !s.is_distinct) return &s;
    return nullptr;
}

// The struct an impl names: its own source's, or a used module's
// (`impl Add for geo.Vec`, also through an alias).
const ast::StructDecl* struct_named(const std::vector<Source>& srcs, const ast::Program& p, const std::string& name) {
    size_t dot = name.rfind('.');
    if (dot == std::string::npos) return struct_in(p, name);
    std::string alias = name.substr(0, dot);
    for (const auto& src : srcs)
        if (src.module == alias) return struct_in(src.prog, name.substr(dot + 1));
    for (const auto& u : p.uses) {
        if (u.path.empty() || (u.alias ? u.alias->name : u.path.back().name) != alias) continue;
        std::string full;
        for (const auto& id : u.path) full += (full.empty() ? "" : ".") + id.name;
        for (const auto& src : srcs)
            if (src.module == full) return struct_in(src.prog, name.substr(dot + 1));
    }
    return nullptr;
}

// `geo.Vec` as an expression: the module's name, then the member.
Expr type_expr(const std::string& name, const ast::Pos& pos) {
    size_t dot = name.rfind('.');
    if (dot == std::string::npos) return Expr{Expr::Name{name, pos}};
    return Expr{Expr::Member{type_expr(name.substr(0, dot), pos), name.substr(dot + 1), pos}};
}

bool own_trait(const ast::Program& p, const std::string& name) {
    for (const auto& t : p.traits)
        if (t.name == name) return true;
    return false;
}

ast::FnDecl derived_method(const ast::ImplDecl& im, int64_t index, const ast::StructDecl& s, const std::string& m) {
    const ast::Pos& pos = im.pos;
    ast::Owner owner = im.target;
    // `impl Add for Box` names a generic struct without its parameters.
    if (!owner.params && !s.generics.empty()) owner.params = s.generics;
    std::vector<ast::TypeRef> args;
    if (owner.params)
        for (const auto& gp : *owner.params) args.push_back(named(gp.name, {}, pos));
    ast::TypeRef self_ty = named(im.target.name, args, pos);
    ast::FnDecl f;
    f.owner = owner;
    f.name = m;
    f.pos = pos;
    f.receiver = ast::Receiver{};
    bool neg = m == "neg";
    if (!neg) f.params.push_back(ast::Param{"other", pos, false, false, self_ty, {}});
    f.ret = self_ty;
    f.within = ast::Within{ast::Within::InImpl{index}};
    std::vector<ast::Arg> fields;
    for (const auto& fd : s.fields) {
        Expr mine = field_of("self", fd.name, pos);
        Expr v = neg ? Expr{Expr::Unary{ast::UnOp::Neg, mine, pos}}
                     : Expr{Expr::Binary{op_of(m), mine, field_of("other", fd.name, pos), pos}};
        fields.push_back(ast::Arg{ast::Ident{fd.name, pos}, false, false, v, std::nullopt});
    }
    Expr made{Expr::Call{type_expr(im.target.name, pos), std::move(fields), pos}};
    f.body = std::vector<ast::Stmt>{ast::Stmt{ast::Stmt::Eval{made}}};
    return f;
}

}  // namespace

void derive_operators(std::vector<Source>& srcs) {
    for (auto& src : srcs) {
        ast::Program& p = src.prog;
        for (size_t i = 0; i < p.impls.size(); i++) {
            ast::ImplDecl& im = p.impls[i];
            const char* m = im.methods.empty() ? op_method(im.trait_name) : nullptr;
            if (!m || own_trait(p, im.trait_name)) continue;
            const ast::StructDecl* s = struct_named(srcs, p, im.target.name);
            if (!s) continue;
            p.fns.push_back(derived_method(im, (int64_t)i, *s, m));
            im.methods.push_back((int64_t)p.fns.size() - 1);
        }
    }
}

}  // namespace zyl::mir
