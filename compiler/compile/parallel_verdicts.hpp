#pragma once
// Which plain `for` loops and fork sites may run on the worker pool without
// `par for`: keys "PATH:LINE:COL", or the same with "#LABEL" for a fork.
#include <cstdint>
#include <set>
#include <string>

namespace zyl::ast {
struct Program;
}
namespace zyl::check {
struct ParSites;
}
namespace zyl::load {
struct Loaded;
}

namespace zyl::compile {

// Programs with more source text than this (in characters) get no verdicts.
constexpr int64_t VERDICT_SIZE_LIMIT = 1500000;

bool within_verdict_limit(int64_t chars);
// `loaded`, when given, is the program as the build's check loaded it, so
// that it is not loaded again. Without `parallel` (the build's settings'
// auto_parallel) there are none; show_gaps (their check_gaps) is for a
// program the build's check did not analyse.
std::set<std::string> loop_verdicts_for(const std::string& path, const std::string& std_dir, int64_t chars,
                                        const load::Loaded* loaded = nullptr, bool parallel = true,
                                        bool show_gaps = false);
// The keys of the sites the analysis found in p.
std::set<std::string> site_keys(const ast::Program& p, const check::ParSites& sites);
// Never fails: a program that the analysis cannot take gets no verdicts.
std::set<std::string> loop_verdicts(const std::string& path, const std::string& std_dir,
                                    const load::Loaded* loaded = nullptr, bool parallel = true, bool show_gaps = false);

}  // namespace zyl::compile
