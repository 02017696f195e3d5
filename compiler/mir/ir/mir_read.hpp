#pragma once
// Reader of the MIR text form, for tests: a pass test writes its input as
// MIR text, runs the pass and compares the text of the result.
//
// The text shows less than the records hold, so the reader fills in only
// what it sees: the string table and the site table get one empty entry per
// index the text refers to; a "call" or indexed access never carries a site;
// "icall" has no name; values the text never types are Ty::Unknown. Names
// that print like struct keys read as Ty::Struct unless listed in `enums`;
// "u8" reads as Ty::U8. A "call", "prim" or "fnaddr" may end in " +N", its
// immediate, which the text form leaves out. An opcode that ops.def does not
// list is an error.
#include <string>
#include <vector>

#include "host/result.hpp"
#include "mir/ir/mir.hpp"

namespace zyl::mir {

// Errors read "line N: what".
Result<Module, std::string> read_module(const std::string& text,
                                        const std::vector<std::string>& enums = {});
// One function's text, without the module header.
Result<Func, std::string> read_func(const std::string& text,
                                    const std::vector<std::string>& enums = {});

}  // namespace zyl::mir
