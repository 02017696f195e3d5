#pragma once
// Tuples, and the printing and sorting walks over compound values.
#include "mir/lower/core/ctx.hpp"

namespace zyl::mir {

void lower_let_tuple(Lower& lw, const ast::Stmt::LetTuple& t);
OptVal tuple_list_edit(Lower& lw, const Val& r, const Ty& e, const std::string& name, const ast::Pos& pos,
                       const std::vector<Val>& vs);

// ---- Tuples and the text of values ----
Val new_tuple(Lower& lw, const Ids& items, const Ty& t);
OptVal lower_tuple_items(Lower& lw, const ast::Expr::TupleLit& t, const std::optional<Ty>& want);
// The parts of a tuple literal, each lowered, copied where it is a place
// and given the type `want` names for it (one that widens it keeps its
// own); false after a problem.
bool tuple_parts(Lower& lw, const ast::Expr::TupleLit& t, const std::optional<Ty>& want, Ids& ids, std::vector<Ty>& tys);
// `(1, none)`, also inside another tuple: the elements of a literal that
// holds one settle on their type together.
bool tuple_with_none(const ast::Expr& x);
// The one type of two elements of a literal, where a `none` in one settles
// as an optional of what stands in the other (`(1, none)` and `(2, 3)`).
std::optional<Ty> settled_elems(const Ty& a, const Ty& b);
// `v` as the tuple type `want` that settled its `none` elements; any other
// value converts as usual.
int64_t settle_tuple(Lower& lw, const Val& v, const Ty& want, const ast::Pos& pos);
OptVal tuple_member(Lower& lw, const Val& r, const std::string& name, const ast::Pos& pos);
int64_t copy_tuple(Lower& lw, const Val& v);
void gen_tuple_eq(Lower& lw, const std::string& name, const Ty& t);
std::string sort_fn(Lower& lw, const Ty& list);
void gen_list_sort(Lower& lw, const std::string& name, const Ty& t);
void seal_from(Lower& lw, size_t first);
void out_lit(Lower& lw, const std::string& s);
OptVal out_nested(Lower& lw, const Val& v, const ast::Pos& pos);
OptVal out_list_walk(Lower& lw, const Val& v, const ast::Pos& pos);
void out_sep(Lower& lw, int64_t i);

// Element types that printing walks one by one (data/tuple.cpp).
bool walk_printed(const Ty& e);

}  // namespace zyl::mir
