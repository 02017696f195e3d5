#pragma once
// What the round has built so far: the module's strings, trap sites and
// finished functions, and the problems and remarks it raised.
#include <cstdint>
#include <string>
#include <vector>

#include "host/omap.hpp"
#include "mir/ir/mir.hpp"
#include "mir/lower/core/lower.hpp"

namespace zyl::mir {

// The problem-file index of runtime sources.
inline constexpr int64_t RT_FILE = -1;

struct Built {
    std::vector<std::string> strs;
    OrderedMap<std::string, int64_t> str_index;
    std::vector<Site> sites;
    std::vector<Problem> problems;
    std::vector<int64_t> problem_files;  // RT_FILE: a runtime source
    std::vector<Func> funcs;
    std::vector<std::string> remarks;
};

}  // namespace zyl::mir
