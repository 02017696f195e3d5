// Readers of compound forms that are not built yet. Each reports that its
// form is not parsed yet (one diagnostic, so the statement layer skips it).
// Delete a reader here when its real one lands.
#include "syntax/parser.hpp"

namespace zyl::syntax {

namespace {

OptExpr not_built(Parser& p, ast::Pos pos, const std::string& what) {
    p.add_error("bootstrap.unsupported", pos, what + " is not parsed yet");
    return std::nullopt;
}

}  // namespace

OptExpr Parser::interpolation(const std::vector<Part>&, ast::Pos pos) {
    return not_built(*this, pos, "an interpolated string");
}
OptExpr Parser::if_expr() { return not_built(*this, here(), "an `if`"); }
OptExpr Parser::match_expr() { return not_built(*this, here(), "a `match`"); }
OptExpr Parser::closure() { return not_built(*this, here(), "a function literal"); }
OptExpr Parser::python_lambda() { return not_built(*this, here(), "a `lambda`"); }
int64_t Parser::lambda_colon() const { return 0; }

OptStmt Parser::select_stmt(ast::Pos pos) {
    not_built(*this, pos, "a `select`");
    return std::nullopt;
}

OptStmt Parser::local_fn() {
    not_built(*this, here(), "a local function");
    return std::nullopt;
}

bool Parser::at_comp_for() const { return at_kw("for") || (at_kw("par") && kw_at(1) == "for"); }

std::optional<std::vector<ast::CompFor>> Parser::comp_clauses() {
    not_built(*this, here(), "a comprehension");
    return std::nullopt;
}

// Else fallbacks: until their reader lands, an `else` after a value is left
// to the caller.
OptExpr Parser::else_expr(Expr value) { return value; }

bool Parser::else_block_follows() const {
    if (tag_of(1) == TokTag::Newline) return true;
    return tag_of(1) == TokTag::Ident && tag_of(2) == TokTag::Newline && tag_of(3) == TokTag::Indent;
}

void Parser::record_else_op(int64_t, const Expr&) {}
bool Parser::wrapped(int64_t, int64_t) const { return false; }

OptStmt Parser::with_stmt(ast::Pos pos) {
    not_built(*this, pos, "a `with` statement");
    return std::nullopt;
}

}  // namespace zyl::syntax
