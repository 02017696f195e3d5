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
Result<Gathered, fs::IoError> gather_program(const std::string& path, const std::string& std_dir,
                                             const std::string& replacement, const std::string& mode,
                                             const load::Loaded* checked = nullptr);
// The same, with the texts of some files given instead of read.
Result<Gathered, fs::IoError> gather_program_over(const std::string& path, const std::string& std_dir,
                                                  const std::string& replacement, const std::string& mode,
                                                  const FileTexts& over, const load::Loaded* checked = nullptr);

// The build's optimisation switches: ZYL_OPT_OFF read once per process,
// handed to the lowering and the back end.
const mir::OptSwitches& build_switches();

// A lowering failure prints its refusals and ends the process with status 1.
Result<mir::Module, fs::IoError> lower_file_mode(const std::string& path, const std::optional<ast::Program>& rt,
                                                 const std::string& std_dir, const std::string& replacement,
                                                 const std::string& mode, const load::Loaded* checked = nullptr);
Result<mir::Module, fs::IoError> lower_file(const std::string& path, const std::optional<ast::Program>& rt,
                                            const std::string& std_dir);

// The lines of a failed lowering: each refusal as PATH:LINE:COL: error[RULE]:
// MESSAGE, a native-subset refusal followed by its help line, ordered by the
// file's place among the sources, then line, then column.
std::vector<std::string> refusal_lines(const mir::Problems& problems, const std::vector<ParsedSource>& sources);
// The help after a native-subset refusal.
std::string subset_help(const std::string& message);

// The warning lines the lowerings printed since the last call, for the
// build cache to show again on a hit.
std::string take_lowered_notes();

}  // namespace zyl::compile
