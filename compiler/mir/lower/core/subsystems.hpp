#pragma once
// Entry points of the subsystems that build on the lowering core: each passes
// through what a program without their constructs needs and refuses the
// constructs themselves.
#include "mir/lower/core/ctx.hpp"

namespace zyl::mir {

void build_task_fns(Lower& lw);
void gen_task_dispatch(Lower& lw);
bool lower_gen_fn(Lower& lw, const ast::FnDecl& f, const std::string& name, const std::string& key,
                  const std::string& owner);
void end_scope_exits(Lower& lw, const std::vector<ast::Stmt>& body);
bool fork_stmt(Lower& lw, const std::vector<ast::Stmt>& body, size_t i);
// The callee a direct call goes to: the ".seq" copy of the sequential-copy target.
std::string fork_seq_call(const Lower& lw, const std::string& key);
void gen_fork_seqs(Lower& lw);
void lower_spawn_let(Lower& lw, const std::string& name, const ast::Pos& pos, const ast::Expr& value);
void lower_par_for(Lower& lw, const ast::Stmt::For& f, bool auto_);
void lower_with(Lower& lw, const ast::Stmt::With& w);
void lower_select(Lower& lw, const ast::Stmt::Select& s);
// How a loop steps the sequence that the generator constructor `name`
// makes: the step function it calls on the frame, the element type, and
// whether that step hands out plain elements, the frame's state word
// telling the end; none when `name` is no generator.
struct GenStep {
    std::string fn;
    Ty elem = Ty::Unit();
    bool plain = false;
};
std::optional<GenStep> gen_loop_step(Lower& lw, const std::string& name);
// Whether the generator frame's state word says that its body has ended.
int64_t gen_ended(Lower& lw, int64_t frame);
OptVal lower_yield(Lower& lw, const std::vector<ast::Arg>& args, const ast::Pos& pos);
OptVal lower_atomic_new(Lower& lw, const std::vector<ast::TypeRef>* ts, const std::vector<ast::Arg>& args,
                        const ast::Pos& pos);
OptVal lower_sync_new(Lower& lw, const std::string& name, const std::vector<ast::Arg>& args, const ast::Pos& pos);

}  // namespace zyl::mir
