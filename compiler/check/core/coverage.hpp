#pragma once
// The line ranges whose checking met a case the checker does not model, so
// that a coverage measurement can leave them out; and, for the tools that
// ask for facts, every local with the place it is visible from, and the
// member accesses that changed places go through.
#include "check/checker.hpp"

namespace zyl::check {

// Facts of locals and writes for the tools.
void anchor_locals(Checker& c, int64_t upto, const std::vector<ast::Stmt>& body);
void record_locals(Checker& c, int64_t from);
void record_write(Checker& c, const ast::Expr& e);

}  // namespace zyl::check
