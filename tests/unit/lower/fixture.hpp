#pragma once
// Lowering small programs parsed from text, with no runtime or a tiny one,
// and reading back the MIR text of chosen functions or the problem list.
#include <string>
#include <vector>

#include "host/text.hpp"
#include "mir/ir/text.hpp"
#include "mir/lower/core/lower.hpp"
#include "syntax/lex/lexer.hpp"
#include "syntax/parse/parser.hpp"

namespace lower_test {

using namespace zyl;

ast::Program parse(const std::string& src);

// The output entries printing needs, each doing nothing.
inline const char* PRINT_RT =
    "fn out_str(s str)\n    return\n"
    "fn out_int(n int)\n    return\n"
    "fn out_float(x float)\n    return\n"
    "fn out_bool(b bool)\n    return\n"
    "fn out_nl()\n    return\n";

mir::Source source(const std::string& text, const std::string& module = "", const std::string& path = "");

// The switches given with the optimiser's inlining, scalar replacement,
// memory and call-sharing passes, if-conversion and bounds-check removal
// off, so the MIR read back is the lowering's own.
mir::OptSwitches plain(const mir::OptSwitches& sw = {});

Result<mir::Module, mir::Problems> lower(const std::vector<mir::Source>& srcs, const char* rt = PRINT_RT,
                                         const mir::OptSwitches& sw = {});

// The last source is lowered only when called.
Result<mir::Module, mir::Problems> lower_package_src(const std::vector<mir::Source>& srcs,
                                                     const char* rt = PRINT_RT);

// "FILE:LINE:COL RULE MESSAGE" per problem, one a line.
std::string problems(const mir::Problems& p);

// The text of the named functions of a lowered program, in module order;
// the problems when it did not lower.
std::string fns(const Result<mir::Module, mir::Problems>& r, const std::vector<std::string>& names);

std::string main_of(const std::string& src, const char* rt = PRINT_RT);

std::string problems_of(const std::vector<mir::Source>& srcs, const char* rt = PRINT_RT);

std::string problems_of(const std::string& src, const char* rt = PRINT_RT);

}  // namespace lower_test
