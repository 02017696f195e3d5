#pragma once
// Standard modules that reach the system, hash, random, crypto and channels.
#include "mir/lower/core/ctx.hpp"

namespace zyl::mir {

// Standard modules that reach the system (system/os.cpp).
OptVal lower_os_method(Lower& lw, const std::string& m, const std::string& name, const ast::Pos& pos,
                       const std::vector<ast::Arg>& args);
OptVal os_call(Lower& lw, const StdFn& f, const std::vector<ast::Arg>& args, const ast::Pos& pos);
std::optional<OptVal> read_pieces_call(Lower& lw, const ast::Expr& recv, const std::string& name,
                                       const std::vector<ast::Arg>& args);

// Channel methods (conc/chan.cpp).
OptVal lower_chan_method(Lower& lw, const Val& r, const std::string& name, const ast::Pos& pos,
                         const std::vector<ast::Arg>& args);
// The deadlock trap points at the channel (at), the loop is at pos.
bool lower_chan_for(Lower& lw, const std::string& var, const Val& c, const std::vector<ast::Stmt>& body, bool mutable_,
                    const ast::Pos& at, const ast::Pos& pos);
std::optional<Ty> chan_type_of(Lower& lw, const std::vector<ast::TypeRef>& targs);
OptVal lower_chan_new(Lower& lw, const std::vector<ast::TypeRef>& targs, const std::vector<ast::Arg>& args,
                      const ast::Pos& pos);
void chan_none_check(Lower& lw, int64_t v, const ast::Pos& pos);
// The word a channel carries for a value, and back: the received word as
// the element's optional, or (known present) as the element itself.
int64_t chan_word(Lower& lw, const Val& v);
int64_t chan_opt(Lower& lw, int64_t w, const Ty& e);
int64_t chan_value(Lower& lw, int64_t w, const Ty& e);
// `for` over a type with a `next` method (control/iter.cpp).
bool lower_iter_for(Lower& lw, const std::string& var, const ast::Expr& iter, const Val& s,
                    const std::vector<ast::Stmt>& body, bool mutable_, const ast::Pos& pos);
OptVal lower_chan_select(Lower& lw, const std::vector<ast::Arg>& args, const ast::Pos& pos);
void os_range_check(Lower& lw, bool is_exit, int64_t v, const ast::Pos& pos);
// The entries that can't fail yet take the call's site for their own traps.
bool traps_at_site(const std::string& rt);
// `io.read_exact` of a negative count traps at the call.
void read_count_check(Lower& lw, int64_t n, const ast::Pos& pos);

// `hash`, `random` and `crypto` (system/stdcall.cpp).
OptVal lower_std_call(Lower& lw, const std::string& module, const std::string& function, const ast::Pos& pos,
                      const std::vector<ast::Arg>& args);
OptVal lower_shuffle(Lower& lw, const ast::Pos& pos, const std::vector<ast::Arg>& args);
void crypto_checks(Lower& lw, const std::string& function, const ast::Pos& pos, const Ids& vs);
void crypto_range(Lower& lw, const std::string& rule, const std::string& function, const ast::Pos& pos, int64_t v,
                  int64_t lo, int64_t hi);
void trap_unless(Lower& lw, int64_t cond, const std::string& rule, const ast::Pos& pos, const std::string& message);
std::string std_receiver_module(Lower& lw, const ast::Expr& recv);
bool std_call_fails(Lower& lw, const ast::Expr& recv, const std::string& function);
Ty std_call_error(Lower& lw, const ast::Expr& recv);
void declare_std_records(Lower& lw, bool layouts);
void declare_std_kinds(Lower& lw);
std::optional<std::string> std_kind_key(Lower& lw, const std::vector<std::string>& parts);
// Methods of a process result (calls/method.cpp).
OptVal output_method(Lower& lw, const Val& r, const std::string& name, const std::vector<ast::Arg>& args,
                     const ast::Pos& npos);

}  // namespace zyl::mir
