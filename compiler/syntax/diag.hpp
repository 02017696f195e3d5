#pragma once
// The diagnostic record of the lexer, the parser and the name resolver.
#include <string>
#include <vector>

#include "ast/pos.hpp"
#include "fix/edit.hpp"
#include "host/members.hpp"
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
    // The fix is a guess the checker may replace (it needs the types):
    // offered, whatever its rule and title say.
    bool guess = false;

    // Out of line (report_text.cpp): every phase keeps lists of these.
    ZYL_COPY_MEMBERS(Diag)
    Diag(std::string rule, ast::Pos pos, std::string message, bool fixed = false, std::string help = "",
         std::string fix = "", std::vector<fix::Edit> edits = {});
};

}  // namespace zyl::syntax
