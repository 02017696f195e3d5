#include "compile/parallel_verdicts.hpp"

#include "check/parallel/parallel.hpp"
#include "load/load.hpp"
#include "report/report.hpp"

namespace zyl::compile {

bool within_verdict_limit(int64_t chars) { return chars <= VERDICT_SIZE_LIMIT; }

std::set<std::string> loop_verdicts_for(const std::string& path, const std::string& std_dir, int64_t chars,
                                        const load::Loaded* loaded, bool parallel, bool show_gaps) {
    if (!within_verdict_limit(chars)) return {};
    return loop_verdicts(path, std_dir, loaded, parallel, show_gaps);
}

std::set<std::string> site_keys(const ast::Program& p, const check::ParSites& sites) {
    auto key = [&](ast::Pos at) {
        auto [file, local] = report::locate(p.files, at);
        return ast::place_text(file, local);
    };
    std::set<std::string> out;
    for (ast::Pos at : sites.loops) out.insert(key(at));
    for (const auto& [at, label] : sites.forks) out.insert(key(at) + "#" + label);
    return out;
}

// The keys of the split points and fork sites that the checker's
// parallel-loop analysis finds in the loaded program.
static std::set<std::string> analysed_sites(const load::Loaded& loaded, bool show_gaps) {
    if (!loaded.diags.empty()) return {};
    if (loaded.loop_sites) return *loaded.loop_sites;
    return site_keys(loaded.program, check::parallel_sites(loaded.program, show_gaps));
}

std::set<std::string> loop_verdicts(const std::string& path, const std::string& std_dir,
                                    const load::Loaded* loaded, bool parallel, bool show_gaps) {
    if (!parallel) return {};
    if (loaded) return analysed_sites(*loaded, show_gaps);
    auto again = load::load(path, std_dir);
    if (!again) return {};
    return analysed_sites(*again, show_gaps);
}

}  // namespace zyl::compile
