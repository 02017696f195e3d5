#pragma once
// The lowering entry: the parsed sources of a program (of the checker's
// output only the trait picks below) become one verified mir::Module, or
// every construct outside the native subset comes back as a problem.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ast/pos.hpp"
#include "ast/program.hpp"
#include "host/result.hpp"
#include "mir/ir/mir.hpp"
#include "mir/lower/core/prover.hpp"
#include "mir/opt/switches.hpp"

namespace zyl::mir {

// One input file, in load order, the main program first.
struct Source {
    std::string module;  // "" for the main program
    std::string path;
    std::string text;
    ast::Program prog;
    // The calls of a method name that two of a type's sources give it that
    // the check resolved through a trait, by ast::narrow_key of the name's
    // position: that trait's key. Empty without such a name.
    std::map<int64_t, std::string> trait_picks;
    // The texts the check took as a function's failure where its success
    // type is not `str`, by ast::narrow_key of their position.
    std::set<int64_t> text_raises;
    // The record each field read goes to as the check found it, by
    // ast::narrow_key of the field name's position; "" where it saw several.
    std::map<int64_t, std::string> field_owners;
};

struct Problem {
    std::string rule;
    ast::Pos pos;
    std::string message;
};

// The error of a failed lowering; files[k] is the path of items[k].
struct Problems {
    std::vector<Problem> items;
    std::vector<std::string> files;
};

// auto_par holds "PATH:LINE:COL" keys of `for` loops allowed to run in
// parallel. Sources at index lazy and later are lowered only when called.
// `opts` are the build's switches: the lowering's strategies and the
// pipeline it ends with follow them. lower_package_par lowers a program,
// which must have a `main` to start; lower_package and lower_sources lower
// any sources, a few functions alone too.
Result<Module, Problems> lower_package_par(const std::vector<Source>& input,
                                           const std::optional<ast::Program>& rt, int64_t lazy,
                                           const std::set<std::string>& auto_par, const OptSwitches& opts,
                                           const ContractProver& prover = {});
Result<Module, Problems> lower_package(const std::vector<Source>& input,
                                       const std::optional<ast::Program>& rt, int64_t lazy,
                                       const OptSwitches& opts = {});
Result<Module, Problems> lower_sources(const std::vector<Source>& input,
                                       const std::optional<ast::Program>& rt, const OptSwitches& opts = {});
// What both entries run; `program` asks for a `main` (core/lower.cpp).
Result<Module, Problems> lower_input(const std::vector<Source>& input, const std::optional<ast::Program>& rt,
                                     int64_t lazy, const std::set<std::string>& auto_par, const OptSwitches& opts,
                                     bool program, const ContractProver& prover = {});

}  // namespace zyl::mir
