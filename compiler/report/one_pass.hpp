#pragma once
// The checker diagnostics that stand clear of broken code, so that one
// check of a program with syntax diagnostics reports them too.
#include <cstdint>
#include <string>
#include <vector>

#include "ast/program.hpp"
#include "report/diag.hpp"

namespace zyl::report {

// The checker diagnostics of a program with syntax diagnostics that stand
// clear of the broken code. file_texts holds the text of each file of the
// program; the first syntax_count broken diagnostics are the parser's, the
// rest the load's.
std::vector<Diag> one_pass(const ast::Program& program, const std::vector<std::string>& file_texts,
                           int64_t syntax_count, const std::vector<Diag>& checks, const std::vector<Diag>& broken);

}  // namespace zyl::report
