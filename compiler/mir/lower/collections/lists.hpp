#pragma once
// Lists: kinds, edits, searches, builds, reads that may find nothing, slices,
// comprehensions and vocabulary functions.
#include "mir/lower/core/ctx.hpp"

namespace zyl::mir {

// List slices and inline checks (collections/comp.cpp).
struct Bounds {
    int64_t lo = -1;
    int64_t end = -1;
};

// A slice read where it lies: the list and the checked bounds.
struct SliceSpan {
    Val list;
    Bounds b;
};

struct VocabFn {
    std::vector<std::string> names;
    ast::Expr body;
};

// Lists (collections/list.cpp).
// A literal's elements, each lowered, copied where it is a place and made
// the one element type they settle on (the result's type; its id is -1).
OptVal list_items(Lower& lw, const std::vector<ast::Expr>& items, const ast::Pos& pos, const std::optional<Ty>& want,
                  Ids& kept);
OptVal lower_list(Lower& lw, const std::vector<ast::Expr>& items, const ast::Pos& pos, const std::optional<Ty>& want);
OptVal lower_comp(Lower& lw, const ast::Expr::Comp& c, const std::optional<Ty>& want);
void check(Lower& lw, int64_t cond, int64_t fail);
// 0 <= i <= n, or the trap of an insert at i into a list of n.
void check_insert_index(Lower& lw, int64_t i, int64_t n, const ast::Pos& pos);

// A loop of i from 0 below n in generated code, whose blocks the caller
// seals; the exit block is current afterwards.
void index_loop(Lower& lw, int64_t n, const std::function<void(int64_t)>& body);
std::optional<Bounds> slice_bounds(Lower& lw, int64_t len, const std::optional<Box<ast::Expr>>& lo,
                                   const std::optional<Box<ast::Expr>>& hi, bool inclusive, const ast::Pos& pos,
                                   const std::string& rule, int64_t trap);
OptVal lower_slice(Lower& lw, const Val& list, const ast::Expr::Range& r, const ast::Pos& pos);
// Slices only read (collections/sliceread.cpp). `xs[a..b]` of a list whose
// static type is known, or null.
const ast::Expr::Index* list_slice_of(Lower& lw, const ast::Expr& e);
// The list lowered and the slice's bounds checked as the slice checks them.
std::optional<SliceSpan> slice_span(Lower& lw, const ast::Expr::Index& ix);
// `.len()`, `.is_empty()` and `.sum()` of a slice without one; for a search,
// marks the slice as lent and gives none. None when the call is no such.
std::optional<OptVal> slice_read(Lower& lw, const ast::Expr& recv, const std::string& name,
                                 const std::vector<ast::Arg>& args, const ast::Pos& pos);
// `xs[a..b][i]` read as xs[a + i] when the element is a word.
bool elem_read_in_place(Lower& lw, const ast::Expr& recv, const ast::Expr& index);
OptVal slice_elem(Lower& lw, const ast::Expr::Index& ix, const ast::Expr& index, const ast::Pos& pos);
// A slice given to a parameter taken without `mut`, which only borrows it,
// when no other argument can change its list: marks it as lent.
void note_lent_slice_arg(Lower& lw, const std::string& key, const std::vector<ast::Arg>& args, size_t i, const Ty& p,
                         bool has_recv);
// A slice of numbers given to a task of a group the function made, cut
// from a parameter that nothing changes: marks it as a view.
void note_view_spawn_arg(Lower& lw, const std::string& key, const std::vector<ast::Arg>& args, size_t i, const Ty& p);
// Whether r is the lent slice; clears the mark.
bool take_lent_slice(Lower& lw, const ast::Expr::Range& r);
// A slice of a list's prefix bound at body[i], reversed and copied back by
// the next two statements, reversed in place instead: the statements
// lowered (3), or 0 when they have another shape (collections/revslice.cpp).
size_t reversed_prefix(Lower& lw, const std::vector<ast::Stmt>& body, size_t i);
// `q = q[a..b]` or `a.q = a.q[a..b]` on a list of type ty lowered as a drop
// of the elements outside a..b where it lies, `q = q.concat(ys)` as an
// append; false for any other assignment
// (collections/dropfront.cpp).
bool drop_front_assign(Lower& lw, const ast::Expr& target, const Ty& ty, const ast::Expr& value);
OptVal lower_zip(Lower& lw, const std::vector<ast::Arg>& args, const ast::Pos& pos);
VocabFn vocab_fn(Lower& lw, const ast::Arg& a, size_t per, const std::string& id, const ast::Pos& pos);
OptVal lower_vocab(Lower& lw, const Val& r, const std::string& name, const std::vector<ast::Arg>& args, const ast::Pos& pos);

// ---- Lists: kinds, edits, searches, builds and reads that may find nothing ----
int64_t width_of(Lower& lw, const Ty& e);
OptVal list_equal(Lower& lw, ast::BinOp opr, const Val& l, const Val& r);
int64_t widen_list(Lower& lw, const Val& l, const Ty& e);
// An i8, i16 or i32 element kept in its own width, read sign-extended.
bool narrow_signed_elem(const Ty& e);
int64_t elem_word(Lower& lw, const Val& v, const Ty& e, const ast::Pos& pos);

// The present optional of a value, and the value inside a present optional.
Val present(Lower& lw, const Val& v);
int64_t unwrap_word(Lower& lw, const Val& o);
OptVal opt_at(Lower& lw, const Val& r, int64_t c, int64_t i, const Ty& t, bool flag, const ast::Pos& pos);
int64_t list_index_eq(Lower& lw, const Val& r, const Ty& e, int64_t v);
OptVal list_sum_loop(Lower& lw, const Val& r, const ast::Pos& pos);
// The sum of the elements e that a `for` over iter walks.
OptVal sum_loop(Lower& lw, const ast::Expr& iter, const Ty& e, const ast::Pos& pos);
OptVal counts_loop(Lower& lw, const Val& r, const Ty& e, const ast::Pos& pos);
OptVal lower_list_edit(Lower& lw, const Val& r, const Ty& e, const std::string& name, const ast::Pos& pos,
                       const std::vector<ast::Arg>& written, const std::vector<Val>& vs);
OptVal list_method_more(Lower& lw, const Ty& e, const Val& r, const std::string& name, const ast::Pos& pos,
                        const std::vector<Val>& vs, const std::vector<ast::Arg>& written);
OptVal lower_list_build(Lower& lw, const Val& r, const Ty& e, const std::string& name, const ast::Pos& pos,
                        const std::vector<Val>& vs);
bool lower_pop_stmt(Lower& lw, const ast::Expr& e);

// `get` with `else` on a lowered list l of elements e.
OptVal list_get_else(Lower& lw, const Val& l, const ast::Expr& key, const Ty& e, const ast::Else& els,
                     const ast::Pos& pos, bool share = false);
// Handles `else` after a list read; false when the value is no such read.
bool reads_element(Lower& lw, const ast::Expr& e);
int64_t own_copy(Lower& lw, const Val& v);
// A fresh list of a table's element words (a map's keys or values, a set's
// elements) as the caller's own: its records and lists copied, others kept.
int64_t own_elems(Lower& lw, const Val& list);
// share: the element is bound without a copy (the binding borrows it).
bool flat_pop_else(Lower& lw, const ast::Expr::Method& m, const ast::Else& els, const ast::Pos& pos, OptVal& out);
bool list_or_else(Lower& lw, const ast::Expr& value, const ast::Else& els, const ast::Pos& pos, OptVal& out,
                  bool share = false);
OptVal raw_end_read(Lower& lw, const Val& r, const Ty& e, const std::string& name);
bool raw_scalar(const Ty& t);
Val read_where(Lower& lw, const Val& r, int64_t c, int64_t i, const Ty& t, bool flag, bool drop_last, bool raw);
const ast::Expr::Method* list_read_call(Lower& lw, const ast::Expr& value);
OptVal read_with_flag(Lower& lw, const ast::Expr& value, const ast::Expr::Method& m, int64_t& found);

// Element kinds, edits and arguments (collections/list.cpp, collections/listord.cpp,
// collections/listops.cpp, collections/listget.cpp).
std::string push_entry(const Ty& elem);
int64_t ord_kind(const Ty& t);
int64_t elem_kind(const Ty& t);
int64_t sort_kind(const Ty& t);
bool has_optional_form(const Ty& t);
bool is_list_edit(const std::string& name);
std::optional<Ty> list_arg_want(const Ty& list, const std::string& name, size_t k);
// The `for` nest that runs body for every combination of the clauses
// (collections/comp.cpp).
std::vector<ast::Stmt> comp_loops(const std::vector<ast::Stmt>& body, const std::vector<ast::CompFor>& clauses,
                                  const ast::Pos& pos);
// List methods and methods called on a list type (calls/method.cpp).
OptVal plain_default(Lower& lw, const std::string& type, const std::string& name, const std::vector<ast::Arg>& args,
                     const ast::Pos& npos);
OptVal list_static(Lower& lw, const ast::Expr& recv, const std::string& name, const std::vector<ast::Arg>& args,
                   const ast::Pos& npos);
OptVal list_method(Lower& lw, const ast::Expr& recv, const Ty& elem, const Val& r, const std::string& name,
                   const ast::Pos& pos, const std::vector<Val>& args, const std::vector<ast::Arg>& written);

}  // namespace zyl::mir
