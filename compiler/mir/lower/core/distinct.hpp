#pragma once
// Distinct-type erasure: the syntactic rewrite that runs before each round.
#include <optional>
#include <string>
#include <vector>

#include "ast/program.hpp"
#include "host/omap.hpp"
#include "mir/lower/core/lower.hpp"

namespace zyl::mir {

// Each source rewritten so that no distinct type is left; the same list
// (copied) when the program declares none.
std::vector<Source> erase_distinct(const std::vector<Source>& input);
// The same, rewriting the sources in place.
void erase_distinct_in(std::vector<Source>& srcs);

// `use` lines: alias or last segment to the dotted path; a later line wins.
OrderedMap<std::string, std::string> distinct_imports(const ast::Program& prog);

// The value of the only argument when it has no label.
std::optional<ast::Expr> distinct_single(const std::vector<ast::Arg>& args);

}  // namespace zyl::mir
