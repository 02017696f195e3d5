#pragma once
// What a check starts from: the loaded program and the capabilities the
// caller denies.
#include <string>
#include <vector>

#include "ast/program.hpp"

namespace zyl::check {

struct Inputs {
    ast::Program prog;
    std::vector<std::string> denied;
    // Each gap the checker lets pass is named on standard error.
    bool show_gaps = false;
};

}  // namespace zyl::check
