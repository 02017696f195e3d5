#pragma once
// Types as written in source: parameter, field, result and variable types,
// type arguments and the types inside other types.
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ast/pos.hpp"
#include "ast/node.hpp"
#include "host/box.hpp"

namespace zyl::ast {

struct TypeRef;

namespace shape {
struct Named {
    std::string name;  // possibly dotted; an integer argument is its decimal text
    std::vector<TypeRef> args;
    bool operator==(const Named&) const = default;
};
struct Optional {
    Box<TypeRef> inner;
    bool operator==(const Optional&) const = default;
};
struct Fallible {
    std::optional<Box<TypeRef>> ok;
    std::optional<std::vector<TypeRef>> errors;
    bool operator==(const Fallible&) const = default;
};
struct AnyTrait {
    std::string trait_name;
    bool operator==(const AnyTrait&) const = default;
};
struct RefTo {
    Box<TypeRef> inner;
    bool operator==(const RefTo&) const = default;
};
struct PtrTo {
    Box<TypeRef> inner;
    bool operator==(const PtrTo&) const = default;
};
struct FnType {
    std::vector<TypeRef> params;
    std::optional<Box<TypeRef>> ret;
    bool operator==(const FnType&) const = default;
};
struct TupleType {
    std::vector<TypeRef> elems;
    bool operator==(const TupleType&) const = default;
};
}  // namespace shape

struct TypeShape {
    using Named = shape::Named;
    using Optional = shape::Optional;
    using Fallible = shape::Fallible;
    using AnyTrait = shape::AnyTrait;
    using RefTo = shape::RefTo;
    using PtrTo = shape::PtrTo;
    using FnType = shape::FnType;
    using TupleType = shape::TupleType;
    // Tag numbers are the variant indices and are fixed.
    enum class Kind : uint8_t {
        Named = 0,
        Optional = 1,
        Fallible = 2,
        AnyTrait = 3,
        RefTo = 4,
        PtrTo = 5,
        FnType = 6,
        TupleType = 7,
    };
    std::variant<Named, Optional, Fallible, AnyTrait, RefTo, PtrTo, FnType, TupleType> v;

    Kind kind() const { return Kind(v.index()); }
    ZYL_AST_NODE(TypeShape)
    ZYL_AST_JSON(TypeShape)
};

struct TypeRef {
    TypeShape shape;
    Pos pos;  // the written type's first token, except where a shape says otherwise
    bool operator==(const TypeRef&) const = default;
    ZYL_AST_JSON(TypeRef)
};

// The type of a parameter written without one (Python's `def f(a)`), kept
// so the checker can offer the type its calls agree on; no written type
// can have this name, and a file holding one has a syntax error.
inline constexpr std::string_view UNTYPED_PARAM = "(untyped)";
inline bool is_untyped_param(const TypeRef& t) {
    const auto* n = std::get_if<TypeShape::Named>(&t.shape.v);
    return n && n->args.empty() && n->name == UNTYPED_PARAM;
}

}  // namespace zyl::ast

namespace zyl {
extern template class Box<ast::TypeRef>;
}  // namespace zyl
