#pragma once
// What a contract prover proved for the functions of one file: the keys of
// `requires` checks at call sites ("NAME@LINE:COL@LINE:COL": the call, then
// the clause) and of `ensures` clauses ("NAME@LINE:COL"). The lowering
// leaves those checks out and keeps every other one.
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "ast/program.hpp"

namespace zyl::mir {

struct ProvenChecks {
    std::set<std::string> calls;
    std::set<std::string> ensures;
};
// The lowering has no prover of its own (it never reads the checker); the
// driver hands one to its entry. Without one every contract check stays.
using ContractProver = std::function<ProvenChecks(const std::vector<ast::FnDecl>&)>;

}  // namespace zyl::mir
