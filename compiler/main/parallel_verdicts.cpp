#include "main/parallel_verdicts.hpp"

#include "host/sys.hpp"

namespace zyl::main {

bool auto_parallel() {
    auto par = env::get("ZYL_PARALLEL");
    if (par && *par == "0") return false;
    auto det = env::get("ZYL_DETERMINISTIC");
    return !det || det->empty();
}

bool within_verdict_limit(int64_t chars) { return chars <= VERDICT_SIZE_LIMIT; }

std::set<std::string> loop_verdicts_for(const std::string& path, const std::string& std_dir, int64_t chars) {
    if (!within_verdict_limit(chars)) return {};
    return loop_verdicts(path, std_dir);
}

// The keys of the split points and fork sites that the checker's
// parallel-loop analysis finds in the loaded program; this build has no
// checker, so every loop stays as it is written.
static std::set<std::string> analysed_sites(const std::string&, const std::string&) { return {}; }

std::set<std::string> loop_verdicts(const std::string& path, const std::string& std_dir) {
    if (!auto_parallel()) return {};
    return analysed_sites(path, std_dir);
}

}  // namespace zyl::main
