#pragma once
// Rule codes and fixed numbers the lowering writes, each in one place.
#include <cstdint>

namespace zyl::mir {

// A construct outside the native subset.
inline constexpr const char* RULE_SUBSET = "native.subset.1";
// An internal inconsistency of the lowering.
inline constexpr const char* RULE_BUILD = "native.build.2";
// The stack-depth check before a call of a program function.
inline constexpr const char* RULE_CALL = "err.trap.1";
// An index outside a list.
inline constexpr const char* RULE_BOUNDS = "type.coll.4";
// Integer overflow and division by zero.
inline constexpr const char* RULE_ARITH = "expr.arith.1";

// Global slot of the runtime's run-limit word.
inline constexpr int64_t LIMIT_SLOT = 45;

}  // namespace zyl::mir
