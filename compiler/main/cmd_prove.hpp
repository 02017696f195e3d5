#pragma once
// `zyl prove [--json] FILE|DIR`: for every contract check of a program,
// whether the prover proved it or it stays a run-time check.
#include <string>
#include <vector>

#include "ast/program.hpp"
#include "check/prove/prove.hpp"

namespace zyl::main {

int prove_command(const std::vector<std::string>& args, const std::string& std_dir);
// The prover runs file by file over the program's own functions; the
// prelude's and the standard types' functions give no rows.
std::vector<check::ProofRow> prove_rows(const ast::Program& program);
std::string prove_report(const ast::Program& program, const std::string& path, bool json);

}  // namespace zyl::main
