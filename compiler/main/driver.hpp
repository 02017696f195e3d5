#pragma once
#include <functional>
#include <string>
#include <vector>

#include "mir/opt/switches.hpp"

namespace zyl::main {

// One line; every "CMD" stands for the command word.
std::string standalone_help(const std::string& word);

std::string checkout_root();
void standalone(const std::vector<std::string>& args);
// Given the launcher's list of the sources this compiler was built from (a
// head line, the time the build started, then every source file and
// folder, a folder with a final slash): whether one of them changed since
// the build started, or the list can't be read. With `folders_only`, only
// the folders are looked at: a file added, removed or renamed there (as
// editors and checkouts that replace a file do) shows, a file written in
// place doesn't.
bool sources_changed(const std::string& list, bool folders_only = false);
// Started by the launcher with its list: when a source changed, hands the
// command line back to the launcher, which builds the compiler again.
void rebuild_when_stale(const std::vector<std::string>& args, bool folders_only = false);
// A text without one final line feed.
std::string chop(const std::string& s);

// Dispatches one command line; returns the process status.
int run_main(const std::vector<std::string>& args);

// The build settings of this command, read from the environment once, as
// the command starts (run_main reads them first); the commands hand them on.
const mir::OptSwitches& settings();

// The status of a command that stopped on an internal error.
inline constexpr int INTERNAL_STATUS = 2;

// body's status; an error passed out of it prints "error: " and its text
// (status 1), anything else that escapes it an internal error naming the
// command `zyl WORD` (status INTERNAL_STATUS).
int guarded(const std::string& word, const std::function<int()>& body);

}  // namespace zyl::main
