#pragma once
// Doc comments: "##" lines directly above a declaration, keyed by the line
// they document, and attached to a program's declarations.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "ast/program.hpp"

namespace zyl::doc {

using DocMap = std::map<int64_t, std::string>;

std::string trimmed_line(const std::string& line);
DocMap by_line(const std::string& text);
std::optional<std::string> doc_at(const DocMap& docs, const ast::Pos& pos);
ast::Program attach_lines(const ast::Program& prog, const DocMap& docs);
ast::Program attach(const ast::Program& prog, const std::string& text);

}  // namespace zyl::doc
