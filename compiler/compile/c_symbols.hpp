#pragma once
// C functions declared without a library, looked up at build time in the
// dynamic symbols of the C library every program loads (read from its ELF
// file on the build machine; for Windows, the exports of the C runtime and
// kernel32 DLLs that a wine installation has), so a misspelt name stops the
// build instead of the run.
#include <string>
#include <vector>

#include "ast/program.hpp"
#include "report/diag.hpp"

namespace zyl::compile {

// The libraries a program loads by default on Linux, in the order looked in.
const std::vector<std::string>& DEFAULT_C_LIBS();

// The DLLs a Windows program looks in for a C function without a library,
// in the order looked in.
const std::vector<std::string>& DEFAULT_C_DLLS();

// One error per `extern c fn` with no library name that none of the default
// libraries has; of a C header's functions only those the program's own
// text (texts[k] of its files[k]) names. Answers nothing for a target that is neither Linux nor
// Windows, or whose libraries are not on the build machine; the first call
// checks there.
std::vector<report::Diag> unresolved_c_fns(const ast::Program& p, const std::vector<std::string>& texts,
                                           const std::string& target);

}  // namespace zyl::compile
