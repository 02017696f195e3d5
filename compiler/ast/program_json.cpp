// JSON of a whole program. Reading also checks that every index field
// points into its list, so later stages can index without checking.
#include "ast/json_io.hpp"

namespace zyl::ast::json_io {

ZYL_DESC(Program, "Program",
         ZYL_M(fns) ZYL_M(structs) ZYL_M(enums) ZYL_M(traits) ZYL_M(impls) ZYL_M(consts) ZYL_M(uses)
             ZYL_MK("public", s.public_) ZYL_M(files) ZYL_M(grants) ZYL_M(unsafe_allowed) ZYL_M(driver_allowed)
                 ZYL_M(generated) ZYL_M(asks) ZYL_M(else_ops))

namespace {

std::string at(const char* list, size_t i) { return std::string(list) + "[" + std::to_string(i) + "]"; }

Err bad_index(int64_t got, size_t count) {
    return JsonError{-1, "expected an index below " + std::to_string(count) + ", found " + std::to_string(got)};
}

bool in_range(int64_t i, size_t count) { return i >= 0 && static_cast<uint64_t>(i) < count; }

Err check_methods(const std::vector<int64_t>& methods, size_t fns) {
    for (size_t k = 0; k < methods.size(); ++k)
        if (!in_range(methods[k], fns)) return bad_index(methods[k], fns)->under(at("methods", k));
    return {};
}

Err check_indexes(const Program& p) {
    for (size_t i = 0; i < p.fns.size(); ++i) {
        const FnDecl& f = p.fns[i];
        Err e;
        if (auto* t = std::get_if<within::InTrait>(&f.within.v); t && !in_range(t->index, p.traits.size()))
            e = bad_index(t->index, p.traits.size())->under("index").under("within");
        else if (auto* m = std::get_if<within::InImpl>(&f.within.v); m && !in_range(m->index, p.impls.size()))
            e = bad_index(m->index, p.impls.size())->under("index").under("within");
        else if (f.inherits && !in_range(*f.inherits, p.fns.size()))
            e = bad_index(*f.inherits, p.fns.size())->under("inherits");
        if (e) return e->under(at("fns", i));
    }
    for (size_t i = 0; i < p.traits.size(); ++i)
        if (Err e = check_methods(p.traits[i].methods, p.fns.size())) return e->under(at("traits", i));
    for (size_t i = 0; i < p.impls.size(); ++i)
        if (Err e = check_methods(p.impls[i].methods, p.fns.size())) return e->under(at("impls", i));
    for (size_t i = 0; i < p.generated.size(); ++i)
        if (!in_range(p.generated[i].file, p.files.size()))
            return bad_index(p.generated[i].file, p.files.size())->under("file").under(at("generated", i));
    return {};
}

}  // namespace

Json write(const Program& x) { return write_record(x); }

Err read(const Json& j, Program& out, Ctx& c) {
    if (Err e = read_record(j, out, c)) return e;
    return check_indexes(out);
}

}  // namespace zyl::ast::json_io

namespace zyl::ast {

ZYL_JSON_MEMBERS(Program)

}  // namespace zyl::ast
