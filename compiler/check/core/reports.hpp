#pragma once
// What a check reports: its diagnostics, and the declarations left with a
// gap that the later steps must not rely on.
#include <cstdint>
#include <set>
#include <vector>

#include "check/diag.hpp"

namespace zyl::check {

struct Reports {
    std::vector<Diag> diags;
    std::set<int64_t> gapped_fns;
    std::set<int64_t> gapped_structs;
    std::set<int64_t> gapped_consts;
    bool gapped = false;
};

}  // namespace zyl::check
