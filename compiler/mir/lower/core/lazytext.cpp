// The text methods of the lazily lowered sources that the program needs
// before any call names them: `to_str` of every type some lowered value
// holds, directly or through the fields of other structs and enums.
#include "host/text.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/text/strings.hpp"

namespace zyl::mir {

namespace {

// True if the type is, or wraps at any depth, a struct or enum whose name is in `holders`. It
// doesn't open a named type's own fields; `program_holds` covers those by growing the set.
bool ty_names(const Ty& t, const OrderedSet& holders) {
    switch (t.tag) {
        case TyTag::List:
        case TyTag::Set:
        case TyTag::Opt:
        // An element type that was never filled in counts as no match.
        case TyTag::Ref: return !t.ts.empty() && ty_names(t.ts[0], holders);
        case TyTag::Map:
        case TyTag::Tuple:
            for (const Ty& e : t.ts)
                if (ty_names(e, holders)) return true;
            return false;
        case TyTag::Struct:
        case TyTag::Enum: return holders.has(t.n);
        default: return false;
    }
}

bool cases_name(const std::vector<Case>& cases, const OrderedSet& holders) {
    for (const Case& c : cases)
        for (const Slot& f : c.fields)
            if (ty_names(f.ty, holders)) return true;
    return false;
}

}  // namespace

std::vector<std::string> lazy_texts(Lower& lw, const OrderedMap<std::string, std::pair<int64_t, ast::FnDecl>>& decls) {
    static const std::string SUFFIX = ".to_str";
    std::vector<std::string> out;
    for (const auto& name : decls.keys()) {
        // `Json.to_str` asks about `Json`; a bare `.to_str` would leave an empty type name.
        if (!text::ends_with(name, SUFFIX) || name.size() == SUFFIX.size()) continue;
        if (program_holds(lw, name.substr(0, name.size() - SUFFIX.size()))) out.push_back(name);
    }
    return out;
}

// Grows `holders` to a fixed point, then looks for a member among the values of the functions
// lowered so far, so the answer depends on when it is called.
bool program_holds(Lower& lw, const std::string& type_name) {
    OrderedSet holders;
    holders.add(type_name);
    // One pass isn't enough: if struct A holds enum B, which holds the type, B joins after the
    // structs were scanned and A only in the next pass.
    for (bool more = true; more;) {
        more = false;
        for (const auto& s : lw.structs.keys()) {
            // Adding each name at most once is what ends the outer loop.
            if (holders.has(s)) continue;
            for (const auto& slot : *lw.structs.find(s))
                if (ty_names(slot.second, holders)) {
                    holders.add(s);
                    more = true;
                    break;
                }
        }
        for (const auto& e : lw.enums.keys())
            if (!holders.has(e) && cases_name(*lw.enums.find(e), holders)) {
                holders.add(e);
                more = true;
            }
    }
    for (const Func& f : lw.funcs)
        for (const Ty& t : f.vals)
            if (ty_names(t, holders)) return true;
    return false;
}

}  // namespace zyl::mir
