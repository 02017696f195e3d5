#pragma once
// One build of a program: the record the command line fills, the fresh
// compilation, and the executable written for its target.
#include <cstdint>
#include <string>

#include "host/stop.hpp"
#include "mir/ir/mir.hpp"
#include "mir/opt/switches.hpp"

namespace zyl::compile {

// One build as the command line describes it. Empty out and target are
// filled in late: the stem of file, and the host's target.
struct Build {
    std::string file;
    std::string out;
    std::string target;
    int64_t ms = 0;  // default time limit, milliseconds; 0 for none
    int64_t mb = 0;  // default memory limit, megabytes; 0 for none
    bool cache = true;
    bool attach = false;
    // The build's settings, as the command read them at its start.
    mir::OptSwitches settings;
};

// The default executable name of a program: its stem, beside the current
// directory. Stops with a message when that names a directory (or
// nothing), so a directory is never written over.
Stopping<std::string> default_out(const std::string& file);

// Writes the executable of b.file for b.target to b.out (b.cache unused),
// or stops the command. Returns the warnings of the check it printed.
Stopping<std::string> compile_fresh(const Build& b);
Stopping<Unit> emit_executable(const mir::Module& m, const std::string& file, const std::string& out,
                               const std::string& target, const mir::OptSwitches& settings);
// Mode 0755 unless the target is a Windows one.
Stopping<Unit> write_executable(const std::string& bytes, const std::string& out, const std::string& target);
bool wants_const_image(const std::string& target, const mir::OptSwitches& settings);
// The settings with the target's words that the runtime's target() and
// cpu() give (unchanged for a name outside the table).
mir::OptSwitches with_target(const mir::OptSwitches& settings, const std::string& target);

}  // namespace zyl::compile
