#pragma once
// `zyl build`: the command line, the choice between the native build cache
// and a fresh compilation, and the fresh compilation itself; also the
// bootstrap forms that print executables as hexadecimal text.
#include <optional>
#include <string>
#include <vector>

#include "mir/ir/mir.hpp"

namespace zyl::main {

// One build as the command line describes it. Empty out and target are
// filled in late: the stem of file, and the host's target.
struct Build {
    std::string file;
    std::string out;
    std::string target;
    std::string ms = "0";  // default time limit, milliseconds
    std::string mb = "0";  // default memory limit, megabytes
    bool cache = true;
    bool attach = false;
};

extern const char* const BUILD_USAGE;

// Whether a text reads as a decimal integer greater than 0.
bool positive(const std::string& s);
// None for a command line that gets the usage text.
std::optional<Build> read_build_args(const std::vector<std::string>& args);
// Returns 0 once the executable is written; everything else ends the process.
int build_cli(const std::vector<std::string>& args);

// The default executable name of a program: its stem, beside the current
// directory. Ends the process with a message when that names a directory
// (or nothing), so a directory is never written over.
std::string default_out(const std::string& file);

// Writes the executable of b.file for b.target to b.out (b.cache unused),
// or ends the process.
void compile_fresh(const Build& b);
void emit_executable(const mir::Module& m, const std::string& file, const std::string& out,
                     const std::string& target);
// Mode 0755 unless the target is a Windows one.
void write_executable(const std::string& bytes, const std::string& out, const std::string& target);
bool wants_const_image(const std::string& target);

// `build FILE RT [TARGET MS MB STD]` with every argument; `build-many` with
// the arguments after its word.
int bootstrap_build(const std::vector<std::string>& all);
int build_many(const std::vector<std::string>& rest);

}  // namespace zyl::main
