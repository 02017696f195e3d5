#pragma once
// Rule codes and fixed numbers the lowering writes, each in one place.
#include <cstdint>
#include <string>

#include "rules/rules.hpp"

namespace zyl::mir {

// The code of a rule, as the traps and problems of the lowering write it.
inline const std::string& rule(Rule r) { return rules::code(r); }

// A construct outside the native subset.
inline const std::string& RULE_SUBSET = rules::code(Rule::native_subset_1);
// An internal inconsistency of the lowering.
inline const std::string& RULE_BUILD = rules::code(Rule::native_build_2);
// A program's declaration that takes a name it can't have.
inline const std::string& RULE_NAME_CLASH = rules::code(Rule::mod_unit_1);
// A function declared twice in one module.
inline const std::string& RULE_DECLARED_TWICE = rules::code(Rule::mod_unit_1);
// A program without a `main` that can start it.
inline const std::string& RULE_MAIN = rules::code(Rule::mod_main_1);
// A bare `return` in a function with a result.
inline const std::string& RULE_RETURN_VALUE = rules::code(Rule::expr_block_2);
// Two error types of one program whose type tags agree.
inline const std::string& RULE_ERR_TAG = rules::code(Rule::native_tag_1);
// A hole reached at run time, and an `unreachable` that was reached.
inline const std::string& RULE_HOLE = rules::code(Rule::expr_hole_2);
inline const std::string& RULE_UNREACHABLE = rules::code(Rule::std_unreachable);
inline const std::string& RULE_MODEL = rules::code(Rule::err_model_2);
// A caught error that no arm of a `match` on the error union takes.
inline const std::string& RULE_NO_ARM = rules::code(Rule::err_match_3);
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
// Contract clauses failing at run time: a precondition at a call, a
// postcondition at a return, an invariant after construction and after a
// `mut self` method.
inline const std::string& RULE_REQUIRES = rules::code(Rule::contract_req_1);
inline const std::string& RULE_ENSURES = rules::code(Rule::contract_ens_1);
inline const std::string& RULE_INV_BUILT = rules::code(Rule::contract_inv_2);
inline const std::string& RULE_INV_METHOD = rules::code(Rule::contract_inv_3);
// Two `mut` arguments of one call naming the same storage, and the same
// element at run time.
inline const std::string& RULE_EXCL_SAME = rules::code(Rule::own_excl_2);
inline const std::string& RULE_EXCL = rules::code(Rule::own_excl_3);
// A failed assertion.
inline const std::string& RULE_ASSERT = rules::code(Rule::test_assert_1);
// A read through a `ref` cell while a `mut` access to it is open.
inline const std::string& RULE_REF_BUSY = rules::code(Rule::own_ref_7);
// A value that no arm of a `match` takes.
inline const std::string& RULE_MATCH_NO_ARM = rules::code(Rule::expr_match_15);
// An exit status outside 0 to 255, and a negative sleep.
inline const std::string& RULE_EXIT_RANGE = rules::code(Rule::std_io_4);
inline const std::string& RULE_SLEEP_RANGE = rules::code(Rule::std_time_2);

}  // namespace zyl::mir
