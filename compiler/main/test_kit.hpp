#pragma once
// The compiler's half of `zyl test`: the list of a program's tests and the
// executable of one test, which the runner (tools/zyltest/zyltest.zyl) asks
// for as `zyl testkit list PATH` and `zyl testkit build PATH NAME...`.
#include <string>
#include <vector>

namespace zyl::main {

// The root file of a folder program stands for the folder, whose files all
// hold tests. `list` prints "root\tPATH", then per test
// "test\tNAME\tKIND\tLINE\tCOL\tCAPS\tLABEL\tFILE\tEND" (KIND plain, prop or
// doc; CAPS the `@needs` capabilities joined by ","; LABEL a doc example's;
// END the line after the test's text), per expected line of a doc example
// "expect\tNAME\tTEXT", and per test it can't run
// "left\tNAME\tFILE\tLINE\tCOL\tWHY". `build`
// prints "exe\tNAME\tPATH" per test, "fail\tNAME\tLINE\tWHY" for a doc
// example that does not check, or "error\tNAME\tWHY" (status 1). A program with errors
// is reported with status 2.
int testkit_command(const std::vector<std::string>& rest);
// The program whose tests `zyl test` runs for a path: the path, or the
// folder of which it is the root file.
std::string program_of(const std::string& given);

}  // namespace zyl::main
