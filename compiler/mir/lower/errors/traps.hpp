#pragma once
// Trap reports, assertions, holes and `unreachable`.
#include "mir/lower/core/ctx.hpp"

namespace zyl::mir {

void note_asks(Lower& lw, const ast::Program& prog);
void message_trap(Lower& lw, int64_t msg, const std::string& rule, SiteKind kind, const ast::Pos& pos);
OptVal lower_hole(Lower& lw, const ast::Pos& pos, const std::optional<Ty>& want);
OptVal lower_unreachable(Lower& lw, const std::vector<ast::Arg>& args, const ast::Pos& pos);

// Trap reports (errors/assert.cpp).
void trap_open(Lower& lw, const std::string& rule, const ast::Pos& pos);
void say(Lower& lw, const std::string& text);
void describe(Lower& lw, const Val& v, const ast::Pos& pos);
void describe_args(Lower& lw, const std::vector<NameKey>& args, const ast::Pos& pos);
void trap_close(Lower& lw, const ast::Pos& pos);
void trap_close_listed(Lower& lw, const ast::Pos& pos, const std::vector<std::string>& labels,
                       const std::vector<NameKey>& keys);
void trap_close_values(Lower& lw, const ast::Pos& pos, const std::string& text, const std::vector<NameKey>& args);
std::string trap_frame(Lower& lw, const ast::Pos& pos);
std::string frame_name(Lower& lw);
// The function a site or call names for its frame: the one holding a loop
// chunk, the module constant "init.consts" is computing, else the function.
std::string frame_func(const Lower& lw);
// Whether calls carry their source position for the trace (not in the
// runtime, nor in start-up code other than a constant's value).
bool placed_calls(const Lower& lw);
int64_t check_branch(Lower& lw, int64_t cond);
OptVal lower_assert_more(Lower& lw, const std::string& name, const std::vector<ast::Arg>& args, const ast::Pos& pos);
OptVal lower_assert_err(Lower& lw, const std::vector<ast::Arg>& args, const ast::Pos& pos);
std::optional<int64_t> bare_data_variant(Lower& lw, const ast::Expr& e, const Ty& err);
void message_trap(Lower& lw, int64_t msg, const std::string& rule, const ast::Pos& pos);
OptVal lower_assert(Lower& lw, const std::string& name, const std::vector<ast::Arg>& args, const ast::Pos& pos);

// The key of a hole that asks what fits (errors/hole.cpp).
std::string ask_key(int64_t file, const ast::Pos& pos);

}  // namespace zyl::mir
