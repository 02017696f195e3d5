#pragma once
// The reported form of a diagnostic, made from a checker or a syntax
// diagnostic.
#include <optional>
#include <string>
#include <vector>

#include "ast/pos.hpp"
#include "check/diag.hpp"
#include "fix/edit.hpp"
#include "syntax/diag.hpp"

namespace zyl::report {

struct Diag {
    std::string rule;
    ast::Pos pos;  // program-wide when converted; file-relative inside reports
    std::string message;
    std::optional<std::string> help;
    std::vector<check::Note> notes;
    bool warning = false;
    std::vector<std::string> fix_titles;
    std::vector<fix::Fix> edits;  // whole fixes, despite the name

    // Out of line (diag.cpp): every command that reports keeps lists of these.
    ZYL_COPY_MEMBERS(Diag)
};

Diag from_syntax_diag(const syntax::Diag& d);
Diag from_check_diag(const check::Diag& d);

}  // namespace zyl::report
