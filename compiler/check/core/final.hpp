#pragma once
// What the checker does to its diagnostics once every analysis has run:
// those inside derive-generated code move onto the `impl` that asked for the
// code, and two kinds of cascade are dropped.
#include "check/checker.hpp"

namespace zyl::check {

// After the analyses.
void remap_generated(Checker& c);
std::vector<int64_t> gapped_impl_lines(const Checker& c);

}  // namespace zyl::check
