#pragma once
// The check a program passes before it is built: the checker's diagnostics
// as `zyl check` finds and reports them. Errors stop the build; warnings
// are shown and the build goes on.
#include <optional>
#include <string>
#include <vector>

#include "host/stop.hpp"
#include "host/sys.hpp"
#include "load/load.hpp"
#include "mir/opt/switches.hpp"
#include "report/diag.hpp"

namespace zyl::check {
struct ParSites;
struct Checked;
}

namespace zyl::compile {

// The program again with what the user's derive generators write, when its
// only load diagnostics are those of compile-time code; a failing second
// load leaves the first.
// A generator that fails stops the build.
Stopping<Unit> with_user_derives(load::Loaded& loaded, const std::string& path, const std::string& std_dir,
                                 const mir::OptSwitches& settings);

// The report diagnostics of a load and check: its own, then the checker's
// that report::one_pass keeps (all of them when the load had none of its own).
// With sites, the checking also finds the parallel-loop sites (check.ParSites).
// show_gaps is the command's settings' check_gaps.
// With picks, what the build takes from the check: the trait each call of a
// method name that two of a type's sources give it resolved through, and
// the texts returned as failures (check.Checked's trait_picks, text_raises).
std::vector<report::Diag> found_diags(const load::Loaded& loaded, const std::vector<std::string>& deny,
                                      bool driver, bool show_gaps, check::ParSites* sites = nullptr,
                                      check::Checked* picks = nullptr);

// Keeps the check's trait picks and text raises in the loaded program for
// the build, by file and position in it, each trait named as the build
// names it.
void keep_trait_picks(load::Loaded& loaded, const check::Checked& picks);

// Why a program file can't be read, in words: "no such file", ...
std::string read_failure(const fs::IoError& e);

// What the check before a build leaves: the loaded program (none when the
// check is off) and the warnings it printed, for the cache to show again.
struct BuildCheck {
    std::optional<load::Loaded> loaded;
    std::string warnings;
};

// Loads and checks the program for a build and prints the warnings the
// check found. Stops with status 2 when the program can't be read or
// loaded, or with the report when the check found errors. Without the
// settings' build_check the program is built unchecked.
Stopping<BuildCheck> check_for_build(const std::string& file, const std::string& std_dir,
                                     const mir::OptSwitches& settings);

}  // namespace zyl::compile
