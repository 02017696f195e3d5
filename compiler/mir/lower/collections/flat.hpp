#pragma once
// In-place lists of structs.
#include "mir/lower/core/ctx.hpp"

namespace zyl::mir {

// In-place lists of structs (collections/flat.cpp).
bool flat_ok(const Lower& lw, const std::string& s);
// A record key names a struct, or a tuple of numbers by its type's name.
bool flat_is_tuple(const std::string& s);
std::vector<std::pair<std::string, Ty>> flat_slots(const Lower& lw, const std::string& s);
Ty flat_ty(const Lower& lw, const std::string& s);
std::optional<std::string> flat_key_of(const Lower& lw, const Ty& elem);
std::optional<std::string> flat_struct_of(const Lower& lw, const Ty& elem);
std::optional<std::string> flat_list_struct(const Lower& lw, const Ty& t);
// Whether e reads an element of a list that keeps its records in place:
// the value is an address inside the list's storage.
bool reads_flat_element(Lower& lw, const ast::Expr& e);
bool flat_has_refs(const Lower& lw, const std::string& s);
bool flat_deep(const Lower& lw, const std::string& s);
// Appends a copy of the in-place record at `at` to the in-place list out:
// its words, each nested value copied first when deep asks for it.
void flat_push_copy(Lower& lw, int64_t out, const std::string& s, int64_t at, bool deep);
int64_t flat_at(Lower& lw, int64_t list, int64_t index, const std::string& s, int64_t site);
void flat_fill(Lower& lw, int64_t dst, int64_t src, const std::string& s);
// Swaps elements i and j of an in-place list, both bounds-checked at site.
void flat_swap(Lower& lw, int64_t list, int64_t i, int64_t j, const std::string& s, int64_t site);
bool flat_assign(Lower& lw, const Val& list, const ast::Expr& index, const std::optional<ast::BinOp>& opr,
                 const ast::Expr& value, const ast::Pos& pos);
void flat_push_value(Lower& lw, const Val& list, const std::string& s, const Val& v, const ast::Expr* value);
Val flat_pop(Lower& lw, const Val& list, const std::string& s);
int64_t list_elem_in_range(Lower& lw, int64_t list, int64_t index, const Ty& elem);
std::optional<int64_t> flat_copy_of(Lower& lw, const Val& v);
std::optional<int64_t> flat_copy_plain(Lower& lw, const Val& v);
bool flat_gen_copy(Lower& lw, int64_t src, const Ty& t);
void flat_box(Lower& lw, const std::string& s);
void flat_walk(const Lower& lw, const Ty& t, std::set<std::string>& seen, std::vector<std::string>& found);
void flat_box_held(Lower& lw, const Ty& t);
void flat_scan(Lower& lw);
void flat_share_empty(Lower& lw);
std::string flat_why_not(const Lower& lw, const std::string& s);
void flat_report(Lower& lw);
// List methods on in-place records that keep them in place
// (collections/flatedit.cpp): whether the method's word is on, the method
// itself, and the copy of the record at idx as an optional (none below 0).
bool flat_edit_on(const Lower& lw, const std::string& name, size_t n_args);
// Whether the method's in-place form gives a copy of the record, which the
// caller owns (first, last, min, max, remove_at).
bool flat_gives_copy(const Lower& lw, const std::string& name, size_t n_args);
OptVal flat_list_edit(Lower& lw, const Val& r, const Ty& e, const std::string& s, const std::string& name,
                      const ast::Pos& pos, const std::vector<ast::Arg>& written, const std::vector<Val>& vs);
// The runtime entry of an in-place method: "rt.flat_" and its base, with
// "_refs" for records that hold references.
std::string flat_entry(const Lower& lw, const std::string& s, const std::string& base);
// `chunks` or `windows` (n >= 1, tested) and `flatten` of in-place lists
// (flatruns): the pieces and the whole are in-place lists of copies.
OptVal flat_runs(Lower& lw, const Val& r, const std::string& s, int64_t n, bool windows);
OptVal flat_flatten(Lower& lw, const Val& r, const std::string& s);
OptVal flat_found(Lower& lw, const Val& r, int64_t idx, const std::string& s, const ast::Pos& pos);

}  // namespace zyl::mir
