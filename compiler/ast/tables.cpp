#include "ast/tables.hpp"

namespace zyl::ast {

const OrderedSet& PURE_METHODS() {
    static const OrderedSet t{"len",  "abs",     "min",    "max",     "to_float", "to_int", "sqrt", "floor",
                              "ceil", "bit_and", "bit_or", "bit_xor", "shl",      "shr",    "join", "chars"};
    return t;
}

const OrderedSet& ALLOCATING_METHODS() {
    static const OrderedSet t{"join", "chars"};
    return t;
}

}  // namespace zyl::ast
