#pragma once
// The tests a clean `zyl check` runs: those whose reach changed since they
// last passed, run through the launcher's `zyl test --json` (whose
// executables the helpers below build); the keys of passing tests are kept
// in the cache directory.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "load/load.hpp"

namespace zyl::main {

// 0, or 1 when a test failed. With `json` every line it prints is a JSON
// object: the tally (or why nothing ran) on standard output, each test that
// did not pass on standard error.
int64_t run_check_tests(const load::Loaded& loaded, const std::string& given, bool force, bool json = false);

// What the result keys hold of the tool that runs the tests: the compiler
// executable's stamp, and the runtime and standard library it builds with;
// "" when the compiler can't be stamped.
std::string test_runner();
// "PATH SIZE MTIME_MS", or "" for a directory or a path that can't be read.
std::string file_stamp(const std::string& path);
std::string first_line(const std::string& text);

// The call that fills parameter p of a test from the fixture its `@needs`
// names (with `?` when setup can fail, which sets fails); none when p is a
// generated parameter. A test of a module is called through `call`, the
// name the calling file gives the module (the module itself when empty).
std::optional<std::string> fixture_call(const ast::Program& prog, const ast::FnDecl& test, const std::string& module,
                                        const ast::Param& p, bool& fails, const std::string& call = "");
// The teardown named by the `@fixture` that fills p, or "".
std::string fixture_teardown(const ast::Program& prog, const std::string& module, const ast::Param& p,
                             const std::string& call = "");
// The entry's last line: the runner counts a test that ends the program
// with status 0 before this line (an `io.exit(0)`) as failed, not passed.
inline const char* const RETURNED = "    io.eprint(\"zyltest: returned\")";
// The program's texts, by file index, with the entry lines appended to the
// root file as its `main`: the program's own `main` renamed and the `@test`
// of `test` (when given) removed. Lines keep their numbers.
std::map<size_t, std::string> with_entry(const load::Loaded& loaded, size_t root, const ast::FnDecl* test,
                                         const std::vector<std::string>& entry);
// The same with a `main` that calls the test with the given arguments.
std::map<size_t, std::string> as_main(const load::Loaded& loaded, size_t root, const ast::FnDecl& test,
                                      const std::string& module, const std::vector<std::string>& args, bool fails,
                                      const std::string& call = "");
// The executable of a program whose texts are changed as given, from the
// build cache or built and stored there; none with the reason in why.
std::optional<std::string> build_test_exe(const load::Loaded& loaded, const std::string& given, int64_t root_index,
                                          const std::map<size_t, std::string>& texts, std::string& why);

}  // namespace zyl::main
