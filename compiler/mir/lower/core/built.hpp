#pragma once
// What the round has built so far: the module's strings, trap sites and
// finished functions, and the problems and remarks it raised.
#include <cstdint>
#include <string>
#include <vector>

#include "ast/pos.hpp"
#include "host/omap.hpp"
#include "mir/ir/mir.hpp"
#include "mir/lower/core/lower.hpp"

namespace zyl::mir {

// The problem-file index of runtime sources.
inline constexpr int64_t RT_FILE = -1;

// A finished function whose clean-up waits, so that a run of them is
// cleaned side by side: funcs[at], with where its problems are reported.
struct CleanLater {
    size_t at;
    ast::Pos pos;
    int64_t file;
};

struct Built {
    std::vector<std::string> strs;
    OrderedMap<std::string, int64_t> str_index;
    std::vector<Site> sites;
    std::vector<Problem> problems;
    std::vector<int64_t> problem_files;  // RT_FILE: a runtime source
    std::vector<Func> funcs;
    std::vector<std::string> remarks;
    // While set, end_fn leaves the clean-up to settle_clean. Nothing may read
    // a waiting function's body before then.
    bool clean_later = false;
    std::vector<CleanLater> unclean;
};

}  // namespace zyl::mir
