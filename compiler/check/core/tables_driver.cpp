/*
 * Holds two fixed lists of strings, one of rule codes and one of capability names, each behind a
 * function that hands out a reference. A list is built when its function is first called and then
 * kept, so later calls cost nothing and callers share one read-only copy. The two don't depend on
 * each other and need no setup call. The lists are written out by hand: no checking happens here,
 * and a change to what the checker does reaches them only when someone edits them. Their order is
 * part of what callers get.
 */
#include "check/core/tables_driver.hpp"

#include "rules/rules.hpp"

namespace zyl::check {

// The entries are `Rule` enumerators that `rules::codes` turns into text, so a misspelt or removed
// rule stops the build instead of leaving a stale code behind. The list isn't strictly sorted:
// `err_type_3` stands before `err_else_1`, and `type_coll_21` before `type_coll_2`. Sorting it
// would therefore change the order callers see. A rule newly covered by the checker has to be
// added by hand.
const std::vector<std::string>& COVERED_RULES() {
    // A local static is initialised once, on the first call, even if several threads arrive
    // together. This also avoids relying on the order in which globals of different source files
    // are set up.
    static const std::vector<std::string> t = rules::codes({
        Rule::bootstrap_unsupported, Rule::conc_atomic_3, Rule::conc_atomic_7, Rule::conc_par_12, Rule::conc_par_5,
        Rule::conc_select_1, Rule::conc_share_1, Rule::conc_share_4, Rule::conc_share_6, Rule::conc_task_1,
        Rule::conc_task_10, Rule::conc_task_5, Rule::conc_task_8, Rule::contract_decl_2, Rule::contract_decl_3,
        Rule::contract_ens_2, Rule::contract_ens_3, Rule::ct_const_2, Rule::ct_const_3, Rule::ct_const_4,
        Rule::eff_cap_6, Rule::eff_cap_7, Rule::eff_pure_1, Rule::eff_use_1, Rule::err_ctx_2, Rule::err_decl_2,
        Rule::err_decl_3, Rule::err_type_3, Rule::err_else_1, Rule::err_else_2, Rule::err_else_3, Rule::err_else_4,
        Rule::err_match_1, Rule::err_match_2, Rule::err_match_3, Rule::err_prop_1, Rule::err_prop_2, Rule::err_prop_3,
        Rule::err_prop_4, Rule::err_ret_1, Rule::err_ret_2, Rule::err_ret_3, Rule::err_use_1, Rule::err_use_2,
        Rule::expr_bind_1, Rule::expr_bind_3, Rule::expr_bind_14, Rule::expr_bind_15, Rule::expr_bind_4,
        Rule::expr_bind_5, Rule::expr_bind_6, Rule::expr_block_2, Rule::expr_call_1, Rule::expr_call_2,
        Rule::expr_call_3, Rule::expr_call_4, Rule::expr_cmp_1, Rule::expr_cmp_3, Rule::expr_comp_3, Rule::expr_hole_1,
        Rule::expr_if_2, Rule::expr_if_4, Rule::expr_if_5, Rule::expr_if_6, Rule::expr_iter_1, Rule::expr_key_1,
        Rule::expr_key_3, Rule::expr_loop_3, Rule::expr_loop_4, Rule::expr_loop_5, Rule::expr_loop_6,
        Rule::expr_match_12, Rule::expr_match_2, Rule::expr_match_3, Rule::expr_match_4, Rule::expr_match_5,
        Rule::expr_match_6, Rule::expr_match_7, Rule::expr_match_8, Rule::expr_name_1, Rule::expr_op_3,
        Rule::expr_yield_1, Rule::expr_yield_2, Rule::expr_yield_3, Rule::expr_yield_4, Rule::ffi_call_1,
        Rule::ffi_decl_3, Rule::ffi_export_2, Rule::gen_bound_1, Rule::gen_bound_3, Rule::gen_const_2, Rule::gen_decl_1,
        Rule::gen_decl_2, Rule::gen_infer_1, Rule::gen_infer_2, Rule::gen_method_2, Rule::gram_attr_4,
        Rule::gram_attr_5, Rule::gram_generic_1, Rule::json_derive_1, Rule::json_derive_2, Rule::lex_str_2,
        Rule::mod_const_2, Rule::mod_const_3, Rule::mod_main_1, Rule::mod_main_3, Rule::mod_unit_1, Rule::mod_vis_1,
        Rule::own_defer_3, Rule::own_excl_2, Rule::own_excl_5, Rule::own_move_2, Rule::own_move_3, Rule::own_move_4,
        Rule::own_move_6, Rule::own_param_1, Rule::own_param_2, Rule::own_ref_5, Rule::own_uniq_1, Rule::own_uniq_10,
        Rule::own_uniq_2, Rule::own_ref_2, Rule::own_uniq_5, Rule::own_uniq_6, Rule::own_uniq_8, Rule::std_io_3,
        Rule::std_net_9, Rule::std_random_4, Rule::std_tensor_1, Rule::std_tensor_10, Rule::std_tensor_11,
        Rule::std_tensor_13, Rule::std_tensor_15, Rule::std_tensor_16, Rule::std_tensor_18, Rule::std_tensor_19,
        Rule::std_tensor_3, Rule::std_tensor_8, Rule::std_ui_17, Rule::std_ui_2, Rule::std_use_1, Rule::std_use_2,
        Rule::std_use_3, Rule::std_use_4, Rule::test_assert_2, Rule::test_assert_3, Rule::test_attr_1,
        Rule::test_attr_2, Rule::test_attr_3, Rule::test_fixture_1, Rule::test_fixture_2, Rule::test_fixture_3,
        Rule::test_prop_2, Rule::trait_any_1, Rule::trait_any_2, Rule::trait_any_4, Rule::trait_any_5, Rule::trait_assoc_2,
        Rule::trait_auto_4, Rule::trait_auto_5, Rule::trait_derive_1, Rule::trait_hash_1, Rule::trait_hash_2,
        Rule::trait_impl_1, Rule::trait_impl_3, Rule::trait_impl_4, Rule::trait_impl_5, Rule::trait_impl_6,
        Rule::trait_method_1, Rule::trait_method_3, Rule::trait_method_4, Rule::trait_method_5, Rule::trait_op_1,
        Rule::trait_op_2, Rule::trait_op_3, Rule::trait_res_1, Rule::trait_self_1, Rule::trait_std_2,
        Rule::trait_super_1, Rule::trait_super_2, Rule::type_bool_1, Rule::type_bytes_13, Rule::type_bytes_2,
        Rule::type_bytes_3, Rule::type_coll_13, Rule::type_coll_21, Rule::type_coll_2, Rule::type_coll_3,
        Rule::type_coll_4, Rule::type_coll_8, Rule::type_distinct_2, Rule::type_distinct_3, Rule::type_distinct_4,
        Rule::type_distinct_6, Rule::type_enum_3, Rule::type_enum_5, Rule::type_enum_6, Rule::type_enum_7,
        Rule::type_fn_2, Rule::type_fn_4, Rule::type_fn_5, Rule::type_fn_9, Rule::type_map_1, Rule::type_map_2,
        Rule::type_map_3, Rule::type_map_5, Rule::type_never_1, Rule::type_never_3, Rule::type_num_13,
        Rule::type_num_14, Rule::type_opt_3, Rule::type_opt_4, Rule::type_opt_9, Rule::type_str_11, Rule::type_str_2,
        Rule::type_struct_4, Rule::type_struct_5, Rule::type_struct_6, Rule::type_struct_7, Rule::type_struct_8,
        Rule::unsafe_block_2, Rule::unsafe_block_3, Rule::unsafe_hw_1, Rule::unsafe_op_1, Rule::unsafe_ptr_1,
        Rule::unsafe_ptr_3,
    });
    return t;
}

// Unlike the rule codes, these are plain strings, so a misspelt capability would still compile and
// simply match nothing. The names must be spelled exactly as the code that compares them spells
// them.
const std::vector<std::string>& NONDETERMINISTIC() {
    static const std::vector<std::string> t{"clock", "net", "proc", "random"};
    return t;
}

}  // namespace zyl::check
