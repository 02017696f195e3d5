#pragma once
// The diagnostic record of the lexer, the parser and the name resolver.
#include <string>
#include <vector>

#include "ast/pos.hpp"
#include "fix/edit.hpp"
#include "rules/rules.hpp"

namespace zyl::syntax {

struct Diag {
    std::string rule;
    ast::Pos pos;
    std::string message;
    bool fixed = false;   // a fix title and edits are attached
    std::string help;     // "" for none
    std::string fix;      // the fix title, "" for none
    std::vector<fix::Edit> edits;
};

}  // namespace zyl::syntax
