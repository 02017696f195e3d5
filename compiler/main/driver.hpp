#pragma once
#include <string>
#include <vector>

namespace zyl::main {

// One line; every "CMD" stands for the command word.
std::string standalone_help(const std::string& word);

std::string checkout_root();
void standalone(const std::vector<std::string>& args);
// Given the launcher's list of the sources this compiler was built from (a
// head line, the time the build started, then every source file and
// folder): whether one of them changed since the build started, or the list
// can't be read.
bool sources_changed(const std::string& list);
// Started by the launcher with its list: when a source changed, hands the
// command line back to the launcher, which builds the compiler again.
void rebuild_when_stale(const std::vector<std::string>& args);
// A text without one final line feed.
std::string chop(const std::string& s);

// Dispatches one command line; returns the process status.
int run_main(const std::vector<std::string>& args);

}  // namespace zyl::main
