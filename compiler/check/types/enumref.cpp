// The built-in operations of enums whose variants carry nothing
// (`E.variants()`, `E.from_str(text)`, `c.name()`), and the habit of writing
// an enum value as a string.
#include <algorithm>

#include "check/calls/args.hpp"
#include "check/checker.hpp"
#include "check/types/enumref.hpp"
#include "host/text.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

using K = Ty::Kind;

// Answers the built-in calls on enums without payload and explains string literals written where
// an enum value belongs. `fieldless` gates the calls: a generic enum is out even if its variants
// are empty, and an enum with no variants passes. `enum_static` and `enum_name_method` return
// nullopt, before checking any argument, when the call isn't theirs. The string side turns text
// into a variant name, looks that up and words the diagnostic; it serves every enum, fieldless or
// not.
bool fieldless(const Checker& c, int64_t e) {
    const auto& d = c.prog.enums[size_t(e)];
    if (!d.generics.empty()) return false;
    return std::all_of(d.variants.begin(), d.variants.end(), [](const ast::Variant& v) { return v.fields.empty(); });
}

std::optional<Ty> enum_static(Checker& c, int64_t e, const std::string& n, ast::Pos at, const std::vector<ast::Arg>& args) {
    if (!fieldless(c, e) || (n != "variants" && n != "from_str")) return std::nullopt;
    const std::string& en = c.prog.enums[size_t(e)].name;
    Ty t = Ty::indexed(K::Enum, e);
    size_t want = n == "variants" ? 0 : 1;
    if (args.size() != want) {
        args_only(c, args);
        c.err_help(Rule::type_enum_20, at,
                 "`" + en + "." + n + "` takes " + std::to_string(want) + " argument(s), but " +
                     was_were(int64_t(args.size())) + " given",
                 "write `" + en + ".variants()` or `" + en + ".from_str(text)`");
        return unknown_ty();
    }
    if (n == "variants") return Ty::wrap(K::ListOf, t);
    ast::Pos ap = expr_pos(args[0].value);
    Ty st = c.expr(args[0].value, Ty::of(K::Str));
    // Unknown and never-returning arguments get no message here, and the type test comes before
    // the one for unhandled failures, so a plain `str` skips both.
    if (!st.is(K::Str) && !st.is(K::Unknown) && !st.is(K::Never) && !c.unhandled_failure(st, ap))
        c.err_help(Rule::type_enum_20, ap, "`from_str` takes a `str`, found " + c.show(st),
                 "pass the variant's name as text, e.g. `" + en + ".from_str(\"Name\")`");
    // Optional because the text may name no variant. The type is the same after a bad argument, so
    // later code is still checked against it.
    return Ty::wrap(K::Opt, t);
}

std::optional<Ty> enum_name_method(Checker& ck, const Ty& t, const std::string& n, ast::Pos at,
                                            const std::vector<ast::Arg>& args) {
    if (n != "name" || !t.is(K::Enum) || !fieldless(ck, t.index)) return std::nullopt;
    args_only(ck, args);
    // Extra arguments are reported, yet the result stays a `str`, unlike the unknown type
    // `enum_static` gives for a wrong count.
    if (!args.empty()) ck.err_help(Rule::type_enum_20, at, "`name` takes no arguments", "write `c.name()`");
    return Ty::of(K::Str);
}

// Turns snake case into a variant's spelling: `dark_blue` gives `DarkBlue` and `level_2` gives
// `Level2`. Any other character, such as a space or an uppercase letter, gives nullopt.
std::optional<std::string> text_variant_name(const std::string& s) {
    // Each underscore must stand between two words, so leading, trailing and doubled ones are
    // refused.
    if (s.empty() || s.front() == '_' || s.back() == '_' || s.find("__") != std::string::npos) return std::nullopt;
    std::string out;
    bool cap = true;
    for (char c : s) {
        if (c == '_') {
            cap = true;
        } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            // A digit can't be capitalized but still uses up the pending capital: `a_2b` becomes
            // `A2b`.
            out += cap && c >= 'a' ? char(c - 'a' + 'A') : c;
            cap = false;
        } else {
            return std::nullopt;
        }
    }
    return out;
}

std::optional<std::string> variant_for_text(const Checker& ck, int64_t e, const std::string& s) {
    auto c = text_variant_name(s);
    if (!c) return std::nullopt;
    for (const auto& v : ck.prog.enums[size_t(e)].variants)
        if (v.name == *c || text::to_lower(v.name) == text::to_lower(*c)) return v.name;
    return std::nullopt;
}

void enum_text_diag(Checker& c, int64_t e, const std::string& s, ast::Pos at, const std::string& what) {
    const auto& d = c.prog.enums[size_t(e)];
    std::string message = what + " is a string, but `" + d.name + "` is an enum (" + rules::code(Rule::type_enum_7) + ")";
    if (auto v = variant_for_text(c, e, s)) {
        // The fix rebuilds the quoted literal from its value. That needs no escapes, because text
        // that reached a variant holds only lowercase letters, digits and underscores.
        c.push(Diag::new_(rules::code(Rule::type_enum_7), at, message)
                 .with_help("write the variant: `" + *v + "`")
                 .with_fix("write `" + *v + "`", {fix::replace(at, "\"" + s + "\"", *v)}));
        return;
    }
    std::vector<std::string> names;
    for (const auto& v : d.variants) names.push_back(v.name);
    c.err_help(Rule::type_enum_7, at, message, "write one of its variants: " + list_names(names));
}

// Covers `==` and `!=` with a string literal on the other side; a `str` variable isn't caught
// here. True means the diagnostic is already out.
bool enum_text_operand(Checker& c, ast::BinOp op, const Ty& t, const ast::Expr& other) {
    if ((op != ast::BinOp::Eq && op != ast::BinOp::Ne) || !t.is(K::Enum)) return false;
    auto* lit = std::get_if<ast::Expr::Str>(&other.v);
    if (!lit) return false;
    enum_text_diag(c, t.index, lit->value, lit->pos, "this operand");
    return true;
}

}  // namespace zyl::check
