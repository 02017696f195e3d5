// Enum values written without their enum: the enums an expected type admits,
// the type arguments it implies, and the variant a bare name denotes.
#include <algorithm>

#include "check/checker.hpp"
#include "host/text.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

using K = Ty::Kind;

// Gives the position of the first variant named `n` in enum `e`, or nullopt when the enum has
// none. `e` must already be a valid index into `prog.enums`, since it is used unchecked.
std::optional<int64_t> Checker::variant_index(int64_t e, const std::string& n) const {
    const auto& vs = prog.enums[size_t(e)].variants;
    for (size_t v = 0; v < vs.size(); ++v)
        if (vs[v].name == n) return int64_t(v);
    return std::nullopt;
}

// The result holds qualified names in declaration order, such as `Color.Red`. `bare_variant`
// offers them as suggestions, and `variant_value` only asks whether there are any.
std::vector<std::string> Checker::variant_owners(const std::string& n) const {
    std::vector<std::string> out;
    for (const auto& e : prog.enums)
        for (const auto& v : e.variants)
            if (v.name == n) out.push_back(e.name + "." + n);
    return out;
}

// Searches `want` for the given struct or enum, looking through optionals, results and unions. An
// empty vector means the type was found and has no arguments, while nullopt means it does not
// occur. If it occurs more than once, the first match wins: wanting `Box[int]` in a result whose
// error is `Box[float]` yields `[int]`.
std::optional<std::vector<Ty>> Checker::expected_args(TypeDef::Kind kind, int64_t index, const Ty& want) const {
    switch (want.kind) {
        case K::Struct:
        case K::Enum:
            // The kind is compared as well as the index, because a struct and an enum can carry
            // the same index.
            if ((want.is(K::Struct)) == (kind == TypeDef::Kind::DStruct) && want.index == index) return want.args;
            return std::nullopt;
        case K::Opt: return expected_args(kind, index, want.inner());
        case K::Res:
            if (auto a = expected_args(kind, index, want.inner())) return a;
            for (const auto& e : errs_of(want))
                if (auto a = expected_args(kind, index, e)) return a;
            return std::nullopt;
        case K::Union:
            for (const auto& m : want.args)
                if (auto a = expected_args(kind, index, m)) return a;
            return std::nullopt;
        default: return std::nullopt;
    }
}

// Candidates come from the type itself, the inside of an optional, the direct enum members of a
// union, and both sides of a result.
std::vector<int64_t> Checker::expected_enums(const Ty& want) const {
    std::vector<int64_t> out;
    switch (want.kind) {
        case K::Enum: out.push_back(want.index); break;
        case K::Opt: return expected_enums(want.inner());
        case K::Union:
            for (const auto& m : want.args)
                if (m.is(K::Enum)) out.push_back(m.index);
            break;
        case K::Res:
            out = expected_enums(want.inner());
            // With inferred errors there is no written list to consult, so every enum marked as an
            // error type is a candidate.
            if (want.errs_inferred) {
                for (size_t e = 0; e < prog.enums.size(); ++e)
                    if (prog.enums[e].is_error) out.push_back(int64_t(e));
            } else {
                for (const auto& m : want.errs)
                    if (m.is(K::Enum)) out.push_back(m.index);
            }
            break;
        default: break;
    }
    return out;
}

// Returns the pair (enum index, variant index) only when exactly one expected enum has the
// variant. Otherwise it reports the ambiguity or the missing context, but stays silent when no
// enum in the program has such a variant, so the caller can try other meanings of the name.
std::optional<std::pair<int64_t, int64_t>> Checker::bare_variant(const std::string& n, ast::Pos at,
                                                                 const std::optional<Ty>& want) {
    std::vector<std::pair<int64_t, int64_t>> found;
    if (want)
        for (int64_t e : expected_enums(*want))
            if (auto v = variant_index(e, n)) found.push_back({e, *v});
    if (found.size() == 1) return found[0];
    std::vector<std::string> owners;
    // An ambiguous name lists just the enums that fit here; with no fit, each enum in the program
    // that has the variant is offered.
    if (found.size() > 1)
        for (const auto& [e, v] : found) owners.push_back(prog.enums[size_t(e)].name + "." + n);
    else
        owners = variant_owners(n);
    if (owners.empty()) return std::nullopt;
    Diag d = Diag::new_(rules::code(Rule::type_enum_3), at,
                        found.size() > 1 ? "`" + n + "` is a variant of more than one possible enum here"
                                         : "the type isn't known here, so the variant `" + n + "` needs its enum name")
                 .with_help("write " + text::replace_all(list_names(owners), " and ", " or "));
    // A certain fix needs a single owner. Ambiguous names have several entries, so in practice it
    // accompanies the "type isn't known" message.
    if (owners.size() == 1)
        d = d.with_sure_fix("write `" + owners[0] + "`", {fix::replace(at, n, owners[0])});
    push(std::move(d));
    return std::nullopt;
}

// Type arguments are taken from the first source that has them: the explicit `args`, then the
// expected type. If neither does, the error is reported and a type is still returned.
Ty Checker::enum_value(int64_t e, const std::optional<std::vector<Ty>>& args, const std::optional<Ty>& want, ast::Pos at,
                       const std::string& vn) {
    const auto& ids = enum_params[size_t(e)];
    if (ids.empty()) return Ty::indexed(K::Enum, e);
    if (args) return Ty::indexed(K::Enum, e, *args);
    if (want)
        if (auto a = expected_args(TypeDef::Kind::DEnum, e, *want)) return Ty::indexed(K::Enum, e, *a);
    const std::string& en = prog.enums[size_t(e)].name;
    err_help(Rule::gen_infer_1, at, "the type arguments of `" + en + "` aren't known here",
             "write them, e.g. `" + en + "[int]." + vn + "`");
    // One unknown per type parameter keeps the argument count right for code that reads the type
    // later.
    return Ty::indexed(K::Enum, e, std::vector<Ty>(ids.size(), unknown_ty()));
}

// Walks the scope from its end, so the latest entry of that name decides, even if it is not a
// constant parameter.
bool Checker::is_const_param(const std::string& n) const {
    for (auto it = scope.rbegin(); it != scope.rend(); ++it)
        if (it->name == n) return tparams[size_t(it->id)].is_const;
    return false;
}

// What a bare name denotes when it is no local or constant: an enum value
// the context expects, a constant type parameter, or none.
std::optional<Ty> Checker::variant_value(const std::string& n, ast::Pos at, const std::optional<Ty>& want) {
    if (auto found = bare_variant(n, at, want)) {
        const auto& var = prog.enums[size_t(found->first)].variants[size_t(found->second)];
        // A variant with fields can't stand alone as a value. The unknown type is returned rather
        // than nullopt, which would tell the caller that the name means nothing.
        if (!var.fields.empty()) {
            std::vector<std::string> fs;
            for (const auto& f : var.fields) fs.push_back(f.name + ": ...");
            err_help(Rule::type_enum_6, at, "the variant `" + n + "` carries data",
                     "build it with `" + n + "(" + text::join(fs, ", ") + ")`");
            return unknown_ty();
        }
        return enum_value(found->first, std::nullopt, want, at, n);
    }
    // If some enum owns the name, `bare_variant` has already reported it before returning nullopt,
    // so no second report is made here.
    if (!variant_owners(n).empty()) return unknown_ty();
    if (is_const_param(n)) return Ty::of(K::Int);
    return std::nullopt;
}

}  // namespace zyl::check
