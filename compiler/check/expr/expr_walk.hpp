#pragma once
// The direct parts of an expression, one level deep, for the analyses that
// look for one kind of thing inside code and hand every other kind here.
#include <string>
#include <vector>

#include "ast/program.hpp"
#include "check/diag.hpp"

namespace zyl::check {

// One part: a sub-expression, or a block the expression holds (a branch, an
// arm, an `else` handler).
struct Node {
    enum class Kind : uint8_t { NExpr = 0, NBlock = 1 };
    Kind kind = Kind::NExpr;
    const ast::Expr* expr = nullptr;
    const std::vector<ast::Stmt>* block = nullptr;
};

std::vector<Node> expr_walk(const ast::Expr& e);
const ast::Expr& cond_value(const ast::Cond& c);
// The value a `return` statement gives back; none for any other statement.
const ast::Expr* leave_value(const ast::Stmt& s);

// Whether code mentions a local name, as the walk sees it.
bool mentions_name(const ast::Expr& e, const std::string& n);
bool stmt_mentions(const ast::Stmt& s, const std::string& n);
// Whether a list goes beyond straight-line statements that leave `n` alone.
bool held_block_names(const std::vector<ast::Stmt>& body, const std::string& n);

// Every task handle consumed exactly once (conc_tasks.cpp).
void handle_block(const std::vector<ast::Stmt>& body, std::vector<Diag>& diags);
std::vector<Diag> check_handles(const ast::Program& p);

}  // namespace zyl::check
