#pragma once
// Rule codes and fixed numbers the lowering writes, each in one place.
#include <cstdint>
#include <string>

#include "rules/rules.hpp"

namespace zyl::mir {

// A construct outside the native subset.
inline const std::string& RULE_SUBSET = rules::code(Rule::native_subset_1);
// An internal inconsistency of the lowering.
inline const std::string& RULE_BUILD = rules::code(Rule::native_build_2);
// The stack-depth check before a call of a program function.
inline const std::string& RULE_CALL = rules::code(Rule::err_trap_1);
// An index outside a list.
inline const std::string& RULE_BOUNDS = rules::code(Rule::type_coll_4);
// A count for `chunks` or `windows` below 1.
inline const std::string& RULE_RUNS = rules::code(Rule::type_coll_17);
// Integer overflow.
inline const std::string& RULE_ARITH = rules::code(Rule::expr_arith_1);
// Integer division or remainder by zero.
inline const std::string& RULE_DIV = rules::code(Rule::expr_arith_3);
// A float that doesn't fit in `int`.
inline const std::string& RULE_FLOAT_INT = rules::code(Rule::type_num_9);
// A shift count outside 0..=63.
inline const std::string& RULE_SHIFT = rules::code(Rule::expr_bit_2);

// In-place list remarks: records without references, or boxed; records
// that hold references.
inline const std::string& RULE_FLAT_BOXED = rules::code(Rule::native_flat_1);
inline const std::string& RULE_FLAT_REFS = rules::code(Rule::native_flat_2);

// Global slot of the runtime's run-limit word.
inline constexpr int64_t LIMIT_SLOT = 45;

}  // namespace zyl::mir
