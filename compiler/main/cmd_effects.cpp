/*
 * Loads and checks one program, then prints one of two reports on it: the effects of its functions
 * or, with `--parallel`, the report on its loops. Both come from the same loaded program, and
 * `--json` is passed to the load as well as to the report.
 */
#include "main/cmd_effects.hpp"

#include "check/effects/effects.hpp"
#include "host/sys.hpp"
#include "host/text.hpp"
#include "main/driver.hpp"
#include "main/load_checked.hpp"
#include "main/parallel_report.hpp"

namespace zyl::main {

int effects_command(const std::vector<std::string>& args, const std::string& std_dir) {
    bool json = false, parallel = false;
    std::vector<std::string> paths;
    for (const auto& a : args) {
        if (a == "--json") json = true;
        else if (a == "--parallel") parallel = true;
        else if (!text::starts_with(a, "--")) paths.push_back(a);
    }
    if (paths.size() != 1) {
        io::eprint("usage: zyl effects [--json] [--parallel] FILE|DIR");
        return 2;
    }
    // Without a loaded program there is nothing to report, and the command answers 2, as for wrong
    // usage.
    auto loaded = load_checked(paths[0], std_dir, json);
    if (!loaded) return 2;
    if (parallel) {
        std::string report = text::trim_end(parallel_report(loaded->program, paths[0], json));
        io::print(report.empty() ? "no loops" : report);
        return 0;
    }
    io::print(text::trim_end(check::effects_report(loaded->program, json, settings().check_gaps)));
    return 0;
}

}  // namespace zyl::main
