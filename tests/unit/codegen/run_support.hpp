#pragma once
// Builds MIR text into a Linux executable with a tiny runtime of the same
// form and runs it.
#include <string>

#include "host/result.hpp"
#include "host/sys.hpp"
#include "codegen/regalloc.hpp"
#include "mir/ir/mir.hpp"

namespace zyl::testing_codegen {

// The machine a case is built for: x86-64 runs here, AArch64 under
// qemu-aarch64.
enum class Arch { X64, A64 };

// rt.init does nothing; rt.exit is the exit system call; rt.trap writes
// the site's head text and the operator text to standard error, then
// "a=A b=B" with the two values, and exits with status 1. The system call
// numbers are the machine's.
std::string runtime(Arch arch);

struct Ran {
    bool built = false;
    std::string why;  // build failure
    proc::Output out;
};

// Reads `funcs` (function texts, main first is not required) after the
// runtime and fills what the text can't show: the runtime's strings #0 to
// #2, the size of a plain salloc, a rule and place for every trap site.
// Errors give the line of `funcs`, counted from `first_line` (where they
// stand in a file).
Result<mir::Module, std::string> read_program(const std::string& funcs, int64_t first_line = 1, Arch arch = Arch::X64);
// read_program, failing the test on an error.
mir::Module read(const std::string& funcs);
// Numbers symbolic values: every "%name" becomes "vN", N counted per
// function in order of first appearance.
std::string number(const std::string& text);
// Checks an allocation of a prepared function against an independent
// liveness walk: values live at one point hold distinct registers, nothing
// caller-saved lives across a call, nothing lives in RDX across a division.
void check_allocation(const mir::Func& f, const codegen::Alloc& al, const codegen::Target& t);
// Verifies, checks each allocation, generates, writes and runs the module.
Ran build_and_run(const mir::Module& m, const std::vector<std::pair<std::string, std::string>>& env = {},
                  Arch arch = Arch::X64);

}  // namespace zyl::testing_codegen
