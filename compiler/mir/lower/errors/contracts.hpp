#pragma once
// Contracts: requires, ensures, invariants, the prover's verdicts, and the
// exclusivity of `mut` arguments.
#include "mir/lower/core/ctx.hpp"

namespace zyl::mir {

bool any_requires(Lower& lw, const std::string& key, const Ids& args_v, const ast::Pos& pos);
bool proving(const Lower& lw);
const ProofTables& proofs_here(Lower& lw);
bool proved_call(Lower& lw, const std::string& key, const ast::Pos& call, const ast::Contract& c);
bool proved_ensures(Lower& lw, const ast::Contract& c);
void note_contracts(Lower& lw, const ast::FnDecl& f, const std::string& key);
void note_inherited(Lower& lw, const ast::FnDecl& f, const ast::Program& prog, const std::string& pfx);
void note_invariants(Lower& lw, const ast::Program& prog);
std::string contract_key(Lower& lw, const std::string& key);
void check_requires(Lower& lw, const std::string& key, const Ids& args_v, const ast::Pos& pos);
void check_invariants(Lower& lw, const std::string& key, int64_t obj, const ast::Pos& at, const std::string& label,
                      const ast::Pos& returned_at);
bool nocontracts(const Lower& lw);

// Exclusivity of `mut` arguments (own/excl.cpp).
void check_mut_overlap(Lower& lw, const std::vector<ast::Arg>& args, const ast::Pos& pos);
bool takes_mut_self(const Lower& lw, const std::string& key);
bool overlaps_recv(const Lower& lw, const std::string& key, const ast::Expr* recv, const ast::Arg& a);
bool overlaps_recv(const ast::FnDecl* f, const ast::Expr* recv, const ast::Arg& a);
int64_t shield_recv(Lower& lw, const std::string& key, const ast::Expr* recv, const std::vector<ast::Arg>& args,
                    const Val& v);
void overlap_check(Lower& lw, const ast::Expr& a, const ast::Expr& b, const ast::Pos& pos);
void gen_unchecked(Lower& lw);
void enter_contracts(Lower& lw, const ast::FnDecl& f);
void check_ensures(Lower& lw, int64_t value, const ast::Pos& pos);

// Whether name is a whole word of text, and the "old(...)" snippets of a
// clause's text in order (errors/assert.cpp).
bool word_in(const std::string& text, const std::string& name);
std::vector<std::string> old_texts(const std::string& text);
// Where a body's implicit end stands: the start of its last statement
// (errors/contract.cpp).
ast::Pos tail_pos(const ast::FnDecl& f, const std::vector<ast::Stmt>& body);
// Argument i is no `mut` argument and overlaps one of the call (own/excl.cpp).
bool overlaps_mut(const std::vector<ast::Arg>& args, size_t i);
// A place read through a `ref` cell: its root local or a field or element on
// the way is one, so the callee may change it through the cell while it
// holds the value (own/excl.cpp).
bool reads_through_ref(Lower& lw, const ast::Expr& e);

}  // namespace zyl::mir
