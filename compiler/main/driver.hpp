#pragma once
#include <string>
#include <vector>

namespace zyl::main {

// The repository address named in the compiler-alone texts.
extern const char* const REPO_URL;

// One line; every "CMD" stands for the command word.
std::string standalone_help(const std::string& word);
std::string missing_toolchain_text();

std::string compiler_dir();
std::string checkout_root();
void standalone(const std::vector<std::string>& args);
std::string fwd(const std::string& path);
// A text without one final line feed.
std::string chop(const std::string& s);
// The standard library directory of the toolchain.
std::string std_dir();

const std::vector<std::string>& PRELUDE_GENERIC_FNS();

// Dispatches one command line; returns the process status.
int run_main(const std::vector<std::string>& args);

}  // namespace zyl::main
