#pragma once
// The plain-text report of lexer and parser diagnostics, with the source
// line and a caret, as `zyl diagnose` prints it.
#include <string>
#include <vector>

#include "syntax/diag.hpp"

namespace zyl::syntax {

std::string report_text(const std::string& path, const std::string& source, const std::vector<Diag>& diags);
// The diagnostics a report shows: string diagnostics always, others only
// when nothing left of them on their line (strings aside) is reported.
std::vector<Diag> shown_diags(const std::vector<Diag>& diags);

}  // namespace zyl::syntax
