#pragma once
// A broken invariant of the back end or a writer: an internal compiler error,
// passed up as a value so the build can report it and stop.
#include <string>

#include "rules/rules.hpp"

namespace zyl::codegen {

struct Fault {
    std::string message;  // "label 7 was never placed", "no function f", ...
    std::string rule = rules::code(Rule::native_build_2);
    std::string to_str() const { return "internal error: " + message; }
};

}  // namespace zyl::codegen
