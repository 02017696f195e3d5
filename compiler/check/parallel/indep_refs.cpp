// Whether a write to a place goes through a `ref` cell on the way: a cell
// may be shared by every copy of the value that holds it, so such a write
// changes what other holders see.
#include "check/parallel/parallel.hpp"
#include "check/types/traits.hpp"

namespace zyl::check {

using K = Ty::Kind;

bool through_ref(const Checker& c, const Ty& root, const ast::Expr& place) {
    auto p = place_path(place);
    if (!p) return false;
    Ty t = root;
    for (const Step& s : p->steps) {
        if (t.is(K::RefOf)) return true;
        if (t.args.empty() && (t.is(K::Opt) || t.is(K::ListOf) || t.is(K::MapOf))) return false;
        // Copy out first: assigning a type from its own part would free the part.
        if (t.is(K::Opt)) t = Ty(t.inner());
        if (s.field && t.is(K::Struct) && size_t(t.index) < c.prog.structs.size()) {
            const auto& fields = c.prog.structs[size_t(t.index)].fields;
            std::vector<Ty> types = field_types_of(c, t);
            Ty next = Ty::of(K::Unknown);
            for (size_t k = 0; k < fields.size() && k < types.size(); ++k)
                if (fields[k].name == s.name) next = types[k];
            t = next;
        } else if (s.field && t.is(K::Tuple)) {
            size_t k = s.name.empty() || s.name.find_first_not_of("0123456789") != std::string::npos
                           ? t.args.size()
                           : size_t(std::stoll(s.name));
            t = k < t.args.size() ? Ty(t.args[k]) : Ty::of(K::Unknown);
        } else if (!s.field && (t.is(K::ListOf) || t.is(K::MapOf))) {
            t = Ty(t.args.back());
        } else {
            // A type parameter may stand for a cell; anything else we can't
            // follow holds none that the checker knows of.
            return t.is(K::Param);
        }
    }
    return false;
}

}  // namespace zyl::check
