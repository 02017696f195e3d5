/*
 * Each table is a function-local static, built on the first call, so the returned references and
 * row pointers stay valid while the program runs.
 */
#include "ast/tables.hpp"

namespace zyl::ast {

const std::vector<BaseType>& BASE_TYPES() {
    using B = BaseKind;
    static const std::vector<BaseType> t{
        {"int", B::Int},    {"i8", B::Sized},    {"i16", B::Sized},  {"i32", B::Sized},
        {"i64", B::Int},    {"u8", B::Sized},    {"u16", B::Sized},  {"u32", B::Sized},
        {"u64", B::Sized},  {"float", B::Float}, {"f32", B::Sized},  {"f64", B::Float},
        {"str", B::Str},    {"bool", B::Bool},   {"char", B::Char},  {"bytes", B::Bytes},
    };
    return t;
}

// The match is exact. `int` and `i64` have separate rows of one kind, while Sized rows differ only
// by name.
const BaseType* base_type(const std::string& name) {
    for (const BaseType& b : BASE_TYPES())
        if (b.name == name) return &b;
    return nullptr;
}

const OrderedSet& PURE_METHODS() {
    static const OrderedSet t{"len",  "abs",     "min",    "max",     "to_float", "to_int", "sqrt", "floor",
                              "ceil", "bit_and", "bit_or", "bit_xor", "shl",      "shr",    "join", "chars"};
    return t;
}

// Names here must also be in PURE_METHODS.
const OrderedSet& ALLOCATING_METHODS() {
    static const OrderedSet t{"join", "chars"};
    return t;
}

}  // namespace zyl::ast
