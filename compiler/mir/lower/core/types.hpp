#pragma once
// Questions about types: their tags, cells, sharing and what they may hold.
#include <initializer_list>
#include <optional>

#include "mir/lower/core/ctx.hpp"

namespace zyl::mir {

inline bool tag_in(const Ty& t, std::initializer_list<TyTag> tags) {
    for (TyTag k : tags)
        if (t.tag == k) return true;
    return false;
}
// The cell a `mut` number parameter travels in: a pointer to a tuple of one.
inline bool is_cell_ty(const Ty& t) { return t.tag == TyTag::Ptr && t.t().tag == TyTag::Tuple && t.t().ts.size() == 1; }
// The cell type of a content type that travels in one, and back
// (data/cell.cpp).
std::optional<Ty> cell_of(const Ty& t);
std::optional<Ty> cell_ty(const Ty& t);
// Types a list may hold.
bool list_elem_ok(const Ty& t);
// The runtime entry that makes an empty list of type t: storage the
// collector never scans when its elements hold no references. The
// runtime's own lists hold words of any kind and keep the scanned one.
const char* list_new_entry(const Lower& lw, const Ty& t);
bool is_const_expr(const ast::Expr& e);
bool is_number(const Ty& t);
bool is_shared_opt(const Ty& t);
bool same_ty(const Ty& x, const Ty& y);
// Lists, maps, sets, structs, tuples and `any` values: shared at run time.
bool is_shared_ty(const Ty& t);
bool can_be_optional(const Ty& t);
// Constant generic arguments: a name of digits stands for the number, and
// a const parameter bound to one reads as that number.
bool is_const_arg(const std::string& name);
OptVal const_param_value(Lower& lw, const std::string& name);

}  // namespace zyl::mir
