#pragma once
// Constant tables of the syntax tree, built once: the base type names and
// the methods the scans know.
#include <cstdint>
#include <string>
#include <vector>

#include "host/omap.hpp"

namespace zyl::ast {

// The types a program names without declaring them, and what each is:
// `int` and `i64` are one type, as are `float` and `f64`; the sized ones
// (narrow integers, u64 and f32) are each a type of its own name.
enum class BaseKind : uint8_t { Int, Float, Str, Bool, Char, Bytes, Sized };
struct BaseType {
    std::string name;
    BaseKind kind;
};
const std::vector<BaseType>& BASE_TYPES();
// The row of a base type name, or null.
const BaseType* base_type(const std::string& name);

// Methods the loop scan treats as plain computations that leave their
// receiver alone; any other method may change it.
const OrderedSet& PURE_METHODS();
// The pure methods that make a new value.
const OrderedSet& ALLOCATING_METHODS();

}  // namespace zyl::ast
