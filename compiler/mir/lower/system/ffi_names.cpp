// The names and signature texts of `extern c fn` declarations, apart from
// the lowering, so the build can ask them without linking the lowering.
#include "mir/lower/system/ffi_names.hpp"

#include <algorithm>

#include "host/omap.hpp"
#include "host/text.hpp"

namespace zyl::mir {

namespace {

// The eight C functions the runtime implements itself, by signature text.
const OrderedSet& KNOWN_C() {
    static const OrderedSet t{"hypot:float,float:float", "abs:i32:i32",
                              "toupper:i32:i32",         "strlen:*u8:int",
                              "atoi:*u8:i32",            "memset:*u8,i32,int:*u8",
                              "memcpy:*int,*int,int:*int", "strtod:*u8,**u8:float"};
    return t;
}

}  // namespace

// ---- Signature texts ----

std::string ffi_type_text(const ast::TypeRef& t) {
    if (auto* n = std::get_if<ast::TypeShape::Named>(&t.shape.v)) return n->name;
    if (auto* p = std::get_if<ast::TypeShape::PtrTo>(&t.shape.v)) return "*" + ffi_type_text(*p->inner);
    return "?";
}

std::string ffi_signature(const ast::FnDecl& f) {
    std::vector<std::string> ps;
    for (const auto& p : f.params)
        ps.push_back(ffi_type_text(p.ty));
    return f.name + ":" + text::join(ps, ",") + ":" + (f.ret ? ffi_type_text(*f.ret) : "");
}

bool known_c_fn(const ast::FnDecl& f) { return KNOWN_C().has(ffi_signature(f)); }

bool is_c_callback(const ast::FnDecl& f) {
    return std::any_of(f.attrs.begin(), f.attrs.end(), [](const ast::Attr& a) { return a.name == "c callback"; });
}


}  // namespace zyl::mir
