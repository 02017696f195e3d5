/*
 * Defines the tree of a `match` pattern: a variant over nine node types, of which alternatives,
 * tuples, nested and struct patterns hold further patterns, so the tree can be of any depth.
 * Literal patterns and both ends of a range share a smaller variant of four literal types. Readers
 * switch on `kind()` and then take the matching alternative out of `v`.
 */
#pragma once
// Patterns of `match` arms and the literals they compare with.
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "ast/pos.hpp"
#include "ast/node.hpp"
#include "ast/opt_box.hpp"

namespace zyl::ast {

namespace lit {
struct IntLit {
    std::string value;  // decimal text, "-" in front when negative
    bool operator==(const IntLit&) const = default;
};
struct CharLit {
    std::string value;  // one character
    bool operator==(const CharLit&) const = default;
};
struct StrLit {
    std::string value;
    bool operator==(const StrLit&) const = default;
};
struct BoolLit {
    bool value = false;
    bool operator==(const BoolLit&) const = default;
};
}  // namespace lit

struct Literal {
    using IntLit = lit::IntLit;
    using CharLit = lit::CharLit;
    using StrLit = lit::StrLit;
    using BoolLit = lit::BoolLit;
    // The numbers must follow the order of the alternatives in `v`, because `kind()` casts the
    // variant's index: a CharLit has index 1 and so gives Kind::CharLit.
    enum class Kind : uint8_t { IntLit = 0, CharLit = 1, StrLit = 2, BoolLit = 3 };
    std::variant<IntLit, CharLit, StrLit, BoolLit> v;

    Kind kind() const { return Kind(v.index()); }
    bool operator==(const Literal&) const = default;
    ZYL_AST_JSON(Literal)
};

// Declared ahead because the types in `pat` hold vectors of Pattern, which itself needs those
// types complete for its variant.
struct Pattern;

// `qualifier` is the dotted path written before a variant's name, if any.
namespace pat {
struct Wildcard {
    Pos pos;
    bool operator==(const Wildcard&) const = default;
};
struct Literal {
    // Written with `ast::`, since plain `Literal` inside `pat` is this struct.
    ast::Literal value;
    Pos pos;
    bool operator==(const Literal&) const = default;
};
struct Alt {
    std::vector<Pattern> alts;
    Pos pos;
    // The defaulted comparison includes `pos`, here and in the other pattern types.
    bool operator==(const Alt&) const = default;
};
struct Variant {
    OptBox<std::string> qualifier;
    std::string name;
    // An empty list and an absent one are different values and compare unequal.
    OptBox<std::vector<Ident>> bindings;  // absent without parentheses
    Pos pos;
    bool operator==(const Variant&) const = default;
};
struct Range {
    ast::Literal lo;
    ast::Literal hi;
    bool inclusive = false;
    Pos pos;
    bool operator==(const Range&) const = default;
};
struct TuplePat {
    std::vector<Pattern> elems;
    Pos pos;
    bool operator==(const TuplePat&) const = default;
};
struct BindName {
    std::string name;
    Pos pos;
    bool operator==(const BindName&) const = default;
};
struct Nested {
    OptBox<std::string> qualifier;
    std::string name;
    std::vector<Pattern> fields;
    Pos pos;
    bool operator==(const Nested&) const = default;
};
struct StructPat {
    OptBox<std::string> qualifier;
    std::string name;
    std::vector<std::string> labels;  // labels[k] names the field fields[k] matches
    std::vector<Pattern> fields;
    Pos pos;
    bool operator==(const StructPat&) const = default;
};
}  // namespace pat

struct Pattern {
    using Wildcard = pat::Wildcard;
    using Literal = pat::Literal;
    using Alt = pat::Alt;
    using Variant = pat::Variant;
    using Range = pat::Range;
    using TuplePat = pat::TuplePat;
    using BindName = pat::BindName;
    using Nested = pat::Nested;
    using StructPat = pat::StructPat;
    // Same order as the alternatives of `v`, as in Literal. A new kind goes into both at the same
    // place.
    enum class Kind : uint8_t {
        Wildcard = 0,
        Literal = 1,
        Alt = 2,
        Variant = 3,
        Range = 4,
        TuplePat = 5,
        BindName = 6,
        Nested = 7,
        StructPat = 8,
    };
    // Wildcard comes first, so a default-made Pattern is a wildcard.
    std::variant<Wildcard, Literal, Alt, Variant, Range, TuplePat, BindName, Nested, StructPat> v;

    Kind kind() const { return Kind(v.index()); }
    ZYL_AST_NODE(Pattern)
    ZYL_AST_JSON(Pattern)
};

}  // namespace zyl::ast
