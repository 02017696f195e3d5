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
};

}  // namespace zyl::check
