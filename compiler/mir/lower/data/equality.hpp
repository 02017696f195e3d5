#pragma once
// Equality and ordering, and the generated functions behind them.
#include "mir/lower/core/ctx.hpp"

namespace zyl::mir {

// min and max of ordered struct and enum values (data/ordminmax.cpp).
bool is_ord_minmax(Lower& lw, const std::string& key, const Ty& t, const std::vector<ast::Arg>& args);
OptVal ord_minmax(Lower& lw, const std::string& key, const Val& a, const ast::Arg& arg, const ast::Pos& pos);

// Equality (data/eqx.cpp).
std::string eq_fn_name(Lower& lw, const Ty& t);

// "eq.", "lt." or "cmp." and the type's text, queued with its
// signature (two values of the type) the first time.
std::string queued_pair_fn(Lower& lw, const std::string& prefix, const Ty& t, const Ty& result);
int64_t field_eq(Lower& lw, const Ty& t, int64_t x, int64_t y);
OptVal eq_operator(Lower& lw, ast::BinOp opr, const Val& l, const Val& r, const ast::Pos& pos);
void end_eq(Lower& lw, const std::string& name, int64_t yes, int64_t no);

// Ends a generated function: every block sealed, placed at 1:1.
void end_generated(Lower& lw, const std::string& name);
void gen_opt_eq(Lower& lw, const std::string& name, const Ty& t);
void gen_list_eq(Lower& lw, const std::string& name, const Ty& t);
void gen_table_eq(Lower& lw, const std::string& name, const Ty& t);
void gen_struct_eq(Lower& lw, const std::string& name, const std::string& key);
void gen_eq(Lower& lw, const std::string& name, const std::string& en);

// For the variant with fields whose tag `tag` holds, field(type, word of
// a, word of b) per field in order; then, as for a variant without
// fields, a jump to done.
void variant_walk(Lower& lw, const std::string& en, int64_t tag, int64_t a, int64_t b, int64_t done,
                  const std::function<void(const Ty&, int64_t, int64_t)>& field);

// Ordering (data/cmp.cpp).
OptVal lower_cmp(Lower& lw, const Val& a, const Val& b, const ast::Pos& pos);
std::string cmp_fn(Lower& lw, const Ty& t);
void gen_cmp(Lower& lw, const std::string& name, const Ty& t);
OptVal cmp_operator(Lower& lw, ast::BinOp opr, const Val& a, const Val& b, const ast::Pos& pos);
std::string lt_fn(Lower& lw, const Ty& t);
int64_t elem_lt(Lower& lw, const Ty& t, int64_t x, int64_t y);
OptVal lt_operator(Lower& lw, ast::BinOp opr, const Val& a, const Val& b, const ast::Pos& pos);
void gen_lt(Lower& lw, const std::string& name, const Ty& t);
Val ordering(Lower& lw, int64_t tag);
void gen_enum_eqs(Lower& lw);
bool is_orderable(const Lower& lw, const Ty& t);

}  // namespace zyl::mir
