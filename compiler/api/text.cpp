// Signature, type and value texts: tree pieces back into one line of
// source-like text. They never read source text.
#include "api/api.hpp"
#include "host/json.hpp"
#include "host/num.hpp"
#include "host/text.hpp"

namespace zyl::api {

// Rebuilds one-line texts for types, signatures and simple values from the syntax tree. type_text
// calls itself for nested types and uses joined_types for lists of them, while signature_text puts
// the pieces of a function together. Values that are not simple literals are shortened to "...",
// so a text can stand for more than one value.
static std::string joined_types(const std::vector<ast::TypeRef>& ts, const char* sep) {
    std::string out;
    for (size_t k = 0; k < ts.size(); ++k) {
        if (k) out += sep;
        out += type_text(ts[k]);
    }
    return out;
}

std::string type_text(const ast::TypeRef& t) {
    using K = ast::TypeShape::Kind;
    const auto& v = t.shape.v;
    switch (t.shape.kind()) {
        case K::Named: {
            const auto& n = std::get<ast::TypeShape::Named>(v);
            if (n.args.empty()) return n.name;
            return n.name + "[" + joined_types(n.args, ", ") + "]";
        }
        case K::Optional: return type_text(*std::get<ast::TypeShape::Optional>(v).inner) + "?";
        // Four forms, by which parts are present: "T ! A | B" with both, "!T" with only a result,
        // "! A | B" with only errors, and a bare "!" with neither.
        case K::Fallible: {
            const auto& f = std::get<ast::TypeShape::Fallible>(v);
            std::string errs = f.errors ? joined_types(*f.errors, " | ") : "";
            if (f.ok && f.errors) return type_text(**f.ok) + " ! " + errs;
            if (f.ok) return "!" + type_text(**f.ok);
            if (f.errors) return "! " + errs;
            return "!";
        }
        case K::AnyTrait: return "any " + std::get<ast::TypeShape::AnyTrait>(v).trait_name;
        case K::RefTo: return "ref " + type_text(*std::get<ast::TypeShape::RefTo>(v).inner);
        case K::PtrTo: return "*" + type_text(*std::get<ast::TypeShape::PtrTo>(v).inner);
        case K::FnType: {
            const auto& f = std::get<ast::TypeShape::FnType>(v);
            std::string out = "fn(" + joined_types(f.params, ", ") + ")";
            // The return type follows after a space, as in "fn(Int, Str) Bool"; without one the
            // text ends at the parenthesis.
            if (f.ret) out += " " + type_text(**f.ret);
            return out;
        }
        case K::TupleType: return "(" + joined_types(std::get<ast::TypeShape::TupleType>(v).elems, ", ") + ")";
    }
    // Reached only for a kind without a case above. Leaving out a default lets the compiler warn
    // when a kind is added.
    return "";
}

// Bounds follow the name after a space: T with bounds Ord and Hash, then U without any, gives "[T
// Ord + Hash, U]". An empty list gives no brackets.
std::string generics_text(const std::vector<ast::GenericParam>& gs) {
    if (gs.empty()) return "";
    std::string out = "[";
    for (size_t k = 0; k < gs.size(); ++k) {
        if (k) out += ", ";
        out += gs[k].name;
        if (!gs[k].bounds.empty()) {
            out += " ";
            for (size_t b = 0; b < gs[k].bounds.size(); ++b) {
                if (b) out += " + ";
                out += gs[k].bounds[b].name;
            }
        }
    }
    return out + "]";
}

std::string owner_text(const ast::Owner& o) { return o.name + (o.params ? generics_text(*o.params) : ""); }

std::string receiver_text(const ast::Receiver& r) {
    if (r.mutable_) return "mut self";
    if (r.moved) return "move self";
    return "self";
}

std::string signature_text(const ast::FnDecl& f) {
    std::string out = "fn ";
    // The owner is written only for a function declared at top level, as in "fn
    // Stack[T].push(...)". One declared within another declaration gets its bare name.
    if (f.within.kind() == ast::Within::Kind::TopLevel && f.owner) out += owner_text(*f.owner) + ".";
    out += f.name + generics_text(f.generics);
    std::vector<std::string> parts;
    // The receiver goes first in the same list as the parameters, so the join places the commas
    // correctly even when it stands alone.
    if (f.receiver) parts.push_back(receiver_text(*f.receiver));
    for (const auto& p : f.params) {
        std::string s = p.mutable_ ? "mut " : p.moved ? "move " : "";
        s += p.name + " " + type_text(p.ty);
        if (p.default_) s += " = " + const_value(*p.default_);
        parts.push_back(s);
    }
    out += "(" + text::join(parts, ", ") + ")";
    if (f.ret) out += " " + type_text(*f.ret);
    return out;
}

std::string const_value(const ast::Expr& e) {
    using K = ast::Expr::Kind;
    switch (e.kind()) {
        case K::Str: {
            const auto& s = std::get<ast::Expr::Str>(e.v).value;
            // Counts characters, not bytes: 60 are still shown, 61 become "...".
            return text::char_count(s) <= 60 ? quote(s) : "...";
        }
        case K::Int: return std::get<ast::Expr::Int>(e.v).value;
        case K::Float: return float_text(std::get<ast::Expr::Float>(e.v).value);
        case K::Char: return char_text(std::get<ast::Expr::Char>(e.v).value);
        case K::Bool: return std::get<ast::Expr::Bool>(e.v).value ? "true" : "false";
        case K::NoneLit: return "none";
        case K::ListLit: return std::get<ast::Expr::ListLit>(e.v).items.empty() ? "[]" : "...";
        case K::Unary: {
            const auto& u = std::get<ast::Expr::Unary>(e.v);
            auto ok = u.operand->kind();
            // Only a minus directly before a number literal is written out, so -5 gives "-5". With
            // a second minus the operand is itself a Unary, and the result is "...".
            if (u.op == ast::UnOp::Neg && (ok == K::Int || ok == K::Float)) return "-" + const_value(*u.operand);
            return "...";
        }
        default: return "...";
    }
}

std::string char_text(const std::string& c) {
    if (c == "'") return "'\\''";
    if (c == "\\") return "'\\\\'";
    if (c == "\n") return "'\\n'";
    if (c == "\t") return "'\\t'";
    if (c == "\r") return "'\\r'";
    // Built with a length, because the plain literal "\0" would convert to an empty string and
    // never match a NUL character.
    if (c == std::string(1, '\0')) return "'\\0'";
    return "'" + c + "'";
}

std::string float_text(double x) {
    std::string s = num::float_text(x);
    // A whole number gets ".0" so that it does not read as an integer: "3" becomes "3.0". The
    // letters in the set leave exponents, "inf" and "nan" as they are.
    if (s.find_first_of(".eni") == std::string::npos) s += ".0";
    return s;
}

// JSON escaping turns a line break into \n, which keeps the text on one line.
std::string quote(const std::string& s) { return json_quote(s); }

}  // namespace zyl::api
