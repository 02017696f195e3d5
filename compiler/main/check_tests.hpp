#pragma once
// The tests a clean `zyl check` runs: those whose reach changed since they
// last passed, each built on the build road into an executable of its own
// and run; the keys of passing tests are kept in the cache directory.
#include <cstdint>
#include <string>

#include "load/load.hpp"

namespace zyl::main {

// 0, or 1 when a test failed. With `json` every line it prints is a JSON
// object: the tally (or why nothing ran) on standard output, each test that
// did not pass on standard error. A test that runs past its time limit
// (ZYL_CHECK_TEST_TIMEOUT_MS, 10 s when unset) fails.
int64_t run_check_tests(const load::Loaded& loaded, const std::string& given, bool force, bool json = false);

// What the result keys hold of the tool that runs the tests: the compiler
// executable's stamp, and the runtime and standard library it builds with;
// "" when the compiler can't be stamped.
std::string test_runner();
// "PATH SIZE MTIME_MS", or "" for a directory or a path that can't be read.
std::string file_stamp(const std::string& path);
std::string first_line(const std::string& text);

}  // namespace zyl::main
