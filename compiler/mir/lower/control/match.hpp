/*
 * Lowering a `match` splits into walks over the same patterns: one emits tests, the other binds
 * names. A test ends in a jump to its `yes` or `no` block, and binding happens later, once the
 * block for the matched arm is current. Tests and bindings recurse, since a field may hold another
 * pattern. All of them emit at the `cur` block of the shared Lower and move it on, so calls must
 * follow the order in which the emitted code runs.
 */
#pragma once
// `match`: pattern tests and bindings, decision trees, nested and tuple patterns.
#include "mir/lower/core/ctx.hpp"

namespace zyl::mir {

// Match (control/match.cpp, control/matchtree.cpp, control/nested.cpp).
struct LabelReads {
    // Runs parallel to `tys`: entry j of both belongs to the pattern's label j, in the order the
    // labels are written rather than that of the fields.
    std::vector<int64_t> slots;
    std::vector<Ty> tys;
};

OptVal lower_match(Lower& lw, const ast::Expr::Match& m, const std::optional<Ty>& want);
void no_arm_trap(Lower& lw, const Val& s, const ast::Pos& pos, bool covered = false);
bool test_pattern(Lower& lw, const ast::Pattern& p, const Val& s, int64_t tag, int64_t yes, int64_t no);
bool test_pattern_in(Lower& lw, const ast::Pattern& p, const Val& s, int64_t tag, int64_t yes, int64_t no);
void bind_fields_in(Lower& lw, const ast::Pattern& p, const Val& s);
std::optional<int64_t> literal_test(Lower& lw, const ast::Literal& l, const Val& s, const ast::Pos& pos);
std::optional<int64_t> literal_int(Lower& lw, const ast::Literal& l, const Val& s, const ast::Pos& pos);
void bind_fields(Lower& lw, const ast::Pattern& p, const Val& s);
bool tuple_test(Lower& lw, const ast::Pattern::TuplePat& p, const Val& s, int64_t yes, int64_t no);
void tuple_bind(Lower& lw, const ast::Pattern::TuplePat& p, const Val& s);
// Either returns an empty vector without having emitted anything, or one entry per arm after
// emitting the whole dispatch.
std::vector<int64_t> match_tree(Lower& lw, const std::vector<ast::Arm>& arms, const Val& s, int64_t tag,
                                const std::string& en, const ast::Pos& pos);
std::optional<std::vector<int64_t>> tree_values(Lower& lw, const ast::Pattern& p, const Val& s);
// Here and in tree_emit, `sv` holds the sorted distinct keys, `sb` the block for each, `d` the
// value to dispatch on and `target` the block for a value without a key.
void switch_emit(Lower& lw, const std::vector<int64_t>& sv, const std::vector<int64_t>& sb, int64_t d, int64_t target);
void tree_emit(Lower& lw, const std::vector<int64_t>& sv, const std::vector<int64_t>& sb, size_t lo, size_t hi, int64_t d,
               int64_t target);
bool is_name_pat(const Lower& lw, const ast::Pattern& p, const Ty& t);
bool elem_test(Lower& lw, const ast::Pattern& p, const Val& v, int64_t yes, int64_t no);
void bind_elem(Lower& lw, const ast::Pattern& p, const Val& v);
bool fields_test(Lower& lw, const std::vector<ast::Pattern>& subs, const Val& s, const std::vector<int64_t>& slots,
                 const std::vector<Ty>& tys, int64_t yes, int64_t no);
void tag_test(Lower& lw, int64_t tag, int64_t k, int64_t no);
bool nested_test(Lower& lw, const ast::Pattern::Nested& p, const Val& s, int64_t tag, int64_t yes, int64_t no);
bool labeled_test(Lower& lw, const ast::Pattern::StructPat& p, const Val& s, int64_t tag, int64_t yes, int64_t no);
std::optional<LabelReads> label_reads(Lower& lw, const Val& s, const std::string& name,
                                      const std::vector<std::string>& labels, const ast::Pos& pos);
void nested_bind(Lower& lw, const ast::Pattern::Nested& p, const Val& s);
void labeled_bind(Lower& lw, const ast::Pattern::StructPat& p, const Val& s);
void record_bind(Lower& lw, const std::vector<ast::Ident>& names, const Val& s);

// Where a pattern is written.
ast::Pos pattern_pos(const ast::Pattern& p);
// Whether a dense set of sorted keys is dispatched by one "switch".
bool dense(const std::vector<int64_t>& sv, bool switch_on);

}  // namespace zyl::mir
