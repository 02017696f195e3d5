#pragma once
#include <string>
#include <vector>

namespace zyl::main {

// One line; every "CMD" stands for the command word.
std::string standalone_help(const std::string& word);

std::string checkout_root();
void standalone(const std::vector<std::string>& args);
// A text without one final line feed.
std::string chop(const std::string& s);

// Dispatches one command line; returns the process status.
int run_main(const std::vector<std::string>& args);

}  // namespace zyl::main
