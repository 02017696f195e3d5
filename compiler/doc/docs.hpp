#pragma once
// Doc comments: the "##" lines directly above a declaration, keyed by the
// declaration's line, and attached to a program's declarations.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "ast/pos.hpp"
#include "ast/program.hpp"

namespace zyl::doc {

// Line number (from 1) to the doc text of the declaration on that line.
using DocMap = std::map<int64_t, std::string>;

std::string trimmed_line(const std::string& raw);
// The text of a "##" line after its marker, or none for another line.
std::optional<std::string> doc_text(const std::string& trimmed);
DocMap by_line(const std::string& text);
std::optional<std::string> doc_at(const DocMap& docs, ast::Pos pos);
ast::Program attach_lines(const ast::Program& prog, const DocMap& docs);
ast::Program attach(const ast::Program& prog, const std::string& text);

}  // namespace zyl::doc
