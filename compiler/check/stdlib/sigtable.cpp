// The plain signatures of the standard functions that have no typing rule
// of their own: the type texts of their rows in the standard function table,
// built afresh on each lookup, so that standard type names resolve in the
// program being checked.
#include <string_view>

#include "check/stdlib/sigtable.hpp"
#include "check/checker.hpp"
#include "host/text.hpp"
#include "stdfn/stdfns.hpp"

namespace zyl::check {

using K = Ty::Kind;

// Turns the type texts of the standard function table into checker types. std_signature finds the
// row for a module and name and passes each parameter text and the result text to std_type_text,
// which peels off one wrapper at a time and calls itself on the rest. A name that matches no
// built-in form ends up here, and gives the unknown type without a diagnostic when no such struct
// is declared.
Ty std_struct_ty(const Checker& c, const std::string& name) {
    const TypeDef* d = c.type_defs.find(name);
    if (!d || d->kind != TypeDef::Kind::DStruct) return unknown_ty();
    return Ty::indexed(K::Struct, d->index);
}

Ty std_fails(const Checker& c, const std::string& error, const Ty& t) { return Ty::res(t, {std_struct_ty(c, error)}); }

Ty std_type_text(const Checker& ck, const std::string& text) {
    std::string s = text::trim(text);
    // A failing result with no success text becomes a result over the unit type.
    if (auto r = stdfn::result_text(s); r.fails)
        return std_fails(ck, r.error, r.ok.empty() ? Ty::of(K::Unit) : std_type_text(ck, r.ok));
    if (s == "int") return Ty::of(K::Int);
    if (s == "float") return Ty::of(K::Float);
    if (s == "str") return Ty::of(K::Str);
    if (s == "bytes") return Ty::of(K::Bytes);
    if (s == "bool") return Ty::of(K::Bool);
    if (s == "no value") return Ty::of(K::Unit);
    if (s == "Never") return Ty::of(K::Never);
    if (s == "*u8") return Ty::wrap(K::PtrOf, Ty::sized("u8"));
    // Tested before the bracketed forms, because `List[int]?` also starts with `List[` and its
    // last character would be cut as if it were the bracket.
    if (!s.empty() && s.back() == '?') return Ty::wrap(K::Opt, std_type_text(ck, s.substr(0, s.size() - 1)));
    // Drops the prefix and the closing bracket: for `List[int]`, 9 characters with skip 5, it
    // takes 3 and leaves `int`.
    auto inside = [&](size_t skip) { return s.substr(skip, s.size() - skip - 1); };
    if (s.rfind("List[", 0) == 0) return Ty::wrap(K::ListOf, std_type_text(ck, inside(5)));
    if (s.rfind("Channel[", 0) == 0) {
        Ty c = Ty::wrap(K::Conc, std_type_text(ck, inside(8)));
        c.name = "Channel";
        return c;
    }
    if (s.rfind("Map[", 0) == 0) {
        auto kv = stdfn::top_parts(inside(4));
        Ty m = Ty::of(K::MapOf);
        m.args = {std_type_text(ck, kv[0]), std_type_text(ck, kv.size() > 1 ? kv[1] : "")};
        return m;
    }
    // This name may be declared as something other than a struct, which the fallback below would
    // turn into the unknown type.
    if (s == "ui.KeyCode") {
        const TypeDef* d = ck.type_defs.find(s);
        if (!d) return unknown_ty();
        return Ty::indexed(d->kind == TypeDef::Kind::DStruct ? K::Struct : K::Enum, d->index);
    }
    return std_struct_ty(ck, s);
}

StdSig std_signature(const Checker& c, const std::string& m, const std::string& n) {
    for (const auto& r : stdfn::ROWS()) {
        if (r.typing != stdfn::Typing::Sig || m != r.module || n != r.name) continue;
        StdSig out;
        for (const auto& p : stdfn::param_texts(r)) out.params.push_back(std_type_text(c, p));
        out.ret = std_type_text(c, r.result);
        out.names = stdfn::param_names(r);
        return out;
    }
    // With no matching row the answer looks like a function that takes nothing and returns no
    // value, so callers cannot tell the two apart.
    return StdSig{{}, Ty::of(K::Unit), {}};
}

}  // namespace zyl::check
