#pragma once
// Structs and their fields, cells for `mut` arguments and parameters, `ref`
// values, labelled arguments, grids and deques.
#include "mir/lower/core/ctx.hpp"

namespace zyl::mir {

// One argument passed through a cell in one call: the variable it came
// from (key) or the field or element place, the cell and its content type.
struct Cell {
    std::string key;
    std::optional<ast::Expr> place;
    int64_t cell = -1;
    Ty ty = Ty::Unknown();
    ast::Pos pos;
    // A record lent to a `mut any` parameter in a box of its own storage:
    // its type, the box and its tag, to take it back out after.
    std::optional<Ty> boxed;
    int64_t was = -1;
    int64_t tag = -1;
};

void declare_structs(Lower& lw, const ast::Program& prog);
void gen_copy(Lower& lw, const std::string& name, const Ty& t);
// A field no code of the program changes, whose storage a record's copy
// shares (copyfrozen).
bool frozen_slot(Lower& lw, const std::string& record, const std::string& field, const Ty& t);
int64_t copy_value(Lower& lw, const Val& v);
int64_t copy_present(Lower& lw, const Val& v);

// Field assignment (data/fieldset.cpp).
void assign_member(Lower& lw, const ast::Expr& recv, const std::string& name, const std::optional<ast::BinOp>& opr,
                   const ast::Expr& value, const ast::Pos& npos, const ast::Pos& pos);
int64_t slot_of(const Lower& lw, const std::string& key, const std::string& name);
// With log_mx (not -1) the word's old value goes to that mutex's undo log
// first (conc/withlog.cpp).
void assign_slot(Lower& lw, int64_t obj, const std::string& key, int64_t k, const std::optional<ast::BinOp>& opr,
                 const ast::Expr& value, const ast::Pos& pos, int64_t log_mx = -1);
void assign_elem(Lower& lw, int64_t obj, const Ty& ty, int64_t k, const std::optional<ast::BinOp>& opr,
                 const ast::Expr& value, const ast::Pos& pos, int64_t log_mx = -1);

// Assignments to `mut` parameters (data/param.cpp): the value the
// variable holds afterwards.
int64_t assign_param(Lower& lw, const std::string& key, const Ty& ty, int64_t v, const ast::Pos& pos);

// `ref` values (data/ref.cpp).
std::optional<Ty> ref_type(Lower& lw, const ast::TypeRef& inner);
Val deref_use(Lower& lw, const Val& v, const ast::Pos& pos);
bool refcell_mutates(Lower& lw, int64_t cell, const std::string& key);
int64_t refcell_enter(Lower& lw, int64_t cell);
void refcell_leave(Lower& lw, int64_t cell, int64_t token);
int64_t ref_text_call(Lower& lw, const Ty& t, int64_t v);
void ref_text_into(Lower& lw, int64_t b, const Ty& t, int64_t v);
bool gen_ref_text(Lower& lw, const std::string& name, const Ty& t);
OptVal lower_new_ref(Lower& lw, const ast::Expr::NewRef& r, const std::optional<Ty>& want);

// Labelled arguments (calls/label.cpp).
bool labels_known(Lower& lw, const std::string& key, const std::vector<ast::Arg>& args);
// The same for a declaration at hand (a generic function's or method's).
bool labels_name_params(Lower& lw, const ast::FnDecl& d, const std::vector<ast::Arg>& args);
std::optional<std::vector<ast::Arg>> ordered_key_args(Lower& lw, const std::string& key, const std::vector<ast::Arg>& args);

// Cells for `mut` arguments (data/cell.cpp).
int64_t new_cell(Lower& lw, int64_t v);
OptVal cell_arg(Lower& lw, const ast::Arg& a, const Ty& t, std::vector<Cell>& cells);
void cells_back(Lower& lw, const std::vector<Cell>& cells);
Ty receiver_ty(Lower& lw, const ast::FnDecl& f, const std::string& owner);
void declare_self(Lower& lw, const ast::Receiver& r, const Ty& t, int64_t param);

// Struct values (data/struct.cpp).
void struct_fields(Lower& lw, const ast::Program& prog);
int64_t call_guarded(Lower& lw, const std::string& name, const Ids& args, const Ty& t);
int64_t load(Lower& lw, int64_t obj, int64_t word, const Ty& t);
void store(Lower& lw, int64_t obj, int64_t word, int64_t v);
OptVal struct_field(Lower& lw, const Val& obj, const std::string& name, const ast::Pos& pos);

// Field defaults (data/fielddef.cpp).
bool has_defaults(const Lower& lw, const std::string& key);
bool fill_defaults(Lower& lw, const std::string& key, const std::vector<std::pair<std::string, Ty>>& slots, Ids& vs);

// Grid cells and indexed generic structs (collections/grid.cpp, collections/deque.cpp).
std::optional<Ty> place_ty(Lower& lw, const ast::Expr& e);
bool is_prelude_instance(Lower& lw, const Ty& t, const std::string& base);
void grid_bound(Lower& lw, int64_t index, int64_t limit, const ast::Pos& pos);
std::optional<ast::Expr> grid_place(Lower& lw, const ast::Expr& recv, const ast::Expr& index, const ast::Pos& pos);
bool is_deque(Lower& lw, const Ty& t);
OptVal deque_index(Lower& lw, const ast::Expr& recv, const ast::Expr& index, const ast::Pos& pos);
std::optional<Ty> slot_ty(Lower& lw, const std::optional<Ty>& r, const std::string& field);

// Std record literals with fields left out (generics/stdlit.cpp).
bool std_partial(Lower& lw, const std::string& n, const std::vector<ast::Arg>& args);
void fill_response(Lower& lw, const std::string& key, const std::vector<std::pair<std::string, Ty>>& slots, Ids& vs);
bool fill_private(Lower& lw, const std::vector<std::pair<std::string, Ty>>& slots, Ids& vs, const ast::Pos& pos);
std::optional<int64_t> zero_field(Lower& lw, const Ty& t, int64_t depth);
OptVal lower_member_expr(Lower& lw, const ast::Expr::Member& m, const std::optional<Ty>& want);
OptVal new_struct(Lower& lw, const std::string& key, const std::vector<ast::Arg>& args, const ast::Pos& pos);

// The type a `ref` refers to (data/ref.cpp).
std::optional<Ty> ref_inner(const Ty& t);
// Arguments in parameter order with labels dropped and defaults filled in;
// none when there is nothing to reorder or a parameter stays without one
// (calls/label.cpp).
std::optional<std::vector<ast::Arg>> order_by_params(const std::vector<ast::Arg>& args,
                                                     const std::vector<ast::Param>& params);
// The struct slot each construction argument fills (-1 for none): by label,
// by a bare name equal to a field name, else the next free slot in order
// (data/struct.cpp).
std::vector<int64_t> arg_fields(const std::vector<std::string>& names, const std::vector<ast::Arg>& args);
// The queued "copy." functions (core/ctx.cpp).
void gen_copies(Lower& lw);
// A field of `self` named bare inside a method (core/expr.cpp).
OptVal self_field(Lower& lw, const std::string& name);
// Whether a bare name inside a method names a field of `self`.
bool is_self_field(Lower& lw, const std::string& name);

}  // namespace zyl::mir
