#pragma once
#include <string>
#include <vector>

namespace zyl::check {

// Rule codes the checker covers, in the order the program dump prints them.
const std::vector<std::string>& COVERED_RULES();
// Capabilities that --deterministic denies, in this order.
const std::vector<std::string>& NONDETERMINISTIC();

}  // namespace zyl::check
