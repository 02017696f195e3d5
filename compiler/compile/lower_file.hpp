#pragma once
// The front half of the native build: a program's sources and everything
// they reach (standard modules written in the language, C headers, local
// and package modules, the prelude) parsed and handed to the lowering.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ast/program.hpp"
#include "compile/parallel_verdicts.hpp"
#include "compile/parse_source.hpp"
#include "host/result.hpp"
#include "host/sys.hpp"
#include "mir/ir/mir.hpp"
#include "mir/opt/switches.hpp"

namespace zyl::compile {

// What the lowering receives besides the runtime.
struct Gathered {
    std::vector<ParsedSource> sources;  // root files, reached modules, then the prelude
    int64_t program_count = 0;          // the sources before the prelude
    std::set<std::string> verdicts;     // parallel sites, and the mode word when given
};

// An empty std_dir reads no standard module; a non-empty replacement
// stands for the text of a one-file program; a non-empty mode word joins
// the verdict set.
// `checked`, when given, is the program as the build's check loaded it.
// Without `parallel` (the settings' auto_parallel) no loop gets a verdict;
// show_gaps is their check_gaps.
Result<Gathered, Unbuilt> gather_program(const std::string& path, const std::string& std_dir,
                                         const std::string& replacement, const std::string& mode,
                                         const load::Loaded* checked = nullptr, bool parallel = true,
                                         bool show_gaps = false);
// The same, with the texts of some files given instead of read.
Result<Gathered, Unbuilt> gather_program_over(const std::string& path, const std::string& std_dir,
                                              const std::string& replacement, const std::string& mode,
                                              const FileTexts& over, const load::Loaded* checked = nullptr,
                                              bool parallel = true, bool show_gaps = false);

// A lowering failure stops with its refusals and status 1.
// The build's settings reach the lowering, its pipeline and the verdicts.
Result<mir::Module, Unbuilt> lower_file_mode(const std::string& path, const std::optional<ast::Program>& rt,
                                             const std::string& std_dir, const std::string& replacement,
                                             const std::string& mode, const mir::OptSwitches& settings,
                                             const load::Loaded* checked = nullptr);
Result<mir::Module, Unbuilt> lower_file(const std::string& path, const std::optional<ast::Program>& rt,
                                        const std::string& std_dir, const mir::OptSwitches& settings);

// The lines of a failed lowering: each refusal as PATH:LINE:COL: error[RULE]:
// MESSAGE, a native-subset refusal followed by its help line, ordered by the
// file's place among the sources, then line, then column.
std::vector<std::string> refusal_lines(const mir::Problems& problems, const std::vector<ParsedSource>& sources);
// The help after a native-subset refusal.
std::string subset_help(const std::string& message);

// The warning lines a lowering printed, for the build cache to show again
// on a hit: its remarks but for the performance ones.
std::string lowered_notes(const mir::Module& m);

}  // namespace zyl::compile
