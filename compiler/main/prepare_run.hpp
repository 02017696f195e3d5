#pragma once
// `zyl prepare` and `zyl run`: the host executable of a program taken from
// the native build cache, built and stored first when missing, and used in
// place.
#include <string>
#include <vector>

#include "mir/opt/switches.hpp"

namespace zyl::main {

extern const char* const PREPARE_USAGE;

// The cache entry of the program for the host's target, built with the
// given settings.
std::string cli_prepare_with(const std::string& file, int64_t ms, int64_t mb, bool attach,
                             const mir::OptSwitches& settings);
int cli_prepare_cmd(const std::vector<std::string>& args);
// The `run` command line: options, the program, and the arguments after it,
// which go to the program unchanged.
struct RunLine {
    std::string file;
    int64_t ms = 0;  // milliseconds, 0 for no limit
    int64_t mb = 0;  // megabytes, 0 for no limit
    bool attach = false;
    std::string allow;  // for ZYL_ALLOW, when given
    bool allow_given = false;
    bool lifted = false;  // `--allow all`: no policy, even one ZYL_ALLOW sets
    bool trace = false;  // --trace: built with trace events, written beside the source
    std::vector<std::string> args;
    std::string error;  // the message of a command line that is refused
};
RunLine read_run_args(const std::vector<std::string>& args);
// Builds the program when the cache lacks it, then runs it in this
// process's place. Returns (status 2) only when nothing ran.
int cli_run(const std::vector<std::string>& args);
// The road of a `run` whose program the cache holds, taken before anything
// else starts (no big-stack thread, no generator runner): the key, the
// entry's check, and the program in this process's place. Returns when the
// command line is not a plain `run` or the cache can't serve it, and the
// command then goes the whole way.
void run_when_cached(const std::vector<std::string>& args);

}  // namespace zyl::main
