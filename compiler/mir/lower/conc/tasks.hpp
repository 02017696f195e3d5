#pragma once
// Tasks and what they share: spawn sites and waits, the task entries and the
// dispatcher, task groups, mutexes and `with`, scope exit actions, atomics,
// raw memory, pointers, `hw` and the race sanitizer's calls.
#include "mir/lower/errors/errors.hpp"
#include "mir/lower/core/ctx.hpp"

namespace zyl::mir {

// Spawns and waits (conc/task.cpp).
OptVal lower_spawn(Lower& lw, const ast::Expr& e, const ast::Pos& pos);
OptVal spawn_call(Lower& lw, const std::string& full, const std::string& name, const ast::Pos& npos,
                  const std::vector<ast::Arg>& args, const ast::Pos& cpos, const ast::Pos& pos);
OptVal spawn_generic(Lower& lw, const std::string& g, const std::string& name, const std::vector<ast::TypeRef>& targs,
                     const std::vector<ast::Arg>& args, const ast::Pos& at, const ast::Pos& pos);
bool is_wait_expr(const ast::Expr& e);
OptVal lower_wait(Lower& lw, const ast::Expr& e, const ast::Pos& pos);
std::optional<Maybe> maybe_wait(Lower& lw, const ast::Expr& e);
// The handle table's key of a task variable in scope; none for other names.
std::optional<std::string> task_key(Lower& lw, const std::string& name);
// Lists and maps of task handles, built by a comprehension of spawns: what
// a wait on one of the handles of the list (a variable, or the value id a
// comprehension just gave) gives; the variable that keeps such a value; a
// variable bound to one of its elements; a loop variable that walks one;
// an element of one.
std::optional<HandleOf> handle_list_of(Lower& lw, const ast::Expr& list, int64_t id);
void note_handle_list(Lower& lw, const std::string& key, int64_t id);
void keep_handle_list(Lower& lw, const std::string& key, const HandleOf& h);
// `t := hs.get(k) else ...`, `hs.first()`, `hs.last()`: one handle of a
// list or map of them.
void note_handle_get(Lower& lw, const std::string& key, const ast::Expr& value);
void note_handle_let(Lower& lw, const std::string& key, const ast::Expr& value);
void declare_handle(Lower& lw, const std::string& key, const HandleOf& h);
bool is_handle_at(Lower& lw, const ast::Expr& e);
// A comprehension's `spawn` element bound to a hidden name: the `let` and
// the name to store; and the note of the list or map it built.
std::optional<std::pair<ast::Stmt, ast::Expr>> spawn_binding(Lower& lw, const ast::Expr& elem, const ast::Pos& pos);
void note_spawn_comp(Lower& lw, size_t sites_before, int64_t id);
// A wait that the runtime found can never end traps with conc.task.7.
void chan_deadlock_trap(Lower& lw, const ast::Pos& pos);
// Traps with the message m under rule unless m is 0.
void trap_if_message(Lower& lw, int64_t m, const std::string& rule, const ast::Pos& pos);
int64_t prim_op(Lower& lw, Prim p, const Ids& args, const Ty& t);

// Task groups, mutexes, `with` and scope exits (conc/sync.cpp).
std::optional<Ty> group_type_of(Lower& lw, const std::vector<ast::TypeRef>& ts);
OptVal lower_group_new(Lower& lw, const std::vector<ast::TypeRef>* ts, const std::vector<ast::Arg>& args,
                       const ast::Pos& pos);
OptVal lower_mutex_new(Lower& lw, const std::vector<ast::TypeRef>* ts, const std::vector<ast::Arg>& args,
                       const ast::Pos& pos);
void own_groups(Lower& lw, const std::vector<std::pair<std::string, Ty>>& slots, const Ids& vals);
bool is_task_cancel(Lower& lw, const ast::Expr& recv, const std::string& name);
// A task group that a call gave back ends with the block it is bound or used in.
void end_called_group(Lower& lw, const ast::Expr& value, const Val& v);
OptVal lower_sync_method(Lower& lw, const Val& r, const std::string& name, const ast::Pos& pos,
                         const std::vector<ast::Arg>& args);
bool is_wait_all_expr(const ast::Expr& e);
std::optional<Maybe> wait_all_maybe(Lower& lw, const ast::Expr& e);
void mutex_fault_check(Lower& lw, int64_t w, const ast::Pos& pos);
void run_exit(Lower& lw, const ExitAction& a);
void unwind_exits(Lower& lw);
void unwind_loop_to(Lower& lw, int64_t depth);

// `with` on the mutex's own storage (conc/withlog.cpp): whether the block
// may take it; the mutex whose log a store into the place goes to (-1
// none); the log of word off of obj, and of element i of a list.
bool with_in_place(Lower& lw, const ast::Stmt::With& w, const Ty& e, std::vector<int64_t>& pre);
// The mutex a store into field k of the record recv names logs to; -1 when
// none, or when the field was logged as its block began (withprelog).
int64_t with_field_log_mutex(Lower& lw, const ast::Expr& recv, const Ty& rec, int64_t k);
// Otherwise, for a record, the fields the block may change (through the
// `mut self` methods it calls too), which it logs and copies before it
// works on the storage (with_fields_enter), each with whether a copy of its
// list alone will do; none when they can't be told.
std::optional<std::vector<std::pair<std::string, bool>>> with_fields(Lower& lw, const ast::Stmt::With& w,
                                                                    const Ty& e);
void with_fields_enter(Lower& lw, int64_t mx, const Val& rec, const std::vector<std::pair<std::string, bool>>& fields);
int64_t with_log_mutex(Lower& lw, const ast::Expr& place);
// The mutex a call of the method key on recv passes to its copy on the
// storage (withcalls), else -1; the copies, lowered as the blocks ask.
int64_t with_call_mutex(Lower& lw, const std::string& key, const ast::Expr* recv, bool& path);
void gen_with_calls(Lower& lw);
inline const char* const WITH_CALL_SUFFIX = "$with";
// The copy for calls through a path of the storage (withpathcalls), and the
// mark its key carries in the lists of calls.
inline const char* const WITH_PATH_SUFFIX = "$withp";
inline const char* const WITH_PATH_MARK = "$p";
// Before a `remove` on a map or set of the storage: its copy logged.
void with_snap(Lower& lw, const ast::Expr& recv, int64_t map);
void with_log_word(Lower& lw, int64_t mx, int64_t obj, int64_t off);
void with_log_elem(Lower& lw, int64_t mx, int64_t list, int64_t i, const Ty& elem);
// Inside a block on a mutex's storage, the length of a list of it that a
// push or a pop changes next, logged for the undo.
void log_list_length(Lower& lw, const ast::Expr& recv, int64_t list, const Ty& elem);

// Atomics (conc/atomic.cpp).
OptVal lower_atomic_method(Lower& lw, int64_t cell, const Ty& e, const std::string& name, const ast::Pos& pos,
                           const std::vector<ast::Arg>& args);

// Pointers, `hw`, `mem` and the race sanitizer (data/unsafe.cpp).
bool race_enabled(const Lower& lw);
void race_init_main(Lower& lw);
void race_access(Lower& lw, int64_t addr, int64_t width, bool write, bool volatile_, const ast::Pos& pos);
void race_hook(Lower& lw, int64_t addr, bool acquire, bool release);
int64_t ptr_width(const Ty& t);
bool pointee_ok(const Ty& t);
std::optional<Ty> ptr_type_of(Lower& lw, const ast::TypeRef& inner);
void check_msg(Lower& lw, int64_t cond, const std::string& rule, const std::string& msg, const Ids& args,
               const ast::Pos& pos);
OptVal lower_hw_call(Lower& lw, const std::string& name, const ast::Pos& pos, const std::vector<ast::Arg>& args);
OptVal lower_mem_call(Lower& lw, const std::string& name, const ast::Pos& pos, const std::vector<ast::Arg>& args);
OptVal ptr_method(Lower& lw, const Val& r, const std::string& name, const ast::Pos& pos,
                  const std::vector<ast::Arg>& args);
OptVal ptr_binary(Lower& lw, ast::BinOp opr, const std::string& sym, const Val& l, const Val& r, const ast::Pos& pos);

}  // namespace zyl::mir
