#pragma once
// Trap stubs: the out-of-line code a failed check jumps to, which passes
// the trap's kind, operands and site to the runtime's report.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "mir/ir/mir.hpp"

namespace zyl::codegen {

// The module's trap sites, shared by every function of one module.
struct SiteList {
    std::vector<mir::Site> list;
};

struct Stub {
    int64_t label = -1;
    int64_t kind = 0;
    int64_t a = -1;
    int64_t b = -1;
    int64_t site = -1;
    std::string op;
    int64_t undo = 0;
};

// The kind a stub reports for a trap of `kind` at `site`: an overflowing
// atomic add and the standard library's unreachable have messages of their
// own. None for a site the module lacks.
std::optional<int64_t> stub_kind(const SiteList& sites, int64_t kind, int64_t site);

// s when v = 2^s for 0 <= s <= 62, else -1.
int64_t power_of_two(int64_t v);

}  // namespace zyl::codegen
