#pragma once
// Constant method tables of the syntax tree scans, built once.
#include "host/omap.hpp"

namespace zyl::ast {

// Methods the loop scan treats as plain computations that leave their
// receiver alone; any other method may change it.
const OrderedSet& PURE_METHODS();
// The pure methods that make a new value.
const OrderedSet& ALLOCATING_METHODS();

}  // namespace zyl::ast
