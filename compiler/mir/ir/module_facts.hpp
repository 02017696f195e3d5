#pragma once
// Facts about a module that the back ends read: display names of functions
// and the number of global words in use.
#include <cstdint>
#include <string>

#include "mir/ir/mir.hpp"

namespace zyl::mir {

// The name without a trailing ".seq" and without bracketed parts.
std::string plain_name(const std::string& name);
// At least 72: the runtime's own words, then every constant "global" index.
int64_t globals_used(const Module& m);

}  // namespace zyl::mir
