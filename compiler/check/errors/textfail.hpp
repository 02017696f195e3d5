#pragma once
// Failure with text: the record body checking fills for functions declared
// `! str`, `str ! str` or a bare `!` that fail with a text, and the tests of
// how a returned text and an error variable are used.
#include "check/checker.hpp"

namespace zyl::check {

// Failure with text (textfail.cpp: recorders; textfix.cpp: the fixes
// of one function and their settling across the program).
void note_text_return(Checker& c, const ast::Expr& value, const Ty& vt);
void note_else_text(Checker& c, const Ty& t);
void note_handle_text(Checker& c, int64_t j, const ast::Expr& value, const ast::Else& otherwise);
void note_stmt_try(Checker& c, const ast::Expr& x, bool tail);
void note_try_use(Checker& c, const Ty& t, ast::Pos at);
void note_tail_tries(Checker& c, const std::vector<ast::Stmt>& body);
std::optional<int64_t> inferred_text_set(const Checker& c, const Ty& t);
bool own_fail(const Checker& c);
bool is_prelude_fail(const Checker& c, const Ty& t);

}  // namespace zyl::check
