#pragma once
// Unique ownership: owners, flags, drops, and copies that become moves.
#include "mir/lower/core/ctx.hpp"

namespace zyl::mir {

// Drop functions (own/drop.cpp).
bool is_uniq(const Lower& lw, const Ty& t);
void drop_call(Lower& lw, int64_t v, const Ty& t);
void gen_drop(Lower& lw, const std::string& name, const Ty& t);
bool bind_shared(Lower& lw, const ast::Stmt::Let& s, const Val& v);
// A `mut` binding note_let_rest found only ever rebound whole, bound to a
// value of its own: it holds what its assignments give it as borrowed
// (rebindshare).
bool rebind_fresh(Lower& lw, const std::string& key, const ast::Expr& value, const Ty& t);
// The value `name = value` gives such a binding without a copy: a place
// whose storage nothing changes while the function runs. None when it is
// not one (NO_VALUE when its lowering failed).
std::optional<int64_t> rebind_assign(Lower& lw, const std::string& key, const Ty& ty, const ast::Expr& value,
                                     const ast::Pos& pos);
// The scope of bindings that shared a root's storage has closed: copies of
// the root may become moves again.
void unpin_scope(Lower& lw);
std::optional<Ty> path_ty(Lower& lw, const ast::Expr& e);
bool rooted_read_only(Lower& lw, const ast::Expr& e);
void note_read_only(Lower& lw, const std::string& key);
// A parameter taken without `mut`: read-only.
void note_plain_param(Lower& lw, const std::string& key);
// A field or element path under such a parameter of a function that takes
// nothing `mut`, where no ref cell or unsafe code can reach it: the body
// changes it only by naming the root, and there are no module variables.
// The loop variable of a walk of such a place, or of the parameter
// itself, is read-only and stable.
bool param_rooted(Lower& lw, const ast::Expr& e);
// A place under a parameter taken neither `mut` nor moved, which no `mut`
// parameter, ref cell or unsafe code reaches: its storage stays as it is
// until the function returns.
bool held_param_place(Lower& lw, const ast::Expr& e);
// A field or element path under a local that owns its value, where no ref
// cell or unsafe code exists, outside the body of any `for mut`: no other
// name shares its storage in a way that could change it (bindings that
// share it are read-only, closures capture copies), so the body changes it
// only by naming the root.
bool owned_rooted(Lower& lw, const ast::Expr& e);
// A path under a `mut` parameter (or `mut self`) that the other `mut`
// parameters can't reach: only a change made through an overlapping path
// of the same root can change its storage (body_mutates_path).
bool mut_param_rooted(Lower& lw, const ast::Expr& e);
bool body_mutates_path(Lower& lw, const std::vector<ast::Stmt>& body, const ast::Expr& e, size_t from = 0);
// Whether a body may change the self that iter is rooted in, also by a call
// of a `mut self` method written without `self.`.
bool self_changed(Lower& lw, const std::vector<ast::Stmt>& body, const ast::Expr& iter);
// Whether `recv.sorted()` may sort the list where it lies: recv is a place
// of a local that owns its value, read there for the last time outside any
// loop, whose storage nothing else holds (ZYL_OPT_OFF=sortedtake).
bool sorts_in_place(Lower& lw, const ast::Expr& recv);
// `mut o := Json.Obj([...])` whose every `o.set(k, v)` comes before any
// use that could hand the object on (own/jsonset.cpp, ZYL_OPT_OFF=jsonset):
// those calls change the object's members where they lie.
void note_json_owner(Lower& lw, const std::vector<ast::Stmt>& body, size_t at);
void json_owner_declared(Lower& lw, const ast::Stmt::Let& s, const std::string& key);
OptVal json_set_owned(Lower& lw, const ast::Expr& recv, const Val& r, const std::vector<ast::Arg>& args);
// Whether the closure literal bound by the statement being lowered may hold
// the local `key`'s storage rather than a copy: nothing can change it.
// An immutable binding of a field of a call's result nobody names again
// (`xs := make(6).gaps`), made without a copy; false when it is not one.
bool bind_temp_field(Lower& lw, const ast::Stmt::Let& s, const Val& v);
// Whether e is an enum value that dies once matched (a call's result, a
// received one, a variant built there): what a `match` binds of it is then
// its own (ZYL_OPT_OFF=tempmatch).
bool dying_enum(Lower& lw, const ast::Expr& e, int64_t depth = 0);
// A send of value on a channel of e: one the sender may still hold (not a
// built variant, nor a local at its last use where local says so) makes the
// values received from channels of e maybe shared (recvmatch).
void note_enum_send(Lower& lw, const ast::Expr& value, const Ty& e, bool local);
// The suffix of a function's copy that owns the parameter give_param names.
inline const char* const GIVE_SUFFIX = "$give";
// The parameter (its place among the declared ones) that the function key
// stores straight into the record it builds and gives back, which a caller
// at its argument's last read may hand over instead of the callee's copy
// (ZYL_OPT_OFF=givefield); -1 for none.
int64_t give_param(Lower& lw, const std::string& key);
// Whether the argument a, read into v, may go to give_param's copy: an owned
// local; id is then v copied, a copy that ends as a move where it is the
// local's last read.
bool give_arg(Lower& lw, const ast::Arg& a, const Val& v, int64_t& id);
void gen_give_copies(Lower& lw);
bool capture_shares(Lower& lw, const std::string& name, const std::string& key, const ast::Expr::Closure& lit);
// A binding of a place rooted in an owned local that nothing after it in
// its block changes may share the place's storage: marks it for bind_shared.
void note_let_rest(Lower& lw, const std::vector<ast::Stmt>& body, size_t at, const ast::Stmt& here);
// Whether `v := m.get(k) else ...` may share the element with its map or
// list when nothing after it changes the receiver (ZYL_OPT_OFF=getshare).
bool get_shares(Lower& lw, const ast::Expr& value);
// Whether the element of such a `get` may be bound in place for the
// statements body[from..] (the receiver's root read-only, or owned and
// neither changed nor captured by them).
bool get_in_place(Lower& lw, const ast::Expr& value, const std::vector<ast::Stmt>& body, size_t from);
// Whether note_let_rest found that this one may.
bool get_marked(Lower& lw, const ast::Expr& value);
// Whether a value of type t is one such a binding shares (a list or record, not a unique one).
bool get_share_ty(Lower& lw, const Ty& t);
// Marks such a binding as borrowed:
// its stores and returns copy, as a parameter's do.
bool share_got(Lower& lw, const ast::Expr& value, const std::string& key, const Ty& t);
// A binding of a place (or of `get` on one) whose block stores into the
// place on every path before anything reads its root or leaves may take
// the value instead of copying it: marks it for takes_place (own/take.cpp).
void note_take_rest(Lower& lw, const std::vector<ast::Stmt>& body, size_t at);
// A key that gives the same value wherever it is evaluated while its names
// (added to names) keep their values: literals, names, fields and
// arithmetic of them.
bool stable_key(const ast::Expr& e, std::vector<std::string>& names, int64_t depth);
// Whether the binding value is the marked one; clears the mark.
bool takes_place(Lower& lw, const ast::Expr& value);
// Whether value is a taken record's binding stored back into the place it
// views, which then needs no copy; clears the mark.
bool stores_taken(Lower& lw, const ast::Expr& value);
// The same for `if name := value` over the branch's body.
bool take_bind(Lower& lw, const std::string& name, const ast::Expr& value, const std::vector<ast::Stmt>& body);
// A `let` that copied: its variable owns the value, and when immutable no
// other name can change it.
void note_owned_let(Lower& lw, const std::string& key, bool mutable_, const Ty& t);
bool rooted_stable(Lower& lw, const ast::Expr& e);
// Notes the fields that no code of the program changes (own/frozen.cpp).
void scan_changed_fields(Lower& lw, const std::vector<Source>& srcs);
// Whether some code may change the field of the record (a struct key).
bool field_changed(const Lower& lw, const std::string& record, const std::string& field);
// Whether the place e goes through such a field of a record.
bool frozen_path(Lower& lw, const ast::Expr& e);
// Whether a record's field that no code changes may take the value of the
// place `value` without a copy: the place is rooted in an unchanging local
// never given with `move`, whose copies then stay copies.
bool shares_frozen_field(Lower& lw, const ast::Expr& value);
// Whether the result e, a field (of a field...) of a local that owns its
// record, may leave without a copy: the local dies as the function returns,
// no field on the way may share another's storage, and no `defer` (none in
// the open scopes, none among the statements of body) runs after it.
// A getter's call, or a field or element path down from one, as the
// getter's place (own/lend.cpp); a frame is kept for its traps until the
// innermost LentScope ends.
std::optional<ast::Expr> lent_chain(Lower& lw, const ast::Expr& e);
// The same for a read whose value is plain (a number, a text): any use.
std::optional<ast::Expr> lent_read(Lower& lw, const ast::Expr& e);
// The receiver of a built-in read (`len`, `contains`) as a getter's place.
std::optional<ast::Expr> lent_recv(Lower& lw, const ast::Expr& recv, const std::string& name,
                                   const std::vector<ast::Arg>& args);
// A `for` (not `mut`) over its iterable, a getter's call read as its place.
void lower_for_lent(Lower& lw, const ast::Stmt::For& f);
// A binding of a record literal whose frozen fields are given a borrowed
// parameter: when the rest of the block names the record only by its
// field paths and as the receiver of methods that do the same with `self`,
// marks those fields to share the parameter's storage (ZYL_OPT_OFF=paramlend).
bool note_kept_record(Lower& lw, const std::vector<ast::Stmt>& body, size_t at, const ast::Stmt& here);
// After that binding: the record's name counts as borrowed.
void kept_record_bound(Lower& lw, const std::string& name);
// The frame of a lent getter whose element read stands at pos, or -1.
int64_t lent_site(Lower& lw, const ast::Pos& pos);
struct LentScope {
    Lower& lw;
    size_t n;
    explicit LentScope(Lower& lw);
    ~LentScope();
};
bool returns_own_field(Lower& lw, const ast::Expr& e, const std::vector<ast::Stmt>& body);
// The loop variable of a `for` over a list that nothing in the body changes:
// read-only and stable. Gives the entry of the root taken out of `movable`
// for the body, or "": the loop puts it back after the body.
std::string note_for_elem(Lower& lw, const std::string& key, const ast::Expr& iter, const Ty& elem,
                          const std::vector<ast::Stmt>& body);
void note_copy(Lower& lw, const ast::Expr& src, int64_t from, int64_t copied);
// A record literal given to a plain parameter of a direct call lives only
// while the callee borrows it: its fields that read places nothing can
// change until the call returns may share their storage. Marks them for
// new_struct, which takes the marks back with take_lent_fields (empty when
// the record is not the marked one).
void note_lent_record(Lower& lw, const std::string& key, const std::vector<ast::Arg>& args, size_t i, const Ty& p,
                      bool has_recv, const ast::Expr* recv);
// The same for a record literal that receives a method taking a plain self.
void note_lent_recv(Lower& lw, const ast::Expr& recv, const std::string& name, const std::vector<ast::Arg>& args);
std::vector<bool> take_lent_fields(Lower& lw, const std::vector<ast::Arg>& args);
// The same for a list literal's items (list_items takes the marks back).
void note_lent_list(Lower& lw, const std::string& key, const std::vector<ast::Arg>& args, size_t i, const Ty& p,
                    bool has_recv);
std::vector<bool> take_lent_items(Lower& lw, const std::vector<ast::Expr>& items);
void note_let_move(Lower& lw, const std::string& name, const ast::Expr& e, const Val& v);
// A binding `name := e else ...`: the same, when the `else` gives nothing
// that shares storage with another name.
// A binding of an element copy, with an else part that gives a fresh value
// or leaves, owns what it holds.
void note_else_owner(Lower& lw, const std::string& key, const ast::Else& otherwise, const Ty& t);
// Whether e gives a value no other name holds: a call, a literal, a place
// (copied where it is bound).
bool move_source(Lower& lw, const ast::Expr& e);
void note_else_move(Lower& lw, const std::string& name, const ast::Expr& e, const ast::Else& otherwise, const Val& v);
void note_assigned(Lower& lw, const std::string& key, const ast::Expr& e);
void gen_drops(Lower& lw);
const std::string* uniq_flag_of(const Lower& lw, const std::string& key);
void uniq_flag(Lower& lw, const std::string& key);
void uniq_declared(Lower& lw, const std::string& name, const ast::Expr* value = nullptr);
bool uniq_borrows(Lower& lw, const ast::Expr& value);
void uniq_return_value(Lower& lw, const ast::Expr& src);
bool uniq_lent(Lower& lw, const std::string& fn_key, size_t i, const ast::Arg& a, const Ty& p);
void uniq_own_param(Lower& lw, const std::string& name);
void uniq_release(Lower& lw, const std::string& key);
void uniq_move(Lower& lw, const ast::Expr& e);
void uniq_take(Lower& lw, const std::string& key, const std::string& flag);
void uniq_consume(Lower& lw, const std::string& method_key, const ast::Expr* recv);
void uniq_type(Lower& lw, const ast::Program& prog, const std::string& name, const std::string& key);
void uniq_reassign(Lower& lw, const std::string& key, int64_t v);
void uniq_discard(Lower& lw, const ast::Expr& e, const OptVal& v);
void uniq_drop_elem(Lower& lw, int64_t list, int64_t index, const Ty& et, const ast::Pos& pos);
void uniq_drop_entry(Lower& lw, int64_t map, int64_t key, const Ty& vt);
void unwind_own(Lower& lw, const std::string& key, int64_t v = -1);
void unwind_disarm(Lower& lw, const std::string& key);
std::string drop_fn(Lower& lw, const Ty& t);

// The function with the noted copies turned into moves (own/move.cpp);
// with env_free a store into a parallel loop's environment keeps nothing.
Func elide_moves(const Func& f, const Ids& moves, bool env_free = false, bool own_stores = false,
                 bool scalar_get = false, bool checked_int = false);
// The function with the appends to strings that no one else holds, and
// that nothing reads after them, made in place (`rt.str_append`,
// `rt.sb_text_onto`); onto_text also puts an interpolation appended at once
// straight onto the string.
Func append_in_place(const Func& f, bool onto_text, bool chain);

}  // namespace zyl::mir
